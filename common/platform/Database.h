#pragma once
// The data layer the plug-ins reach the host database through, modelled on the
// ADO components they were written against: a connection opened from an
// ADO-style connection string, queries with ":Name" parameters and a static
// (fully read) cursor or, on request, a forward-only one, commands that return
// the number of affected rows.
//
// Engines:
//   "Data Source=<file>"  opens that SQLite file. Provider names of the Jet/ACE
//                         family are accepted; a Jet database password in the
//                         string is ignored (SQLite files carry none).
//   "Provider=PostgreSQL;Host=...;Port=...;Database=...;User ID=...;Password=..."
//                         opens a PostgreSQL database (Host may be a socket folder).
// Every database failure is raised as EDatabaseError with the statement that
// failed and a German message: what was being done, with which database (its
// file, or host/database; never the password), then the engine's own text.
#include "Exceptions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class TRowStream;

// A database failure that took the open transaction with it (disk full, I/O
// error, lock timeout, read-only database, lost connection): nothing of the
// transaction can be kept, it can only be rolled back.
class ETransactionEnded : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// How long a writer waits for a lock another connection holds before it gives
// up: SQLite's busy timeout and, on PostgreSQL, the lock_timeout of a write
// transaction (BeginWriteTrans).
inline constexpr int kDbLockWaitMs = 5000;
// How long one statement may run on PostgreSQL where a caller asks for a bound
// (SetStatementTimeout): the loaders, so that a stuck server or an exclusive lock
// ends a load with a message instead of a window that never comes back.
inline constexpr int kDbStatementTimeoutMs = 30000;

// The SQLSTATEs callers act on (EDatabaseError::SqlState). SQLite's busy and
// locked give LockNotAvailable, its unique and primary-key failures UniqueViolation.
namespace sqlstate {
inline const QString LockNotAvailable = QStringLiteral("55P03");
inline const QString DeadlockDetected = QStringLiteral("40P01");
inline const QString SerializationFailure = QStringLiteral("40001");
inline const QString UniqueViolation = QStringLiteral("23505");
inline const QString QueryCanceled = QStringLiteral("57014");
}  // namespace sqlstate

// The one quoting helper: the text in single quotes, inner single quotes doubled.
QString QuotedStr(const QString& text);

enum class TDbEngine { SQLite, PostgreSQL };

// What a connection string names.
struct TConnectionParams {
    TDbEngine Engine = TDbEngine::SQLite;
    QString FileName;  // SQLite
    QString Host;      // PostgreSQL: name, address or socket folder
    int Port = 5432;
    QString Database;
    QString User;
    QString Password;
};

// Splits an OLE DB connection string ("Key=Value;..."; values may be quoted
// with " or ', the quote doubled inside). Keys are matched without regard to case.
// Raises EDatabaseError for a string that names no usable database.
TConnectionParams ParseConnectionString(const QString& connectionString);

// The connection string with the value of every password key (Password, Pwd,
// "Jet OLEDB:Database Password", ...) replaced by "***", for every message that
// shows a connection string. Works on strings that do not parse as well.
QString MaskedConnectionString(const QString& connectionString);

// A value as it is written into a connection string: unchanged when it can
// stand there as it is, else in double quotes with inner double quotes
// doubled (a path or password with ";", quotes or blanks at its ends).
// ParseConnectionString reads it back unchanged.
QString ConnectionStringValue(const QString& value);

// The database of a connection string as messages name it: the file, or
// host/database on a server; never its password.
QString DatabaseDisplayName(const QString& connectionString);

class TADOQuery;

class TADOConnection : public QObject {
    Q_OBJECT
public:
    explicit TADOConnection(QObject* parent = nullptr);
    TADOConnection(const QString& connectionString, QObject* parent = nullptr);
    ~TADOConnection() override;

    // Kept for the shape of the original components; no prompt ever appears.
    bool LoginPrompt = false;

    QString ConnectionString() const { return FConnectionString; }
    // Changing the string of an open connection closes it.
    void SetConnectionString(const QString& connectionString);

    void Open();
    void Open(const QString& connectionString);
    void Close();
    bool Connected() const { return FDb.isValid() && FDb.isOpen(); }
    TDbEngine Engine() const { return FParams.Engine; }
    // The database as messages name it: the file, or host/database.
    QString DisplayName() const;

    // Runs a statement that returns no rows; the result is the number of affected rows.
    int Execute(const QString& sql);

    // Each statement on PostgreSQL may run at most this long (0, the default: the
    // server's setting); set on an open connection it applies at once, else from the open.
    // SQLite has no such bound: its readers never wait for writers.
    void SetStatementTimeout(int ms);

    void BeginTrans();
    // A transaction that will write; it waits at most kDbLockWaitMs for a lock
    // another connection holds, then fails with sqlstate::LockNotAvailable
    // (ETransactionEnded). SQLite takes the write lock at once (BEGIN IMMEDIATE),
    // so another writer is waited for up to the busy timeout instead of failing at
    // the first write; PostgreSQL sets lock_timeout for this transaction.
    void BeginWriteTrans();
    // A failed commit raises ETransactionEnded;
    // when the engine still holds the transaction, InTransaction stays true.
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return FInTransaction; }
    // Whether the engine still holds the transaction: SQLite rolls it back by
    // itself after some failures (disk full, I/O error). PostgreSQL: InTransaction().
    bool TransactionOpen() { return FInTransaction && (FParams.Engine != TDbEngine::SQLite || transactionOpenOnSqlite()); }

    // Table names as the engine reports them.
    QStringList GetTableNames();
    // The primary-key columns of a table (empty when it has none).
    QStringList PrimaryKeyColumns(const QString& table);

    // The open Qt connection (opens it first when needed).
    QSqlDatabase& Database();

signals:
    // Before the Qt connection goes away: queries still reading from it let go.
    void Closing();

private:
    void dropConnection();
    bool transactionOpenOnSqlite();
    // Sets the session's statement_timeout (PostgreSQL); raises EDatabaseError.
    void applyStatementTimeout();

    QString FConnectionString;
    TConnectionParams FParams;
    QString FName;
    QSqlDatabase FDb;
    bool FInTransaction = false;
    int FStatementTimeoutMs = 0;
};

// A named parameter of a query or command.
struct TParameter {
    QString Name;
    QVariant Value;
    void SetValue(const QVariant& value) { Value = value; }
    void Clear() { Value = QVariant(); }
};

// A parsed statement: the text with every ":Name" outside quotes replaced by "?",
// and the parameter names in the order of their occurrence.
struct TParsedStatement {
    QString Sql;
    QStringList Occurrences;
};
TParsedStatement ParseParameters(const QString& sql);

// One field of the current row of a query, by value (cheap to copy).
class TField {
public:
    TField() = default;
    TField(const TADOQuery* dataSet, int index) : FDataSet(dataSet), FIndex(index) {}

    bool IsValid() const { return FDataSet != nullptr && FIndex >= 0; }
    QString FieldName() const;
    QVariant Value() const;
    bool IsNull() const;
    // Null reads as "", 0 and 0.0. A text that is no number raises EConvertError.
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;

    // Only while the query is being edited (Edit ... Post).
    void SetValue(const QVariant& value) const;
    void SetAsString(const QString& value) const { SetValue(value); }
    void SetAsInteger(int value) const { SetValue(value); }
    void SetAsFloat(double value) const { SetValue(value); }
    void Clear() const { SetValue(QVariant()); }

private:
    const TADOQuery* FDataSet = nullptr;
    int FIndex = -1;
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit };

class TADOQuery : public QObject {
    Q_OBJECT
public:
    explicit TADOQuery(QObject* parent = nullptr);
    TADOQuery(TADOConnection* connection, QObject* parent = nullptr);
    ~TADOQuery() override;

    void SetConnection(TADOConnection* connection);
    TADOConnection* Connection() const { return FConnection; }
    // A query with a connection string of its own opens a private connection.
    void SetConnectionString(const QString& connectionString);

    // Setting the text closes the query; parameters of the same name keep their values.
    void SetSQL(const QString& sql);
    QString SQL() const { return FSQL; }
    TParameter& ParamByName(const QString& name);
    QStringList ParamNames() const;

    // A forward-only cursor reads one row at a time from the database instead of
    // holding the whole result, for runs that visit every row once in order.
    // It takes effect at the next Open. While it is open, RecordCount is -1
    // (unknown, as with the original components), First is allowed only before
    // the first Next, and Prior, Last, Locate, Edit and filters raise EDatabaseError.
    void SetForwardOnly(bool forwardOnly) { FForwardOnly = forwardOnly; }
    bool ForwardOnly() const { return FForwardOnly; }

    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Runs the statement again, staying on the same row number where possible.
    void Requery();
    TDataSetState State() const { return FState; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FStream ? FStreamRecNo == 0 : FVisible.empty(); }
    int RecordCount() const { return FStream ? -1 : int(FVisible.size()); }
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const { return FStream ? FStreamRecNo : FVisible.empty() ? 0 : FCursor + 1; }

    int FieldCount() const { return FFieldNames.size() + int(FLookups.size()); }
    QStringList FieldNames() const;
    TField Fields(int index) const;
    // By name without regard to case; raises EDatabaseError when there is none.
    TField FieldByName(const QString& name) const;
    // As FieldByName, but an invalid field when there is none.
    TField FindField(const QString& name) const;

    // Moves to the first row whose fields (names separated by ";") equal the values.
    // Returns false and stays where it is when there is none.
    bool Locate(const QString& keyFields, const QVariant& value);
    bool Locate(const QString& keyFields, const QVariantList& values);

    // A filter is an expression in SQL syntax over the fields of the open
    // statement (lookup fields included); it is evaluated on the rows the
    // statement returned, so it never reaches the host database.
    void SetFilter(const QString& filter);
    QString Filter() const { return FFilter; }
    // Raises EDatabaseError when the expression fails; the query stays unfiltered then.
    void SetFiltered(bool filtered);
    bool Filtered() const { return FFiltered; }

    // Master-detail: the parameters of this query take the master's current
    // fields of the same name, and this query re-opens whenever the master moves.
    void SetMasterSource(TADOQuery* master);
    TADOQuery* MasterSource() const { return FMaster; }

    // A field that shows lookupResultField of the lookup query's row whose
    // lookupKeyFields equal this query's keyFields (names separated by ";").
    void AddLookupField(const QString& name, TADOQuery* lookupDataSet, const QString& keyFields,
                        const QString& lookupKeyFields, const QString& lookupResultField);

    // Edit and post of the current row. The statement must read one table whose
    // primary key is among the fields; Post writes the changed fields.
    void Edit();
    void Post();
    void Cancel();

signals:
    void AfterOpen();
    void AfterScroll();
    void AfterClose();

private:
    friend class TField;
    struct Lookup {
        QString Name;
        QPointer<TADOQuery> DataSet;
        QStringList KeyFields;
        QStringList LookupKeyFields;
        QString ResultField;
    };

    TADOConnection* connectionOrThrow() const;
    int fieldIndex(const QString& name) const;  // data fields 0..n-1, lookups n..
    QVariant valueAt(int row, int index) const;
    QVariant currentValue(int index) const;
    QVariant lookupValue(const Lookup& lookup, int row) const;
    void setCurrentValue(int index, const QVariant& value) const;
    void applyFilter();
    void openStream();
    bool fetchStreamRow();
    void requireRandomAccess() const;
    void connectionClosing();
    void scrolled(bool moved);
    void masterChanged();
    void masterClosed(const QStringList& masterFields);
    void closeInternal(bool notifyDetails);
    void takeMasterParameters();
    void detach(TADOQuery* detail);
    QString baseTable() const;

    QPointer<TADOConnection> FConnection;
    TADOConnection* FOwnConnection = nullptr;
    QString FSQL;
    std::vector<TParameter> FParams;
    TDataSetState FState = TDataSetState::dsInactive;
    QStringList FFieldNames;
    QVector<QVector<QVariant>> FRows;
    std::vector<int> FVisible;  // indexes into FRows in cursor order
    int FCursor = 0;
    bool FEof = true;
    bool FBof = true;
    QString FFilter;
    bool FFiltered = false;
    QPointer<TADOQuery> FMaster;
    QList<QPointer<TADOQuery>> FDetails;
    std::vector<Lookup> FLookups;
    mutable QVector<QVariant> FEditBuffer;
    // The forward-only cursor: the running statement and its current row.
    bool FForwardOnly = false;
    std::unique_ptr<TRowStream> FStream;
    int FStreamRecNo = 0;
};

// A statement that returns no rows, with ":Name" parameters.
class TADOCommand : public QObject {
    Q_OBJECT
public:
    explicit TADOCommand(QObject* parent = nullptr);
    TADOCommand(TADOConnection* connection, QObject* parent = nullptr);

    void SetConnection(TADOConnection* connection) { FConnection = connection; }
    TADOConnection* Connection() const { return FConnection; }
    void SetCommandText(const QString& sql);
    QString CommandText() const { return FSQL; }
    TParameter& ParamByName(const QString& name);
    // Runs it; the result is the number of affected rows.
    int Execute();

private:
    QPointer<TADOConnection> FConnection;
    QString FSQL;
    std::vector<TParameter> FParams;
};

// Runs a statement with parameter values by name, for the classes above and for
// code that needs no cursor. Rows are returned when the statement yields them.
struct TStatementResult {
    QStringList FieldNames;
    QVector<QVector<QVariant>> Rows;
    int RowsAffected = -1;
};
TStatementResult RunStatement(TADOConnection& connection, const QString& sql,
                              const std::vector<TParameter>& params = {});

// Runs statements as RunStatement does, preparing each statement text once:
// for work that runs a few kinds of statements many times (a save). Lives no
// longer than the connection's Qt connection.
class TPreparedStatements {
public:
    explicit TPreparedStatements(TADOConnection& connection);
    ~TPreparedStatements();
    TPreparedStatements(const TPreparedStatements&) = delete;
    TPreparedStatements& operator=(const TPreparedStatements&) = delete;
    TStatementResult Run(const QString& sql, const std::vector<TParameter>& params = {});

private:
    struct TEntry;
    TADOConnection& FConnection;
    std::vector<std::unique_ptr<TEntry>> FEntries;
};

// The connection to a database named by a connection string.
#include "Database.h"
#include "DatabaseInternal.h"

#include "SysErrors.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cerrno>
#include <sys/stat.h>

using namespace dbinternal;

// ---------------------------------------------------------------------------
// TADOConnection

namespace dbinternal {
QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("veltra_ado_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}
}  // namespace dbinternal

TADOConnection::TADOConnection(QObject* parent) : QObject(parent) {}

TADOConnection::TADOConnection(const QString& connectionString, QObject* parent)
    : QObject(parent), FConnectionString(connectionString) {}

TADOConnection::~TADOConnection() { Close(); }

void TADOConnection::SetConnectionString(const QString& connectionString) {
    if (connectionString == FConnectionString) return;
    Close();
    FConnectionString = connectionString;
}

void TADOConnection::Open(const QString& connectionString) {
    SetConnectionString(connectionString);
    Open();
}

void TADOConnection::Open() {
    if (Connected()) return;
    FParams = ParseConnectionString(FConnectionString);
    const QString driver = FParams.Engine == TDbEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        // Debian ships each Qt database driver as a package of its own: name the one to install.
        const QString package = FParams.Engine == TDbEngine::SQLite ? QStringLiteral("libqt6sql6-sqlite") : QStringLiteral("libqt6sql6-psql");
        throw EDatabaseError(QStringLiteral("Der Datenbanktreiber %1 ist nicht installiert; er kommt mit dem Paket %2 "
                                            "(sudo apt install %2).")
                                 .arg(driver, package));
    }
    if (FParams.Engine == TDbEngine::SQLite) {
        // Opening must never create an empty database in place of a missing one,
        // and what is there but no file says what it is instead.
        const QString name = QDir::toNativeSeparators(FParams.FileName);
        struct stat st{};
        if (::stat(QFile::encodeName(FParams.FileName).constData(), &st) != 0) {
            const int error = errno;
            if (error == ENOENT || FParams.FileName.isEmpty())
                throw EDatabaseError(QStringLiteral("Die Datenbank %1 wurde nicht gefunden.").arg(name));
            throw EDatabaseError(QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden: %2").arg(name, SysErrorMessage(error)));
        }
        if (S_ISDIR(st.st_mode))
            throw EDatabaseError(QStringLiteral("Die Datenbank %1 ist ein Ordner, keine Datenbankdatei; bitte die Datei in diesem Ordner "
                                                "mit ihrem Namen angeben (Data Source=%2/…).")
                                     .arg(name, name));
        if (!S_ISREG(st.st_mode))
            throw EDatabaseError(QStringLiteral("Die Datenbank %1 ist keine gewöhnliche Datei und damit keine Datenbankdatei.").arg(name));
    }
    FName = nextConnectionName();
    FDb = QSqlDatabase::addDatabase(driver, FName);
    if (FParams.Engine == TDbEngine::SQLite) {
        FDb.setDatabaseName(FParams.FileName);
        // Several users (host and plug-ins) share the file: wait for locks instead of failing.
        FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kDbLockWaitMs));
    } else {
        FDb.setHostName(FParams.Host);
        FDb.setPort(FParams.Port);
        FDb.setDatabaseName(FParams.Database);
        FDb.setUserName(FParams.User);
        FDb.setPassword(FParams.Password);
        // The session starts with standard_conforming_strings on (and sets it again below), so
        // that not even the driver's own first statements meet the server's default.
        FDb.setConnectOptions(QStringLiteral("connect_timeout=10;options='-c standard_conforming_strings=on'"));
    }
    const QString cannotOpen = QStringLiteral("Die Datenbank %1 konnte nicht geöffnet werden: ").arg(databaseLabel(FParams));
    if (!FDb.open()) {
        const QString message = engineMessage(FDb.lastError());
        dropConnection();
        throw EDatabaseError(cannotOpen + message);
    }
    QSqlQuery q(FDb);
    if (FParams.Engine == TDbEngine::SQLite) {
        q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // SQLite reads the file only at the first statement: a file that is no
        // database fails here, as an opening error, not later in some query.
        const QString probe = QStringLiteral("SELECT COUNT(*) FROM sqlite_master");
        if (!q.exec(probe)) {
            const QString message = engineMessage(q.lastError());
            q = QSqlQuery();
            dropConnection();
            throw EDatabaseError(cannotOpen + message, probe);
        }
    } else {
        // Statements carry texts quoted by QuotedStr, which doubles quotes only. With
        // standard_conforming_strings off a backslash would escape the closing quote
        // and let the rest of a text run as SQL, so no session runs without it: set
        // again here, where a connection pooler may have dropped the start option.
        const QString setting = QStringLiteral("SET standard_conforming_strings = on");
        if (!q.exec(setting)) {
            const QString message = engineMessage(q.lastError());
            q = QSqlQuery();
            dropConnection();
            throw EDatabaseError(cannotOpen + QStringLiteral("Die Einstellung standard_conforming_strings = on wird "
                                                             "nicht angenommen: ") + message,
                                 setting);
        }
        q = QSqlQuery();
        try {
            // Without a bound of its own the session keeps the server's setting.
            if (FStatementTimeoutMs > 0) applyStatementTimeout();
        } catch (const EDatabaseError& e) {
            dropConnection();
            throw EDatabaseError(cannotOpen + e.Message(), e.Statement(), e.SqlState());
        }
    }
}

void TADOConnection::SetStatementTimeout(int ms) {
    if (ms == FStatementTimeoutMs) return;
    FStatementTimeoutMs = ms;
    if (Connected()) applyStatementTimeout();
}

void TADOConnection::applyStatementTimeout() {
    if (FParams.Engine != TDbEngine::PostgreSQL) return;
    const QString setting = FStatementTimeoutMs > 0 ? QStringLiteral("SET statement_timeout = %1").arg(FStatementTimeoutMs)
                                                    : QStringLiteral("RESET statement_timeout");
    QSqlQuery q(FDb);
    if (!q.exec(setting))
        throw EDatabaseError(QStringLiteral("Die Einstellung statement_timeout wird von der Datenbank %1 nicht angenommen: ")
                                     .arg(databaseLabel(FParams)) +
                                 engineMessage(q.lastError()),
                             setting, sqlState(q.lastError(), true));
}

void TADOConnection::dropConnection() {
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
    FName.clear();
}


QString TADOConnection::DisplayName() const {
    return Connected() ? databaseLabel(FParams) : DatabaseDisplayName(FConnectionString);
}

void TADOConnection::Close() {
    if (FName.isEmpty()) return;
    emit Closing();
    if (FInTransaction && FDb.isOpen()) FDb.rollback();
    FInTransaction = false;
    if (FParams.Engine == TDbEngine::SQLite && FDb.isOpen()) {
        // SQLite plans without statistics until asked to gather them: at close it
        // analyses the tables whose queries would have been planned better (bounded
        // effort). A file that cannot be written stays as it is; closing never fails.
        QSqlQuery q(FDb);
        q.exec(QStringLiteral("PRAGMA analysis_limit=400"));
        q.exec(QStringLiteral("PRAGMA optimize"));
    }
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
    FName.clear();
}

QSqlDatabase& TADOConnection::Database() {
    if (FInTransaction && !Connected()) {
        // A connection opened anew would run the rest of the work outside the
        // transaction, whose first part the server has already thrown away.
        FInTransaction = false;
        throw ETransactionEnded(
            QStringLiteral("Die Verbindung zur Datenbank %1 ist während einer Transaktion abgebrochen.").arg(DisplayName()));
    }
    Open();
    return FDb;
}

int TADOConnection::Execute(const QString& sql) { return RunStatement(*this, sql).RowsAffected; }

void TADOConnection::BeginTrans() {
    if (!Database().transaction())
        throw EDatabaseError(QStringLiteral("Fehler beim Beginnen einer Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                 engineMessage(FDb.lastError()),
                             QStringLiteral("BEGIN"));
    FInTransaction = true;
}

void TADOConnection::BeginWriteTrans() {
    if (Database().driver()->dbmsType() != QSqlDriver::SQLite) {
        BeginTrans();
        // A row another session holds (an open transaction left idle holds it for
        // ever) is waited for as long as SQLite waits for the write lock, no longer.
        const QString setting = QStringLiteral("SET LOCAL lock_timeout = %1").arg(kDbLockWaitMs);
        QSqlQuery q(FDb);
        if (!q.exec(setting)) {
            const QSqlError error = q.lastError();
            q = QSqlQuery();
            FDb.rollback();
            FInTransaction = false;
            throw ETransactionEnded(QStringLiteral("Fehler beim Beginnen einer Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                        engineMessage(error),
                                    setting, sqlState(error, true));
        }
        return;
    }
    // A deferred transaction that reads first is refused at its first write while
    // another process writes, without waiting: taking the write lock at the start
    // lets the busy timeout wait for it.
    QSqlQuery q(FDb);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw ETransactionEnded(QStringLiteral("Fehler beim Beginnen einer Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                    engineMessage(q.lastError()),
                                QStringLiteral("BEGIN IMMEDIATE"), sqlState(q.lastError(), false));
    FInTransaction = true;
}

void TADOConnection::CommitTrans() {
    if (!FInTransaction) throw EDatabaseError(QStringLiteral("Keine Transaktion aktiv."));
    if (!FDb.commit()) {
        const QSqlError error = FDb.lastError();
        // SQLite keeps the transaction open after a refused commit (busy); it is
        // then still there to be rolled back.
        if (FParams.Engine != TDbEngine::SQLite || !transactionOpenOnSqlite()) FInTransaction = false;
        throw ETransactionEnded(QStringLiteral("Fehler beim Abschließen der Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                    engineMessage(error),
                                QStringLiteral("COMMIT"), sqlState(error, FParams.Engine == TDbEngine::PostgreSQL));
    }
    FInTransaction = false;
}

void TADOConnection::RollbackTrans() {
    if (!FInTransaction) throw EDatabaseError(QStringLiteral("Keine Transaktion aktiv."));
    FInTransaction = false;
    // SQLite may have rolled it back already (disk full, I/O error): done then.
    if (FParams.Engine == TDbEngine::SQLite && !transactionOpenOnSqlite()) return;
    if (!FDb.rollback())
        throw EDatabaseError(QStringLiteral("Fehler beim Zurücknehmen der Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                 engineMessage(FDb.lastError()),
                             QStringLiteral("ROLLBACK"));
}

QStringList TADOConnection::GetTableNames() { return Database().tables(QSql::Tables); }

QStringList TADOConnection::PrimaryKeyColumns(const QString& table) {
    QSqlDatabase& db = Database();
    QString name = table;
    // PostgreSQL folds unquoted names to lower case; the catalogue holds them so.
    if (FParams.Engine == TDbEngine::PostgreSQL) name = name.toLower();
    const QSqlIndex index = db.primaryIndex(name);
    QStringList columns;
    for (int i = 0; i < index.count(); ++i) columns.append(index.fieldName(i));
    return columns;
}


/*
 * Provides database access in the manner of a dataset library on top of Qt SQL. OLE DB-style
 * connection strings are parsed into SQLite or PostgreSQL parameters, and TADOConnection opens a
 * uniquely named QSqlDatabase for them lazily, on first use. Statements use ":name" parameters,
 * which are rewritten to positional marks and bound by name. TADOQuery either reads its whole
 * result into memory, where FVisible lists the rows the filter lets through and FCursor indexes
 * FVisible, or keeps a forward-only TRowStream. Scrolling a master re-opens its details, lookup
 * fields are computed from another open query, and Edit/SetValue/Post write one row back by its
 * primary key.
 */
#include "Database.h"

#include "FormatSettings.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <sqlite3.h>

// Only single quotes are doubled: O'Neil becomes 'O''Neil'.
QString QuotedStr(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// ---------------------------------------------------------------------------
// Connection strings

namespace {

// The server's own text is preferred; the driver's text and then Qt's combined text are fallbacks,
// so the message is never empty when any part is set.
QString engineMessage(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    return text;
}

// How a message names a database: its file, or host/database on a server; never
// anything that could hold the password.
QString databaseLabel(const TConnectionParams& p) {
    if (p.Engine == TDbEngine::SQLite) return QDir::toNativeSeparators(p.FileName);
    // The port and the user are never shown; an empty host is shown as "localhost".
    return (p.Host.isEmpty() ? QStringLiteral("localhost") : p.Host) + QLatin1Char('/') + p.Database;
}

// The German context of a failed statement, then the engine's own text.
QString statementError(const QString& label, const QString& sql, const QString& engineText) {
    static const QRegularExpression reading(QStringLiteral(R"(^[\s(]*(select|with|pragma|show|values)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString context = reading.match(sql).hasMatch() ? QStringLiteral("Fehler beim Lesen aus der Datenbank %1: ")
                                                          : QStringLiteral("Fehler beim Schreiben in die Datenbank %1: ");
    return context.arg(label) + engineText;
}

QString invalidConnectionString(const QString& s) {
    return QStringLiteral("Die Verbindungszeichenfolge ist ungültig: %1").arg(MaskedConnectionString(s));
}

// Key/value pairs of an OLE DB connection string, keys lower-cased.
QList<QPair<QString, QString>> splitConnectionString(const QString& s) {
    // Parses, for example, Provider=QPSQL; Password="a;""b"; Database=x into (provider, QPSQL),
    // (password, a;"b) and (database, x). A ';' inside quotes belongs to the value, and a doubled
    // quote stands for one quote character.
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        // key up to '='
        int eq = s.indexOf(QLatin1Char('='), i);
        int semi = s.indexOf(QLatin1Char(';'), i);
        // A part with no '=' before its ';' is allowed only when blank, so ";;" or a trailing ';'
        // is skipped, while "abc;" raises.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a part without '=' (or an empty part): skip it
            if (!s.mid(i, (semi < 0 ? n : semi) - i).trimmed().isEmpty())
                throw EDatabaseError(invalidConnectionString(s));
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && s.at(i) == QLatin1Char(' ')) ++i;
        QString value;
        if (i < n && (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\''))) {
            const QChar quote = s.at(i++);
            bool closed = false;
            while (i < n) {
                if (s.at(i) == quote) {
                    if (i + 1 < n && s.at(i + 1) == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s.at(i++);
            }
            if (!closed) throw EDatabaseError(invalidConnectionString(s));
            while (i < n && s.at(i) != QLatin1Char(';')) ++i;
        } else {
            const int end = semi < 0 ? n : semi;
            value = s.mid(i, end - i).trimmed();
            i = end;
        }
        if (i < n && s.at(i) == QLatin1Char(';')) ++i;
        pairs.append({key, value});
    }
    return pairs;
}

// The keys are tried in the order given, and for each key the first pair wins. With {"host",
// "server"}, Host wins over Server wherever they stand, and a duplicated Host gives its first
// value.
QString pick(const QList<QPair<QString, QString>>& pairs, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        for (const auto& p : pairs)
            if (p.first == QLatin1String(k)) return p.second;
    return {};
}

}  // namespace

// Keeps every key, separator and non-secret value as written, and replaces the value of Pwd or of
// any key ending in "password" by ***. Server=h;Password='x;y';Database=d becomes
// Server=h;Password=***;Database=d, because the quoted ';' is skipped before the end of the value
// is searched.
QString MaskedConnectionString(const QString& s) {
    // The same split as the parser, but forgiving: it also serves strings the parser refuses.
    QString out;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const int eq = s.indexOf(QLatin1Char('='), i);
        const int semi = s.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without '=' is copied together with its ';'.
            const int end = semi < 0 ? n : semi + 1;
            out += s.mid(i, end - i);
            i = end;
            continue;
        }
        const QString key = s.mid(i, eq - i);
        out += key + QLatin1Char('=');
        i = eq + 1;
        int j = i;
        while (j < n && s.at(j) == QLatin1Char(' ')) ++j;
        int end = semi < 0 ? n : semi;
        if (j < n && (s.at(j) == QLatin1Char('"') || s.at(j) == QLatin1Char('\''))) {
            const QChar quote = s.at(j);
            int k = j + 1;
            bool closed = false;
            while (k < n && !closed) {
                if (s.at(k) != quote) {
                    ++k;
                } else if (k + 1 < n && s.at(k + 1) == quote) {
                    k += 2;
                } else {
                    ++k;
                    closed = true;
                }
            }
            // After a closed quote the value runs to the next ';' after it. An open quote makes
            // the value run to the end of the text, so a secret there masks everything after it.
            end = closed ? s.indexOf(QLatin1Char(';'), k) : n;  // an open quote hides the rest
            if (end < 0) end = n;
        }
        const QString name = key.trimmed().toLower();
        const bool secret = name == QLatin1String("pwd") || name.endsWith(QLatin1String("password"));
        out += secret ? QStringLiteral("***") : s.mid(i, end - i);
        i = end;
        if (i < n) {
            out += QLatin1Char(';');
            ++i;
        }
    }
    return out;
}

TConnectionParams ParseConnectionString(const QString& connectionString) {
    const auto pairs = splitConnectionString(connectionString);
    TConnectionParams params;
    const QString provider = pick(pairs, {"provider"}).trimmed();
    const QString p = provider.toLower();
    if (p.startsWith(QLatin1String("postgres")) || p == QLatin1String("pgsql") ||
        p == QLatin1String("qpsql")) {
        params.Engine = TDbEngine::PostgreSQL;
        params.Host = pick(pairs, {"host", "server"});
        const QString port = pick(pairs, {"port"});
        if (!port.isEmpty()) {
            bool ok = false;
            params.Port = port.toInt(&ok);
            // The port must be an integer from 1 to 65535; when it is absent, Port keeps the
            // default of TConnectionParams.
            if (!ok || params.Port <= 0 || params.Port > 65535)
                throw EDatabaseError(QStringLiteral("Ungültiger Port in der Verbindungszeichenfolge: %1").arg(port));
        }
        params.Database = pick(pairs, {"database", "initial catalog"});
        params.User = pick(pairs, {"user id", "user", "uid", "user name"});
        params.Password = pick(pairs, {"password", "pwd"});
        if (params.Database.isEmpty())
            throw EDatabaseError(QStringLiteral("Die Verbindungszeichenfolge nennt keine Datenbank (Database)."));
        return params;
    }
    // SQLite stands in for the embedded Jet/ACE file databases.
    if (!p.isEmpty() && !p.startsWith(QLatin1String("microsoft.jet")) &&
        !p.startsWith(QLatin1String("microsoft.ace")) && !p.contains(QLatin1String("sqlite")))
        throw EDatabaseError(QStringLiteral("Der Datenbank-Provider \"%1\" wird nicht unterstützt.").arg(provider));
    params.Engine = TDbEngine::SQLite;
    // The SQLite file comes from Data Source, or else from DBQ; an empty path raises.
    params.FileName = pick(pairs, {"data source", "dbq"});
    if (params.FileName.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Verbindungszeichenfolge nennt keine Datenbank (Data Source)."));
    return params;
}

// ---------------------------------------------------------------------------
// Statements

TParsedStatement ParseParameters(const QString& sql) {
    // Replaces every :name outside quotes by '?' and records the names in the order they appear,
    // repeats included. "a = :id OR b = :id" gives "a = ? OR b = ?" with [id, id]. In "x::int",
    // neither colon starts a name, so PostgreSQL casts survive.
    TParsedStatement result;
    result.Sql.reserve(sql.size());
    QChar quote;
    const int n = sql.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            // In 'it''s' the second quote closes and the third reopens, so the doubled quote stays
            // inside the literal.
            if (c == quote) quote = QChar();  // a doubled quote closes and reopens
            result.Sql += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            result.Sql += c;
            continue;
        }
        // A name must start with a letter or '_', so ":1" and ": x" stay as text; letters and
        // digits are judged by Unicode, not by ASCII.
        if (c == QLatin1Char(':') && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')) &&
            (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j))) ++j;
            result.Occurrences.append(sql.mid(i + 1, j - i - 1));
            result.Sql += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        result.Sql += c;
    }
    return result;
}

namespace {

const TParameter* findParam(const std::vector<TParameter>& params, const QString& name) {
    for (const auto& p : params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// Parameter list of a statement text, keeping the values of names that stay.
std::vector<TParameter> paramsFor(const QString& sql, const std::vector<TParameter>& old) {
    std::vector<TParameter> params;
    for (const QString& name : ParseParameters(sql).Occurrences) {
        if (findParam(params, name)) continue;
        const TParameter* prev = findParam(old, name);
        params.push_back(prev ? *prev : TParameter{name, QVariant()});
    }
    return params;
}

TParameter& paramByName(std::vector<TParameter>& params, const QString& name) {
    for (auto& p : params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' nicht gefunden").arg(name));
}

}  // namespace

namespace {

// Prepares and runs the statement on q, binding the parameters by name.
void execStatement(QSqlQuery& q, const QString& sql, const std::vector<TParameter>& params, const QString& label) {
    const TParsedStatement parsed = ParseParameters(sql);
    bool ok;
    if (parsed.Occurrences.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(parsed.Sql);
        if (ok) {
            for (int i = 0; i < parsed.Occurrences.size(); ++i) {
                const TParameter* p = findParam(params, parsed.Occurrences.at(i));
                if (!p)
                    throw EDatabaseError(QStringLiteral("Parameter '%1' hat keinen Wert").arg(parsed.Occurrences.at(i)), sql);
                // A null QString is an empty text here; only an empty QVariant binds NULL.
                if (p->Value.typeId() == QMetaType::QString && p->Value.toString().isNull())
                    q.bindValue(i, QString(QLatin1String("")));
                else
                    q.bindValue(i, p->Value);
            }
            ok = q.exec();
        }
    }
    if (!ok) throw EDatabaseError(statementError(label, sql, engineMessage(q.lastError())), sql);
}

// The field names of a result; the second of two equal names gets "_1", like the original components.
QStringList uniqueFieldNames(const QStringList& names) {
    QStringList seen;
    for (const QString& name : names) {
        QString unique = name;
        for (int k = 1; seen.contains(unique, Qt::CaseInsensitive); ++k)
            unique = name + QLatin1Char('_') + QString::number(k);
        seen.append(unique);
    }
    return seen;
}

QStringList uniqueFieldNames(const QSqlRecord& rec) {
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    return uniqueFieldNames(names);
}

}  // namespace

// Runs one statement and reads its whole result. A query returning rows fills FieldNames and Rows;
// any other statement fills only RowsAffected. The query lives only inside the block, so it is
// destroyed before the result is returned.
TStatementResult RunStatement(TADOConnection& connection, const QString& sql,
                              const std::vector<TParameter>& params) {
    QSqlDatabase& db = connection.Database();
    TStatementResult result;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        execStatement(q, sql, params, connection.DisplayName());
        if (q.isSelect()) {
            result.FieldNames = uniqueFieldNames(q.record());
            const int cols = result.FieldNames.size();
            while (q.next()) {
                QVector<QVariant> row(cols);
                for (int i = 0; i < cols; ++i) row[i] = q.value(i);
                result.Rows.append(std::move(row));
            }
            // A forward-only next() returns false both at the end and on an error, so the error
            // state is checked after the loop.
            if (q.lastError().isValid())
                throw EDatabaseError(statementError(connection.DisplayName(), sql, engineMessage(q.lastError())), sql);
        } else {
            result.RowsAffected = q.numRowsAffected();
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// TADOConnection

namespace {
QString nextConnectionName() {
    static QAtomicInt counter;
    // fetchAndAddRelaxed returns the old value, so the first name ends in 1. The counter is atomic
    // and shared by the process, so two connections never register under the same name.
    return QStringLiteral("veltra_ado_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}
}  // namespace

TADOConnection::TADOConnection(QObject* parent) : QObject(parent) {}

TADOConnection::TADOConnection(const QString& connectionString, QObject* parent)
    : QObject(parent), FConnectionString(connectionString) {}

TADOConnection::~TADOConnection() { Close(); }

void TADOConnection::SetConnectionString(const QString& connectionString) {
    // Setting the same string again keeps an open connection; a different string closes it first,
    // and the next use opens with the new string.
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
    // The connection string is parsed on each opening, so an invalid string raises here and not
    // when it is set.
    FParams = ParseConnectionString(FConnectionString);
    const QString driver = FParams.Engine == TDbEngine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw EDatabaseError(QStringLiteral("Der Datenbanktreiber %1 ist nicht installiert.").arg(driver));
    if (FParams.Engine == TDbEngine::SQLite) {
        // Opening must never create an empty database in place of a missing one.
        const QFileInfo fi(FParams.FileName);
        // isFile() is false for a missing path and for a directory.
        if (!fi.isFile())
            throw EDatabaseError(QStringLiteral("Die Datenbank %1 wurde nicht gefunden.")
                                     .arg(QDir::toNativeSeparators(FParams.FileName)));
    }
    FName = nextConnectionName();
    FDb = QSqlDatabase::addDatabase(driver, FName);
    if (FParams.Engine == TDbEngine::SQLite) {
        FDb.setDatabaseName(FParams.FileName);
        // Several users (host and plug-ins) share the file: wait for locks instead of failing.
        FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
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
    // The message prefix is built before opening, from the parsed parameters, so it names the
    // database but never the password.
    const QString cannotOpen = QStringLiteral("Die Datenbank %1 konnte nicht geöffnet werden: ").arg(databaseLabel(FParams));
    if (!FDb.open()) {
        const QString message = engineMessage(FDb.lastError());
        // The failed connection is removed from Qt's registry before the error propagates, so its
        // name does not stay registered.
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
            // The query is released before the connection is removed, so no query still holds the
            // connection at that point.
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
    }
}

// Undoes the registration made by Open, without the rollback, the Closing signal or the
// optimisation that Close performs.
void TADOConnection::dropConnection() {
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FName);
    FName.clear();
}

// A string that parses is labelled like an open connection; one that does not is shown masked, so
// even an invalid string never shows a password.
QString DatabaseDisplayName(const QString& connectionString) {
    try {
        return databaseLabel(ParseConnectionString(connectionString));
    } catch (const EDatabaseError&) {
        return MaskedConnectionString(connectionString);
    }
}

QString TADOConnection::DisplayName() const {
    return Connected() ? databaseLabel(FParams) : DatabaseDisplayName(FConnectionString);
}

void TADOConnection::Close() {
    if (FName.isEmpty()) return;
    // Closing is emitted while the connection is still open, so forward-only queries that borrow
    // its handle can drop their streams first.
    emit Closing();
    // An open transaction is rolled back, not committed, when the connection closes.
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

// Every statement passes through here, so the first statement opens the connection lazily and
// errors from opening surface at that point.
QSqlDatabase& TADOConnection::Database() {
    Open();
    return FDb;
}

int TADOConnection::Execute(const QString& sql) { return RunStatement(*this, sql).RowsAffected; }

void TADOConnection::BeginTrans() {
    if (!Database().transaction())
        throw EDatabaseError(QStringLiteral("Fehler beim Beginnen einer Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                 engineMessage(FDb.lastError()),
                             QStringLiteral("BEGIN"));
    // The flag is set only after the server accepted BEGIN. Close reads it to roll back, and
    // CommitTrans and RollbackTrans read it to refuse calls outside a transaction.
    FInTransaction = true;
}

void TADOConnection::CommitTrans() {
    if (!FInTransaction) throw EDatabaseError(QStringLiteral("Keine Transaktion aktiv."));
    // The flag is cleared before COMMIT runs, so after a failed commit a further commit or
    // rollback raises "Keine Transaktion aktiv".
    FInTransaction = false;
    if (!FDb.commit())
        throw EDatabaseError(QStringLiteral("Fehler beim Abschließen der Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                 engineMessage(FDb.lastError()),
                             QStringLiteral("COMMIT"));
}

void TADOConnection::RollbackTrans() {
    if (!FInTransaction) throw EDatabaseError(QStringLiteral("Keine Transaktion aktiv."));
    FInTransaction = false;
    if (!FDb.rollback())
        throw EDatabaseError(QStringLiteral("Fehler beim Zurücknehmen der Transaktion in der Datenbank %1: ").arg(DisplayName()) +
                                 engineMessage(FDb.lastError()),
                             QStringLiteral("ROLLBACK"));
}

// Only tables are listed; views and system tables are left out.
QStringList TADOConnection::GetTableNames() { return Database().tables(QSql::Tables); }

QStringList TADOConnection::PrimaryKeyColumns(const QString& table) {
    QSqlDatabase& db = Database();
    QString name = table;
    // PostgreSQL folds unquoted names to lower case; the catalogue holds them so.
    if (FParams.Engine == TDbEngine::PostgreSQL) name = name.toLower();
    // A table without a primary key yields an empty list, which Post refuses.
    const QSqlIndex index = db.primaryIndex(name);
    QStringList columns;
    for (int i = 0; i < index.count(); ++i) columns.append(index.fieldName(i));
    return columns;
}

// ---------------------------------------------------------------------------
// TField

namespace {

// Bool is not counted as numeric, so Locate and lookups compare booleans by their text.
bool isNumericType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString variantText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    if (isFloatType(v)) {
        const double d = v.toDouble();
        // Doubles are written with 15 significant digits, so 0.1 + 0.2 gives "0.3". Group
        // separators are removed, so with a locale that uses ',' as decimal mark 1234.5 gives
        // "1234,5".
        return FormatSettings().Locale.toString(d, 'g', 15).remove(FormatSettings().Locale.groupSeparator());
    }
    // Byte arrays are read as UTF-8 text.
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

}  // namespace

QString TField::FieldName() const {
    if (!IsValid()) return {};
    // The index may point past the data fields into the lookup fields, since FieldNames lists
    // both.
    return FDataSet->FieldNames().value(FIndex);
}

QVariant TField::Value() const {
    if (!IsValid()) throw EDatabaseError(QStringLiteral("Ungültiges Feld"));
    return FDataSet->currentValue(FIndex);
}

bool TField::IsNull() const {
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const { return variantText(Value()); }

int TField::AsInteger() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    // qRound64 rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. Wider integers are cut
    // to int.
    if (isFloatType(v)) return int(qRound64(v.toDouble()));
    if (isNumericType(v)) return int(v.toLongLong());
    // Text must be a whole number after trimming: " 12 " gives 12, while "1,5" raises
    // EConvertError.
    const QString text = variantText(v).trimmed();
    bool ok = false;
    const int result = text.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return result;
}

double TField::AsFloat() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0.0;
    if (isNumericType(v)) return v.toDouble();
    const QString text = variantText(v).trimmed();
    bool ok = false;
    // Text is read in the configured locale first and in the C form as a fallback.
    double result = FormatSettings().Locale.toDouble(text, &ok);
    if (!ok) result = text.toDouble(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return result;
}

void TField::SetValue(const QVariant& value) const {
    if (!IsValid()) throw EDatabaseError(QStringLiteral("Ungültiges Feld"));
    // The value goes into the edit buffer only; the row changes in the database at Post.
    FDataSet->setCurrentValue(FIndex, value);
}

// ---------------------------------------------------------------------------
// Forward-only row streams

// The running statement of a forward-only query and its current row.
class TRowStream {
public:
    virtual ~TRowStream() = default;
    // Moves to the next row; false at the end. Raises EDatabaseError on failure.
    virtual bool next() = 0;
    // A field of the current row (valid after next() returned true).
    virtual QVariant value(int index) = 0;
    // Already made unique, as in RunStatement, so a stream and an in-memory result name equal
    // columns alike.
    QStringList FieldNames;
};

namespace {

// Through Qt's driver. A forward-only PostgreSQL query would stream in
// single-row mode and be cut off by the next statement on the connection, so
// there the result stays in the client library and only the current row is converted.
class TQtRowStream final : public TRowStream {
public:
    TQtRowStream(QSqlDatabase& db, TDbEngine engine, const QString& label, const QString& sql,
                 const std::vector<TParameter>& params)
        : FQuery(db), FSql(sql), FLabel(label) {
        // Only SQLite runs forward-only; on PostgreSQL the whole result is held by the client
        // library, and rows are converted one at a time.
        FQuery.setForwardOnly(engine == TDbEngine::SQLite);
        execStatement(FQuery, sql, params, label);
        // A statement that returns no rows has already run at this point; only the error is
        // raised.
        if (!FQuery.isSelect()) throw EDatabaseError(QStringLiteral("Die Abfrage liefert keine Datenmenge."), sql);
        FieldNames = uniqueFieldNames(FQuery.record());
        FRow.resize(FieldNames.size());
    }
    bool next() override {
        if (!FQuery.next()) {
            if (FQuery.lastError().isValid())
                throw EDatabaseError(statementError(FLabel, FSql, engineMessage(FQuery.lastError())), FSql);
            return false;
        }
        // Every column of the row is converted on each step, whether it is read or not.
        for (int i = 0; i < FRow.size(); ++i) FRow[i] = FQuery.value(i);
        return true;
    }
    // QVector::value returns an invalid QVariant for an index out of range.
    QVariant value(int index) override { return FRow.value(index); }

private:
    QSqlQuery FQuery;
    QString FSql;
    QString FLabel;
    QVector<QVariant> FRow;
};

// Straight on the SQLite handle of the connection: a field is converted only
// when it is read, with the types Qt's driver gives (integer as qlonglong,
// real as double, text as QString, blob as QByteArray, NULL as a null value).
class TSqliteRowStream final : public TRowStream {
public:
    // The handle belongs to the Qt connection and is only borrowed. TADOQuery drops the stream
    // when the connection emits Closing, before the handle goes away.
    TSqliteRowStream(sqlite3* db, const QString& label, const QString& sql, const std::vector<TParameter>& params)
        : FDb(db), FSql(sql), FLabel(label) {
        const TParsedStatement parsed = ParseParameters(sql);
        const QByteArray text = parsed.Sql.toUtf8();
        // Only the first statement of the text is compiled; the rest of the text is ignored.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &FStmt, nullptr) != SQLITE_OK) fail();
        // The statement is null when the text holds no statement at all, for example when it is
        // empty or only a comment.
        if (!FStmt) throw EDatabaseError(QStringLiteral("Die Abfrage liefert keine Datenmenge."), sql);
        for (int i = 0; i < parsed.Occurrences.size(); ++i) {
            const TParameter* p = findParam(params, parsed.Occurrences.at(i));
            if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' hat keinen Wert").arg(parsed.Occurrences.at(i)), sql);
            // SQLite counts parameters from 1, so occurrence i binds to position i + 1; a name
            // used twice is bound at both positions.
            if (bind(i + 1, p->Value) != SQLITE_OK) fail();
        }
        const int cols = sqlite3_column_count(FStmt);
        // A statement without columns is refused before sqlite3_step ever runs it, so an UPDATE
        // given here changes nothing.
        if (cols == 0) throw EDatabaseError(QStringLiteral("Die Abfrage liefert keine Datenmenge."), sql);
        QStringList names;
        for (int i = 0; i < cols; ++i) names << QString::fromUtf8(sqlite3_column_name(FStmt, i));
        FieldNames = uniqueFieldNames(names);
        FRow.resize(cols);
        // Flags which columns of the current row are already converted; each column is converted
        // at most once per row.
        FRead.assign(size_t(cols), false);
    }
    ~TSqliteRowStream() override { sqlite3_finalize(FStmt); }
    bool next() override {
        // The flags are reset before stepping, so values of the previous row are never returned as
        // cached.
        std::fill(FRead.begin(), FRead.end(), false);
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    QVariant value(int index) override {
        if (index < 0 || index >= FRow.size()) return {};
        if (!FRead[size_t(index)]) {
            FRow[index] = column(index);
            FRead[size_t(index)] = true;
        }
        return FRow.at(index);
    }

private:
    [[noreturn]] void fail() const {
        throw EDatabaseError(statementError(FLabel, FSql, QString::fromUtf8(sqlite3_errmsg(FDb))), FSql);
    }

    // As Qt's driver binds: a null QString is an empty text, only an empty QVariant is NULL.
    int bind(int i, const QVariant& v) {
        // An invalid QVariant and a null value of any type but QString bind NULL. A null QString
        // goes on to bindText and binds an empty text.
        if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) return sqlite3_bind_null(FStmt, i);
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob(FStmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            // Bool is bound as 0 or 1.
            return sqlite3_bind_int(FStmt, i, v.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(FStmt, i, v.toDouble());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            // UInt and LongLong fit into int64; ULongLong is not among the cases and is bound as
            // text by the default case.
            return sqlite3_bind_int64(FStmt, i, v.toLongLong());
        case QMetaType::QDateTime:
            // Date-times are bound as ISO 8601 text with milliseconds, and times as hh:mm:ss.zzz.
            return bindText(i, v.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime:
            return bindText(i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        default:
            return bindText(i, v.toString());
        }
    }
    int bindText(int i, const QString& s) {
        // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
        // text, since the QString is temporary.
        return sqlite3_bind_text16(FStmt, i, s.isNull() ? static_cast<const void*>(u"") : static_cast<const void*>(s.utf16()), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }

    // SQLite reports the storage class of each value, so one column can give different types in
    // different rows.
    QVariant column(int i) const {
        switch (sqlite3_column_type(FStmt, i)) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(FStmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(FStmt, i));
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(FStmt, i);
            return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(FStmt, i)));
        }
        default: {
            // Plain ASCII is the same in every decoding; anything else goes through
            // SQLite's own UTF-16 conversion, as Qt's driver reads it.
            const unsigned char* p = sqlite3_column_text(FStmt, i);
            const int n = sqlite3_column_bytes(FStmt, i);
            bool ascii = true;
            for (int k = 0; k < n && ascii; ++k) ascii = p[k] < 0x80;
            // Text of pure ASCII bytes is widened directly, without asking SQLite for a UTF-16
            // copy.
            if (ascii) return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(p), n));
            const void* w = sqlite3_column_text16(FStmt, i);
            // The byte count of the UTF-16 text is halved to give the number of QChar units.
            return QVariant(QString(static_cast<const QChar*>(w), sqlite3_column_bytes16(FStmt, i) / qsizetype(sizeof(QChar))));
        }
        }
    }

    sqlite3* FDb;
    QString FSql;
    QString FLabel;
    sqlite3_stmt* FStmt = nullptr;
    QVector<QVariant> FRow;
    std::vector<bool> FRead;
};

}  // namespace

// ---------------------------------------------------------------------------
// TADOQuery

TADOQuery::TADOQuery(QObject* parent) : QObject(parent) {}

TADOQuery::TADOQuery(TADOConnection* connection, QObject* parent) : QObject(parent), FConnection(connection) {}

// The query leaves its master's list, and its details lose their master pointer, so no side keeps
// pointing at a destroyed query.
TADOQuery::~TADOQuery() {
    if (FMaster) FMaster->detach(this);
    for (const auto& d : std::as_const(FDetails))
        if (d) d->FMaster = nullptr;
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    Close();
    FConnection = connection;
}

// The private connection is created once, as a child of the query, so Qt deletes it with the
// query; later calls change its string.
void TADOQuery::SetConnectionString(const QString& connectionString) {
    Close();
    if (!FOwnConnection) FOwnConnection = new TADOConnection(this);
    FOwnConnection->SetConnectionString(connectionString);
    FConnection = FOwnConnection;
}

TADOConnection* TADOQuery::connectionOrThrow() const {
    if (!FConnection) throw EDatabaseError(QStringLiteral("Keine Verbindung für die Abfrage %1").arg(objectName()), FSQL);
    return FConnection.data();
}

void TADOQuery::SetSQL(const QString& sql) {
    Close();
    FSQL = sql;
    // Closing first keeps the open result from belonging to a different text; parameter values of
    // names that stay are carried over.
    FParams = paramsFor(sql, FParams);
}

TParameter& TADOQuery::ParamByName(const QString& name) { return paramByName(FParams, name); }

QStringList TADOQuery::ParamNames() const {
    QStringList names;
    for (const auto& p : FParams) names.append(p.Name);
    return names;
}

void TADOQuery::takeMasterParameters() {
    // Runs at every Open, so a detail always binds the master's current row; an inactive master
    // leaves the parameters as they are.
    if (!FMaster || !FMaster->Active()) return;
    for (auto& p : FParams) {
        const TField f = FMaster->FindField(p.Name);
        // Each parameter named like a master field, lookup fields included and compared without
        // case, takes that field's value. A detail with ":ID" under a master on ID = 7 binds 7; an
        // empty master gives NULL.
        if (f.IsValid()) p.Value = FMaster->IsEmpty() ? QVariant() : f.Value();
    }
}

void TADOQuery::Open() {
    if (Active()) return;
    takeMasterParameters();
    if (FForwardOnly) {
        openStream();
        return;
    }
    TStatementResult result = RunStatement(*connectionOrThrow(), FSQL, FParams);
    // A statement that returned no result set has already run here; only the error is raised.
    if (result.RowsAffected >= 0 && result.FieldNames.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Abfrage liefert keine Datenmenge."), FSQL);
    FFieldNames = result.FieldNames;
    FRows = std::move(result.Rows);
    FState = TDataSetState::dsBrowse;
    FVisible.clear();
    // FVisible starts as the identity list 0..n-1, so without a filter every cursor position is
    // also the row number.
    for (int i = 0; i < FRows.size(); ++i) FVisible.push_back(i);
    if (FFiltered && !FFilter.trimmed().isEmpty()) {
        try {
            applyFilter();
        } catch (...) {
            // A failing filter is switched off before the error propagates, so the next Open runs
            // unfiltered.
            FFiltered = false;
            throw;
        }
    }
    FCursor = 0;
    FBof = true;
    // On an empty result Bof and Eof are both true.
    FEof = FVisible.empty();
    emit AfterOpen();
    // Notifies details on every open, which re-opens them with this query's first row.
    scrolled(true);
}

void TADOQuery::openStream() {
    // A filter is evaluated over all rows, which this cursor never holds.
    if (FFiltered && !FFilter.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Ein Filter ist bei einer nur vorwärts lesbaren Datenmenge nicht möglich."), FSQL);
    TADOConnection* connection = connectionOrThrow();
    QSqlDatabase& db = connection->Database();
    sqlite3* handle = nullptr;
    if (connection->Engine() == TDbEngine::SQLite) {
        const QVariant h = db.driver()->handle();
        // Qt's SQLite driver exposes its connection handle as a QVariant of type "sqlite3*". Any
        // other handle, or none, leaves the Qt-based stream.
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) handle = *static_cast<sqlite3* const*>(h.constData());
    }
    std::unique_ptr<TRowStream> stream;
    const QString label = connection->DisplayName();
    if (handle) stream = std::make_unique<TSqliteRowStream>(handle, label, FSQL, FParams);
    else stream = std::make_unique<TQtRowStream>(db, connection->Engine(), label, FSQL, FParams);
    FFieldNames = stream->FieldNames;
    FStream = std::move(stream);
    // Qt::UniqueConnection keeps a query that is opened again from being connected to Closing
    // twice.
    connect(connection, &TADOConnection::Closing, this, &TADOQuery::connectionClosing, Qt::UniqueConnection);
    FStreamRecNo = 0;
    FState = TDataSetState::dsBrowse;
    try {
        // The first row is fetched at once, so Eof is known at open and the current row can be
        // read. A failure closes the query without touching its details and rethrows.
        FEof = !fetchStreamRow();
    } catch (...) {
        closeInternal(false);
        throw;
    }
    FCursor = 0;
    FBof = true;
    emit AfterOpen();
    scrolled(true);
}

// Moves to the next row; false at the end of the result.
bool TADOQuery::fetchStreamRow() {
    if (!FStream->next()) return false;
    ++FStreamRecNo;
    return true;
}

void TADOQuery::connectionClosing() {
    // Only forward-only queries react to their connection closing; in-memory results outlive the
    // connection.
    if (FStream) closeInternal(true);
}

void TADOQuery::requireRandomAccess() const {
    if (FStream)
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nur vorwärts gelesen werden."), FSQL);
}

void TADOQuery::Close() { closeInternal(true); }

void TADOQuery::closeInternal(bool notifyDetails) {
    if (!Active()) return;
    // The field names are taken before they are cleared, so details can null exactly the
    // parameters named after this query's fields.
    const QStringList names = FieldNames();
    FState = TDataSetState::dsInactive;
    FFieldNames.clear();
    FRows.clear();
    FVisible.clear();
    FEditBuffer.clear();
    FStream.reset();
    FStreamRecNo = 0;
    FCursor = 0;
    FBof = FEof = true;
    emit AfterClose();
    // Re-opening calls pass false, since the following Open scrolls and re-runs the details
    // anyway.
    if (!notifyDetails) return;
    // A closed master has no current row: its details show nothing.
    for (const auto& d : std::as_const(FDetails))
        if (d && d->Active()) d->masterClosed(names);
}

void TADOQuery::masterClosed(const QStringList& masterFields) {
    for (auto& p : FParams)
        if (masterFields.contains(p.Name, Qt::CaseInsensitive)) p.Value = QVariant();
    closeInternal(false);
    Open();
}

void TADOQuery::Requery() {
    const int recNo = FCursor;
    closeInternal(false);
    Open();
    if (!FVisible.empty() && recNo > 0) {
        // The cursor goes back to the same position, clamped to the new size: position 5 of a
        // result now 3 rows long becomes 2. For a forward-only query FVisible stays empty and
        // nothing is restored.
        FCursor = std::min(recNo, int(FVisible.size()) - 1);
        FBof = FEof = false;
        scrolled(true);
    }
}

void TADOQuery::scrolled(bool moved) {
    if (!moved) return;
    // Details re-open on every move, and each detail's own Open scrolls in turn, so the whole
    // chain below follows one move.
    emit AfterScroll();
    for (const auto& d : std::as_const(FDetails))
        if (d) d->masterChanged();
}

void TADOQuery::masterChanged() {
    if (!Active()) return;
    // The detail follows its master: re-run with the master's current fields.
    // Its own details follow once, when it has re-opened.
    closeInternal(false);
    Open();
}

void TADOQuery::First() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    Cancel();
    if (FStream) {
        // Still on the first row: nothing to do; anything later cannot be read again.
        if (FStreamRecNo > 1) requireRandomAccess();
        return;
    }
    const bool moved = FCursor != 0;
    // Any edit was cancelled above, and details are told only when the cursor really moved.
    FCursor = 0;
    FBof = true;
    FEof = FVisible.empty();
    scrolled(moved);
}

void TADOQuery::Next() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    Cancel();
    if (FStream) {
        // At the end of a stream Next does nothing more, so sqlite3_step is never called again
        // after SQLITE_DONE.
        if (FEof) return;
        if (fetchStreamRow()) {
            FBof = false;
            scrolled(true);
        } else {
            FEof = true;
        }
        return;
    }
    if (FCursor + 1 < int(FVisible.size())) {
        ++FCursor;
        FBof = FEof = false;
        scrolled(true);
    } else {
        // At the last visible row Next only sets Eof: the cursor stays, and no scroll is
        // signalled.
        FEof = true;
    }
}

void TADOQuery::Prior() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    requireRandomAccess();
    Cancel();
    if (FCursor > 0) {
        --FCursor;
        FBof = FEof = false;
        scrolled(true);
    } else {
        // At the first row Prior only sets Bof, and the cursor stays.
        FBof = true;
    }
}

void TADOQuery::Last() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    requireRandomAccess();
    Cancel();
    const int last = std::max(0, int(FVisible.size()) - 1);
    const bool moved = FCursor != last;
    FCursor = last;
    // Eof is set as soon as the last row is reached, unlike Next. For an empty result the cursor
    // is 0 and Bof is also true.
    FEof = true;
    FBof = FVisible.empty();
    scrolled(moved);
}

QStringList TADOQuery::FieldNames() const {
    QStringList names = FFieldNames;
    // Data fields come first and lookup fields follow, so index FFieldNames.size() + i denotes
    // lookup i.
    for (const auto& l : FLookups) names.append(l.Name);
    return names;
}

int TADOQuery::fieldIndex(const QString& name) const {
    // Lookup fields are declared on purpose, so they win over a data field of the same name.
    for (int i = 0; i < int(FLookups.size()); ++i)
        if (FLookups[i].Name.compare(name, Qt::CaseInsensitive) == 0) return FFieldNames.size() + i;
    for (int i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TField TADOQuery::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Feldindex %1 außerhalb des gültigen Bereichs").arg(index), FSQL);
    return TField(this, index);
}

TField TADOQuery::FindField(const QString& name) const {
    const int i = fieldIndex(name);
    return i < 0 ? TField() : TField(this, i);
}

TField TADOQuery::FieldByName(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) {
        const QString owner = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        throw EDatabaseError(QStringLiteral("%1Feld '%2' nicht gefunden").arg(owner, name), FSQL);
    }
    return TField(this, i);
}

// Searches every row of the other query in its FRows, ignoring that query's filter and cursor, and
// returns the result field of the first row whose keys all match. NULL never matches. Numbers
// compare as doubles, so 1 matches 1.0; anything else compares by text. A missing field or an
// inactive query gives an invalid value.
QVariant TADOQuery::lookupValue(const Lookup& lookup, int row) const {
    const TADOQuery* other = lookup.DataSet.data();
    if (!other || !other->Active()) return {};
    QVector<QVariant> keys;
    for (const QString& k : lookup.KeyFields) {
        const int idx = fieldIndex(k);
        if (idx < 0) return {};
        keys.append(valueAt(row, idx));
    }
    QVector<int> otherKeys;
    for (const QString& k : lookup.LookupKeyFields) otherKeys.append(other->fieldIndex(k));
    const int result = other->fieldIndex(lookup.ResultField);
    if (result < 0 || otherKeys.contains(-1)) return {};
    for (int r = 0; r < other->FRows.size(); ++r) {
        bool all = true;
        for (int k = 0; k < keys.size() && all; ++k) {
            const QVariant a = keys[k];
            const QVariant b = other->valueAt(r, otherKeys[k]);
            if (a.isNull() || b.isNull()) all = false;
            else if (isNumericType(a) && isNumericType(b)) all = a.toDouble() == b.toDouble();
            else all = variantText(a) == variantText(b);
        }
        if (all) return other->valueAt(r, result);
    }
    return {};
}

QVariant TADOQuery::valueAt(int row, int index) const {
    // Lookup fields are computed on every read, so each read scans the other query again.
    if (index >= FFieldNames.size()) return lookupValue(FLookups[index - FFieldNames.size()], row);
    if (FStream) return FStream->value(index);  // the current row is the only one
    // While editing, the current row reads from the edit buffer, so unposted changes show in
    // fields and in lookups keyed on them.
    if (FState == TDataSetState::dsEdit && !FVisible.empty() && row == FVisible[FCursor])
        return FEditBuffer.value(index);
    return FRows.at(row).value(index);
}

QVariant TADOQuery::currentValue(int index) const {
    // A stream has no row before its first fetch, so the value is null there.
    if (FStream) return FStreamRecNo > 0 ? valueAt(0, index) : QVariant();
    if (!Active() || FVisible.empty()) return {};
    return valueAt(FVisible[FCursor], index);
}

void TADOQuery::setCurrentValue(int index, const QVariant& value) const {
    if (FState != TDataSetState::dsEdit)
        throw EDatabaseError(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungsmodus."), FSQL);
    // Lookup fields are computed, so they cannot be written.
    if (index >= FFieldNames.size())
        throw EDatabaseError(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(FieldNames().value(index)), FSQL);
    FEditBuffer[index] = value;
}

namespace {

// NULL equals only NULL. A number against text compares numerically when the trimmed text parses
// in C form: 1 equals "1.0", but 1.5 does not equal "1,5".
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (isNumericType(a) && isNumericType(b)) return a.toDouble() == b.toDouble();
    if (isNumericType(a) || isNumericType(b)) {
        // A text against a number: compare as numbers when the text is one.
        bool ok = false;
        const double other = variantText(isNumericType(a) ? b : a).trimmed().toDouble(&ok);
        return ok && other == (isNumericType(a) ? a : b).toDouble();
    }
    return variantText(a) == variantText(b);
}

QStringList splitFieldList(const QString& fields) {
    // "ID; Name;;" gives ["ID", "Name"]; blank parts are dropped, and names are trimmed.
    QStringList names;
    for (const QString& part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) names.append(part.trimmed());
    return names;
}

}  // namespace

bool TADOQuery::Locate(const QString& keyFields, const QVariant& value) {
    return Locate(keyFields, QVariantList{value});
}

// All fields are checked before the cursor changes. The search covers the visible rows from the
// top. For a match the cursor moves and details follow; without one the cursor stays and the
// result is false. Locate("Kunde;Art", {17, "A"}) needs both values to match.
bool TADOQuery::Locate(const QString& keyFields, const QVariantList& values) {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    const QStringList names = splitFieldList(keyFields);
    if (names.isEmpty() || names.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate: %1 Felder, aber %2 Werte").arg(names.size()).arg(values.size()), FSQL);
    QVector<int> idx;
    for (const QString& n : names) {
        FieldByName(n);  // raises for an unknown field
        idx.append(fieldIndex(n));
    }
    requireRandomAccess();
    Cancel();
    for (int i = 0; i < int(FVisible.size()); ++i) {
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) all = sameValue(valueAt(FVisible[i], idx[k]), values.at(k));
        if (all) {
            const bool moved = i != FCursor;
            FCursor = i;
            FBof = FEof = false;
            scrolled(moved);
            return true;
        }
    }
    return false;
}

void TADOQuery::SetFilter(const QString& filter) {
    FFilter = filter;
    // A new filter takes effect at once only on an open query with Filtered set; otherwise it
    // waits for SetFiltered or Open.
    if (Active() && FFiltered) SetFiltered(true);
}

void TADOQuery::SetFiltered(bool filtered) {
    // On a stream only switching on a non-empty filter raises; switching off just records the
    // flag, since a stream is never filtered.
    if (filtered && Active() && !FFilter.trimmed().isEmpty()) requireRandomAccess();
    FFiltered = filtered;
    if (!Active()) return;
    if (FStream) return;  // unfiltered already
    Cancel();
    FVisible.clear();
    // FVisible is rebuilt from all rows each time, so a new filter never narrows the result of an
    // earlier one.
    for (int i = 0; i < FRows.size(); ++i) FVisible.push_back(i);
    if (filtered && !FFilter.trimmed().isEmpty()) {
        try {
            applyFilter();
        } catch (...) {
            FFiltered = false;
            // After a failed filter the query shows every row, unfiltered, from the top before the
            // error propagates.
            FCursor = 0;
            FBof = true;
            FEof = FVisible.empty();
            scrolled(true);
            throw;
        }
    }
    FCursor = 0;
    FBof = true;
    FEof = FVisible.empty();
    scrolled(true);
}

void TADOQuery::applyFilter() {
    // The rows go into a private in-memory SQLite table and the expression selects
    // from it: SQL syntax, and the cursor's order stays as the statement gave it.
    static QAtomicInt counter;
    // Each call registers its own in-memory database under a name unique to the process, so
    // filters on several queries never share a table.
    const QString name = QStringLiteral("veltra_filter_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    std::vector<int> visible;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            error = engineMessage(db.lastError());
        } else {
            const QStringList names = FieldNames();
            QStringList columns, marks;
            QStringList used;
            QVector<int> indexes;
            for (int i = 0; i < names.size(); ++i) {
                // Only the first of names that are equal without case becomes a column, since
                // SQLite column names are not case-sensitive. Lookup fields become columns too, so
                // a filter can test them.
                if (used.contains(names[i], Qt::CaseInsensitive)) continue;
                used.append(names[i]);
                indexes.append(i);
                // Names are double-quoted with inner quotes doubled, so any field name is a valid
                // column.
                columns.append(QLatin1Char('"') + QString(names[i]).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
                marks.append(QStringLiteral("?"));
            }
            QSqlQuery q(db);
            auto fail = [&]() { error = engineMessage(q.lastError()); };
            if (!q.exec(QStringLiteral("CREATE TABLE f (veltra_rn INTEGER, %1)").arg(columns.join(QLatin1Char(','))))) {
                fail();
            } else {
                // All inserts run in one transaction.
                db.transaction();
                if (!q.prepare(QStringLiteral("INSERT INTO f VALUES (?, %1)").arg(marks.join(QLatin1Char(','))))) fail();
                for (int r = 0; r < FRows.size() && error.isEmpty(); ++r) {
                    // veltra_rn holds the row number in FRows, which becomes the new FVisible.
                    q.bindValue(0, r);
                    for (int k = 0; k < indexes.size(); ++k) {
                        QVariant v = valueAt(r, indexes[k]);
                        // Float values are widened to double before binding.
                        if (isFloatType(v)) v = v.toDouble();
                        q.bindValue(k + 1, v);
                    }
                    if (!q.exec()) fail();
                }
                db.commit();
                if (error.isEmpty()) {
                    // The filter is used as the text of a WHERE clause, so it is SQL: Menge > 5
                    // AND Name LIKE 'A%'. ORDER BY veltra_rn keeps the rows in the order of the
                    // statement.
                    if (!q.exec(QStringLiteral("SELECT veltra_rn FROM f WHERE %1 ORDER BY veltra_rn").arg(FFilter))) fail();
                    while (error.isEmpty() && q.next()) visible.push_back(q.value(0).toInt());
                }
            }
        }
        db.close();
    }
    // The QSqlDatabase copy went out of scope with the block above, so the name is no longer in
    // use when it is removed.
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw EDatabaseError(QStringLiteral("Der Filter \"%1\" kann nicht angewendet werden: ").arg(FFilter) + error, FFilter);
    FVisible = std::move(visible);
}

void TADOQuery::SetMasterSource(TADOQuery* master) {
    if (FMaster == master) return;
    // The master chain is walked upward: making A's detail B the master of A raises, and so does a
    // query set as its own master.
    for (TADOQuery* m = master; m; m = m->FMaster)
        if (m == this) throw EDatabaseError(QStringLiteral("Zirkuläre Master-Detail-Verknüpfung"));
    if (FMaster) FMaster->detach(this);
    FMaster = master;
    // The new master notes this detail; the detail is not re-opened now, but with the master's
    // next move or open.
    if (master) master->FDetails.append(QPointer<TADOQuery>(this));
}

void TADOQuery::detach(TADOQuery* detail) {
    // Detail pointers whose queries are gone are removed along with the one asked for.
    FDetails.removeIf([detail](const QPointer<TADOQuery>& p) { return p.isNull() || p.data() == detail; });
}

void TADOQuery::AddLookupField(const QString& name, TADOQuery* lookupDataSet, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& lookupResultField) {
    Lookup l{name, lookupDataSet, splitFieldList(keyFields), splitFieldList(lookupKeyFields), lookupResultField};
    // Both lists must have the same number of names, each key in this query paired with the key at
    // the same position in the other: "Kunde;Ort" with "ID;Ort".
    if (l.KeyFields.isEmpty() || l.KeyFields.size() != l.LookupKeyFields.size())
        throw EDatabaseError(QStringLiteral("Lookup-Feld %1: Schlüsselfelder passen nicht zusammen").arg(name));
    FLookups.push_back(std::move(l));
}

// Accepts SELECT ... FROM one identifier with an optional alias, ending there or followed by WHERE
// or ORDER. "SELECT * FROM artikel a WHERE id > 0" gives artikel; "FROM a, b", GROUP BY or any "
// join " raise.
QString TADOQuery::baseTable() const {
    // Only a plain "SELECT ... FROM table [alias] [WHERE ...]" can be written back.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+(?:(?!\bfrom\b).)*\bfrom\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(?:as\s+)?(?!where\b|order\b|group\b)[A-Za-z_][A-Za-z0-9_]*)?\s*(?:$|\bwhere\b|\border\b))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(FSQL);
    if (!m.hasMatch() || FSQL.contains(QStringLiteral(" join "), Qt::CaseInsensitive))
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine einzelne Tabelle)."), FSQL);
    return m.captured(1);
}

void TADOQuery::Edit() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    // Calling Edit again keeps the changes already made in the buffer.
    if (FState == TDataSetState::dsEdit) return;
    requireRandomAccess();
    if (FVisible.empty()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist leer; es gibt keinen Datensatz zum Ändern."), FSQL);
    // The whole current row is copied, so unchanged fields can be compared at Post.
    FEditBuffer = FRows.at(FVisible[FCursor]);
    FState = TDataSetState::dsEdit;
}

void TADOQuery::Cancel() {
    // Every move calls Cancel, so moving away drops unposted changes.
    if (FState != TDataSetState::dsEdit) return;
    FEditBuffer.clear();
    FState = TDataSetState::dsBrowse;
}

void TADOQuery::Post() {
    if (FState != TDataSetState::dsEdit) throw EDatabaseError(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungsmodus."), FSQL);
    const int row = FVisible[FCursor];
    const QVector<QVariant>& original = FRows.at(row);
    QVector<int> changed;
    for (int i = 0; i < FFieldNames.size(); ++i) {
        const QVariant& a = original.at(i);
        const QVariant& b = FEditBuffer.at(i);
        // A field counts as changed when its NULL state differs or its text differs, so 5 and 5.0
        // count as equal.
        if (a.isNull() != b.isNull() || (!a.isNull() && variantText(a) != variantText(b))) changed.append(i);
    }
    if (changed.isEmpty()) {
        Cancel();
        return;
    }
    TADOConnection* conn = connectionOrThrow();
    const QString table = baseTable();
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList keys = conn->PrimaryKeyColumns(table);
    for (const QString& k : keys)
        if (fieldIndex(k) < 0 || fieldIndex(k) >= FFieldNames.size())
            throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden: das Schlüsselfeld %1 fehlt.").arg(k), FSQL);
    if (keys.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden: die Tabelle %1 hat keinen Primärschlüssel.").arg(table), FSQL);
    QStringList sets, where;
    std::vector<TParameter> params;
    for (int i : changed) {
        // Field names are written into the UPDATE unquoted, so only plain identifiers are allowed.
        if (!ident.match(FFieldNames.at(i)).hasMatch())
            throw EDatabaseError(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(FFieldNames.at(i)), FSQL);
        // Parameters are numbered by position: changing Name on the row with key ID = 7 gives
        // "UPDATE kunden SET Name=:v0 WHERE ID=:v1".
        const QString p = QStringLiteral("v%1").arg(params.size());
        sets.append(FFieldNames.at(i) + QStringLiteral("=:") + p);
        params.push_back({p, FEditBuffer.at(i)});
    }
    for (const QString& k : keys) {
        const QString p = QStringLiteral("v%1").arg(params.size());
        where.append(k + QStringLiteral("=:") + p);
        // Keys use the values read at open, so a row whose key field was edited is still found
        // under its old key.
        params.push_back({p, original.at(fieldIndex(k))});
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QLatin1Char(',')), where.join(QStringLiteral(" AND ")));
    const int affected = RunStatement(*conn, sql, params).RowsAffected;
    // Exactly one row must change. Zero means no row has that key any more; more than one is
    // refused as well.
    if (affected != 1)
        throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gefunden oder von einem anderen Benutzer geändert."), sql);
    // The changed row stays visible even when it no longer matches the filter, since FVisible is
    // not rebuilt.
    FRows[row] = FEditBuffer;
    Cancel();
}

// ---------------------------------------------------------------------------
// TADOCommand

TADOCommand::TADOCommand(QObject* parent) : QObject(parent) {}

TADOCommand::TADOCommand(TADOConnection* connection, QObject* parent) : QObject(parent), FConnection(connection) {}

void TADOCommand::SetCommandText(const QString& sql) {
    FSQL = sql;
    // Values of parameters whose names stay in the new text are kept.
    FParams = paramsFor(sql, FParams);
}

TParameter& TADOCommand::ParamByName(const QString& name) { return paramByName(FParams, name); }

int TADOCommand::Execute() {
    if (!FConnection) throw EDatabaseError(QStringLiteral("Keine Verbindung für den Befehl"), FSQL);
    // The result is the affected row count. A SELECT given here has its rows read and discarded.
    return RunStatement(*FConnection, FSQL, FParams).RowsAffected;
}

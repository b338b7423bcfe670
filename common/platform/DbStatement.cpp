// Statement texts: the quoting helper, ":Name" parameters and running a statement.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QString QuotedStr(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

namespace dbinternal {

// What happened, in the user's words, for the engine texts that only say how
// it was noticed: a lost server connection shows as "Driver not loaded" or a
// closed socket, a full disk in SQLite as a rolled-back transaction.
QString engineMessage(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) text = error.driverText().trimmed();
    if (text.isEmpty()) text = error.text().trimmed();
    struct TKnown {
        const char* Engine;  // a part of the engine's text, lower case
        const char* Said;
    };
    static const TKnown known[] = {
        {"database or disk is full", "Der Datenträger ist voll"},
        {"cannot commit - no transaction is active", "Der Datenträger ist voll oder nicht beschreibbar; die Datenbank hat die Änderungen zurückgenommen"},
        {"disk i/o error", "Ein-/Ausgabefehler des Datenträgers"},
        {"attempt to write a readonly database", "Die Datenbank ist schreibgeschützt"},
        {"database is locked", "Die Datenbank ist von einem anderen Programm gesperrt"},
        {"driver not loaded", "Verbindung zum Datenbankserver verloren"},
        {"server closed the connection unexpectedly", "Verbindung zum Datenbankserver verloren"},
        {"no connection to the server", "Verbindung zum Datenbankserver verloren"},
        {"terminating connection due to administrator command", "Verbindung zum Datenbankserver verloren"},
        {"could not send data to server", "Verbindung zum Datenbankserver verloren"},
        {"could not receive data from server", "Verbindung zum Datenbankserver verloren"},
        {"connection to server was lost", "Verbindung zum Datenbankserver verloren"},
        {"no space left on device", "Der Datenträger ist voll"},
    };
    const QString lower = text.toLower();
    for (const TKnown& k : known)
        if (lower.contains(QLatin1String(k.Engine))) return QString::fromUtf8(k.Said);
    // Failures whose engine text names what matters (the constraint, the table) but
    // in English: a German sentence first, the engine's first line after it.
    static const TKnown saidFirst[] = {
        {"55P03", "Die Daten sind von einem anderen Benutzer gesperrt"},
        {"40P01", "Gegenseitige Sperre mit einem anderen Benutzer"},
        {"40001", "Die Änderung überschneidet sich mit der eines anderen Benutzers"},
        {"25006", "Die Verbindung darf die Datenbank nur lesen"},
        {"23505", "Der Schlüsselwert ist schon vergeben"},
        {"57014", "Die Anweisung wurde vom Datenbankserver abgebrochen"},
    };
    // PostgreSQL's SQLSTATE has five characters, SQLite's codes are numbers below 10000.
    QString code = error.nativeErrorCode();
    if (code.size() != 5 && lower.contains(QLatin1String("unique constraint failed"))) code = sqlstate::UniqueViolation;
    for (const TKnown& k : saidFirst) {
        if (code != QLatin1String(k.Engine)) continue;
        QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (first.startsWith(QLatin1String("ERROR:"))) first = first.mid(6).trimmed();
        return QString::fromUtf8(k.Said) + QStringLiteral(" (") + first + QLatin1Char(')');
    }
    return text;
}

QString sqlState(const QSqlError& error, bool postgres) {
    const QString code = error.nativeErrorCode();
    if (postgres) return code.size() == 5 ? code : QString();
    bool ok = false;
    const int extended = code.toInt(&ok);
    if (!ok) return {};
    switch (extended & 0xff) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return sqlstate::LockNotAvailable;
    case 19:  // SQLITE_CONSTRAINT: UNIQUE (2067) and PRIMARYKEY (1555), or the text without extended codes
        if (extended == 2067 || extended == 1555 ||
            (extended == 19 && error.databaseText().contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)))
            return sqlstate::UniqueViolation;
        return {};
    default:
        return {};
    }
}

// The German context of a failed statement, then the engine's own text.
QString statementError(const QString& label, const QString& sql, const QString& engineText) {
    static const QRegularExpression reading(QStringLiteral(R"(^[\s(]*(select|with|pragma|show|values)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString context = reading.match(sql).hasMatch() ? QStringLiteral("Fehler beim Lesen aus der Datenbank %1: ")
                                                          : QStringLiteral("Fehler beim Schreiben in die Datenbank %1: ");
    return context.arg(label) + engineText;
}

}  // namespace dbinternal

using namespace dbinternal;

TParsedStatement ParseParameters(const QString& sql) {
    TParsedStatement result;
    result.Sql.reserve(sql.size());
    QChar quote;
    const int n = sql.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();  // a doubled quote closes and reopens
            result.Sql += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            result.Sql += c;
            continue;
        }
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

namespace dbinternal {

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

}  // namespace dbinternal

namespace dbinternal {

bool endsTransaction(const QSqlError& error, bool postgres) {
    const QString code = error.nativeErrorCode();
    if (postgres) {
        // No SQLSTATE: the server never answered (connection lost). Classes 08
        // connection, 25 transaction state, 40 rollback, 53 resources (disk full),
        // 57 operator intervention (shutdown), 58 system error.
        if (code.size() != 5) return true;
        static const QStringList classes{"08", "25", "40", "53", "57", "58", "XX"};
        // A lock wait that ran out (lock_timeout) ends it too, as SQLite's busy does.
        return classes.contains(code.left(2)) || code == sqlstate::LockNotAvailable;
    }
    bool ok = false;
    const int primary = code.toInt(&ok) & 0xff;
    if (!ok) return false;
    // SQLite rolls the transaction back by itself after these (or cannot go on).
    switch (primary) {
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
    case 7:   // SQLITE_NOMEM
    case 8:   // SQLITE_READONLY
    case 9:   // SQLITE_INTERRUPT
    case 10:  // SQLITE_IOERR
    case 11:  // SQLITE_CORRUPT
    case 13:  // SQLITE_FULL
    case 14:  // SQLITE_CANTOPEN
    case 26:  // SQLITE_NOTADB
        return true;
    default:
        return false;
    }
}

// Binds the parameters of a parsed statement by name and runs the prepared query.
bool execPrepared(QSqlQuery& q, const TParsedStatement& parsed, const QString& sql, const std::vector<TParameter>& params) {
    for (int i = 0; i < parsed.Occurrences.size(); ++i) {
        const TParameter* p = findParam(params, parsed.Occurrences.at(i));
        if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' hat keinen Wert").arg(parsed.Occurrences.at(i)), sql);
        // A null QString is an empty text here; only an empty QVariant binds NULL.
        if (p->Value.typeId() == QMetaType::QString && p->Value.toString().isNull())
            q.bindValue(i, QString(QLatin1String("")));
        else
            q.bindValue(i, p->Value);
    }
    return q.exec();
}

[[noreturn]] void throwStatementError(const QSqlQuery& q, const QString& sql, const QString& label) {
    const QString message = statementError(label, sql, engineMessage(q.lastError()));
    const bool postgres = q.driver() && q.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    const QString state = sqlState(q.lastError(), postgres);
    if (endsTransaction(q.lastError(), postgres)) throw ETransactionEnded(message, sql, state);
    throw EDatabaseError(message, sql, state);
}

// Prepares and runs the statement on q, binding the parameters by name.
void execStatement(QSqlQuery& q, const QString& sql, const std::vector<TParameter>& params, const QString& label) {
    const TParsedStatement parsed = ParseParameters(sql);
    bool ok;
    if (parsed.Occurrences.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(parsed.Sql) && execPrepared(q, parsed, sql, params);
    }
    if (!ok) throwStatementError(q, sql, label);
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

}  // namespace dbinternal

namespace {
// The rows of an executed query, or the rows it changed.
TStatementResult readResult(QSqlQuery& q, const QString& sql, const QString& database) {
    TStatementResult result;
    if (q.isSelect()) {
        result.FieldNames = dbinternal::uniqueFieldNames(q.record());
        const int cols = result.FieldNames.size();
        while (q.next()) {
            QVector<QVariant> row(cols);
            for (int i = 0; i < cols; ++i) row[i] = q.value(i);
            result.Rows.append(std::move(row));
        }
        if (q.lastError().isValid()) throwStatementError(q, sql, database);
    } else {
        result.RowsAffected = q.numRowsAffected();
    }
    return result;
}
}  // namespace

TStatementResult RunStatement(TADOConnection& connection, const QString& sql,
                              const std::vector<TParameter>& params) {
    QSqlDatabase& db = connection.Database();
    TStatementResult result;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        execStatement(q, sql, params, connection.DisplayName());
        result = readResult(q, sql, connection.DisplayName());
    }
    return result;
}


struct TPreparedStatements::TEntry {
    QString Sql;
    TParsedStatement Parsed;
    std::unique_ptr<QSqlQuery> Query;
};

TPreparedStatements::TPreparedStatements(TADOConnection& connection) : FConnection(connection) {}

TPreparedStatements::~TPreparedStatements() = default;

TStatementResult TPreparedStatements::Run(const QString& sql, const std::vector<TParameter>& params) {
    QSqlDatabase& db = FConnection.Database();
    TEntry* entry = nullptr;
    for (const auto& e : FEntries)
        if (e->Sql == sql) entry = e.get();
    if (!entry) {
        auto e = std::make_unique<TEntry>();
        e->Sql = sql;
        e->Parsed = ParseParameters(sql);
        // A statement without parameters runs as it is: PostgreSQL prepares only
        // queries and data changes (no SAVEPOINT, no LOCK).
        if (e->Parsed.Occurrences.isEmpty()) return RunStatement(FConnection, sql);
        e->Query = std::make_unique<QSqlQuery>(db);
        // Forward-only on PostgreSQL would leave each result pending on the connection.
        e->Query->setForwardOnly(FConnection.Engine() == TDbEngine::SQLite);
        if (!e->Query->prepare(e->Parsed.Sql)) throwStatementError(*e->Query, sql, FConnection.DisplayName());
        entry = e.get();
        FEntries.push_back(std::move(e));
    }
    QSqlQuery& q = *entry->Query;
    if (!execPrepared(q, entry->Parsed, sql, params)) throwStatementError(q, sql, FConnection.DisplayName());
    TStatementResult result = readResult(q, sql, FConnection.DisplayName());
    // Done with the result; the statement stays prepared for the next run.
    q.finish();
    return result;
}

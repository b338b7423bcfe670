// Forward-only row streams: the only place that speaks to SQLite directly.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

// ---------------------------------------------------------------------------
// Forward-only row streams

// The running statement of a forward-only query and its current row.

namespace dbinternal {

// Through Qt's driver. A forward-only PostgreSQL query would stream in
// single-row mode and be cut off by the next statement on the connection, so
// there the result stays in the client library and only the current row is converted.
class TQtRowStream final : public TRowStream {
public:
    TQtRowStream(QSqlDatabase& db, TDbEngine engine, const QString& label, const QString& sql,
                 const std::vector<TParameter>& params)
        : FQuery(db), FSql(sql), FLabel(label) {
        FQuery.setForwardOnly(engine == TDbEngine::SQLite);
        execStatement(FQuery, sql, params, label);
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
        for (int i = 0; i < FRow.size(); ++i) FRow[i] = FQuery.value(i);
        return true;
    }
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
    TSqliteRowStream(sqlite3* db, const QString& label, const QString& sql, const std::vector<TParameter>& params)
        : FDb(db), FSql(sql), FLabel(label) {
        const TParsedStatement parsed = ParseParameters(sql);
        const QByteArray text = parsed.Sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &FStmt, nullptr) != SQLITE_OK) fail();
        if (!FStmt) throw EDatabaseError(QStringLiteral("Die Abfrage liefert keine Datenmenge."), sql);
        for (int i = 0; i < parsed.Occurrences.size(); ++i) {
            const TParameter* p = findParam(params, parsed.Occurrences.at(i));
            if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' hat keinen Wert").arg(parsed.Occurrences.at(i)), sql);
            if (bind(i + 1, p->Value) != SQLITE_OK) fail();
        }
        const int cols = sqlite3_column_count(FStmt);
        if (cols == 0) throw EDatabaseError(QStringLiteral("Die Abfrage liefert keine Datenmenge."), sql);
        QStringList names;
        for (int i = 0; i < cols; ++i) names << QString::fromUtf8(sqlite3_column_name(FStmt, i));
        FieldNames = uniqueFieldNames(names);
        FRow.resize(cols);
        FRead.assign(size_t(cols), false);
    }
    ~TSqliteRowStream() override { sqlite3_finalize(FStmt); }
    bool next() override {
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
        if (!v.isValid() || (v.isNull() && v.typeId() != QMetaType::QString)) return sqlite3_bind_null(FStmt, i);
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            return sqlite3_bind_blob(FStmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(FStmt, i, v.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(FStmt, i, v.toDouble());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(FStmt, i, v.toLongLong());
        case QMetaType::QDateTime:
            return bindText(i, v.toDateTime().toString(Qt::ISODateWithMs));
        case QMetaType::QTime:
            return bindText(i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
        default:
            return bindText(i, v.toString());
        }
    }
    int bindText(int i, const QString& s) {
        return sqlite3_bind_text16(FStmt, i, s.isNull() ? static_cast<const void*>(u"") : static_cast<const void*>(s.utf16()), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }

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
            if (ascii) return QVariant(QString::fromLatin1(reinterpret_cast<const char*>(p), n));
            const void* w = sqlite3_column_text16(FStmt, i);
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

}  // namespace dbinternal

namespace dbinternal {

std::unique_ptr<TRowStream> OpenRowStream(TADOConnection& connection, const QString& sql,
                                          const std::vector<TParameter>& params) {
    QSqlDatabase& db = connection.Database();
    sqlite3* handle = nullptr;
    if (connection.Engine() == TDbEngine::SQLite) {
        const QVariant h = db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) handle = *static_cast<sqlite3* const*>(h.constData());
    }
    const QString label = connection.DisplayName();
    if (handle) return std::make_unique<TSqliteRowStream>(handle, label, sql, params);
    return std::make_unique<TQtRowStream>(db, connection.Engine(), label, sql, params);
}

}  // namespace dbinternal

// Whether SQLite still holds a transaction on the connection: after some failures
// (disk full, I/O error) it has rolled it back by itself.
bool TADOConnection::transactionOpenOnSqlite() {
    if (!FDb.isOpen()) return false;
    const QVariant h = FDb.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return false;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    return handle && sqlite3_get_autocommit(handle) == 0;
}

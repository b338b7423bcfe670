/*
 * Copies every Veltra table of the source database into the target, table by table. A schema kind
 * (Host or Intern) is copied only when the source has all of its tables. Each table is counted,
 * read forward-only in primary-key order, and written through TableCopy in multi-row INSERT
 * batches. The source is read inside one transaction, so the counts and the reads see the same
 * data. The target is written in its own transaction unless the caller already holds one, and it
 * is committed only after the row counts in the target match.
 */
#include "DatabaseCopy.h"

#include "HostSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Bound values per INSERT: several rows per statement, well below every
// engine's limit on parameters.
constexpr int kParametersPerStatement = 4000;

// Prefers the driver's own text and falls back to Qt's text when the driver gives none.
QString sqlError(const QSqlQuery& q) {
    const QSqlError e = q.lastError();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.text().trimmed();
    return text;
}

QStringList columnNames(const TTableDef& t) {
    QStringList names;
    for (const TColumnDef& c : t.Columns) names.append(QString::fromLatin1(c.Name));
    return names;
}

qint64 countRows(TADOConnection& conn, const QString& table) {
    const TStatementResult r = RunStatement(conn, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    // An empty result counts as 0 rows.
    return r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toLongLong();
}

// INSERT of `rows` rows at once, values by position.
QString insertStatement(const TTableDef& t, int rows) {
    // For three columns a, b, c and rows = 2 this yields "INSERT INTO T (a,b,c) VALUES
    // (?,?,?),(?,?,?)"; flush binds the placeholders by position, so the column order must match
    // the SELECT in copyTable.
    const QStringList columns = columnNames(t);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i) marks.append(QStringLiteral("?"));
    const QString row = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList values;
    for (int i = 0; i < rows; ++i) values.append(row);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(QString::fromLatin1(t.Name), columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

// Gathers the values row after row, in row order, and sends them in batches. The statement for a
// full batch is prepared once and reused.
class TableCopy {
public:
    // FColumns is declared before FBatchRows, so it is already set here. With 12 columns, 4000 /
    // 12 gives 333 rows, or 3996 parameters; a table of more than 4000 columns still gets 1 row.
    TableCopy(TADOConnection& target, const TTableDef& table)
        : FTarget(target), FTable(table), FColumns(int(table.Columns.size())),
          FBatchRows(std::max(1, kParametersPerStatement / FColumns)), FFull(target.Database()) {
        FFullSql = insertStatement(table, FBatchRows);
        if (!FFull.prepare(FFullSql)) throw EDatabaseError(sqlError(FFull), FFullSql);
    }

    // Reads the columns by position, 0 to FColumns-1, and sends the batch as soon as exactly one
    // full batch is pending.
    void add(const QSqlQuery& read) {
        for (int c = 0; c < FColumns; ++c) {
            const QVariant v = read.value(c);
            // A NULL keeps being NULL, whatever type the source driver gave it.
            FPending.append(v.isNull() ? QVariant() : v);
        }
        if (FPending.size() == FBatchRows * FColumns) flush();
    }

    // The last partial batch needs a statement of its own. For example, 1000 rows at 333 per batch
    // make three full INSERTs and then one of 1 row, prepared here.
    void flush() {
        if (FPending.isEmpty()) return;
        // FPending always holds whole rows, so this division leaves no remainder.
        const int rows = int(FPending.size()) / FColumns;
        QSqlQuery rest(FTarget.Database());
        QSqlQuery* q = &FFull;
        QString sql = FFullSql;
        if (rows != FBatchRows) {
            sql = insertStatement(FTable, rows);
            if (!rest.prepare(sql)) throw EDatabaseError(sqlError(rest), sql);
            q = &rest;
        }
        for (int i = 0; i < FPending.size(); ++i) q->bindValue(i, FPending.at(i));
        if (!q->exec()) throw EDatabaseError(sqlError(*q), sql);
        // The batch is cleared only after it succeeds; when exec fails, the exception leaves it
        // pending.
        FPending.clear();
    }

private:
    TADOConnection& FTarget;
    const TTableDef& FTable;
    const int FColumns;
    const int FBatchRows;
    QSqlQuery FFull;
    QString FFullSql;
    QVariantList FPending;
};

// Ordering by the primary key gives a fixed order of rows. Progress is reported at 0 when there
// are rows, then every TCopyProgressStep rows while still below total, and always once at the end.
// Returns the number of rows read.
qint64 copyTable(TADOConnection& source, TADOConnection& target, const TTableDef& t, qint64 total,
                 const TCopyProgress& progress) {
    const QString name = QString::fromLatin1(t.Name);
    QStringList order;
    for (const char* k : t.PrimaryKey) order.append(QString::fromLatin1(k));
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columnNames(t).join(QLatin1Char(',')), name, order.join(QLatin1Char(',')));
    if (progress && total > 0) progress(name, 0, total);
    TableCopy copy(target, t);
    // Forward only: a table of a large school need not fit into memory.
    QSqlQuery read(source.Database());
    read.setForwardOnly(true);
    if (!read.exec(sql)) throw EDatabaseError(sqlError(read), sql);
    qint64 rows = 0;
    while (read.next()) {
        copy.add(read);
        if (++rows % TCopyProgressStep == 0 && progress && rows < total) progress(name, rows, total);
    }
    // next() returns false both at the end and on an error; only lastError tells the two apart.
    if (read.lastError().isValid()) throw EDatabaseError(sqlError(read), sql);
    // Sends the final partial batch before the last progress report.
    copy.flush();
    if (progress) progress(name, rows, total);
    return rows;
}

// Swallows a rollback failure so that the caller rethrows the error that came first.
void rollbackQuietly(TADOConnection& conn) {
    try {
        if (conn.InTransaction()) conn.RollbackTrans();
    } catch (const Exception&) {
        // The first failure is the one to report.
    }
}

}  // namespace

std::vector<TCopiedTable> CopyDatabase(TADOConnection& source, TADOConnection& target, const TCopyProgress& progress) {
    const QString sourceLabel = DatabaseDisplayName(source.ConnectionString());
    std::vector<TSchemaKind> kinds;
    for (const TSchemaKind kind : {TSchemaKind::Host, TSchemaKind::Intern}) {
        const QStringList present = ExistingSchemaTables(source, kind);
        // A kind with none of its tables is skipped; a kind with only some of them is refused
        // below.
        if (present.isEmpty()) continue;
        for (const TTableDef& t : SchemaTables(kind))
            if (!present.contains(QString::fromLatin1(t.Name)))
                throw EDatabaseError(QStringLiteral("Der Datenbank %1 fehlt die Tabelle %2; sie hat nur einen Teil der Tabellen.")
                                         .arg(sourceLabel, QString::fromLatin1(t.Name)));
        kinds.push_back(kind);
    }
    if (kinds.empty()) throw EDatabaseError(QStringLiteral("Die Datenbank %1 enthält keine Tabellen von Veltra.").arg(sourceLabel));

    std::vector<TCopiedTable> copied;
    // When the caller already has a transaction open on the target, it alone commits or rolls
    // back.
    const bool ownTransaction = !target.InTransaction();
    // One view of the source for counting and reading, even while others write to it.
    source.BeginTrans();
    try {
        if (source.Engine() == TDbEngine::PostgreSQL)
            source.Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        if (ownTransaction) target.BeginTrans();
        for (const TSchemaKind kind : kinds) PrepareEmptySchema(target, kind);
        for (const TSchemaKind kind : kinds)
            for (const TTableDef& t : SchemaTables(kind)) {
                const QString name = QString::fromLatin1(t.Name);
                const qint64 total = countRows(source, name);
                qint64 rows = 0;
                try {
                    rows = copyTable(source, target, t, total, progress);
                } catch (const EDatabaseError& e) {
                    // Adds the table name and keeps the failing statement.
                    throw EDatabaseError(QStringLiteral("Tabelle %1: %2").arg(name, e.Message()), e.Statement());
                }
                // Under the shared source transaction, the count and the rows read should agree; a
                // difference stops the copy.
                if (rows != total)
                    throw EDatabaseError(QStringLiteral("Tabelle %1: %2 Zeilen gelesen, gezählt waren %3.").arg(name).arg(rows).arg(total));
                copied.push_back({name, rows});
            }
        // Counts the target again after every table is written and before the commit.
        for (const TCopiedTable& c : copied) {
            const qint64 n = countRows(target, c.Name);
            if (n != c.Rows)
                throw EDatabaseError(QStringLiteral("Tabelle %1: Die Zieldatenbank enthält nach dem Kopieren %2 statt %3 Zeilen.")
                                         .arg(c.Name).arg(n).arg(c.Rows));
        }
        if (ownTransaction) {
            // AnalyzeDatabase runs only inside the copy's own transaction, just before the commit.
            AnalyzeDatabase(target);
            target.CommitTrans();
        }
    } catch (...) {
        if (ownTransaction) rollbackQuietly(target);
        rollbackQuietly(source);
        throw;
    }
    // Only read: nothing to keep.
    rollbackQuietly(source);
    // Host tables come first, then Intern, each in SchemaTables order.
    return copied;
}

/*
 * Runs the host database commands inside the test process, runs the built veltra program as a
 * child process, and reads databases back as text so tests can compare them. runDb and runDemo
 * hand RunInProcess a lambda that forwards argc, argv and the two output streams to the command's
 * entry point, and they return the TCommandRun it builds. runVeltra fills a TCommandRun from
 * QProcess itself. dump walks the schema's tables and sorts each one by its full primary key, so
 * dumps taken on different engines compare line by line. rowCount goes through RunStatement.
 */
#include "HostDbTestSupport.h"

#include "HostDbCommands.h"

#include <QProcess>
#include <cstdio>
#include <functional>
#include <vector>

namespace hostdb_testing {

TCommandRun runDb(const QStringList& args) {
    return testing_support::RunInProcess("db", args, [](int argc, char** argv, std::FILE* o, std::FILE* e) {
        return RunDbCommand(argc, argv, o, e);
    });
}

TCommandRun runDemo(const QStringList& args) {
    return testing_support::RunInProcess("demo", args, [](int argc, char** argv, std::FILE* o, std::FILE* e) {
        return RunDemoCommand(argc, argv, o, e);
    });
}

TCommandRun runVeltra(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VELTRA_BIN_DIR "/veltra"), args);
    TCommandRun r;
    // If the program does not finish within 300000 ms (five minutes), or never starts, r is
    // returned as built, with no output read.
    if (!p.waitForFinished(300000)) return r;
    // A crash gives -1 instead of the exit code, so a crashed run cannot pass a check for code 0.
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.Err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QStringList dump(TADOConnection& conn, TSchemaKind kind) {
    QStringList lines;
    for (const TTableDef& t : SchemaTables(kind)) {
        QStringList order;
        for (const char* k : t.PrimaryKey) order.append(QString::fromLatin1(k));
        TADOQuery q(&conn);
        // Sorting by every primary-key column fixes the row order on any engine; for a key {A,B}
        // the statement is SELECT * FROM T ORDER BY A,B.
        q.SetSQL(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QString::fromLatin1(t.Name), order.join(QLatin1Char(','))));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells.append(q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
            // Each line is Table|cell|cell… with NULL written as <null>, so a NULL never matches
            // an empty string.
            lines.append(QString::fromLatin1(t.Name) + QLatin1Char('|') + cells.join(QLatin1Char('|')));
        }
    }
    return lines;
}

QStringList dump(const QString& connectionString, TSchemaKind kind) {
    TADOConnection conn(connectionString);
    return dump(conn, kind);
}

qint64 rowCount(const QString& connectionString, const QString& table) {
    TADOConnection conn(connectionString);
    const TStatementResult r = RunStatement(conn, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    // With no row, the nested value(0) calls give an invalid QVariant, and toLongLong turns it
    // into 0.
    return r.Rows.value(0).value(0).toLongLong();
}

}  // namespace hostdb_testing

/*
 * Gives each database test a new, empty database. Under SQLite this is a numbered file in the
 * temporary directory; under PostgreSQL it is a freshly created database on a server whose address
 * is read once from a status file. VELTRA_TEST_ENGINE picks the engine and VELTRA_PG_STATE points
 * to the status folder, so the same binary serves both runs. When the server is unusable, the
 * reasons returned here let the test macros skip instead of fail.
 */
#include "DbTestSupport.h"

#include "TestSupportCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace db_testing {

namespace {
// Outcome of reading the status file: ok with a host and port, or the reason to report.
struct Server {
    bool ok = false;
    QString reason;
    QString host;
    int port = 0;
};

// Parsed once, on first use, and cached for the whole process. The status must read "ok", a host
// and a port, separated by blanks.
const Server& server() {
    static const Server s = [] {
        Server r;
        const QString stateDir = qEnvironmentVariable("VELTRA_PG_STATE");
        if (stateDir.isEmpty()) {
            r.reason = QStringLiteral("VELTRA_PG_STATE ist nicht gesetzt (Test ohne ctest gestartet)");
            return r;
        }
        QFile f(stateDir + QStringLiteral("/status"));
        if (!f.open(QIODevice::ReadOnly)) {
            r.reason = QStringLiteral("kein Status unter %1").arg(stateDir);
            return r;
        }
        const QStringList parts = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char(' '));
        // Anything other than "ok" followed by at least two more words counts as unavailable.
        if (parts.value(0) != QLatin1String("ok") || parts.size() < 3) {
            // The first word is dropped and the rest becomes the reason; it is empty when the file
            // held a single word.
            r.reason = parts.mid(1).join(QLatin1Char(' '));
            return r;
        }
        r.ok = true;
        r.host = parts.at(1);
        r.port = parts.at(2).toInt();
        return r;
    }();
    return s;
}
}  // namespace

// Any value other than exactly "postgres", including an unset variable, means SQLite.
bool usePostgres() { return qEnvironmentVariable("VELTRA_TEST_ENGINE") == QLatin1String("postgres"); }

QString unavailableReason() { return usePostgres() ? postgresUnavailableReason() : QString(); }

QString postgresUnavailableReason() { return server().ok ? QString() : server().reason; }

QString freshDatabase() {
    // The counter is raised on each call, so every file name is new within the process. A leftover
    // file of that name is removed first.
    static int counter = 0;
    ++counter;
    if (!usePostgres()) {
        const QString path = QDir(testing_support::tempDir())
                                 .filePath(QStringLiteral("db%1.sqlite").arg(counter));
        QFile::remove(path);
        QFile f(path);
        f.open(QIODevice::WriteOnly);  // an empty file is an empty SQLite database
        return QStringLiteral("Data Source=%1").arg(path);
    }
    return freshPostgresDatabase();
}

QString freshPostgresDatabase() {
    static int counter = 0;
    ++counter;
    const Server& s = server();
    // Process id plus counter keeps names unique when several test binaries share one server.
    const QString name = QStringLiteral("t%1_pg%2").arg(QCoreApplication::applicationPid()).arg(counter);
    {
        // The admin connection and its query live in their own scope, so no handle remains when
        // removeDatabase runs below.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg_admin"));
        admin.setHostName(s.host);
        admin.setPort(s.port);
        admin.setUserName(QStringLiteral("veltra"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        // Failing to reach the server or to create the database ends the process with qFatal; the
        // test is not skipped.
        if (!admin.open()) qFatal("PostgreSQL: %s", qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
            qFatal("PostgreSQL: %s", qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg_admin"));
    return QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=veltra;Password=")
        .arg(s.host).arg(s.port).arg(name);
}

}  // namespace db_testing

// The setup commands (demo, db init): private files, links in shared folders,
// and runs that fail half-way.
#include "DbTestSupport.h"
#include "DemoSchool.h"
#include "FileSizeLimit.h"
#include "HostDbTestSupport.h"
#include "HostSchema.h"
#include "TestSupportCore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;
using namespace hostdb_testing;
using testing_support::FileSizeLimit;

namespace {

// A folder every user may enter and read, as a shared folder is.
QString openFolder(const QString& name) {
    const QString dir = "/tmp/veltra_setup_" + QString::number(QCoreApplication::applicationPid()) + "_" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    return dir;
}

unsigned modeOf(const QString& path) {
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

// Whether the user "nobody" can read the file or list the folder.
bool nobodyReads(const QString& path) {
    QProcess p;
    p.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", QFileInfo(path).isDir() ? "ls" : "cat", path});
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

// The databases hold pupil data: only their owner reads them, whatever the umask.
TEST(SqliteOnlyPrivacy, DemoAndInitMakeFilesNoOtherUserCanRead) {
    const QString shared = openFolder("privat");
    const mode_t umaskBefore = ::umask(022);
    const QString dir = shared + "/demo";
    const TCommandRun demo = runDemo({"--dir", dir, "--pupils", "9"});
    ASSERT_EQ(demo.Code, 0) << demo.Err.toStdString();
    const TCommandRun init = runDb({"init", "--db", "Data Source=" + shared + "/neu.db", "--intern", "Data Source=" + shared + "/neu_intern.db"});
    ASSERT_EQ(init.Code, 0) << init.Err.toStdString();
    ::umask(umaskBefore);

    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir + "/gruppe"), 0700u);
    for (const QString& db : {dir + "/veltra.db", dir + "/intern.db", shared + "/neu.db", shared + "/neu_intern.db"})
        EXPECT_EQ(modeOf(db), 0600u) << db.toStdString();
    if (::geteuid() != 0) GTEST_SKIP() << "nur als root lässt sich als anderer Benutzer lesen";
    ASSERT_TRUE(nobodyReads(shared)) << "setpriv";
    QStringList ours{dir, shared + "/neu.db", shared + "/neu_intern.db"};
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) ours << it.next();
    for (const QString& path : ours) EXPECT_FALSE(nobodyReads(path)) << path.toStdString();
    QDir(shared).removeRecursively();
}

// Another user's link in a shared folder never leads "demo --force" into a
// folder of the user who runs it.
TEST(SqliteOnlyDemo, ForceNeverFollowsALinkForTheGroupFolder) {
    const QString shared = openFolder("verweis");
    const QString privateDir = tempDir() + "/privat_gruppe";
    QDir(privateDir).removeRecursively();
    QDir().mkpath(privateDir);
    writeFile(privateDir + "/floskeln.txt", "geheim");
    const QString dir = shared + "/demo";
    ASSERT_EQ(runDemo({"--dir", dir, "--pupils", "9"}).Code, 0);
    QDir(dir + "/gruppe").removeRecursively();
    ASSERT_TRUE(QFile::link(privateDir, dir + "/gruppe"));

    const TCommandRun r = runDemo({"--dir", dir, "--pupils", "9", "--force"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains("Der Ordner " + dir + "/gruppe ist ein symbolischer Verweis; die Demo-Installation folgt ihm nicht."))
        << r.Err.toStdString();
    EXPECT_EQ(readFile(privateDir + "/floskeln.txt"), "geheim");
    EXPECT_EQ(QDir(privateDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"floskeln.txt"});
    EXPECT_TRUE(QFileInfo(dir + "/gruppe").isSymLink());

    // The folder the user names may itself be a link: the user chose it.
    QDir().mkpath(shared + "/ziel");
    ASSERT_TRUE(QFile::link(shared + "/ziel", shared + "/zeiger"));
    const TCommandRun named = runDemo({"--dir", shared + "/zeiger", "--pupils", "9"});
    EXPECT_EQ(named.Code, 0) << named.Err.toStdString();
    EXPECT_TRUE(QFileInfo(shared + "/ziel/gruppe/floskeln.txt").isFile());
    QDir(shared).removeRecursively();
}

// A run that fails on its second database leaves the first as it was, so the
// same call succeeds once the mistake is mended.
TEST(DemoSetup, AFailingSecondDatabaseLeavesTheFirstEmpty) {
    VELTRA_REQUIRE_ENGINE();
    const QString host = db_testing::freshDatabase();
    const QString dir = tempDir() + "/demo_atomar";
    QDir(dir).removeRecursively();
    const TCommandRun bad = runDemo({"--dir", dir, "--db", host, "--intern", "Data Source=" + tempDir() + "/fehlt/intern.db", "--pupils", "9"});
    EXPECT_EQ(bad.Code, 1);
    {
        TADOConnection conn(host);
        for (const QString& table : ExistingSchemaTables(conn, TSchemaKind::Host))
            EXPECT_EQ(rowCount(host, table), 0) << table.toStdString();
    }
    const TCommandRun good = runDemo({"--dir", dir, "--db", host, "--intern", db_testing::freshDatabase(), "--pupils", "9"});
    EXPECT_EQ(good.Code, 0) << good.Err.toStdString();
    EXPECT_EQ(rowCount(host, "Schueler"), 9);
}

TEST(SqliteOnlyDbCommand, InitWithAnUnusableSecondDatabaseMakesNoFile) {
    const QString dir = tempDir() + "/init_atomar";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    writeFile(dir + "/vorhanden.db", QByteArray(4096, 'x'));  // not a database
    const TCommandRun r = runDb({"init", "--db", "Data Source=" + dir + "/neu.db", "--intern", "Data Source=" + dir + "/vorhanden.db"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_FALSE(QFileInfo::exists(dir + "/neu.db"));
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"vorhanden.db"});
}

// A teacher's account owns its database but not the server's system tables:
// gathering the statistics touches only our tables, so no warnings appear.
TEST(DemoSetup, PostgresStatisticsOfOurTablesOnlyForAnOrdinaryUser) {
    VELTRA_REQUIRE_ENGINE();
    if (!db_testing::usePostgres()) GTEST_SKIP() << "nur auf PostgreSQL";
    const QString admin = db_testing::freshDatabase();
    const TConnectionParams p = ParseConnectionString(admin);
    const QString role = "veltra_lehrer_" + QString::number(QCoreApplication::applicationPid());
    {
        TADOConnection a(admin);
        a.Execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'lehrer'").arg(role));
        a.Execute(QStringLiteral("CREATE DATABASE %1 OWNER %1").arg(role));
    }
    const QString conn =
        QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=%3;User ID=%3;Password=lehrer").arg(p.Host).arg(p.Port).arg(role);
    const TCommandRun r = runVeltra({"db", "init", "--db", conn});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "");
    TADOConnection c(conn);
    const TStatementResult analysed = RunStatement(
        c, QStringLiteral("SELECT COUNT(*) FROM pg_stat_user_tables WHERE last_analyze IS NOT NULL AND relname = 'schueler'"));
    EXPECT_EQ(analysed.Rows.value(0).value(0).toInt(), 1);
}

namespace {

// Whether the folder holds anything (hidden entries included).
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// A disk that fills at any point of the run (file-size limits from the first
// database page to the plan file) ends the run with exit 1 and nothing new:
// no folder, no file, no rows; the message names the file as the user knows it.
TEST(DemoSetup, AFullDiskAtAnyPointLeavesNothingNew) {
    VELTRA_REQUIRE_ENGINE();
    const bool pg = db_testing::usePostgres();
    int failed = 0, written = 0;
    for (const rlim_t limit : {rlim_t(8) << 10, rlim_t(100) << 10, rlim_t(400) << 10, rlim_t(1) << 20, rlim_t(2) << 20, rlim_t(16) << 20}) {
        SCOPED_TRACE("Dateigrenze " + std::to_string(limit));
        const QString dir = tempDir() + "/demo_voll";
        QDir(dir).removeRecursively();
        QStringList args{"--dir", dir, "--pupils", "60"};
        const QString host = pg ? db_testing::freshDatabase() : QString(), intern = pg ? db_testing::freshDatabase() : QString();
        if (pg) args << "--db" << host << "--intern" << intern;
        TCommandRun r;
        {
            const FileSizeLimit full(limit);
            r = runDemo(args);
        }
        if (r.Code == 0) {
            ++written;
            EXPECT_EQ(rowCount(pg ? host : "Data Source=" + dir + "/veltra.db", "Schueler"), 60);
            EXPECT_GT(QFileInfo(dir + "/stundenplan.wpl").size(), 1000000);
            continue;
        }
        ++failed;
        EXPECT_EQ(r.Code, 1);
        EXPECT_FALSE(QFileInfo::exists(dir)) << entriesOf(dir).join(' ').toStdString();
        EXPECT_FALSE(r.Err.contains(".veltra-bau-")) << r.Err.toStdString();
        if (limit > (rlim_t(1) << 20)) {
            EXPECT_TRUE(r.Err.contains(dir + "/stundenplan.wpl")) << r.Err.toStdString();
        }
        if (pg) {
            for (const auto& [conn, kind] : {std::pair{host, TSchemaKind::Host}, std::pair{intern, TSchemaKind::Intern}}) {
                TADOConnection c(conn);
                EXPECT_EQ(c.GetTableNames(), QStringList()) << conn.toStdString();
            }
        }
    }
    EXPECT_GE(failed, 4);
    EXPECT_EQ(written, 1);
}

// A SQLite file named with --db or --intern that is not there yet is created,
// as "db copy" creates its target: private, and only when the run succeeds.
TEST(SqliteOnlyDemo, NamedDatabaseFilesThatAreMissingAreCreated) {
    const QString dir = tempDir() + "/demo_neue_dateien";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString host = "Data Source=" + dir + "/schule.db", intern = "Data Source=" + dir + "/intern_neu.db";
    const QStringList args{"--dir", dir + "/demo", "--db", host, "--intern", intern, "--pupils", "9"};
    {
        // Too small a disk for the plan file: no database file appears.
        const FileSizeLimit full(rlim_t(1) << 20);
        EXPECT_EQ(runDemo(args).Code, 1);
    }
    EXPECT_EQ(entriesOf(dir), QStringList());
    const TCommandRun r = runDemo(args);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(rowCount(host, "Schueler"), 9);
    EXPECT_EQ(rowCount(intern, "PruefOrd_Optionen"), 10);
    EXPECT_EQ(modeOf(dir + "/schule.db"), 0600u);
    EXPECT_EQ(modeOf(dir + "/intern_neu.db"), 0600u);
    EXPECT_EQ(entriesOf(dir), (QStringList{"demo", "intern_neu.db", "schule.db"}));
}

// What a killed run left is removed by the next run in that folder: its stage
// (when no living run holds it) and the temporary files of earlier versions.
// Entries of the same look that are not such leftovers stay.
TEST(SqliteOnlyDemo, TheNextRunRemovesKilledRunsLeftoversOnly) {
    const QString dir = tempDir() + "/demo_reste";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    struct Entry {
        QString name;
        bool folder;
        bool old;
        bool removed;
    };
    const Entry entries[] = {
        {".veltra-bau-Ab3dEfGh.neu", true, false, true},        // a stage nobody holds
        {".veltra-bau-Gehalten.neu", true, false, false},       // held by a living run (below)
        {".veltra-bau-kurz.neu", true, false, false},           // not a stage's name
        {"veltra.db.Xy12Zq9a.neu", false, true, true},          // an earlier version's database
        {"veltra.db.Xy12Zq9a.neu-journal", false, true, true},  // with its journal
        {"stundenplan.wpl.Qq0aZ9bb.neu", false, true, true},
        {"stundenplan.wpl.Ww1aZ9bb.neu", false, false, false},  // being written just now
        {"veltra.db.neu", false, true, false},                  // a name the demo never made
        {"notizen.txt.Ab3dEfGh.neu", false, true, false},       // another program's
    };
    for (const Entry& e : entries) {
        const QString path = dir + "/" + e.name;
        if (e.folder) {
            QDir().mkpath(path);
            writeFile(path + "/veltra.db", "halb");
        } else {
            writeFile(path, "alt");
        }
        if (e.old) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    }
    const int held = ::open(QFile::encodeName(dir + "/.veltra-bau-Gehalten.neu").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const TCommandRun r = runDemo({"--dir", dir, "--pupils", "9"});
    ::close(held);
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    for (const Entry& e : entries) EXPECT_EQ(QFileInfo::exists(dir + "/" + e.name), !e.removed) << e.name.toStdString();
}

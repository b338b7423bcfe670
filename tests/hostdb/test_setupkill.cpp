// Setup commands killed at any moment (kill -9): the run leaves its targets as
// they were or complete, never a half installation, and the same call made
// again succeeds and leaves nothing of the killed run behind. The killed
// moments are every step of a run (in a child process that kills itself
// there) and random moments of the program; VELTRA_KILL_ROUNDS sets how many
// random ones ("./run stress" runs many).
#include "DbTestSupport.h"
#include "DemoSchool.h"
#include "HostDbCommands.h"
#include "HostDbTestSupport.h"
#include "HostSchema.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using namespace hostdb_testing;

namespace {

constexpr int kPupils = 30;
constexpr quint32 kSeed = 5;

QString freshFolder(const QString& name) {
    const QString d = QDir(tempDir()).filePath(name);
    QDir(d).removeRecursively();
    return d;
}

// The targets of one run: the engine's databases on PostgreSQL, the
// installation's own files on SQLite.
struct Targets {
    QString Dir, Host, Intern;
};

Targets demoTargets(const QString& name) {
    Targets t{freshFolder(name), {}, {}};
    if (db_testing::usePostgres()) {
        t.Host = db_testing::freshDatabase();
        t.Intern = db_testing::freshDatabase();
    } else {
        const TDemoInstallation inst = DemoInstallationIn(t.Dir);
        t.Host = inst.HostConnectionString;
        t.Intern = inst.InternConnectionString;
    }
    return t;
}

Targets initTargets(const QString& name) {
    Targets t{freshFolder(name), {}, {}};
    QDir().mkpath(t.Dir);
    if (db_testing::usePostgres()) {
        t.Host = db_testing::freshDatabase();
        t.Intern = db_testing::freshDatabase();
    } else {
        t.Host = "Data Source=" + t.Dir + "/host.db";
        t.Intern = "Data Source=" + t.Dir + "/intern.db";
    }
    return t;
}

QStringList demoArgs(const Targets& t, bool installOnly) {
    QStringList args{"--dir", t.Dir, "--pupils", QString::number(kPupils), "--seed", QString::number(kSeed)};
    if (db_testing::usePostgres()) args << "--db" << t.Host << "--intern" << t.Intern;
    if (installOnly) args << "--install";
    return args;
}

TDemoOptions demoOptions(const Targets& t) {
    TDemoOptions o(kSeed, kPupils);
    if (db_testing::usePostgres()) {
        o.HostDatabase = t.Host;
        o.InternDatabase = t.Intern;
    }
    return o;
}

bool fileMissing(const QString& conn) {
    const TConnectionParams p = ParseConnectionString(conn);
    return p.Engine == TDbEngine::SQLite && !QFileInfo::exists(p.FileName);
}

qint64 pupilsIn(const QString& host) {
    if (fileMissing(host)) return 0;
    TADOConnection conn(host);
    if (!ExistingSchemaTables(conn, TSchemaKind::Host).contains("Schueler")) return 0;
    return rowCount(host, "Schueler");
}

// Every table of the databases that no schema knows: a mark left behind.
QStringList foreignTables(const QString& conn) {
    if (fileMissing(conn)) return {};
    TADOConnection c(conn);
    QStringList known;
    for (const TSchemaKind kind : {TSchemaKind::Host, TSchemaKind::Intern})
        for (const TTableDef& t : SchemaTables(kind)) known << QString::fromLatin1(t.Name).toLower();
    QStringList foreign;
    for (const QString& t : c.GetTableNames())
        if (!known.contains(t.toLower()) && !t.startsWith("sqlite_")) foreign << t;
    return foreign;
}

// Temporary entries of any run under the folder.
QStringList temporaries(const QString& dir) {
    QStringList found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        if (name.contains(".neu") || name.startsWith(".veltra-bau-") || name.endsWith("-journal")) found << path;
    }
    return found;
}

// The installation a run makes when nothing stops it, as the comparison.
struct Reference {
    QStringList Host, Intern;
    QByteArray Plan, Phrases;
};

const Reference& reference() {
    static const Reference ref = [] {
        const QString dir = freshFolder("kill_referenz");
        const TDemoInstallation inst = InstallDemo(dir, TDemoOptions(kSeed, kPupils), false);
        return Reference{dump(inst.HostConnectionString, TSchemaKind::Host), dump(inst.InternConnectionString, TSchemaKind::Intern),
                         readFile(inst.PlanFile), readFile(inst.GroupDir + "/floskeln.txt")};
    }();
    return ref;
}

void expectWholeDemo(const Targets& t) {
    const Reference& ref = reference();
    EXPECT_EQ(dump(t.Host, TSchemaKind::Host), ref.Host);
    EXPECT_EQ(dump(t.Intern, TSchemaKind::Intern), ref.Intern);
    EXPECT_TRUE(readFile(t.Dir + "/stundenplan.wpl") == ref.Plan);
    EXPECT_TRUE(readFile(t.Dir + "/gruppe/floskeln.txt") == ref.Phrases);
    EXPECT_EQ(foreignTables(t.Intern), QStringList());
    EXPECT_EQ(temporaries(t.Dir), QStringList());
}

void expectWholeInit(const Targets& t) {
    for (const auto& [conn, kind] : {std::pair{t.Host, TSchemaKind::Host}, std::pair{t.Intern, TSchemaKind::Intern}}) {
        TADOConnection c(conn);
        EXPECT_EQ(ExistingSchemaTables(c, kind).size(), qsizetype(SchemaTables(kind).size()));
        EXPECT_EQ(foreignTables(conn), QStringList());
    }
    EXPECT_EQ(temporaries(t.Dir), QStringList());
}

// Runs the action in a child process that kills itself at its step-th step.
// True when it died there.
bool killedAtStep(int step, const std::function<void(const std::function<void()>&)>& action) {
    const pid_t child = ::fork();
    if (child == 0) {
        int steps = 0;
        try {
            action([&steps, step] {
                if (++steps == step) ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(4);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int stepsOf(const std::function<void(const std::function<void()>&)>& action) {
    int steps = 0;
    action([&steps] { ++steps; });
    return steps;
}

int killRounds() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VELTRA_KILL_ROUNDS", &ok);
    return ok && n > 0 ? n : 3;
}

// Starts veltra with the arguments and kills it after the delay (it may have
// ended before).
void runAndKill(const QStringList& args, int delayMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral(VELTRA_BIN_DIR "/veltra"), args);
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(ulong(delayMs));
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(60000);
}

int millisecondsOf(const QStringList& args) {
    QElapsedTimer timer;
    timer.start();
    const TCommandRun r = runVeltra(args);
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    return int(timer.elapsed());
}

}  // namespace

TEST(SetupKill, ADemoKilledAfterAnyStepIsRepeatedByTheSameCall) {
    VELTRA_REQUIRE_ENGINE();
    reference();
    const Targets counted = demoTargets("kill_demo_zaehlen");
    const int steps = stepsOf([&](const std::function<void()>& onStep) {
        TDemoOptions o = demoOptions(counted);
        o.OnStep = onStep;
        InstallDemo(counted.Dir, o, false);
    });
    ASSERT_GE(steps, 8);
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE("getötet nach Schritt " + std::to_string(k));
        const Targets t = demoTargets("kill_demo_schritt");
        ASSERT_TRUE(killedAtStep(k, [&](const std::function<void()>& onStep) {
            TDemoOptions o = demoOptions(t);
            o.OnStep = onStep;
            InstallDemo(t.Dir, o, false);
        }));
        // Never a half school: none, or the whole one.
        const qint64 pupils = pupilsIn(t.Host);
        EXPECT_TRUE(pupils == 0 || pupils == kPupils) << pupils;
        // Without a school the plain call runs again; with one the installation stands.
        const TCommandRun again = runDemo(demoArgs(t, pupils == kPupils));
        ASSERT_EQ(again.Code, 0) << again.Err.toStdString();
        expectWholeDemo(t);
    }
}

TEST(SetupKill, AnInitKilledAfterAnyStepIsRepeatedByTheSameCall) {
    VELTRA_REQUIRE_ENGINE();
    const Targets counted = initTargets("kill_init_zaehlen");
    QString failing;
    const int steps = stepsOf([&](const std::function<void()>& onStep) { InitDatabases(counted.Host, counted.Intern, failing, onStep); });
    ASSERT_EQ(steps, 3);  // both prepared, the internal database committed, the host database committed
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE("getötet nach Schritt " + std::to_string(k));
        const Targets t = initTargets("kill_init_schritt");
        ASSERT_TRUE(killedAtStep(k, [&](const std::function<void()>& onStep) { InitDatabases(t.Host, t.Intern, failing, onStep); }));
        const TCommandRun again = runDb({"init", "--db", t.Host, "--intern", t.Intern});
        if (k < steps) {
            EXPECT_EQ(again.Code, 0) << again.Err.toStdString();
        } else {
            // Killed after its work: the tables stand, and a second init says so.
            EXPECT_EQ(again.Code, 1);
            EXPECT_TRUE(again.Err.contains("enthält bereits die Tabelle EigeneSchule")) << again.Err.toStdString();
        }
        expectWholeInit(t);
    }
}

// Killed at random moments, the program leaves nothing that stops the same
// call; a run that ended before the kill stands whole.
TEST(SetupKill, ProgramsKilledAtRandomMomentsAreRepeatedByTheSameCall) {
    VELTRA_REQUIRE_ENGINE();
    reference();
    const int rounds = killRounds();
    std::mt19937 random(std::random_device{}());
    const auto demo = [](const Targets& t) { return QStringList{"demo"} + demoArgs(t, true); };
    const auto init = [](const Targets& t) { return QStringList{"db", "init", "--db", t.Host, "--intern", t.Intern}; };
    const int demoMs = millisecondsOf(demo(demoTargets("kill_zufall_demo")));
    const int initMs = millisecondsOf(init(initTargets("kill_zufall_init")));
    for (int round = 0; round < rounds; ++round) {
        const int delay = std::uniform_int_distribution<int>(0, demoMs)(random);
        SCOPED_TRACE("demo, getötet nach " + std::to_string(delay) + " ms");
        const Targets t = demoTargets("kill_zufall_demo");
        runAndKill(demo(t), delay);
        const qint64 pupils = pupilsIn(t.Host);
        EXPECT_TRUE(pupils == 0 || pupils == kPupils) << pupils;
        const TCommandRun again = runVeltra(demo(t));
        ASSERT_EQ(again.Code, 0) << again.Err.toStdString();
        expectWholeDemo(t);
    }
    for (int round = 0; round < rounds; ++round) {
        const int delay = std::uniform_int_distribution<int>(0, initMs)(random);
        SCOPED_TRACE("db init, getötet nach " + std::to_string(delay) + " ms");
        const Targets t = initTargets("kill_zufall_init");
        runAndKill(init(t), delay);
        const TCommandRun again = runVeltra(init(t));
        // Only a run that had done its work leaves tables the second call finds.
        if (again.Code != 0) {
            EXPECT_TRUE(again.Err.contains("enthält bereits die Tabelle EigeneSchule")) << again.Err.toStdString();
        }
        expectWholeInit(t);
    }
}

// An internal database marked by a killed run belongs to the host database the
// mark names: a call with another host database leaves it as it is and says so.
TEST(SetupKill, AMarkedDatabaseIsOnlyTakenBackWithItsOwnHostDatabase) {
    VELTRA_REQUIRE_ENGINE();
    const Targets t = initTargets("kill_fremd");
    QString failing;
    ASSERT_TRUE(killedAtStep(2, [&](const std::function<void()>& onStep) { InitDatabases(t.Host, t.Intern, failing, onStep); }));
    const QString otherHost = db_testing::usePostgres() ? db_testing::freshDatabase() : "Data Source=" + t.Dir + "/anderer.db";
    const TCommandRun other = runDb({"init", "--db", otherHost, "--intern", t.Intern});
    EXPECT_EQ(other.Code, 1);
    EXPECT_TRUE(other.Err.contains("stammt aus einer abgebrochenen Einrichtung mit der Host-Datenbank")) << other.Err.toStdString();
    EXPECT_EQ(foreignTables(t.Intern).size(), 1);  // the mark stays
    EXPECT_TRUE(pupilsIn(otherHost) == 0 && (db_testing::usePostgres() || fileMissing(otherHost)));
    const TCommandRun own = runDb({"init", "--db", t.Host, "--intern", t.Intern});
    EXPECT_EQ(own.Code, 0) << own.Err.toStdString();
    expectWholeInit(t);
}

// The statement trace: the socket to veltra-debugview, starting the viewer once,
// and the viewer's own robustness.
#include "DebugWindow.h"
#include "Registry.h"
#include "RuntimeDir.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {
const QString kViewer = QString(VELTRA_TOOLS_DIR) + "/veltra-debugview";

// Each test gets a fresh registry, a reset library state and its own socket name in the temporary
// folder, named after the test. TearDown stops any viewer the library started and resets the state
// again, so the next test may start one.
class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshRegistry();
        ResetDebugWindowState();
        name = tempDir() + "/dv_" + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name is put into this process's environment, which the library reads and any viewer
        // script it starts inherits.
        qputenv("VELTRA_DEBUGVIEW_NAME", QFile::encodeName(name));
    }
    void TearDown() override {
        if (const qint64 pid = StartedDebugViewerPid()) ::kill(pid_t(pid), SIGTERM);
        ResetDebugWindowState();
    }

    // FilePath under this key is where the library finds the viewer program it starts, as the
    // tests below show.
    static void setViewerPath(const QString& path) {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\GExperts\\Debug", true));
        reg.WriteString("FilePath", path);
    }

    // A program for the registry that runs the console viewer into a log file.
    QString consoleViewerScript(const QString& log) {
        // The script is named after the test's socket, and exec makes the viewer replace the
        // shell. The process the library started is therefore the viewer itself, and TearDown's
        // SIGTERM reaches it.
        const QString script = tempDir() + "/viewer_" + QFileInfo(name).fileName() + ".sh";
        writeFile(script, ("#!/bin/sh\nexec '" + kViewer + "' --console >> '" + log + "' 2>&1\n").toUtf8());
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        return script;
    }

    // Polls the condition every 20 ms and gives up after ms milliseconds, returning whether it
    // came true.
    static bool waitFor(const std::function<bool()>& cond, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        while (!cond()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    }

    bool viewerAnswers() const {
        QLocalSocket s;
        s.connectToServer(name);
        return s.waitForConnected(300);
    }

    QString name;
};

struct ConsoleViewer {
    QProcess p;
    QString out;
    explicit ConsoleViewer(const QString& name) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELTRA_DEBUGVIEW_NAME", name);
        p.setProcessEnvironment(env);
        p.start(kViewer, {"--console"});
    }
    bool waitForOutput(const QString& text, int ms = 5000) {
        QDeadlineTimer deadline(ms);
        // Output is read in 50 ms steps and kept in out, so a later wait also finds text that
        // arrived earlier.
        while (!out.contains(text) && !deadline.hasExpired()) {
            p.waitForReadyRead(50);
            out += QString::fromLocal8Bit(p.readAllStandardOutput());
        }
        return out.contains(text);
    }
    // Killing and reaping the viewer keeps it from holding the socket name into the next test.
    ~ConsoleViewer() {
        p.kill();
        p.waitForFinished(3000);
    }
};

TEST_F(DebugWindowTest, RunningViewerPrintsEachMessage) {
    ConsoleViewer viewer(name);
    // The viewer prints this once it listens; a message sent before that could reach no server.
    ASSERT_TRUE(viewer.waitForOutput("Wartet auf Meldungen"));
    SendToDebugWindow("SELECT S.ID FROM Schueler S WHERE S.Status=2");
    SendToDebugWindow(QString::fromUtf8("zweite Meldung mit Ümlaut"));
    EXPECT_TRUE(viewer.waitForOutput(QString::fromUtf8("zweite Meldung mit Ümlaut"))) << viewer.out.toStdString();
    // Each message is printed as Info, the sender, a colon and the text, on a line of its own.
    EXPECT_TRUE(viewer.out.contains("Info test_debugwindow: SELECT S.ID FROM Schueler S WHERE S.Status=2\n"));
    EXPECT_EQ(StartedDebugViewerPid(), 0);

    // Garbage from a stranger ends that connection only.
    QLocalSocket stranger;
    stranger.connectToServer(name);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write(QByteArray(64, '\xff'));
    stranger.waitForBytesWritten(1000);
    SendToDebugWindow("nach dem Unsinn");
    EXPECT_TRUE(viewer.waitForOutput("nach dem Unsinn"));

    // A second viewer under the same name refuses to start.
    ConsoleViewer second(name);
    ASSERT_TRUE(second.p.waitForFinished(5000));
    // Refusal shows as exit code 1 and a message on stderr.
    EXPECT_EQ(second.p.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(second.p.readAllStandardError()).contains("Es läuft bereits ein Debug-Fenster"));
}

TEST_F(DebugWindowTest, ViewerFromTheRegistryIsStartedAndGetsTheMessage) {
    const QString log = tempDir() + "/started.log";
    setViewerPath(consoleViewerScript(log));
    SendToDebugWindow("erste Anweisung");
    // The first send starts the program from the registry and records its process ID.
    ASSERT_NE(StartedDebugViewerPid(), 0);
    // The message that triggered the start still reaches the new viewer rather than being lost
    // while it comes up.
    EXPECT_TRUE(waitFor([&] { return readFile(log).contains("erste Anweisung"); })) << readFile(log).toStdString();
}

TEST_F(DebugWindowTest, FailedStartIsNotTriedAgainAndNeverRaises) {
    setViewerPath(tempDir() + "/gibt-es-nicht");
    QElapsedTimer t;
    t.start();
    SendToDebugWindow("verworfen");
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(StartedDebugViewerPid(), 0);

    // Now a viewer could be started, but this library already gave up.
    setViewerPath(consoleViewerScript(tempDir() + "/never.log"));
    SendToDebugWindow("wieder verworfen");
    EXPECT_EQ(StartedDebugViewerPid(), 0);
    EXPECT_FALSE(viewerAnswers());
}

TEST_F(DebugWindowTest, ProgramThatNeverAnswersCountsAsFailedStart) {
    // /bin/true starts and exits at once without listening. Its process ID is recorded, and the
    // next send neither replaces it nor starts another program.
    setViewerPath("/bin/true");
    SendToDebugWindow("verworfen");
    const qint64 first = StartedDebugViewerPid();
    EXPECT_NE(first, 0);
    SendToDebugWindow("wieder verworfen");
    EXPECT_EQ(StartedDebugViewerPid(), first);
}
// The viewer is a developer's tool: beside the libraries it would open on every
// export for every user.
TEST(DebugViewerPlace, ShippedInTheToolsFolderNotBesideTheLibraries) {
    EXPECT_TRUE(QFileInfo::exists(kViewer));
    EXPECT_FALSE(QFileInfo::exists(QString(VELTRA_BIN_DIR) + "/veltra-debugview"));
}

// Without a name from the environment the socket lives in a folder nobody else
// can enter; a folder another user could have prepared is never used.
TEST_F(DebugWindowTest, DefaultSocketOnlyInAPrivateFolder) {
    qunsetenv("VELTRA_DEBUGVIEW_NAME");
    // The environment is changed below and put back at the end of the test.
    const QByteArray oldTmp = qgetenv("TMPDIR"), oldXdg = qgetenv("XDG_RUNTIME_DIR");
    const QString tmp = tempDir() + "/tmp_" + QString::number(::getpid());
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // This is the per-user folder the library uses under TMPDIR when no runtime folder is given,
    // named with the user ID.
    const QString own = tmp + "/veltra-" + QString::number(::getuid());
    const QString xdg = tempDir() + "/xdg";
    QDir().mkpath(xdg);

    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString expected;  // empty: no socket at all
    } cases[] = {
        {"kein XDG_RUNTIME_DIR: eigener Ordner wird angelegt", [] { qunsetenv("XDG_RUNTIME_DIR"); },
         own + "/veltra-debugview"},
        {"privates XDG_RUNTIME_DIR",
         [&] {
             ::chmod(QFile::encodeName(xdg).constData(), 0700);
             qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
         },
         xdg + "/veltra-debugview"},
        {"XDG_RUNTIME_DIR für andere lesbar: eigener Ordner",
         [&] { ::chmod(QFile::encodeName(xdg).constData(), 0755); }, own + "/veltra-debugview"},
        {"vorbereiteter Ordner, für alle beschreibbar",
         [&] {
             qunsetenv("XDG_RUNTIME_DIR");
             ::chmod(QFile::encodeName(own).constData(), 0777);
         },
         QString()},
        {"Verweis auf einen privaten Ordner",
         [&] {
             QDir(own).removeRecursively();
             ::chmod(QFile::encodeName(xdg).constData(), 0700);
             // Even a link to a private folder is refused in place of the per-user folder.
             QFile::link(xdg, own);
         },
         QString()},
    };
    // The cases run in order and build on each other. The first creates the per-user folder, the
    // fourth makes that folder writable for all, and the fifth replaces it with a link to the
    // private runtime folder.
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(DebugWindowProtocol::ServerName(), c.expected) << c.what;
    }

    // The viewer refuses to listen rather than open a socket where others can reach it.
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VELTRA_DEBUGVIEW_NAME");
    env.remove("XDG_RUNTIME_DIR");
    env.insert("TMPDIR", tmp);
    viewer.setProcessEnvironment(env);
    viewer.start(kViewer, {"--console"});
    ASSERT_TRUE(viewer.waitForFinished(5000));
    EXPECT_EQ(viewer.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(viewer.readAllStandardError()).contains("keinen privaten Ordner"));

    qputenv("TMPDIR", oldTmp);
    if (oldXdg.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", oldXdg);
}

// Another local user on either end of the socket gets nothing through. Needs
// root to act as that other user.
class ForeignUserTest : public DebugWindowTest {
protected:
    static constexpr uid_t kNobody = 65534;
    void SetUp() override {
        if (::getuid() != 0) GTEST_SKIP() << "braucht root, um als anderer Benutzer zu handeln";
        DebugWindowTest::SetUp();
        char pattern[] = "/tmp/veltra-dvtest-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        shared = QString::fromLocal8Bit(pattern);
        ::chmod(pattern, 0777);
        // The test's socket name moves into the shared folder, which was opened to all so that
        // user nobody can bind or connect there.
        name = shared + "/socket";
        qputenv("VELTRA_DEBUGVIEW_NAME", QFile::encodeName(name));
    }
    void TearDown() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        if (!shared.isEmpty()) QDir(shared).removeRecursively();
        DebugWindowTest::TearDown();
    }

    // Runs body as user nobody in a child process. The body writes its findings to
    // the fd it gets; startAsNobody returns once the body wrote its first byte there.
    void startAsNobody(const std::function<void(int out)>& body) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            // The child gives up its group before its user, since after setuid it may no longer
            // change its group. Exit code 3 marks a failed change, and the alarm ends a child that
            // hangs for ten seconds.
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            ::alarm(10);
            body(fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent closes its write end so that read reaches end of file once the child ends;
        // waiting for the first byte holds the test until the body is ready.
        pipeIn = fds[0];
        char c = 0;
        ASSERT_EQ(::read(pipeIn, &c, 1), 1) << "Kindprozess hat nicht gemeldet";
    }
    // Everything else the child wrote, once it ended.
    QByteArray finish() {
        // Reads until the child's end of the pipe closes, reaps the child and clears child so
        // TearDown does not kill it again.
        QByteArray result;
        char buf[256];
        ssize_t n;
        while ((n = ::read(pipeIn, buf, sizeof buf)) > 0) result.append(buf, n);
        ::close(pipeIn);
        ::waitpid(child, nullptr, 0);
        child = 0;
        return result;
    }
    static sockaddr_un address(const QString& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
        return addr;
    }

    QString shared;
    pid_t child = 0;
    int pipeIn = -1;
};

TEST_F(ForeignUserTest, StatementIsNotSentToAnotherUsersSocket) {
    const sockaddr_un addr = address(name);
    // As user nobody, the child listens on the test's socket name, opens the socket file to all
    // and reports ready with r. It then counts the bytes of one connection until its peer closes
    // and reports the count in decimal.
    startAsNobody([&](int out) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Exit code 4 marks a socket that could not be bound or listened on.
        if (::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0) ::_exit(4);
        ::chmod(addr.sun_path, 0777);
        (void)!::write(out, "r", 1);
        const int c = ::accept(s, nullptr, nullptr);
        char buf[4096];
        ssize_t n, total = 0;
        while (c >= 0 && (n = ::read(c, buf, sizeof buf)) > 0) total += n;
        const QByteArray text = QByteArray::number(qint64(total));
        (void)!::write(out, text.constData(), size_t(text.size()));
    });
    SendToDebugWindow("SELECT Name FROM Schueler");
    // The sender connects, sees the stranger and hangs up without a byte.
    EXPECT_EQ(finish(), QByteArray("0"));
}

TEST_F(ForeignUserTest, ViewerIgnoresAnotherUsersMessages) {
    ConsoleViewer viewer(name);
    ASSERT_TRUE(viewer.waitForOutput("Wartet auf Meldungen"));
    // Permissions alone keep strangers out; open them to see the viewer's own check.
    ::chmod(QFile::encodeName(name).constData(), 0777);
    TDebugMessage msg;
    msg.Sender = "fremd";
    msg.Text = "von einem anderen Benutzer";
    // The frame comes from the protocol's own Encode, so it is a well-formed message and only the
    // user sending it is foreign.
    const QByteArray frame = DebugWindowProtocol::Encode(msg);
    const sockaddr_un addr = address(name);
    startAsNobody([&](int out) {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        (void)!::write(out, connected ? "c" : "n", 1);
        if (connected) (void)!::write(s, frame.constData(), size_t(frame.size()));
        ::close(s);
    });
    // Waiting for the child to end puts the foreign frame on the socket before the test's own
    // message.
    finish();
    SendToDebugWindow("eigene Meldung");
    ASSERT_TRUE(viewer.waitForOutput("eigene Meldung")) << viewer.out.toStdString();
    EXPECT_FALSE(viewer.out.contains("von einem anderen Benutzer"));
}
}  // namespace

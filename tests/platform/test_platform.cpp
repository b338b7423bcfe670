/*
 * Exercises the platform layer that the logic libraries build on: a file-backed registry store,
 * SafeFile writes that replace their target only on commit (alone or in a SafeFileBatch), German
 * texts for system errors, terminal escaping, the 1252 codec, INI files, the dialog service with
 * its fake, action guards, format settings, version records and the command-line parser. The
 * RegistryTest cases run freshRegistry first and reach the store through TRegistry::StoreFileName.
 * Both crash tests run this same binary again as a child, select a disabled writer test with a
 * gtest filter, and pass the target path in an environment variable. The writer then loops forever
 * until the parent kills it. FileSizeLimit from the test support makes writes fail as on a full
 * disk.
 */
#include "Codec1252.h"
#include "FileSizeLimit.h"
#include "CommandLine.h"
#include "Console.h"
#include "FakeDialogs.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Guards.h"
#include "IniFile.h"
#include "Registry.h"
#include "SafeFile.h"
#include "StringList.h"
#include "SysErrors.h"
#include "TestSupport.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

// Every case of this fixture starts with a call to freshRegistry.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { freshRegistry(); }
};

// The first TRegistry lives in its own block and is gone before the second one opens. The reads
// below must therefore come through the store, not through the first object.
TEST_F(RegistryTest, KeysAndValueNamesAreCaseInsensitiveAndCasePreserving) {
    {
        TRegistry reg;
        // A leading backslash gives a path from the root. The true argument creates the missing
        // keys along the way.
        ASSERT_TRUE(reg.OpenKey("\\Software\\VelTRA2000", true));
        reg.WriteString("DBPWD", "geheim");
        reg.WriteInteger("Breite", 42);
    }
    TRegistry reg;
    // The path in other case still finds the key written above as "\Software\VelTRA2000".
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\veltra2000"));
    EXPECT_EQ(reg.ReadString("dbpwd"), "geheim");
    EXPECT_EQ(reg.ReadInteger("BREITE"), 42);
    // Names come back in their first spelling. DBPWD was written before Breite, yet Breite comes
    // first, so the list is not in write order.
    EXPECT_EQ(reg.GetValueNames(), QStringList({"Breite", "DBPWD"}));
    reg.CloseKey();
    // With false, OpenKey only opens an existing key. Software exists here because of the writes
    // above.
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"VelTRA2000"});
    // Writing with other case keeps the first spelling.
    ASSERT_TRUE(reg.OpenKey("VELTRA2000", false));
    // The key is opened by a path without a leading backslash, so the path is read below the
    // current key Software.
    reg.WriteString("dbPwd", "neu");
    EXPECT_EQ(reg.GetValueNames(), QStringList({"Breite", "DBPWD"}));
    // The current path keeps the spelling passed to OpenKey, without the leading backslash, while
    // GetKeyNames still lists the stored spelling.
    EXPECT_EQ(reg.CurrentPath(), "Software\\VELTRA2000");  // as opened, like the registry class
}

TEST_F(RegistryTest, WrongTypeAndMissingValuesFailLikeTheRegistryClass) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\X", true));
    reg.WriteInteger("Zahl", 7);
    reg.WriteString("Text", "a");
    // A value of the wrong type throws on read, whichever way round the types are mixed.
    EXPECT_THROW(reg.ReadString("Zahl"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Text"), ERegistryException);
    // A missing integer throws, but the missing text on the next line does not: the two reads
    // differ on absence.
    EXPECT_THROW(reg.ReadInteger("Fehlt"), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("Text"), ERegistryException);
    EXPECT_EQ(reg.ReadString("Fehlt"), "");  // a missing text reads as empty
    // A key that does not exist makes both open calls return false rather than throw.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Nirgends", false));
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Software\\Nirgends"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\X"));
    // A key opened read-only refuses writes with an exception, even for a value that already
    // exists.
    EXPECT_THROW(reg.WriteString("Text", "b"), ERegistryException);
}

TEST_F(RegistryTest, BinaryValuesRoundTripAndKeysDelete) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    // The length is given because the literal holds a zero byte, and the array would otherwise end
    // at that byte.
    const QByteArray blob("\x00\x01\xFF\x7F", 4);
    reg.WriteBinaryData("Blob", blob);
    EXPECT_EQ(reg.ReadBinaryData("blob"), blob);
    // The stored type can be asked for under any case of the value name.
    EXPECT_EQ(reg.GetDataType("BLOB"), TRegDataType::rdBinary);
    reg.CloseKey();
    // Deleting \a\b also removes its subkey C. The lowercase path matches keys created in upper
    // case, and the parent A remains.
    EXPECT_TRUE(reg.DeleteKey("\\a\\b"));
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists("\\A"));
}

TEST_F(RegistryTest, SeesWritesOfAnotherProcessAndNeverLeavesAHalfWrittenStore) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("Wert", "alt");
    // Another process (another library copy in real use) replaces the file.
    const QString file = TRegistry::StoreFileName();
    QByteArray json = readFile(file);
    json.replace("\"alt\"", "\"neu\"");
    // The new content goes to a side file first and is then renamed over the store, so no reader
    // ever sees half of it.
    writeFile(file + ".tmp", json);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::rename(file + ".tmp", file));
    // The key was opened before the file was swapped. Reading "neu" shows that each read goes back
    // to the file rather than to a copy made when the key was opened.
    EXPECT_EQ(reg.ReadString("Wert"), "neu");

    // A writer killed in the middle of many writes leaves a complete store.
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // The child runs this binary again and selects only the disabled writer. The second flag is
    // needed because the DISABLED_ prefix skips that test otherwise.
    child.setArguments({"--gtest_filter=RegistryChild.DISABLED_WriteForever", "--gtest_also_run_disabled_tests"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test main gives every process a store of its own: the child is told this one.
    env.insert("VELTRA_REGISTRY_CHILD", file);
    child.setProcessEnvironment(env);
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    // Killed only once it is writing: the store has seen several of its writes.
    QElapsedTimer waited;
    waited.start();
    QByteArray last;
    int changes = 0;
    // The loop stops after five changed readings of the file or after 20 seconds, whichever comes
    // first.
    while (changes < 5 && waited.elapsed() < 20000) {
        const QByteArray now = readFile(file);
        // Polling every 5 ms can read the same content twice, so only a reading that differs from
        // the previous one and holds a value name counts as a write.
        if (now != last && now.contains("Wert")) ++changes;
        last = now;
        QThread::msleep(5);
    }
    // QProcess::kill ends the child without letting it finish the write it is in.
    child.kill();
    child.waitForFinished();
    ASSERT_GE(changes, 5) << "the writer never wrote";
    TRegistry after;
    // This open succeeds only if the file parsed, so the kill left no truncated store.
    ASSERT_TRUE(after.OpenKeyReadOnly("\\K"));  // parses, so the file is whole
    // Wert0 is the first name the child writes, so it is there after any number of writes.
    EXPECT_TRUE(after.ValueExists("Wert0"));
    // No .defekt copy shows that the store was never found damaged and set aside.
    EXPECT_FALSE(QFile::exists(file + ".defekt"));
}

// The writer of the crash test above, run only in its child process.
TEST(RegistryChild, DISABLED_WriteForever) {
    // A manual run with disabled tests enabled returns here without writing.
    if (qEnvironmentVariableIsEmpty("VELTRA_REGISTRY_CHILD")) return;
    // The store of this process is pointed at the parent's file.
    qputenv("VELTRA_REGISTRY", qgetenv("VELTRA_REGISTRY_CHILD"));
    TRegistry reg;
    reg.OpenKey("\\K", true);
    // Two hundred names take turns, each written with 500 copies of x, y or z. For example, i =
    // 201 writes Wert1 filled with x, so every write changes the file while it stays about the
    // same size.
    for (int i = 0;; ++i) reg.WriteString(QString("Wert%1").arg(i % 200), QString(500, QChar('x' + i % 3)));
}

// The store holds the database password: private to its owner from the first
// write on, and an older store with wider rights is narrowed at the next one.
TEST_F(RegistryTest, TheStoreIsPrivateAndNarrowedAtTheNextWrite) {
    // The folder name includes the process id, so parallel runs of the test do not share it.
    const QString home = "/tmp/veltra_registry_" + QString::number(QCoreApplication::applicationPid());
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    ::chmod(QFile::encodeName(home).constData(), 0755);
    // Both variables are saved so that they can be restored at the end for the cases that follow.
    const QByteArray registryBefore = qgetenv("VELTRA_REGISTRY"), configBefore = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("VELTRA_REGISTRY");
    // With the direct store variable unset, the store is placed under this config home, at the
    // path built on the store line below.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    // With umask 022, plain creation would give 0644 files and 0755 folders. The 0600 and 0700
    // checks below must therefore come from the store code itself.
    const mode_t umaskBefore = ::umask(022);
    auto write = [](const QString& value) {
        TRegistry reg;
        // No leading backslash here: the path is read below the HKEY_CURRENT_USER root.
        reg.RootKey = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.OpenKey("Software\\Veltra\\Test", true));
        reg.WriteString("Passwort", value);
    };
    // Gives only the permission bits, or 0 if stat fails, so a missing file fails every
    // comparison.
    auto mode = [](const QString& path) {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    const QString folder = home + "/config/veltra", store = folder + "/registry.json";
    write("geheim");
    EXPECT_EQ(mode(store), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    // The config folder created on the way is private as well.
    EXPECT_EQ(mode(home + "/config"), 0700u);
    ::chmod(QFile::encodeName(store).constData(), 0644);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // The store and its folder were widened by hand just before this write. The next checks expect
    // that one write narrows both again.
    write("anders");
    EXPECT_EQ(mode(store), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    // Only root can switch to another user. setpriv runs cat as nobody, and that read must fail.
    if (::geteuid() == 0) {
        QProcess p;
        p.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "cat", store});
        p.waitForFinished(30000);
        EXPECT_NE(p.exitCode(), 0) << "nobody read the store";
    }
    ::umask(umaskBefore);
    // Restores the saved variables. XDG_CONFIG_HOME is unset again when it was empty before the
    // test.
    qputenv("VELTRA_REGISTRY", registryBefore);
    if (configBefore.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", configBefore);
    QDir(home).removeRecursively();
}

TEST_F(RegistryTest, AnUnreadableStoreIsKeptAsideNotOverwritten) {
    const QString file = TRegistry::StoreFileName();
    // Content that is not valid JSON.
    writeFile(file, "{ kaputt");
    TRegistry reg;
    // Opening the damaged store reports no key, and the store is moved to the .defekt name that
    // the next line checks.
    EXPECT_FALSE(reg.KeyExists("\\K"));
    EXPECT_EQ(readFile(file + ".defekt"), QByteArray("{ kaputt"));
    // Every later damaged store is kept too, under the next free number.
    for (const char* damage : {"{ zweimal", "{ dreimal"}) {
        writeFile(file, damage);
        // Each new TRegistry reads the file again and so finds the new damage.
        EXPECT_FALSE(TRegistry().KeyExists("\\K"));
    }
    // The first damaged copy stays untouched. The later ones get .1 and .2 instead of overwriting
    // it.
    EXPECT_EQ(readFile(file + ".defekt"), QByteArray("{ kaputt"));
    EXPECT_EQ(readFile(file + ".defekt.1"), QByteArray("{ zweimal"));
    EXPECT_EQ(readFile(file + ".defekt.2"), QByteArray("{ dreimal"));
    // After being moved aside, the damaged store no longer exists under its own name.
    EXPECT_FALSE(QFile::exists(file));
}

namespace {
// A fresh folder per case, so that what a write leaves behind shows in a listing.
QString freshFolder(const QString& name) {
    // The folder is emptied again on every call, so a rerun starts from nothing.
    const QString dir = tempDir() + "/safefile_" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

QStringList entries(const QString& dir) {
    // Hidden and system entries are included, and the names are sorted so that listings compare as
    // lists.
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool isLink(const QString& path) {
    struct stat st{};
    // lstat does not follow links, so the link itself is tested, not its target.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t modeOf(const QString& path) {
    struct stat st{};
    ::lstat(QFile::encodeName(path).constData(), &st);
    // If lstat fails, the zero-initialized stat gives mode 0.
    return st.st_mode & 07777;
}
}  // namespace

TEST(SafeFileTest, ReplacesTheEntryItselfAndKeepsTheModeOfAReplacedFile) {
    // umask can only be read by setting it, so it is set to 0 and restored on the next line.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        const char* name;
        std::function<void(const QString& dir, const QString& target)> before;
        mode_t mode;  // of the written file
    };
    // A new file and a replaced link get the default 0666 minus the umask. A replaced regular file
    // keeps its own mode, here 0640.
    const Case cases[] = {
        {"new", [](const QString&, const QString&) {}, mode_t(0666 & ~mask)},
        {"file", [](const QString&, const QString& t) {
             writeFile(t, "alt");
             ::chmod(QFile::encodeName(t).constData(), 0640);
         }, 0640},
        {"dangling_link", [](const QString& dir, const QString& t) { QFile::link(dir + "/ziel/fehlt.txt", t); }, mode_t(0666 & ~mask)},
        {"link_to_file", [](const QString& dir, const QString& t) {
             writeFile(dir + "/ziel/da.txt", "bleibt");
             QFile::link(dir + "/ziel/da.txt", t);
         }, mode_t(0666 & ~mask)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = freshFolder(c.name);
        QDir().mkpath(dir + "/ziel");
        const QString target = dir + "/out.txt";
        c.before(dir, target);
        // The ziel folder and the bytes of da.txt are recorded before the write, to show
        // afterwards that a link's target was left as it was.
        const QStringList targetFolder = entries(dir + "/ziel");
        const QByteArray targetFolderBytes = QFile::exists(dir + "/ziel/da.txt") ? readFile(dir + "/ziel/da.txt") : QByteArray();
        SafeFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        EXPECT_EQ(f.write("neu"), 3);
        ASSERT_TRUE(f.commit()) << f.errorString().toStdString();
        // Both link cases end as regular files: SafeFile replaced the entry at the path, not the
        // file it pointed to.
        EXPECT_FALSE(isLink(target));
        EXPECT_EQ(readFile(target), QByteArray("neu"));
        EXPECT_EQ(modeOf(target), c.mode);
        // Only the target and ziel remain, so no temporary file is left beside the target.
        EXPECT_EQ(entries(dir), (QStringList{"out.txt", "ziel"}));
        // A link's target is neither created nor changed.
        EXPECT_EQ(entries(dir + "/ziel"), targetFolder);
        // Only the link_to_file case has da.txt, so only that case compares its bytes.
        if (!targetFolderBytes.isEmpty()) {
            EXPECT_EQ(readFile(dir + "/ziel/da.txt"), targetFolderBytes);
        }
    }
}

TEST(SafeFileTest, AFailedOrAbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
    const QString dir = freshFolder("failures");
    const QString target = dir + "/out.txt";
    writeFile(target, "alt");
    // A file of the name a temporary file once had belongs to somebody else.
    writeFile(target + ".neu", "fremd");
    const QStringList before = entries(dir);
    {
        SafeFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("halb");
        // While open, the written bytes are in a file without a name, so the folder listing does
        // not change.
        EXPECT_EQ(entries(dir), before);  // the bytes have no name yet
    }  // abandoned
    {
        SafeFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("halb");
        // After cancelWriting, commit fails and the target keeps its old bytes.
        f.cancelWriting();
        EXPECT_FALSE(f.commit());
    }
    EXPECT_EQ(entries(dir), before);
    EXPECT_EQ(readFile(target), QByteArray("alt"));
    EXPECT_EQ(readFile(target + ".neu"), QByteArray("fremd"));

    // Disk full, as the file-size limit makes it: German context, then the system's text.
    {
        SafeFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The limit lives only inside the lambda. The 4096-byte write exceeds the 1024-byte limit
        // and fails, and the limit is lifted again before commit runs.
        const qint64 written = [&] {
            testing_support::FileSizeLimit limit(1024);
            return f.write(QByteArray(4096, 'x'));
        }();
        EXPECT_EQ(written, -1);
        EXPECT_FALSE(f.commit());
        // The message names the file, followed by the system's reason for EFBIG.
        EXPECT_EQ(f.errorString(), "Die Datei " + target + " kann nicht geschrieben werden: " + SysErrorMessage(EFBIG));
    }
    EXPECT_EQ(entries(dir), before);
    EXPECT_EQ(readFile(target), QByteArray("alt"));

    // A folder that is not there, and a folder where the file should be.
    SafeFile missing(dir + "/fehlt/out.txt");
    // A missing folder already fails at open, with the reason for ENOENT.
    EXPECT_FALSE(missing.open(QIODevice::WriteOnly));
    EXPECT_EQ(missing.errorString(),
              "Die Datei " + dir + "/fehlt/out.txt kann nicht geschrieben werden: " + SysErrorMessage(ENOENT));
    QDir().mkpath(dir + "/ordner");
    SafeFile folder(dir + "/ordner");
    // A folder as the target still opens and takes bytes. The refusal comes only at commit, with
    // EISDIR.
    ASSERT_TRUE(folder.open(QIODevice::WriteOnly));
    folder.write("x");
    EXPECT_FALSE(folder.commit());
    EXPECT_EQ(folder.errorString(), "Die Datei " + dir + "/ordner kann nicht geschrieben werden: " + SysErrorMessage(EISDIR));
    // The folder stays, the old files are untouched, and no temporary file is left.
    EXPECT_EQ(entries(dir), (QStringList{"ordner", "out.txt", "out.txt.neu"}));
}

// A temporary file still being written is locked by its writer, so the next
// run leaves it alone even when its last write is older than that run.
TEST(SafeFileTest, LeftoversAreRemovedOnlyWhenNoWriterHoldsThem) {
    const QString dir = freshFolder("reste");
    const QString target = dir + "/plan.wpl";
    // Sets both access and modification time one hour back, so age cannot tell the files apart.
    auto age = [](const QString& path) {
        timespec t[2];
        ::clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec -= 3600;
        t[1] = t[0];
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), t, 0) == 0;
    };
    SafeFile writing(target);
    // With a named temporary, the file being written has a name, and tempFileName returns it.
    writing.setNamedTemporary();
    ASSERT_TRUE(writing.open(QIODevice::WriteOnly));
    ASSERT_TRUE(age(writing.tempFileName()));
    const QString killed = target + ".k1LLed00.neu";
    writeFile(killed, "rest");
    ASSERT_TRUE(age(killed));
    // Both files are an hour old. Only the one no writer holds is removed, so the count is 1.
    EXPECT_EQ(SafeFile::removeLeftovers({target}), 1);
    // The held temporary file is still there, and the target does not exist yet.
    EXPECT_EQ(entries(dir), QStringList{QFileInfo(writing.tempFileName()).fileName()});
    writing.write("neu");
    ASSERT_TRUE(writing.commit());
    // Commit gave the temporary file the target's name, so only plan.wpl is left.
    EXPECT_EQ(entries(dir), QStringList{"plan.wpl"});
    // Neither "-" nor an empty name leads to files being removed.
    EXPECT_EQ(SafeFile::removeLeftovers({"-", QString()}), 0);
}

// Only a regular file, or a link to one, is ever replaced: a device, a pipe or
// a link to one stays what it is; "-" is standard output.
TEST(SafeFileTest, ReplacesOnlyRegularFilesAndWritesADashToStandardOutput) {
    const QString dir = freshFolder("sonder");
    const QString fifo = dir + "/fifo", toFifo = dir + "/zur_fifo", toNull = dir + "/zu_null", toFile = dir + "/zur_datei";
    // A named pipe in the folder, which must stay a pipe.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    ASSERT_TRUE(QFile::link("/dev/null", toNull));
    writeFile(dir + "/datei", "alt");
    ASSERT_TRUE(QFile::link(dir + "/datei", toFile));
    struct Case {
        QString Path;
        QString Refusal;
    } cases[] = {
        {fifo, fifo + QString::fromUtf8(" ist eine benannte Pipe, keine gewöhnliche Datei, und wird nicht ersetzt.")},
        {toFifo, toFifo + QString::fromUtf8(" ist eine benannte Pipe, keine gewöhnliche Datei, und wird nicht ersetzt.")},
        {toNull, toNull + QString::fromUtf8(" ist ein Gerät, keine gewöhnliche Datei, und wird nicht ersetzt.")},
        {toFile, {}},
        {dir + "/neu", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        // replaceRefusal gives the refusal text, or an empty text when the path may be replaced.
        EXPECT_EQ(SafeFile::replaceRefusal(c.Path), c.Refusal);
        SafeFile f(c.Path);
        const bool opened = f.open(QIODevice::WriteOnly);
        // open succeeds exactly where no refusal is expected, and it reports the same refusal
        // text.
        EXPECT_EQ(opened, c.Refusal.isEmpty());
        if (!opened) {
            EXPECT_EQ(f.errorString(), c.Refusal);
            continue;
        }
        f.write("neu");
        EXPECT_TRUE(f.commit()) << f.errorString().toStdString();
    }
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    // The pipe is still a pipe, and the link to /dev/null is still a link.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(toNull).isSymLink());
    // The link to a regular file was replaced by a file, while the file it pointed to keeps "alt".
    EXPECT_FALSE(QFileInfo(toFile).isSymLink());
    EXPECT_EQ(readFile(dir + "/datei"), "alt");

    // The checks of the commands, in their order.
    EXPECT_EQ(SafeFile::outputRefusal(dir + "/datei", false, true), "Die Datei " + dir + "/datei besteht bereits; --overwrite ersetzt sie.");
    // The same existing file is accepted once overwriting is allowed.
    EXPECT_EQ(SafeFile::outputRefusal(dir + "/datei", true, true), QString());
    // A folder is refused even with overwriting allowed.
    EXPECT_EQ(SafeFile::outputRefusal(dir, true, true), dir + " ist ein Verzeichnis, keine Datei.");
    // "-" never counts as an existing file. It is refused only for a format that is not text, as
    // the next call shows.
    EXPECT_EQ(SafeFile::outputRefusal("-", false, true), QString());
    EXPECT_EQ(SafeFile::outputRefusal("-", true, false), "Die Standardausgabe (-) nimmt nur Textformate auf; bitte eine Datei angeben.");

    // Standard output, caught in a file for the test.
    const QString caught = dir + "/stdout.txt";
    // Output already buffered is flushed to the real standard output before it is redirected.
    std::fflush(stdout);
    // A copy of descriptor 1, so standard output can be put back after the test.
    const int saved = ::dup(STDOUT_FILENO);
    const int fd = ::open(QFile::encodeName(caught).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    {
        SafeFile out("-");
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Zeile\n");
        EXPECT_TRUE(out.commit());
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The bytes went through descriptor 1 into the caught file, and no file named "-" appeared.
    EXPECT_EQ(readFile(caught), "Zeile\n");
    EXPECT_FALSE(QFileInfo::exists(dir + "/-"));
}

// The system's reasons read in German, the same text wherever they appear.
TEST(SysErrorsTest, CommonReasonsHaveGermanTexts) {
    EXPECT_EQ(SysErrorMessage(ENOSPC), QString::fromUtf8("Der Datenträger ist voll"));
    EXPECT_EQ(SysErrorMessage(EACCES), QStringLiteral("Keine Berechtigung"));
    EXPECT_EQ(SysErrorMessage(ENOENT), QStringLiteral("Die Datei oder der Ordner ist nicht vorhanden"));
    EXPECT_EQ(SysErrorMessage(EROFS), QString::fromUtf8("Der Datenträger ist schreibgeschützt"));
    // An unknown code falls back to a generic text with its number.
    EXPECT_EQ(SysErrorMessage(99999), QStringLiteral("Systemfehler 99999"));
    // A failing write says it in German.
    SafeFile f(freshFolder("ohne") + "/fehlt/x.txt");
    EXPECT_FALSE(f.open(QIODevice::WriteOnly));
    // The open error ends with the German reason for ENOENT.
    EXPECT_TRUE(f.errorString().endsWith(QStringLiteral(": Die Datei oder der Ordner ist nicht vorhanden"))) << f.errorString().toStdString();
    // And so does a file that cannot be read.
    const QString missing = freshFolder("ohne_lesen") + "/fehlt.txt";
    TStringList list;
    // ThrownMessage returns the message of the EInOutError thrown by the call.
    EXPECT_EQ(ThrownMessage<EInOutError>([&] { list.LoadFromFile(missing); }),
              QString::fromUtf8("Die Datei %1 kann nicht geöffnet werden: Die Datei oder der Ordner ist nicht vorhanden").arg(missing));
}

// A writer killed while it writes leaves no temporary file: its bytes never had a name.
TEST(SafeFileTest, AKilledWriterLeavesNothingBehind) {
    const QString dir = freshFolder("getoetet");
    writeFile(dir + "/out.txt", "alt");
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--gtest_filter=SafeFileChild.DISABLED_WriteForever", "--gtest_also_run_disabled_tests"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELTRA_SAFEFILE_CHILD", dir + "/out.txt");
    child.setProcessEnvironment(env);
    // Standard error is read on its own to find the child's marker.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    // Killed once it has written for a while.
    QElapsedTimer waited;
    waited.start();
    while (!child.readAllStandardError().contains("schreibt") && waited.elapsed() < 20000) child.waitForReadyRead(100);
    // Gives the child 200 ms of writes before the kill.
    QThread::msleep(200);
    child.kill();
    child.waitForFinished();
    // Only the old file remains: the killed writer's bytes never had a name to leave behind.
    EXPECT_EQ(entries(dir), QStringList{"out.txt"});
    EXPECT_EQ(readFile(dir + "/out.txt"), "alt");
}

// The writer of the test above, run only in its child process.
TEST(SafeFileChild, DISABLED_WriteForever) {
    // A manual run with disabled tests enabled returns here without writing.
    if (qEnvironmentVariableIsEmpty("VELTRA_SAFEFILE_CHILD")) return;
    SafeFile f(qEnvironmentVariable("VELTRA_SAFEFILE_CHILD"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The marker tells the parent that the file is open and writing has started.
    std::fputs("schreibt\n", stderr);
    std::fflush(stderr);
    for (;;) {
        f.write(QByteArray(4096, 'x'));
        QThread::msleep(1);
    }
}

// A batch writes every file into a new file beside its target; the targets
// change only with the batch's commit(), all of them, and a batch larger than
// the files it keeps open behaves the same.
TEST(SafeFileBatchTest, EveryTargetAppearsWithItsBytesOnlyWhenTheBatchIsCommitted) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        const char* name;
        // Three hundred extra files make the batch larger than the number of files it keeps open.
        int more;  // further new files in the first folder
    };
    for (const Case& c : {Case{"wenige", 0}, Case{"mehr_als_offen", 300}}) {
        SCOPED_TRACE(c.name);
        const QString dir = freshFolder(QString("stapel_") + c.name);
        const QString a = dir + "/a", b = dir + "/b";
        QDir().mkpath(a);
        QDir().mkpath(b);
        writeFile(a + "/alt.txt", "alt");
        ::chmod(QFile::encodeName(a + "/alt.txt").constData(), 0640);
        // A dangling link as a target, to show at commit that it is replaced, not followed.
        ASSERT_TRUE(QFile::link(dir + "/fehlt.txt", b + "/verweis.txt"));
        QMap<QString, QByteArray> expected{{a + "/alt.txt", "neu alt"}, {a + "/neu.txt", "neu"}, {b + "/verweis.txt", "neu verweis"}};
        // Zero-padded names, seite000 to seite299, each holding its own number.
        for (int i = 0; i < c.more; ++i) expected.insert(a + QString("/seite%1.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray::number(i));
        const QStringList beforeA = entries(a), beforeB = entries(b);

        SafeFileBatch batch;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            SafeFile f(it.key());
            // With a batch set, commit hands the file to the batch instead of replacing the
            // target.
            f.setBatch(&batch);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
            ASSERT_EQ(f.write(it.value()), it.value().size());
            ASSERT_TRUE(f.commit()) << f.errorString().toStdString();
        }
        {
            // A text file written through the same batch. Its line ends with a carriage return and
            // a line feed, as the expected bytes below show.
            TTextFile text(b + "/text.txt", &batch);
            text.WriteLn(QStringLiteral("Grüße"));
            text.CloseFile();
        }
        expected.insert(b + "/text.txt", "Gr\xFC\xDF" "e\r\n");
        // Every file committed so far is waiting in the batch.
        EXPECT_EQ(batch.count(), expected.size());
        // Nothing has its target's name yet; the files kept open have no name at all.
        EXPECT_EQ(readFile(a + "/alt.txt"), "alt");
        EXPECT_TRUE(isLink(b + "/verweis.txt"));
        EXPECT_FALSE(QFile::exists(a + "/neu.txt"));
        EXPECT_FALSE(QFile::exists(b + "/text.txt"));
        // Only the small case compares whole listings. Per the comment above, files beyond those
        // kept open may have names, so only the target names are checked in both cases.
        if (c.more == 0) {
            EXPECT_EQ(entries(a), beforeA);
            EXPECT_EQ(entries(b), beforeB);
        }

        // The batch's commit replaces every target and leaves the batch empty.
        ASSERT_TRUE(batch.commit()) << batch.errorString().toStdString();
        EXPECT_EQ(batch.count(), 0);
        QStringList names;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            EXPECT_EQ(readFile(it.key()), it.value()) << it.key().toStdString();
            EXPECT_FALSE(isLink(it.key())) << it.key().toStdString();
            names << it.key();
        }
        // The replaced file keeps 0640, and a new one gets the default mode.
        EXPECT_EQ(modeOf(a + "/alt.txt"), mode_t(0640));
        EXPECT_EQ(modeOf(a + "/neu.txt"), mode_t(0666 & ~mask));
        // The link pointed at fehlt.txt, which was never created.
        EXPECT_FALSE(QFile::exists(dir + "/fehlt.txt"));  // the link was replaced, not followed
        QStringList listed;
        for (const QString& f : entries(a)) listed << a + "/" + f;
        for (const QString& f : entries(b)) listed << b + "/" + f;
        names.sort();
        listed.sort();
        // The folders hold exactly the targets, so no temporary file is left over.
        EXPECT_EQ(listed, names);
    }
}

// A failure anywhere before the renames leaves every target as it was and no
// new file behind, whether the batch finds it or the writer gives the batch up.
TEST(SafeFileBatchTest, AFailureLeavesEveryTargetAsItWasAndNoNewFileBehind) {
    struct Case {
        const char* name;
        // Writes the failing file into the batch; returns the message expected from
        // the batch's commit(), or an empty text where the writer gives the batch up.
        std::function<QString(SafeFileBatch& batch, const QString& dir)> fail;
    };
    // Returns false at the first step that fails, so a case can tell an early failure from one the
    // batch finds at commit.
    auto write = [](SafeFileBatch& batch, const QString& target, const QByteArray& bytes) {
        SafeFile f(target);
        f.setBatch(&batch);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
    };
    const Case cases[] = {
        {"ordner_als_ziel", [&](SafeFileBatch& batch, const QString& dir) {
             QDir().mkpath(dir + "/ordner");
             // Writing into the batch succeeds. Only the batch's commit finds that the target is a
             // folder, and fails with EISDIR.
             EXPECT_TRUE(write(batch, dir + "/ordner", "neu"));
             return "Die Datei " + dir + "/ordner kann nicht geschrieben werden: " + SysErrorMessage(EISDIR);
         }},
        {"ordner_verschwunden", [&](SafeFileBatch& batch, const QString& dir) {
             QDir().mkpath(dir + "/weg");
             EXPECT_TRUE(write(batch, dir + "/weg/seite.txt", "neu"));
             // The folder goes away after its file has joined the batch, so the batch's commit
             // fails with ENOENT.
             EXPECT_TRUE(QDir(dir).rmdir("weg"));
             return "Die Datei " + dir + "/weg/seite.txt kann nicht geschrieben werden: " + SysErrorMessage(ENOENT);
         }},
        {"ordner_fehlt", [&](SafeFileBatch& batch, const QString& dir) {
             // The folder is missing, so open fails and the case gives up the batch without
             // committing it.
             EXPECT_FALSE(write(batch, dir + "/fehlt/seite.txt", "neu"));
             return QString();
         }},
        {"datentraeger_voll", [&](SafeFileBatch& batch, const QString& dir) {
             // Active only while the write runs, which makes the 4096 bytes fail as on a full
             // disk.
             testing_support::FileSizeLimit limit(1024);
             EXPECT_FALSE(write(batch, dir + "/gross.txt", QByteArray(4096, 'x')));
             return QString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = freshFolder(QString("stapel_fehler_") + c.name);
        writeFile(dir + "/erste.txt", "alt");
        writeFile(dir + "/zweite.txt", "alt");
        QStringList before = entries(dir);
        QString message;
        {
            SafeFileBatch batch;
            ASSERT_TRUE(write(batch, dir + "/erste.txt", "neu"));
            ASSERT_TRUE(write(batch, dir + "/neue.txt", "neu"));
            // Named as a program that opens its file by name needs it.
            SafeFile named(dir + "/zweite.txt");
            // A named temporary is in the batch too, so the cleanup must handle both kinds of
            // file.
            named.setNamedTemporary();
            named.setBatch(&batch);
            ASSERT_TRUE(named.open(QIODevice::WriteOnly));
            named.write("neu");
            ASSERT_TRUE(named.commit());
            message = c.fail(batch, dir);
            // An empty message means the writer gave up: the batch is then only destroyed, never
            // committed.
            if (!message.isEmpty()) {
                EXPECT_FALSE(batch.commit());
                EXPECT_EQ(batch.errorString(), message);
                // A failed commit also empties the batch.
                EXPECT_EQ(batch.count(), 0);
            }
        }  // a batch given up
        // The folder made by this case is not a leftover of the batch.
        if (QString(c.name) == "ordner_als_ziel") before << "ordner";
        before.sort();
        // Every target keeps "alt", and no new file, temporary or target, remains.
        EXPECT_EQ(entries(dir), before);
        EXPECT_EQ(readFile(dir + "/erste.txt"), "alt");
        EXPECT_EQ(readFile(dir + "/zweite.txt"), "alt");
    }
}

TEST(SafeFileTest, EntriesAndIdentityWithoutAndWithFollowingLinks) {
    const QString dir = freshFolder("entries");
    writeFile(dir + "/a", "a");
    writeFile(dir + "/b", "a");
    QFile::link(dir + "/a", dir + "/zu_a");
    QFile::link(dir + "/fehlt", dir + "/haengt");
    // A hard link, which sameFile must match through the file's identity.
    ASSERT_EQ(::link(QFile::encodeName(dir + "/a").constData(), QFile::encodeName(dir + "/hart_a").constData()), 0);
    // A dangling link counts as an entry. A missing name and an empty path do not.
    EXPECT_TRUE(SafeFile::entryExists(dir + "/haengt"));
    EXPECT_TRUE(SafeFile::entryExists(dir + "/a"));
    EXPECT_FALSE(SafeFile::entryExists(dir + "/fehlt"));
    EXPECT_FALSE(SafeFile::entryExists(QString()));
    // Identity follows symbolic links, matches hard links, and ignores "." and ".." in the path.
    EXPECT_TRUE(SafeFile::sameFile(dir + "/a", dir + "/zu_a"));
    EXPECT_TRUE(SafeFile::sameFile(dir + "/a", dir + "/hart_a"));
    EXPECT_TRUE(SafeFile::sameFile(dir + "/a", dir + "/../safefile_entries/./a"));
    EXPECT_FALSE(SafeFile::sameFile(dir + "/a", dir + "/b"));
    // A dangling link and a missing file are never the same file.
    EXPECT_FALSE(SafeFile::sameFile(dir + "/haengt", dir + "/fehlt"));
}

TEST(ConsoleTest, ControlCharactersReachTheTerminalVisibly) {
    const struct {
        QString in, out;
    } cases[] = {
        {"Schule \x1b[2J\x1b]0;Titel\x07", "Schule \\x1b[2J\\x1b]0;Titel\\x07"},
        {"Zeile 1\nZeile 2\tSpalte", "Zeile 1\nZeile 2\tSpalte"},
        {"Wagen\rRücklauf", "Wagen\\x0dRücklauf"},
        {QString("DEL") + QChar(0x7f) + QChar(0x9b) + "31m", "DEL\\x7f\\x9b31m"},
        {QString::fromUtf8("Grüße € „x“"), QString::fromUtf8("Grüße € „x“")},
        {"", ""},
    };
    // Escape, bell, carriage return, DEL and 0x9b are shown as \x with two hex digits. Newline,
    // tab and non-ASCII letters pass through unchanged, and the empty text stays empty.
    for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.out) << c.in.toStdString();
}

TEST(Codec1252, RoundTripsTheCodePageAndReplacesTheRest) {
    const QString text = QString::fromUtf8("Äöü ß € „x“ – ™");
    const QByteArray bytes = Codec1252::encode(text);
    EXPECT_EQ(bytes, QByteArray("\xC4\xF6\xFC \xDF \x80 \x84x\x93 \x96 \x99"));
    // Text made only of characters in the code page survives a round trip.
    EXPECT_EQ(Codec1252::decode(bytes), text);
    // Each character outside the code page becomes one "?". The emoji takes two UTF-16 units, yet
    // it gives a single "?".
    EXPECT_EQ(Codec1252::encode(QString::fromUtf8("Жx😀")), QByteArray("?x?"));
    // These two bytes decode to the code points with the same numbers.
    EXPECT_EQ(Codec1252::decode(QByteArray("\x81\x8D", 2)), QString::fromUtf16(u"\u0081\u008D"));
    // All 256 byte values survive decode and then encode, so reading a file and writing it back
    // loses no byte.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        EXPECT_EQ(Codec1252::encode(Codec1252::decode(one)), one) << b;
    }
}

TEST(IniFileTest, WindowsSemanticsAndAtomicAnsiFile) {
    const QString path = tempDir() + "/test.ini";
    // The test file uses CRLF line ends, bytes in the code page, and a number in $ hex form.
    writeFile(path, "[Allgemein]\r\nName=Gr\xFC\xDF" "e\r\nZahl=$1F\r\n[Zweite]\r\nB=2\r\nA=1\r\n");
    IniFile ini(path);
    // Section and key names match regardless of case.
    EXPECT_EQ(ini.ReadString("allgemein", "NAME", "x"), QString::fromUtf8("Grüße"));
    // $1F is read as hex, giving 31.
    EXPECT_EQ(ini.ReadInteger("Allgemein", "Zahl", 0), 31);
    // A value that is not a number gives the default.
    EXPECT_EQ(ini.ReadInteger("Allgemein", "Name", -1), -1);
    EXPECT_EQ(ini.ReadString("Allgemein", "Fehlt", "vorgabe"), "vorgabe");
    EXPECT_EQ(ini.ReadSections(), QStringList({"Allgemein", "Zweite"}));
    // Keys come back in file order, B before A, not sorted.
    EXPECT_EQ(ini.ReadSection("ZWEITE"), QStringList({"B", "A"}));
    // The value "1" reads as true.
    EXPECT_TRUE(ini.ReadBool("Zweite", "A", false));
    ini.WriteString("Neu", "Text", QString::fromUtf8("€"));
    ini.UpdateFile();
    const QByteArray bytes = readFile(path);
    // The new section is written with CRLF line ends, in the same code page as the file was read.
    EXPECT_TRUE(bytes.contains("[Neu]\r\nText=\x80\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("Name=Gr\xFC\xDF" "e\r\n"));
}

TEST(DialogsTest, FakeRecordsTextsAndAnswersFromItsQueue) {
    FakeDialogs fake;
    // The fake holds one queued answer.
    fake.answer(mrNo);
    EXPECT_EQ(Dialogs::instance().MessageDlg("Speichern?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
    // A dialog whose only button is OK gives mrOk without a queued answer. The third dialog then
    // finds the queue empty and throws.
    EXPECT_EQ(Dialogs::instance().MessageDlg("Fertig", TMsgDlgType::mtInformation, mbOK), mrOk);
    EXPECT_THROW(Dialogs::instance().MessageDlg("Noch einmal?", TMsgDlgType::mtConfirmation, mbYesNo),
                 std::logic_error);
    ASSERT_EQ(fake.shown.size(), 3);
    // The caption comes from the dialog type, here a confirmation.
    EXPECT_EQ(fake.shown[0].caption, "Bestätigen");
    EXPECT_EQ(fake.texts(), QStringList({"Speichern?", "Fertig", "Noch einmal?"}));
}

// The Qt print dialog: the range ticked and the button pressed come back as the choice.
TEST(DialogsTest, PrintDialogReturnsTheRangeAndTheTargetChosen) {
    struct Case { int range; QString button; bool accepted; TPrintTarget target; };
    const Case cases[] = {
        {1, "Als &PDF speichern…", true, TPrintTarget::Pdf},
        {0, "&Vorschau…", true, TPrintTarget::Preview},
        {1, "&Drucken…", true, TPrintTarget::Printer},
        {1, "Abbrechen", false, TPrintTarget::Preview},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // The real dialog service: PrintDialog shows a modal dialog and returns only once a button
        // has been pressed.
        QtDialogs dialogs;
        TPrintChoice choice;
        choice.Ranges = {"Nur diesen Plan", "Alle Klassenpläne"};
        QStringList offered;
        QTimer poll;
        // Polls every 5 ms until the dialog is up, ticks the radio button of the wanted range, and
        // presses the button of the case by its text.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // The dialog is not shown yet, so the timer keeps polling.
            if (!box) return;
            // Stopped first so that the clicks happen only once.
            poll.stop();
            testing_support::Screenshot(*box, "druckdialog");
            for (QRadioButton* r : box->findChildren<QRadioButton*>()) {
                offered << r->text();
                if (r->text() == choice.Ranges[c.range]) r->click();
            }
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == c.button) b->click();
        });
        poll.start(5);
        // Cancel returns false, and then the choice is not checked.
        EXPECT_EQ(dialogs.PrintDialog("Stundenplan drucken", choice), c.accepted);
        // The radio buttons offered match the ranges passed in, in the same order.
        EXPECT_EQ(offered, choice.Ranges);
        if (!c.accepted) continue;
        EXPECT_EQ(choice.Range, c.range);
        EXPECT_EQ(int(choice.Target), int(c.target));
    }
}

TEST(GuardsTest, ActionGuardShowsTheMessageAndRestoresTheCursor) {
    FakeDialogs fake;
    // The exception ends the action, and RunAction shows its message and returns false.
    EXPECT_FALSE(RunAction([] {
        HourglassGuard hourglass;
        throw EDatabaseError("Tabelle fehlt", "SELECT 1");
    }));
    // The guard's destructor ran while the exception unwound, so no override cursor is left.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // EAbort fails the action without a message: after three runs, only one dialog was shown.
    EXPECT_FALSE(RunAction([] { throw EAbort("still"); }));
    EXPECT_TRUE(RunAction([] {}));
    ASSERT_EQ(fake.shown.size(), 1);
    EXPECT_EQ(fake.shown[0].text, "Tabelle fehlt");
    EXPECT_EQ(fake.shown[0].type, TMsgDlgType::mtError);
}

TEST(FormatSettingsTest, GermanLocaleAndBooleanTexts) {
    const TFormatSettings& fs = FormatSettings();
    EXPECT_EQ(fs.LongDayNames.first(), "Montag");
    EXPECT_EQ(fs.LongMonthNames.at(2), QString::fromUtf8("März"));
    EXPECT_EQ(fs.DecimalSeparator, QChar(','));
    const TBoolTexts texts{{"Wahr", "ja"}, {"Falsch", "-"}};
    // Matching ignores case, and the second text of a pair also counts.
    EXPECT_TRUE(StrToBool("wahr", texts));
    EXPECT_FALSE(StrToBool("-", texts));
    // Writing uses the first text of the pair. Without texts, false is written as "False".
    EXPECT_EQ(BoolToStr(true, texts), "Wahr");
    EXPECT_EQ(BoolToStr(false), "False");
    EXPECT_THROW(StrToBool("vielleicht", texts), EConvertError);
    // "wahr" is not among the default texts, so it throws.
    EXPECT_THROW(StrToBool("wahr"), EConvertError);
    EXPECT_TRUE(StrToBool("True"));
    // A number, even with spaces around it, is read, and nonzero counts as true.
    EXPECT_TRUE(StrToBool(" 2 "));
}

TEST(VersionInfoTest, ReadsTheRecordOfThisBinaryAndNothingFromOtherFiles) {
    const TVersionRecord rec = ReadVersionRecord(QCoreApplication::applicationFilePath());
    // The record is read from this test binary itself.
    EXPECT_EQ(rec.value("ProductName"), "Veltra Tests");
    EXPECT_EQ(rec.value("InternalName"), "test_platform");
    EXPECT_FALSE(rec.value("FileVersion").isEmpty());
    const QString junk = tempDir() + "/junk.so";
    // A file that starts like an executable but holds nothing else gives an empty record, and so
    // does a missing file.
    writeFile(junk, QByteArray("\x7F" "ELF\x02\x01\x01") + QByteArray(100, '\xFF'));
    EXPECT_TRUE(ReadVersionRecord(junk).isEmpty());
    EXPECT_TRUE(ReadVersionRecord(tempDir() + "/fehlt").isEmpty());
}

// Every command reads its arguments through TCommandLine: the same wrong call
// gives the same message in each of them.
TEST(CommandLineTest, ReadsOptionsFlagsAndArgumentsAndReportsWrongCallsAlike) {
    // Builds argv with "cmd" at index 0, and Parse starts at index 1. The local-8-bit bytes stay
    // in the list, so the pointers remain valid while Parse runs.
    auto parse = [](const QStringList& args) {
        TCommandLine cl;
        cl.AddOption(QStringLiteral("--kind")).AddRepeatable(QStringLiteral("--class")).AddFlag(QStringLiteral("--all"));
        // At most one plain argument is accepted.
        cl.AllowArguments(1);
        QList<QByteArray> bytes{QByteArrayLiteral("cmd")};
        for (const QString& a : args) bytes << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& b : bytes) argv.push_back(b.data());
        cl.Parse(int(argv.size()), argv.data(), 1);
        return cl;
    };
    // The bare --class takes the next word as its value, even though "--x=y" looks like an option.
    // "datei" is the one plain argument.
    const TCommandLine cl = parse({"--kind", "raum", "datei", "--class=5a", "--all", "--class", "--x=y"});
    EXPECT_EQ(cl.Value("--kind"), "raum");
    EXPECT_EQ(cl.Values("--class"), (QStringList{"5a", "--x=y"}));
    // For an option given several times, Value returns the last value.
    EXPECT_EQ(cl.Value("--class"), "--x=y");
    EXPECT_TRUE(cl.Has("--all"));
    EXPECT_FALSE(cl.Has("--nothing"));
    EXPECT_EQ(cl.Value("--nothing", "vorgabe"), "vorgabe");
    EXPECT_EQ(cl.Arguments(), QStringList{"datei"});
    EXPECT_FALSE(cl.Help());
    // The split is at the first "=", so the value keeps the second one.
    EXPECT_EQ(parse({"--kind=a=b"}).Value("--kind"), "a=b");
    EXPECT_EQ(parse({"--kind="}).Value("--kind"), "");
    // An empty value still counts as given.
    EXPECT_TRUE(parse({"--kind="}).Has("--kind"));

    const struct {
        QStringList args;
        QString message;
    } wrong[] = {
        {{"--frob"}, "Unbekannte Option \"--frob\"."},
        {{"--frob=1"}, "Unbekannte Option \"--frob\"."},
        {{"--kind"}, "Zur Option --kind fehlt der Wert."},
        {{"--class"}, "Zur Option --class fehlt der Wert."},
        {{"--kind", "a", "--kind=b"}, "Die Option --kind ist doppelt angegeben."},
        {{"--all=ja"}, "Die Option --all erwartet keinen Wert."},
        {{"eins", "zwei"}, "Überzähliges Argument \"zwei\"."},
    };
    // Each wrong call throws EUsageError, and the test checks its message.
    for (const auto& c : wrong)
        EXPECT_EQ(ThrownMessage<EUsageError>([&] { parse(c.args); }), c.message) << c.args.join(' ').toStdString();
    // The help wins over any fault of the call, wherever it stands.
    for (const QStringList& args : {QStringList{"--frob", "--help"}, QStringList{"eins", "zwei", "-h"}, QStringList{"--kind", "-h"}})
        EXPECT_TRUE(parse(args).Help()) << args.join(' ').toStdString();

    TCommandLine required;
    required.AddOption(QStringLiteral("--db")).AddOption(QStringLiteral("--out"));
    char cmd[] = "cmd", db[] = "--db=x";
    char* argv[] = {cmd, db};
    // Only --db is on the line, so Require passes for --db alone and reports --out as missing.
    required.Parse(2, argv, 1);
    EXPECT_NO_THROW(required.Require({QStringLiteral("--db")}));
    EXPECT_EQ(ThrownMessage<EUsageError>([&] { required.Require({QStringLiteral("--db"), QStringLiteral("--out")}); }),
              "Die Option --out fehlt.");
}

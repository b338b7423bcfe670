/*
 * Checks the plug-in host from two sides. In process, TPluginLoader calls entries of test plug-in
 * libraries, which append one line per call to the log file named by VELTRA_TESTPLUGIN_LOG. Out of
 * process, the veltra program runs with chosen environments, folders and files, and its exit code
 * and exact German standard error are compared. takeLog reads and deletes the log, so each check
 * sees only lines written since the one before; HostTest sets the variable and empties the log
 * before every test. THostWindow checks cover saved fields, the status bar, tab order and the demo
 * installation driving the real plan library.
 */
#include "FakeDialogs.h"
#include "Exceptions.h"
#include "HostWindow.h"
#include "PluginImage.h"
#include "PluginLoader.h"
#include "QtTranslations.h"
#include "RuntimeDir.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <elf.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {
// The log lives in the test's temporary folder; started programs inherit the variable set in
// SetUp, so their plug-ins write here too.
QString logFile() { return tempDir() + "/plugin.log"; }

// No file means no plug-in entry ran since the last call, and an empty list comes back;
// SkipEmptyParts drops the empty piece after the final newline.
QStringList takeLog() {
    QFile f(logFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    f.close();
    // Deleting the file makes the next takeLog start from nothing.
    f.remove();
    return lines;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshRegistry();
        // Set before anything is loaded, so plug-ins in this process and in started programs all
        // log to one file.
        qputenv("VELTRA_TESTPLUGIN_LOG", QFile::encodeName(logFile()));
        // Drops lines an earlier test left behind.
        takeLog();
    }
};
}  // namespace

TEST_F(HostTest, LoaderPassesUtf16StringsToTheEntries) {
    TPluginLoader loader("libveltra_testplugin_classic.so", TESTPLUGIN_DIR);
    // The emoji lies outside the Basic Multilingual Plane and takes a surrogate pair in UTF-16,
    // and ü and ß are outside ASCII, so any narrowing on the way would show in the log.
    const QString odd = QString::fromUtf8("Grüße 😀 ß");
    loader.CallZareduvadDialog("Data Source=/x/schule.db", odd, "", 4711);
    loader.CallKlassenPlanZeigen("/pläne/plan.wpl", "5a", true);
    // Fields are joined by '|': the empty third argument gives "||", and the bool true is logged
    // as 1.
    EXPECT_EQ(takeLog(), QStringList({"ZareduvadDialog|Data Source=/x/schule.db|" + odd + "||4711",
                                      QString::fromUtf8("KlassenPlanZeigen|/pläne/plan.wpl|5a|1")}));
}

TEST_F(HostTest, MissingLibraryOrEntryGiveGermanMessages) {
    TPluginLoader loader("libveltra_testplugin_classic.so", TESTPLUGIN_DIR);
    try {
        // The library loads but has no ExportEQ10 entry, so the call throws, not the load.
        loader.CallExportEQ10("x", "y", 1);
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Die Funktion ExportEQ10 fehlt in der Bibliothek libveltra_testplugin_classic.so.");
    }
    TPluginLoader missing("libgibtsnicht.so", tempDir());
    try {
        missing.Load();
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Die Bibliothek " + tempDir() + "/libgibtsnicht.so wurde nicht gefunden.");
    }
    // A file of a few text bytes is no ELF file and counts as damaged, not as missing.
    writeFile(tempDir() + "/libkaputt.so", "kein ELF");
    TPluginLoader broken("libkaputt.so", tempDir());
    try {
        broken.Load();
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Die Bibliothek " + tempDir() + "/libkaputt.so ist beschädigt oder unvollständig.");
    }
}

namespace {
// Code is the exit code, or -1 when the program did not exit normally; Err is its standard error
// decoded as UTF-8.
struct RunResult {
    int Code;
    QString Err;
};

// veltra with the plug-ins of the folder VELTRA_PLUGIN_DIR names (null: unset);
// a crash is code -1.
RunResult veltraWith(const QString& pluginDir, const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The inherited value goes first, so a variable set in the shell that runs the tests cannot
    // choose the folder.
    env.remove("VELTRA_PLUGIN_DIR");
    // isNull, not isEmpty: a null string leaves the variable unset, while an empty non-null one
    // sets it to "".
    if (!pluginDir.isNull()) env.insert("VELTRA_PLUGIN_DIR", pluginDir);
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(VELTRA_BIN_DIR "/veltra", args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// The bytes of a test plug-in flavour, and those bytes with some changed.
QByteArray pluginBytes(const char* flavour) {
    return readFile(QStringLiteral(TESTPLUGIN_DIR "/libveltra_testplugin_%1.so").arg(QLatin1String(flavour)));
}
QByteArray patched(QByteArray bytes, qsizetype at, QByteArray with) {
    // replace with length with.size() overwrites in place, so the file keeps its size and only the
    // chosen bytes differ.
    bytes.replace(at, with.size(), with);
    return bytes;
}
}  // namespace

// A library the host cannot use is refused before anything of it runs, in one
// German sentence; a damaged file never crashes the host, a pipe never holds it.
TEST_F(HostTest, ADamagedOrForeignLibraryIsRefusedInOneSentence) {
    const QString dir = tempDir() + "/abgelehnt", lib = dir + "/libhoravia.so";
    const QByteArray good = pluginBytes("classic");
    const quint16 otherMachine = 183;  // AArch64 on a PC; on anything else, x86-64
    // Offset 18 of an ELF header is e_machine, read little-endian. The foreign value is 183 unless
    // the plug-in already is 183, and then 62, so the patched value always differs from the real
    // one.
    const quint16 foreign = qFromLittleEndian<quint16>(good.constData() + 18) == otherMachine ? 62 : otherMachine;
    const QString damaged = "Die Bibliothek " + lib + " ist beschädigt oder unvollständig.\n";
    const QString otherArch = "Die Bibliothek " + lib + " ist für eine andere Rechnerarchitektur gebaut.\n";
    const QString notAFile = "Die Bibliothek " + lib + " ist keine gewöhnliche Datei.\n";
    struct Case {
        const char* Name;
        std::function<void()> Make;
        QString Err;
    } cases[] = {
        {"no library at all", [&] { writeFile(lib, "kein ELF"); }, damaged},
        {"cut to 1000 bytes", [&] { writeFile(lib, good.left(1000)); }, damaged},
        {"cut in half", [&] { writeFile(lib, good.left(good.size() / 2)); }, damaged},
        {"last byte missing", [&] { writeFile(lib, good.left(good.size() - 1)); }, damaged},
        {"32-bit class", [&] { writeFile(lib, patched(good, 4, QByteArray(1, char(ELFCLASS32)))); }, otherArch},
        {"other machine",
         [&] { writeFile(lib, patched(good, 18, QByteArray(reinterpret_cast<const char*>(&foreign), 2))); }, otherArch},
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lib).constData(), 0600), 0); }, notAFile},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(lib)); }, notAFile},
        {"larger than any plug-in",
         [&] {
             QFile f(lib);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(kMaxPluginFileSize + 1));  // sparse: nothing is written
         },
         "Die Bibliothek " + lib + " ist mit 1025 MB zu groß für eine Erweiterung (höchstens 1024 MB).\n"},
        {"newer interface", [&] { writeFile(lib, pluginBytes("abi_neuer")); },
         "Die Bibliothek " + lib + " passt nicht zu dieser Version von veltra (Schnittstelle 2, erwartet 1).\n"},
        {"interface of another size", [&] { writeFile(lib, pluginBytes("abi_groesse")); },
         QString("Die Bibliothek %1 passt nicht zu dieser Version von veltra (Schnittstelle 1 mit %2 Byte, erwartet %3 Byte).\n")
             .arg(lib)
             .arg(sizeof(TVeltraCommandInterface) - 8)
             .arg(sizeof(TVeltraCommandInterface))},
        {"no interface record", [&] { writeFile(lib, pluginBytes("abi_ohne")); },
         "Die Bibliothek " + lib +
             " passt nicht zu dieser Version von veltra (ohne Schnittstellenangabe, erwartet Schnittstelle 1).\n"},
        {"a function no library has", [&] { writeFile(lib, pluginBytes("unaufgeloest")); },
         "Die Bibliothek " + lib +
             " passt nicht zu den installierten Bibliotheken: das Symbol VeltraTestpluginGibtEsNicht fehlt.\n"},
    };
    // The folder is rebuilt for each case, so a pipe or folder from one case cannot remain for the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir));
        c.Make();
        const RunResult r = veltraWith(dir, {"plan", "state"});
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Err, c.Err);
        // An empty log shows that no entry of the refused library ran.
        EXPECT_TRUE(takeLog().isEmpty());
    }
    QDir(dir).removeRecursively();
}

// The host runs a private copy of what it checked: a library cut short while
// the program runs changes nothing, and the library still names its own file.
TEST_F(HostTest, ALibraryChangedWhileItRunsDoesNotReachTheProgram) {
    const QString dir = tempDir() + "/veraendert", lib = dir + "/libveraendert.so";
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    // The copy sits in a folder of its own, so cutting it short touches nothing other tests use.
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", lib));
    QByteArray a0 = "plan", a1 = "datei", a2 = "state";
    // Arrays in argv form point into QByteArrays that outlive every call; the command is the
    // second element.
    char* datei[] = {a0.data(), a1.data()};
    char* state[] = {a0.data(), a2.data()};
    TPluginLoader first("libveraendert.so", dir);
    EXPECT_EQ(first.CallPluginCommand(2, datei), 0);
    {
        QFile f(lib);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Cuts the file on disk to 1000 bytes while the library is loaded.
        ASSERT_TRUE(f.resize(1000));
    }
    TPluginLoader again("libveraendert.so", dir);  // the library this process already runs
    EXPECT_EQ(again.CallPluginCommand(2, state), 0);
    EXPECT_EQ(first.CallPluginCommand(2, datei), 0);
    // Both datei lines name lib, the path the loader was given, not a private copy; the middle
    // line comes from the state command.
    EXPECT_EQ(takeLog(), QStringList({"datei|" + lib, "state|classic|True|;|", "datei|" + lib}));
}

// The private copies of a run go when it ends; those of a run that was killed
// go when the next one loads a plug-in.
TEST_F(HostTest, PrivateCopiesGoAtExitAndThoseOfAKilledRunWithTheNext) {
    // The per-run folders erweiterungen-<pid> lie under this directory, as the paths below assume.
    const QString base = PrivateRuntimeDir();
    ASSERT_FALSE(base.isEmpty());
    QProcess ended;
    // "true" ends at once, so after waitForFinished its pid belongs to no running process, and a
    // folder named after it looks like one a killed run left.
    ended.start("true", QStringList{});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString killed = QString("%1/erweiterungen-%2").arg(base).arg(endedPid);
    // A file in a subfolder checks that the stale folder goes with everything in it.
    ASSERT_TRUE(QDir().mkpath(killed + "/pfad"));
    writeFile(killed + "/pfad/libhoravia.so", "Kopie eines beendeten Laufs");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELTRA_PLUGIN_DIR", tempDir() + "/aufraeumen");
    ASSERT_TRUE(QDir().mkpath(tempDir() + "/aufraeumen"));
    // A copy from an earlier run is removed first, since QFile::copy does not overwrite an
    // existing file.
    QFile::remove(tempDir() + "/aufraeumen/libhoravia.so");
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", tempDir() + "/aufraeumen/libhoravia.so"));
    p.setProcessEnvironment(env);
    p.start(VELTRA_BIN_DIR "/veltra", {"plan", "state"});
    ASSERT_TRUE(p.waitForStarted());
    // The pid is read while veltra runs, since QProcess reports 0 once the process is gone.
    const QString own = QString("%1/erweiterungen-%2").arg(base).arg(p.processId());
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // One log line: the plug-in ran exactly once.
    EXPECT_EQ(takeLog().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(own));
}

// A library runs with the rights of whoever starts veltra: one that another
// user could have put there or changed is not loaded, naming why.
TEST_F(HostTest, PluginsOthersCouldHavePlantedAreRefused) {
    const QString base = tempDir() + "/gepflanzt", dir = base + "/erweiterungen", lib = dir + "/libhoravia.so";
    const bool root = ::geteuid() == 0;  // only root can hand a file to another user
    // An ASSERT inside a lambda returns only from the lambda, but the failure is still recorded.
    auto mode = [](const QString& path, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0); };
    auto owner = [](const QString& path, uid_t u, gid_t g) { ASSERT_EQ(::chown(QFile::encodeName(path).constData(), u, g), 0); };
    // The two 01777 cases show the sticky bit is accepted on a folder above the library's but not
    // on the library's own folder.
    struct Case {
        const char* Name;
        bool RootOnly;
        std::function<void()> Make;
        QString Err;  // empty: loads
    } cases[] = {
        {"a folder of the caller", false, [] {}, {}},
        {"a folder anybody can write", false, [&] { mode(dir, 0777); },
         "Die Bibliothek " + lib + " wird nicht geladen: andere Benutzer können den Ordner " + dir + " ändern.\n"},
        {"the same with the sticky bit", false, [&] { mode(dir, 01777); },
         "Die Bibliothek " + lib + " wird nicht geladen: andere Benutzer können den Ordner " + dir + " ändern.\n"},
        {"a folder above anybody can write", false, [&] { mode(base, 0777); },
         "Die Bibliothek " + lib + " wird nicht geladen: andere Benutzer können den Ordner " + base + " ändern.\n"},
        {"a folder above like /tmp", false, [&] { mode(base, 01777); }, {}},
        {"a library anybody can write", false, [&] { mode(lib, 0666); },
         "Die Bibliothek " + lib + " wird nicht geladen: andere Benutzer können sie ändern.\n"},
        {"a folder of another user", true, [&] { owner(dir, 65534, 65534); },
         "Die Bibliothek " + lib + " wird nicht geladen: der Ordner " + dir + " gehört dem Benutzer nobody, weder Ihnen noch root.\n"},
        {"a folder another group can write", true, [&] { owner(dir, 0, 100), mode(dir, 0775); },
         "Die Bibliothek " + lib + " wird nicht geladen: andere Benutzer können den Ordner " + dir + " ändern.\n"},
        {"a library of another user", true, [&] { owner(lib, 65534, 65534); },
         "Die Bibliothek " + lib + " wird nicht geladen: sie gehört dem Benutzer nobody, weder Ihnen noch root.\n"},
    };
    // Every case starts from the same tree: both folders 0755 and a 0755 library of the caller's,
    // which loads; then the case changes one thing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The chown cases need root; as any other user they are skipped.
        if (c.RootOnly && !root) continue;
        QDir(base).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir));
        mode(base, 0755);
        mode(dir, 0755);
        ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", lib));
        mode(lib, 0755);
        c.Make();
        const RunResult r = veltraWith(dir, {"plan", "state"});
        // An empty expected message means the library must load, exit 0 and log one line; any
        // message means exit 1 and an empty log.
        EXPECT_EQ(r.Code, c.Err.isEmpty() ? 0 : 1) << r.Err.toStdString();
        EXPECT_EQ(r.Err, c.Err);
        EXPECT_EQ(takeLog().size(), c.Err.isEmpty() ? 1 : 0);
    }
    QDir(base).removeRecursively();

    // A relative VELTRA_PLUGIN_DIR would name whatever folder the command runs in.
    const QString work = tempDir() + "/arbeitsordner";
    ASSERT_TRUE(QDir().mkpath(work));
    QFile::remove(work + "/libhoravia.so");
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", work + "/libhoravia.so"));
    // "." runs in work; the other two run from tempDir(), where "arbeitsordner" names work and
    // "../" plus tempDir()'s own name names tempDir() itself. Each is refused for being relative,
    // whatever it names.
    for (const QString& relative : {QString("."), QString("arbeitsordner"), QString("../" + QFileInfo(tempDir()).fileName())}) {
        SCOPED_TRACE(relative.toStdString());
        const RunResult r = veltraWith(relative, {"plan", "state"}, relative == "." ? work : tempDir());
        EXPECT_EQ(r.Code, 1);
        EXPECT_EQ(r.Err, "VELTRA_PLUGIN_DIR nennt den Ordner \"" + relative +
                             "\" ohne absoluten Pfad; veltra lädt Erweiterungen nur aus einem Ordner, der mit / beginnt.\n");
        EXPECT_TRUE(takeLog().isEmpty());
    }
}

TEST_F(HostTest, EachLibraryRunsItsOwnStartUpSideBySide) {
    // Two libraries loaded in one process and called alternately.
    TPluginLoader classic("libveltra_testplugin_classic.so", TESTPLUGIN_DIR);
    TPluginLoader tavex("libveltra_testplugin_tavex.so", TESTPLUGIN_DIR);
    QByteArray a0 = "x", a1 = "state";
    char* argv[] = {a0.data(), a1.data()};
    EXPECT_EQ(classic.CallPluginCommand(2, argv), 0);
    EXPECT_EQ(tavex.CallPluginCommand(2, argv), 0);
    EXPECT_EQ(classic.CallPluginCommand(2, argv), 0);
    // Each line ends with its own library's name, and classic's values are the same before and
    // after tavex ran, so the two start-ups kept separate state.
    EXPECT_EQ(takeLog(), QStringList({"state|classic|True|;|testplugin_classic", "state|tavex|True,ja,Wahr,+|;|testplugin_tavex",
                                      "state|classic|True|;|testplugin_classic"}));
}

TEST_F(HostTest, CommandLineLoadsTheLibraryThatOwnsTheCommand) {
    // An installation: the host with a "timetable library" beside it.
    const QString inst = tempDir() + "/installation";
    QDir().mkpath(inst);
    // Files from an earlier run go first, as QFile::copy will not overwrite.
    QFile::remove(inst + "/veltra");
    QFile::remove(inst + "/libhoravia.so");
    ASSERT_TRUE(QFile::copy(VELTRA_BIN_DIR "/veltra", inst + "/veltra"));
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", inst + "/libhoravia.so"));
    // Returns the exit code; a null err skips reading standard error.
    auto run = [&](const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.start(inst + "/veltra", args);
        p.waitForFinished(60000);
        if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    // "plan" belongs to libhoravia.so beside the host; the log shows the command and its arguments
    // with the umlaut intact.
    EXPECT_EQ(run({"plan", "export", QString::fromUtf8("Müller")}), 0);
    EXPECT_EQ(takeLog(), QStringList{QString::fromUtf8("PluginCommand|plan|export|Müller")});
    EXPECT_EQ(run({"plan", "fail"}), 1);
    QString err;
    EXPECT_EQ(run({"eq10", "export"}, &err), 1);
    // libtavex.so is not installed. The second folder is ../lib/<multiarch>/veltra seen from inst,
    // and since inst is tempDir()/installation, that is tempDir()/lib/….
    EXPECT_EQ(err.trimmed(), "Die Bibliothek libtavex.so wurde weder in " + inst + " noch in " + tempDir() +
                                 "/lib/" VELTRA_MULTIARCH "/veltra gefunden.");
    // An unknown command ends with 2, a missing library with 1.
    EXPECT_EQ(run({"unbekannt"}, &err), 2);
    EXPECT_TRUE(err.startsWith(QString::fromUtf8("Unbekannter Befehl \"unbekannt\".")));
    EXPECT_EQ(run({"--help"}), 0);
}

// Where the program looks for a plug-in: beside itself (a development build),
// then in the folder an installation puts them in, ../lib/<multiarch>/veltra;
// VELTRA_PLUGIN_DIR replaces both. The two test flavours tell the copies apart.
TEST_F(HostTest, PluginsComeFromBesideTheHostOrTheInstalledFolderOrTheNamedOne) {
    const QString root = tempDir() + "/wurzel";
    // installed is ../lib/<multiarch>/veltra seen from bin, where the host copy runs.
    const QString bin = root + "/usr/bin", installed = root + "/usr/lib/" VELTRA_MULTIARCH "/veltra";
    const QString named = tempDir() + "/benannt", empty = tempDir() + "/leer";
    // In the empty-folder case both default folders hold a copy, so its failure shows
    // VELTRA_PLUGIN_DIR is searched alone; "nowhere" names both default folders.
    struct Case {
        const char* Name;
        bool Beside, Installed;
        QString PluginDir;  // VELTRA_PLUGIN_DIR; empty: unset
        int Code;
        QString Result;  // the flavour that ran, or the message
    } cases[] = {
        {"beside the host first", true, true, {}, 0, "testplugin_classic"},
        {"the installed folder", false, true, {}, 0, "testplugin_tavex"},
        {"the named folder only", false, true, named, 0, "testplugin_classic"},
        {"the named folder, empty", true, true, empty, 1,
         "Die Bibliothek " + empty + "/libhoravia.so wurde nicht gefunden."},
        {"nowhere", false, false, {}, 1,
         "Die Bibliothek libhoravia.so wurde weder in " + bin + " noch in " + installed + " gefunden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case rebuilds the three trees, so no copy from one case is found in the next.
        for (const QString& dir : {root, named, empty}) QDir(dir).removeRecursively();
        for (const QString& dir : {bin, installed, named, empty}) ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QFile::copy(VELTRA_BIN_DIR "/veltra", bin + "/veltra"));
        // The named folder always holds classic; the flavour that logs tells where the host
        // looked.
        ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", named + "/libhoravia.so"));
        if (c.Beside) {
            ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", bin + "/libhoravia.so"));
        }
        if (c.Installed) {
            ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_tavex.so", installed + "/libhoravia.so"));
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("VELTRA_PLUGIN_DIR");
        // An empty PluginDir leaves the variable unset rather than set to "".
        if (!c.PluginDir.isEmpty()) env.insert("VELTRA_PLUGIN_DIR", c.PluginDir);
        p.setProcessEnvironment(env);
        p.start(bin + "/veltra", {"plan", "state"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.Code);
        const QStringList log = takeLog();
        if (c.Code == 0) {
            ASSERT_EQ(log.size(), 1);
            // The plug-in's last log field is its flavour's name, the case's Result.
            EXPECT_EQ(log[0].section('|', -1), c.Result);
        } else {
            EXPECT_TRUE(log.isEmpty());
            EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).trimmed(), c.Result);
        }
    }
}

// The window loads its plug-ins when the program opens it; the status bar says
// from where, and which did not load.
TEST_F(HostTest, TheStatusBarNamesThePluginFolderAndWhatDidNotLoad) {
    const QString dir = tempDir() + "/erweiterungen";
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    // libzareduvad.so and libhoravia.so are present and libtavex.so is not, so exactly that one is
    // named as not loaded.
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", dir + "/libzareduvad.so"));
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_tavex.so", dir + "/libhoravia.so"));
    // Set only around LoadPlugins and removed after it, so later tests and their windows see no
    // plug-in folder.
    qputenv("VELTRA_PLUGIN_DIR", QFile::encodeName(dir));
    THostWindow w;
    w.show();  // as the program does: the window first, then the libraries
    w.LoadPlugins();
    qunsetenv("VELTRA_PLUGIN_DIR");
    // Lets pending events run before the status bar is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.statusBar()->currentMessage(), "Erweiterungen aus " + dir + "; nicht geladen: libtavex.so");
    if (!qEnvironmentVariableIsEmpty("VELTRA_SCREENSHOTS"))
        w.grab().save(qEnvironmentVariable("VELTRA_SCREENSHOTS") + "/host_erweiterungen.png");
}

TEST_F(HostTest, WindowFieldsPersistAndAMissingPluginIsReported) {
    {
        // This window is destroyed at the closing brace; the second one reads each field back, so
        // the values must reach storage by the time the first is gone.
        THostWindow w;
        EXPECT_EQ(w.windowTitle(), "Veltra");
        w.edtDatenbank->setText("Data Source=/tmp/schule.db");
        w.edtIntern->setText("Data Source=/tmp/intern.db");
        w.edtGruppenDir->setText("/tmp/gruppe");
        w.edtSchulnr->setValue(123456);
        w.edtPlandatei->setText("/tmp/plan.wpl");
        w.edtKlasse->setText("5a");
        w.show();
        w.grab().save(tempDir() + "/host.png");
        if (!qEnvironmentVariableIsEmpty("VELTRA_SCREENSHOTS"))
            w.grab().save(qEnvironmentVariable("VELTRA_SCREENSHOTS") + "/host.png");
    }
    THostWindow w;
    EXPECT_EQ(w.edtDatenbank->text(), "Data Source=/tmp/schule.db");
    EXPECT_EQ(w.edtIntern->text(), "Data Source=/tmp/intern.db");
    EXPECT_EQ(w.edtGruppenDir->text(), "/tmp/gruppe");
    EXPECT_EQ(w.edtSchulnr->value(), 123456);
    EXPECT_EQ(w.edtPlandatei->text(), "/tmp/plan.wpl");
    EXPECT_EQ(w.edtKlasse->text(), "5a");
    // The test binary's folder holds no plug-ins.
    FakeDialogs fake;
    // No libtavex.so lies beside the test binary, so EQ10 shows one error dialog, which
    // FakeDialogs catches.
    w.btnEQ10->click();
    ASSERT_EQ(fake.shown.size(), 1);
    EXPECT_TRUE(fake.shown[0].text.startsWith("Die Bibliothek libtavex.so wurde weder in " + QCoreApplication::applicationDirPath()))
        << fake.shown[0].text.toStdString();
    EXPECT_EQ(fake.shown[0].type, TMsgDlgType::mtError);
}

// Tab visits every field and button once, in reading order: top to bottom, and
// left to right within a line (a field before its "…" button).
TEST_F(HostTest, TabWalksTheWindowTopToBottom) {
    THostWindow w;
    w.show();
    // Makes the window active and puts the focus in the first field, so Tab moves within this
    // window.
    QApplication::setActiveWindow(&w);
    w.edtDatenbank->setFocus();
    QCoreApplication::processEvents();
    QList<QWidget*> seen;
    // At most 12 steps: 11 stops plus one to see the focus return to the first field, where the
    // walk ends.
    for (int i = 0; i < 12; ++i) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        if (!seen.isEmpty() && f == seen.front()) break;
        seen << f;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    const QList<QWidget*> expectedFirst{w.edtDatenbank, w.edtIntern, w.edtGruppenDir};
    QStringList names;
    for (QWidget* f : seen) names << QString::fromLatin1(f->metaObject()->className()) + " " + f->objectName();
    ASSERT_EQ(seen.size(), 11) << names.join(", ").toStdString();  // six fields, two "…" buttons, three buttons
    EXPECT_EQ(seen.mid(0, 3), expectedFirst);
    for (int i = 1; i < seen.size(); ++i) {
        const QRect a(seen[i - 1]->mapTo(&w, QPoint(0, 0)), seen[i - 1]->size());
        const QRect b(seen[i]->mapTo(&w, QPoint(0, 0)), seen[i]->size());
        // Same line means b's vertical centre lies within a's height; then b must lie further
        // right, otherwise lower. For example, a field spanning y 10 to 30 and a "…" button
        // centred at y 20 count as one line.
        const bool sameLine = b.center().y() >= a.top() && b.center().y() <= a.bottom();
        EXPECT_TRUE(sameLine ? b.left() > a.left() : b.top() > a.top())
            << i << ": " << seen[i - 1]->metaObject()->className() << " " << seen[i - 1]->objectName().toStdString()
            << " -> " << seen[i]->metaObject()->className() << " " << seen[i]->objectName().toStdString();
    }
}

TEST_F(HostTest, DemoCommandPointsTheHostWindowAtTheInstallation) {
    const QString dir = tempDir() + "/demo";
    QProcess p;
    p.start(VELTRA_BIN_DIR "/veltra", {"demo", "--install", "--host", "--dir", dir, "--pupils", "40"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // A new window reads what the demo command stored.
    THostWindow w;
    EXPECT_EQ(w.edtDatenbank->text(), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir + "/veltra.db");
    EXPECT_TRUE(w.edtIntern->text().endsWith("Data Source=" + dir + "/intern.db"));
    EXPECT_EQ(w.edtGruppenDir->text(), dir + "/gruppe");
    EXPECT_GT(w.edtSchulnr->value(), 0);
    EXPECT_FALSE(w.edtKlasse->text().isEmpty());
    EXPECT_EQ(w.edtPlandatei->text(), dir + "/stundenplan.wpl");
    EXPECT_TRUE(QFileInfo(w.edtPlandatei->text()).isFile());

    // "Stundenplan" with the real library: the class's week, stepping on,
    // Ctrl+click into the teacher's plan and back.
    TPluginLoader loader(QStringLiteral("libhoravia.so"), QStringLiteral(VELTRA_BIN_DIR));
    loader.CallKlassenPlanZeigen(w.edtPlandatei->text(), w.edtKlasse->text(), true);
    // Finds the visible plan windows by class name through inherits().
    auto planWindows = [] {
        QList<QWidget*> found;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->inherits("TPlanDlg") && t->isVisible()) found << t;
        return found;
    };
    ASSERT_EQ(planWindows().size(), 1);
    QWidget* klasse = planWindows()[0];
    auto* shown = klasse->findChild<QLineEdit*>(QStringLiteral("JvComboEdit1"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text().trimmed(), w.edtKlasse->text());
    auto* grid = klasse->findChild<QTableWidget*>(QStringLiteral("PlanGrid"));
    ASSERT_TRUE(grid);
    QWidget* navigator = klasse->findChild<QWidget*>(QStringLiteral("WplNavigator1"));
    ASSERT_TRUE(navigator);
    QList<QAbstractButton*> buttons = navigator->findChildren<QAbstractButton*>();
    ASSERT_GE(buttons.size(), 4);
    // Sorted by x, so the visible buttons stand in order. The plan navigator is 101 wide, so they
    // are at 0, 25, 50 and 75, and the first visible one past 40 is the third, Next.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    const QString first = shown->text();
    QAbstractButton* next = nullptr;
    for (QAbstractButton* b : buttons)
        if (b->isVisible() && b->x() > 40 && !next) next = b;  // first, prior, next, last: the third
    ASSERT_TRUE(next);
    QTest::mouseClick(next, Qt::LeftButton);
    // Next shows another class.
    EXPECT_NE(shown->text(), first);
    // Ctrl+click on the first lesson of the week leads to its teacher.
    int row = 1, col = 1;
    // Starts at row 1 and column 1 and takes the first non-empty cell row by row; if there is
    // none, row ends at rowCount and the ASSERT stops.
    for (; row < grid->rowCount(); ++row) {
        col = 1;
        while (col < grid->columnCount() && grid->model()->index(row, col).data().toString().trimmed().isEmpty()) ++col;
        if (col < grid->columnCount()) break;
    }
    ASSERT_LT(row, grid->rowCount());
    const QString lesson = grid->model()->index(row, col).data().toString().trimmed();
    // A click with Ctrl held on that cell opens its teacher's plan as a second window.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, grid->visualRect(grid->model()->index(row, col)).center());
    ASSERT_EQ(planWindows().size(), 2);
    QWidget* lehrer = planWindows()[0] == klasse ? planWindows()[1] : planWindows()[0];
    EXPECT_EQ(lehrer->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "Lehrerplan:");
    // The lesson's text begins with the teacher's abbreviation shown in the new window.
    EXPECT_TRUE(lesson.startsWith(lehrer->findChild<QLineEdit*>(QStringLiteral("JvComboEdit1"))->text().trimmed()))
        << lesson.toStdString();
    if (!qEnvironmentVariableIsEmpty("VELTRA_SCREENSHOT_DIR")) {
        klasse->grab().save(qEnvironmentVariable("VELTRA_SCREENSHOT_DIR") + "/host_klassenplan.png");
        lehrer->grab().save(qEnvironmentVariable("VELTRA_SCREENSHOT_DIR") + "/host_lehrerplan.png");
    }
    // The host ends as it does for the user: on the way out the library frees
    // its plan windows while the application still runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    EXPECT_TRUE(planWindows().isEmpty());
}

// Without any display the window cannot open: a German message that names the
// way out instead of Qt's English abort; the batch commands still run.
TEST_F(HostTest, WithoutADisplayTheWindowSaysSoInGermanAndCommandsStillRun) {
    auto run = [](const QStringList& args, QString* err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three variables that can name a display are removed.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(VELTRA_BIN_DIR "/veltra", args);
        p.waitForFinished(60000);
        *err = QString::fromUtf8(p.readAllStandardError());
        // A crash counts as -1, so it can never pass for code 2.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    // No arguments opens the main window, which ends with 2 and the message.
    EXPECT_EQ(run({}, &err), 2);
    EXPECT_EQ(err, QString::fromUtf8("Das Hauptfenster von Veltra braucht einen Bildschirm, es ist aber keiner eingestellt "
                                     "(DISPLAY, WAYLAND_DISPLAY und QT_QPA_PLATFORM sind leer).\n"
                                     "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie.\n"));
    // --help needs no display and writes nothing to standard error.
    EXPECT_EQ(run({"--help"}, &err), 0);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

// A display that is named but cannot be used (a closed "ssh -X", a cron job,
// a mistyped platform) never stops a batch command; a window says in German
// that it cannot open and ends with the code of a window without display.
TEST_F(HostTest, AnUnusableDisplayStopsOnlyTheWindows) {
    const QString dir = tempDir() + "/ohne_bildschirm";
    QDir(dir).removeRecursively();
    struct Setting {
        const char* Name;
        QStringList Set;  // NAME=VALUE; the other display variables are removed
        QString Said;
    } settings[] = {
        {"DISPLAY", {"DISPLAY=:97"}, "DISPLAY=:97"},
        {"WAYLAND_DISPLAY", {"WAYLAND_DISPLAY=nirgends"}, "WAYLAND_DISPLAY=nirgends"},
        {"QT_QPA_PLATFORM", {"QT_QPA_PLATFORM=bogus"}, "QT_QPA_PLATFORM=bogus"},
        // Platforms that start without a screen and would abort at the first window.
        {"linuxfb", {"QT_QPA_PLATFORM=linuxfb:fb=/dev/gibtsnicht"}, "QT_QPA_PLATFORM=linuxfb:fb=/dev/gibtsnicht"},
        {"eglfs", {"QT_QPA_PLATFORM=eglfs"}, "QT_QPA_PLATFORM=eglfs"},
    };
    // The demo files are made once, under the first setting, and reused by the others.
    bool first = true;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.Name);
        auto run = [&](const QStringList& args, QString* err) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
            // section('=', 1) takes everything after the first '=', so
            // "QT_QPA_PLATFORM=linuxfb:fb=/dev/gibtsnicht" sets the variable to
            // "linuxfb:fb=/dev/gibtsnicht".
            for (const QString& set : s.Set) env.insert(set.section('=', 0, 0), set.section('=', 1));
            p.setProcessEnvironment(env);
            p.start(VELTRA_BIN_DIR "/veltra", args);
            p.waitForFinished(120000);
            *err = QString::fromUtf8(p.readAllStandardError());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QString err;
        if (first) {
            ASSERT_EQ(run({"demo", "--dir", dir, "--pupils", "9"}, &err), 0) << err.toStdString();
            first = false;
        }
        const QString plan = dir + "/stundenplan.wpl", png = dir + "/plan_" + s.Name + ".png";
        // info and show with --png need no display and must succeed under every setting.
        EXPECT_EQ(run({"plan", "info", plan}, &err), 0) << err.toStdString();
        EXPECT_EQ(run({"plan", "show", plan, "--class", "05a", "--png", png}, &err), 0) << err.toStdString();
        EXPECT_TRUE(QFileInfo(png).isFile());
        // The main window ends with 2, and its message names the setting.
        EXPECT_EQ(run({}, &err), 2);
        EXPECT_EQ(err, QString::fromUtf8("Das Hauptfenster von Veltra braucht einen Bildschirm, aber die eingestellte Anzeige (%1) "
                                         "lässt sich nicht öffnen.\n"
                                         "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie.\n")
                           .arg(s.Said));
        // Without --png, plan show opens a window and fails the same way.
        EXPECT_EQ(run({"plan", "show", plan, "--class", "05a"}, &err), 2);
        EXPECT_TRUE(err.startsWith(QString::fromUtf8("Das Planfenster braucht einen Bildschirm"))) << err.toStdString();
    }
}

// Without Qt's platform plug-ins (a broken installation) no job aborts: the
// window and the batch commands each say in German what is missing.
TEST_F(HostTest, WithoutQtsPlatformsEveryJobEndsInAGermanMessage) {
    // unshare -m gives the child its own mount namespace, where an empty folder is bound over Qt's
    // platform plug-ins without touching the rest of the system.
    if (::geteuid() != 0) GTEST_SKIP() << "hides Qt's platform plug-ins with a mount of its own (root)";
    const QString empty = tempDir() + "/keine_plattformen";
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
    auto run = [&](const QStringList& args, QString* err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        env.insert("DISPLAY", ":97");
        p.setProcessEnvironment(env);
        // In the script "sh" is $0, empty is $1 and platforms is $2; after the bind, shift 2
        // leaves veltra and its arguments, which exec runs.
        p.start("unshare", QStringList{"-m", "sh", "-c", R"(mount --bind "$1" "$2" && shift 2 && exec "$@")", "sh", empty, platforms,
                                       VELTRA_BIN_DIR "/veltra"} + args);
        p.waitForFinished(60000);
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    // Without the platforms even --help fails, with 2, naming the offscreen platform it cannot
    // load.
    EXPECT_EQ(run({"--help"}, &err), 2);
    EXPECT_EQ(err, QString::fromUtf8("Die Befehle für die Stapelverarbeitung laufen auf Qts Anzeige ohne Bildschirm (offscreen), "
                                     "die sich nicht laden lässt; sie gehört zum Paket libqt6gui6.\n"));
    // DISPLAY=:97 still names a display, so the main window reports it as unusable.
    EXPECT_EQ(run({}, &err), 2);
    EXPECT_TRUE(err.startsWith(QString::fromUtf8("Das Hauptfenster von Veltra braucht einen Bildschirm, aber die eingestellte "
                                                 "Anzeige (DISPLAY=:97) lässt sich nicht öffnen.\n")))
        << err.toStdString();
}

// An X server that refuses the connection: libxcb's own English complaint does
// not come before (or instead of) the German message.
TEST_F(HostTest, AnXServerThatRefusesTheWindowIsReportedInGermanOnly) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xauth").isEmpty())
        GTEST_SKIP() << "Xvfb and xauth are not installed";
    int display = 140;
    // Takes the first display number from 140 up that has neither a lock file nor a socket, so no
    // running X server is hit.
    while (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(display)) || QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(display)))
        ++display;
    const QString name = QString(":%1").arg(display), cookies = tempDir() + "/xauth-" + QString::number(display);
    QProcess xauth;
    // Writes a cookie for that display into a private file; Xvfb, started with -auth, accepts only
    // clients that present it.
    xauth.start("xauth", {"-q", "-f", cookies, "add", name, ".", "00112233445566778899aabbccddeeff"});
    ASSERT_TRUE(xauth.waitForFinished(10000));
    ASSERT_EQ(xauth.exitCode(), 0) << xauth.readAllStandardError().toStdString();
    QProcess server;
    server.start("Xvfb", {name, "-auth", cookies, "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted());
    // Waits up to 100 × 100 ms = 10 s for the server's socket to appear.
    for (int i = 0; i < 100 && !QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(display)); ++i) QThread::msleep(100);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* unset : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(unset));
    env.insert("DISPLAY", name);
    // XAUTHORITY names a file that does not exist, so veltra has no cookie to offer and the server
    // refuses it.
    env.insert("XAUTHORITY", tempDir() + "/keine-xauth");
    p.setProcessEnvironment(env);
    p.start(VELTRA_BIN_DIR "/veltra", QStringList{});
    p.waitForFinished(60000);
    server.terminate();
    server.waitForFinished(10000);
    EXPECT_EQ(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, 2);
    // Comparing the whole standard error shows nothing, English or otherwise, comes before the
    // German text.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              QString::fromUtf8("Das Hauptfenster von Veltra braucht einen Bildschirm, aber die eingestellte Anzeige (DISPLAY=%1) "
                                "lässt sich nicht öffnen.\n"
                                "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie.\n")
                  .arg(name));
}

// Loading the conference library and exporting a table write nothing to the
// settings store: a store that is read-only or full stops no command that
// saves no settings.
TEST_F(HostTest, ASettingsStoreThatCannotBeWrittenStopsNoExport) {
    const QString demo = tempDir() + "/speicher_demo", store = tempDir() + "/speicher";
    QDir(demo).removeRecursively();
    // QString() is null, so VELTRA_PLUGIN_DIR stays unset.
    const RunResult made = veltraWith(QString(), {"demo", "--dir", demo, "--pupils", "9"});
    ASSERT_EQ(made.Code, 0) << made.Err.toStdString();
    const bool root = ::geteuid() == 0;  // permission bits do not stop root: a mount of its own does
    // A small store such as an earlier run leaves; the last check compares it byte for byte.
    const QByteArray earlier = R"({"HKEY_CURRENT_USER": {"keys": {"Software": {"keys": {}, "values": {}}}, "values": {}}})";
    // In "full", dd tries to write 8 × 4 KB = 32 KB into a 16 KB tmpfs and so fills it; "true"
    // makes the block succeed although dd fails.
    struct Case {
        const char* Name;
        bool WithStore;
        const char* Mount;  // as root, run in a mount namespace of its own after this line ($1: the store's folder)
    } cases[] = {
        {"read-only, no store yet", false, R"(mount --bind "$1" "$1" && mount -o remount,ro,bind "$1")"},
        {"read-only, a store of an earlier run", true, R"(mount --bind "$1" "$1" && mount -o remount,ro,bind "$1")"},
        {"full", false, R"(mount -t tmpfs -o size=16k tmpfs "$1" && { dd if=/dev/zero of="$1/voll" bs=4k count=8 2>/dev/null; true; })"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Mounting a tmpfs needs root, so "full" is skipped for other users.
        const bool full = QByteArray(c.Name) == "full";
        if (full && !root) continue;
        QDir(store).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(store));
        if (c.WithStore) writeFile(store + "/registry.json", earlier);
        // &c - cases is the case index, 0 to 2, so each case writes its own CSV.
        const QString out = demo + "/konferenz_" + QString::number(&c - cases) + ".csv";
        const QStringList args{"conference", "export", "--db", "Data Source=" + demo + "/veltra.db", "--intern",
                               "Data Source=" + demo + "/intern.db", "--school", "156789", "--class", "05a",
                               "--section", "2024/25.2", "--format", "csv", "--out", out};
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // VELTRA_REGISTRY puts the settings store in the prepared folder.
        env.insert("VELTRA_REGISTRY", store + "/registry.json");
        env.remove("VELTRA_PLUGIN_DIR");
        p.setProcessEnvironment(env);
        if (root) {
            // "sh" is $0 and store is $1 for the mount line; shift then leaves veltra and its
            // arguments for exec.
            p.start("unshare", QStringList{"-m", "sh", "-c", QString::fromUtf8(c.Mount) + " && shift && exec \"$@\"", "sh", store,
                                           VELTRA_BIN_DIR "/veltra"} + args);
        } else {
            // Without root the store file becomes read-only and the folder loses its write bit;
            // with no store yet, setPermissions on the missing file changes nothing.
            QFile::setPermissions(store + "/registry.json", QFileDevice::ReadOwner);
            QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            p.start(VELTRA_BIN_DIR "/veltra", args);
        }
        ASSERT_TRUE(p.waitForFinished(60000));
        // Write permission comes back, so the next case and the cleanup can delete the folder.
        QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), "");
        // The export was written.
        EXPECT_TRUE(readFile(out).startsWith("Name,")) << out.toStdString();
        // No store appears where there was none, and an existing one stays unchanged.
        EXPECT_EQ(QFileInfo::exists(store + "/registry.json"), c.WithStore);
        if (c.WithStore) {
            EXPECT_EQ(readFile(store + "/registry.json"), earlier);
        }
    }
}

// Qt's own buttons and dialogs speak German, like the rest of the program.
TEST_F(HostTest, QtsOwnTextsAreGermanAfterTheSetUp) {
    // On failure the message shows which folder was searched.
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance())) << QtTranslationsDir().toStdString();
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QString::fromUtf8("Speichern"));
    // The QFileDialog context looks the text up in Qt's own German catalogue.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("Suchen in:"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Directory:"), QString::fromUtf8("Verzeichnis:"));
}

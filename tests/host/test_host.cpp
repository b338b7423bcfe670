#include "FakeDialogs.h"
#include "Exceptions.h"
#include "HostWindow.h"
#include "PluginLoader.h"
#include "QtTranslations.h"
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
#include <QTimer>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {
QString logFile() { return tempDir() + "/plugin.log"; }

QStringList takeLog() {
    QFile f(logFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    f.close();
    f.remove();
    return lines;
}

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshRegistry();
        qputenv("VELTRA_TESTPLUGIN_LOG", QFile::encodeName(logFile()));
        takeLog();
    }
};
}  // namespace

TEST_F(HostTest, LoaderPassesUtf16StringsToTheEntries) {
    TPluginLoader loader("libveltra_testplugin_classic.so", TESTPLUGIN_DIR);
    const QString odd = QString::fromUtf8("Grüße 😀 ß");
    loader.CallZareduvadDialog("Data Source=/x/schule.db", odd, "", 4711);
    loader.CallKlassenPlanZeigen("/pläne/plan.wpl", "5a", true);
    EXPECT_EQ(takeLog(), QStringList({"ZareduvadDialog|Data Source=/x/schule.db|" + odd + "||4711",
                                      QString::fromUtf8("KlassenPlanZeigen|/pläne/plan.wpl|5a|1")}));
}

TEST_F(HostTest, MissingLibraryOrEntryGiveGermanMessages) {
    TPluginLoader loader("libveltra_testplugin_classic.so", TESTPLUGIN_DIR);
    try {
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
    writeFile(tempDir() + "/libkaputt.so", "kein ELF");
    TPluginLoader broken("libkaputt.so", tempDir());
    try {
        broken.Load();
        FAIL() << "expected an exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Die Bibliothek " + tempDir() + "/libkaputt.so kann nicht geladen werden:"));
    }
}

TEST_F(HostTest, EachLibraryRunsItsOwnStartUpSideBySide) {
    TPluginLoader classic("libveltra_testplugin_classic.so", TESTPLUGIN_DIR);
    TPluginLoader tavex("libveltra_testplugin_tavex.so", TESTPLUGIN_DIR);
    QByteArray a0 = "x", a1 = "state";
    char* argv[] = {a0.data(), a1.data()};
    EXPECT_EQ(classic.CallPluginCommand(2, argv), 0);
    EXPECT_EQ(tavex.CallPluginCommand(2, argv), 0);
    EXPECT_EQ(classic.CallPluginCommand(2, argv), 0);
    EXPECT_EQ(takeLog(), QStringList({"state|classic|True|;|testplugin_classic", "state|tavex|True,ja,Wahr,+|;|testplugin_tavex",
                                      "state|classic|True|;|testplugin_classic"}));
}

TEST_F(HostTest, CommandLineLoadsTheLibraryThatOwnsTheCommand) {
    // An installation: the host with a "timetable library" beside it.
    const QString inst = tempDir() + "/installation";
    QDir().mkpath(inst);
    QFile::remove(inst + "/veltra");
    QFile::remove(inst + "/libhoravia.so");
    ASSERT_TRUE(QFile::copy(VELTRA_BIN_DIR "/veltra", inst + "/veltra"));
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", inst + "/libhoravia.so"));
    auto run = [&](const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.start(inst + "/veltra", args);
        p.waitForFinished(60000);
        if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    EXPECT_EQ(run({"plan", "export", QString::fromUtf8("Müller")}), 0);
    EXPECT_EQ(takeLog(), QStringList{QString::fromUtf8("PluginCommand|plan|export|Müller")});
    EXPECT_EQ(run({"plan", "fail"}), 1);
    QString err;
    EXPECT_EQ(run({"eq10", "export"}, &err), 1);
    EXPECT_EQ(err.trimmed(), "Die Bibliothek libtavex.so wurde weder in " + inst + " noch in " + tempDir() +
                                 "/lib/" VELTRA_MULTIARCH "/veltra gefunden.");
    EXPECT_EQ(run({"unbekannt"}, &err), 2);
    EXPECT_TRUE(err.startsWith(QString::fromUtf8("Unbekannter Befehl \"unbekannt\".")));
    EXPECT_EQ(run({"--help"}), 0);
}

// Where the program looks for a plug-in: beside itself (a development build),
// then in the folder an installation puts them in, ../lib/<multiarch>/veltra;
// VELTRA_PLUGIN_DIR replaces both. The two test flavours tell the copies apart.
TEST_F(HostTest, PluginsComeFromBesideTheHostOrTheInstalledFolderOrTheNamedOne) {
    const QString root = tempDir() + "/wurzel";
    const QString bin = root + "/usr/bin", installed = root + "/usr/lib/" VELTRA_MULTIARCH "/veltra";
    const QString named = tempDir() + "/benannt", empty = tempDir() + "/leer";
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
        for (const QString& dir : {root, named, empty}) QDir(dir).removeRecursively();
        for (const QString& dir : {bin, installed, named, empty}) ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QFile::copy(VELTRA_BIN_DIR "/veltra", bin + "/veltra"));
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
        if (!c.PluginDir.isEmpty()) env.insert("VELTRA_PLUGIN_DIR", c.PluginDir);
        p.setProcessEnvironment(env);
        p.start(bin + "/veltra", {"plan", "state"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.Code);
        const QStringList log = takeLog();
        if (c.Code == 0) {
            ASSERT_EQ(log.size(), 1);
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
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_classic.so", dir + "/libzareduvad.so"));
    ASSERT_TRUE(QFile::copy(TESTPLUGIN_DIR "/libveltra_testplugin_tavex.so", dir + "/libhoravia.so"));
    qputenv("VELTRA_PLUGIN_DIR", QFile::encodeName(dir));
    THostWindow w;
    w.show();  // as the program does: the window first, then the libraries
    w.LoadPlugins();
    qunsetenv("VELTRA_PLUGIN_DIR");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.statusBar()->currentMessage(), "Erweiterungen aus " + dir + "; nicht geladen: libtavex.so");
    if (!qEnvironmentVariableIsEmpty("VELTRA_SCREENSHOTS"))
        w.grab().save(qEnvironmentVariable("VELTRA_SCREENSHOTS") + "/host_erweiterungen.png");
}

TEST_F(HostTest, WindowFieldsPersistAndAMissingPluginIsReported) {
    {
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
    QApplication::setActiveWindow(&w);
    w.edtDatenbank->setFocus();
    QCoreApplication::processEvents();
    QList<QWidget*> seen;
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
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    const QString first = shown->text();
    QAbstractButton* next = nullptr;
    for (QAbstractButton* b : buttons)
        if (b->isVisible() && b->x() > 40 && !next) next = b;  // first, prior, next, last: the third
    ASSERT_TRUE(next);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_NE(shown->text(), first);
    // Ctrl+click on the first lesson of the week leads to its teacher.
    int row = 1, col = 1;
    for (; row < grid->rowCount(); ++row) {
        col = 1;
        while (col < grid->columnCount() && grid->model()->index(row, col).data().toString().trimmed().isEmpty()) ++col;
        if (col < grid->columnCount()) break;
    }
    ASSERT_LT(row, grid->rowCount());
    const QString lesson = grid->model()->index(row, col).data().toString().trimmed();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, grid->visualRect(grid->model()->index(row, col)).center());
    ASSERT_EQ(planWindows().size(), 2);
    QWidget* lehrer = planWindows()[0] == klasse ? planWindows()[1] : planWindows()[0];
    EXPECT_EQ(lehrer->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "Lehrerplan:");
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
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.start(VELTRA_BIN_DIR "/veltra", args);
        p.waitForFinished(60000);
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    EXPECT_EQ(run({}, &err), 2);
    EXPECT_EQ(err, QString::fromUtf8("Das Hauptfenster von Veltra braucht einen Bildschirm, es ist aber keiner eingestellt "
                                     "(DISPLAY, WAYLAND_DISPLAY und QT_QPA_PLATFORM sind leer).\n"
                                     "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie.\n"));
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
    };
    bool first = true;
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.Name);
        auto run = [&](const QStringList& args, QString* err) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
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
        EXPECT_EQ(run({"plan", "info", plan}, &err), 0) << err.toStdString();
        EXPECT_EQ(run({"plan", "show", plan, "--class", "05a", "--png", png}, &err), 0) << err.toStdString();
        EXPECT_TRUE(QFileInfo(png).isFile());
        EXPECT_EQ(run({}, &err), 2);
        EXPECT_EQ(err, QString::fromUtf8("Das Hauptfenster von Veltra braucht einen Bildschirm, aber die eingestellte Anzeige (%1) "
                                         "lässt sich nicht öffnen.\n"
                                         "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie.\n")
                           .arg(s.Said));
        EXPECT_EQ(run({"plan", "show", plan, "--class", "05a"}, &err), 2);
        EXPECT_TRUE(err.startsWith(QString::fromUtf8("Das Planfenster braucht einen Bildschirm"))) << err.toStdString();
    }
}

// Qt's own buttons and dialogs speak German, like the rest of the program.
TEST_F(HostTest, QtsOwnTextsAreGermanAfterTheSetUp) {
    ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance())) << QtTranslationsDir().toStdString();
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Abbrechen"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QString::fromUtf8("Speichern"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("Suchen in:"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Directory:"), QString::fromUtf8("Verzeichnis:"));
}

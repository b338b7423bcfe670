// Version comparison, address normalisation, the information component and window.
#include "FakeDialogs.h"
#include "Exceptions.h"
#include "InfoDialog.h"
#include "InfoTestSupport.h"
#include "KvUtils.h"
#include "TestHttpServer.h"
#include "VersionInfo.h"
#include "frmDownload.h"
#include "frmInfo.h"
#include "uCheckVersion.h"
#include "ui_frmInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace info_test;

namespace {
// Result of one comparison; Raises stands for an EConvertError.
enum Outcome { Newer, NotNewer, Raises };

// One table row: the server's version text, the program's own version, and the expected outcome in
// each flavor.
struct VersionCase {
    const char* server;
    const char* own;
    Outcome classic;
    Outcome tavex;
};

// Maps IsNewerVersionThan's result, or its EConvertError, onto Outcome so the table can expect an
// exception like any other result. Other exceptions still escape and fail the test.
Outcome compare(const QString& server, const QString& own, TKvUtilsFlavor flavor) {
    try {
        return IsNewerVersionThan(server, own, flavor) ? Newer : NotNewer;
    } catch (const EConvertError&) {
        return Raises;
    }
}
}  // namespace

TEST(IsNewerVersion, ComparesFourNumbersInBothBuilds) {
    const VersionCase cases[] = {
        {"2.0.0.0", "1.9.9.9", Newer, Newer},
        {"1.2.20.40", "1.2.20.40", NotNewer, NotNewer},
        {"1.2.3.10", "1.2.10.3", NotNewer, NotNewer},  // numbers, not text
        {"1.2.20.41", "1.2.20.40", Newer, Newer},
        {"  1.3.0.0 \r", "1.2.20.40", Newer, Newer},   // trimmed
        {"1.2.20", "1.2.20.40", Raises, Raises},       // three numbers only
        {"1.2.x.4", "1.0.0.0", Raises, Raises},
        {"70000.0.0.0", "1.0.0.0", Raises, Newer},     // 16 bits only outside Tavex
        {"", "1.0.0.0", Raises, NotNewer},
    };
    // Each failure message names the flavor and both versions, so the failing row can be found.
    for (const VersionCase& c : cases) {
        EXPECT_EQ(compare(c.server, c.own, TKvUtilsFlavor::Classic), c.classic) << "classic: " << c.server << " vs " << c.own;
        EXPECT_EQ(compare(c.server, c.own, TKvUtilsFlavor::Tavex), c.tavex) << "tavex: " << c.server << " vs " << c.own;
    }
}

TEST(IsNewerVersion, ComparesWithTheFileVersionCompiledIntoThisBinary) {
    // IsNewerVersion fills this with the file version compiled into this program; the later calls
    // reuse it.
    QString own;
    EXPECT_TRUE(IsNewerVersion("1.2.20.41", own, TKvUtilsFlavor::Classic));
    EXPECT_EQ(own, "1.2.20.40");
    // A server version equal to the program's own is not newer, and neither is the lower one
    // below.
    EXPECT_FALSE(IsNewerVersion("1.2.20.40", own, TKvUtilsFlavor::Tavex));
    EXPECT_FALSE(IsNewerVersion("1.1.99.99", own, TKvUtilsFlavor::Classic));
}

TEST(NormalizeUrl, GivesSlashesAndOneTrailingSlash) {
    struct Case {
        const char* in;
        const char* classic;
        const char* tavex;
    };
    // Backslashes become slashes, and the result ends with exactly one slash whether the input
    // ended in nothing, a backslash or a slash. An empty address becomes "/" in Classic but stays
    // empty in Tavex.
    const Case cases[] = {
        {"http://update.example\\plugins", "http://update.example/plugins/", "http://update.example/plugins/"},
        {"http://update.example\\plugins\\", "http://update.example/plugins/", "http://update.example/plugins/"},
        {"http://update.example/plugins/", "http://update.example/plugins/", "http://update.example/plugins/"},
        {"", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeUrl(c.in, TKvUtilsFlavor::Classic), c.classic) << c.in;
        EXPECT_EQ(NormalizeUrl(c.in, TKvUtilsFlavor::Tavex), c.tavex) << c.in;
    }
}

TEST(StandDateText, AbbreviatedOrFullGermanMonth) {
    // The day is padded to two digits, as "01" in the last check, and the month name is followed
    // by a dot in both the short and the full form.
    const QDateTime d(QDate(2015, 2, 26), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(StandDateText(d, false), "Stand: 26. Feb. 2015");
    EXPECT_EQ(StandDateText(d, true), "Stand: 26. Februar. 2015");
    EXPECT_EQ(StandDateText(QDateTime(QDate(2009, 3, 1), QTime(), Qt::UTC), false), "Stand: 01. März. 2009");
}

// A plug-in's own version comes with the installation's, unless they say the same.
TEST(VersionDisplayText, FileVersionAndTheInstallationsVersion) {
    const struct {
        QString File, Product, Shown;
    } cases[] = {
        {"2.0.0.1", "1.0.0", "2.0.0.1 (Veltra 1.0.0)"},
        {"1.0.0.0", "1.0.0", "1.0.0.0"},
        {"1.0.0", "1.0.0", "1.0.0"},
        {"1.0.0.1", "1.0.0", "1.0.0.1 (Veltra 1.0.0)"},
        {"1.2.20.40", "", "1.2.20.40"},  // a record of an older build
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Empty columns leave their key out of Fields, so those rows test a missing entry rather
        // than an empty value.
        TVersionRecord r;
        if (!c.File.isEmpty()) r.Fields["FileVersion"] = c.File;
        if (!c.Product.isEmpty()) r.Fields["ProductVersion"] = c.Product;
        EXPECT_EQ(VersionDisplayText(r), c.Shown) << c.File.toStdString() << " " << c.Product.toStdString();
    }
}

TEST(TInfoDialog, DefaultsAndVersionInfoOfAFile) {
    TInfoDialog info;
    // Defaults of a new component before any record is read.
    EXPECT_EQ(info.PluginName, "Plugin");
    EXPECT_EQ(info.Version, "Version 1.0");
    EXPECT_EQ(info.ReleaseDate, "Stand: 31.01.2008");
    EXPECT_EQ(info.Hauptanwendung, "Veltra-XRL-PlugIn");
    EXPECT_TRUE(info.InfoFilename.isEmpty());
    EXPECT_TRUE(info.WebAdresse.isEmpty());

    const QString me = QCoreApplication::applicationFilePath();
    // Reads this program's record. Unlike the about dialog's FileVersion, Version here has no
    // "Version " prefix but still carries the installation's version.
    info.GetVersionInfo(me);
    EXPECT_EQ(info.PluginName, "Veltra Testmodul");
    EXPECT_EQ(info.Version, "1.2.20.40 (Veltra " VELTRA_PRODUCT_VERSION ")");
    // Our ELF files carry no link stamp: the file time stands in.
    EXPECT_EQ(info.ReleaseDate, StandDateText(GetLinkDate(me), false));
    EXPECT_EQ(info.Copyright, MakerCopyright(QDate::currentDate().year()));
    EXPECT_TRUE(info.Copyright.contains(QString::number(QDate::currentDate().year())));

    // A file without a version record leaves name and version empty.
    const QString plain = testing_support::tempDir() + "/plain.bin";
    testing_support::writeFile(plain, "no record here");
    // For a file without a record, GetVersionInfo overwrites the values read before instead of
    // keeping them.
    info.GetVersionInfo(plain);
    EXPECT_TRUE(info.PluginName.isEmpty());
    EXPECT_TRUE(info.Version.isEmpty());
}

TEST(TInfoDialog, ExecuteShowsTheTextsAndReportsOk) {
    QWidget owner;
    // Parented to owner, which deletes it; the window it opens also gets owner as its parent, as
    // checked below.
    auto* info = new TInfoDialog(&owner);
    info->PluginName = "Plananzeige";
    info->Version = "1.0";
    info->Hauptanwendung = "VeltraPlan-Planinformation";
    info->ReleaseDate = "Stand: 26. Feb. 2015";
    info->Copyright = "Copyright © 2008-2026 Veltra Schulsoftware";

    ModalWatch<TInfoDlg> first([&owner](TInfoDlg* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Info über ...");
        EXPECT_EQ(dlg->ui()->lblProgname->text(), "Plananzeige");
        EXPECT_EQ(dlg->ui()->lblVersion->text(), "1.0");
        EXPECT_EQ(dlg->ui()->lblApplication->text(), "VeltraPlan-Planinformation");
        EXPECT_EQ(dlg->ui()->lblDatum->text(), "Stand: 26. Feb. 2015");
        EXPECT_EQ(dlg->Copyright(), "Copyright © 2008-2026 Veltra Schulsoftware");
        EXPECT_TRUE(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(dlg->parentWidget(), &owner);  // owned by the component's owner
        EXPECT_FALSE(dlg->ui()->btnUpdate->isVisible());  // no info file name
        screenshot(dlg, "info_window");
        dlg->ui()->btnOk->click();
    });
    // Clicking OK makes Execute return true; the second run, rejected by its callback, returns
    // false.
    EXPECT_TRUE(info->Execute());

    ModalWatch<TInfoDlg> second([](TInfoDlg* dlg) { dlg->reject(); });
    EXPECT_FALSE(info->Execute());
    EXPECT_EQ(first.count(), 1);
}

// ShowInfoDlg reads the given file's record itself and opens the window without a parent.
TEST(ShowInfoDlg, ShowsTheVersionRecordOfTheGivenFile) {
    const QString me = QCoreApplication::applicationFilePath();
    ModalWatch<TInfoDlg> watch([&](TInfoDlg* dlg) {
        EXPECT_EQ(dlg->parentWidget(), nullptr);
        EXPECT_EQ(dlg->Progname(), "Veltra Testmodul");
        EXPECT_EQ(dlg->Version(), "1.2.20.40 (Veltra " VELTRA_PRODUCT_VERSION ")");
        EXPECT_EQ(dlg->Datum(), StandDateText(GetLinkDate(me), false));
        screenshot(dlg, "info_window_record");
        EXPECT_EQ(dlg->Application(), "Plugin für Veltra-XRL");
        EXPECT_EQ(dlg->Copyright(), MakerCopyright());
        dlg->accept();
    });
    ShowInfoDlg(me, TKvUtilsFlavor::Tavex);
    EXPECT_EQ(watch.count(), 1);
}

TEST(TInfoDlg, UpdateButtonAndWindowSizesOfBothBuilds) {
    struct Built {
        std::unique_ptr<TInfoDlg> plain, withUpdate;
    };
    // Builds two windows per flavor, one without and one with an InfoFilename, and runs FormShow
    // on both without showing them. The checks therefore use isVisibleTo, since isVisible is false
    // for every widget of a hidden window.
    auto build = [](TKvUtilsFlavor f) {
        Built b{std::make_unique<TInfoDlg>(nullptr, f), std::make_unique<TInfoDlg>(nullptr, f)};
        b.withUpdate->InfoFilename = "plananzeige.txt";
        b.plain->FormShow();
        b.withUpdate->FormShow();
        return b;
    };
    const Built classic = build(TKvUtilsFlavor::Classic);
    const Built tavex = build(TKvUtilsFlavor::Tavex);

    EXPECT_FALSE(classic.plain->ui()->btnUpdate->isVisibleTo(classic.plain.get()));
    EXPECT_TRUE(classic.withUpdate->ui()->btnUpdate->isVisibleTo(classic.withUpdate.get()));
    EXPECT_EQ(classic.withUpdate->ui()->btnUpdate->text(), "Auf Update prüfen");
    // The classic window grows by 30 pixels and its OK button moves down by 31.
    EXPECT_EQ(classic.withUpdate->height() - classic.plain->height(), 30);
    EXPECT_EQ(classic.plain->ui()->btnOk->y(), 85);
    EXPECT_EQ(classic.withUpdate->ui()->btnOk->y(), 116);
    // The update button ends above the top of the moved OK button at 116.
    EXPECT_LT(classic.withUpdate->ui()->btnUpdate->geometry().bottom(), 116);

    // The Tavex window keeps its size; update and OK share the button row.
    EXPECT_FALSE(tavex.plain->ui()->btnUpdate->isVisibleTo(tavex.plain.get()));
    EXPECT_TRUE(tavex.withUpdate->ui()->btnUpdate->isVisibleTo(tavex.withUpdate.get()));
    EXPECT_EQ(tavex.withUpdate->height(), tavex.plain->height());
    EXPECT_EQ(tavex.withUpdate->ui()->btnOk->y(), tavex.withUpdate->ui()->btnUpdate->y());
    EXPECT_FALSE(tavex.withUpdate->ui()->btnOk->geometry().intersects(tavex.withUpdate->ui()->btnUpdate->geometry()));
    // After the move, every OK button must still lie within its window's height.
    for (const TInfoDlg* d : {classic.withUpdate.get(), tavex.withUpdate.get(), classic.plain.get()})
        EXPECT_LE(d->ui()->btnOk->geometry().bottom(), d->height()) << "OK button inside the window";

    // Sample texts so that the screenshots show filled windows.
    classic.withUpdate->SetProgname("Plananzeige");
    classic.withUpdate->SetVersion("1.2.20.40");
    classic.withUpdate->SetDatum("Stand: 26. Feb. 2015");
    classic.withUpdate->SetCopyright(MakerCopyright(2026));
    screenshot(classic.withUpdate.get(), "info_window_update_classic");
    tavex.withUpdate->SetProgname("EQ10-Export");
    tavex.withUpdate->SetVersion("1.2.20.40");
    tavex.withUpdate->SetDatum("Stand: 26. Feb. 2015");
    tavex.withUpdate->SetCopyright(MakerCopyright(2026));
    screenshot(tavex.withUpdate.get(), "info_window_update_tavex");
}

// FakeDialogs collects the message boxes instead of showing them. The served file names a version
// equal to this program's, so the check finds nothing newer.
TEST(TInfoDlg, UpdateButtonSaysUpToDateOnlyWhenTheCheckFindsNothing) {
    FakeDialogs dialogs;
    TestHttpServer server;
    server.text("/info/plugin.txt", "Version=1.2.20.40\r\nDownloadUrl=" + server.origin().toUtf8() + "/dl\r\n");

    {
        // Each window lives in its own block, so it is destroyed before the next case.
        TInfoDlg dlg(nullptr, TKvUtilsFlavor::Tavex);
        dlg.SetProgname("EQ10-Export");
        dlg.InfoFilename = "plugin.txt";
        dlg.WebAdresse = server.origin() + "/info";
        dlg.ui()->btnUpdate->click();
        // Finding nothing newer gives exactly one message: the program name followed by the
        // up-to-date text.
        EXPECT_EQ(dialogs.texts(), QStringList{"EQ10-Export ist auf dem aktuellen Stand"});
    }
    // Cleared so that the classic case counts only its own messages.
    dialogs.shown.clear();
    {
        // Unreachable server in the classic build: the connection message, and no "up to date".
        TInfoDlg dlg(nullptr, TKvUtilsFlavor::Classic);
        dlg.SetProgname("Plananzeige");
        dlg.InfoFilename = "plugin.txt";
        // closedPort supplies a local port with nothing listening on it, so no connection can be
        // made.
        dlg.WebAdresse = QStringLiteral("http://127.0.0.1:%1/info").arg(TestHttpServer::closedPort());
        dlg.ui()->btnUpdate->click();
        // Exactly one message: the connection error takes the place of the up-to-date notice.
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.lastText().startsWith("Es konnte keine Verbindung zum Server")) << dialogs.lastText().toStdString();
    }
}

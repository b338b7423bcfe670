// The update check and the update window against a local HTTP server.
#include "FakeDialogs.h"
#include "Exceptions.h"
#include "InfoTestSupport.h"
#include "TestHttpServer.h"
#include "frmDownload.h"
#include "previewhtml.h"
#include "ui_frmDownload.h"
#include "ui_previewhtml.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUuid>
#include <gtest/gtest.h>

using namespace info_test;
using testing_support::readFile;
using testing_support::writeFile;

namespace {
// The update window's expected notice: %1 is the application title and %2 the server's version.
// The own version in the text is the one recorded in this test program.
const QString kNews = QStringLiteral(
    "Sie arbeiten zur Zeit mit %1 in der Version 1.2.20.40. \n"
    "Eine neuere Version (%2) von %1 steht zum Download bereit.");

// Deterministic bytes that vary along the data, so a shortened, shifted or reordered download
// fails the comparison; for i = 8 the byte is (248 + 1) & 0xFF = 249.
QByteArray payload(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = char((i * 31 + i / 7) & 0xFF);
    return b;
}

// A small in-memory PNG that the version history page shows as its picture.
QByteArray pngBytes() {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Gives each test a collector for message boxes, a local HTTP server and a record of the programs
// the code tries to start.
class UpdateTest : public ::testing::Test {
protected:
    // Replaces the shell start with a recorder that stores the file and its parameters and reports
    // success, so no installer runs.
    void SetUp() override {
        SetShellStarter([this](const QString& file, const QStringList& params) {
            started << (QStringList{file} + params);
            return true;
        });
    }
    // Clears the starter set in SetUp, whose lambda captures this fixture.
    void TearDown() override { SetShellStarter({}); }

    // A fresh folder per call, named with a 32-digit UUID, so targets of different tests and loop
    // rounds do not share files.
    QString newFolder() {
        const QString dir = testing_support::tempDir() + "/dl-" + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(dir);
        return dir;
    }
    QByteArray origin() const { return server.origin().toUtf8(); }

    // An update window as the check routine leaves it after reading the version file.
    std::unique_ptr<TfrmUpdate> window(TKvUtilsFlavor flavor, const QString& file, int size) {
        // Url ends in /dl/, the path the download tests register their routes under.
        auto w = std::make_unique<TfrmUpdate>(nullptr, flavor);
        w->Url = server.origin() + "/dl/";
        w->FFilename = file;
        w->FFileSize = size;
        return w;
    }

    FakeDialogs dialogs;
    TestHttpServer server;
    // Each entry holds the started file followed by its parameters.
    QList<QStringList> started;
};
}  // namespace

TEST_F(UpdateTest, ClassicFindsANewerVersionInThePositionalFile) {
    // The classic file is positional: version, file name, size, history page and application
    // title, one per CRLF-ended line.
    server.text("/updates/plananzeige.txt", "1.2.20.41\r\nSetup.exe\r\n4096\r\nhistory.html\r\nVeltra Plananzeige\r\n");

    ModalWatch<TfrmUpdate> watch([&](TfrmUpdate* w) {
        EXPECT_EQ(w->windowTitle(), "Updateprüfung");
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(w->ui()->Label1->text(), kNews.arg("Veltra Plananzeige", "1.2.20.41"));
        EXPECT_EQ(w->Url, server.origin() + "/updates/");
        EXPECT_EQ(w->FFilename, "Setup.exe");
        EXPECT_EQ(w->FFileSize, 4096);
        EXPECT_EQ(w->VersionFile, "history.html");
        EXPECT_TRUE(w->ui()->btnShowVersion->isVisible());
        // The progress bar stays hidden until a download starts.
        EXPECT_FALSE(w->ui()->ProgressBar1->isVisible());
        screenshot(w, "update_window");
        w->ui()->btnCancel->click();
    });
    // Backslashes and no trailing slash: requested with slashes and one slash before the file.
    EXPECT_TRUE(CheckForUpdate(server.origin() + "\\updates", "plananzeige.txt", TKvUtilsFlavor::Classic));
    EXPECT_EQ(watch.count(), 1);
    ASSERT_EQ(server.requests.size(), 2);  // the check, then the window reads the file again
    EXPECT_EQ(server.requests[0].path, "/updates/plananzeige.txt");
    // The two reads come from different clients: the check sends its own user agent, and the
    // window's read sends an accept header.
    EXPECT_EQ(server.requests[0].headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(server.requests[1].path, "/updates/plananzeige.txt");
    EXPECT_EQ(server.requests[1].headers.value("accept"), "text/html, */*");
    // A newer version opens only the update window, with no message box.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateTest, NoWindowWhenTheServerIsNotNewer) {
    // Equal and older server versions, in both file formats: the classic positional one and the
    // Tavex key=value one.
    for (const char* version : {"1.2.20.40", "1.2.20.39", "1.1.99.99"}) {
        server.text("/p/classic.txt", QByteArray(version) + "\r\nSetup.exe\r\n10\r\n");
        server.text("/p/tavex.txt", "Version=" + QByteArray(version) + "\r\nFilename=Setup.exe\r\n");
        // Rejects the window if one appears, so a failure cannot block the test; the count must
        // stay at zero.
        ModalWatch<TfrmUpdate> watch([](TfrmUpdate* w) { w->reject(); });
        EXPECT_FALSE(CheckForUpdate(server.origin() + "/p", "classic.txt", TKvUtilsFlavor::Classic)) << version;
        // The address is accepted both without a trailing slash and with one.
        EXPECT_FALSE(CheckForUpdate(server.origin() + "/p/", "tavex.txt", TKvUtilsFlavor::Tavex)) << version;
        EXPECT_EQ(watch.count(), 0) << version;
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateTest, TavexReadsTheNamedFileAndUsesTheDownloadAddress) {
    // No History entry, a size that is no number, no application title.
    const QByteArray file = "Version=1.2.20.41\r\nDownloadUrl=" + origin() + "\\dl\r\nFilename=EQ10Setup.zip\r\nFileSize=unbekannt\r\n";
    server.text("/info/eq10.txt", file);
    // The window reads the same named file again below the download address, so the file is served
    // there too.
    server.text("/dl/eq10.txt", file);

    ModalWatch<TfrmUpdate> watch([&](TfrmUpdate* w) {
        EXPECT_EQ(w->Url, server.origin() + "/dl/");
        EXPECT_EQ(w->FFilename, "EQ10Setup.zip");
        // In Tavex, a size that is no number becomes 0, whereas the classic window raises
        // EConvertError for one.
        EXPECT_EQ(w->FFileSize, 0);
        EXPECT_FALSE(w->ui()->btnShowVersion->isVisible());  // no version history
        // Without a title, the running application's name fills the notice.
        EXPECT_EQ(w->ui()->Label1->text(), kNews.arg(QCoreApplication::applicationName(), "1.2.20.41"));
        w->reject();
    });
    EXPECT_TRUE(CheckForUpdate(server.origin() + "/info", "eq10.txt", TKvUtilsFlavor::Tavex));
    EXPECT_EQ(watch.count(), 1);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].headers.value("user-agent"), "Mozilla/4.0 (compatible; httpget)");
    EXPECT_EQ(server.requests[1].path, "/dl/eq10.txt");
}

// Classic raises EConvertError for a two-part version and for an empty file; Tavex answers false
// without a message box.
TEST_F(UpdateTest, BrokenVersionFileEndsTheCheckPerBuild) {
    server.text("/p/classic.txt", "1.2\r\nSetup.exe\r\n");
    server.text("/p/tavex.txt", "Version=1.2\r\n");
    EXPECT_THROW(CheckForUpdate(server.origin() + "/p", "classic.txt", TKvUtilsFlavor::Classic), EConvertError);
    server.text("/p/empty.txt", "");
    EXPECT_THROW(CheckForUpdate(server.origin() + "/p", "empty.txt", TKvUtilsFlavor::Classic), EConvertError);
    EXPECT_FALSE(CheckForUpdate(server.origin() + "/p", "tavex.txt", TKvUtilsFlavor::Tavex));  // "up to date" follows
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateTest, UnreachableServerPerBuild) {
    const QString address = QStringLiteral("http://127.0.0.1:%1/updates").arg(TestHttpServer::closedPort());
    // Tavex reports an unreachable server only through its false result.
    EXPECT_FALSE(CheckForUpdate(address, "x.txt", TKvUtilsFlavor::Tavex));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(CheckForUpdate(address, "x.txt", TKvUtilsFlavor::Classic));  // no "up to date" message after this one
    ASSERT_EQ(dialogs.shown.size(), 1);
    const QString head = QStringLiteral("Es konnte keine Verbindung zum Server (%1) hergestellt werden.\n"
                                        "Bitte überprüfen Sie Ihre Internetverbindung!\n")
                             .arg(address.left(address.lastIndexOf('/')));
    EXPECT_TRUE(dialogs.lastText().startsWith(head)) << dialogs.lastText().toStdString();
    EXPECT_GT(dialogs.lastText().size(), head.size());  // followed by the reason
}

// The reason follows on its own line after the two fixed sentences. Without a .de, as in the
// second case, the path is dropped and the port kept.
TEST(ConnectionErrorText, ServerPartEndsAfterTheFirstDotDe) {
    EXPECT_EQ(ConnectionErrorText("http://update.schulsoftware.de/plugins/", "Zeitüberschreitung"),
              "Es konnte keine Verbindung zum Server (http://update.schulsoftware.de) hergestellt werden.\n"
              "Bitte überprüfen Sie Ihre Internetverbindung!\nZeitüberschreitung");
    EXPECT_TRUE(ConnectionErrorText("http://www.veltra-schulsoftware.example:8080/a/b/", "x")
                    .contains("(http://www.veltra-schulsoftware.example:8080)"));
}

TEST_F(UpdateTest, WindowReadsTheVersionFileAndReportsAFailedRead) {
    // Only three lines, so no history page is named.
    server.text("/dl/three.txt", "1.2.20.41\r\nSetup.exe\r\n100\r\n");  // no history line
    server.text("/dl/badsize.txt", "1.2.20.41\r\nSetup.exe\r\nviel\r\n");
    auto w = window(TKvUtilsFlavor::Classic, {}, 0);
    w->InfoFilename = "three.txt";
    w->FormShow();
    EXPECT_EQ(w->FFilename, "Setup.exe");
    EXPECT_EQ(w->FFileSize, 100);
    EXPECT_TRUE(w->VersionFile.isEmpty());
    EXPECT_FALSE(w->ui()->btnShowVersion->isVisibleTo(w.get()));
    EXPECT_TRUE(w->ui()->btnDownload->isEnabled());

    w->InfoFilename = "badsize.txt";
    // Classic raises EConvertError for a size that is no number, before any message box; the
    // single message counted below comes from the 404.
    EXPECT_THROW(w->FormShow(), EConvertError);

    w->InfoFilename = "missing.txt";  // 404
    w->FormShow();
    ASSERT_EQ(dialogs.shown.size(), 1);
    // A failed read reports the server origin and the HTTP status.
    EXPECT_TRUE(dialogs.lastText().startsWith("Es konnte keine Verbindung zum Server (" + server.origin() + ")"));
    EXPECT_TRUE(dialogs.lastText().contains("404"));
    EXPECT_FALSE(w->ui()->btnDownload->isEnabled());  // nothing known to download
}

TEST_F(UpdateTest, ExeDownloadFollowsTheProgressAndOffersTheSilentInstall) {
    const QByteArray data = payload(200000);
    server.route("/dl/Setup.EXE", {200, data, "application/octet-stream", 8});
    auto w = window(TKvUtilsFlavor::Classic, "Setup.EXE", data.size());
    const QString folder = newFolder();
    // Answers are queued in the order the window asks: first the target folder, then whether to
    // install now.
    dialogs.answerText(folder);
    dialogs.answer(mrYes);  // install now

    QList<int> values;
    int maximum = -1;
    bool grabbed = false;
    QProgressBar* bar = w->ui()->ProgressBar1;
    // Records progress values only while the bar is visible to the window. It takes one screenshot
    // after a third of the bytes, which for 200000 bytes is the first value above 66666.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        if (!bar->isVisibleTo(w.get())) return;
        values << v;
        maximum = bar->maximum();
        if (!grabbed && v > data.size() / 3) {
            grabbed = true;
            screenshot(w.get(), "update_window_download");
        }
    });
    w->OldVersion = "1.2.20.40";
    w->NewVersion = "1.2.20.41";
    w->SetApplicationTitle("Veltra Plananzeige");
    w->ui()->btnDownload->click();

    // The window builds the target with native separators, so the expectation does too.
    const QString target = QDir::toNativeSeparators(folder + "/Setup.EXE");
    EXPECT_EQ(readFile(target), data);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].caption, "Zielverzeichnis");
    // The folder prompt is filled in beforehand with the program's own folder.
    EXPECT_EQ(dialogs.shown[0].text, QCoreApplication::applicationDirPath());
    EXPECT_EQ(dialogs.shown[1].text, "Soll das Update sofort installiert werden?");
    // An .EXE target, even in capitals, leads to the install question; Yes starts it with /SILENT.
    EXPECT_EQ(started, (QList<QStringList>{QStringList{target, "/SILENT"}}));

    // The bar's maximum is the announced size, and the values rise without falling back, ending at
    // exactly that size.
    EXPECT_EQ(maximum, data.size());
    EXPECT_GE(values.size(), 3);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.value(values.size() - 1), data.size());
    EXPECT_FALSE(bar->isVisibleTo(w.get()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the hourglass is gone again
    // Only the downloaded file remains, with no temporary file beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Setup.EXE"});
}

TEST_F(UpdateTest, ZipDownloadDoesNotOfferTheInstall) {
    const QByteArray data = payload(3000);
    server.route("/dl/sub/Setup.zip", {200, data, "application/zip"});
    auto w = window(TKvUtilsFlavor::Tavex, "sub/Setup.zip", data.size());  // only the name part lands in the folder
    const QString folder = newFolder();
    dialogs.answerText(folder);
    w->btnDownloadClick();
    EXPECT_EQ(readFile(folder + "/Setup.zip"), data);
    EXPECT_EQ(dialogs.shown.size(), 1);  // the folder only
    // A .zip target gets no install question, so nothing is started.
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateTest, AnExistingFileIsOnlyReplacedAfterYes) {
    const QByteArray data = payload(5000);
    server.route("/dl/Setup.exe", {200, data, "application/octet-stream"});
    const QString folder = newFolder();
    const QString target = QDir::toNativeSeparators(folder + "/Setup.exe");
    // An older file already sits at the target.
    writeFile(target, "old version");
    auto w = window(TKvUtilsFlavor::Classic, "Setup.exe", data.size());

    dialogs.answerText(folder);
    // No to the overwrite question ends the download before any request reaches the server.
    dialogs.answer(mrNo);
    w->btnDownloadClick();
    EXPECT_EQ(dialogs.lastText(), "Die Datei " + target + " existiert bereits. Soll sie überschrieben werden?");
    EXPECT_EQ(readFile(target), "old version");
    EXPECT_TRUE(server.requests.isEmpty());

    dialogs.answerText(folder);
    // Yes to overwriting, then No to the install question: the file is replaced, but nothing
    // starts.
    dialogs.answer(mrYes);
    dialogs.answer(mrNo);  // not now
    w->btnDownloadClick();
    EXPECT_EQ(readFile(target), data);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateTest, ADanglingLinkInTheTargetsPlaceIsAskedAboutAndReplacedNeverFollowed) {
    const QByteArray data = payload(5000);
    server.route("/dl/Setup.zip", {200, data, "application/zip"});
    const QString folder = newFolder();
    const QString outside = newFolder() + "/ausserhalb.zip";
    const QString target = folder + "/Setup.zip";
    // The target is a link to a path in another folder that does not exist.
    ASSERT_TRUE(QFile::link(outside, target));
    auto w = window(TKvUtilsFlavor::Classic, "Setup.zip", data.size());

    dialogs.answerText(folder);
    dialogs.answer(mrNo);
    w->btnDownloadClick();
    // The dangling link counts as an existing file, so the overwrite question comes.
    EXPECT_EQ(dialogs.lastText(), "Die Datei " + target + " existiert bereits. Soll sie überschrieben werden?");
    EXPECT_TRUE(server.requests.isEmpty());

    dialogs.answerText(folder);
    dialogs.answer(mrYes);
    w->btnDownloadClick();
    // Yes replaces the link itself with a regular file; the path outside stays absent.
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readFile(target), data);
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(UpdateTest, ShortOrBrokenDownloadLeavesTheOldFileAndNothingElse) {
    const QByteArray data = payload(40000);
    // The broken route's trailing arguments make the connection break. short.exe delivers only
    // 30000 of the 40000 bytes the window expects.
    server.route("/dl/broken.exe", {200, data, "application/octet-stream", 4, -1, true});   // connection breaks
    server.route("/dl/short.exe", {200, data.left(30000), "application/octet-stream"});    // less than announced
    // Each pair of flavor and failure gets its own folder, holding an old file that Yes allows to
    // be overwritten.
    for (const TKvUtilsFlavor flavor : {TKvUtilsFlavor::Classic, TKvUtilsFlavor::Tavex}) {
        for (const char* name : {"broken.exe", "short.exe"}) {
            SCOPED_TRACE(std::string(name) + (flavor == TKvUtilsFlavor::Tavex ? " tavex" : " classic"));
            dialogs.shown.clear();
            const QString folder = newFolder();
            const QString target = QDir::toNativeSeparators(folder + "/" + name);
            writeFile(target, "old version");
            auto w = window(flavor, name, data.size());
            dialogs.answerText(folder);
            dialogs.answer(mrYes);  // overwrite
            if (flavor == TKvUtilsFlavor::Tavex) {
                w->btnDownloadClick();
                // Tavex shows a third message naming the full download URL and then returns
                // normally.
                ASSERT_EQ(dialogs.shown.size(), 3);
                EXPECT_TRUE(dialogs.lastText().startsWith("Fehler beim Download von " + server.origin() + "/dl/" + name + "\n"))
                    << dialogs.lastText().toStdString();
            } else {
                // Classic lets an EInOutError escape after the folder prompt and the overwrite
                // question.
                EXPECT_THROW(w->btnDownloadClick(), EInOutError);
                EXPECT_EQ(dialogs.shown.size(), 2);  // no installer offer
            }
            // In every case the old file is left untouched and no partial file remains; the bar is
            // hidden and the cursor restored.
            EXPECT_EQ(readFile(target), "old version");
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{name});
            EXPECT_FALSE(w->ui()->ProgressBar1->isVisibleTo(w.get()));
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        }
    }
    // No failed download offers or starts an installer.
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateTest, VersionHistoryOpensThePageWithItsPicture) {
    // The page refers to its picture by a relative name, which has to be resolved against the
    // page's address.
    server.route("/dl/history.html", {200,
        "<html><body><h2>Neu in Version 1.2.20.41</h2><img src=\"shot.png\"><ul><li>Schnellere Planansicht</li>"
        "<li>Export nach EQ10 überarbeitet</li></ul></body></html>", "text/html; charset=utf-8"});
    server.route("/dl/shot.png", {200, pngBytes(), "image/png"});
    auto w = window(TKvUtilsFlavor::Classic, "Setup.exe", 10);
    // Set directly, as the check routine sets it from the fourth line of the positional file.
    w->VersionFile = "history.html";

    ModalWatch<TfrmPreviewHTML> watch([&](TfrmPreviewHTML* p) {
        EXPECT_EQ(p->parentWidget(), w.get());
        EXPECT_EQ(p->windowTitle(), "Vorschau");
        EXPECT_EQ(p->Url(), server.origin() + "/dl/history.html");
        const QString text = p->ui()->WebBrowser1->toPlainText();
        EXPECT_TRUE(text.contains("Neu in Version 1.2.20.41")) << text.toStdString();
        EXPECT_TRUE(text.contains("Export nach EQ10 überarbeitet"));
        // The picture is looked up under its absolute URL, so it was resolved against /dl/ and
        // loaded.
        const QVariant img = p->ui()->WebBrowser1->document()->resource(QTextDocument::ImageResource,
                                                                       QUrl(server.origin() + "/dl/shot.png"));
        EXPECT_TRUE(img.isValid());
        // "Schließen" stays in the middle however wide the window is.
        for (int width : {500, 900}) {
            p->resize(width, 400);
            // Activating both layouts applies the new size at once, without waiting for the event
            // loop.
            p->layout()->activate();
            p->ui()->Panel2->layout()->activate();
            const QRect b = p->ui()->btnOk->geometry();
            // The button's centre stays within 2 pixels of the panel's middle at both widths.
            EXPECT_NEAR(b.center().x(), p->ui()->Panel2->width() / 2, 2) << width;
        }
        EXPECT_EQ(p->ui()->btnOk->text(), "Schließen");
        p->resize(640, 420);
        screenshot(p, "preview_window");
        p->ui()->btnOk->click();
    });
    // Opens the preview as a modal child of the update window.
    w->btnShowVersionClick();
    EXPECT_EQ(watch.count(), 1);
}

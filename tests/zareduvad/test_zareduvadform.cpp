// The conference window offscreen on the small school: start, class choice,
// drawing, keyboard and mouse, view commands and the settings kept at close.
#include "FakeDialogs.h"
#include "KonfWindowFixture.h"
#include "KonfSettings.h"
#include "KvUtils.h"
#include "Registry.h"
#include "TestSupport.h"
#include "WinColor.h"
#include "Zareduvadform.h"
#include "Form_VelTRAEditor.h"
#include "DrawText.h"
#include "KonfReport.h"
#include "PdfProbe.h"
#include "ReportPreview.h"
#include "ReportDesignCanvas.h"
#include "ReportDesigner.h"
#include "DrawCommandRegistry.h"
#include "Exceptions.h"
#include "ReportTemplate.h"
#include "RegistryPaths.h"
#include <QComboBox>
#include "myDrawCheckBox.h"
#include "frmFaecherwahl.h"
#include "frmFloskel.h"
#include "frmKonfOptions.h"
#include "frmLoadInfo.h"

#include "DbTestSupport.h"
#include "DemoSchool.h"
#include "PluginAbi.h"

#include <QLibrary>

#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <vector>
#include <QPainter>
#include "Database.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class ZareduvadFormTest : public konf_testing::KonfWindowTest {
protected:
    // Settings as a user has them after a first conference, with changes.
    static void storeSettings(const std::function<void(TKonfSettings&)>& change) {
        TKonfSettings s;
        s.FontName = "DejaVu Sans";
        s.FontSize = 8;
        s.FontColor = 0;
        s.FontStyle = 0;
        change(s);
        SaveKonfSettings(kZareduvadRegBasis, s);
    }

    static void screenshot(QWidget& w, const QString& name) { Screenshot(w, name); }

    // The grid as drawn, and the colour inside a cell away from its text.
    static QImage gridImage(TfrmZareduvad& f) { return f.DataGrid1->viewport()->grab().toImage(); }
    static QColor background(TfrmZareduvad& f, const QImage& img, int c, int r) {
        const QRect rect = f.DataGrid1->CellRect(c, r);
        return img.pixelColor(rect.right() - 3, rect.bottom() - 3);
    }
    static bool hasRedText(TfrmZareduvad& f, const QImage& img, int c, int r) {
        const QRect rect = f.DataGrid1->CellRect(c, r).adjusted(1, 1, -1, -1);
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (p.red() > 150 && p.green() < 90 && p.blue() < 90) return true;
            }
        return false;
    }

    static void key(TfrmZareduvad& f, Qt::Key k) { QTest::keyClick(f.DataGrid1, k); }

};

TEST_F(ZareduvadFormTest, FirstCallShowsTheFirstClassOfTheCurrentSection) {
    auto f = open();
    screenshot(*f, "konferenz_erster_aufruf");
    EXPECT_EQ(f->windowTitle(), "Zareduvadübersicht für Klasse 07a Schuljahr: 2024/25.1");
    EXPECT_EQ(f->lblKlassenlehrer->text(), "KL.: ABC/DEF");
    EXPECT_EQ(f->cbKlasse->currentText(), "07a");
    EXPECT_EQ(f->cbSchuljahr->currentText(), "2024/25.1");
    EXPECT_EQ(f->cbSchuljahr->count(), 4);
    EXPECT_FALSE(f->btnAusfuehren->isEnabled());
    // Conduct marks shown on a first call, with their heading.
    EXPECT_EQ(f->lblUeberschrift->text(), "FehlStd.      Kopfnoten            Leistungen");
    EXPECT_GT(f->DataGrid1->ColWidths(3), 0);
    EXPECT_EQ(f->DataGrid1->ColCount(), 31);
    EXPECT_EQ(f->DataGrid1->RowCount(), 4);
    EXPECT_EQ(f->DataGrid1->Cells(0, 3), "03. Zander, Anna (Wh.: 05,06)");
    EXPECT_EQ(f->DataGrid1->Objects(0, 3).toInt(), 101);
    EXPECT_EQ(f->DataGrid1->Cells(11, 3), "!2+");
    EXPECT_EQ(f->DataGrid1->Objects(11, 3).toInt(), 5001);
    // The heading starts 5 pixels right of the name column.
    EXPECT_EQ(f->lblUeberschrift->x(),
              f->DataGrid1->x() + f->DataGrid1->frameWidth() + f->DataGrid1->ColWidths(0) + 5);
    // The tool bar: what the later steps bring is visible but not yet usable.
    EXPECT_EQ(f->btnBeenden->toolTip(), "Beenden, Fenster schließen");
    EXPECT_EQ(f->btnOptionen->toolTip(), "Eibnstellungen bearbeiten");
    EXPECT_TRUE(f->btnZeichensatz->isEnabled());
    EXPECT_TRUE(f->btnSpeichern->isEnabled());
    EXPECT_TRUE(f->btnSchueler->isEnabled());
    EXPECT_TRUE(f->btnDrucken->isEnabled());
    EXPECT_TRUE(f->btnFormular->isEnabled());
    EXPECT_EQ(f->btnPunkte->toolTip(), "Leistungen als Punkte anzeigen");
}

TEST_F(ZareduvadFormTest, DrawingMarksDeficitsMissingGradesAndTheHighlight) {
    storeSettings([](TKonfSettings& s) {
        s.FehlendeNoten = true;
        s.SpaltenFaerben = true;
    });
    auto f = open();
    f->DataGrid1->SetColWidths(0, 60);  // everything on the screen
    for (int c = 1; c < f->DataGrid1->ColCount(); ++c) f->DataGrid1->SetColWidths(c, 28);
    QCoreApplication::processEvents();
    screenshot(*f, "konferenz_farben");
    const QImage img = gridImage(*f);
    // Row 1 and column 1 are highlighted in yellow, except their crossing.
    EXPECT_EQ(background(*f, img, 9, 1), QColor(Qt::yellow));
    EXPECT_EQ(background(*f, img, 1, 3), QColor(Qt::yellow));
    // No result behind a grade cell: grey; pale green every other grade column.
    EXPECT_EQ(background(*f, img, 9, 2), ColorFromTColor(0x808080));
    EXPECT_EQ(background(*f, img, 11, 3), ColorFromTColor(0xC0DCC0));  // column 11: 11 mod 4 = 3
    EXPECT_EQ(background(*f, img, 13, 3), QColor(Qt::white));
    // Deficits red ("4-" behind a warning mark, "5", "6"); "2+" and "*3" not.
    EXPECT_TRUE(hasRedText(*f, img, 17, 3));
    EXPECT_TRUE(hasRedText(*f, img, 15, 1));
    EXPECT_TRUE(hasRedText(*f, img, 7, 1));
    EXPECT_FALSE(hasRedText(*f, img, 11, 3));
    EXPECT_FALSE(hasRedText(*f, img, 13, 3));
    // A missing grade of a subject the pupil takes shows a red "?".
    EXPECT_TRUE(hasRedText(*f, img, 9, 1));

    // In points display "!4" is a deficit (4 points = 4-), "12" is not.
    f->btnPunkte->click();
    screenshot(*f, "konferenz_punkte");
    EXPECT_EQ(f->DataGrid1->Cells(17, 3), "!4");
    EXPECT_EQ(f->DataGrid1->Cells(13, 3), "*8");
    const QImage points = gridImage(*f);
    EXPECT_TRUE(hasRedText(*f, points, 17, 3));
    EXPECT_FALSE(hasRedText(*f, points, 11, 3));
    f->btnNoten->click();
    EXPECT_EQ(f->DataGrid1->Cells(17, 3), "!4-");
    EXPECT_EQ(f->DataGrid1->Cells(13, 3), "*3");
}

TEST_F(ZareduvadFormTest, KeysStepOverHiddenConductMarks) {
    storeSettings([](TKonfSettings& s) { s.KopfnotenAusblenden = true; });  // hidden when the user left them so
    auto f = open();
    EXPECT_EQ(f->DataGrid1->ColWidths(3), -1);
    EXPECT_EQ(f->lblUeberschrift->text(), "FehlStd.      Leistungen");
    screenshot(*f, "konferenz_ohne_kopfnoten");
    f->DataGrid1->setFocus();
    struct Step {
        Qt::Key key;
        int row, col;
    } steps[] = {
        {Qt::Key_Right, 1, 2}, {Qt::Key_Right, 1, 6}, {Qt::Key_Left, 1, 2}, {Qt::Key_Up, 1, 2},
        {Qt::Key_Down, 2, 2},  {Qt::Key_Return, 3, 2}, {Qt::Key_Down, 3, 2}, {Qt::Key_Left, 3, 1},
        {Qt::Key_Left, 3, 1},
    };
    for (const Step& s : steps) {
        key(*f, s.key);
        EXPECT_EQ(f->CurrentRow(), s.row) << "Taste " << s.key;
        EXPECT_EQ(f->CurrentCol(), s.col) << "Taste " << s.key;
        EXPECT_EQ(f->DataGrid1->Col(), s.col);
        EXPECT_EQ(f->DataGrid1->Row(), s.row);
    }
    // A click moves the highlight to the cell.
    const QRect cell = f->DataGrid1->CellRect(9, 2);
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(f->CurrentRow(), 2);
    EXPECT_EQ(f->CurrentCol(), 9);
    // Subject columns name their subject: cut headings and numbered course columns stay apart.
    EXPECT_EQ(f->ColumnHint(9), "BI: Noten");
    EXPECT_EQ(f->ColumnHint(8), "BI: Kursart (Kein Eintrag: Unterricht im Klassenverband)");
    EXPECT_EQ(f->ColumnHint(2), "Unentschuldigte Fehlstunden");
}

TEST_F(ZareduvadFormTest, RunLoadsTheChosenClassAndHidesEmptyCourseColumns) {
    auto f = open();
    f->cbKlasse->setCurrentText("EF");
    EXPECT_TRUE(f->btnAusfuehren->isEnabled());
    f->btnAusfuehren->click();
    EXPECT_FALSE(f->btnAusfuehren->isEnabled());
    EXPECT_EQ(f->windowTitle(), "Zareduvadübersicht für Klasse EF Schuljahr: 2024/25.1");
    EXPECT_EQ(f->DataGrid1->Cells(7, 0), "KR");
    EXPECT_EQ(f->DataGrid1->Cells(6, 1), "-KAL");  // a course kind the school does not name

    f->cbKlasse->setCurrentText("07a");
    f->btnAusfuehren->click();
    // Meier and Adler have no course text in D's column, Zander has: it stays.
    // The WP column has one course; the empty BI course column of Meier/Zander
    // is not empty for Adler ("BIO"). REL's course column has texts too.
    for (int c = 6; c < f->Konferenz().VersCol() - 1; c += 2) {
        bool empty = true;
        for (int r = 1; r < f->DataGrid1->RowCount(); ++r) empty = empty && f->DataGrid1->Cells(c, r).isEmpty();
        EXPECT_EQ(f->DataGrid1->ColWidths(c) == -1, empty) << "Spalte " << c;
    }
    EXPECT_EQ(f->DataGrid1->ColWidths(22), -1);  // LB-GW has no course
    f->btnSpaltenbreite->click();
    EXPECT_EQ(f->DataGrid1->ColWidths(22), 25);
}

TEST_F(ZareduvadFormTest, ClosingKeepsSettingsClassAndColumnWidths) {
    {
        auto f = open();
        dialogs->answers.enqueue(QColor(Qt::cyan));
        f->btnFarben->click();
        QFont font("DejaVu Sans", 11);
        font.setBold(true);
        font.setUnderline(true);
        dialogs->answers.enqueue(font);
        f->btnZeichensatz->click();
        EXPECT_EQ(dialogs->texts().size(), 2);  // the colour and the font dialog
        dialogs->shown.clear();
        f->DataGrid1->SetColWidths(27, 177);
        f->cbKlasse->setCurrentText("EF");
        f->btnAusfuehren->click();  // leaving 07a stores its widths
        f->btnBeenden->click();
    }
    TKonfSettings s;
    EXPECT_EQ(LoadKonfSettings(kZareduvadRegBasis, s), 16);
    EXPECT_EQ(s.LetzteKlasse, "EF");
    EXPECT_EQ(s.Markierungsfarbe, TColorFromColor(Qt::cyan));
    EXPECT_EQ(s.FontSize, std::optional<int>(11));
    EXPECT_EQ(s.FontStyle, std::optional<quint8>(5));

    auto f = open();
    EXPECT_EQ(f->cbKlasse->currentText(), "EF");
    EXPECT_TRUE(f->DataGrid1->font().bold());
    EXPECT_TRUE(f->DataGrid1->font().underline());
    EXPECT_EQ(f->clMarkierung(), QColor(Qt::cyan));
    f->cbKlasse->setCurrentText("07a");
    f->btnAusfuehren->click();
    EXPECT_EQ(f->DataGrid1->ColWidths(27), 177);
}

// The library's entry as the host calls it, on the demo school: the conference
// opens modally on the first class and returns when it is closed.
TEST_F(ZareduvadFormTest, EntryOpensTheDemoConference) {
    if (db_testing::usePostgres()) GTEST_SKIP() << "die Demo-Schule liegt in SQLite-Dateien";
    const TDemoInstallation inst = InstallDemo(tempDir() + "/demo", TDemoOptions{}, true);
    QLibrary lib(QStringLiteral(VELTRA_BIN_DIR "/libzareduvad.so"));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto entry = reinterpret_cast<ZareduvadDialogFn>(lib.resolve("ZareduvadDialog"));
    ASSERT_NE(entry, nullptr);
    QString title;
    int rows = 0;
    ModalWatch<QDialog> watch([&](QDialog* d) {
        QCoreApplication::processEvents();
        title = d->windowTitle();
        if (auto* grid = d->findChild<QTableWidget*>("DataGrid1")) rows = grid->rowCount();
        d->resize(1280, 560);
        QCoreApplication::processEvents();
        screenshot(*d, "konferenz_demo");
        d->close();
    });
    auto u16 = [](const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); };
    entry(u16(inst.HostConnectionString), u16(inst.InternConnectionString), u16(inst.GroupDir), inst.Schulnr);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_TRUE(title.startsWith("Zareduvadübersicht für Klasse 05a Schuljahr: 2024/25.2")) << title.toStdString();
    EXPECT_GT(rows, 10);
    TKonfSettings s;
    EXPECT_GT(LoadKonfSettings(kZareduvadRegBasis, s), 10);  // stored when the window closed
    EXPECT_EQ(s.LetzteKlasse, "05a");
}

// The plug-in registers the check-box draw command with its own registry when
// it is loaded: its `conference print` lays out a template with a check box,
// which a report given an empty registry refuses.
TEST_F(ZareduvadFormTest, LoadedPluginPrintsCheckBoxes) {
    TReportLayout layout = TKonfReport::DefaultLayout();
    TReportElement box;
    box.Kind = TReportElementKind::CheckBox;
    box.Name = "Haken";
    box.Left = 126, box.Top = 0.5, box.Width = 4, box.Height = 4;
    layout.Detail.Elements.push_back(box);
    const QString tpl = QDir(tempDir()).filePath("haken.json");
    writeFile(tpl, ReportTemplate::ToJson(layout));
    const QString pdf = QDir(tempDir()).filePath("haken.pdf");
    QFile::remove(pdf);

    QLibrary lib(QStringLiteral(VELTRA_BIN_DIR "/libzareduvad.so"));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    using TPluginCommand = int (*)(int, char**);
    auto command = reinterpret_cast<TPluginCommand>(lib.resolve("PluginCommand"));
    ASSERT_NE(command, nullptr);
    QList<QByteArray> args{"conference", "print", "--db", hostConn.toUtf8(), "--intern", internConn.toUtf8(),
                           "--school", "300", "--class", "07a", "--section", "2024/25.1", "--template", tpl.toUtf8(),
                           "--pdf", pdf.toUtf8()};
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    EXPECT_EQ(command(int(argv.size()), argv.data()), 0);
    EXPECT_EQ(pdf_probe::Info(pdf).Pages, 2);  // the template's overview and the statistics page

    const TDrawCommandRegistry empty;
    TKonferenz k(hostConn, internConn, tempDir(), konf_testing::kSchule);
    k.InitZareduvad();
    ASSERT_TRUE(k.LoadKlasse("07a", 2024, 1));
    TKonfReport here(k, empty);
    here.Report().Layout = layout;
    EXPECT_EQ(ThrownMessage<EReportError>([&] { here.Report().Document(); }),
              "Der Zeichenbefehl TmyDrawCheckBox ist nicht angemeldet; das Kontrollkästchen Haken kann nicht gedruckt werden.");
}

// A school without a visible class opens with an empty table and nothing to run.
TEST_F(ZareduvadFormTest, SchoolWithoutClassesOpensEmpty) {
    auto f = std::make_unique<TfrmZareduvad>(nullptr, hostConn, internConn, tempDir(), "libzareduvad.so",
                                             kZareduvadRegBasis, 999, konf_testing::DrawCommands());
    f->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->cbKlasse->count(), 0);
    EXPECT_FALSE(f->btnAusfuehren->isEnabled());
    EXPECT_TRUE(f->DataGrid1->Cells(0, 1).isEmpty());
    f->btnAusfuehren->setEnabled(true);
    f->btnAusfuehren->click();  // with no class nothing is loaded and nothing is said
    f->btnBeenden->click();
}

// Typing, leaving, saving through the window, with the school copied per test.
class ZareduvadEditTest : public ZareduvadFormTest {
protected:
    void SetUp() override {
        ZareduvadFormTest::SetUp();
        if (IsSkipped()) return;
        ownHost = hostConn;
        ownIntern = internConn;
        konf_testing::CreateSchool(hostConn, internConn);
    }
    void TearDown() override {
        ZareduvadFormTest::TearDown();
        if (!ownHost.isEmpty()) {
            hostConn = ownHost;
            internConn = ownIntern;
        }
    }
    QString column(const char* name, int id) {
        TADOConnection con(hostConn);
        TADOQuery q(&con);
        q.SetSQL(QStringLiteral("SELECT %1 FROM SchuelerLeistungsdaten WHERE ID=%2").arg(QString::fromLatin1(name)).arg(id));
        q.Open();
        return q.Fields(0).AsString();
    }
    QString grade(int id) {
        TADOConnection con(hostConn);
        TADOQuery q(&con);
        q.SetSQL(QStringLiteral("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=%1").arg(id));
        q.Open();
        return q.Fields(0).AsString();
    }
    void typeInto(TfrmZareduvad& f, int c, int r, const QString& text) {
        const QRect cell = f.DataGrid1->CellRect(c, r);
        QTest::mouseClick(f.DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(f.DataGrid1, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
    }
    QString ownHost, ownIntern;
};

TEST_F(ZareduvadEditTest, PrintingShowsThePreviewWithTheGridAsTypedAndSavesItAsPdf) {
    auto f = open();
    typeInto(*f, 11, 3, "5-");  // D of Zander, still in the editor
    const QString pdf = QDir(tempDir()).filePath("vorschau.pdf");
    QFile::remove(pdf);
    dialogs->answerText(pdf);
    bool red = false;
    int pages = 0;
    ModalWatch<TReportPreview> watch([&](TReportPreview* preview) {
        SaveScreenshot(preview->grab(), "konferenz_druckvorschau");
        EXPECT_EQ(preview->lblSeite->text(), "Seite 1 von 2");  // the overview, then its statistics
        EXPECT_FALSE(preview->imgSeite->pixmap().isNull());
        const TReportDocument& doc = f->KonfReport().Report().Document();
        pages = int(doc.Pages.size());
        for (const auto& c : doc.Pages.at(0).Commands)
            if (auto* t = dynamic_cast<const TDrawText*>(c.get()); t && t->Text == "5-") red = t->Color == QColor(Qt::red);
        preview->btnPdf->click();
        preview->btnSchliessen->click();
    });
    f->btnDrucken->click();
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(red);
    dialogs->shown.clear();  // the file dialog
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // (The course text before the grade runs into it in the PDF's text.)
    int found = 0;
    for (const pdf_probe::TWord& w : pdf_probe::Words(pdf)) found += w.Text.endsWith("5-");
    EXPECT_EQ(found, 1);
    // Nothing was saved by printing.
    EXPECT_EQ(grade(5001), "2+");
    f->DataGrid1->HideEditor();
    dialogs->answer(mrNo);  // "Änderungen in die DB übernehmen?"
    f->close();
    dialogs->shown.clear();
}

TEST_F(ZareduvadEditTest, ALayoutChangedInTheDesignerAndSavedPrintsInTheNextConference) {
    const QString tpl = QDir(tempDir()).filePath("mein_formular.json");
    QFile::remove(tpl);
    QRect geometry;
    {
        auto f = open();
        dialogs->answerText(tpl);  // "Speichern" without a template asks for the name
        ModalWatch<TReportDesigner> watch([&](TReportDesigner* d) {
            geometry = d->geometry();
            TReportDesignCanvas* canvas = d->Canvas;
            // Click the title's heading, move it 1 mm right with the arrow keys, retype it.
            const QRect heading = canvas->ElementRect(0, 0);
            QTest::mouseClick(canvas, Qt::LeftButton, {}, heading.center());
            ASSERT_EQ(canvas->SelectedBand(), 0);
            ASSERT_EQ(canvas->SelectedElement(), 0);
            QTest::keyClick(canvas, Qt::Key_Right);
            QTest::keyClick(canvas, Qt::Key_Right);
            d->edText->setEditText("Konferenzliste der Klasse ");
            SaveScreenshot(d->grab(), "konferenz_formular");
            d->btnSpeichern->click();
            d->close();
        });
        f->btnFormular->click();
        ASSERT_EQ(watch.count(), 1);
        dialogs->shown.clear();  // the file dialog
        // The first time: as large as the screen allows, up to 1100 × 800, centred.
        EXPECT_EQ(geometry.size(), QSize(1100, 800).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size() * 0.95));
        EXPECT_LE((geometry.center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(), 2);
        EXPECT_EQ(LoadReportName(kZareduvadRegBasis), tpl);
        f->close();
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(RegistryPaths::ReportDesignerKey()));
    EXPECT_EQ(reg.ReadInteger("Width"), geometry.width());

    // The next conference starts with that template and prints it.
    auto f = open();
    const TReportLayout& l = f->KonfReport().Report().Layout;
    EXPECT_EQ(l.Title.Elements.front().Text, "Konferenzliste der Klasse ");
    EXPECT_DOUBLE_EQ(l.Title.Elements.front().Left, TKonfReport::DefaultLayout().Title.Elements.front().Left + 1);
    const QString pdf = QDir(tempDir()).filePath("formular.pdf");
    QFile::remove(pdf);
    f->KonfReport().WritePdf(pdf);
    const auto words = pdf_probe::Words(pdf);
    ASSERT_FALSE(pdf_probe::Find(words, "Konferenzliste").empty());
    EXPECT_NEAR(pdf_probe::Find(words, "Konferenzliste").front().XMin, (6.35 + 1) * pdf_probe::kPtPerMm, 1.5);
    EXPECT_TRUE(pdf_probe::Find(words, "Leistungsübersicht").empty());
    f->close();
}

TEST_F(ZareduvadEditTest, TypedGradesAreCheckedOnLeavingAndSaved) {
    auto f = open();
    typeInto(*f, 11, 3, "7");
    // Leaving the cell asks the check: refused, the selection stays.
    dialogs->answer(mrOk);
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, f->DataGrid1->CellRect(15, 1).center());
    EXPECT_EQ(dialogs->texts(), QStringList({"Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."}));
    dialogs->shown.clear();
    EXPECT_EQ(f->DataGrid1->Col(), 11);
    EXPECT_EQ(f->DataGrid1->Row(), 3);
    typeInto(*f, 11, 3, "1-");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    QCoreApplication::processEvents();
    QPixmap shot = f->grab();
    if (QWidget* list = f->DataGrid1->InplaceEditor() ? f->DataGrid1->InplaceEditor()->ActiveList() : nullptr) {
        QPainter p(&shot);
        p.drawPixmap(f->mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab());
    }
    SaveScreenshot(shot, "konferenz_notenliste");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, f->DataGrid1->CellRect(15, 1).center());
    EXPECT_EQ(f->DataGrid1->Row(), 1);
    EXPECT_TRUE(f->Konferenz().Modified());
    // A completed subject's grade cannot be typed over.
    dialogs->answer(mrOk);
    typeInto(*f, 13, 3, "1");
    EXPECT_EQ(f->DataGrid1->Cells(13, 3), "*3");
    EXPECT_TRUE(dialogs->texts().contains("Noten abgeschlossener Fächer können nicht verändert werden!"));
    dialogs->shown.clear();
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, f->DataGrid1->CellRect(15, 1).center());

    // The warning mark from the context menu of the cell under the pointer.
    const QPoint at = f->DataGrid1->CellRect(15, 1).center();
    QTimer::singleShot(100, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(f->DataGrid1->Cells(15, 1), "!5");

    f->btnSpeichern->click();
    EXPECT_FALSE(f->Konferenz().Modified());
    EXPECT_EQ(grade(5001), "1-");
    EXPECT_EQ(grade(5101), "5");
    EXPECT_EQ(grade(5002), "3");
    EXPECT_EQ(column("Warnung", 5101), "+");  // the mark is stored
    EXPECT_EQ(column("Warnung", 5001), "-");  // "1-" was typed over "!2+"
    // Nothing failed: no box, a short confirmation.
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join('\n').toStdString();
    EXPECT_EQ(f->LastSaveSummary(), "Gespeichert: 2 Schüler, 3 Änderungen");
}

// The failures of one save come in one message; after a conflict the window
// offers to reload the class and shows the database's values then.
TEST_F(ZareduvadEditTest, OneMessageForTheWholeSaveAndAReloadAfterAConflict) {
    {
        TADOConnection con(hostConn);
        if (db_testing::usePostgres()) {
            con.Execute("CREATE FUNCTION kaputt() RETURNS trigger AS $$ BEGIN "
                        "IF NEW.ID IN (5001, 5101) THEN RAISE EXCEPTION 'Note gesperrt'; END IF; RETURN NEW; END $$ "
                        "LANGUAGE plpgsql");
            con.Execute("CREATE TRIGGER sperre BEFORE UPDATE ON SchuelerLeistungsdaten FOR EACH ROW EXECUTE FUNCTION kaputt()");
        } else {
            con.Execute("CREATE TRIGGER sperre BEFORE UPDATE ON SchuelerLeistungsdaten WHEN NEW.ID IN (5001, 5101) "
                        "BEGIN SELECT RAISE(ABORT, 'Note gesperrt'); END");
        }
    }
    auto f = open();
    typeInto(*f, 11, 3, "!3");
    QTest::keyClick(f->DataGrid1, Qt::Key_Return);
    typeInto(*f, 15, 1, "4");
    QTest::keyClick(f->DataGrid1, Qt::Key_Return);
    dialogs->answer(mrOk);
    f->btnSpeichern->click();
    ASSERT_EQ(dialogs->texts().size(), 1);
    const QString failures = dialogs->texts().first();
    EXPECT_TRUE(failures.contains("Fehler beim Speichern der Leistungsdaten von Ben Adler.")) << failures.toStdString();
    EXPECT_TRUE(failures.contains("Fehler beim Speichern der Leistungsdaten von Anna Zander.")) << failures.toStdString();
    EXPECT_EQ(f->LastSaveSummary(), "");
    dialogs->shown.clear();

    // Someone else changes Zander's D meanwhile; Adler's M can be written now.
    TADOConnection(hostConn).Execute(db_testing::usePostgres() ? "DROP TRIGGER sperre ON SchuelerLeistungsdaten"
                                                               : "DROP TRIGGER sperre");
    TADOConnection(hostConn).Execute("UPDATE SchuelerLeistungsdaten SET NotenKrz='2' WHERE ID=5001");
    dialogs->answer(mrYes);
    f->btnSpeichern->click();
    ASSERT_EQ(dialogs->texts().size(), 1);
    const QString conflict = dialogs->texts().first();
    EXPECT_TRUE(conflict.contains("Die Note in D von Zander, Anna wurde inzwischen geändert (geladen 2+, jetzt 2, Ihre "
                                  "Eingabe 3) und nicht gespeichert."))
        << conflict.toStdString();
    EXPECT_TRUE(conflict.contains("Die nicht gespeicherten Werte stehen weiter in der Tabelle.\n\nKlasse 07a neu laden, um die "
                                  "Werte der Datenbank zu sehen?"))
        << conflict.toStdString();
    dialogs->shown.clear();
    EXPECT_EQ(grade(5101), "4");
    EXPECT_EQ(grade(5001), "2");
    // Reloaded: the grid shows what the database holds.
    EXPECT_EQ(f->DataGrid1->Cells(11, 3), "!2");
    EXPECT_EQ(f->DataGrid1->Cells(15, 1), "4");
    EXPECT_FALSE(f->Konferenz().Modified());
    Screenshot(*f, "konferenz_nach_konflikt_neu_geladen");
}

TEST_F(ZareduvadEditTest, ChangesAreOfferedForSavingBeforeAnotherClassAndOnClosing) {
    auto f = open();
    typeInto(*f, 15, 1, "2");
    QTest::keyClick(f->DataGrid1, Qt::Key_Return);
    f->cbKlasse->setCurrentText("EF");
    dialogs->answer(mrYes);
    f->btnAusfuehren->click();
    EXPECT_TRUE(dialogs->texts().contains("Klasse 07a: Änderungen in die DB übernehmen?"));
    dialogs->shown.clear();
    EXPECT_EQ(grade(5101), "2");
    EXPECT_EQ(f->windowTitle(), "Zareduvadübersicht für Klasse EF Schuljahr: 2024/25.1");

    typeInto(*f, 7, 1, "2");
    QTest::keyClick(f->DataGrid1, Qt::Key_Return);
    dialogs->answer(mrNo);
    f->btnBeenden->click();
    EXPECT_EQ(dialogs->texts(), QStringList({"Klasse EF: Änderungen in die DB übernehmen?"}));
    dialogs->shown.clear();
    EXPECT_EQ(grade(5201), "11");
    EXPECT_FALSE(f->isVisible());
}

// The remark column's "…" opens the remark editor for the row's pupil; OK puts
// the text into the table and the next save writes it. The phrase table opens
// from its tool button.
TEST_F(ZareduvadEditTest, RemarksThroughTheRemarkEditorAndThePhraseTable) {
    auto f = open();
    const int bem = f->Konferenz().BemCol();
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, f->DataGrid1->CellRect(bem, 1).center());
    QString shownName;
    ModalWatch<TFrm_VeltraEditor> editor([&](TFrm_VeltraEditor* e) {
        shownName = e->SchuelerVorName + " " + e->SchuelerName;
        e->Editor->setPlainText("$Vorname$ hilft anderen.");
        e->btnOk->click();
    });
    QTest::keyClick(f->DataGrid1, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(editor.count(), 1);
    EXPECT_EQ(shownName, "Ben Adler");
    EXPECT_EQ(f->DataGrid1->Cells(bem, 1), "Ben hilft anderen.");  // the cell ends where the text ends
    dialogs->answer(mrOk);  // Meier
    f->btnSpeichern->click();
    dialogs->shown.clear();
    TADOConnection con(hostConn);
    TADOQuery q(&con);
    q.SetSQL("SELECT ZeugnisBem FROM SchuelerLernabschnittsdaten WHERE ID=1002");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "Ben hilft anderen.\r\n");

    ModalWatch<TfrmEditFloskeln> phrases([](TfrmEditFloskeln* e) { e->btnExit->click(); });
    f->btnFloskeln->click();
    EXPECT_EQ(phrases.count(), 1);
    dialogs->shown.clear();
}

TEST_F(ZareduvadEditTest, ARefusedValueKeepsTheWindowOpen) {
    auto f = open();
    typeInto(*f, 2, 3, "13");
    dialogs->answer(mrOk);
    f->btnBeenden->click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(dialogs->texts(), QStringList({"Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"}));
    dialogs->shown.clear();
    typeInto(*f, 2, 3, "3");
    dialogs->answer(mrNo);
    f->btnBeenden->click();
    EXPECT_FALSE(f->isVisible());
    dialogs->shown.clear();
}

namespace {
// Keys as a teacher presses them: to whatever has the focus.
void press(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, k, mods);
}
// Into a widget that takes the focus on its own.
void pressIn(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && (focus == w || w->isAncestorOf(focus)) ? focus : w, k, mods);
}
void typeKeys(const QString& text) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w, text);
}
QStringList tableTexts(const TKonfTable& t) {
    QStringList out;
    for (int r = 1; r < t.RowCount(); ++r)
        for (int c = 1; c < t.ColCount(); ++c) out << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(t.Text(c, r));
    return out;
}
}  // namespace

// Enter, arrows, Tab and Escape in any order change exactly the cells typed
// into: Escape takes back the editor it is in and nothing else; a refused
// value never reaches the table.
TEST_F(ZareduvadEditTest, OnlyTheCellsTypedIntoChange) {
    struct Step {
        enum { Click, Type, Key } kind;
        int c = 0, r = 0;
        const char* text = "";
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
    };
    auto click = [](int c, int r) { return Step{Step::Click, c, r}; };
    auto type = [](const char* t) { return Step{Step::Type, 0, 0, t}; };
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return Step{Step::Key, 0, 0, "", k, m}; };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        QStringList changed;  // "c,r=text"
        int refusals = 0;
    } cases[] = {
        {"Fehlstunden: 7, Enter, Ab, Ab, Escape",
         {click(1, 1), type("7"), key(Qt::Key_Return), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Escape)},
         {"1,1=7"}},
        {"Note: Enter, Ab, Escape", {click(15, 1), type("1"), key(Qt::Key_Return), key(Qt::Key_Down), key(Qt::Key_Escape)}, {"15,1=1"}},
        {"Escape im Editor", {click(15, 1), type("2"), key(Qt::Key_Escape), key(Qt::Key_Down), key(Qt::Key_Up)}, {}},
        {"nach einer Ablehnung", {click(15, 1), type("7"), key(Qt::Key_Return), key(Qt::Key_Escape), key(Qt::Key_Down), key(Qt::Key_Escape)}, {}, 1},
        {"abgelehnt, dann Pfeil", {click(15, 1), type("7"), key(Qt::Key_Down), key(Qt::Key_Escape), key(Qt::Key_Down)}, {}, 1},
        {"ohne Editor", {click(3, 2), key(Qt::Key_Escape), key(Qt::Key_Escape), key(Qt::Key_Right), key(Qt::Key_Escape)}, {}},
        {"Tab und Umschalt+Tab",
         {click(1, 3), type("5"), key(Qt::Key_Tab), type("2"), key(Qt::Key_Tab), key(Qt::Key_Backtab, Qt::ShiftModifier),
          key(Qt::Key_Escape)},
         {"1,3=5", "2,3=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = open();
        const QStringList before = tableTexts(f->Konferenz().Table());
        for (int i = 0; i < c.refusals; ++i) dialogs->answer(mrOk);
        for (const Step& s : c.steps) {
            if (s.kind == Step::Click)
                QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, f->DataGrid1->CellRect(s.c, s.r).center());
            else if (s.kind == Step::Type)
                typeKeys(QString::fromLatin1(s.text));
            else
                press(s.key, s.mods);
        }
        QStringList changed;
        const QStringList after = tableTexts(f->Konferenz().Table());
        for (int i = 0; i < after.size(); ++i)
            if (after.at(i) != before.value(i)) changed << after.at(i);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(dialogs->shown.size(), c.refusals) << dialogs->texts().join('|').toStdString();
        for (const QString& t : dialogs->texts()) EXPECT_TRUE(t.startsWith("Unzulässige Note! Erlaubt sind")) << t.toStdString();
        dialogs->shown.clear();
        f->DataGrid1->RevertEditor();
        if (f->Konferenz().Modified()) dialogs->answer(mrNo);
        f->close();
        dialogs->shown.clear();
    }
}

// Warning marks alone are a change; the keyboard reaches the cell menu, the
// save, the class box and the way out of the grid; every tool button has a name.
TEST_F(ZareduvadEditTest, WarningMarksAndTheKeyboard) {
    auto f = open();
    const QString title = f->windowTitle();
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, f->DataGrid1->CellRect(15, 1).center());
    for (Qt::Key k : {Qt::Key_F10, Qt::Key_Menu}) {
        QRect menuAt;
        QTimer::singleShot(100, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuAt = popup->geometry();
                QTest::keyClick(popup, Qt::Key_Down);
                QTest::keyClick(popup, Qt::Key_Return);
            }
        });
        pressIn(f->DataGrid1, k, k == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
        // At the cell's height, not where the mouse happens to be (the screen edge may push it sideways).
        const QRect cell(f->DataGrid1->viewport()->mapToGlobal(f->DataGrid1->CellRect(15, 1).topLeft()), f->DataGrid1->CellRect(15, 1).size());
        EXPECT_TRUE(menuAt.top() >= cell.top() && menuAt.top() <= cell.bottom() && menuAt.left() <= cell.right())
            << k << " Menü bei " << menuAt.x() << "," << menuAt.y() << ", Zelle bei " << cell.x() << "," << cell.y();
    }
    EXPECT_EQ(f->DataGrid1->Cells(15, 1), "5");  // set and taken off again
    EXPECT_FALSE(f->Konferenz().Modified());
    QTimer::singleShot(100, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    pressIn(f->DataGrid1, Qt::Key_Menu);
    EXPECT_EQ(f->DataGrid1->Cells(15, 1), "!5");
    EXPECT_TRUE(f->Konferenz().Modified());
    QCoreApplication::processEvents();
    EXPECT_EQ(f->windowTitle(), title + " *");
    // Ctrl+S saves; the mark is in the database and nothing is left to ask about.
    pressIn(f->DataGrid1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(column("Warnung", 5101), "+");
    EXPECT_FALSE(f->Konferenz().Modified());
    QCoreApplication::processEvents();
    EXPECT_EQ(f->windowTitle(), title);

    // Ctrl+Tab leaves the grid; Enter in the class box loads the class.
    f->DataGrid1->setFocus();
    pressIn(f->DataGrid1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(f->DataGrid1->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == f->DataGrid1);
    f->cbKlasse->setCurrentText("EF");
    QTest::keyClick(f->cbKlasse, Qt::Key_Return);
    EXPECT_EQ(f->Konferenz().Klasse(), "EF");

    for (QToolButton* b : f->findChildren<QToolButton*>()) {
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
    f->close();
}

// A save that fails keeps the window, the class and every value: at a class
// change as at closing; the message says so.
TEST_F(ZareduvadEditTest, AFailedSaveKeepsTheClassAndItsValues) {
    {
        TADOConnection con(hostConn);
        if (db_testing::usePostgres()) {
            con.Execute("CREATE FUNCTION gesperrt() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'Note gesperrt'; END $$ "
                        "LANGUAGE plpgsql");
            con.Execute("CREATE TRIGGER sperre BEFORE UPDATE ON SchuelerLeistungsdaten FOR EACH ROW EXECUTE FUNCTION gesperrt()");
        } else {
            con.Execute("CREATE TRIGGER sperre BEFORE UPDATE ON SchuelerLeistungsdaten BEGIN SELECT RAISE(ABORT, 'Note gesperrt'); END");
        }
    }
    auto f = open();
    typeInto(*f, 15, 1, "4");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f->cbKlasse->setCurrentText("EF");
    dialogs->answer(mrYes);  // "Änderungen in die DB übernehmen?"
    dialogs->answer(mrOk);   // what failed
    f->btnAusfuehren->click();
    ASSERT_EQ(dialogs->texts().size(), 2);
    EXPECT_TRUE(dialogs->texts().at(1).contains("Die nicht gespeicherten Werte stehen weiter in der Tabelle.")) << dialogs->texts().at(1).toStdString();
    dialogs->shown.clear();
    EXPECT_EQ(f->Konferenz().Klasse(), "07a");
    EXPECT_EQ(f->cbKlasse->currentText(), "07a");
    EXPECT_EQ(f->DataGrid1->Cells(15, 1), "4");
    EXPECT_TRUE(f->Konferenz().Modified());
    // Closing: the same.
    dialogs->answer(mrYes);
    dialogs->answer(mrOk);
    f->btnBeenden->click();
    EXPECT_TRUE(f->isVisible());
    dialogs->shown.clear();
    // "Abbrechen" at a class change: the box shows the class that stays loaded.
    f->cbKlasse->setCurrentText("EF");
    dialogs->answer(mrCancel);
    f->btnAusfuehren->click();
    EXPECT_EQ(f->cbKlasse->currentText(), "07a");
    dialogs->shown.clear();
    TADOConnection(hostConn).Execute(db_testing::usePostgres() ? "DROP TRIGGER sperre ON SchuelerLeistungsdaten" : "DROP TRIGGER sperre");
    dialogs->answer(mrYes);
    f->btnBeenden->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(grade(5101), "4");
    dialogs->shown.clear();
}

// Widths a teacher gave a class stay with it across class changes and the next
// call; no column gets narrower than its heading's shortest word.
TEST_F(ZareduvadEditTest, ColumnWidthsStayWithTheirClass) {
    const QString vers = "Vers.";
    {
        auto f = open();
        f->DataGrid1->SetColWidths(15, 90);
        f->DataGrid1->SetColWidths(11, 2);
        const int versCol = f->Konferenz().VersCol();
        f->cbKlasse->setCurrentText("EF");
        f->btnAusfuehren->click();
        ASSERT_EQ(f->Konferenz().Klasse(), "EF");
        f->cbKlasse->setCurrentText("07a");
        f->btnAusfuehren->click();
        EXPECT_EQ(f->DataGrid1->ColWidths(15), 90);
        EXPECT_GE(f->DataGrid1->ColWidths(11), QFontMetrics(f->DataGrid1->font()).horizontalAdvance("D"));
        EXPECT_GE(f->DataGrid1->ColWidths(versCol), QFontMetrics(f->DataGrid1->font()).horizontalAdvance(vers));
        f->close();
    }
    auto f = open();
    EXPECT_EQ(f->DataGrid1->ColWidths(15), 90);
    f->close();
}

// The options and the subject choice from the tool bar: a data option reloads
// the class, a chosen subject list rebuilds the table.
TEST_F(ZareduvadFormTest, OptionsAndSubjectChoiceChangeTheTable) {
    auto f = open();
    EXPECT_EQ(f->DataGrid1->Cells(23, 0), "LB-GW");
    ModalWatch<TfrmOptions> options([](TfrmOptions* d) {
        d->CheckBox6->click();  // Lernbereichsnoten einblenden
        d->CheckBox9->click();  // Schülerliste numerieren
        d->btnOk->click();
    });
    f->btnOptionen->click();
    EXPECT_EQ(options.count(), 1);
    EXPECT_FALSE(f->Konferenz().Settings.LernbereichsNoten);
    EXPECT_EQ(f->DataGrid1->ColCount(), 27);  // loaded again without the learning areas
    EXPECT_EQ(f->DataGrid1->Cells(0, 1), "Adler, Ben");

    f->SaveFaecherListe("07a", "#D#");
    ModalWatch<TfrmCheckGrid> choice([](TfrmCheckGrid* d) { d->btnOk->click(); });
    f->btnFaecherwahl->click();
    EXPECT_EQ(choice.count(), 1);
    EXPECT_EQ(f->Konferenz().Faecher(), QStringList({"REL", "D"}));
    EXPECT_EQ(f->DataGrid1->Cells(9, 0), "D");
}

TEST(LoadInfoTest, CaptionNamesClassAndDirectionAndTheBarRuns) {
    TLoadInfo info;
    info.SetKlasse("07a", TDirection::dirIn);
    EXPECT_EQ(info.windowTitle(), "Schüler der Klasse 07a werden geladen...");
    info.SetKlasse("07a", TDirection::dirOut);
    EXPECT_EQ(info.windowTitle(), "Leistungsdaten der Klasse 07a werden gespeichert...");
    info.SetMax(50);
    for (int i = 0; i < 50; ++i) info.StepIt();
    EXPECT_EQ(info.ProgressBar1->value(), 50);
    info.SetMax(10);
    EXPECT_EQ(info.ProgressBar1->value(), 0);
    EXPECT_TRUE(info.windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace

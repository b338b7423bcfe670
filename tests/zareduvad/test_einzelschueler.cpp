// The single-pupil window: its data (current section, Sek I and Sek II
// overviews, value check, export names), the window beside the conference,
// handing results back, and `conference pupil`.
#include "Database.h"
#include "DbTestSupport.h"
#include "FakeDialogs.h"
#include "EinzelSchueler.h"
#include "KonfWindowFixture.h"
#include "Konferenz.h"
#include "KonfSettings.h"
#include "KvUtils.h"
#include "TestSupport.h"
#include "Zareduvadform.h"
#include "frmEinzelSchueler.h"
#include "SchuelerAbschnittModel.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Lower-secondary history for Zander: a graded 2023.2 section in grade 06 and
// the repeated sections of grades 05 and 06 (left out of the overviews, with a
// BI result of their own). Finn's EF section is upper secondary.
const QStringList kHistory = {
    "UPDATE EigeneSchule_Jahrgaenge SET SekStufe='SI' WHERE ID=3",
    "UPDATE EigeneSchule_Jahrgaenge SET SekStufe='SII-1' WHERE ID=7",
    "INSERT INTO EigeneSchule_Jahrgaenge (ID, SchulnrEigner, ASDJahrgang, SekStufe) VALUES (1, 300, '05', 'SI'), (2, 300, '06', 'SI')",
    "UPDATE SchuelerLernabschnittsdaten SET Jahrgang_ID=3 WHERE ID=1001",
    "UPDATE SchuelerLernabschnittsdaten SET Jahrgang_ID=2 WHERE ID=1003",
    "UPDATE SchuelerLernabschnittsdaten SET Jahrgang_ID=1 WHERE ID=1004",
    "UPDATE SchuelerLernabschnittsdaten SET Jahrgang_ID=7 WHERE ID=1006",
    "INSERT INTO SchuelerLernabschnittsdaten (ID, SchulnrEigner, Schueler_ID, Jahr, Abschnitt, SemesterWertung, "
    "Wiederholung, ASDJahrgang, Jahrgang_ID) VALUES (1010, 300, 101, 2023, 2, '+', '-', '06', 2)",
    "INSERT INTO SchuelerLeistungsdaten (ID, SchulnrEigner, Abschnitt_ID, Fach_ID, FachLehrer, Kursart, NotenKrz, "
    "Sortierung, Hochrechnung, AufZeugnis) VALUES (5301, 300, 1010, 1, 'MUE', 'PUK', '3', 10, 0, '+'), "
    "(5302, 300, 1010, 3, 'LEH', 'G', '5-', 20, 0, '+'), (5303, 300, 1003, 6, 'BIO', 'PUK', '2', 5, 0, '+')",
    "UPDATE SchuelerLeistungsdaten SET NotenKrz='2-', Fehlstd=4, uFehlstd=1 WHERE ID=5201",
};

class EinzelSchuelerTest : public konf_testing::KonfWindowTest {
protected:
    void SetUp() override {
        KonfWindowTest::SetUp();
        if (IsSkipped()) return;
        konf_testing::CreateSchool(host, intern);
        TADOConnection con(host);
        for (const QString& s : kHistory) con.Execute(s);
    }
    static QStringList lines(const TKonfTable& t) {
        QStringList out;
        for (int r = 0; r < t.RowCount(); ++r)
            for (int c = 0; c < t.ColCount(); ++c)
                if (!t.Text(c, r).isEmpty() || t.Tag(c, r))
                    out << QStringLiteral("%1,%2 %3 %4").arg(r).arg(c).arg(QString(t.Text(c, r)).replace("\r\n", "/")).arg(t.Tag(c, r));
        return out;
    }
    static void screenshot(QWidget& w, const QString& name) { Screenshot(w, name); }
    QString host, intern;
};

TEST_F(EinzelSchuelerTest, CurrentSectionAndOverviews) {
    TADOConnection con(host);
    TEinzelSchueler d(con, konf_testing::kSchule);
    d.SetSchuelerId(101);
    d.SetSchuelerName("Zander, Anna");
    d.SetAbschnittId(1001);
    EXPECT_EQ(lines(d.Abschnitt()),
              QStringList({"0,0 Fach 0", "0,1 Lehrer 0", "0,2 Kursart 0", "0,3 Note 0", "0,4 Fehl 0", "0,5 uFehl 0",
                           "1,0 D 5001", "1,1 MUE 0", "1,2 PUK 0", "1,3 !2+ 0", "2,0 E 5002", "2,1 SMI 0", "2,2 E 0",
                           "2,3 3 0", "3,0 M 5008", "3,1 NIX 0", "3,2 G 0", "3,3 1 0", "4,0 SW 5006", "4,1 WPL 0",
                           "4,2 WPI 0", "4,3 !4- 0", "5,0 KR 5003", "5,1 KAL 0", "5,2 PUK 0", "5,3 1 0", "6,0 ER 5007",
                           "6,1 PFA 0", "6,2 PUK 0", "6,3 4 0", "7,0 AG 5004", "7,1 ROB 0", "7,2 AGGT 0", "7,3 2 0",
                           "8,0 AG 5005", "8,1 XY 0", "8,2 AGGT 0"}));
    // Only graded, not repeated sections of the level; subjects in the school's
    // order; deficits tagged 1. BI was taken only in a repeated section.
    EXPECT_FALSE(d.UebersichtGeladen(TSchuelerSeite::SekI));
    EXPECT_EQ(lines(d.Uebersicht(TSchuelerSeite::SekI)),
              QStringList({"0,1 2023.2/06 0", "0,2 2024.1/07 0", "1,0 D 0", "1,1 PUK/3 0", "1,2 PUK/2+ 0", "2,0 E 0",
                           "2,2 E/3 0", "3,0 M 0", "3,1 G/5- 1", "3,2 G/1 0", "4,0 SW 0", "4,2 WPI/4- 1", "5,0 KR 0",
                           "5,2 PUK/1 0", "6,0 ER 0", "6,2 PUK/4 0", "7,0 AG 0", "7,2 AGGT/ 0"}));
    EXPECT_TRUE(d.UebersichtGeladen(TSchuelerSeite::SekI));
    EXPECT_EQ(lines(d.Uebersicht(TSchuelerSeite::SekII)), QStringList());
    // A new pupil reads the overviews again; Sek II shows points.
    d.SetSchuelerId(106);
    d.SetAbschnittId(1006);
    EXPECT_FALSE(d.UebersichtGeladen(TSchuelerSeite::SekI));
    EXPECT_EQ(lines(d.Uebersicht(TSchuelerSeite::SekII)), QStringList({"0,1 2024.1/EF 0", "1,0 KR 0", "1,1 GKM/10 0"}));
    // A section without results: two rows, the first one empty.
    d.SetAbschnittId(9999);
    EXPECT_EQ(d.Abschnitt().RowCount(), 2);
    EXPECT_EQ(lines(d.Abschnitt()).size(), 6);

    d.SetSchuelerName("Zander, Anna");
    EXPECT_EQ(d.ExportFileName(TSchuelerSeite::SekII), "Zander__Anna_UeSII.csv");
    EXPECT_EQ(d.ExportFileName(TSchuelerSeite::Abschnitt), "Zander__Anna_AA.csv");
}

// Page 1 takes what the conference takes, with the conference's messages:
// grades of the display's list (no "*" or "!7" past the check), plain-digit
// hours; a completed subject and a past section take nothing.
TEST_F(EinzelSchuelerTest, PageOneTakesWhatTheConferenceTakes) {
    TKonferenz k(host, intern, tempDir(), konf_testing::kSchule);
    QStringList infos;
    k.OnInfo = [&](const QString& m) { infos << m; };
    k.InitZareduvad();
    k.LoadSettings();
    ASSERT_TRUE(k.LoadKlasse("07a", 2024, 1));
    TEinzelSchueler d(k.dm().conVeltra, konf_testing::kSchule);
    d.SetSchuelerId(101);  // Zander, row 3
    d.SetAbschnittId(1001);
    TSchuelerAbschnittModel m(d, k);
    m.Reload();
    auto rowOf = [&](int result) {
        for (int r = 1; r < d.Abschnitt().RowCount(); ++r)
            if (d.Abschnitt().Tag(0, r) == result) return r;
        return -1;
    };
    const int deutsch = rowOf(5001), englisch = rowOf(5002);
    ASSERT_GT(deutsch, 0);
    struct Case {
        const char* text;
        int col;
        bool valid;
        const char* message;
    } cases[] = {
        {"!4", 3, true, ""},
        {"3", 3, true, ""},
        {"7", 3, false, "Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."},
        {"!7", 3, false, "Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."},
        {"*3", 3, false, "Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."},
        {"viele", 4, false, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {"4", 4, true, ""},
        {"3", 5, false, "Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"},  // no total yet
        {"", 5, true, ""},
    };
    for (const Case& c : cases) {
        infos.clear();
        EXPECT_EQ(m.Check(c.col, deutsch, c.text, true), c.valid) << c.text << " in " << c.col;
        EXPECT_EQ(infos.value(0), QString::fromUtf8(c.message)) << c.text;
    }
    // Not editable: the subject, the teacher, a completed subject's grade.
    EXPECT_FALSE(m.flags(m.index(deutsch, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(englisch, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(englisch, 4)) & Qt::ItemIsEditable);
    // Points display: "09" is 9 points.
    k.SetPunkteStattNoten(true);
    m.ConvertDisplay(true);
    EXPECT_TRUE(m.Check(3, deutsch, "09", false));
    ASSERT_TRUE(m.setData(m.index(deutsch, 3), "!09"));
    EXPECT_EQ(d.Abschnitt().Text(3, deutsch), "!9");
    EXPECT_TRUE(m.Changed());

    // A section other than the conference's (a past one) is shown, not edited.
    TEinzelSchueler past(k.dm().conVeltra, konf_testing::kSchule);
    past.SetSchuelerId(101);
    past.SetAbschnittId(1003);
    TSchuelerAbschnittModel pm(past, k);
    pm.Reload();
    for (int r = 1; r < past.Abschnitt().RowCount(); ++r)
        for (int c = 0; c < 6; ++c) EXPECT_FALSE(pm.flags(pm.index(r, c)) & Qt::ItemIsEditable) << r << "," << c;
}

// The window beside the conference: opened by a double click on the name,
// edited, handed back into the conference and the database, freed by OK.
TEST_F(EinzelSchuelerTest, WindowBesideTheConference) {
    TfrmZareduvad f(nullptr, host, intern, tempDir(), "libzareduvad.so", kZareduvadRegBasis, konf_testing::kSchule,
                    konf_testing::DrawCommands());
    f.resize(1000, 400);
    f.show();
    QCoreApplication::processEvents();
    f.UpdateSchuelerWin(3);  // not open: nothing happens
    EXPECT_EQ(f.SchuelerWin(), nullptr);
    const QPoint name = f.DataGrid1->CellRect(0, 3).center();
    QTest::mouseClick(f.DataGrid1->viewport(), Qt::LeftButton, {}, name);
    QTest::mouseDClick(f.DataGrid1->viewport(), Qt::LeftButton, {}, name);
    TfrmSchueler* w = f.SchuelerWin();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Leistungsdaten");
    EXPECT_EQ(w->Panel2->text(), "  Zander, Anna (Wh.: 05,06)");
    EXPECT_EQ(w->kvDataGrid1->Cells(3, 1), "!2+");
    w->resize(520, 380);
    screenshot(*w, "schueler_abschnitt");

    // Page 2 reads the overview and draws the deficit red.
    w->PageControl1->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->kvDataGrid2->Cells(1, 3), "G\r\n5-");
    screenshot(*w, "schueler_sek1");
    const QImage img = w->kvDataGrid2->viewport()->grab().toImage();
    const QRect cell = w->kvDataGrid2->CellRect(1, 3);
    bool red = false;
    for (int y = cell.top(); y <= cell.bottom() && !red; ++y)
        for (int x = cell.left(); x <= cell.right() && !red; ++x) {
            const QColor p = img.pixelColor(x, y);
            red = p.red() > 150 && p.green() < 90 && p.blue() < 90;
        }
    EXPECT_TRUE(red);
    w->PageControl1->setCurrentIndex(2);
    QCoreApplication::processEvents();
    screenshot(*w, "schueler_sek2");

    // Another pupil clicked in the conference re-fills the window on page 1.
    QTest::mouseClick(f.DataGrid1->viewport(), Qt::LeftButton, {}, f.DataGrid1->CellRect(0, 1).center());
    EXPECT_EQ(w->PageControl1->currentIndex(), 0);
    EXPECT_EQ(w->Panel2->text(), "  Adler, Ben");
    EXPECT_EQ(w->kvDataGrid1->Cells(0, 1), "BI");

    // A refused grade keeps the cell; a valid one is handed back.
    w->activateWindow();
    const QRect grade = w->kvDataGrid1->CellRect(3, 2);  // M, 5
    QTest::mouseClick(w->kvDataGrid1->viewport(), Qt::LeftButton, {}, grade.center());
    QTest::keyClick(w->kvDataGrid1, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "7");
    dialogs->answer(mrOk);
    QTest::mouseClick(w->kvDataGrid1->viewport(), Qt::LeftButton, {}, w->kvDataGrid1->CellRect(4, 2).center());
    EXPECT_EQ(dialogs->texts(), QStringList({"Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."}));
    dialogs->shown.clear();
    // The refused grade stays in its editor, and the hand-back takes nothing before it is mended.
    EXPECT_EQ(w->kvDataGrid1->Row(), 2);
    ASSERT_NE(w->kvDataGrid1->InplaceEditor(), nullptr);
    EXPECT_EQ(w->kvDataGrid1->InplaceEditor()->text(), "7");
    dialogs->answer(mrOk);
    w->SpeedButton1->click();
    EXPECT_EQ(dialogs->texts(), QStringList({"Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."}));
    dialogs->shown.clear();
    EXPECT_EQ(f.DataGrid1->Cells(15, 1), "5");
    editor = QApplication::focusWidget();
    ASSERT_EQ(editor, w->kvDataGrid1->InplaceEditor());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "4-");
    QTest::mouseClick(w->kvDataGrid1->viewport(), Qt::LeftButton, {}, w->kvDataGrid1->CellRect(4, 2).center());
    w->SpeedButton1->click();
    EXPECT_EQ(f.DataGrid1->Cells(15, 1), "4-");
    TADOConnection con(host);
    TADOQuery q(&con);
    q.SetSQL("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5101");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "4-");

    // The export proposes the pupil's name and writes the visible page.
    const QString csv = tempDir() + "/adler";
    dialogs->answerText(csv);
    w->btnExport->click();
    EXPECT_TRUE(readFile(csv + ".csv").startsWith("Fach,Lehrer,Kursart,Note,Fehl,uFehl\r\n"));
    dialogs->shown.clear();

    w->btnOk->click();
    EXPECT_NE(f.SchuelerWin(), nullptr);  // freed once the click has returned
    QCoreApplication::processEvents();
    EXPECT_EQ(f.SchuelerWin(), nullptr);
    f.btnBeenden->click();
    dialogs->shown.clear();
}

// The hand-back goes through the conference's save: one transaction, each
// value only over the value that was read. A colleague's grade is reported,
// never overwritten; OK hands back first, Abbrechen asks before dropping.
TEST_F(EinzelSchuelerTest, HandBackNeverOverwritesAColleagueAndNothingIsDroppedUnasked) {
    TfrmZareduvad f(nullptr, host, intern, tempDir(), "libzareduvad.so", kZareduvadRegBasis, konf_testing::kSchule,
                    konf_testing::DrawCommands());
    f.resize(1000, 400);
    f.show();
    QCoreApplication::processEvents();
    f.ShowSchuelerWin(3);  // Zander
    TfrmSchueler* w = f.SchuelerWin();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isActiveWindow() || QGuiApplication::platformName() == "offscreen");
    TkvDataGrid* g = w->kvDataGrid1;
    // Ctrl+Tab in the grid switches the pages (the grid keeps Tab for nothing of its own here).
    QTest::keyClick(g, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->PageControl1->currentIndex(), 1);
    w->PageControl1->setCurrentIndex(0);
    auto rowOf = [&](int result) {
        for (int r = 1; r < g->RowCount(); ++r)
            if (g->Objects(0, r).toInt() == result) return r;
        return -1;
    };
    auto typeAt = [&](int c, int r, const QString& text) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(c, r).center());
        QTest::keyClick(g, Qt::Key_F2);
        QWidget* editor = g->InplaceEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    auto db = [&](const QString& sql) { return konf_testing::Rows(host, sql); };
    const int deutsch = rowOf(5001), religion = rowOf(5003);
    ASSERT_GT(deutsch, 0);
    ASSERT_GT(religion, 0);
    typeAt(3, deutsch, "3");
    typeAt(4, religion, "6");
    typeAt(5, religion, "2");
    // Meanwhile a colleague changes Zander's D.
    TADOConnection(host).Execute("UPDATE SchuelerLeistungsdaten SET NotenKrz='2' WHERE ID=5001");
    dialogs->answer(mrOk);
    w->SpeedButton1->click();
    ASSERT_EQ(dialogs->texts().size(), 1);
    const QString told = dialogs->texts().first();
    EXPECT_TRUE(told.contains("Die Note in D von Zander, Anna wurde inzwischen geändert (geladen 2+, jetzt 2, Ihre Eingabe 3) "
                              "und nicht gespeichert."))
        << told.toStdString();
    dialogs->shown.clear();
    EXPECT_EQ(db("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5001"), QStringList({"2"}));
    EXPECT_EQ(db("SELECT Fehlstd, uFehlstd FROM SchuelerLeistungsdaten WHERE ID=5003"), QStringList({"6|2"}));
    // The grade not saved is still there, in the window and in the conference's table.
    EXPECT_EQ(g->Cells(3, deutsch), "3");
    EXPECT_EQ(f.DataGrid1->Cells(11, 3), "3");
    EXPECT_TRUE(f.Konferenz().Modified());

    // Abbrechen asks before dropping what is changed here; "Nein" stays.
    dialogs->answer(mrNo);
    w->btnAbbrechen->click();
    EXPECT_TRUE(dialogs->texts().value(0).startsWith("Die Änderungen für Zander, Anna")) << dialogs->texts().join('|').toStdString();
    dialogs->shown.clear();
    QCoreApplication::processEvents();
    ASSERT_EQ(f.SchuelerWin(), w);
    // OK hands back before closing: the hours are written; the grade a colleague
    // changed is told again, and the window stays with it.
    typeAt(4, religion, "7");
    w->btnOk->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(db("SELECT Fehlstd FROM SchuelerLeistungsdaten WHERE ID=5003"), QStringList({"7"}));
    EXPECT_EQ(db("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=5001"), QStringList({"2"}));
    ASSERT_EQ(dialogs->texts().size(), 1);
    EXPECT_TRUE(dialogs->texts().first().contains("Die Note in D von Zander, Anna")) << dialogs->texts().first().toStdString();
    dialogs->shown.clear();
    EXPECT_EQ(f.SchuelerWin(), w);
    // Dropped on the user's word.
    dialogs->answer(mrYes);
    w->btnAbbrechen->click();
    dialogs->shown.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.SchuelerWin(), nullptr);
    dialogs->answer(mrNo);  // the conference still holds the handed-back grade
    f.btnBeenden->click();
    dialogs->shown.clear();
}

TEST_F(EinzelSchuelerTest, PupilCommandWritesAPageAsTheExportDoes) {
    const QString out = tempDir() + "/sek1.csv";
    const auto r = konf_testing::RunConferenceCommand({"pupil", "--db", host, "--intern", intern, "--school", "300",
                                                       "--class", "07a", "--section", "2024/25.1", "--row", "3",
                                                       "--page", "sek1", "--out", out, "--overwrite"});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(readFile(out), QByteArray(",\"2023.2\r\n06\",\"2024.1\r\n07\"\r\n"
                                        "D,\"PUK\r\n3\",\"PUK\r\n2+\"\r\n"
                                        "E,,\"E\r\n3\"\r\n"
                                        "M,\"G\r\n5-\",\"G\r\n1\"\r\n"
                                        "SW,,\"WPI\r\n4-\"\r\n"
                                        "KR,,\"PUK\r\n1\"\r\n"
                                        "ER,,\"PUK\r\n4\"\r\n"
                                        "AG,,\"AGGT\r\n\"\r\n"));
    const auto bad = konf_testing::RunConferenceCommand({"pupil", "--db", host, "--intern", intern, "--school", "300",
                                                         "--class", "07a", "--section", "2024/25.1", "--row", "9",
                                                         "--page", "sek1", "--out", out, "--overwrite"});
    EXPECT_EQ(bad.Code, 1);
    EXPECT_TRUE(bad.Err.contains("Die Zeile \"9\" gibt es nicht")) << bad.Err.toStdString();
}

}  // namespace

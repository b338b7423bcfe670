// Entering values into the conference table and saving it back: the value
// checks, the warning mark, the display switch, and the database after
// `conference edit --save`, on both engines; one transaction per save.
#include "Database.h"
#include "DbTestSupport.h"
#include "KonfFixture.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "TestSupport.h"
#include "frmFehlstunden.h"
#include "FakeDialogs.h"

#include <QPushButton>

#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Every test gets its own copy of the school: saving changes it.
class KonfSaveTest : public konf_testing::KonfTest {
protected:
    void SetUp() override {
        KonfTest::SetUp();
        if (IsSkipped()) return;
        konf_testing::CreateSchool(host, intern);
    }

    std::unique_ptr<TKonferenz> start() {
        auto k = std::make_unique<TKonferenz>(host, intern, tempDir(), konf_testing::kSchule);
        k->OnMessage = [this](const QString& m) { messages << m; };
        k->OnInfo = [this](const QString& m) { infos << m; };
        k->InitZareduvad();
        k->LoadSettings();
        return k;
    }

    konf_testing::TCommandResult edit(const QStringList& extra) {
        static int n = 0;
        return konf_testing::RunConferenceCommand(
            QStringList{"edit", "--db", host, "--intern", intern, "--school", QString::number(konf_testing::kSchule),
                        "--class", "07a", "--format", "cells", "--out", tempDir() + QStringLiteral("/edit%1.txt").arg(++n)} +
            extra);
    }

    // Rows of a statement, each row's values joined by "|".
    QStringList rows(const QString& sql) {
        TADOConnection con(host);
        TADOQuery q(&con);
        q.SetSQL(sql);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i) values << (q.Fields(i).IsNull() ? QStringLiteral("null") : q.Fields(i).AsString());
            out << values.join('|');
        }
        return out;
    }
    QStringList grades() { return rows("SELECT ID, NotenKrz FROM SchuelerLeistungsdaten ORDER BY ID"); }
    QStringList sections() {
        return rows("SELECT ID, SumFehlstd, SumFehlstdU, Gesamtnote_GS, Gesamtnote_NW, VersetzungKrz, Abschluss, AV_Leist "
                    "FROM SchuelerLernabschnittsdaten WHERE ID IN (1001, 1002) ORDER BY ID");
    }

    QString host, intern;
    QStringList messages, infos;
};

TEST_F(KonfSaveTest, ValueChecks) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    struct Case {
        const char* value;
        int col, row;
        bool accepted;
        const char* message;
    } cases[] = {
        {"6", 2, 3, true, ""},  // Zander: 12 hours in all
        {"13", 2, 3, false, "Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"},
        {"-1", 1, 3, false, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {"zwölf", 1, 3, false, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {"", 1, 3, true, ""},
        {"2", 3, 3, true, ""},
        {"5", 4, 3, false, "Unzulässige Note!"},
        {"e1", 11, 3, true, ""},
        {"7", 11, 3, false, "Unzulässige Note!"},
        {"!2", 11, 3, true, ""},
        {"*9", 11, 3, true, ""},
        {"7", 9, 2, true, ""},  // no result behind the cell
        {"beliebig", 26, 3, true, ""},
    };
    for (const Case& c : cases) {
        infos.clear();
        EXPECT_EQ(k->CheckCellValue(c.value, c.col, c.row, true), c.accepted) << c.value << " in " << c.col;
        EXPECT_EQ(infos.join(""), QString::fromUtf8(c.message)) << c.value;
        infos.clear();
        k->CheckCellValue(c.value, c.col, c.row, false);
        EXPECT_TRUE(infos.isEmpty());
    }
    // Unexcused hours against the total, from either cell: F = 5 refuses U = 6.
    k->TextChanged(1, 3, "5");
    EXPECT_FALSE(k->CheckCellValue("6", 2, 3, false));
    k->TextChanged(2, 3, "6");
    EXPECT_FALSE(k->CheckCellValue("5", 1, 3, false));
    EXPECT_TRUE(k->CheckCellValue("6", 1, 3, false));
    // Points display: "7" is a grade now, "1-" is not.
    k->SetPunkteStattNoten(true);
    EXPECT_TRUE(k->CheckCellValue("7", 11, 3, false));
    EXPECT_FALSE(k->CheckCellValue("1-", 11, 3, false));
}

TEST_F(KonfSaveTest, EntryRulesMarksAndTheDisplaySwitch) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    EXPECT_FALSE(k->Modified());
    // A completed subject's grade comes back, with its message.
    EXPECT_TRUE(k->EditStart(13, 3));
    EXPECT_FALSE(k->Modified());
    EXPECT_EQ(k->TextChanged(13, 3, "*31"), "*3");
    EXPECT_EQ(infos, QStringList({"Noten abgeschlossener Fächer können nicht verändert werden!"}));
    // No result behind the cell, or a course column without levels: no entry.
    EXPECT_FALSE(k->EditStart(9, 2));
    EXPECT_FALSE(k->EditStart(8, 1));  // BI has no course levels at a GE school
    EXPECT_FALSE(k->Modified());
    EXPECT_TRUE(k->EditStart(11, 3));
    EXPECT_TRUE(k->Modified());
    // A changed course level negates the cell's key once.
    EXPECT_EQ(k->Table().Tag(14, 1), 3);
    k->TextChanged(14, 1, "E");
    k->TextChanged(14, 1, "G");
    EXPECT_EQ(k->Table().Tag(14, 1), -3);

    // The warning mark: grade cells up to the learning areas, not empty ones.
    EXPECT_TRUE(k->ToggleMahnung(11, 3));
    EXPECT_EQ(k->Table().Text(11, 3), "2+");
    EXPECT_TRUE(k->ToggleMahnung(11, 3));
    EXPECT_EQ(k->Table().Text(11, 3), "!2+");
    EXPECT_FALSE(k->ToggleMahnung(23, 3));  // LB-GW
    EXPECT_FALSE(k->ToggleMahnung(9, 1));   // empty
    EXPECT_FALSE(k->ToggleMahnung(10, 3));  // a course cell

    // A completed course of the WP choice shows its grade without the "*".
    EXPECT_EQ(k->TextChanged(17, 3, "1"), "!4-");
    // Points and back: marks stay in front, learning areas stay grades.
    k->TextChanged(11, 3, "!3-");
    k->SetPunkteStattNoten(true);
    EXPECT_EQ(k->Table().Text(11, 3), "!7");
    EXPECT_EQ(k->Table().Text(13, 3), "*8");
    EXPECT_EQ(k->Table().Text(23, 3), "3");
    EXPECT_EQ(k->Noten().value(1), "15=sehr gut");
    k->SetPunkteStattNoten(false);
    EXPECT_EQ(k->Table().Text(11, 3), "!3-");
    EXPECT_EQ(k->Table().Text(13, 3), "*3");
    EXPECT_EQ(k->Table().Text(23, 3), "3");
    EXPECT_EQ(k->Noten().value(1), "1+=sehr gut");
    EXPECT_FALSE(k->Noten().contains("NB=kann nicht beurteilt werden"));
    k->Settings.MitPseudoNoten = true;
    k->BuildNotenListe();
    EXPECT_EQ(k->Noten().last(), "LM=kein Unterricht wegen Lehrermangels");
}

TEST_F(KonfSaveTest, EditAndSaveWriteWhatTheUserTyped) {
    TADOConnection(host).Execute("INSERT INTO SchuelerZuweisungen (Abschnitt_ID, Fach_ID, Kursart, SchulnrEigner) "
                                 "VALUES (1001, 1, 'G', 300)");
    const QStringList gradesBefore = grades();
    const auto r = edit({"--section", "2024/25.1",
                         "--set", "3,11=1-", "--mahnung", "3,11",       // D: grade, warning not stored
                         "--set", "3,13=1",                             // completed E: restored
                         "--set", "1,15=5-",                            // Adler M
                         "--set", "1,14=E", "--set", "3,10=E",          // course levels: new and changed
                         "--set", "3,2=4", "--set", "3,1=",             // empty total hours keep theirs
                         "--set", "3,23=2",                             // LB-GW
                         "--set", "1,26=N", "--set", "3,5=4",           // promotion; conduct not saved
                         "--save"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("Noten abgeschlossener Fächer können nicht verändert werden!")) << r.Err.toStdString();
    // Meier has no graded section: reported, the others are saved.
    EXPECT_TRUE(r.Err.contains("Fehler beim Speichern der Leistungsdaten von Carl Meier.\n(Kein Lernabschnittsdatensatz gefunden)"))
        << r.Err.toStdString();

    QStringList expected = gradesBefore;
    auto setGrade = [&](int id, const QString& g) {
        for (QString& row : expected)
            if (row.startsWith(QString::number(id) + '|')) row = QString::number(id) + '|' + g;
    };
    setGrade(5001, "1-");
    setGrade(5101, "5-");
    // Every ordinary result of the table is written again: an empty grade as ''.
    setGrade(5005, "");
    setGrade(5104, "");
    EXPECT_EQ(grades(), expected);
    // Hours, learning area, promotion and qualification as typed ('' for an empty one);
    // the empty total keeps its 12; conduct marks stay unsaved.
    EXPECT_EQ(sections(), QStringList({"1001|12|4|2|null|||2", "1002|0|0|null|2|N||null"}));
    EXPECT_EQ(rows("SELECT Abschnitt_ID, Fach_ID, Kursart FROM SchuelerZuweisungen ORDER BY Abschnitt_ID, Fach_ID"),
              QStringList({"1001|1|E", "1002|3|E"}));

    // The same run on a past section refuses before writing anything.
    const QStringList sectionsAfter = sections(), gradesAfter = grades();
    const auto past = edit({"--section", "2023/24.1", "--set", "3,1=1", "--save"});
    EXPECT_EQ(past.Code, 1);
    EXPECT_TRUE(past.Err.contains("Es können nur Leistungsdaten des aktuellen Abschnittes gesichert werden!")) << past.Err.toStdString();
    EXPECT_EQ(sections(), sectionsAfter);
    EXPECT_EQ(grades(), gradesAfter);
}

TEST_F(KonfSaveTest, RefusedValuesAndCellsSaveNothing) {
    const QStringList before = grades();
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--set", "3,11=1-", "--set", "3,11=7"}, "Unzulässige Note!"},
        {{"--set", "3,2=13"}, "Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"},
        {{"--set", "2,9=1"}, "Die Zelle 2,9 nimmt keine Eingabe an."},
        {{"--set", "9,9=1"}, "Die Zelle 9,9 gibt es nicht"},
        {{"--mahnung", "3,23"}, "keine Note, die eine Mahnung tragen kann"},
        {{"--set", "3,27=XYZ"}, "Der Abschluss \"XYZ\" steht nicht in der Liste des Schülers (FOR, HA9)."},
    };
    for (const Case& c : cases) {
        const auto r = edit(QStringList{"--section", "2024/25.1"} + c.args + QStringList{"--save"});
        EXPECT_EQ(r.Code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.message))) << r.Err.toStdString();
    }
    EXPECT_EQ(grades(), before);
    // A qualification from the pupil's list is taken.
    EXPECT_EQ(edit({"--section", "2024/25.1", "--set", "3,27=FOR", "--save"}).Code, 0);
    EXPECT_EQ(sections().value(0).section('|', 6, 6), "FOR");
    const auto usage = edit({"--section", "2024/25.1", "--set", "3;11=1"});
    EXPECT_EQ(usage.Code, 2);
}

TEST_F(KonfSaveTest, PointsAreSavedAsGrades) {
    const auto r = edit({"--section", "2024/25.1", "--points", "--set", "3,11=!13", "--set", "1,15=0", "--save"});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(grades().contains("5001|1-"));
    EXPECT_TRUE(grades().contains("5101|6"));
    EXPECT_TRUE(grades().contains("5002|3"));  // completed: never written
}

// A statement that fails is reported with the pupil, the statement and the
// engine's text; the rest of the save goes on and is kept (on PostgreSQL too).
TEST_F(KonfSaveTest, AFailingStatementIsReportedAndTheRestIsSaved) {
    TADOConnection con(host);
    if (db_testing::usePostgres()) {
        con.Execute("CREATE FUNCTION kaputt() RETURNS trigger AS $$ BEGIN "
                    "IF NEW.ID = 5101 THEN RAISE EXCEPTION 'Note gesperrt'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        con.Execute("CREATE TRIGGER sperre BEFORE UPDATE ON SchuelerLeistungsdaten FOR EACH ROW EXECUTE FUNCTION kaputt()");
    } else {
        con.Execute("CREATE TRIGGER sperre BEFORE UPDATE ON SchuelerLeistungsdaten WHEN NEW.ID = 5101 "
                    "BEGIN SELECT RAISE(ABORT, 'Note gesperrt'); END");
    }
    con.Close();
    const auto r = edit({"--section", "2024/25.1", "--set", "1,15=4", "--set", "1,7=5", "--set", "1,1=3", "--set", "3,11=3", "--save"});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("Fehler beim Speichern der Leistungsdaten von Ben Adler.\n"
                               "UPDATE SchuelerLeistungsdaten SET Notenkrz='4' WHERE ID=5101\n"))
        << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("Note gesperrt")) << r.Err.toStdString();
    const QStringList g = grades();
    EXPECT_TRUE(g.contains("5101|5"));   // refused
    EXPECT_TRUE(g.contains("5102|5"));   // Adler's REL came before M in the row: kept
    EXPECT_TRUE(g.contains("5001|3"));   // Zander after him: saved
    EXPECT_EQ(sections().value(1).section('|', 1, 1), "3");  // Adler's section statement: kept
}

// A save that dies in the middle leaves the database as it was before.
TEST_F(KonfSaveTest, ASaveKilledInTheMiddleChangesNothing) {
    const QStringList gradesBefore = grades(), sectionsBefore = sections();
    const pid_t child = ::fork();
    if (child == 0) {
        TKonferenz k(host, intern, tempDir(), konf_testing::kSchule);
        k.InitZareduvad();
        if (!k.LoadKlasse("07a", 2024, 1)) ::_exit(3);
        k.TextChanged(1, 1, "99");
        k.TextChanged(15, 1, "1");
        k.TextChanged(11, 3, "1");
        int steps = 0;
        // After the first pupil's statements ran, the process dies as by a power cut.
        k.OnProgressStep = [&steps] {
            if (++steps == 1) ::kill(::getpid(), SIGKILL);
        };
        k.SaveLeistungsdaten();
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not interrupted";
    EXPECT_EQ(grades(), gradesBefore);
    EXPECT_EQ(sections(), sectionsBefore);
    // A whole save afterwards works on the same database.
    EXPECT_EQ(edit({"--section", "2024/25.1", "--set", "1,1=99", "--save"}).Code, 0);
    EXPECT_EQ(sections().value(1).section('|', 1, 1), "99");
}

// A remark as the remark editor hands it back: placeholders replaced, the entry
// marked, the next save writes it (a remark record is made when there is none).
TEST_F(KonfSaveTest, RemarksAreSavedAfterTheEditorHandedThemBack) {
    TADOConnection(host).Execute("UPDATE Schueler SET Geschlecht=4 WHERE ID=101");
    const auto r = edit({"--section", "2024/25.1", "--remark", "3,28=$Vorname$: &Er%Sie& arbeitet fleißig mit.",
                         "--remark", "1,30=Ben hilft anderen.", "--save"});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(rows("SELECT ZeugnisBem FROM SchuelerLernabschnittsdaten WHERE ID=1001"),
              QStringList({"Anna: Sie arbeitet fleißig mit.\r\n"}));  // each line ends with CR LF
    EXPECT_EQ(rows("SELECT Abschnitt_ID, LELS, ASV FROM SchuelerLD_PSFachBem ORDER BY Abschnitt_ID"),
              QStringList({"1001|Lern|{\\rtf1\\ansi Sozial}", "1002|null|Ben hilft anderen.\r\n"}));
    const auto wrong = edit({"--section", "2024/25.1", "--remark", "3,27=Text"});
    EXPECT_EQ(wrong.Code, 1);
    EXPECT_TRUE(wrong.Err.contains("keine Bemerkungsspalte")) << wrong.Err.toStdString();
}

TEST_F(KonfSaveTest, OneResultFromThePupilWindowAndThePhraseTable) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    k->Fachaktualisieren(3, 5001, "!1", "4", "viele");
    EXPECT_EQ(k->Table().Text(11, 3), "!1");
    EXPECT_TRUE(rows("SELECT NotenKrz, Fehlstd, uFehlstd FROM SchuelerLeistungsdaten WHERE ID=5001").contains("1|4|0"));
    k->Fachaktualisieren(3, 5002, "*1", "1", "1");  // completed: shown, not written
    EXPECT_EQ(k->Table().Text(13, 3), "*1");
    EXPECT_TRUE(grades().contains("5002|3"));

    TADOConnection(host).Execute("INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) VALUES (300, '#alt', 'alt'), "
                                 "(300, '#fleiss', 'fleißig')");
    k->LoadFloskeln();
    EXPECT_EQ(k->Floskeln().List(), QStringList({"#alt=alt", "#fleiss=fleißig"}));
    k->Floskeln().SetStrings(1, "#fleiss=%Name% ist fleißig");
    k->Floskeln().SetObjects(1, 1);
    k->Floskeln().AddObject("#neu=neu", 2);
    k->Floskeln().AddObject("#alt=doppelt", 2);  // a key that exists: refused, the rest goes on
    k->Floskeln().AddObject("#spaet=später", 2);
    k->StoreFloskeln();
    EXPECT_EQ(rows("SELECT Kuerzel, FloskelText FROM Floskeln WHERE SchulnrEigner=300 ORDER BY Kuerzel"),
              QStringList({"#alt|alt", "#fleiss|%Name% ist fleißig", "#neu|neu", "#spaet|später"}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Fehler beim Aktualisieren.\n")) << messages.first().toStdString();
}

TEST(FehlstundenTest, SumsOfWholeNumbers) {
    struct Case {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {{"12", 12}, {"12+4", 16}, {" 12 + 4 - 2 ", 14}, {"-3", -3}, {"", std::nullopt},
                 {"12+", std::nullopt}, {"1,5", std::nullopt}, {"zwölf", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(TfrmFehlstunden::Evaluate(c.text), c.value) << c.text;

    // Clicked together in the window: 12 + 4 gives 16; a negative sum is not taken.
    TfrmFehlstunden calc;
    calc.SetValue(12);
    calc.show();
    calc.btnPlus->click();
    calc.btn4->click();
    Screenshot(calc, "fehlstunden");
    calc.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(calc.result(), QDialog::Accepted);
    EXPECT_EQ(calc.Value(), 16);
    FakeDialogs dialogs;
    TfrmFehlstunden negative;
    negative.SetValue(2);
    negative.edtWert->setText("2-5");
    negative.show();
    negative.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(negative.isVisible());
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(negative.Value(), 2);
}

}  // namespace

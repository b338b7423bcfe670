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
#include "HostSchema.h"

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
    QStringList rows(const QString& sql) { return konf_testing::Rows(host, sql); }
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
        {"5", 4, 3, false, "Unzulässige Note! Erlaubt sind 1 bis 4."},
        {"e1", 11, 3, true, ""},
        {"7", 11, 3, false, "Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."},
        {"!2", 11, 3, true, ""},
        {"*9", 11, 3, false, "Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."},  // only a completed subject carries "*"
        {"*3", 13, 3, true, ""},
        {"+5", 1, 3, false, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {"0x10", 1, 3, false, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {"00000000005", 1, 3, false, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {"10000", 1, 3, false, "Der eingegebene Wert darf höchstens 9999 sein!"},
        {"9999", 1, 3, true, ""},
        {"XYZ", 26, 3, false, "Der Eintrag \"XYZ\" ist zu lang (höchstens 2 Zeichen)"},
        {"VV", 26, 3, true, ""},
        {"2-", 23, 3, false, "Unzulässige Note! Erlaubt sind ganze Noten 1 bis 6."},  // learning areas are whole grades
        {"7", 9, 2, true, ""},  // no result behind the cell
        {"beliebig", 27, 3, true, ""},  // the qualification holds 20 characters
    };
    for (const Case& c : cases) {
        infos.clear();
        EXPECT_EQ(k->Rules().CheckCellValue(c.value, c.col, c.row, true), c.accepted) << c.value << " in " << c.col;
        EXPECT_EQ(infos.join(""), QString::fromUtf8(c.message)) << c.value;
        infos.clear();
        k->Rules().CheckCellValue(c.value, c.col, c.row, false);
        EXPECT_TRUE(infos.isEmpty());
    }
    // Unexcused hours against the total, from either cell: F = 5 refuses U = 6.
    k->Rules().TextChanged(1, 3, "5");
    EXPECT_FALSE(k->Rules().CheckCellValue("6", 2, 3, false));
    k->Rules().TextChanged(2, 3, "6");
    EXPECT_FALSE(k->Rules().CheckCellValue("5", 1, 3, false));
    EXPECT_TRUE(k->Rules().CheckCellValue("6", 1, 3, false));
    // Points display: "7" is a grade now, "1-" is not; the learning areas stay grades.
    k->SetPunkteStattNoten(true);
    EXPECT_TRUE(k->Rules().CheckCellValue("7", 11, 3, false));
    EXPECT_FALSE(k->Rules().CheckCellValue("1-", 11, 3, false));
    EXPECT_FALSE(k->Rules().CheckCellValue("12", 23, 3, false));
    EXPECT_TRUE(k->Rules().CheckCellValue("2", 23, 3, false));
    EXPECT_EQ(k->Rules().NotenFor(23).value(1), "1=sehr gut");
    EXPECT_EQ(k->Rules().NotenFor(11).value(1), "15=sehr gut");
}

TEST_F(KonfSaveTest, EntryRulesMarksAndTheDisplaySwitch) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    EXPECT_FALSE(k->Modified());
    // A completed subject's grade comes back, with its message.
    EXPECT_TRUE(k->Rules().EditStart(13, 3));
    EXPECT_FALSE(k->Modified());
    EXPECT_EQ(k->Rules().TextChanged(13, 3, "*31"), "*3");
    EXPECT_EQ(infos, QStringList({"Noten abgeschlossener Fächer können nicht verändert werden!"}));
    // No result behind the cell, or a course column without levels: no entry.
    EXPECT_FALSE(k->Rules().EditStart(9, 2));
    EXPECT_FALSE(k->Rules().EditStart(8, 1));  // BI has no course levels at a GE school
    EXPECT_FALSE(k->Modified());
    // Opening an editor changes nothing; a value that differs from the loaded one does,
    // and typing it back undoes that.
    EXPECT_TRUE(k->Rules().EditStart(11, 3));
    EXPECT_FALSE(k->Modified());
    const QString loaded = k->Table().Text(11, 3);
    k->Model().setData(k->Model().index(3, 11), "4");
    EXPECT_TRUE(k->Modified());
    k->Model().setData(k->Model().index(3, 11), loaded);
    EXPECT_FALSE(k->Modified());
    // A warning mark alone is a change.
    ASSERT_TRUE(k->Rules().ToggleMahnung(15, 1));
    EXPECT_TRUE(k->Modified());
    ASSERT_TRUE(k->Rules().ToggleMahnung(15, 1));
    EXPECT_FALSE(k->Modified());
    // A changed course level negates the cell's key once.
    EXPECT_EQ(k->Table().Tag(14, 1), 3);
    k->Rules().TextChanged(14, 1, "E");
    k->Rules().TextChanged(14, 1, "G");
    EXPECT_EQ(k->Table().Tag(14, 1), -3);

    // The warning mark: grade cells up to the learning areas, not empty ones.
    EXPECT_TRUE(k->Rules().ToggleMahnung(11, 3));
    EXPECT_EQ(k->Table().Text(11, 3), "2+");
    EXPECT_TRUE(k->Rules().ToggleMahnung(11, 3));
    EXPECT_EQ(k->Table().Text(11, 3), "!2+");
    EXPECT_FALSE(k->Rules().ToggleMahnung(23, 3));  // LB-GW
    EXPECT_FALSE(k->Rules().ToggleMahnung(9, 1));   // empty
    EXPECT_FALSE(k->Rules().ToggleMahnung(10, 3));  // a course cell

    // A completed course of the WP choice shows its grade without the "*".
    EXPECT_EQ(k->Rules().TextChanged(17, 3, "1"), "!4-");
    // Points and back: marks stay in front, learning areas stay grades.
    k->Rules().TextChanged(11, 3, "!3-");
    k->SetPunkteStattNoten(true);
    EXPECT_EQ(k->Table().Text(11, 3), "!7");
    EXPECT_EQ(k->Table().Text(13, 3), "*8");
    EXPECT_EQ(k->Table().Text(23, 3), "3");
    EXPECT_EQ(k->Rules().Noten().value(1), "15=sehr gut");
    k->SetPunkteStattNoten(false);
    EXPECT_EQ(k->Table().Text(11, 3), "!3-");
    EXPECT_EQ(k->Table().Text(13, 3), "*3");
    EXPECT_EQ(k->Table().Text(23, 3), "3");
    EXPECT_EQ(k->Rules().Noten().value(1), "1+=sehr gut");
    EXPECT_FALSE(k->Rules().Noten().contains("NB=kann nicht beurteilt werden"));
    k->Settings.MitPseudoNoten = true;
    k->Rules().BuildNotenListe();
    EXPECT_EQ(k->Rules().Noten().last(), "LM=kein Unterricht wegen Lehrermangels");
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
                         "--set", "1,26=N", "--set", "3,5=4",           // promotion; conduct mark
                         "--save"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // Meier has no graded section, but nothing of his changed: nothing to report.
    EXPECT_EQ(r.Err, "Noten abgeschlossener Fächer können nicht verändert werden!\n");

    QStringList expected = gradesBefore;
    auto setGrade = [&](int id, const QString& g) {
        for (QString& row : expected)
            if (row.startsWith(QString::number(id) + '|')) row = QString::number(id) + '|' + g;
    };
    setGrade(5001, "1-");
    setGrade(5101, "5-");
    // Only what was changed is written; empty grades stay NULL.
    EXPECT_EQ(grades(), expected);
    // Hours, learning area, promotion as typed; the empty total keeps its 12;
    // what nobody changed stays as it was (NULL).
    EXPECT_EQ(sections(), QStringList({"1001|12|4|2|null|null|null|2", "1002|null|null|null|2|N|null|null"}));
    EXPECT_EQ(rows("SELECT AV_Leist, AV_Zuv, SV_Verant FROM SchuelerLernabschnittsdaten WHERE ID=1001"),
              QStringList({"2|3|4"}));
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
        {{"--set", "3,11=1-", "--set", "3,11=7"}, "Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."},
        {{"--set", "3,2=13"}, "Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"},
        {{"--set", "2,9=1"}, "Die Zelle 2,9 nimmt keine Eingabe an."},
        {{"--set", "9,9=1"}, "Die Zelle 9,9 gibt es nicht"},
        {{"--mahnung", "3,23"}, "keine Note, die eine Mahnung tragen kann"},
        {{"--set", "3,27=XYZ"}, "Der Abschluss \"XYZ\" steht nicht in der Liste des Schülers (FOR, HA9)."},
        // A remark longer than printing can bear is refused, not cut.
        {{"--set", "3,1=2", "--remark", QStringLiteral("3,28=") + QString(4001, QLatin1Char('x'))},
         "Die Bemerkung ist zu lang: 4003 Zeichen, erlaubt sind höchstens 4000."},  // with the line break the editor ends it with
        // A subject choice that names none of the class's subjects gives no table without subjects.
        {{"--faecher", "#xyz#", "--set", "3,1=2"}, "--faecher \"#xyz#\" nennt keines der Fächer der Klasse 07a ("},
    };
    for (const Case& c : cases) {
        const auto r = edit(QStringList{"--section", "2024/25.1"} + c.args + QStringList{"--save"});
        EXPECT_EQ(r.Code, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.message))) << r.Err.toStdString();
    }
    EXPECT_EQ(grades(), before);
    EXPECT_EQ(sections().value(0).section('|', 1, 1), "12");  // Zander's hours: nothing of a refused run was saved
    // A remark of exactly the bound (its closing line break included) is taken.
    EXPECT_EQ(edit({"--section", "2024/25.1", "--remark", QStringLiteral("3,28=") + QString(3998, QLatin1Char('y')), "--save"}).Code, 0);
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
    // Not everything was saved: exit 1, the pupil and the value named.
    EXPECT_EQ(r.Code, 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.startsWith("Fehler beim Speichern der Leistungsdaten von Ben Adler.\nDie Note in M: ")) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains("Note gesperrt")) << r.Err.toStdString();
    const QStringList g = grades();
    EXPECT_TRUE(g.contains("5101|5"));   // refused
    EXPECT_TRUE(g.contains("5102|5"));   // Adler's REL came before M in the row: kept
    EXPECT_TRUE(g.contains("5001|3"));   // Zander after him: saved
    EXPECT_EQ(sections().value(1).section('|', 1, 1), "3");  // Adler's section statement: kept
}

// What a column cannot hold is refused before saving, alike on both engines;
// what is accepted is saved as the scale spells it.
TEST_F(KonfSaveTest, EntryRulesAreTheSameOnBothEngines) {
    const QStringList before = grades(), sectionsBefore = sections();
    struct Refused {
        QStringList args;
        const char* message;
    } refused[] = {
        {{"--set", "1,26=XYZ"}, "Der Eintrag \"XYZ\" ist zu lang (höchstens 2 Zeichen)"},
        {{"--set", "3,1=+5"}, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {{"--set", "3,1=0x10"}, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {{"--set", "3,2=00000000005"}, "Der eingegebene Wert muss numerisch und >= Null sein!"},
        {{"--set", "3,1=12000"}, "Der eingegebene Wert darf höchstens 9999 sein!"},
        {{"--points", "--set", "3,23=12"}, "Unzulässige Note! Erlaubt sind ganze Noten 1 bis 6."},  // a learning area stays a grade
        {{"--set", "3,11=*9"}, "Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT."},
    };
    for (const Refused& c : refused) {
        const auto r = edit(QStringList{"--section", "2024/25.1"} + c.args + QStringList{"--save"});
        EXPECT_EQ(r.Code, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.Err, QString::fromUtf8(c.message) + '\n') << r.Err.toStdString();
    }
    EXPECT_EQ(grades(), before);
    EXPECT_EQ(sections(), sectionsBefore);

    const auto saved = edit({"--section", "2024/25.1", "--set", "3,11= e1 ", "--set", "1,15=e3", "--set", "3,1=0044",
                             "--points", "--set", "3,25=2", "--set", "1,26=vv", "--save"});
    ASSERT_EQ(saved.Code, 0) << saved.Err.toStdString();
    EXPECT_EQ(rows("SELECT ID, NotenKrz, Warnung FROM SchuelerLeistungsdaten WHERE ID IN (5001, 5101) ORDER BY ID"),
              QStringList({"5001|E1|-", "5101|E3|-"}));  // typed without "!": the mark went
    EXPECT_EQ(sections(), QStringList({"1001|44|null|3|2|null|null|2", "1002|null|null|null|2|VV|null|null"}));
}

// "Mahnung setzen/löschen" is stored as the result's Warnung, only where it changed.
TEST_F(KonfSaveTest, TheWarningMarkIsStored) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    ASSERT_TRUE(k->Rules().ToggleMahnung(11, 3));  // Zander D: "!2+" -> "2+"
    ASSERT_TRUE(k->Rules().ToggleMahnung(15, 1));  // Adler M: "5" -> "!5"
    ASSERT_TRUE(k->Rules().ToggleMahnung(7, 1));   // Adler REL twice: back to the load
    ASSERT_TRUE(k->Rules().ToggleMahnung(7, 1));
    TKonfSaveResult saved = k->Saver().SaveLeistungsdaten();
    EXPECT_TRUE(saved.Complete()) << saved.Messages().join('\n').toStdString();
    EXPECT_EQ(saved.Aenderungen, 2);
    EXPECT_EQ(rows("SELECT ID, NotenKrz, Warnung FROM SchuelerLeistungsdaten WHERE ID IN (5001, 5101, 5102) ORDER BY ID"),
              QStringList({"5001|2+|-", "5101|5|+", "5102|6|-"}));
    // Saved is loaded: the next save has nothing to write.
    saved = k->Saver().SaveLeistungsdaten();
    EXPECT_EQ(saved.Aenderungen, 0);
    EXPECT_TRUE(saved.Complete());
    // Someone else removed the same mark meanwhile: nothing to write, no conflict.
    TADOConnection(host).Execute("UPDATE SchuelerLeistungsdaten SET Warnung='-' WHERE ID=5101");
    ASSERT_TRUE(k->Rules().ToggleMahnung(15, 1));
    saved = k->Saver().SaveLeistungsdaten();
    EXPECT_TRUE(saved.Complete()) << saved.Messages().join('\n').toStdString();
    EXPECT_EQ(saved.Aenderungen, 0);
    EXPECT_EQ(k->Saver().SaveLeistungsdaten().Aenderungen, 0);
}

// Texts with "%1", "%2", "%%", quotes and backslashes reach the database as
// typed: in remarks, in a class name and in a subject filter.
TEST_F(KonfSaveTest, PercentSignsQuotesAndBackslashesStayAsTyped) {
    const QStringList texts{"Anteil %2 Prozent", "%1", "%1 %2 %% ' \\", "it''s \\'; --", "C:\\Pfad\\%1%2 100%"};
    const QString klasse = "%1'\\";
    TADOConnection con(host);
    RunStatement(con, "INSERT INTO Versetzung (ID, SchulnrEigner, Klasse, KlassenlehrerKrz, Jahrgang_ID, Sichtbar) "
                      "VALUES (9, 300, :k, 'QQ', 3, '+')", {{"k", klasse}});
    RunStatement(con, "INSERT INTO Schueler (ID, SchulnrEigner, Name, Vorname, Status, Geloescht, Klasse, AktSchuljahr, "
                      "AktAbschnitt) VALUES (108, 300, '%2', 'Pia', 2, '-', :k, 2024, 1)", {{"k", klasse}});
    con.Execute("INSERT INTO SchuelerLernabschnittsdaten (ID, SchulnrEigner, Schueler_ID, Jahr, Abschnitt, SemesterWertung, "
                "Wiederholung, ASDJahrgang) VALUES (1009, 300, 108, 2024, 1, '+', '-', '07')");
    con.Execute("INSERT INTO SchuelerLeistungsdaten (ID, SchulnrEigner, Abschnitt_ID, Fach_ID, FachLehrer, Kursart, NotenKrz, "
                "Sortierung, Hochrechnung, Warnung, AufZeugnis) VALUES (5301, 300, 1009, 1, 'MUE', 'PUK', '3', 10, 0, '-', '+')");
    con.Close();

    auto k = start();
    ASSERT_TRUE(k->LoadKlasse(klasse, 2024, 1));
    ASSERT_EQ(k->Table().RowCount(), 2);
    const int d = int(k->Faecher().indexOf("D")) * 2 + 7;
    for (const QString& text : texts) {
        for (int col : {k->BemCol(), k->AUECol(), k->ASVCol()}) k->Rules().SetRemark(col, 1, text);
        const TKonfSaveResult saved = k->Saver().SaveLeistungsdaten();
        EXPECT_TRUE(saved.Complete()) << saved.Messages().join('\n').toStdString();
        EXPECT_EQ(rows("SELECT ZeugnisBem FROM SchuelerLernabschnittsdaten WHERE ID=1009"), QStringList({text}));
        EXPECT_EQ(rows("SELECT LELS, ASV FROM SchuelerLD_PSFachBem WHERE Abschnitt_ID=1009"), QStringList({text + '|' + text}));
    }
    // The class and a subject filter on the command line.
    const auto r = konf_testing::RunConferenceCommand(
        {"edit", "--db", host, "--intern", intern, "--school", "300", "--class", klasse, "--section", "2024/25.1",
         "--faecher", "#%1#D#%%#", "--format", "cells", "--out", tempDir() + "/prozent.txt", "--set",
         QStringLiteral("1,%1=2-").arg(d), "--save"});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(grades().contains("5301|2-"));
}

// The entry refuses texts longer than the host schema's columns: the lengths it
// knows are the schema's.
TEST(KonfColumnLengths, AreThoseOfTheHostSchema) {
    int compared = 0;
    for (const TTableDef& table : SchemaTables(TSchemaKind::Host))
        for (const TColumnDef& column : table.Columns) {
            const int known = KonfColumnLength(table.Name, column.Name);
            if (known == 0) continue;
            EXPECT_EQ(known, column.Size) << table.Name << "." << column.Name;
            ++compared;
        }
    EXPECT_EQ(compared, 8);  // every length the conference knows belongs to a schema column
}

// A save that dies in the middle leaves the database as it was before.
TEST_F(KonfSaveTest, ASaveKilledInTheMiddleChangesNothing) {
    const QStringList gradesBefore = grades(), sectionsBefore = sections();
    const pid_t child = ::fork();
    if (child == 0) {
        TKonferenz k(host, intern, tempDir(), konf_testing::kSchule);
        k.InitZareduvad();
        if (!k.LoadKlasse("07a", 2024, 1)) ::_exit(3);
        k.Rules().TextChanged(1, 1, "99");
        k.Rules().TextChanged(15, 1, "1");
        k.Rules().TextChanged(11, 3, "1");
        int steps = 0;
        // After the first pupil's statements ran, the process dies as by a power cut.
        k.OnProgressStep = [&steps] {
            if (++steps == 1) ::kill(::getpid(), SIGKILL);
        };
        k.Saver().SaveLeistungsdaten();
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

// A save of a part of the table (the pupil window's hand-back) writes what it
// names and nothing else, over the values that were read, in the teacher's
// terms when a colleague was faster.
TEST_F(KonfSaveTest, APartOfTheTableAndThePhraseTable) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    k->Model().setData(k->Model().index(1, 15), "2");    // Adler's M: typed, not part of the hand-back
    k->Model().setData(k->Model().index(3, 11), "!1");   // Zander's D
    TKonfSaveScope scope;
    scope.Row = 3;
    scope.Cols = {11};
    scope.Hours = {{5003, "KR", "", "", "4", "0"}};
    TKonfSaveResult saved = k->Saver().SaveLeistungsdaten(&scope);
    EXPECT_TRUE(saved.Complete()) << saved.Messages().join('\n').toStdString();
    EXPECT_TRUE(grades().contains("5001|1"));
    EXPECT_TRUE(grades().contains("5101|5"));
    EXPECT_EQ(rows("SELECT Fehlstd, uFehlstd FROM SchuelerLeistungsdaten WHERE ID=5003"), QStringList({"4|0"}));
    EXPECT_TRUE(k->Modified());  // Adler's M is still to be saved
    EXPECT_FALSE(k->Saver().CellChanged(11, 3));
    // Hours read as other values than the database holds now: reported, not written.
    scope.Cols.clear();
    scope.Hours = {{5003, "KR", "9", "0", "5", "0"}};
    saved = k->Saver().SaveLeistungsdaten(&scope);
    ASSERT_EQ(saved.Konflikte.size(), 1);
    EXPECT_TRUE(saved.Konflikte.first().startsWith("Die Fehlstunden in KR von Zander, Anna wurde inzwischen geändert (geladen 9, "
                                                   "jetzt 4, Ihre Eingabe 5)"))
        << saved.Konflikte.first().toStdString();
    EXPECT_EQ(rows("SELECT Fehlstd FROM SchuelerLeistungsdaten WHERE ID=5003"), QStringList({"4"}));

    // In points display a conflict shows points, as the teacher typed them, and
    // names the columns as the teacher knows them.
    k->SetPunkteStattNoten(true);
    TADOConnection(host).Execute("UPDATE SchuelerLeistungsdaten SET NotenKrz='5+' WHERE ID=5001");
    TADOConnection(host).Execute("UPDATE SchuelerLernabschnittsdaten SET SumFehlstd=30 WHERE ID=1001");
    k->Model().setData(k->Model().index(3, 11), "12");
    k->Model().setData(k->Model().index(3, 1), "20");
    saved = k->Saver().SaveLeistungsdaten();
    const QString told = saved.Konflikte.join('\n');
    EXPECT_TRUE(told.contains("Die Note in D von Zander, Anna wurde inzwischen geändert (geladen 14, jetzt 3, Ihre Eingabe 12)"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("Der Eintrag „Fehlstunden gesamt“ von Zander, Anna wurde inzwischen geändert (geladen 12, "
                              "jetzt 30, Ihre Eingabe 20)"))
        << told.toStdString();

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
    messages.clear();

    // A phrase taken out of the list is deleted; one renamed is stored under its new key.
    k->LoadFloskeln();
    k->Floskeln().Delete(k->Floskeln().IndexOfName("#alt"));
    const int fleiss = k->Floskeln().IndexOfName("#fleiss");
    k->Floskeln().SetStrings(fleiss, "#fleissig=%Name% ist fleißig");
    k->Floskeln().SetObjects(fleiss, 1);
    k->StoreFloskeln();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    k->LoadFloskeln();
    EXPECT_EQ(k->Floskeln().List(), QStringList({"#fleissig=%Name% ist fleißig", "#neu=neu", "#spaet=später"}));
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

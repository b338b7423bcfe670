// The export run without a window: whole output files for the selections that
// matter, the refusals, and what a failing run leaves behind.
#include "DebugViewServer.h"
#include "EQ10Export.h"
#include "Eq10Fixture.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "KvUtils.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace eq10_testing;

namespace {
// Read as Latin-1 from kEQ10HeaderLine, this header is always the second line of an expected file.
// The separator test shows that it keeps its own separators while the records switch to the user's
// list separator.
const QString kHeader = QString::fromLatin1(kEQ10HeaderLine);
// This is the expected first line of a normal run. With Debug set, the diagnostic run writes
// "Tavex, Diagnoseausgabe" in its place.
const QString kVersion = QStringLiteral("Erzeugt mit Version 1.1.1.6");

// The record lines of the demo school 100, Aktiv, 2023/24.2, grade level 10.
const QStringList kSchool100 = {
    "100;10a;10;R02;1;m;;;APO-SI/10A;D;2;2;;2;E;;;HSA",
    "100;10a;10;R02;1;m;;;APO-SI/10A;E;3;3;2;3;G;;;HSA",
    "100;10a;10;R02;1;m;;;APO-SI/10A;F;3;;3;3;;;J;HSA",
    "100;10a;10;R02;2;w;LE;;APO-SI/10B;D;2;3;;3;E;;;HSB",
    "100;10a;10;R02;2;w;LE;;APO-SI/10B;M;4;4;3;4;G;;;HSB",
    "100;10a;10;R02;2;w;LE;;APO-SI/10B;BI;1;;;1;;J;;HSB",
    QString::fromUtf8("100;10b;10;H02;1;m;;;apo-si/10a;E;;3;;3;E;;;"),
    "100;10b;10;H02;2;;ES;LE;APO-SI/10A/10B;M;5;5;4;5;G;;;HSA",
};

// Builds the expected file as first line, header, then the records in their given order. For
// example, with(kVersion, {}) gives only the two head lines, which is what an export selecting no
// pupil must still write.
QStringList with(const QString& first, const QStringList& records) { return QStringList{first, kHeader} + records; }

class Eq10ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = PrepareEq10Case("out_", db);
        file = ExportFileName(dir);
    }
    // Resets the registry and reloads the format settings, so a list separator written by one test
    // cannot reach the next one.
    void TearDown() override {
        freshRegistry();
        ReloadFormatSettings();
    }

    // The defaults select grade "10", status Aktiv, 2023 section 2 and school form "10". The
    // grades go through SplitJahrgaenge, so "10,EF" becomes two codes and "" becomes an empty
    // list, which the refusal test then hands to the export.
    static TEQ10Selection selection(const QString& grades = "10", int status = kStatusAktiv, int year = 2023,
                                    int section = 2) {
        TEQ10Selection s;
        s.Status = status;
        s.Schuljahr = year;
        s.Abschnitt = section;
        s.Jahrgang = SplitJahrgaenge(grades);
        s.Schulform = "10";
        return s;
    }

    QString dir, db, file;
};

TEST_F(Eq10ExportTest, WritesVersionHeaderAndOneLinePerPupilAndSubject) {
    TEQ10Export exp(db, 100);
    // The return value counts record lines, not pupils. Here 3 + 3 + 1 + 1 subject lines for four
    // pupils give 8.
    EXPECT_EQ(exp.WriteExportFile(file, selection()), 8);
    EXPECT_EQ(readFile(file), AnsiLines(with(kVersion, kSchool100)));
}

TEST_F(Eq10ExportTest, DiagnosticVariantAddsTrimmedNamesButKeepsTheHeader) {
    TEQ10Export exp(db, 100);
    TEQ10Selection sel = selection();
    sel.Debug = true;
    EXPECT_EQ(exp.WriteExportFile(file, sel), 8);
    const QStringList names = {"Adler;Ben", "Adler;Ben", "Adler;Ben", "Becker;Anna", "Becker;Anna",
                               "Becker;Anna", QString::fromUtf8("Müller;Jürgen"), "Yilmaz;Cem"};
    QStringList records;
    // The names line up index by index with kSchool100. The three lines of one pupil therefore
    // each end in the same ";surname;first name" pair, joined with the list separator like the
    // rest.
    for (int i = 0; i < kSchool100.size(); ++i) records << kSchool100[i] + ";" + names[i];
    EXPECT_EQ(readFile(file), AnsiLines(with("Tavex, Diagnoseausgabe", records)));
}

TEST_F(Eq10ExportTest, ListSeparatorOfTheUserSeparatesRecordsButNotTheHeader) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\International", true));
    // The separator is written to the registry and then loaded by ReloadFormatSettings before the
    // exporter is built. The header from with() is expected unchanged.
    reg.WriteString("sList", ",");
    ReloadFormatSettings();
    TEQ10Export exp(db, 100);
    exp.WriteExportFile(file, selection());
    QStringList records;
    // r is a copy, so replace leaves kSchool100 intact for the later tests.
    for (QString r : kSchool100) records << r.replace(';', ',');
    EXPECT_EQ(readFile(file), AnsiLines(with(kVersion, records)));
}

TEST_F(Eq10ExportTest, SelectionsChooseTheRows) {
    struct Case {
        const char* name;
        int schulnr;
        TEQ10Selection sel;
        QStringList records;
    };
    TEQ10Selection formR = selection();
    // With school form "25" and grade 10, only the first six lines stay, the class 10a pupils with
    // R02. The two H02 pupils of 10b drop out.
    formR.Schulform = "25";
    const QStringList none;
    const QString finn = "100;EF;EF;G01;1;m;;;APO-GOSt;D;3;3;;3;GK;;;";
    const Case cases[] = {
        {"two grade levels", 100, selection("10,EF"), kSchool100 + QStringList{finn}},
        {"left school", 100, selection("10", kStatusAbgaenger), {"100;10a;10;R02;1;m;;;APO-SI;D;2;2;;2;E;;;"}},
        {"graduates", 100, selection("10", kStatusAbschluesse), none},
        {"form 25 keeps R02 pupils", 100, formR, kSchool100.mid(0, 6)},
        {"first section", 100, selection("10", kStatusAktiv, 2023, 1), {"100;10a;10;R02;1;w;LE;;APO-SI/10B;D;2;3;;3;E;;;HSB"}},
        {"empty year", 100, selection("10", kStatusAktiv, 2022, 2), none},
        {"other school", 200, selection(), {"200;10a;10;R02;1;w;GG;;APO-SI/10B;PH;2;2;;2;;J;;HSB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEQ10Export exp(db, c.schulnr);
        // The count must equal the number of expected lines. For "graduates" and "empty year" that
        // is 0, with the two head lines still written.
        EXPECT_EQ(exp.WriteExportFile(file, c.sel), c.records.size());
        EXPECT_EQ(readFile(file), AnsiLines(with(kVersion, c.records)));
    }
}

// Without a school number nothing is restricted: the look-ups of focuses and
// subjects find the other school's rows too, and field 1 is the school's number.
TEST_F(Eq10ExportTest, WithoutSchoolNumberNothingIsRestricted) {
    // Nothing is filtered by school here, so the other school's pupil adds a ninth record.
    TEQ10Export exp(db, 0);
    EXPECT_EQ(exp.WriteExportFile(file, selection()), 9);
    QStringList records;
    // replace(0, 3, ...) swaps the leading "100" for the number the export puts into field 1 when
    // no school number is given.
    for (QString r : kSchool100) records << r.replace(0, 3, "165432");
    // Index 6 places the extra pupil after the six 10a lines of school 100 and before the two 10b
    // lines.
    records.insert(6, "165432;10a;10;R02;3;w;GG;;APO-SI/10B;PH;2;2;;2;;J;;HSB");
    EXPECT_EQ(readFile(file), AnsiLines(with(kVersion, records)));
}

TEST_F(Eq10ExportTest, ProgressRunsOverTheRecordsAndBackToZero) {
    TEQ10Export exp(db, 100);
    QList<QPair<int, int>> calls;
    // The callback receives (position, maximum). The maximum equals the record count.
    exp.WriteExportFile(file, selection(), [&](int pos, int max) { calls.append({pos, max}); });
    QList<QPair<int, int>> expected{{0, 8}};
    // The expected calls are (0,8) before the first record, one call for each record from (1,8) to
    // (8,8), then (0,8) again.
    for (int i = 1; i <= 8; ++i) expected.append({i, 8});
    expected.append({0, 8});
    EXPECT_EQ(calls, expected);
}

TEST_F(Eq10ExportTest, FailingOrRefusedRunLeavesTheEarlierFileUntouched) {
    writeFile(file, "vorige Datei\r\n");
    TEQ10Export exp(db, 100);
    TEQ10Selection unknownStatus = selection();
    unknownStatus.Status = kStatusUnknown;
    // Both refusals throw EConvertError, one for an empty grade list and one for an unknown
    // status. The file must keep its earlier content.
    EXPECT_THROW(exp.WriteExportFile(file, selection("")), EConvertError);
    EXPECT_THROW(exp.WriteExportFile(file, unknownStatus), EConvertError);
    EXPECT_EQ(readFile(file), QByteArray("vorige Datei\r\n"));

    // The language-sequence look-up fails after the first lines were written.
    Exec(db, {"DROP TABLE SchuelerSprachenfolge"});
    EXPECT_THROW(exp.WriteExportFile(file, selection()), EDatabaseError);
    EXPECT_EQ(readFile(file), QByteArray("vorige Datei\r\n"));
    // Apart from the target file, no other file matching EQ10Export* may remain in the folder,
    // hidden ones included.
    EXPECT_EQ(QDir(dir).entryList({"EQ10Export*"}, QDir::Files | QDir::Hidden), QStringList{"EQ10Export.txt"});

    // The queries were closed: the next run works again.
    Exec(db, {"CREATE TABLE SchuelerSprachenfolge (Schueler_ID INTEGER, Fach_ID INTEGER, Reihenfolge VARCHAR(2))"});
    // The same exporter object must work again after the table is recreated, with the full count
    // of 8.
    EXPECT_EQ(exp.WriteExportFile(file, selection()), 8);
}

TEST_F(Eq10ExportTest, StatementTraceReachesTheViewerOncePerRun) {
    // Points the viewer name at a path inside the temp folder, where this test's server listens
    // and the export's trace can reach it.
    qputenv("VELTRA_DEBUGVIEW_NAME", QFile::encodeName(tempDir() + "/trace-viewer"));
    TDebugViewServer server;
    ASSERT_TRUE(server.Listen(nullptr));
    QStringList received;
    QObject::connect(&server, &TDebugViewServer::MessageReceived,
                     [&](const TDebugMessage& m) { received << m.Text; });
    TEQ10Export exp(db, 100);
    TEQ10Selection sel = selection("10,EF", kStatusAbgaenger);
    exp.WriteExportFile(file, sel);
    // Waits up to 5 s for the first message, then keeps processing for 200 ms more. A second
    // message would then have time to arrive and fail the count of exactly one.
    QDeadlineTimer deadline(5000);
    while (received.isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], exp.MainStatement(sel));
    // Abgänger shows up as S.Status=9, and the two grades become a quoted in-list.
    EXPECT_TRUE(received[0].contains(
        "WHERE S.SchulnrEigner=100 AND S.Status=9 AND S.Geloescht<>'+' AND S.ASDJahrgang in ('10','EF') AND "
        "S.ID = LA.Schueler_ID AND LA.Jahr = 2023 AND LA.Abschnitt = 2 AND"));
}

// The same pupils-and-subjects rows, whatever order the engine happens to
// produce them in: two pupils of one name in one class, whose results and exam
// subjects were entered interleaved and out of order.
TEST_F(Eq10ExportTest, PupilsOfTheSameNameAreNumberedApartWithTheirSubjectsInResultOrder) {
    // AddNamesakes adds two pupils with the same name in 10c. In field 5 they get 1 and 2, and
    // each pupil's subjects appear in the order listed below.
    AddNamesakes(db);
    TEQ10Export exp(db, 100);
    TEQ10Selection sel = selection();
    sel.Debug = true;
    exp.WriteExportFile(file, sel);
    // Splits the Latin-1 text at CRLF and keeps only the 10c lines, so school 100's other pupils
    // do not matter here.
    const QStringList lines = QString::fromLatin1(readFile(file)).split("\r\n").filter("100;10c;");
    EXPECT_EQ(lines, QStringList({
                         "100;10c;10;R02;1;w;;;APO-SI/10B;D;2;2;;2;E;;;HSB;Kurz;Lea",
                         "100;10c;10;R02;1;w;;;APO-SI/10B;E;5;5;;5;E;;;HSB;Kurz;Lea",
                         "100;10c;10;R02;1;w;;;APO-SI/10B;M;4;4;;4;G;;;HSB;Kurz;Lea",
                         "100;10c;10;R02;2;w;;;APO-SI/10A;D;1;1;;1;E;;;HSA;Kurz;Lea",
                         "100;10c;10;R02;2;w;;;APO-SI/10A;M;3;3;;3;G;;;HSA;Kurz;Lea",
                     }));
}

// Stored codes are quoted where the statement is built, and only there.
TEST_F(Eq10ExportTest, GradeCodesWithQuoteOrBackslashSelectTheirPupils) {
    AddOddGradeCodes(db);
    TEQ10Export exp(db, 100);
    EXPECT_EQ(exp.WriteExportFile(file, selection("O'")), 3);
    EXPECT_EQ(readFile(file), AnsiLines(with(kVersion, kSchool100.mid(0, 3))));
    TEQ10Selection both = selection();
    both.Jahrgang = QStringList{"\\'", "O'"};
    // Each quote inside a code is doubled and the backslash is kept as it is. So the code \'
    // becomes '\''' and O' becomes 'O'''.
    EXPECT_TRUE(exp.MainStatement(both).contains("AND S.ASDJahrgang in ('\\''','O''')"));
    EXPECT_EQ(exp.WriteExportFile(file, both), 6);
    EXPECT_EQ(readFile(file), AnsiLines(with(kVersion, kSchool100.mid(0, 6))));
}

TEST(Eq10Texts, SchoolYearSectionsAndLevels) {
    // The text is the year, "/", the last two digits of the next year, "." and the section. For
    // 1999 the next year's digits wrap to "00".
    EXPECT_EQ(SchuljahrText(2023, 2), "2023/24.2");
    EXPECT_EQ(SchuljahrText(1999, 1), "1999/00.1");
    EXPECT_EQ(SchuljahrText(2008, 3), "2008/09.3");
    struct Split {
        const char* text;
        int sections, year, section;
    };
    for (const Split& s : {Split{"2023/24.2", 2, 2023, 2}, Split{"2023/24.1", 2, 2023, 1}, Split{"1999/00.1", 1, 1999, 1},
                           Split{"2017/18.12", 12, 2017, 12}, Split{"2030/31.2", 2, 2030, 2}}) {
        int y = 0, a = 0;
        // The second argument is the number of sections. "2017/18.12" is accepted only because 12
        // sections are allowed.
        ParseSectionListText(s.text, s.sections, y, a);
        EXPECT_EQ(QPair(y, a), QPair(s.year, s.section)) << s.text;
    }
    // Everything the section list never offers; each of these selected nothing before.
    for (const char* bad : {"", "2023", "2023/24", "2024/25.12", "20", "2023/24.3", "2023/24.0", "2023/25.1",
                            "2023/24.02", " 2023/24.2", "2023/24.2 ", "23/24.2", "abcd/ef.1", "2023-24.1", "2023/24.x"}) {
        int y = 0, a = 0;
        try {
            ParseSectionListText(bad, 2, y, a);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString("Der Abschnitt \"%1\" kann nicht gelesen werden. Erlaubt ist das vierstellige "
                                           "Schuljahr, \"/\", die zwei letzten Ziffern des Folgejahres, \".\" und der "
                                           "Abschnitt von 1 bis 2, z.B. 2023/24.2.").arg(bad));
        }
    }
    int y = 0, a = 0;
    // With 0 sections no section number is in range, so even "2023/24.1" throws.
    EXPECT_THROW(ParseSectionListText("2023/24.1", 0, y, a), EConvertError);

    struct Levels {
        const char* text;
        QStringList levels;
    };
    // Entries are trimmed, a repeated code is kept once, a quote stays part of the code, and blank
    // input gives an empty list.
    for (const Levels& l : {Levels{"10,EF", {"10", "EF"}}, Levels{" 10 , EF ", {"10", "EF"}}, Levels{"10,10", {"10"}},
                            Levels{"O'1", {"O'1"}}, Levels{"", {}}, Levels{"  ", {}}})
        EXPECT_EQ(SplitJahrgaenge(l.text), l.levels) << l.text;
    // A missing entry between commas, at either end, or made only of blanks is refused, and the
    // message quotes the whole list.
    for (const char* bad : {"EF,,10", ",10", "10,", "10, ,EF"}) {
        try {
            SplitJahrgaenge(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().startsWith(QString("Die Jahrgangsliste \"%1\" enthält einen leeren Eintrag.").arg(bad)))
                << e.what();
        }
    }
    EXPECT_NO_THROW(CheckJahrgaenge({"10", "EF"}, {"05", "10", "EF"}));
    try {
        // Every selected code must be in the school's list. The message names the first unknown
        // one and lists the known codes in their given order.
        CheckJahrgaenge({"10", "11"}, {"05", "10", "EF"});
        ADD_FAILURE() << "accepted 11";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Den Jahrgang \"11\" kennt die Schule nicht. Bekannte Jahrgänge: 05, 10, EF."));
    }

    EXPECT_EQ(StatusCode("Aktiv"), 2);
    EXPECT_EQ(StatusCode(QString::fromUtf8("Abgänger")), 9);
    EXPECT_EQ(StatusCode(QString::fromUtf8("Abschlüsse")), 8);
    // The lookup is exact and case-sensitive, so "aktiv" gives kStatusUnknown.
    EXPECT_EQ(StatusCode("aktiv"), kStatusUnknown);
    EXPECT_EQ(GeschlechtText(3), "m");
    EXPECT_EQ(GeschlechtText(4), "w");
    // 3 gives "m" and 4 gives "w". The tested 0 gives an empty field.
    EXPECT_EQ(GeschlechtText(0), "");
}

TEST(Eq10Texts, OutputDirectoryMustBeAFolder) {
    const QString dir = tempDir() + "/ausgabe";
    QDir().mkpath(dir);
    writeFile(dir + "/datei.txt", "x");
    // An existing folder gives an empty string. The empty path gives the "missing" message with
    // two spaces around the empty name.
    EXPECT_EQ(OutputDirectoryError(dir), "");
    EXPECT_EQ(OutputDirectoryError(dir + "/fehlt"), "Das Verzeichnis " + dir + "/fehlt existiert nicht!");
    EXPECT_EQ(OutputDirectoryError(""), "Das Verzeichnis  existiert nicht!");
    EXPECT_EQ(OutputDirectoryError(dir + "/datei.txt"),
              dir + "/datei.txt ist eine Datei und kein Verzeichnis. Bitte geben Sie ein Ausgabeverzeichnis an.");
}
}  // namespace

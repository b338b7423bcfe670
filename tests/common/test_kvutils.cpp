/*
 * Tests the KvUtils helpers: grade and point conversion, school-year texts, confirmation dialogs
 * with the override cursor, CSV export of a table widget, column widths kept in the registry,
 * file-name cleaning and the library's start-up profiles. Each test starts from a fresh registry
 * through the fixture's SetUp, so values one test writes cannot reach the next. Dialogs are
 * answered by a FakeDialogs subclass instead of being shown, and files go to the temporary
 * directory the test support provides. Several tests rely on the order of their own steps, since
 * later assertions read what earlier calls wrote.
 */
#include "FakeDialogs.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "GridUtils.h"
#include "KvUtils.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace testing_support;

// Shared fixture for every test here; its only job is to reset the registry store.
class KvUtilsTest : public ::testing::Test {
protected:
    // Resetting before each test lets the list-separator test assert that no store file exists
    // yet, and lets the column-width test create keys from nothing.
    void SetUp() override { freshRegistry(); }
};

TEST_F(KvUtilsTest, GradeScaleConversions) {
    struct Case {
        const char* grade;
        const char* points;
    };
    // Grades map to points falling from 15 for "1+" to 0 for "6". The other cases pin the edges:
    // "E1" passes through unchanged, while its lower-case form, an out-of-range "7" and the empty
    // text give an empty result, and a single blank stays a blank.
    const Case toPoints[] = {{"1+", "15"}, {"1", "14"}, {"2", "11"}, {"4", "5"}, {"4-", "4"}, {"6", "0"},
                             {"E1", "E1"}, {"e1", ""}, {" ", " "}, {"7", ""},  {"", ""}};
    for (const Case& c : toPoints) EXPECT_EQ(GradeToPoints(c.grade), c.points) << c.grade;
    // The reverse direction is not a mirror. "e1" turns into "E1", and "16", one above the top of
    // the scale, gives an empty grade, so GradeToPoints("e1") and PointsToGrade("e1") disagree.
    const Case toGrade[] = {{"1+", "15"}, {"6", "0"}, {"E1", "e1"}, {" ", " "}, {"", "16"}, {"3-", "7"}};
    for (const Case& c : toGrade) EXPECT_EQ(PointsToGrade(c.points), c.grade) << c.points;
    // The size is asserted so that adding or dropping an entry fails here even when every spot
    // check above still passes.
    EXPECT_EQ(PointsTable().Count(), 26);
}

TEST_F(KvUtilsTest, DeficitGrades) {
    // Only grades below "4" count as deficits: "4-" already does, "4" and "4+" do not, and text
    // outside the scale, whether empty, blank or "NT", is never a deficit.
    for (const char* g : {"4-", "5+", "5", "5-", "6"}) EXPECT_TRUE(IsDeficitGrade(g)) << g;
    for (const char* g : {"4", "4+", "1", "NT", "", " ", "E1", "x"}) EXPECT_FALSE(IsDeficitGrade(g)) << g;
    // Negative inputs are where a remainder test has to compare with zero, because in C++ -3 % 2
    // is -1, not 1.
    EXPECT_TRUE(IsEven(-4));
    EXPECT_FALSE(IsEven(-3));
}

TEST_F(KvUtilsTest, SchoolYearTexts) {
    // The second year is the next year's last two digits, so 1999 gives "/00". A section of 0
    // drops the dot suffix.
    EXPECT_EQ(SchoolYearText(2015, 1), "2015/16.1");
    EXPECT_EQ(SchoolYearText(2009, 0), "2009/10");
    EXPECT_EQ(SchoolYearText(1999, 2), "1999/00.2");
    EXPECT_EQ(SchoolYearText(1999, 0), "1999/00");
    struct Case {
        const char* text;
        int year, section;
    };
    // A two-digit section parses as its first digit, so "2015/16.12" gives 1. A non-numeric
    // suffix, as in "2009/10.x", falls back to section 0 instead of throwing.
    const Case cases[] = {{"2015/16.1", 2015, 1}, {"2015/16.12", 2015, 1}, {"2009/10", 2009, 0}, {"2009/10.x", 2009, 0}};
    for (const Case& c : cases) {
        // Seeding both outputs with -1 proves the parser writes both of them, including a section
        // of 0.
        int y = -1, s = -1;
        ParseSchoolYearText(c.text, y, s);
        EXPECT_EQ(y, c.year) << c.text;
        EXPECT_EQ(s, c.section) << c.text;
    }
    int y, s;
    // Only a malformed year part throws: a text without the slash, or letters where the years
    // belong.
    EXPECT_THROW(ParseSchoolYearText("2015", y, s), EConvertError);
    EXPECT_THROW(ParseSchoolYearText("ab/cd.1", y, s), EConvertError);
}

TEST_F(KvUtilsTest, CurrentSchoolYearByMonth) {
    struct Case {
        int month, year, section;
    };
    // With the reference date in 2026, August to December start school year 2026 in section 1.
    // January and February are still section 1 of 2025, and March to July are section 2 of 2025.
    // The cases sit on both sides of each boundary.
    const Case cases[] = {{1, 2025, 1}, {2, 2025, 1}, {3, 2025, 2}, {7, 2025, 2}, {8, 2026, 1}, {12, 2026, 1}};
    for (const Case& c : cases) {
        int y, s;
        // The date is passed in, so the result does not depend on today's clock.
        CurrentSchoolYear(y, s, QDate(2026, c.month, 15));
        EXPECT_EQ(y, c.year) << c.month;
        EXPECT_EQ(s, c.section) << c.month;
    }
}

TEST_F(KvUtilsTest, ConfirmDlgShowsTheArrowAndRestoresTheCursor) {
    // Records the override cursor in effect when the dialog is asked, then lets FakeDialogs give
    // the scripted answer.
    struct CursorSpy : FakeDialogs {
        Qt::CursorShape seen = Qt::BlankCursor;
        int MessageDlg(const QString& m, TMsgDlgType t, TMsgDlgButtons b, const QString& c, TDlgPosition p) override {
            // overrideCursor() is null when no override is set. BlankCursor marks that case and is
            // also the start value, so a dialog that never ran shows up.
            seen = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor;
            return FakeDialogs::MessageDlg(m, t, b, c, p);
        }
    } spy;
    // A wait cursor is pushed first, so the test can see ConfirmDlg swap in the arrow and then
    // return to exactly this cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    spy.answer(mrYes);
    EXPECT_TRUE(ConfirmDlg("Wirklich?"));
    EXPECT_EQ(spy.seen, Qt::ArrowCursor);
    // Back on the wait cursor after the dialog, so ConfirmDlg pops exactly what it pushed.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A box that raises still restores the cursor.
    EXPECT_THROW(ConfirmDlg("Ohne Antwort"), std::logic_error);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    spy.answer(mrNo);
    EXPECT_FALSE(ConfirmDlg("Nein?"));
    // shown keeps the messages in call order: the first entry is the earliest confirmation and the
    // last is this error box.
    ErrorDlg("Fehler!");
    EXPECT_EQ(spy.shown.last().type, TMsgDlgType::mtError);
    EXPECT_EQ(spy.shown.first().type, TMsgDlgType::mtConfirmation);

    // The export library leaves the cursor alone.
    spy.answer(mrYes);
    // With the Tavex flavor the wait cursor stays during the dialog, unlike the default flavor
    // above.
    EXPECT_TRUE(ConfirmDlg("Tavex?", TKvUtilsFlavor::Tavex));
    EXPECT_EQ(spy.seen, Qt::WaitCursor);
    // Pops the wait cursor pushed at the start, so later tests begin without an override.
    QApplication::restoreOverrideCursor();
}

TEST_F(KvUtilsTest, GridToCsvQuotesLikeDelimitedText) {
    QTableWidget grid(3, 3);
    const char* cells[3][3] = {{"Name", "Note", "Bemerkung"}, {"Anna", "1+", "sagt \"hallo\""}, {"B, C", "", "a b"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) grid.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(cells[r][c])));
    // The non-ASCII name checks the encoding: the expected output holds that letter as a single
    // byte, not as UTF-8.
    grid.item(1, 0)->setText(QString::fromUtf8("Jürgen"));
    const QString path = tempDir() + "/grid.csv";
    SaveGridToCsv(grid, path);
    // A field is quoted when it holds a comma, a double quote or a blank, and inner quotes are
    // doubled. Empty fields stay bare, and every row, the last included, ends in CRLF.
    EXPECT_EQ(readFile(path), QByteArray("Name,Note,Bemerkung\r\nJ\xFCrgen,1+,\"sagt \"\"hallo\"\"\"\r\n\"B, C\",,\"a b\"\r\n"));
    // A path into a folder that does not exist fails with EInOutError; the folder is not created.
    EXPECT_THROW(SaveGridToCsv(grid, tempDir() + "/fehlt/grid.csv"), EInOutError);
}

// A spreadsheet runs a cell that begins like a formula; such cells are written as text.
TEST_F(KvUtilsTest, GridToCsvWritesFormulaLikeCellsAsText) {
    QTableWidget grid(1, 6);
    // One cell for each leading character a spreadsheet treats as a formula start, plus two cells
    // that have such characters only later.
    const char* cells[] = {"=HYPERLINK(\"x\")", "+49 30", "-2", "@SUMME(A1)", "2-", "a=b"};
    for (int c = 0; c < 6; ++c) grid.setItem(0, c, new QTableWidgetItem(QString::fromUtf8(cells[c])));
    const QString path = tempDir() + "/formeln.csv";
    SaveGridToCsv(grid, path);
    // A cell starting with =, +, - or @ gets a leading apostrophe, and the CSV quoting then
    // applies to the prefixed text. So "'+49 30" is quoted for its blank while "'-2" stays bare.
    // "2-" and "a=b" are left alone.
    EXPECT_EQ(readFile(path), QByteArray("\"'=HYPERLINK(\"\"x\"\")\",\"'+49 30\",'-2,'@SUMME(A1),2-,a=b\r\n"));
}

TEST_F(KvUtilsTest, ColumnWidthsInTheRegistry) {
    // The application name picks the registry branch: widths are written under \Software, then
    // this name, then the given key.
    QCoreApplication::setApplicationName("Veltra");
    QTableWidget grid(1, 3);
    grid.setColumnWidth(0, 64);
    grid.setColumnWidth(1, 120);
    grid.setColumnWidth(2, 40);
    SaveColWidths(grid, "Spalten", "Konferenz");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Veltra\\Spalten"));
    // The stored text is the column count followed by each width, all joined by semicolons.
    EXPECT_EQ(reg.ReadString("Konferenz"), "3;64;120;40");

    QTableWidget two(1, 2);
    LoadColWidths(two, "Spalten", "Konferenz");  // stored count larger: only existing columns
    EXPECT_EQ(two.columnWidth(0), 64);
    EXPECT_EQ(two.columnWidth(1), 120);

    // A key naming "Software" is taken as it is.
    SaveColWidths(two, "Software\\Eigen", "W");
    // A key that already names Software is created at exactly that path, with no application name
    // inserted.
    EXPECT_TRUE(reg.KeyExists("\\Software\\Eigen"));
    QTableWidget untouched(1, 2);
    const int before = untouched.columnWidth(0);
    // Loading from a key that does not exist leaves the widths as they were and does not create
    // the key.
    LoadColWidths(untouched, "Software\\GibtEsNicht", "W");
    EXPECT_EQ(untouched.columnWidth(0), before);
    EXPECT_FALSE(reg.KeyExists("\\Software\\GibtEsNicht"));

    ASSERT_TRUE(reg.OpenKey("\\Software\\Veltra\\Spalten", false));
    // A width that is not a number raises EConvertError. A value stored as an integer instead of
    // text is a registry error, which LoadColWidths swallows.
    reg.WriteString("Kaputt", "2;x;5");
    reg.WriteInteger("Zahl", 5);
    EXPECT_THROW(LoadColWidths(two, "Spalten", "Kaputt"), EConvertError);
    EXPECT_NO_THROW(LoadColWidths(two, "Spalten", "Zahl"));  // registry errors are swallowed
}

TEST_F(KvUtilsTest, SafeFileNamesAndUnixSeconds) {
    // Each listed character, as well as the blank and the comma, becomes an underscore.
    EXPECT_EQ(SafeFileName("5a/b c"), "5a_b_c");
    EXPECT_EQ(SafeFileName("a\\b:c*d?e\"f<g>h|i,j"), "a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(UnixSecondsToDateTime(0), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(UnixSecondsToDateTime(86400 + 61), QDateTime(QDate(1970, 1, 2), QTime(0, 1, 1), Qt::UTC));
    // The largest 32-bit value is accepted and lands in 2106, so the input is not read as a signed
    // 32-bit count.
    EXPECT_EQ(UnixSecondsToDateTime(0xFFFFFFFFu).date(), QDate(2106, 2, 7));
}

// A library's start-up reads the separator and writes nothing: the store may
// be read-only or full, and a missing value stays missing.
TEST_F(KvUtilsTest, ListSeparatorIsReadAndTheDefaultIsNotWritten) {
    // On an empty store the separator defaults to ';', and the next line checks that this default
    // creates no store file.
    EXPECT_EQ(InitKvUtils(TKvUtilsFlavor::Classic).ListSeparator, QChar(';'));
    EXPECT_FALSE(QFileInfo::exists(TRegistry::StoreFileName()));
    TRegistry reg;
    // Creating the key while the value is still absent separates "no key" from "key without
    // sList"; both must give the default.
    ASSERT_TRUE(reg.OpenKey("\\Control Panel\\International", true));
    EXPECT_EQ(ReadListSeparator(), QChar(';'));
    // A byte snapshot of the store proves the next start-up writes nothing at all, not just that
    // sList stays absent.
    const QByteArray before = readFile(TRegistry::StoreFileName());
    EXPECT_EQ(InitKvUtils(TKvUtilsFlavor::Classic).ListSeparator, QChar(';'));
    EXPECT_FALSE(reg.ValueExists("sList"));
    EXPECT_EQ(readFile(TRegistry::StoreFileName()), before);
    // Only the first character of the stored text is used, so ",x" gives ','.
    reg.WriteString("sList", ",x");
    EXPECT_EQ(ReadListSeparator(), QChar(','));
    EXPECT_EQ(InitKvUtils(TKvUtilsFlavor::Classic).ListSeparator, QChar(','));
}

TEST_F(KvUtilsTest, TavexStartUpKeepsTheGradeScaleAndHasItsOwnBooleanTexts) {
    // Starting the Tavex flavor must leave the grade table that GradeToPoints reads unchanged,
    // while giving its own boolean texts.
    const TKvUtilsProfile tavex = InitKvUtils(TKvUtilsFlavor::Tavex);
    EXPECT_EQ(GradeToPoints("1"), "14");
    EXPECT_EQ(tavex.BoolTexts.TrueTexts, QStringList({"True", "ja", "Wahr", "+"}));
    EXPECT_EQ(tavex.BoolTexts.FalseTexts, QStringList({"False", "nein", "Falsch", "-"}));
    // The separator comes from FormatSettings, not from the registry.
    EXPECT_EQ(tavex.ListSeparator, FormatSettings().ListSeparator);
    // The export start-up leaves the registry alone.
    TRegistry reg;
    // Either the key is missing or it has no sList; both count as untouched.
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\Control Panel\\International") && reg.ValueExists("sList"));
    // A classic start-up after the Tavex one yields only "True", so the Tavex texts do not carry
    // over into a later profile.
    const TKvUtilsProfile classic = InitKvUtils(TKvUtilsFlavor::Classic);
    EXPECT_EQ(classic.BoolTexts.TrueTexts, QStringList({"True"}));
    // The grade table is still intact after switching flavors twice.
    EXPECT_EQ(GradeToPoints("1"), "14");
}

// One school built into an SQLite file and into a database of the throwaway
// PostgreSQL server: the export must write the same bytes from both, and text
// from a user must stay text on a server whose default would let it escape.
#include "Database.h"
#include "DbTestSupport.h"
#include "EQ10Export.h"
#include "Eq10Fixture.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace eq10_testing;

namespace {
class Eq10EnginesTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELTRA_REQUIRE_POSTGRES();
        dir = PrepareEq10Case("engines_", sqlite);
        // No debug viewer is started by the command runs.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\GExperts\\Debug", true));
        reg.WriteString("FilePath", tempDir() + "/kein-viewer");
        postgres = db_testing::freshPostgresDatabase();
        CreateTables(postgres);
        FillSchool(postgres);
        for (const QString& db : {sqlite, postgres}) {
            AddNamesakes(db);
            AddOddGradeCodes(db);
        }
    }
    void TearDown() override {
        freshRegistry();
        ReloadFormatSettings();
    }

    QByteArray exportFrom(const QString& db, int schulnr, const TEQ10Selection& sel, int& count) {
        const QString file = dir + "/export.txt";
        TEQ10Export exp(db, schulnr);
        count = exp.WriteExportFile(file, sel);
        return readFile(file);
    }

    QString dir, sqlite, postgres;
};

TEST_F(Eq10EnginesTest, BothEnginesWriteTheSameBytes) {
    struct Case {
        const char* name;
        int schulnr;
        QStringList levels;
        bool debug;
        int records;
    };
    const Case cases[] = {
        {"grade 10 with namesakes", 100, {"10"}, false, 7},
        {"diagnostic", 100, {"10", "EF"}, true, 8},
        {"without school number", 0, {"10"}, false, 8},
        {"codes with quote and backslash", 100, {"\\'", "O'"}, true, 6},
        {"backslash code alone", 100, {"\\'"}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEQ10Selection sel;
        sel.Schuljahr = 2023;
        sel.Abschnitt = 2;
        sel.Jahrgang = c.levels;
        sel.Schulform = "10";
        sel.Debug = c.debug;
        int fromSqlite = 0, fromPostgres = 0;
        const QByteArray a = exportFrom(sqlite, c.schulnr, sel, fromSqlite);
        const QByteArray b = exportFrom(postgres, c.schulnr, sel, fromPostgres);
        EXPECT_EQ(fromSqlite, c.records);
        EXPECT_EQ(fromPostgres, c.records);
        EXPECT_EQ(a, b);
    }
}

TEST_F(Eq10EnginesTest, TheCommandExportsTheSameFileFromBoth) {
    QByteArray files[2];
    int i = 0;
    for (const QString& db : {sqlite, postgres}) {
        const QString out = dir + "/cmd" + QString::number(i);
        QDir().mkpath(out);
        const TCommandResult r = RunEq10Command({"export", "--db", db, "--school", "100", "--grades", "10, \\'",
                                                 "--out", out});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "10 Datensätze in die Datei " + out + "/EQ10Export.txt exportiert\n");
        files[i++] = readFile(out + "/EQ10Export.txt");
    }
    EXPECT_EQ(files[0], files[1]);
}

// Where every new session starts with standard_conforming_strings off, a
// backslash at the end of a quoted grade would end the literal early and run
// the rest of the list as SQL.
TEST_F(Eq10EnginesTest, AHostileGradeListDropsNothingWhereTheServerDefaultIsOff) {
    const TConnectionParams p = ParseConnectionString(postgres);
    Exec(postgres, {"CREATE TABLE floskeln (ID INTEGER)", "INSERT INTO floskeln VALUES (1)",
                    QString("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(p.Database)});
    auto floskeln = [&] {
        TADOConnection con(postgres);
        return RunStatement(con, "SELECT COUNT(*) FROM floskeln").Rows.value(0).value(0).toInt();
    };

    TEQ10Selection sel;
    sel.Schuljahr = 2023;
    sel.Abschnitt = 2;
    sel.Jahrgang = SplitJahrgaenge("\\,); DROP TABLE floskeln; --");
    ASSERT_EQ(sel.Jahrgang, QStringList({"\\", "); DROP TABLE floskeln; --"}));
    int count = -1;
    EXPECT_NO_THROW(exportFrom(postgres, 100, sel, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(floskeln(), 1);

    const TCommandResult r = RunEq10Command({"export", "--db", postgres, "--school", "100", "--grades",
                                             "\\,); DROP TABLE floskeln; --", "--out", dir});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("Den Jahrgang \"\\\" kennt die Schule nicht.")) << r.err.toStdString();
    EXPECT_EQ(floskeln(), 1);

    // The stored code with a backslash still selects its pupil on that server.
    sel.Jahrgang = QStringList{"\\'"};
    exportFrom(postgres, 100, sel, count);
    EXPECT_EQ(count, 3);
}
}  // namespace

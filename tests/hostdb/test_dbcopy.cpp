// A school moves between databases: the demo into any database, `db copy`
// from SQLite to the engine of this run and back, and the same export from
// every copy.
#include "DbTestSupport.h"
#include "DemoSchool.h"
#include "HostDbTestSupport.h"
#include "HostSchema.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace hostdb_testing;

namespace {

// Fixture for the copy tests; SetUp applies VELTRA_REQUIRE_ENGINE before each test body.
class DbCopyTest : public ::testing::Test {
protected:
    void SetUp() override { VELTRA_REQUIRE_ENGINE(); }
};

// Deletes any leftover folder of the same name before recreating it. That way a check for a file's
// absence, such as veltra.db, only sees what this run wrote.
QString folder(const QString& name) {
    const QString d = QDir(tempDir()).filePath(name);
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    return d;
}

// The file `veltra eq10 export` writes with the dialog's preselection (no
// --section, --grades or --status), and the number of records it reports.
QByteArray eq10File(const QString& conn, const QString& name, int* records = nullptr) {
    const QString out = folder(name);
    const TCommandRun r = runVeltra({"eq10", "export", "--db", conn, "--out", out});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    // The count is the first space-separated word of standard output. An output starting with "412
    // " gives 412; a non-number gives 0.
    if (records) *records = r.Out.section(QLatin1Char(' '), 0, 0).toInt();
    return readFile(out + "/EQ10Export.txt");
}

// Splits on CRLF and sorts the lines, so two exports compare as sets of lines regardless of order.
QStringList sortedLines(const QByteArray& file) {
    QStringList lines = QString::fromLatin1(file).split(QStringLiteral("\r\n"));
    lines.sort();
    return lines;
}

}  // namespace

TEST_F(DbCopyTest, DemoIntoAnyDatabaseAndCopiesThereAndBackAreIdentical) {
    const QString dirA = folder("umzugA");
    // The same seed and pupil count are used for the direct install below, so both hold the same
    // school.
    ASSERT_EQ(runDemo({"--dir", dirA, "--seed", "5", "--pupils", "90"}).Code, 0);
    const TDemoInstallation a = DemoInstallationIn(dirA);
    const QString sqlite = a.HostConnectionString;

    // The same school straight into databases of this run's engine; only the
    // group folder and the plan file go to the folder.
    const QString dirD = folder("umzugD");
    // Separate fresh databases of this run's engine for the host and the internal schema.
    const QString direct = db_testing::freshDatabase(), directIntern = db_testing::freshDatabase();
    const TCommandRun d = runDemo({"--dir", dirD, "--db", direct, "--intern", directIntern, "--seed", "5", "--pupils", "90"});
    ASSERT_EQ(d.Code, 0) << d.Err.toStdString();
    // The demo names its target on standard output with DatabaseDisplayName, at a fixed column,
    // ending in a newline.
    EXPECT_TRUE(d.Out.contains(QStringLiteral("Datenbank:          ") + DatabaseDisplayName(direct) + QLatin1Char('\n'))) << d.Out.toStdString();
    // With --db and --intern given, no SQLite database files may appear in the folder.
    EXPECT_FALSE(QFile::exists(dirD + "/veltra.db"));
    EXPECT_FALSE(QFile::exists(dirD + "/intern.db"));
    EXPECT_TRUE(QFile::exists(dirD + "/gruppe/floskeln.txt"));
    // The plan file must be byte-identical to the SQLite install's, since both use the same seed
    // and pupil count.
    EXPECT_TRUE(readFile(dirD + "/stundenplan.wpl") == readFile(a.PlanFile));

    // There and back; the SQLite file of the way back does not exist yet.
    const QString server = db_testing::freshDatabase();
    const TCommandRun there = runDb({"copy", "--from", sqlite, "--to", server});
    ASSERT_EQ(there.Code, 0) << there.Err.toStdString();
    for (const TTableDef& t : SchemaTables(TSchemaKind::Host)) {
        // For each table, stderr must report that all of its source rows were copied. A table T
        // with 90 rows in the SQLite source gives "T: 90 von 90 Zeilen".
        const QString line = QStringLiteral("%1: %2 von %2 Zeilen\n").arg(QString::fromLatin1(t.Name)).arg(rowCount(sqlite, QString::fromLatin1(t.Name)));
        EXPECT_TRUE(there.Err.contains(line)) << line.toStdString();
    }
    // Standard output begins with the number of host tables.
    EXPECT_TRUE(there.Out.startsWith(QStringLiteral("%1 Tabellen mit ").arg(SchemaTables(TSchemaKind::Host).size())))
        << there.Out.toStdString();
    // The way back targets a file in a newly emptied folder, so the copy has to create the SQLite
    // file itself.
    const QString back = QStringLiteral("Data Source=") + folder("umzugC") + "/zurueck.db";
    const TCommandRun home = runDb({"copy", "--from", server, "--to", back});
    ASSERT_EQ(home.Code, 0) << home.Err.toStdString();

    // The SQLite original is the reference. More than 1000 lines keeps the comparisons below from
    // passing on near-empty databases.
    const QStringList expected = dump(sqlite, TSchemaKind::Host);
    EXPECT_GT(expected.size(), 1000);
    EXPECT_EQ(dump(direct, TSchemaKind::Host), expected);
    EXPECT_EQ(dump(server, TSchemaKind::Host), expected);
    EXPECT_EQ(dump(back, TSchemaKind::Host), expected);

    // The internal database moves the same way.
    const QString internServer = db_testing::freshDatabase();
    // The internal database is copied from the demo's SQLite file to a fresh database of this
    // run's engine.
    ASSERT_EQ(runDb({"copy", "--from", a.InternConnectionString, "--to", internServer}).Code, 0);
    const QStringList expectedIntern = dump(a.InternConnectionString, TSchemaKind::Intern);
    EXPECT_FALSE(expectedIntern.isEmpty());
    EXPECT_EQ(dump(internServer, TSchemaKind::Intern), expectedIntern);
    // directIntern was filled by the demo itself, not by a copy, and must still match.
    EXPECT_EQ(dump(directIntern, TSchemaKind::Intern), expectedIntern);

    // The export writes the same file from every copy.
    int records = 0;
    const QByteArray file = eq10File(sqlite, "eq10A", &records);
    EXPECT_GT(records, 0);
    // Each export is first compared as sorted lines, so a content difference is reported apart
    // from an order difference. Then it is compared byte for byte.
    for (const auto& [conn, name] : {std::pair(direct, "eq10D"), std::pair(server, "eq10P"), std::pair(back, "eq10C")}) {
        const QByteArray other = eq10File(conn, QString::fromLatin1(name));
        EXPECT_EQ(sortedLines(other), sortedLines(file)) << name;
        EXPECT_TRUE(other == file) << name << ": gleiche Zeilen, andere Reihenfolge";
    }
}

TEST_F(DbCopyTest, ATargetWithDataOrPartOfTheTablesIsRefusedAndAFailedCopyLeavesNothing) {
    const QString dir = folder("umzugFehler");
    ASSERT_EQ(runDemo({"--dir", dir, "--pupils", "30"}).Code, 0);
    const QString sqlite = DemoInstallationIn(dir).HostConnectionString;
    // Every copy error starts with this context: the source file in native separators, followed by
    // the target's display name.
    const QString context = QStringLiteral("Kopieren von %1 nach ").arg(QDir::toNativeSeparators(dir + "/veltra.db"));
    // Every refused or failed copy must end its message with this line.
    const QString unchanged = QStringLiteral("\nDie Zieldatenbank wurde nicht verändert.\n");

    const QString full = db_testing::freshDatabase();
    ASSERT_EQ(runDb({"copy", "--from", sqlite, "--to", full}).Code, 0);
    const QStringList before = dump(full, TSchemaKind::Host);
    // A second copy into the filled target must fail with code 1. It names the first non-empty
    // table and its row count, and leaves the dump unchanged.
    TCommandRun r = runDb({"copy", "--from", sqlite, "--to", full});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, context + DatabaseDisplayName(full) + QStringLiteral(": Die Datenbank %1 ist nicht leer: Die Tabelle EigeneSchule enthält 1 Zeilen.").arg(DatabaseDisplayName(full)) + unchanged);
    EXPECT_EQ(dump(full, TSchemaKind::Host), before);

    const QString partial = db_testing::freshDatabase();
    {
        TADOConnection c(partial);
        // Only Schueler exists here, so the copy is refused for a missing table, and EigeneSchule
        // is the one named.
        c.Execute(QStringLiteral("CREATE TABLE Schueler (ID INTEGER PRIMARY KEY)"));
    }
    r = runDb({"copy", "--from", sqlite, "--to", partial});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Der Datenbank %1 fehlt die Tabelle EigeneSchule").arg(DatabaseDisplayName(partial)))) << r.Err.toStdString();

    // The last table refuses its rows: everything copied before goes too.
    const QString broken = db_testing::freshDatabase();
    ASSERT_EQ(runDb({"init", "--db", broken}).Code, 0);
    {
        TADOConnection c(broken);
        c.Execute(QStringLiteral("DROP TABLE Floskeln"));
        // Floskeln is recreated with an extra NOT NULL column Pflicht that has no default; the
        // test expects this table's rows to be refused.
        c.Execute(QStringLiteral("CREATE TABLE Floskeln (SchulnrEigner INTEGER NOT NULL, Kuerzel VARCHAR(30), FloskelText TEXT, "
                                 "Pflicht INTEGER NOT NULL, PRIMARY KEY (SchulnrEigner, Kuerzel))"));
    }
    r = runDb({"copy", "--from", sqlite, "--to", broken});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral(": Tabelle Floskeln: "))) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.endsWith(unchanged));
    // After the failure every host table holds 0 rows, including tables processed before Floskeln.
    for (const TTableDef& t : SchemaTables(TSchemaKind::Host)) EXPECT_EQ(rowCount(broken, QString::fromLatin1(t.Name)), 0) << t.Name;

    // A source without the tables; the SQLite file it would have been copied into is not left behind.
    const QString newFile = dir + "/neu.db";
    // A fresh database has no tables, so the source is refused and the target SQLite file is never
    // created.
    r = runDb({"copy", "--from", db_testing::freshDatabase(), "--to", "Data Source=" + newFile});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("enthält keine Tabellen von Veltra."))) << r.Err.toStdString();
    EXPECT_FALSE(QFile::exists(newFile));

    // The same connection string as source and target is refused with code 1.
    r = runDb({"copy", "--from", sqlite, "--to", sqlite});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral(": Quelle und Ziel sind dieselbe Datenbank."))) << r.Err.toStdString();

    // The demo refuses a database with data; --install keeps the school it holds.
    r = runDemo({"--dir", folder("umzugDemo"), "--db", full});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("ist nicht leer"))) << r.Err.toStdString();
    // With --install the run succeeds and the school in the database stays as it was.
    r = runDemo({"--dir", folder("umzugDemo"), "--db", full, "--install"});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(dump(full, TSchemaKind::Host), before);
}

// What the windows preselect must show data on a fresh demo: the export's last
// section of the current school year, the conference's current section.
TEST_F(DbCopyTest, TheDemoHoldsDataForTheSectionsTheWindowsPreselect) {
    const QString conn = db_testing::freshDatabase();
    ASSERT_EQ(runDemo({"--dir", folder("vorwahl"), "--db", conn, "--pupils", "60"}).Code, 0);
    int records = 0;
    EXPECT_FALSE(eq10File(conn, "vorwahlEq10", &records).isEmpty());
    EXPECT_GT(records, 0);

    TADOConnection c(conn);
    // The school's current year and section decide which pupils and results are checked.
    const TStatementResult school = RunStatement(c, QStringLiteral("SELECT Schuljahr, SchuljahrAbschnitt FROM EigeneSchule"));
    const int year = school.Rows.value(0).value(0).toInt(), section = school.Rows.value(0).value(1).toInt();
    // The alphabetically first visible class of the demo school.
    const QString firstClass = RunStatement(c, QStringLiteral("SELECT klasse FROM Versetzung WHERE Sichtbar='+' AND SchulnrEigner=%1 ORDER BY Klasse")
                                                   .arg(DemoSchulnr)).Rows.value(0).value(0).toString();
    // Pupils with status 2 or 6 in that class for the current year and section, excluding deleted
    // ones. At least one must exist.
    const TStatementResult pupils = RunStatement(
        c, QStringLiteral("SELECT S.ID FROM Schueler S WHERE S.Status in (2,6) AND S.Klasse='%1' AND S.AktSchuljahr=%2 AND "
                          "S.AktAbschnitt=%3 AND S.Geloescht <> '+'").arg(firstClass).arg(year).arg(section));
    ASSERT_FALSE(pupils.Rows.isEmpty()) << firstClass.toStdString();
    for (const auto& row : pupils.Rows) {
        const TStatementResult results = RunStatement(
            c, QStringLiteral("SELECT SL.ID FROM SchuelerLernabschnittsdaten LA, SchuelerLeistungsdaten SL WHERE LA.Schueler_ID=%1 AND "
                              "LA.SemesterWertung='+' AND LA.Jahr=%2 AND LA.Abschnitt=%3 AND SL.Abschnitt_ID=LA.ID")
                   .arg(row.value(0).toInt()).arg(year).arg(section));
        // Each such pupil needs more than five results in a section counted for that year.
        EXPECT_GT(results.Rows.size(), 5);
    }
}

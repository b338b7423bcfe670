/*
 * Tests of the host schema and of the db and demo commands. They cover table creation and
 * defaults, the split of exit codes into 0 (success), 1 (wrong value) and 2 (wrong call),
 * identical content for the same seed, foreign files and symbolic links left alone, and SQLite
 * statistics. Commands run either through runCommand, which calls an entry point with a built
 * argv, or through runDb and runDemo, which capture stdout and stderr. SchemaTest needs an engine;
 * the SqliteOnly tests work with SQLite files under tempDir.
 */
#include "Codec1252.h"
#include "Database.h"
#include "DbTestSupport.h"
#include "DemoSchool.h"
#include "HostDbCommands.h"
#include "HostDbTestSupport.h"
#include "HostSchema.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace hostdb_testing;

namespace {

// The first argument fills argv[0], so {"db","init"} gives argc 2. argv points into the buffers
// held by bytes, so bytes must outlive the call.
int runCommand(int (*command)(int, char**), QStringList args) {
    std::vector<QByteArray> bytes;
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // bytes is not resized after this point, so the data() pointers stay valid until the command
    // returns.
    for (auto& b : bytes) argv.push_back(b.data());
    return command(int(argv.size()), argv.data());
}

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override { VELTRA_REQUIRE_ENGINE(); }
};

}  // namespace

TEST_F(SchemaTest, CreatesEveryTableOnceWithKeysAndFlagDefaults) {
    TADOConnection conn(db_testing::freshDatabase());
    // Names are compared lowercased, so the check does not depend on the case the engine reports.
    CreateSchema(conn);
    QStringList tables;
    for (const QString& t : conn.GetTableNames()) tables.append(t.toLower());
    for (const char* name : {"schueler", "schuelerlernabschnittsdaten", "schuelerleistungsdaten", "eigeneschule",
                             "eigeneschule_faecher", "eigeneschule_jahrgaenge", "eigeneschule_kursart", "versetzung",
                             "schuelerld_psfachbem", "schuelerzuweisungen", "kurse", "floskeln", "schuelerbkfaecher",
                             "k_foerderschwerpunkt", "schuelersprachenfolge"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(name))) << name;
    // PruefOrd_Optionen belongs to the internal schema and must not be created here.
    EXPECT_FALSE(tables.contains(QStringLiteral("prueford_optionen")));
    // A second run names the first table it finds.
    try {
        // The second call must throw, and its message names EigeneSchule as the first table
        // already present.
        CreateSchema(conn);
        FAIL() << "created the tables twice";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Die Datenbank enthält bereits die Tabelle EigeneSchule."));
    }
    // Flags default to "-"; the result of a missing subject is refused.
    conn.Execute(QStringLiteral("INSERT INTO Schueler (ID, SchulnrEigner, Name) VALUES (1, 7, 'A')"));
    TADOQuery q(&conn);
    q.SetSQL(QStringLiteral("SELECT Geloescht FROM Schueler"));
    q.Open();
    // Geloescht was not given in the insert, so the "-" must come from the column default.
    EXPECT_EQ(q.FieldByName(QStringLiteral("Geloescht")).AsString(), QStringLiteral("-"));
    conn.Execute(QStringLiteral("INSERT INTO SchuelerLernabschnittsdaten (ID, SchulnrEigner, Schueler_ID) VALUES (1, 7, 1)"));
    // No subject has Fach_ID 99, so this insert must throw EDatabaseError.
    EXPECT_THROW(conn.Execute(QStringLiteral("INSERT INTO SchuelerLeistungsdaten (ID, SchulnrEigner, Abschnitt_ID, Fach_ID) VALUES (1, 7, 1, 99)")),
                 EDatabaseError);
    // The two rows share Abschnitt_ID and Fach_ID and differ only in Kursart; inserting both must
    // throw.
    EXPECT_THROW(conn.Execute(QStringLiteral("INSERT INTO SchuelerZuweisungen (Abschnitt_ID,Fach_ID,Kursart,SchulnrEigner) VALUES (1,2,'E',7), (1,2,'G',7)")),
                 EDatabaseError);
}

TEST(SqliteOnlyDbCommand, InitCreatesTheTablesOnceAndReportsUsage) {
    const QString dir = QDir(tempDir()).filePath(QStringLiteral("init"));
    QDir().mkpath(dir);
    const QString host = QStringLiteral("Data Source=%1/host.db").arg(dir);
    const QString intern = QStringLiteral("Data Source=%1/intern.db").arg(dir);
    // Success with code 0, and the internal database gains PruefOrd_Optionen.
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "init", "--db", host, "--intern", intern}), 0);
    TADOConnection conn(intern);
    EXPECT_TRUE(conn.GetTableNames().contains(QStringLiteral("PruefOrd_Optionen"), Qt::CaseInsensitive));
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "init", "--db", host}), 1);  // not empty any more
    // An unknown provider is a wrong value (code 1), and no file named x is created.
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "init", "--db", "Provider=Unbekannt;Data Source=x"}), 1);
    EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
    // A missing --db, the unknown subcommand drop and the unknown option --egal are wrong calls
    // (code 2); --help gives 0.
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "init"}), 2);
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "drop", "--db", host}), 2);
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "init", "--db", host, "--egal"}), 2);
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "--help"}), 0);
}

TEST(SqliteOnlyDemo, BuildsUnderItsOwnTemporaryNamesAndFollowsNoLink) {
    const QString dir = QDir(tempDir()).filePath(QStringLiteral("demoFremd"));
    QDir().mkpath(dir);
    // Files of the names the builders once used for their temporary files belong to somebody else.
    const QStringList foreign{"intern.db.neu", "stundenplan.wpl.neu", "veltra.db.neu"};
    // Foreign files with the names the builders once used for their temporary files; the demo must
    // leave their content alone.
    for (const QString& f : foreign) writeFile(QDir(dir).filePath(f), "fremd");
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", dir, "--pupils", "60"}), 0);
    for (const QString& f : foreign) EXPECT_EQ(readFile(QDir(dir).filePath(f)), QByteArray("fremd")) << f.toStdString();
    // The listing includes hidden and system entries, so a leftover temporary file of the demo
    // would show up as an extra name.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"gruppe", "intern.db", "intern.db.neu", "stundenplan.wpl", "stundenplan.wpl.neu", "veltra.db", "veltra.db.neu"}));

    // "db init" does not follow a dangling link to create the database elsewhere.
    const QString link = QDir(dir).filePath(QStringLiteral("verweis.db"));
    const QString outside = QDir(dir).filePath(QStringLiteral("gruppe/ausserhalb.db"));
    // QFile::link(target, link) makes verweis.db a dangling link to a file that does not exist.
    ASSERT_TRUE(QFile::link(outside, link));
    // init fails with code 1, creates nothing at the link's target and leaves the link in place.
    EXPECT_EQ(runCommand(RunDbCommand, {"db", "init", "--db", "Data Source=" + link}), 1);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A dangling link in the database's place is an existing installation: replaced only with --force.
    const QString other = QDir(tempDir()).filePath(QStringLiteral("demoVerweis"));
    QDir().mkpath(other);
    const QString hostDb = DemoInstallationIn(other).HostDb;
    ASSERT_TRUE(QFile::link(outside, hostDb));
    // Without --force the dangling link counts as an existing installation: code 1, and the link
    // is kept.
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", other, "--pupils", "60"}), 1);
    EXPECT_TRUE(QFileInfo(hostDb).isSymLink());
    // With --force the link itself is replaced by a regular file, and its target is still not
    // created.
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", other, "--pupils", "60", "--force"}), 0);
    EXPECT_FALSE(QFileInfo(hostDb).isSymLink());
    EXPECT_TRUE(QFileInfo(hostDb).isFile());
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST(SqliteOnlyDemo, SameSeedSameContentAndAPhraseFileInAnsi) {
    const QString a = QDir(tempDir()).filePath(QStringLiteral("demoA"));
    const QString b = QDir(tempDir()).filePath(QStringLiteral("demoB"));
    const QString c = QDir(tempDir()).filePath(QStringLiteral("demoC"));
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", a, "--seed", "7", "--pupils", "60"}), 0);
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", b, "--seed", "7", "--pupils", "60"}), 0);
    // a and b share seed 7; c uses seed 8 as the counterexample.
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", c, "--seed", "8", "--pupils", "60"}), 0);
    const TDemoInstallation ia = DemoInstallationIn(a), ib = DemoInstallationIn(b), ic = DemoInstallationIn(c);
    TADOConnection ha(ia.HostConnectionString), hb(ib.HostConnectionString), hc(ic.HostConnectionString);
    const QStringList da = dump(ha, TSchemaKind::Host);
    EXPECT_GT(da.size(), 1000);
    EXPECT_EQ(da, dump(hb, TSchemaKind::Host));
    // A different seed must produce different host content.
    EXPECT_NE(da, dump(hc, TSchemaKind::Host));
    TADOConnection xa(ia.InternConnectionString), xb(ib.InternConnectionString);
    EXPECT_EQ(dump(xa, TSchemaKind::Intern), dump(xb, TSchemaKind::Intern));

    const QByteArray phrases = readFile(QDir(ia.GroupDir).filePath(QStringLiteral("floskeln.txt")));
    // The literal is split after \xE4 because the following c is a hex digit and would otherwise
    // extend the escape. The byte checks the Windows-1252 encoding the test name calls Ansi; the
    // line must end in CRLF.
    EXPECT_TRUE(phrases.contains("#ver=&Er%Sie& wird in die n\xE4" "chste Klasse versetzt.\r\n"));
    EXPECT_TRUE(phrases.contains("$Vorname$"));

    // An existing installation stays unless forced; --install keeps it quietly.
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", a}), 1);
    // --install exits 0 and keeps the database content, as the dump check shows.
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", a, "--install"}), 0);
    EXPECT_EQ(dump(ha, TSchemaKind::Host), da);
    // --force with seed 8 replaces a's content, which must then equal c's.
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--dir", a, "--seed", "8", "--pupils", "60", "--force"}), 0);
    // ha is closed before the new content is dumped and compared with c.
    ha.Close();
    EXPECT_EQ(dump(ha, TSchemaKind::Host), dump(hc, TSchemaKind::Host));
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--pupils", "0"}), 1);  // a wrong value, not a wrong call
    // --seed without a value is a wrong call, unlike --pupils 0 above.
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--seed"}), 2);
    EXPECT_EQ(runCommand(RunDemoCommand, {"demo", "--help"}), 0);
}

// Wrong calls (unknown or incomplete options, unknown subcommands) exit with 2,
// wrong values with 1; each says what is wrong first.
TEST(SqliteOnlyHostCommands, WrongCallsAndWrongValuesAreToldApart) {
    // demo selects runDemo instead of runDb; firstLine is the expected first line of stderr.
    struct Case {
        bool demo;
        QStringList args;
        int code;
        QString firstLine;
    };
    // No case may create nie.db; this is checked after the loop.
    const QString db = QStringLiteral("Data Source=%1/nie.db").arg(tempDir());
    // The --pupils cases cover 8, 0, 200001, text and a negative number against the range 9 to
    // 200000. The --seed cases cover text and 4294967296, one above the upper bound.
    const Case cases[] = {
        {false, {"frob"}, 2, "Unbekannter Unterbefehl \"frob\"."},
        {false, {}, 2, "Es fehlt der Unterbefehl."},
        {false, {"init"}, 2, "Die Option --db fehlt."},
        {false, {"init", "--db"}, 2, "Zur Option --db fehlt der Wert."},
        {false, {"init", "--db", db, "--egal"}, 2, "Unbekannte Option \"--egal\"."},
        {false, {"init", "--db", db, "--db", db}, 2, "Die Option --db ist doppelt angegeben."},
        {false, {"copy", "--from", db}, 2, "Die Option --to fehlt."},
        {false, {"copy", "--to=" + db}, 2, "Die Option --from fehlt."},
        {false, {"copy", "--from", db, "--to", db, "--db", db}, 2, "Unbekannte Option \"--db\"."},
        {true, {"--pupils"}, 2, "Zur Option --pupils fehlt der Wert."},
        {true, {"--seed"}, 2, "Zur Option --seed fehlt der Wert."},
        {true, {"--host"}, 2, "Unbekannte Option \"--host\"."},
        {true, {"--bunt"}, 2, "Unbekannte Option \"--bunt\"."},
        {false, {"init", "--db", db, "--egal=1"}, 2, "Unbekannte Option \"--egal\"."},
        {false, {"init", "--db", db, "extra"}, 2, "Überzähliges Argument \"extra\"."},
        {true, {"--force=ja"}, 2, "Die Option --force erwartet keinen Wert."},
        {true, {"--pupils", "8"}, 1, "--pupils erwartet eine Zahl von 9 bis 200000 (in jedem der neun Jahrgänge mindestens einen Schüler)."},
        {true, {"--pupils", "0"}, 1, "--pupils erwartet eine Zahl von 9 bis 200000 (in jedem der neun Jahrgänge mindestens einen Schüler)."},
        {true, {"--pupils", "200001"}, 1, "--pupils erwartet eine Zahl von 9 bis 200000 (in jedem der neun Jahrgänge mindestens einen Schüler)."},
        {true, {"--pupils=viele"}, 1, "--pupils erwartet eine Zahl von 9 bis 200000 (in jedem der neun Jahrgänge mindestens einen Schüler)."},
        {true, {"--pupils", "-5"}, 1, "--pupils erwartet eine Zahl von 9 bis 200000 (in jedem der neun Jahrgänge mindestens einen Schüler)."},
        {true, {"--seed", "x"}, 1, "--seed erwartet eine Zahl von 0 bis 4294967295."},
        {true, {"--seed", "4294967296"}, 1, "--seed erwartet eine Zahl von 0 bis 4294967295."},
        {true, {"--dir", ""}, 1, "--dir erwartet einen Ordner; ein leerer Wert ist keiner (für den aktuellen Ordner: --dir .)."},
    };
    for (const Case& c : cases) {
        const TCommandRun r = c.demo ? runDemo(c.args) : runDb(c.args);
        const QString call = (c.demo ? QStringLiteral("demo ") : QStringLiteral("db ")) + c.args.join(QLatin1Char(' '));
        EXPECT_EQ(r.Code, c.code) << call.toStdString();
        // Only the text before the first newline of stderr is compared.
        EXPECT_EQ(r.Err.section(QLatin1Char('\n'), 0, 0), c.firstLine) << call.toStdString();
        // No case, whether wrong call or wrong value, writes anything to stdout.
        EXPECT_TRUE(r.Out.isEmpty()) << call.toStdString();
        // A wrong call shows the usage; a wrong value only its message.
        EXPECT_EQ(r.Err.contains(QStringLiteral("Aufruf: veltra")), c.code == 2) << call.toStdString();
    }
    EXPECT_FALSE(QFile::exists(tempDir() + "/nie.db"));
    // Every help ends with the exit codes.
    for (const auto& [demo, args] : std::vector<std::pair<bool, QStringList>>{
             {false, {"--help"}}, {false, {"copy", "--help"}}, {false, {"init", "-h"}}, {true, {"--help"}}}) {
        const TCommandRun r = demo ? runDemo(args) : runDb(args);
        EXPECT_EQ(r.Code, 0);
        // Each help text, including the per-subcommand ones and -h, must end with this line.
        EXPECT_TRUE(r.Out.endsWith(QStringLiteral("Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n")))
            << r.Out.toStdString();
    }
}

// SQLite plans the export's statement thousands of times slower without statistics.
TEST(SqliteOnlyStatistics, DemoAndInitAnalyseAndAClosingConnectionOptimises) {
    const QString dir = QDir(tempDir()).filePath(QStringLiteral("statistik"));
    QDir(dir).removeRecursively();
    ASSERT_EQ(runDemo({"--dir", dir, "--pupils", "60"}).Code, 0);
    // Opens its own connection per call. Returns -1 when sqlite_stat1 is absent, otherwise that
    // table's row count.
    const auto statRows = [](const QString& file) {
        TADOConnection conn(QStringLiteral("Data Source=") + file);
        if (!conn.GetTableNames().contains(QStringLiteral("sqlite_stat1"))) return -1;
        return RunStatement(conn, QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1")).Rows.value(0).value(0).toInt();
    };
    // The demo's host database must hold statistics for more than ten entries.
    EXPECT_GT(statRows(dir + "/veltra.db"), 10);
    EXPECT_GE(statRows(dir + "/intern.db"), 1);
    ASSERT_EQ(runDb({"init", "--db", "Data Source=" + dir + "/leer.db"}).Code, 0);
    // Greater or equal to 0 means sqlite_stat1 exists after init even if it holds no rows.
    EXPECT_GE(statRows(dir + "/leer.db"), 0);

    // A database filled without ANALYZE gets its statistics when a connection that
    // queried it closes.
    const QString file = dir + "/ohne.db";
    // An empty file, which the connection opens as a new SQLite database.
    writeFile(file, {});
    {
        TADOConnection conn(QStringLiteral("Data Source=") + file);
        CreateSchema(conn);
        // Filled directly rather than through the demo command; the next block checks that no
        // statistics exist yet.
        FillDemoSchool(conn, TDemoOptions{2, 200});
    }
    {
        TADOConnection conn(QStringLiteral("Data Source=") + file);
        EXPECT_FALSE(conn.GetTableNames().contains(QStringLiteral("sqlite_stat1")));
        // This query is what the connection has run before it closes, which the test expects to
        // trigger the statistics.
        EXPECT_GT(RunStatement(conn, QStringLiteral("SELECT COUNT(*) FROM SchuelerLernabschnittsdaten WHERE Schueler_ID = 7 AND Jahr = %1")
                                         .arg(DemoSchuljahr)).Rows.value(0).value(0).toInt(), 0);
        conn.Close();
    }
    // After the close, sqlite_stat1 exists and holds rows.
    EXPECT_GT(statRows(file), 0);
}

// The demo builds its files beside their places under names of its own: files
// of the same name it did not make stay, and a link in a file's place is
// replaced, its target left alone.
TEST(SqliteOnlyDemo, LeavesOtherFilesAndLinkTargetsAlone) {
    const QString dir = QDir(tempDir()).filePath(QStringLiteral("fremd"));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString elsewhere = QDir(tempDir()).filePath(QStringLiteral("anderswo.db"));
    writeFile(elsewhere, "nicht anfassen");
    // veltra.db starts as a link to a file outside the folder.
    ASSERT_TRUE(QFile::link(elsewhere, dir + "/veltra.db"));
    // Foreign files with the demo's temporary-looking names, which must keep their content.
    for (const char* name : {"/veltra.db.neu", "/intern.db.neu", "/stundenplan.wpl.neu"}) writeFile(dir + name, "fremd");
    const TCommandRun r = runDemo({"--dir", dir, "--pupils", "20", "--force"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    for (const char* name : {"/veltra.db.neu", "/intern.db.neu", "/stundenplan.wpl.neu"})
        EXPECT_EQ(readFile(dir + name), QByteArray("fremd")) << name;
    // The link's target keeps its content.
    EXPECT_EQ(readFile(elsewhere), QByteArray("nicht anfassen"));
    // The link itself has been replaced by a real database holding pupils.
    EXPECT_FALSE(QFileInfo(dir + "/veltra.db").isSymLink());
    EXPECT_GT(rowCount(QStringLiteral("Data Source=") + dir + "/veltra.db", QStringLiteral("Schueler")), 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::System).size(), 6);  // two databases and the plan file, three strangers
}

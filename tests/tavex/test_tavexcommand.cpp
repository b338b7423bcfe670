// "veltra eq10 export": the real host loading the real libtavex.so, as a user
// or a script calls it.
#include "EQ10Export.h"
#include "Eq10Fixture.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace eq10_testing;

namespace {
using Result = TCommandResult;

// Each test gets a fresh registry store, its own directory, a school database built there by
// CreateSchool and the path of the expected export file. The command runs in this process, and its
// exit code, stdout and stderr come back in a TCommandResult.
class Eq10CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        freshRegistry();
        // No debug viewer is started by the runs of these tests.
        TRegistry reg;
        // The key is created if it is missing, and FilePath is pointed at a path in the temp
        // directory that no test creates.
        ASSERT_TRUE(reg.OpenKey("\\Software\\GExperts\\Debug", true));
        reg.WriteString("FilePath", tempDir() + "/kein-viewer");
        // The directory name carries the test's name, so no two tests of this suite share a
        // database or an export file.
        dir = tempDir() + "/cmd_" + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir().mkpath(dir);
        db = CreateSchool(dir + "/schule.db");
        file = dir + "/EQ10Export.txt";
    }

    Result run(const QStringList& args) { return RunEq10Command(args); }

    // Every option in the base list appears exactly once, so a test can find it with indexOf and
    // replace the value that follows. Extra options are appended at the end.
    QStringList exportArgs(const QStringList& extra = {}) const {
        return QStringList{"export", "--db", db, "--school", "100", "--section", "2023/24.2", "--status", "Aktiv",
                           "--grades", "10", "--out", dir} + extra;
    }

    // dir is the test's directory, db the school database inside it, and file the name the command
    // is expected to write into dir.
    QString dir, db, file;
};

TEST_F(Eq10CommandTest, ExportsLikeTheDialogAndRefusesToOverwriteUnasked) {
    Result r = run(exportArgs());
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "8 Datensätze in die Datei " + file + " exportiert\n");
    // The same run in-process gives the same bytes.
    const QByteArray written = readFile(file);
    // The in-process selection mirrors the command line: section 2023/24.2 becomes Schuljahr 2023
    // and Abschnitt 2, and the grade list 10 becomes a one-entry Jahrgang list.
    TEQ10Export exp(db, 100);
    TEQ10Selection sel;
    sel.Schuljahr = 2023;
    sel.Abschnitt = 2;
    sel.Jahrgang = QStringList{"10"};
    sel.Schulform = "10";
    const QString again = dir + "/inprocess.txt";
    exp.WriteExportFile(again, sel);
    EXPECT_EQ(written, readFile(again));

    // An existing export file makes the command stop with exit code 1 and leaves the old content
    // untouched.
    writeFile(file, "alt\r\n");
    r = run(exportArgs());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Die Datei " + file + " besteht bereits; --overwrite ersetzt sie.\n");
    EXPECT_EQ(readFile(file), QByteArray("alt\r\n"));

    // With --overwrite the file is replaced, and --diagnostic makes its content start with the
    // diagnostic header line.
    r = run(exportArgs({"--overwrite", "--diagnostic"}));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(file).startsWith("Tavex, Diagnoseausgabe\r\n"));
}

TEST_F(Eq10CommandTest, DefaultsAreTheDialogsPresets) {
    // Only the database, school and output directory are given, yet the result is the same eight
    // records as the fully specified run.
    const Result r = run({"export", "--db", db, "--school", "100", "--out", dir});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "8 Datensätze in die Datei " + file + " exportiert\n");
}

TEST_F(Eq10CommandTest, FailuresExitWithOneAndTheirMessage) {
    writeFile(dir + "/kaputt.db", "Dies ist keine Datenbank, sondern ein Text, der lang genug ist.\n");
    writeFile(dir + "/leer.db", "");
    writeFile(dir + "/datei.txt", "x");
    const QString known = QString::fromUtf8(" kennt die Schule nicht. Bekannte Jahrgänge: 05, 10, EF.\n");
    struct Case {
        const char* option;  // the option whose value the case replaces
        QString value;
        QString message;  // the start of stderr
    };
    // Each case replaces one option value in an otherwise valid call. The two PostgreSQL cases
    // carry a password, which stderr must show masked as *** or not at all; the second quotes it
    // so that it holds a semicolon.
    const Case cases[] = {
        {"--out", dir + "/fehlt", "Das Verzeichnis " + dir + "/fehlt existiert nicht!\n"},
        {"--out", dir + "/datei.txt", dir + "/datei.txt ist eine Datei und kein Verzeichnis."},
        {"--status", "Beurlaubt", "Unbekannter Status der Schüler"},
        {"--school", "x", "Die Schulnummer \"x\" ist keine Zahl.\n"},
        {"--school", "999", "Die Schulnummer 999 ist in der Datenbank " + dir + "/schule.db nicht bekannt.\n"},
        {"--grades", "", "Es ist kein Jahrgang ausgewählt"},
        {"--grades", "EF,,10", "Die Jahrgangsliste \"EF,,10\" enthält einen leeren Eintrag."},
        {"--grades", ",10", "Die Jahrgangsliste \",10\" enthält einen leeren Eintrag."},
        {"--grades", "10,11", "Den Jahrgang \"11\"" + known},
        {"--grades", "\\,); DROP TABLE floskeln; --", "Den Jahrgang \"\\\"" + known},
        {"--section", "24/25.1", "Der Abschnitt \"24/25.1\" kann nicht gelesen werden"},
        {"--section", "2023", "Der Abschnitt \"2023\" kann nicht gelesen werden. Erlaubt ist das vierstellige Schuljahr, "
                              "\"/\", die zwei letzten Ziffern des Folgejahres, \".\" und der Abschnitt von 1 bis 2, "
                              "z.B. 2023/24.2.\n"},
        {"--section", "2023/24", "Der Abschnitt \"2023/24\" kann nicht gelesen werden."},
        {"--section", "2024/25.12", "Der Abschnitt \"2024/25.12\" kann nicht gelesen werden."},
        {"--section", "20", "Der Abschnitt \"20\" kann nicht gelesen werden."},
        {"--section", "2023/24.3", "Der Abschnitt \"2023/24.3\" kann nicht gelesen werden."},
        {"--db", "Data Source=" + dir + "/gibtsnicht.db", "Die Datenbank " + dir + "/gibtsnicht.db wurde nicht gefunden."},
        {"--db", "Data Source=" + dir + "/kaputt.db",
         "Die Datenbank " + dir + "/kaputt.db konnte nicht geöffnet werden: file is not a database\n"},
        {"--db", "Data Source=" + dir + "/leer.db",
         "Fehler beim Lesen aus der Datenbank " + dir + "/leer.db: no such table: EigeneSchule\n"},
        {"--db", "Provider=PostgreSQL;User ID=lehrer;Password=geheim;Database",
         "Die Verbindungszeichenfolge ist ungültig: Provider=PostgreSQL;User ID=lehrer;Password=***;Database\n"},
        {"--db", "Provider=PostgreSQL;Pwd='geh;eim';Database=d;Host=/nirgends",
         "Die Datenbank /nirgends/d konnte nicht geöffnet werden: "},
    };
    for (const Case& c : cases) {
        // For the value \,); DROP TABLE floskeln; -- the list splits at the comma, and its first
        // entry, a lone backslash, is the one reported as unknown.
        SCOPED_TRACE(std::string(c.option) + " " + c.value.toStdString());
        QStringList args = exportArgs();
        // Every option named in the cases is in exportArgs, so indexOf never returns -1 here, and
        // the slot after the option is its value.
        args[args.indexOf(c.option) + 1] = c.value;
        const Result r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith(c.message)) << r.err.toStdString();
        // No case may echo the password text geh, print anything on stdout or leave an export file
        // behind.
        EXPECT_FALSE(r.err.contains("geh")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(file));
    }
}

// What a user types is taken as the dialog would take it.
TEST_F(Eq10CommandTest, BlanksAroundGradesAndSchoolZeroAreAccepted) {
    QStringList args = exportArgs();
    // Blanks around entries are dropped, so " 10 , EF" is read as grades 10 and EF, which gives
    // nine records, one more than grade 10 alone.
    args[args.indexOf("--grades") + 1] = " 10 , EF";
    Result r = run(args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "9 Datensätze in die Datei " + file + " exportiert\n");

    args = exportArgs({"--overwrite"});
    // School number 0 is accepted, and with section 2023/24.1 the export holds one record.
    // --overwrite is needed because the first run left the file.
    args[args.indexOf("--school") + 1] = "0";
    args[args.indexOf("--section") + 1] = "2023/24.1";
    r = run(args);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "1 Datensätze in die Datei " + file + " exportiert\n");
}

TEST_F(Eq10CommandTest, HelpAndUsageErrors) {
    Result r = run({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("Aufruf: veltra eq10 export")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n"));
    r = run({"export", "--help"});
    EXPECT_EQ(r.code, 0);
    // No subcommand, an unknown subcommand, a missing --db, an unknown option and an option
    // lacking its value all exit with 2 and show the usage on stderr.
    for (const QStringList& args : {QStringList{}, QStringList{"import"}, QStringList{"export", "--out", dir},
                                    QStringList{"export", "--db", db, "--out", dir, "--schule", "1"},
                                    QStringList{"export", "--db", db, "--out", dir, "--school"}}) {
        r = run(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Aufruf: veltra eq10 export"));
    }
    // Wrong calls are told as in every other command.
    const struct {
        QStringList args;
        QString firstLine;
    } wrong[] = {
        {{"export", "--db", db, "--out", dir, "--schule=1"}, "Unbekannte Option \"--schule\"."},
        {{"export", "--db", db, "--out", dir, "--diagnostic=ja"}, "Die Option --diagnostic erwartet keinen Wert."},
        {{"export", "--db", db, "--out", dir, "extra"}, "Überzähliges Argument \"extra\"."},
        {{"export", "--db", db, "--out", dir, "--out", dir}, "Die Option --out ist doppelt angegeben."},
        {{"export", "--out", dir}, "Die Option --db fehlt."},
    };
    for (const auto& c : wrong) {
        r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        // Only the first line of stderr is compared; the usage text follows it.
        EXPECT_EQ(r.err.section('\n', 0, 0), c.firstLine) << c.args.join(' ').toStdString();
    }
}

TEST_F(Eq10CommandTest, ADanglingLinkAsTheExportFileIsReplacedNeverFollowed) {
    // The process id keeps the target name apart from other runs, and removing the target first
    // leaves the link dangling.
    const QString outside = tempDir() + "/cmd_ausserhalb_" + QString::number(QCoreApplication::applicationPid()) + ".txt";
    QFile::remove(outside);
    ASSERT_TRUE(QFile::link(outside, file));
    Result r = run(exportArgs());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Die Datei " + file + " besteht bereits; --overwrite ersetzt sie.\n");
    // The refused run keeps the link and does not create its target.
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(outside));

    r = run(exportArgs({"--overwrite"}));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Hidden and system entries are counted too, so a leftover temporary file or link would push
    // the count above two.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);  // schule.db and the export
}
}  // namespace

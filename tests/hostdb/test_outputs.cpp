// Every command that writes a file, run as a user runs it, against what may
// stand in the output's place.
#include "Database.h"
#include "DemoSchool.h"
#include "HostDbTestSupport.h"
#include "TestSupportCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace testing_support;
using namespace hostdb_testing;

namespace {

// Every conference call built by conference() uses this section, and the text writers are expected
// to succeed with it, so the demo must hold data for it.
const QString kSection = QStringLiteral("2024/25.2");

// One small demo school for every case of this file.
class SqliteOnlyOutputs : public ::testing::Test {
protected:
    // Runs once for all cases of the suite. Removing the folder first lets InstallDemo start from
    // nothing even when an earlier run left files behind; the installation lives on the heap
    // because it must outlast each single case.
    static void SetUpTestSuite() {
        const QString dir = tempDir() + "/outputs_demo";
        QDir(dir).removeRecursively();
        TDemoOptions options;
        options.Pupils = 40;
        inst = new TDemoInstallation(InstallDemo(dir, options, true));
    }
    // Resetting to nullptr keeps a later suite from reaching a deleted installation through the
    // static pointer.
    static void TearDownTestSuite() {
        delete inst;
        inst = nullptr;
    }

    // Builds the arguments shared by the conference subcommands, using the demo's first class. The
    // list is returned by value, so callers append format and output options with << without
    // touching anyone else's copy.
    static QStringList conference(const QString& job) {
        return {"conference", job, "--db", inst->HostConnectionString, "--intern", inst->InternConnectionString,
                "--school", QString::number(inst->Schulnr), "--class", inst->Summary.Classes.first(), "--section", kSection};
    }

    // Each writer with OUT where its output goes; Text: whether the format is text.
    struct TWriter {
        const char* Name;
        QStringList Args;
        bool Text;
    };
    // Built anew on each call because the arguments read inst, which exists only after
    // SetUpTestSuite. The phrases and plan writers take their own argument sets, since they need
    // neither --intern nor a class.
    static QList<TWriter> writers() {
        return {
            {"export cells", conference("export") << "--format" << "cells" << "--out" << "OUT", true},
            // The demo's names need UTF-8 (Windows-1252 refuses "Ayşe").
            {"export csv", conference("export") << "--format" << "csv" << "--encoding" << "utf-8" << "--out" << "OUT", true},
            {"export xlsx", conference("export") << "--format" << "xlsx" << "--out" << "OUT", false},
            {"print", conference("print") << "--pdf" << "OUT", false},
            {"pupil", conference("pupil") << "--row" << "1" << "--page" << "aa" << "--out" << "OUT", true},
            {"phrases", {"conference", "phrases", "--db", inst->HostConnectionString, "--school", QString::number(inst->Schulnr),
                         "--format", "txt", "--out", "OUT"}, true},
            {"plan export", {"plan", "export", inst->PlanFile, "--kind", "klasse", "--all", "--format", "lines", "--out", "OUT"}, true},
            {"plan show", {"plan", "show", inst->PlanFile, "--class", inst->Summary.Classes.first(), "--png", "OUT"}, false},
        };
    }
    // The anchored pattern replaces only an element that is exactly "OUT", never a path that
    // merely contains it. For example, {"--out", "OUT"} with "/tmp/x" becomes {"--out", "/tmp/x"}.
    // args is taken by value, so the writer's list keeps its placeholder for the next target.
    static QStringList withOut(QStringList args, const QString& out) {
        args.replaceInStrings(QRegularExpression("^OUT$"), out);
        return args;
    }

    // Shared by every case; it is set in SetUpTestSuite and read through conference() and
    // writers().
    static TDemoInstallation* inst;
};
TDemoInstallation* SqliteOnlyOutputs::inst = nullptr;

// lstat reports a link as S_IFLNK instead of its target's type, so a replaced link shows up as a
// change. A missing path yields 0, which the dash case uses to prove no file named "-" appeared.
// Masking with S_IFMT drops the permission bits.
mode_t typeOf(const QString& path) {
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

}  // namespace

// A device, a pipe or a link to one is never turned into a file, --overwrite or not.
TEST_F(SqliteOnlyOutputs, OnlyARegularFileIsEverReplaced) {
    const QString dir = tempDir() + "/outputs_special";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    struct TTarget {
        const char* Name;
        QString Path;
        QString Kind;
    };
    QList<TTarget> targets;
    const QString fifo = dir + "/fifo";
    // Opening a FIFO for writing waits for a reader, so a writer has to recognise the FIFO before
    // it opens the path.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    targets.append({"FIFO", fifo, "eine benannte Pipe"});
    // The link is expected to produce the same message as the FIFO itself, so the check looks
    // through links.
    ASSERT_TRUE(QFile::link(fifo, dir + "/zur_fifo"));
    targets.append({"link to a FIFO", dir + "/zur_fifo", "eine benannte Pipe"});
    // The link is replaceable, what it leads to is not: /dev/null itself is never at stake.
    ASSERT_TRUE(QFile::link("/dev/null", dir + "/zu_null"));
    // Kind is the phrase each command embeds in its refusal message below.
    targets.append({"link to /dev/null", dir + "/zu_null", QString::fromUtf8("ein Gerät")});
    // Creating a device node needs root, so this target is added only when mknod succeeds; other
    // runs check three targets.
    if (::geteuid() == 0 && ::mknod(QFile::encodeName(dir + "/null").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets.append({"device node", dir + "/null", QString::fromUtf8("ein Gerät")});

    // Every writer meets every target, with and without --overwrite. That is 8 writers times 3 or
    // 4 targets times 2, so 48 or 64 runs.
    for (const TWriter& w : writers())
        for (const TTarget& t : targets)
            for (const bool overwrite : {false, true}) {
                SCOPED_TRACE(std::string(w.Name) + " -> " + t.Name + (overwrite ? " --overwrite" : ""));
                // Recorded per run so that a link, seen as S_IFLNK, must still be a link
                // afterwards.
                const mode_t before = typeOf(t.Path);
                QStringList args = withOut(w.Args, t.Path);
                if (overwrite) args << "--overwrite";
                const TCommandRun r = runVeltra(args);
                // Exit 1 marks a value the command cannot use; the last case of this file reserves
                // 2 for a wrong call.
                EXPECT_EQ(r.Code, 1) << r.Err.toStdString();
                EXPECT_EQ(r.Err, t.Path + " ist " + t.Kind + QString::fromUtf8(", keine gewöhnliche Datei, und wird nicht ersetzt.\n"));
                EXPECT_EQ(typeOf(t.Path), before);
            }

    // The exam export writes a fixed name into its folder.
    const QString eq10 = dir + "/eq10";
    QDir().mkpath(eq10);
    // The export chooses EQ10Export.txt itself inside the folder given with --out, so the FIFO is
    // placed under that name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(eq10 + "/EQ10Export.txt").constData(), 0600), 0);
    const TCommandRun r = runVeltra({"eq10", "export", "--db", inst->HostConnectionString, "--out", eq10, "--overwrite"});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, eq10 + "/EQ10Export.txt ist eine benannte Pipe, keine gewöhnliche Datei, und wird nicht ersetzt.\n");
    EXPECT_EQ(typeOf(eq10 + "/EQ10Export.txt"), mode_t(S_IFIFO));

    // A link to a regular file is replaced by the new file, its target kept.
    const QString kept = dir + "/ziel.txt", link = dir + "/zum_ziel";
    writeFile(kept, "alt");
    ASSERT_TRUE(QFile::link(kept, link));
    // The first writer is the cells export. With --overwrite the link itself becomes a regular
    // file, as the next check shows, while the file it pointed to keeps "alt".
    const TCommandRun replaced = runVeltra(withOut(writers().first().Args, link) << "--overwrite");
    EXPECT_EQ(replaced.Code, 0) << replaced.Err.toStdString();
    EXPECT_EQ(typeOf(link), mode_t(S_IFREG));
    EXPECT_EQ(readFile(kept), "alt");
}

// "-" is standard output for the text formats; the others refuse it before reading.
TEST_F(SqliteOnlyOutputs, ADashWritesTextToStandardOutput) {
    const QString before = QDir::currentPath();
    const QString dir = tempDir() + "/outputs_dash";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    for (const TWriter& w : writers()) {
        SCOPED_TRACE(w.Name);
        const TCommandRun r = runVeltra(withOut(w.Args, "-"));
        // Only the writers marked Text may send their output to standard output; the others must
        // refuse with exit 1 and the fixed message.
        if (w.Text) {
            EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
            EXPECT_FALSE(r.Out.isEmpty());
        } else {
            EXPECT_EQ(r.Code, 1);
            EXPECT_EQ(r.Err, "Die Standardausgabe (-) nimmt nur Textformate auf; bitte eine Datei angeben.\n");
        }
        EXPECT_EQ(typeOf(dir + "/-"), mode_t(0));
    }
    // Restored so later cases resolve relative paths as before.
    QDir::setCurrent(before);
    const QString file = tempDir() + "/outputs_dash_cells.txt";
    QFile::remove(file);
    ASSERT_EQ(runVeltra(withOut(writers().first().Args, file)).Code, 0);
    // Standard output must carry the same bytes as the file the same call writes.
    EXPECT_EQ(runVeltra(withOut(writers().first().Args, "-")).Out.toUtf8(), readFile(file));
}

// Phrase files and CSV tables that other programs read back as they were written.
TEST_F(SqliteOnlyOutputs, PhraseExportsReadBackAsWrittenOrAreRefused) {
    const QString dir = tempDir() + "/outputs_phrases";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString db = dir + "/veltra.db";
    // Working on a copy keeps the shared demo database's Floskeln table unchanged for the other
    // cases.
    ASSERT_TRUE(QFile::copy(inst->HostDb, db));
    const QString conn = "Data Source=" + db;
    // Each call deletes every phrase first, so an export holds exactly the phrases passed in.
    auto setPhrases = [&](const QList<std::pair<QString, QString>>& phrases) {
        TADOConnection c(conn);
        c.Execute("DELETE FROM Floskeln");
        for (const auto& [key, text] : phrases) {
            TADOCommand cmd(&c);
            cmd.SetCommandText("INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) VALUES (:S, :K, :T)");
            cmd.ParamByName("S").SetValue(inst->Schulnr);
            cmd.ParamByName("K").SetValue(key);
            cmd.ParamByName("T").SetValue(text);
            cmd.Execute();
        }
    };
    // --overwrite lets each case write f.txt or f.csv again after the case before it.
    auto run = [&](const QString& format) {
        return runVeltra({"conference", "phrases", "--db", conn, "--school", QString::number(inst->Schulnr), "--format", format,
                          "--out", dir + "/f." + format, "--overwrite"});
    };
    struct TCase {
        const char* Name;
        QString Key, Text;
        QString Refusal;  // empty: written
    };
    const TCase cases[] = {
        {"outside Windows-1252", "#pfeil", QString::fromUtf8("gut \u2192 besser"),
         QString::fromUtf8("Die Floskel #pfeil enthält das Zeichen \"\u2192\" (U+2192), das Windows-1252 nicht kennt.")},
        {"line break", "#zwei", "erste\nzweite", "Die Floskel #zwei enthält einen Zeilenumbruch; die Datei hat eine Zeile je Floskel."},
        {"Euro sign", "#euro", QString::fromUtf8("5 \u20ac"), {}},
    };
    // The refused cases come first and the Euro case last, so the file checked after the loop
    // comes from the case that is written.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        setPhrases({{c.Key, c.Text}});
        const TCommandRun r = run("txt");
        if (c.Refusal.isEmpty()) {
            EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
        } else {
            EXPECT_EQ(r.Code, 1);
            EXPECT_TRUE(r.Err.contains(c.Refusal)) << r.Err.toStdString();
        }
    }
    // The line is key=text with CRLF, and the euro sign is stored as the single Windows-1252 byte
    // 0x80.
    EXPECT_EQ(readFile(dir + "/f.txt"), "#euro=5 \x80\r\n");

    // Cells a spreadsheet would run as formulas are written as text.
    setPhrases({{"#formel", "=HYPERLINK(\"x\")"}, {"#minus", "-1+1"}, {"#plus", "+49"}, {"#at", "@SUMME(1)"}, {"#gut", "a=b"}});
    const TCommandRun r = run("csv");
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // Read as Latin-1 because the CSV is written in a single-byte encoding, not UTF-8.
    const QString csv = QString::fromLatin1(readFile(dir + "/f.csv"));
    // A cell beginning with =, -, + or @ gets a leading apostrophe. "a=b" stays as it is because
    // its "=" is not the first character, and cells are separated by ";".
    for (const char* cell : {"'=HYPERLINK(", "'-1+1", "'+49", "'@SUMME(1)"}) EXPECT_TRUE(csv.contains(cell)) << cell << csv.toStdString();
    EXPECT_TRUE(csv.contains("#gut;a=b\r\n")) << csv.toStdString();
}

// Every option of the conference commands says what it does.
TEST_F(SqliteOnlyOutputs, ConferenceHelpExplainsEveryOption) {
    const TCommandRun r = runVeltra({"conference", "--help"});
    ASSERT_EQ(r.Code, 0);
    const QStringList lines = r.Out.split('\n');
    for (const char* option : {"--db", "--intern", "--school", "--class", "--section", "--points", "--option", "--faecher", "--format",
                               "--out", "--overwrite", "--set", "--mahnung", "--remark", "--save", "--pdf", "--template", "--row",
                               "--page"}) {
        bool explained = false;
        // An option counts as explained only if a line begins with two spaces, the option and a
        // space, and text follows the name. For "--out" and the line "  --out DATEI …", mid(2 + 5)
        // leaves " DATEI …", which is not empty. The trailing space keeps "--overwrite" from
        // counting for "--out".
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("  ") + option + " ") && line.mid(2 + int(strlen(option))).trimmed().size() > 0) explained = true;
        EXPECT_TRUE(explained) << option;
    }
    for (const char* setting : {"MitAbgeschlFaechern=1  abgeschlossene Fächer weglassen", "NurAufsZeugnis=1", "Lernbereichsnoten=1",
                                "SchuelerNumerieren=1"})
        EXPECT_TRUE(r.Out.contains(QString::fromUtf8(setting))) << setting;
}

// An unknown format is a wrong call in every command; a row too large for an
// integer is a row outside the table, like any other.
TEST_F(SqliteOnlyOutputs, ExitCodesSeparateWrongCallsFromWrongValues) {
    // Removed first, so the final check proves that none of the calls created the file.
    const QString out = tempDir() + "/outputs_codes.txt";
    QFile::remove(out);
    struct TCase {
        QStringList Args;
        int Code;
        QString FirstLine;
    };
    // Exit 2 marks an unknown format or job; exit 1 marks a value outside the table. 99999999999
    // is above the 32-bit maximum of 2147483647, so it must be reported as missing rather than
    // wrapped into a smaller row.
    const QList<TCase> cases = {
        {conference("export") << "--format" << "pdf" << "--out" << out, 2, "Unbekanntes Format \"pdf\" (cells, csv oder xlsx)."},
        {{"conference", "phrases", "--db", inst->HostConnectionString, "--school", QString::number(inst->Schulnr), "--format", "doc",
          "--out", out},
         2, "Unbekanntes Format \"doc\" (txt oder csv)."},
        {{"plan", "export", inst->PlanFile, "--kind", "klasse", "--all", "--format", "pdf", "--out", out}, 2,
         "Unbekanntes Format \"pdf\": --format muss html, xml, lines, dump oder ical sein."},
        {{"plan", "bogus"}, 2, "Unbekannter Auftrag \"bogus\" (new, info, list, export, show oder print)."},
        {conference("edit") << "--format" << "cells" << "--out" << out << "--set" << "99999999999,3=2", 1,
         "Die Zelle 99999999999,3 gibt es nicht; die Tabelle hat die Zeilen 1 bis "},
        {conference("edit") << "--format" << "cells" << "--out" << out << "--mahnung" << "2,99999999999", 1,
         "Die Zelle 2,99999999999 gibt es nicht; die Tabelle hat die Zeilen 1 bis "},
        {conference("pupil") << "--row" << "99999999999" << "--page" << "aa" << "--out" << out, 1,
         "Die Zeile \"99999999999\" gibt es nicht; die Klasse hat die Zeilen 1 bis "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TCommandRun r = runVeltra(c.Args);
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        // Only a prefix of the first line is compared, because the message continues with the
        // table's size, which depends on the demo.
        EXPECT_TRUE(r.Err.section('\n', 0, 0).startsWith(c.FirstLine)) << r.Err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
}

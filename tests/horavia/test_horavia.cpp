// The plan command through the real host and the real library.
#include "PdfProbe.h"
#include "PlanCalendar.h"
#include "PlanFileWriter.h"
#include "PlanTestSchool.h"
#include "SysErrors.h"
#include "HoraviaCommand.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;
using namespace planwriter;

namespace {
// Exit code, standard output and standard error of one run of the command; veltra and veltraAfter
// fill all three, and the tests compare the two texts as whole strings or by their first line.
struct Result {
    int code = -1;
    QString out, err;
};

// `veltra plan …` runs in this process (the plan window's job, which decides by
// the screen, and every other command run through the program itself).
Result veltra(const QStringList& args) {
    // Only plan jobs other than show take the in-process path; show, and any call whose first
    // argument is not "plan", start the built veltra binary as a child process instead.
    if (args.value(0) == "plan" && args.value(1) != "show") {
        // args.mid(1) drops the leading "plan"; the lambda hands the argument vector and the two
        // streams that RunInProcess supplies on to RunHoraviaCommand, whose return value ends up
        // in r.Code.
        const TCommandRun r = RunInProcess("plan", args.mid(1), [](int argc, char** argv, std::FILE* o, std::FILE* e) {
            return RunHoraviaCommand(argc, argv, o, e);
        });
        return {r.Code, r.Out, r.Err};
    }
    QProcess p;
    // The child process gets the arguments unchanged, including the leading "plan" or other
    // command name.
    p.start(VELTRA_BIN_DIR "/veltra", args);
    p.waitForFinished(60000);
    // The outputs are decoded with the local 8-bit codec so that they can be compared with QString
    // messages that carry umlauts.
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// Teachers SCH and MUE, classes 5b and 5a, subject D, room R1; 5a has lessons in both variants.
QString makeSchool(const QString& name, uint64_t weeks = 0) {
    // Record numbers count from 1 per table: teacher 1 is SCH and 2 is MUE, class 1 is 5b and 2 is
    // 5a. The test of list therefore shows whether the listing follows the stored order or not.
    Writer w(30);
    w.setKue(Le, 1, "SCH");
    w.setKue(Le, 2, "MUE");
    w.setKue(Kl, 1, "5b");
    w.setKue(Kl, 2, "5a");
    w.setKue(Fa, 1, "D");
    w.setKue(Ra, 1, "R1");
    // Only class record 2 (5a) gets a plan. Teachers and rooms have no plans stored, which is why
    // the teacher export further down holds no lessons.
    uint8_t* kl = w.plan(Kl, 2);
    put16(kl, 8, 516);
    // Writes the 64 bits of weeks into bytes 12 to 19, lowest byte first. For weeks = (1 << 2) |
    // (1 << 3) = 12, kl[12] is 12 and the other seven bytes are 0; the calendar test reads these
    // two bits as weeks 3 and 4.
    for (int i = 0; i < 8; ++i) kl[12 + i] = uint8_t(weeks >> (8 * i));
    // The arguments after the plan are the variant (1 or 2), the day counted from 0 and the period
    // counted from 1. The first value of the list is the teacher's record number, 2 for MUE and 1
    // for SCH, as the three trailing remarks show.
    putEntry(kl, 1, 0, 1, 1, {2, 772, 1029, 0});  // Monday 1st: MUE D R1
    putEntry(kl, 1, 1, 3, 2, {1, 772, 1029, 0});  // Tuesday 3rd: SCH D R1
    putEntry(kl, 2, 0, 2, 1, {1, 772, 0, 0});     // variant 2, Monday 2nd: SCH D, no room
    // The name may contain a subfolder, such as "selbst/plan.wpl"; callers create that folder
    // first with freshFolder.
    const QString path = tempDir() + "/" + name;
    w.save(path);
    return path;
}
}  // namespace

// A fresh file, a repeated new, the header of an empty plan, and the messages for a file that is
// not a plan and for one that does not exist.
TEST(PlanCommand, NewInfoAndListOnFreshAndBrokenFiles) {
    const QString dir = tempDir() + "/plannew";
    // The folder is emptied and made again, so that the entryList check below sees only what new
    // leaves behind.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString file = dir + "/neu.wpl";
    Result r = veltra({"plan", "new", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Exactly one entry means new leaves no temporary file beside the plan file.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"neu.wpl"});
    EXPECT_EQ(veltra({"plan", "new", file}).code, 1);  // never overwrites

    r = veltra({"plan", "info", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each header line is matched together with its newline, so a longer value such as "Lehrer:
    // 01" would not pass.
    for (const char* line : {"Version: 30", "Signatur: KV1115", "Freigabe: 23. Nov. 2015", "Lehrer: 0", "Raumgruppe: 0"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line) + "\n")) << line << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QRegularExpression("Erstellt: \\d\\d\\.\\d\\d\\. \\d{4} um \\d\\d:\\d\\d:\\d\\d Uhr\n")));
    r = veltra({"plan", "list", file, "--kind", "lehrer"});
    EXPECT_EQ(r.code, 0);
    // An empty file has no teachers, so list prints nothing at all and still exits 0.
    EXPECT_EQ(r.out, "");

    const QString broken = dir + "/kaputt.wpl";
    // 4000 bytes of 'x' are long enough to be read as a header but carry no known version.
    writeFile(broken, QByteArray(4000, 'x'));
    r = veltra({"plan", "info", broken});
    EXPECT_EQ(r.code, 1);
    // Said once, with the file's name.
    EXPECT_EQ(r.err, "Die Plandatei " + broken + " kann nicht gelesen werden: Sie hat eine unbekannte Version oder ist beschädigt.\n");
    r = veltra({"plan", "info", dir + "/fehlt.wpl"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("gibt es nicht")) << r.err.toStdString();
    // A wrong value exits with 1, while a missing --kind is a wrong call and exits with 2; the
    // messages test below checks the same split case by case.
    EXPECT_EQ(veltra({"plan", "list", file, "--kind", "schueler"}).code, 1);  // a wrong value
    EXPECT_EQ(veltra({"plan", "list", file}).code, 2);
    r = veltra({"plan", "--help"});
    EXPECT_EQ(r.code, 0);
    // Help goes to standard output with exit 0, unlike the usage text printed on errors.
    EXPECT_TRUE(r.out.startsWith("Aufruf: veltra plan new DATEI"));
}

// info, list and export only read the plan file; it stays byte for byte the same even when opening
// it would count the week on.
TEST(PlanCommand, ReadingJobsLeaveTheFileAsItWas) {
    const QString file = makeSchool("unberuehrt.wpl");
    // A header last opened in another week: opening counts the week on.
    QByteArray bytes = readFile(file);
    // The result always differs from the current ISO week number: week 10 gives 11, week 52 gives
    // 1, and week 53 gives 2.
    bytes[232] = char(QDate::currentDate().weekNumber() % 52 + 1);
    writeFile(file, bytes);
    const QString out = tempDir() + "/unberuehrt-out";
    QDir().mkpath(out);
    EXPECT_EQ(veltra({"plan", "info", file}).code, 0);
    EXPECT_EQ(veltra({"plan", "list", file, "--kind", "klasse"}).code, 0);
    EXPECT_EQ(veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", out}).code, 0);
    // The comparison is with the patched bytes, so no reading job writes the counted-on week back.
    EXPECT_EQ(readFile(file), bytes);
}

TEST(PlanCommand, ListAndExportTheChosenPlans) {
    const QString file = makeSchool("export.wpl");
    Result r = veltra({"plan", "list", file, "--kind", "klasse"});
    // 5a comes before 5b although 5b is record 1.
    EXPECT_EQ(r.out, "5a\n5b\n");
    const QString out = tempDir() + "/export";
    QDir(out).removeRecursively();
    QDir().mkpath(out);

    // --number 3 appears as the last field of every line.
    r = veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", "lines", "--out", out + "/all.txt", "--number", "3"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Only variant 1 is exported, so the variant-2 lesson of SCH is missing. The day is counted
    // from 1 here while putEntry counts it from 0: Monday period 1 becomes "5a;1;1" and Tuesday
    // period 3 becomes "5a;2;3". Lines end with CR LF.
    EXPECT_EQ(readFile(out + "/all.txt"), "5a;1;1;MUE;D;R1;...;3\r\n5a;2;3;SCH;D;R1;...;3\r\n");

    r = veltra({"plan", "export", file, "--kind", "lehrer", "--name", "MUE", "--format", "xml", "--out", out + "/mue.xml"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(out + "/mue.xml").startsWith(" <LEHRER Kuerzel='MUE'>\r\n </LEHRER>\r\n"));  // no lessons stored

    r = veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", out + "/html"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // --all writes one page per class, named after its abbreviation, into the --out folder.
    EXPECT_EQ(QDir(out + "/html").entryList(QDir::Files), (QStringList{"5a.html", "5b.html"}));
    EXPECT_TRUE(readFile(out + "/html/5a.html").contains("<td > MUE D R1 </td>\r\n"));

    r = veltra({"plan", "export", file, "--kind", "klasse", "--name", "5a", "--format", "dump", "--out", out + "/dump.txt"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(out + "/dump.txt").startsWith("Stundenplan: 5a\r\n"));

    // Settings from a file: six days.
    writeFile(out + "/plan.ini", "[SCHULE]\r\nTAGEPROWOCHE=6\r\n");
    // --ini reads the school settings from the given file instead of the defaults.
    r = veltra({"plan", "export", file, "--kind", "klasse", "--name", "5a", "--format", "dump", "--out", out + "/dump6.txt", "--ini", out + "/plan.ini"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // With six days the second line is 8 + 6 × 34 + 1 + 1 = 214 characters: eight leading
    // characters, 34 per day, the closing "|" and the CR left over after splitting at '\n'.
    EXPECT_EQ(readFile(out + "/dump6.txt").split('\n').value(1).size(), 8 + 6 * 34 + 1 + 1);  // "|" and CR

    r = veltra({"plan", "export", file, "--kind", "klasse", "--name", "9z", "--format", "lines", "--out", out + "/none.txt"});
    // An unknown --name is a wrong value (exit 1), and the output file is not even created.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("Das Kürzel \"9z\" (Klasse) gibt es in der Plandatei nicht."))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out + "/none.txt"));
    // fach has no plans, so it is refused as a value with exit 1. No --name or --all, or the pdf
    // format, are wrong calls with exit 2.
    EXPECT_EQ(veltra({"plan", "export", file, "--kind", "fach", "--all", "--format", "lines", "--out", out + "/x"}).code, 1);
    EXPECT_EQ(veltra({"plan", "export", file, "--kind", "klasse", "--format", "lines", "--out", out + "/x"}).code, 2);
    EXPECT_EQ(veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", "pdf", "--out", out + "/x"}).code, 2);
}

TEST(PlanCommand, CalendarParsesWithWeeklyRecurrenceInTheWeeksOfEachVariant) {
    // Weeks 3 and 4 use the second variant.
    const QString file = makeSchool("ical.wpl", (1u << 2) | (1u << 3));
    const QString out = tempDir() + "/ical";
    // The folder is only removed here; the ical export creates the --out folder itself.
    QDir(out).removeRecursively();
    Result r = veltra({"plan", "export", file, "--kind", "klasse", "--name", "5a", "--format", "ical", "--out", out,
                       "--from", "2027-01-06", "--until", "2027-02-05"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Parses the calendar with Python's icalendar package and prints one line per event, sorted by
    // start: start, time zone, duration in minutes, recurrence frequency, UNTIL date, the ISO week
    // numbers of its EXDATEs, and the summary.
    const QString script = QStringLiteral(R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
for e in sorted(cal.walk('VEVENT'), key=lambda e: e.decoded('dtstart')):
    s, t = e.decoded('dtstart'), e.decoded('dtend')
    ex = e.get('exdate')
    ex = ex if isinstance(ex, list) else ([ex] if ex else [])
    weeks = sorted(d.dt.isocalendar()[1] for x in ex for d in x.dts)
    print(s.strftime('%Y-%m-%d %H:%M'), s.tzinfo.zone, int((t - s).total_seconds() // 60),
          e['rrule']['FREQ'][0], e['rrule']['UNTIL'][0].strftime('%Y-%m-%d'), weeks, str(e['summary']), sep='|')
)");
    QProcess py;
    // Needs /usr/bin/python3 with the icalendar module; the test fails when the script cannot run.
    py.start("/usr/bin/python3", {"-c", script, out + "/5a.ics"});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QString err = QString::fromUtf8(py.readAllStandardError());
    ASSERT_EQ(py.exitCode(), 0) << err.toStdString();
    // The range 2027-01-06 to 2027-02-05 spans ISO weeks 1 to 5. Both variant-1 lessons skip weeks
    // 3 and 4, and the variant-2 lesson skips weeks 1, 2 and 5. The first events fall on Monday
    // 2027-01-04, the week of --from, at 07:45, 08:30 and 09:30 for periods 1, 2 and 3. The
    // summary is subject – teacher – room, and the room is left out where its value is 0.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              QString::fromUtf8("2027-01-04 07:45|Europe/Berlin|45|WEEKLY|2027-02-05|[3, 4]|D – MUE – R1\n"
                                "2027-01-04 08:30|Europe/Berlin|45|WEEKLY|2027-02-05|[1, 2, 5]|D – SCH\n"
                                "2027-01-05 09:30|Europe/Berlin|45|WEEKLY|2027-02-05|[3, 4]|D – SCH – R1\n"));
}

namespace {
// Gives an empty folder on every call, whatever an earlier run of the tests left there.
QString freshFolder(const QString& name) {
    const QString dir = tempDir() + "/" + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

QStringList entries(const QString& dir) {
    // Hidden and system entries are listed as well, sorted by name, so temporary files and special
    // files show up in the comparisons.
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// QFileInfo::isSymLink also holds for a link whose target does not exist, which the dangling-link
// test relies on.
bool isLink(const QString& path) { return QFileInfo(path).isSymLink(); }

// The system's text for an errno value, in the form the command appends to its messages.
QString systemText(int error) { return SysErrorMessage(error); }

// Runs the command after a shell line has prepared the folder DIR. As root the
// line runs in a private mount namespace (a read-only bind mount, a full
// tmpfs), since the permission bits do not stop root.
Result veltraAfter(const QString& prepare, const QString& dir, const QStringList& args) {
    QProcess p;
    // Inside sh, $1 is DIR; after the preparation, shift drops it so that "$@" is the veltra
    // binary with its arguments, and exec lets veltra's exit code become the process's own. If the
    // preparation fails, && stops and the shell's failing status is returned instead.
    const QString line = prepare + " && shift && exec \"$@\"";
    QStringList all{"-m", "sh", "-c", line, "sh", dir, VELTRA_BIN_DIR "/veltra"};
    // unshare -m gives the shell its own mount namespace, so the mounts made by the preparation
    // vanish when it ends and never touch the test's view of the folder.
    p.start("unshare", all + args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()), QString::fromLocal8Bit(p.readAllStandardError())};
}

// The command with DIR read-only for it.
Result veltraReadOnly(const QString& dir, const QStringList& args) {
    // As root, a bind mount of the folder onto itself is remounted read-only, so writes fail with
    // EROFS rather than being allowed.
    if (geteuid() == 0) return veltraAfter("mount --bind \"$1\" \"$1\" && mount -o remount,ro,bind \"$1\"", dir, args);
    // For other users the folder becomes r-x and its files r--, so creating or writing fails with
    // EACCES.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    for (const QString& f : QDir(dir).entryList(QDir::Files)) QFile::setPermissions(dir + "/" + f, QFileDevice::ReadOwner);
    // This runs through veltra, in process for most plan jobs, so the changed permissions apply to
    // this process itself.
    const Result r = veltra(args);
    // Write permission comes back afterwards so that freshFolder can remove the folder in a later
    // test; the files stay read-only.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return r;
}
}  // namespace

// Every way of naming the plan file as the output is refused, with or without --overwrite, and a
// page that would land on the plan file stops the whole export.
TEST(PlanCommand, ExportNeverReplacesThePlanFileNorAnExistingFileUnasked) {
    const QString dir = freshFolder("selbst");
    const QString file = makeSchool("selbst/plan.wpl");
    const QByteArray bytes = readFile(file);
    ASSERT_TRUE(QFile::link(file, dir + "/verweis.wpl"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir + "/hart.wpl").constData()), 0);
    // The same file under four names: itself, a symbolic link, a hard link, and a path through
    // "..". The hard link shares no path with the original, yet it is refused as well.
    for (const QString& out : {file, dir + "/verweis.wpl", dir + "/hart.wpl", dir + "/../selbst/plan.wpl"}) {
        for (const QStringList& extra : {QStringList{}, QStringList{"--overwrite"}}) {
            SCOPED_TRACE((out + " " + extra.join(' ')).toStdString());
            const Result r = veltra(QStringList{"plan", "export", file, "--kind", "klasse", "--all", "--format", "dump", "--out", out} + extra);
            EXPECT_EQ(r.code, 1);
            // The message repeats --out as it was given and names the plan file as given on the
            // command line.
            EXPECT_EQ(r.err, "Die Ausgabedatei " + out + " ist die Plandatei " + file + " selbst; sie wird nicht überschrieben.\n");
            EXPECT_EQ(readFile(file), bytes);
        }
    }
    // The plan file inside the output folder under the name of a page.
    const QString html = freshFolder("selbst-html");
    // The plan file itself is the input, named 5a.html inside the output folder, so the page for
    // 5a would replace it.
    QFile::copy(file, html + "/5a.html");
    Result r = veltra({"plan", "export", html + "/5a.html", "--kind", "klasse", "--all", "--format", "html", "--out", html, "--overwrite"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(readFile(html + "/5a.html"), bytes);
    // The export is refused before any page is written; 5b.html does not appear either.
    EXPECT_EQ(entries(html), QStringList{"5a.html"});

    // An existing output file stays as it was unless --overwrite is given.
    const QString out = freshFolder("vorhanden");
    writeFile(out + "/plan.txt", "alt");
    writeFile(out + "/5b.html", "alt");
    const QStringList lines{"plan", "export", file, "--kind", "klasse", "--all", "--format", "lines", "--out", out + "/plan.txt"};
    const QStringList pages{"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", out};
    // A single-file format and a page export each meet an existing file and both exit with 1.
    for (const QStringList& args : {lines, pages}) {
        r = veltra(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.endsWith(" besteht bereits; --overwrite ersetzt sie.\n")) << r.err.toStdString();
    }
    // Every name is checked before anything is written: 5a.html was not written either.
    EXPECT_EQ(entries(out), (QStringList{"5b.html", "plan.txt"}));
    EXPECT_EQ(readFile(out + "/plan.txt"), "alt");
    // With --overwrite both runs succeed and replace the old contents.
    for (const QStringList& args : {lines, pages}) EXPECT_EQ(veltra(args + QStringList{"--overwrite"}).code, 0);
    EXPECT_EQ(entries(out), (QStringList{"5a.html", "5b.html", "plan.txt"}));
    // Without --number the last field is 0.
    EXPECT_TRUE(readFile(out + "/plan.txt").startsWith("5a;1;1;MUE;D;R1;...;0\r\n"));
    EXPECT_TRUE(readFile(out + "/5b.html").startsWith("<!DOCTYPE HTML"));
    EXPECT_TRUE(veltra({"plan", "--help"}).out.contains("--overwrite"));
}

TEST(PlanCommand, ADanglingLinkAsTheExportTargetIsReplacedNeverFollowed) {
    const QString file = makeSchool("verweis.wpl");
    // Each case exports 5a. For html and ical --out is the folder and the link bears the page's
    // name; for lines and xml the link itself is --out.
    struct Case {
        const char* format;
        const char* name;  // of the link in the output folder; --out is the folder for pages, else the link
    };
    for (const Case& c : {Case{"lines", "plan.txt"}, Case{"xml", "plan.xml"}, Case{"html", "5a.html"}, Case{"ical", "5a.ics"}}) {
        SCOPED_TRACE(c.format);
        const QString out = freshFolder(QString("verweis-") + c.format);
        // The link points to a path in another folder that does not exist, so following it would
        // create a file there.
        const QString outside = freshFolder(QString("verweis-ziel-") + c.format) + "/ausserhalb";
        const QString link = out + "/" + c.name;
        ASSERT_TRUE(QFile::link(outside, link));
        const bool folder = QString(c.format) == "html" || QString(c.format) == "ical";
        const QStringList args{"plan", "export", file, "--kind", "klasse", "--name", "5a", "--format", c.format, "--out", folder ? out : link};
        Result r = veltra(args);
        EXPECT_EQ(r.code, 1);
        // Even a dangling link counts as an existing file that needs --overwrite.
        EXPECT_EQ(r.err, "Die Datei " + link + " besteht bereits; --overwrite ersetzt sie.\n");
        EXPECT_TRUE(isLink(link));
        r = veltra(args + QStringList{"--overwrite"});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // With --overwrite the link itself is replaced by a regular file, its target is never
        // created, and nothing else is left in the folder.
        EXPECT_FALSE(isLink(link));
        EXPECT_TRUE(QFileInfo(link).isFile());
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_EQ(entries(out), QStringList{c.name});
    }
}

TEST(PlanCommand, NewUsesItsOwnTemporaryFileAndSaysOnceWhyItFailed) {
    const QString dir = freshFolder("neu-beiseite");
    // A file already named like a plain temporary beside the target: new must neither use it nor
    // remove it.
    writeFile(dir + "/X.wpl.neu", "fremd");
    Result r = veltra({"plan", "new", dir + "/X.wpl"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(dir + "/X.wpl.neu"), "fremd");
    // Both files remain afterwards, and no other temporary is left.
    EXPECT_EQ(entries(dir), (QStringList{"X.wpl", "X.wpl.neu"}));

    // A missing parent folder is reported once, with the file's name and the system's ENOENT text.
    r = veltra({"plan", "new", dir + "/fehlt/neu.wpl"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Die Plandatei " + dir + "/fehlt/neu.wpl konnte nicht erstellt werden: " + systemText(ENOENT) + "\n");

    const QString readOnly = freshFolder("neu-schreibgeschuetzt");
    r = veltraReadOnly(readOnly, {"plan", "new", readOnly + "/neu.wpl"});
    EXPECT_EQ(r.code, 1);
    // Root meets the read-only mount (EROFS), any other user meets the permission bits (EACCES).
    const QString reason = geteuid() == 0 ? systemText(EROFS) : systemText(EACCES);
    EXPECT_EQ(r.err, "Die Plandatei " + readOnly + "/neu.wpl konnte nicht erstellt werden: " + reason + "\n");
    // The failed new leaves no entry in the folder.
    EXPECT_EQ(entries(readOnly), QStringList{});
}

// info, list and export work on a plan file in a folder the command may not write, and the file
// keeps its bytes.
TEST(PlanCommand, ReadingJobsReadAPlanFileTheUserMayNotWrite) {
    const QString dir = freshFolder("nur-lesen");
    const QString file = makeSchool("nur-lesen/plan.wpl");
    const QByteArray bytes = readFile(file);
    const QString out = freshFolder("nur-lesen-aus");
    Result r = veltraReadOnly(dir, {"plan", "info", file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("Version: 30\n"));
    r = veltraReadOnly(dir, {"plan", "list", file, "--kind", "klasse"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "5a\n5b\n");
    // The output folder lies outside the read-only one, so only reading is restricted here.
    r = veltraReadOnly(dir, {"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", out});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(entries(out), (QStringList{"5a.html", "5b.html"}));
    EXPECT_EQ(readFile(file), bytes);

    // Writing into the read-only folder fails with the file or folder and the system's reason.
    const QString reason = geteuid() == 0 ? systemText(EROFS) : systemText(EACCES);
    // A single output file in the read-only folder is reported as a file that cannot be written.
    r = veltraReadOnly(dir, {"plan", "export", file, "--kind", "klasse", "--all", "--format", "lines", "--out", dir + "/plan.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Die Datei " + dir + "/plan.txt kann nicht geschrieben werden: " + reason + "\n");
    // A page export into a folder that does not exist yet is reported as the folder that cannot be
    // created.
    r = veltraReadOnly(dir, {"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", dir + "/html"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Das Verzeichnis " + dir + "/html kann nicht angelegt werden: " + reason + "\n");
    // Neither failure leaves anything beside the plan file.
    EXPECT_EQ(entries(dir), QStringList{"plan.wpl"});
}

TEST(PlanCommand, AFullDiskIsReportedWithTheFileAndTheSystemsText) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a small tmpfs, which only root can mount";
    const QString file = makeSchool("voll.wpl");
    const QString dir = freshFolder("voll");
    // A 64 KiB tmpfs with an html folder, then filled from /dev/zero until writing fails. cat's
    // error text is discarded, and "; true" keeps the && chain going despite cat's nonzero exit.
    const QString fill = "mount -t tmpfs -o size=64k tmpfs \"$1\" && mkdir \"$1/html\" && { cat /dev/zero > \"$1/fuellung\" 2>/dev/null; true; }";
    Result r = veltraAfter(fill, dir, {"plan", "export", file, "--kind", "klasse", "--name", "5a", "--format", "html", "--out", dir + "/html"});
    EXPECT_EQ(r.code, 1);
    // The message names the page that could not be written and gives the ENOSPC text.
    EXPECT_EQ(r.err, "Die Datei " + dir + "/html/5a.html kann nicht geschrieben werden: " + systemText(ENOSPC) + "\n");
    // The xml export to a single file meets the same full disk and names that file.
    r = veltraAfter(fill, dir, {"plan", "export", file, "--kind", "klasse", "--all", "--format", "xml", "--out", dir + "/plan.xml"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Die Datei " + dir + "/plan.xml kann nicht geschrieben werden: " + systemText(ENOSPC) + "\n");
}

// The pages of an export replace the old ones only once all of them are
// written: a disk that is full after the first page leaves every page as it was.
TEST(PlanCommand, AFailureInTheMiddleOfAPageExportLeavesEveryPageAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a small tmpfs, which only root can mount";
    const QString file = makeSchool("mitten.wpl");
    const QString dir = freshFolder("mitten");
    // Room for one new page, and old pages (empty) whose replacing frees none;
    // the export then shows what the folder holds.
    const QString line =
        "mount -t tmpfs -o size=64k tmpfs \"$1\" && mkdir \"$1/html\" && : > \"$1/html/5a.html\" && "
        ": > \"$1/html/5b.html\" && { cat /dev/zero > \"$1/fuellung\" 2>/dev/null; true; } && "
        "truncate -s -4096 \"$1/fuellung\" && d=\"$1\" && shift && \"$@\"; echo \"$?\"; ls -A \"$d/html\"; cat \"$d/html/5a.html\" \"$d/html/5b.html\"";
    QProcess p;
    p.start("unshare", QStringList{"-m", "sh", "-c", line, "sh", dir, VELTRA_BIN_DIR "/veltra", "plan", "export", file, "--kind", "klasse",
                                   "--all", "--format", "html", "--out", dir + "/html", "--overwrite"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Writing the second page fails on the full disk.
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardError()),
              "Die Datei " + dir + "/html/5b.html kann nicht geschrieben werden: " + systemText(ENOSPC) + "\n");
    // Trace: exit 1, only the two old names and no temporaries, and cat prints nothing because
    // both pages are still empty. So the first page that was written in full was not put in place
    // either.
    EXPECT_EQ(QString::fromLocal8Bit(p.readAllStandardOutput()), "1\n5a.html\n5b.html\n");
}

TEST(PlanCommand, MessagesNameWhatIsWrongAndExitCodesSeparateValuesFromCalls) {
    const QString file = makeSchool("meldungen.wpl");
    const QString dir = freshFolder("meldungen");
    Writer old(30);
    // Offset 127 holds the signature; a version-12 signature makes info report version 12 and the
    // range it accepts.
    memcpy(old.at(127), "KV0596", 6);  // the signature of version 12
    old.save(dir + "/alt.wpl");
    struct Case {
        QStringList args;
        int code;
        QString message;  // the first line of stderr
    };
    const QString x = dir + "/x.txt";
    // Exit 1 is for wrong values, missing files and unfit paths; exit 2 is for unknown options,
    // jobs, formats, missing or extra arguments, and conflicting options.
    const Case cases[] = {
        {{"plan", "info", dir}, 1, dir + " ist ein Verzeichnis, keine Plandatei."},
        {{"plan", "info", dir + "/alt.wpl"}, 1, "Die Plandatei " + dir + "/alt.wpl hat die Version 12; gelesen werden die Versionen 19 bis 30."},
        {{"plan", "info", dir + "/fehlt.wpl"}, 1, "Die Plandatei " + dir + "/fehlt.wpl gibt es nicht."},
        {{"plan", "info", "/dev/null"}, 1, "/dev/null ist keine gewöhnliche Datei und damit keine Plandatei."},
        {{"plan", "list", file, "--kind", "schueler"}, 1, "Unbekannte Kürzelart \"schueler\": --kind muss lehrer, klasse, raum, fach, kopplung, abteilung oder raumgruppe sein."},
        {{"plan", "export", file, "--kind", "fach", "--all", "--format", "lines", "--out", x}, 1, "Unbekannte Planart \"fach\": --kind muss lehrer, klasse oder raum sein."},
        {{"plan", "export", file, "--kind", "klasse", "--all", "--format", "lines", "--number", "drei", "--out", x}, 1, "\"drei\" ist keine ganze Zahl: --number erwartet eine ganze Zahl."},
        {{"plan", "export", file, "--kind", "klasse", "--all", "--format", "ical", "--from", "2027-13-01", "--out", dir}, 1, "\"2027-13-01\" ist kein Datum: --from erwartet ein Datum JJJJ-MM-TT."},
        {{"plan", "export", file, "--kind", "klasse", "--all", "--format", "ical", "--from", "2027-03-01", "--until", "2027-02-01", "--out", dir}, 1, "--until (2027-02-01) liegt vor --from (2027-03-01)."},
        {{"plan", "export", file, "--kind", "klasse", "--all", "--format", "lines", "--out", dir}, 1, dir + " ist ein Verzeichnis, keine Datei."},
        {{"plan", "info", file, "--frob"}, 2, "Unbekannte Option \"--frob\"."},
        {{"plan", "list", file}, 2, "Die Option --kind fehlt."},
        {{"plan", "export", file, "--kind", "klasse", "--all", "--name", "5a", "--format", "lines", "--out", x}, 2, "Genau eine der Optionen --name und --all ist anzugeben."},
        {{"plan", "export", file, "--kind"}, 2, "Zur Option --kind fehlt der Wert."},
        {{"plan", "frob", file}, 2, "Unbekannter Auftrag \"frob\" (new, info, list, export, show oder print)."},
        {{"plan", "bogus"}, 2, "Unbekannter Auftrag \"bogus\" (new, info, list, export, show oder print)."},
        {{"plan", "export", file, "--kind", "klasse", "--all", "--format", "pdf", "--out", x}, 2, "Unbekanntes Format \"pdf\": --format muss html, xml, lines, dump oder ical sein."},
        {{"plan", "info", file, file}, 2, "Überzähliges Argument \"" + file + "\"."},
        {{"plan", "export", file, "--kind", "klasse", "--all=ja", "--format", "lines", "--out", x}, 2, "Die Option --all erwartet keinen Wert."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = veltra(c.args);
        EXPECT_EQ(r.code, c.code);
        // Only the first line of stderr is compared, because a usage text may follow.
        EXPECT_EQ(r.err.section('\n', 0, 0), c.message);
        // The usage text follows exactly the calls that exit with 2.
        EXPECT_EQ(r.err.contains("Aufruf: veltra plan"), c.code == 2);
    }
    // None of the refused calls wrote anything into the folder; x.txt was never created.
    EXPECT_EQ(entries(dir), QStringList{"alt.wpl"});
}

TEST(PlanCommand, TextsFromThePlanFileAreEscapedInTheTerminalAndInHtmlAndXml) {
    Writer w(30);
    // Abbreviations with a quote, a double quote, <, > and &, to check each output's escaping.
    w.setKue(Le, 1, "O'<\"x");
    w.setKue(Kl, 1, "Xb>A&");
    w.setKue(Fa, 1, "D");
    // A header comment holding terminal escape sequences, a BEL and a CR.
    putStr(w.at(256), 11, "Schule\x1b[2J\x1b]0;fremd\x07\rEnde");
    uint8_t* kl = w.plan(Kl, 1);
    put16(kl, 8, 514 + 1);
    putEntry(kl, 1, 0, 1, 1, {1, 772, 0, 0});  // Monday 1st: O'<"x D
    const QString dir = freshFolder("zeichen");
    const QString file = dir + "/plan.wpl";
    w.save(file);

    Result r = veltra({"plan", "info", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Control characters are shown as \x with two lowercase hex digits, so ESC becomes \x1b, BEL
    // becomes \x07 and CR becomes \x0d, while printable characters stay as they are.
    EXPECT_TRUE(r.out.contains("Kommentar: Schule\\x1b[2J\\x1b]0;fremd\\x07\\x0dEnde\n")) << r.out.toStdString();
    // Neither a raw ESC nor a raw CR reaches the terminal.
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
    EXPECT_FALSE(r.out.contains(QChar('\r')));

    r = veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", dir + "/html"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The page's file name keeps > and & unchanged.
    const QString page = QString::fromLatin1(readFile(dir + "/html/Xb>A&.html"));
    EXPECT_TRUE(page.contains("<h1>Klassenplan: Xb&gt;A&amp;</h1>")) << page.toStdString();
    // HTML escapes <, > and the double quote, but leaves the single quote as it is.
    EXPECT_TRUE(page.contains("<td > O'&lt;&quot;x D .......... </td>")) << page.toStdString();

    r = veltra({"plan", "export", file, "--kind", "lehrer", "--all", "--format", "xml", "--out", dir + "/plan.xml"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray xml = readFile(dir + "/plan.xml");
    // In the XML attribute, which is quoted with ', the single quote is escaped as &apos; as well.
    EXPECT_TRUE(xml.startsWith(" <LEHRER Kuerzel='O&apos;&lt;&quot;x'>\r\n")) << xml.toStdString();
    // The export is a sequence of elements; inside one root it is well-formed XML.
    QXmlStreamReader reader("<root>" + xml + "</root>");
    QStringList teachers;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("LEHRER"))
            teachers << reader.attributes().value("Kuerzel").toString();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The parsed attribute gives back the original abbreviation unchanged.
    EXPECT_EQ(teachers, QStringList{"O'<\"x"});
}

// plan show draws the plan window into a PNG without a display.
TEST(PlanCommand, ShowDrawsThePlanWindowIntoAPng) {
    const QString file = makeSchool("show.wpl");
    const QString png = tempDir() + "/show_5a.png";
    QFile::remove(png);
    // show always starts its own process, so this exercises the real program without a display.
    Result r = veltra({"plan", "show", file, "--class", "5a", "--png", png});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Planfenster nach " + png + " gezeichnet.\n");
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    // Only a minimum size is checked, not the pixels.
    EXPECT_GE(shot.width(), 300);
    EXPECT_GE(shot.height(), 150);

    struct Case { QStringList args; int code; QString err; };
    // An existing PNG, an unknown class or teacher, and the plan file as target are wrong values
    // (exit 1). Two choices, no choice, or no --png without a screen are wrong calls (exit 2).
    const Case cases[] = {
        {{"--class", "5a", "--png", png}, 1, "Die Datei " + png + " besteht bereits; --overwrite ersetzt sie.\n"},
        {{"--class", "5c", "--png", png, "--overwrite"}, 1, "Die Plandatei " + file + " hat keine Klasse mit dem Kürzel \"5c\".\n"},
        {{"--teacher", "XY", "--png", png, "--overwrite"}, 1, "Die Plandatei " + file + " hat keinen Lehrer mit dem Kürzel \"XY\".\n"},
        {{"--class", "5a", "--room", "R1", "--png", png}, 2, "Genau eine der Optionen --class, --teacher und --room ist anzugeben.\n"},
        {{"--png", png}, 2, "Genau eine der Optionen --class, --teacher und --room ist anzugeben.\n"},
        {{"--class", "5a"}, 2, "Das Planfenster braucht einen Bildschirm; ohne Bildschirm zeichnet --png DATEI es in eine PNG-Datei.\n"},
        {{"--room", "R1", "--png", file}, 1, "Die Ausgabedatei " + file + " ist die Plandatei " + file + " selbst; sie wird nicht überschrieben.\n"},
    };
    for (const Case& c : cases) {
        r = veltra(QStringList{"plan", "show", file} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        // startsWith, because a usage text may follow the message for exit 2.
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
    }
    // A teacher plan can be drawn even though the file stores no lessons for it.
    r = veltra({"plan", "show", file, "--teacher", "MUE", "--png", png, "--overwrite"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

// plan print: one page per plan, in the order of the catalogue, headed with
// the kind and the name, its period rows counted as the settings say.
TEST(PlanCommand, PrintWritesOnePagePerPlanInCatalogueOrder) {
    const QString file = makeSchool("druck.wpl");  // classes stored as 5b, 5a
    const QString dir = freshFolder("druck");
    // Settings for where the periods start and how many there are per day; the first case checks
    // their effect on the period rows.
    writeFile(dir + "/plan.ini", "[SCHULE]\r\nERSTESTUNDE=0\r\nSTUNDENPROTAG=4\r\n");
    // The catalogue order is whatever list prints, 5a before 5b, although 5b is stored first.
    const QStringList classes = veltra({"plan", "list", file, "--kind", "klasse"}).out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(classes, (QStringList{"5a", "5b"}));
    struct Case {
        QStringList args;
        QStringList headings;  // one per page
        QStringList present, absent;  // words of the first page
    };
    const Case cases[] = {
        {{"--kind", "klasse", "--all"}, {"Klassenplan: 5a", "Klassenplan: 5b"}, {"MUE", "SCH", "Samstag", "1", "4"}, {"0"}},
        {{"--class", "5a", "--variant", "2"}, {"Klassenplan: 5a (Variante 2)"}, {"SCH"}, {"MUE"}},
        {{"--teacher", "MUE"}, {"Lehrerplan: MUE"}, {"Montag"}, {"5a"}},  // the file holds class plans only
        {{"--room", " R1 "}, {"Raumplan: R1"}, {"Montag"}, {"MUE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString pdf = dir + "/plan.pdf";
        // The same PDF is written in every case, which --overwrite allows.
        const Result r = veltra(QStringList{"plan", "print", file, "--pdf", pdf, "--ini", dir + "/plan.ini", "--overwrite"} + c.args);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // One plan gives "1 Stundenplan", two give "2 Stundenpläne".
        EXPECT_EQ(r.out, c.headings.size() == 1 ? "1 Stundenplan nach " + pdf + " gedruckt.\n"
                                                : QString("%1 Stundenpläne nach %2 gedruckt.\n").arg(c.headings.size()).arg(pdf));
        const pdf_probe::TInfo info = pdf_probe::Info(pdf);
        EXPECT_EQ(info.Pages, c.headings.size());
        // A4 landscape is 297 × 210 mm, converted to points and allowed 1 pt of slack.
        EXPECT_NEAR(info.WidthPt, 297 * pdf_probe::kPtPerMm, 1);  // A4 landscape
        EXPECT_NEAR(info.HeightPt, 210 * pdf_probe::kPtPerMm, 1);
        const std::vector<pdf_probe::TWord> words = pdf_probe::Words(pdf);
        for (int page = 1; page <= c.headings.size(); ++page) {
            QStringList top;  // the heading: the words of the page's first line
            for (const pdf_probe::TWord& w : words)
                if (w.Page == page && std::abs(w.YMin - pdf_probe::Find(words, c.headings[0].section(' ', 0, 0), page).at(0).YMin) < 1) top << w.Text;
            EXPECT_EQ(top.join(' '), c.headings[page - 1]) << page;
            // Every page carries the word "Gedruckt".
            EXPECT_FALSE(pdf_probe::Find(words, "Gedruckt", page).empty()) << page;
        }
        // Words expected or forbidden are checked on the first page only.
        for (const QString& w : c.present) EXPECT_FALSE(pdf_probe::Find(words, w, 1).empty()) << w.toStdString();
        for (const QString& w : c.absent) EXPECT_TRUE(pdf_probe::Find(words, w, 1).empty()) << w.toStdString();
    }
    // The PDF is the only file the print leaves besides the settings.
    EXPECT_EQ(entries(dir), (QStringList{"plan.ini", "plan.pdf"}));
}

// The output checks of the other jobs; nothing is written when a call is refused.
TEST(PlanCommand, PrintRefusesWhatExportRefuses) {
    const QString file = makeSchool("druckfehler.wpl");
    const QString dir = freshFolder("druckfehler");
    const QString pdf = dir + "/alt.pdf";
    writeFile(pdf, "alt");
    const QString empty = dir + "/leer.wpl";
    // A fresh, empty plan file without any plans, for the "nothing printed" case.
    ASSERT_EQ(veltra({"plan", "new", empty}).code, 0);
    const QString out = dir + "/neu.pdf";
    struct Case { QStringList args; int code; QString message; };
    const Case cases[] = {
        {{file, "--class", "5a", "--pdf", pdf}, 1, "Die Datei " + pdf + " besteht bereits; --overwrite ersetzt sie."},
        {{file, "--class", "5a", "--pdf", file, "--overwrite"}, 1, "Die Ausgabedatei " + file + " ist die Plandatei " + file + " selbst; sie wird nicht überschrieben."},
        {{file, "--class", "5a", "--pdf", "-"}, 1, "Die Standardausgabe (-) nimmt nur Textformate auf; bitte eine Datei angeben."},
        {{file, "--class", "5c", "--pdf", out}, 1, "Die Plandatei " + file + " hat keine Klasse mit dem Kürzel \"5c\"."},
        {{file, "--class", "5a", "--variant", "3", "--pdf", out}, 1, "Unbekannte Planvariante \"3\": --variant muss 1 oder 2 sein."},
        {{file, "--kind", "fach", "--all", "--pdf", out}, 1, "Unbekannte Planart \"fach\": --kind muss lehrer, klasse oder raum sein."},
        {{empty, "--kind", "raum", "--all", "--pdf", out}, 1, "In der Plandatei " + empty + " gibt es keine Raumpläne; es wurde nichts gedruckt."},
        {{file, "--class", "5a"}, 2, "Die Option --pdf fehlt."},
        {{file, "--kind", "klasse", "--pdf", out}, 2, "--kind und --all gehören zusammen: --kind ART --all druckt alle Pläne der Art."},
        {{file, "--class", "5a", "--kind", "klasse", "--all", "--pdf", out}, 2, "Genau eine der Optionen --class, --teacher, --room und --kind mit --all ist anzugeben."},
        {{file, "--class", "5a", "--teacher", "MUE", "--pdf", out}, 2, "Genau eine der Optionen --class, --teacher, --room und --kind mit --all ist anzugeben."},
        {{file, "--pdf", out}, 2, "Genau eine der Optionen --class, --teacher, --room und --kind mit --all ist anzugeben."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = veltra(QStringList{"plan", "print"} + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err.section('\n', 0, 0), c.message);
    }
    // No refused call created a file, and the existing PDF keeps its old content.
    EXPECT_EQ(entries(dir), (QStringList{"alt.pdf", "leer.wpl"}));
    EXPECT_EQ(readFile(pdf), "alt");
}

TEST(PlanCalendarRange, DefaultsAreThisWeeksMondayAndTheEndOfTheSchoolYear) {
    // 2026-12-11 is a Friday, so From is Monday 2026-12-07; Until is 2027-07-31, the end of that
    // school year.
    const TCalendarRange r = DefaultCalendarRange({}, QDate(2026, 12, 11));
    EXPECT_EQ(r.From, QDate(2026, 12, 7));
    EXPECT_EQ(r.Until, QDate(2027, 7, 31));
    // A given From with no Until still gets 2027-07-31 as Until.
    EXPECT_EQ(DefaultCalendarRange({QDate(2027, 3, 3), {}}, QDate(2027, 3, 3)).Until, QDate(2027, 7, 31));
}

namespace {
// Gives the file a last write an hour ago: what a run killed before this one left.
void ageFile(const QString& path) {
    // Both access and modification time are set to now minus an hour.
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW changes the times of a link itself, not of its target, which the
    // leftover-link case relies on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}
}  // namespace

// "5.a" and "5/a" both give 5_a: one page would hide the other.
TEST(PlanCommand, TwoPlansThatWouldShareAFileAreRefusedBeforeAnythingIsWritten) {
    Writer w(30);
    w.setKue(Kl, 1, "5.a");
    w.setKue(Kl, 2, "5/a");
    w.setKue(Kl, 3, "6a");
    const QString file = tempDir() + "/doppelt.wpl";
    w.save(file);
    for (const char* format : {"html", "ical"}) {
        SCOPED_TRACE(format);
        const QString out = freshFolder(QString("doppelt-") + format);
        // Both abbreviations map to 5_a with the format's extension.
        const QString page = out + "/5_a." + (QString(format) == "html" ? "html" : "ics");
        const Result r = veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", format, "--out", out});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "Die Pläne \"5.a\" und \"5/a\" ergäben dieselbe Datei " + page +
                             "; es wurde nichts geschrieben. Bitte eines der Kürzel ändern oder die Pläne einzeln mit --name in "
                             "verschiedene Verzeichnisse exportieren.\n");
        // The folder stays empty; even 6a, which clashes with nothing, is not written.
        EXPECT_EQ(entries(out), QStringList{});
        // One of them alone is written.
        EXPECT_EQ(veltra({"plan", "export", file, "--kind", "klasse", "--name", "5/a", "--format", format, "--out", out}).code, 0);
        EXPECT_EQ(entries(out), QStringList{QFileInfo(page).fileName()});
    }
}

// What a killed export or `plan new` left beside its files goes at the next run
// of the same job; files of that pattern that are not ours to remove stay.
TEST(PlanCommand, TemporaryFilesOfAKilledRunAreRemovedByTheNextRun) {
    const QString file = makeSchool("reste.wpl");
    const QString out = freshFolder("reste");
    struct Entry {
        const char* name;
        bool old;
        bool removed;
    };
    // Only entries of the form page.eight characters.neu, or its -journal, that belong to a page
    // of this job and are an hour old are removed. A young file, a name without the eight
    // characters, a page outside this job, or a part of seven characters all stay.
    const Entry left[] = {
        {"5a.html.Ab3dEf9h.neu", true, true},          // a page of a killed run
        {"5b.html.zzzzzzzz.neu", true, true},
        {"5b.html.zzzzzzzz.neu-journal", true, true},  // its journal
        {"5a.html.Qq1Qq1Qq.neu", false, false},        // written after this run started: a run still going
        {"5a.html.neu", true, false},                  // not a name our files get
        {"6c.html.Ab3dEf9h.neu", true, false},         // no page of this job
        {"5a.html.Ab3dEf9.neu", true, false},
    };
    for (const Entry& e : left) {
        writeFile(out + "/" + e.name, "rest");
        if (e.old) ageFile(out + "/" + e.name);
    }
    // A link with a leftover's name that points to the plan file. It stays, and the plan file it
    // points to keeps its content.
    ASSERT_TRUE(QFile::link(file, out + "/5b.html.Link1234.neu"));
    ageFile(out + "/5b.html.Link1234.neu");
    Result r = veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList expected{"5a.html", "5b.html", "5b.html.Link1234.neu"};
    for (const Entry& e : left)
        if (!e.removed) expected << e.name;
    expected.sort();
    EXPECT_EQ(entries(out), expected);
    EXPECT_EQ(readFile(file), readFile(out + "/5b.html.Link1234.neu"));  // a link is never followed

    // The single-file formats and the plan file writer do the same for their one file.
    const QString single = freshFolder("reste-datei");
    // An export to one file and new each remove an aged leftover of their own target's name.
    for (const char* name : {"plan.txt.abcdefgh.neu", "neu.wpl.ABCDEFGH.neu"}) {
        writeFile(single + "/" + name, "rest");
        ageFile(single + "/" + name);
    }
    r = veltra({"plan", "export", file, "--kind", "klasse", "--all", "--format", "lines", "--out", single + "/plan.txt"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = veltra({"plan", "new", single + "/neu.wpl"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(entries(single), (QStringList{"neu.wpl", "plan.txt"}));
}

// Killed at any moment, an export leaves its pages old or new, each whole, and
// the next run leaves no temporary file.
TEST(PlanCommand, AnExportKilledAtRandomMomentsIsMendedByTheNextRun) {
    Writer w(30);
    // 120 classes make the export take long enough to be killed midway.
    for (int n = 1; n <= 120; ++n) w.setKue(Kl, n, QByteArray("K") + QByteArray::number(n));
    const QString file = tempDir() + "/getoetet.wpl";
    w.save(file);
    const QString out = freshFolder("getoetet");
    const QStringList args{"plan", "export", file, "--kind", "klasse", "--all", "--format", "html", "--out", out, "--overwrite"};
    QElapsedTimer clock;
    clock.start();
    QProcess whole;
    whole.start(VELTRA_BIN_DIR "/veltra", args);
    ASSERT_TRUE(whole.waitForFinished(60000));
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    // The time of one whole run, at least 20 ms, is the range for the random moment of the kill.
    const qint64 span = std::max<qint64>(clock.elapsed(), 20);
    const QByteArray page = readFile(out + "/K7.html");
    for (int round = 0; round < 12; ++round) {
        QProcess p;
        p.start(VELTRA_BIN_DIR "/veltra", args);
        ASSERT_TRUE(p.waitForStarted());
        // Waits a random 0 to span−1 milliseconds, then kills the process with SIGKILL, so it gets
        // no chance to tidy up.
        QThread::msleep(ulong(QRandomGenerator::global()->bounded(span)));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        // Old or new, never half: both are the same page here.
        EXPECT_EQ(readFile(out + "/K7.html"), page);
        // The next run, a process of its own that starts after what this one left.
        QThread::msleep(20);
        QProcess next;
        next.start(VELTRA_BIN_DIR "/veltra", args);
        ASSERT_TRUE(next.waitForFinished(60000));
        ASSERT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
        // After the next run no name containing ".neu" is left, and exactly the 120 pages remain.
        EXPECT_EQ(entries(out).filter(".neu"), QStringList{}) << "round " << round;
        EXPECT_EQ(entries(out).size(), 120);
    }
}

// Only a missing file "is not there": a folder on the way that may not be entered says so.
TEST(PlanCommand, AFileBehindAClosedFolderIsNotCalledMissing) {
    // Only root can run the command as the user nobody.
    if (geteuid() != 0) GTEST_SKIP() << "nur als root lässt sich als anderer Benutzer prüfen";
    // The other user must reach the program and its plug-ins (a checkout in a private folder hides them).
    QProcess reach;
    // If nobody cannot read the library in the build folder, the run would fail for that reason
    // alone, so the test is skipped.
    reach.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "test", "-r", VELTRA_BIN_DIR "/libhoravia.so"});
    if (!reach.waitForFinished(60000) || reach.exitCode() != 0)
        GTEST_SKIP() << "der Build-Ordner ist für andere Benutzer nicht lesbar";
    const QString dir = freshFolder("verschlossen");
    const QString file = makeSchool("verschlossen/plan.wpl");
    // Owner-only rwx on the plan's folder keeps nobody from entering it.
    ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcess p;
    p.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", VELTRA_BIN_DIR "/veltra", "plan", "info", file});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    // EACCES on a folder along the path is reported as a folder problem with advice, not as a
    // missing file.
    EXPECT_EQ(err, "Die Plandatei " + file + " kann nicht geöffnet werden: " + systemText(EACCES) +
                       " (für einen der Ordner auf dem Weg zu ihr); bitte die Rechte der Ordner prüfen oder die Datei an einen "
                       "zugänglichen Ort kopieren.\n");
}

/*
 * Runs the plan command line. It parses the job and the plan file, gives each run its own plan
 * context and dispatches to one function per job. The reading jobs open the file through openPlan,
 * which opens it only for reading, gives each failure to open its own message and loads the
 * abbreviations that later look-ups use. Every output path passes checkOutputFile before anything
 * is written, so the plan file is never a target and existing files are replaced only with
 * --overwrite. Wrong calls throw EUsageError and other failures throw their own exception types.
 */
#include "HoraviaCommand.h"
#include "CommandLine.h"
#include "Console.h"

#include "Exceptions.h"
#include "PlanAnzeige.h"
#include "PlanCalendar.h"
#include "PlanPrint.h"
#include "PlanView.h"
#include "Planwin.h"
#include "ReportRenderer.h"
#include "uPlanUtils.h"
#include "VersionInfo.h"
#include "SafeFile.h"
#include "SysErrors.h"
#include "Wpdb.h"
#include "uOptions.h"
#include "uPlandatei.h"
#include "uStdPlan.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// The help text handed to the command runner: the forms of each job, the options and the exit
// codes 0, 1 and 2.
QString HoraviaCommandUsage() {
    return QStringLiteral(
        "Aufruf: veltra plan new DATEI\n"
        "        veltra plan info DATEI\n"
        "        veltra plan list DATEI --kind ART\n"
        "        veltra plan export DATEI --kind lehrer|klasse|raum (--name KÜRZEL | --all)\n"
        "                           --format html|xml|lines|dump|ical --out PFAD [OPTIONEN]\n"
        "        veltra plan show DATEI (--class KÜRZEL | --teacher KÜRZEL | --room KÜRZEL)\n"
        "                           [--png AUSGABE [--overwrite]]\n"
        "        veltra plan print DATEI (--class KÜRZEL | --teacher KÜRZEL | --room KÜRZEL |\n"
        "                           --kind klasse|lehrer|raum --all) --pdf AUSGABE [OPTIONEN]\n"
        "\n"
        "  new      legt eine leere Plandatei (Version 30) an\n"
        "  info     zeigt Version, Signatur, Datum, Schuldaten und Anzahl der Kürzel je Art\n"
        "  list     listet die Kürzel einer Art alphabetisch, eines je Zeile\n"
        "           ART: lehrer, klasse, raum, fach, kopplung, abteilung, raumgruppe\n"
        "  export   schreibt Stundenpläne:\n"
        "           html   eine HTML-Seite je Plan in das Verzeichnis PFAD\n"
        "           xml    die XML-Elemente aller Pläne in die Datei PFAD\n"
        "           lines  eine Zeile je belegter Stunde in die Datei PFAD\n"
        "           dump   die Diagnoseausgabe aller Pläne in die Datei PFAD\n"
        "           ical   eine iCalendar-Datei je Plan in das Verzeichnis PFAD\n"
        "  show     zeigt den Stundenplan einer Klasse, eines Lehrers oder eines Raums im\n"
        "           Planfenster (Strg+Klick auf eine Stunde: Plan des Partners); mit --png\n"
        "           wird das Fenster ohne Bildschirm in die PNG-Datei AUSGABE gezeichnet\n"
        "  print    druckt Stundenpläne in die PDF-Datei AUSGABE, einen Plan je Seite (A4 quer),\n"
        "           aufgebaut wie das Planfenster; mit --all alle Pläne der Art in Kürzelfolge\n"
        "  info, list, export, show und print lesen die Plandatei nur; sie darf schreibgeschützt sein.\n"
        "\n"
        "  --number N       Nummer am Ende jeder Zeile (lines, ohne: 0)\n"
        "  --ini DATEI      Einstellungsdatei (export, print; ohne: die Voreinstellungen)\n"
        "  --from DATUM     erste Woche des Kalenders (ical, JJJJ-MM-TT; ohne: diese Woche)\n"
        "  --until DATUM    letzter Tag des Kalenders (ical; ohne: 31. Juli des Schuljahres)\n"
        "  --variant N      Planvariante 1 oder 2 (print; ohne: die Variante des Planfensters)\n"
        "  --overwrite      vorhandene Ausgabedateien überschreiben (ohne: nichts wird\n"
        "                   überschrieben; die Plandatei selbst wird nie überschrieben)\n"
        "  --help           diese Hilfe\n"
        "\n"
        "Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n");
}

namespace {

// The parsed call: the job word, the plan file path, the options, the output streams and the run's
// context. The accessors only forward to Options.
struct TArgs {
    QString Job, File;
    TCommandLine Options;
    TCommandStreams Io;
    // The plan context of this run; set before any job starts.
    TPlanContext* Context = nullptr;
    TPlanContext& Plan() const { return *Context; }
    bool Help() const { return Options.Help(); }
    bool Has(const QString& name) const { return Options.Has(name); }
    QString Value(const QString& name) const { return Options.Value(name); }
};

// Registers every option that takes a value and the two flags, parses the call and then checks the
// two free arguments. Example: "plan info a.wpl" gives Job "info" and File "a.wpl"; "plan foo
// a.wpl" is refused with the list of jobs, and "plan info" is refused because the plan file is
// missing.
TArgs parseArgs(int argc, char** argv) {
    TArgs a;
    for (const char* name : {"--kind", "--name", "--format", "--out", "--number", "--ini", "--from", "--until", "--class",
                             "--teacher", "--room", "--png", "--pdf", "--variant"})
        a.Options.AddOption(QLatin1String(name));
    a.Options.AddFlag(QStringLiteral("--all")).AddFlag(QStringLiteral("--overwrite")).AllowArguments(2);
    a.Options.Parse(argc, argv, 1);
    // With --help nothing else is checked, so help works without a job or a file.
    if (a.Help()) return a;
    const QStringList& positional = a.Options.Arguments();
    if (positional.isEmpty()) throw EUsageError(QStringLiteral("Es fehlt, was getan werden soll (new, info, list, export, show, print)."));
    a.Job = positional[0];
    static const QStringList jobs{QStringLiteral("new"), QStringLiteral("info"), QStringLiteral("list"), QStringLiteral("export"),
                                  QStringLiteral("show"), QStringLiteral("print")};
    if (!jobs.contains(a.Job))
        throw EUsageError(QStringLiteral("Unbekannter Auftrag \"%1\" (new, info, list, export, show oder print).").arg(a.Job));
    if (positional.size() < 2) throw EUsageError(QStringLiteral("Die Plandatei fehlt."));
    a.File = positional[1];
    return a;
}

// Looks the kind up case-insensitively, so "KLASSE" gives kla. With plansOnly set, every kind
// ordered after rau is refused, and the message names lehrer, klasse and raum as the kinds that
// pass this test. Unknown words are refused in both modes, each with the list it accepts.
TKueart kindOf(const QString& name, bool plansOnly) {
    static const QMap<QString, TKueart> kinds{{QStringLiteral("lehrer"), leh},   {QStringLiteral("klasse"), kla},
                                              {QStringLiteral("raum"), rau},     {QStringLiteral("fach"), fac},
                                              {QStringLiteral("kopplung"), kop}, {QStringLiteral("abteilung"), abt},
                                              {QStringLiteral("raumgruppe"), raq}};
    const auto it = kinds.find(name.toLower());
    if (it == kinds.end() || (plansOnly && *it > rau))
        throw Exception(plansOnly ? QStringLiteral("Unbekannte Planart \"%1\": --kind muss lehrer, klasse oder raum sein.").arg(name)
                                  : QStringLiteral("Unbekannte Kürzelart \"%1\": --kind muss lehrer, klasse, raum, fach, "
                                                   "kopplung, abteilung oder raumgruppe sein.").arg(name));
    return *it;
}


// Opens the plan file as the context's file, only to read it, and reads its abbreviations.
void openPlan(TPlanContext& ctx, const QString& file) {
    const QFileInfo info(file);
    struct stat st{};
    // stat gives the errno that tells the failures apart, before TWplFile is asked to open
    // anything.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) {
        // Only a missing entry is "not there"; a folder on the way that may not be
        // entered, a name too long or a loop of links each have their own reason.
        const int error = errno;
        if (error == ENOENT) throw EInOutError(QStringLiteral("Die Plandatei %1 gibt es nicht.").arg(file));
        if (error == EACCES)
            throw EInOutError(QStringLiteral("Die Plandatei %1 kann nicht geöffnet werden: %2 (für einen der Ordner auf dem Weg zu ihr); "
                                             "bitte die Rechte der Ordner prüfen oder die Datei an einen zugänglichen Ort kopieren.")
                                  .arg(file, SysErrorMessage(error)));
        throw EInOutError(QStringLiteral("Die Plandatei %1 kann nicht geöffnet werden: %2").arg(file, SysErrorMessage(error)));
    }
    // The directory test comes first; a directory would otherwise get the more general "not a
    // regular file" message below.
    if (info.isDir()) throw EInOutError(QStringLiteral("%1 ist ein Verzeichnis, keine Plandatei.").arg(file));
    // A pipe or device would block or never end.
    if (!info.isFile()) throw EInOutError(QStringLiteral("%1 ist keine gewöhnliche Datei und damit keine Plandatei.").arg(file));
    // Opened read-only, so info, list, export, show and print also work on a write-protected plan
    // file. Only TOpenError::None lets the function go on.
    auto plan = std::make_unique<TWplFile>(ctx, file, TWplFile::OpenForReading);
    switch (plan->OpenError()) {
    case TWplFile::TOpenError::None: break;
    case TWplFile::TOpenError::System:
        throw EInOutError(QStringLiteral("Die Plandatei %1 kann nicht geöffnet werden: %2").arg(file, plan->ErrorText()));
    case TWplFile::TOpenError::OldVersion:
        throw EInOutError(QStringLiteral("Die Plandatei %1 hat die Version %2; gelesen werden die Versionen %3 bis %4.")
                              .arg(file, QString::number(plan->FileVersion()), QString::number(FirstOpenableVersion),
                                   QString::number(CurrentPlanVersion)));
    case TWplFile::TOpenError::UnknownVersion:
        throw EInOutError(QStringLiteral("Die Plandatei %1 kann nicht gelesen werden: Sie hat eine unbekannte Version oder ist beschädigt.").arg(file));
    }
    // The context takes the file only after it opened without error; the abbreviations are read
    // right away, before any job looks a name up.
    ctx.SetFile(std::move(plan));
    LoadAllKuerzel(ctx);
}

// An output file may replace an existing file only when asked to, and never the plan file.
void checkOutputFile(const QString& out, const QString& planFile, bool overwrite, bool textOutput) {
    // Standard output is exempt from the same-file test. The refusal text comes from SafeFile, and
    // an empty text means the path may be written.
    if (!SafeFile::isStandardOutput(out) && SafeFile::sameFile(out, planFile))
        throw EInOutError(QStringLiteral("Die Ausgabedatei %1 ist die Plandatei %2 selbst; sie wird nicht überschrieben.").arg(out, planFile));
    const QString refusal = SafeFile::outputRefusal(out, overwrite, textOutput);
    if (!refusal.isEmpty()) throw EInOutError(refusal);
}

// The settings of --ini, else the defaults.
void loadSettings(const TArgs& a) {
    // The options are reset first, so each run starts from the defaults. An --ini path must name
    // an existing file, and it is stored as an absolute path.
    a.Plan().ResetOptions();
    if (a.Has(QStringLiteral("--ini"))) {
        const QString ini = a.Value(QStringLiteral("--ini"));
        if (!QFileInfo(ini).isFile()) throw EInOutError(QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(ini));
        a.Plan().Options().SetInifilename(QFileInfo(ini).absoluteFilePath());
    }
}

// The plan named by --class, --teacher or --room; nullptr when none of them is given.
struct TChoice { const char* Option; TKueart Art; const char* Missing; };
// Counts how many of the three options are given. More than one is a wrong call; none gives
// nullptr, and the caller decides what that means: show requires one, while print also accepts
// --kind with --all. The table is static, so the returned pointer stays valid after the call.
const TChoice* chosenPlan(const TArgs& a, const QString& oneOf) {
    static const TChoice choices[] = {{"--class", kla, "Die Plandatei %1 hat keine Klasse mit dem Kürzel \"%2\"."},
                                      {"--teacher", leh, "Die Plandatei %1 hat keinen Lehrer mit dem Kürzel \"%2\"."},
                                      {"--room", rau, "Die Plandatei %1 hat keinen Raum mit dem Kürzel \"%2\"."}};
    const TChoice* chosen = nullptr;
    int given = 0;
    for (const TChoice& c : choices)
        if (a.Has(QLatin1String(c.Option))) {
            chosen = &c;
            ++given;
        }
    if (given > 1) throw EUsageError(QStringLiteral("Genau eine der Optionen %1 ist anzugeben.").arg(oneOf));
    return chosen;
}

QList<int> catalogue(const TPlanContext& ctx, TKueart k) {
    QList<int> order;
    // Follows the chain of abbreviations from FirstKuerzel through NextKuerzel until it reaches a
    // free entry. The cap of KueRecords(k) entries ends the loop even when the chain never reaches
    // a free entry.
    for (int i = FirstKuerzel(ctx, k); !IsFreeKuerzel(ctx, i) && order.size() < KueRecords(k); i = NextKuerzel(ctx, i)) order << i;
    return order;
}

int jobNew(const TArgs& a) {
    // Any existing entry counts, including a directory, so jobNew never replaces anything.
    if (SafeFile::entryExists(a.File)) throw EInOutError(QStringLiteral("Die Datei %1 besteht bereits.").arg(a.File));
    // Created beside and renamed: an interrupted run leaves no file that looks like a plan file.
    CreatePlanFile(a.Plan(), a.File);
    PrintLine(a.Io.Out, QStringLiteral("Plandatei %1 angelegt.").arg(a.File));
    return 0;
}

int jobInfo(const TArgs& a) {
    TPlanContext& ctx = a.Plan();
    openPlan(ctx, a.File);
    TWplFile* f = ctx.File();
    // The comment and school form lines come from the options, so these are read from the file
    // before Options() is used.
    f->ReadOptions();
    const TVeltraplanOptions& o = ctx.Options();
    const TSchulDaten& s = f->Schuldaten();
    QStringList out;
    out << QStringLiteral("Version: %1").arg(f->FileVersion())
        << QStringLiteral("Signatur: %1").arg(QString::fromLatin1(f->Header().signature()))
        << QStringLiteral("Freigabe: %1").arg(f->FileDate())
        << QStringLiteral("Erstellt: %1").arg(f->CreateTime())
        << QStringLiteral("Schulnummer: %1").arg(s.Schulnummer)
        << QStringLiteral("Schule: %1").arg(PlanPrint::SchoolName(s))
        << QStringLiteral("Anschrift: %1, %2 %3").arg(s.Strasse, s.Plz, s.Ort)
        << QStringLiteral("Schuljahr: %1, Abschnitt %2 von %3").arg(s.Jahr).arg(s.Abschnitt).arg(s.AnzAbschnitte)
        << QStringLiteral("Kommentar: %1").arg(o.kommentar)
        << QStringLiteral("Schulform: %1").arg(o.Schulform);
    // One "name: count" line for each of the StoredKueArten kinds, in the order of the enum.
    for (int k = 0; k < StoredKueArten; ++k) out << QStringLiteral("%1: %2").arg(KueArtName(TKueart(k))).arg(ctx.KueCount[size_t(k)]);
    PrintLine(a.Io.Out, out.join(QLatin1Char('\n')));
    return 0;
}

int jobList(const TArgs& a) {
    a.Options.Require({QStringLiteral("--kind")});
    const TKueart k = kindOf(a.Value(QStringLiteral("--kind")), false);
    openPlan(a.Plan(), a.File);
    QStringList names;
    // Names are printed without the blanks around them.
    for (int i : catalogue(a.Plan(), k)) names << KuerzelName(a.Plan(), i).trimmed();
    // An empty kind prints nothing at all rather than an empty line.
    if (!names.isEmpty()) PrintLine(a.Io.Out, names.join(QLatin1Char('\n')));
    return 0;
}

// Every argument is checked before the plan file is opened, so a wrong call never touches the
// file.
int jobExport(const TArgs& a) {
    a.Options.Require({QStringLiteral("--kind"), QStringLiteral("--format"), QStringLiteral("--out")});
    const bool byName = a.Has(QStringLiteral("--name"));
    // Both options together and neither of them are refused alike.
    if (byName == a.Has(QStringLiteral("--all"))) throw EUsageError(QStringLiteral("Genau eine der Optionen --name und --all ist anzugeben."));
    const TKueart k = kindOf(a.Value(QStringLiteral("--kind")), true);
    const QString format = a.Value(QStringLiteral("--format")).toLower();
    static const QStringList formats{QStringLiteral("html"), QStringLiteral("xml"), QStringLiteral("lines"),
                                     QStringLiteral("dump"), QStringLiteral("ical")};
    if (!formats.contains(format))
        throw EUsageError(QStringLiteral("Unbekanntes Format \"%1\": --format muss html, xml, lines, dump oder ical sein.").arg(format));
    int number = 0;
    if (a.Has(QStringLiteral("--number"))) {
        bool ok = false;
        // toInt reports failure through ok, so "7" gives 7 while "7a" or an empty value is
        // refused.
        number = a.Value(QStringLiteral("--number")).toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("\"%1\" ist keine ganze Zahl: --number erwartet eine ganze Zahl.")
                                    .arg(a.Value(QStringLiteral("--number"))));
    }
    TCalendarRange range;
    // Dates are read only for ical. They must be ISO dates, and each one is stored in the field
    // that its option names.
    if (format == QStringLiteral("ical")) {
        for (const char* o : {"--from", "--until"}) {
            if (!a.Has(QLatin1String(o))) continue;
            const QDate d = QDate::fromString(a.Value(QLatin1String(o)), Qt::ISODate);
            if (!d.isValid())
                throw EConvertError(QStringLiteral("\"%1\" ist kein Datum: %2 erwartet ein Datum JJJJ-MM-TT.")
                                        .arg(a.Value(QLatin1String(o)), QLatin1String(o)));
            (qstrcmp(o, "--from") == 0 ? range.From : range.Until) = d;
        }
        // DefaultCalendarRange fills in whichever bound was not given; only after that is the
        // order checked. For example, --until a day before --from is refused before the plan file
        // is opened.
        range = DefaultCalendarRange(range);
        if (range.Until < range.From)
            throw Exception(QStringLiteral("--until (%1) liegt vor --from (%2).")
                                .arg(range.Until.toString(Qt::ISODate), range.From.toString(Qt::ISODate)));
    }
    const QString out = a.Value(QStringLiteral("--out"));

    TPlanContext& ctx = a.Plan();
    // The settings are loaded before the file is opened, so the writers see the --ini values or
    // the defaults.
    loadSettings(a);
    openPlan(ctx, a.File);
    QList<int> chosen;
    if (byName) {
        const QString name = a.Value(QStringLiteral("--name"));
        const int i = FindKuerzel(ctx, k, name.trimmed());
        // Both a 0 result and a free entry count as "not found".
        if (i == 0 || IsFreeKuerzel(ctx, i))
            throw EInOutError(QStringLiteral("Das Kürzel \"%1\" (%2) gibt es in der Plandatei nicht.").arg(name, KueArtName(k)));
        chosen << i;
    } else {
        chosen = catalogue(ctx, k);
    }
    // Export always loads variant 1, and the loaded plan is given its own index before it goes to
    // the writers.
    auto load = [&ctx, k](int i) {
        TStdPlan p;
        ctx.CurrentVariant = 1;
        p.Load(ctx, k, i);
        p.Kuerzel = int16_t(i);
        return p;
    };

    if (format == QStringLiteral("html") || format == QStringLiteral("ical")) {
        const QFileInfo dir(out);
        if (dir.exists() && !dir.isDir()) throw EInOutError(QStringLiteral("Das Ausgabeverzeichnis %1 ist kein Verzeichnis.").arg(out));
        // errno is cleared first, so a mkpath failure that sets no errno is reported as
        // "unbekannter Fehler" rather than with an error left over from earlier.
        errno = 0;
        if (!dir.exists() && !QDir().mkpath(out)) {
            const int error = errno;
            throw EInOutError(QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden: %2")
                                  .arg(out, error != 0 ? SysErrorMessage(error) : QStringLiteral("unbekannter Fehler")));
        }
        // Every name is checked before the first file is written. Two plans whose
        // names give the same file name ("5.a" and "5/a": 5_a.html) would leave
        // only the second page: the export is refused.
        QStringList targets;
        QHash<QString, int> planOfTarget;
        for (int i : chosen) {
            TStdPlan p;
            p.Kuerzel = int16_t(i);
            // Only Kuerzel is set, which is enough to work out the target name, so the collision
            // check loads no plans.
            const QString target = format == QStringLiteral("html") ? p.HtmlFileName(ctx, out) : CalendarFileName(ctx, p, out);
            if (const auto first = planOfTarget.constFind(target); first != planOfTarget.cend())
                throw EInOutError(QStringLiteral("Die Pläne \"%1\" und \"%2\" ergäben dieselbe Datei %3; es wurde nichts geschrieben. "
                                                 "Bitte eines der Kürzel ändern oder die Pläne einzeln mit --name in "
                                                 "verschiedene Verzeichnisse exportieren.")
                                      .arg(KuerzelName(ctx, *first).trimmed(), KuerzelName(ctx, i).trimmed(), target));
            planOfTarget.insert(target, i);
            targets << target;
            // Each target passes the output check inside this loop, so a refused file stops the
            // export before the first page is written.
            checkOutputFile(target, a.File, a.Has(QStringLiteral("--overwrite")), false);
        }
        SafeFile::removeLeftovers(targets);
        // The pages are made durable together, then renamed: a failure leaves every page as it was.
        SafeFileBatch pages;
        for (int i : chosen) {
            TStdPlan p = load(i);
            if (format == QStringLiteral("html")) p.ExportToHTML(ctx, out, &pages);
            else WritePlanCalendar(ctx, p, range, out, &pages);
        }
        // A failed commit raises the batch's own error text.
        if (!pages.commit()) throw EInOutError(pages.errorString());
        return 0;
    }
    // One file: it appears under its name only once every plan is in it.
    checkOutputFile(out, a.File, a.Has(QStringLiteral("--overwrite")), true);
    SafeFile::removeLeftovers({out});
    TTextFile text(out);
    for (int i : chosen) {
        TStdPlan p = load(i);
        if (format == QStringLiteral("xml")) p.ExportToXML(ctx, text, 0);
        else if (format == QStringLiteral("lines")) p.SaveToFile(ctx, text, number);
        else p.Dump(ctx, text);
    }
    // The file is closed only after every chosen plan has been written into it.
    text.CloseFile();
    return 0;
}
// Checks the call, the GUI application and the display, then the PNG target, and only then opens
// the plan file and checks that the name exists.
int jobShow(const TArgs& a) {
    const QString oneOf = QStringLiteral("--class, --teacher und --room");
    const TChoice* chosen = chosenPlan(a, oneOf);
    if (!chosen) throw EUsageError(QStringLiteral("Genau eine der Optionen %1 ist anzugeben.").arg(oneOf));
    const QString name = a.Value(QLatin1String(chosen->Option));
    const bool toPng = a.Has(QStringLiteral("--png"));
    const QString png = a.Value(QStringLiteral("--png"));
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("Das Planfenster braucht eine Anwendung mit Benutzeroberfläche."));
    if (!toPng && QGuiApplication::platformName() == QStringLiteral("offscreen"))
        // The same code as the window of the host without a display.
        throw ECommandFailed(QStringLiteral("Das Planfenster braucht einen Bildschirm; ohne Bildschirm zeichnet --png DATEI es in eine PNG-Datei."), 2);
    // With --png the target is checked before the plan file is opened.
    if (toPng) checkOutputFile(png, a.File, a.Has(QStringLiteral("--overwrite")), false);
    openPlan(a.Plan(), a.File);
    if (!KuerzelExists(a.Plan(), chosen->Art, name)) throw Exception(QString::fromUtf8(chosen->Missing).arg(a.File, name));

    TPlanAnzeige anzeige(a.Plan(), ModuleFileName());
    anzeige.LastPlanDatei = a.File;
    // The display object is told that this file is already loaded, and then it is asked to show
    // the plan.
    anzeige.PlanLoaded = true;
    anzeige.ShowPlan(chosen->Art, name);
    // The window is looked up by kind after ShowPlan; a missing window ends the job with an error.
    TPlanDlg* window = anzeige.PlanListe().Lookup(chosen->Art);
    if (!window) throw Exception(QStringLiteral("Das Planfenster konnte nicht geöffnet werden."));
    if (toPng) {
        // Pending events are handled first, so the grab is taken after the window has been laid
        // out and painted.
        QCoreApplication::processEvents();
        const QPixmap picture = window->grab();
        SafeFile out(png);
        // The steps stop at the first one that fails, and the error text comes from the SafeFile.
        if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit())
            throw EInOutError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(png, out.systemErrorText()));
        PrintLine(a.Io.Out, QStringLiteral("Planfenster nach %1 gezeichnet.").arg(png));
        return 0;
    }
    // The windows stay until the user has closed every one of them.
    QEventLoop loop;
    QTimer poll;
    // Every 200 ms the timer checks each window in the plan list; as long as any of them is
    // visible the loop keeps running. For example, with two windows open and one closed, the loop
    // goes on until the second one closes too.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        for (int i = 0; i < anzeige.PlanListe().Count(); ++i)
            if (anzeige.PlanListe().Item(i).Plan->isVisible()) return;
        loop.quit();
    });
    poll.start(200);
    loop.exec();
    return 0;
}
// Two forms are accepted: exactly one of --class, --teacher or --room without --all or --kind, or
// --kind together with --all. Given --all or --kind on its own, the message says the two belong
// together; given nothing, it lists the choices.
int jobPrint(const TArgs& a) {
    const QString oneOf = QStringLiteral("--class, --teacher, --room und --kind mit --all");
    const TChoice* chosen = chosenPlan(a, oneOf);
    const bool all = a.Has(QStringLiteral("--all")), byKind = a.Has(QStringLiteral("--kind"));
    if (chosen && (all || byKind)) throw EUsageError(QStringLiteral("Genau eine der Optionen %1 ist anzugeben.").arg(oneOf));
    if (!chosen && !(all && byKind)) {
        if (all != byKind) throw EUsageError(QStringLiteral("--kind und --all gehören zusammen: --kind ART --all druckt alle Pläne der Art."));
        throw EUsageError(QStringLiteral("Genau eine der Optionen %1 ist anzugeben.").arg(oneOf));
    }
    a.Options.Require({QStringLiteral("--pdf")});
    const TKueart art = chosen ? chosen->Art : kindOf(a.Value(QStringLiteral("--kind")), true);
    // 0 leaves the variant to the plan window. The comparison is on the text, so only "1" and "2"
    // pass and "01" is refused.
    int variant = 0;
    if (a.Has(QStringLiteral("--variant"))) {
        const QString v = a.Value(QStringLiteral("--variant"));
        if (v != QStringLiteral("1") && v != QStringLiteral("2"))
            throw EConvertError(QStringLiteral("Unbekannte Planvariante \"%1\": --variant muss 1 oder 2 sein.").arg(v));
        variant = v.toInt();
    }
    // Unlike show, a QGuiApplication is enough here.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("Das Drucken braucht eine Anwendung mit Benutzeroberfläche."));
    const QString pdf = a.Value(QStringLiteral("--pdf"));
    checkOutputFile(pdf, a.File, a.Has(QStringLiteral("--overwrite")), false);
    TPlanContext& ctx = a.Plan();
    loadSettings(a);
    openPlan(ctx, a.File);
    QList<int> chosenPlans;
    if (chosen) {
        const QString name = a.Value(QLatin1String(chosen->Option));
        if (!KuerzelExists(ctx, art, name)) throw Exception(QString::fromUtf8(chosen->Missing).arg(a.File, name));
        // The plan window's look-up: the exact name, else the name with blanks around it ignored.
        const int exact = FindKuerzel(ctx, art, name);
        // FindKuerzel giving KueFirst[art] is taken as "not found", and the plan window's tolerant
        // look-up is used instead.
        chosenPlans << (exact != KueFirst[art] ? exact : PlanView::LocateKuerzel(ctx, art, name));
    } else {
        chosenPlans = catalogue(ctx, art);
        // An empty kind is an error, so no PDF without pages is written.
        if (chosenPlans.isEmpty())
            throw Exception(QStringLiteral("In der Plandatei %1 gibt es keine %2; es wurde nichts gedruckt.").arg(a.File, PlanPrint::KindPlural(art)));
    }
    QList<PlanPrint::TPage> pages;
    for (int i : chosenPlans) pages << PlanPrint::LoadPage(ctx, i, variant);
    // The document is dated with today's date from PlanUtils::now().
    ReportRenderer::WritePdf(PlanPrint::Document(ctx, pages, PlanUtils::now().date()), pdf);
    // Singular for one page, plural for any other count.
    PrintLine(a.Io.Out, pages.size() == 1 ? QStringLiteral("1 Stundenplan nach %1 gedruckt.").arg(pdf)
                                        : QStringLiteral("%1 Stundenpläne nach %2 gedruckt.").arg(pages.size()).arg(pdf));
    return 0;
}
}  // namespace

int RunHoraviaCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
    // The usage text goes to the runner, and Single runs the lambda with the output streams given
    // here.
    return TCommandRunner(HoraviaCommandUsage())
        .Single([](int n, char** args, const TCommandStreams& io) {
            // The command's own plan context: the layer's messages go to the error
            // stream, and its plan file is closed when the job ends, however it ends.
            TPlanContext context;
            context.OnMessage = [&io](const QString& text) { PrintLine(io.Err, text); };
            TArgs a = parseArgs(n, args);
            a.Io = io;
            a.Context = &context;
            if (a.Job == QStringLiteral("new")) return jobNew(a);
            if (a.Job == QStringLiteral("info")) return jobInfo(a);
            if (a.Job == QStringLiteral("list")) return jobList(a);
            if (a.Job == QStringLiteral("export")) return jobExport(a);
            if (a.Job == QStringLiteral("print")) return jobPrint(a);
            // Any other job goes to jobShow; parseArgs has already refused names outside the six
            // jobs.
            return jobShow(a);
        })
        .Run(argc, argv, {out, err});
}

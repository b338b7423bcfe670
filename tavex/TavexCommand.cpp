/*
 * Runs the EQ10 export from the command line. RunTavexCommand hands the "export" subcommand to a
 * lambda that parses the options, requires --db and --out, and calls runExport. runExport repeats
 * the dialog's Export steps in the same order. The output directory and an existing file are
 * checked before any exporter is built, and a failure there is printed and gives exit 1. After
 * that, the school number, status, section and grade levels are resolved against what the database
 * offers, and the conversions and checks raise EConvertError instead of returning.
 */
#include "TavexCommand.h"
#include "CommandLine.h"
#include "Console.h"

#include "EQ10Export.h"
#include "Exceptions.h"
#include "SafeFile.h"

#include <QFileInfo>
#include <QStringList>

// The defaults stated here are the ones runExport applies: Aktiv, the last section of the current
// school year, and level 10, or 04 at Schulform 25.
QString TavexCommandUsage() {
    return QStringLiteral(
        "Aufruf: veltra eq10 export --db VERBINDUNG --out VERZEICHNIS [OPTIONEN]\n"
        "\n"
        "Schreibt die Datei EQ10Export.txt mit den Prüfungsfächern und Noten der\n"
        "ausgewählten Schüler in das Ausgabeverzeichnis, wie der Knopf \"Export\"\n"
        "des Dialogs EQ10/RK-Export.\n"
        "\n"
        "  --db VERBINDUNG      Verbindungszeichenfolge der Datenbank, z.B. \"Data Source=/pfad/schule.db\"\n"
        "  --school N           Schulnummer (SchulnrEigner); 0 oder ohne: keine Einschränkung\n"
        "  --section ABSCHNITT  Schuljahr und Abschnitt wie in der Liste des Dialogs, z.B. \"2023/24.2\":\n"
        "                       vierstelliges Jahr, \"/\", die zwei letzten Ziffern des Folgejahres,\n"
        "                       \".\" und der Abschnitt von 1 bis zur Zahl der Abschnitte der Schule\n"
        "                       (ohne: der letzte Abschnitt des aktuellen Schuljahres)\n"
        "  --status STATUS      Aktiv, Abgänger oder Abschlüsse (ohne: Aktiv)\n"
        "  --grades LISTE       ASD-Jahrgänge der Schule, durch Komma getrennt, z.B. 10,EF\n"
        "                       (ohne: 10, an Schulen mit Schulform 25: 04)\n"
        "  --out VERZEICHNIS    Ausgabeverzeichnis; es muss bestehen (eine Datei wird abgelehnt)\n"
        "  --diagnostic         Diagnoseausgabe: Name und Vorname am Ende jeder Zeile\n"
        "  --overwrite          eine vorhandene Datei ohne Rückfrage überschreiben\n"
        "  --help               diese Hilfe\n"
        "\n"
        "Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n");
}

namespace {

// Six options take one value each; --diagnostic and --overwrite are flags without a value.
TCommandLine exportOptions() {
    TCommandLine opts;
    for (const char* name : {"--db", "--school", "--section", "--status", "--grades", "--out"})
        opts.AddOption(QLatin1String(name));
    opts.AddFlag(QStringLiteral("--diagnostic")).AddFlag(QStringLiteral("--overwrite"));
    return opts;
}

// A wrong value is an error of the run (exit 1), not of the call.
int schoolNumber(const TCommandLine& opts) {
    // Without --school nothing is restricted by SchulnrEigner, the same as passing 0.
    if (!opts.Has(QStringLiteral("--school"))) return 0;
    const QString text = opts.Value(QStringLiteral("--school"));
    bool ok = false;
    const int number = text.toInt(&ok);
    // toInt fails on text such as "12a" or a blank value, so a mistyped number raises instead of
    // silently becoming 0.
    if (!ok) throw EConvertError(QStringLiteral("Die Schulnummer \"%1\" ist keine Zahl.").arg(text));
    return number;
}

// The steps of the dialog's Export button, with the question answered by --overwrite.
int runExport(const TCommandLine& opts, std::FILE* out, std::FILE* err) {
    const QString dir = opts.Value(QStringLiteral("--out"));
    const QString dirError = OutputDirectoryError(dir);
    if (!dirError.isEmpty()) {
        PrintLine(err, dirError);
        return 1;
    }
    const QString fileName = ExportFileName(dir);
    // With --overwrite an existing file is accepted; without it the refusal is printed where the
    // dialog would ask.
    const QString refusal = SafeFile::outputRefusal(fileName, opts.Has(QStringLiteral("--overwrite")), false);
    if (!refusal.isEmpty()) {
        PrintLine(err, refusal);
        return 1;
    }

    // schoolNumber may throw here, before the exporter exists; CheckSchulnr then rejects a number
    // other than 0 that has no EigeneSchule row.
    TEQ10Export exporter(opts.Value(QStringLiteral("--db")), schoolNumber(opts));
    exporter.CheckSchulnr();
    TEQ10Selection sel;
    sel.Schulform = exporter.ReadSchulform();
    // StatusCode compares exactly, so "aktiv" gives kStatusUnknown, which WriteExportFile refuses
    // before reading or writing anything.
    sel.Status = StatusCode(opts.Value(QStringLiteral("--status"), QStringLiteral("Aktiv")));
    // The same sections and levels the dialog offers, and nothing else.
    int year = 0;
    // Example: with current year 2023 and 2 sections, the default text is 2023/24.2 and is
    // accepted, while a typed 2023/24.3 or 2023/24 raises EConvertError.
    const int sections = exporter.ReadSections(year);
    ParseSectionListText(opts.Value(QStringLiteral("--section"), SchuljahrText(year, sections)), sections,
                   sel.Schuljahr, sel.Abschnitt);
    const QStringList known = exporter.ReadJahrgaenge();
    if (opts.Has(QStringLiteral("--grades"))) {
        sel.Jahrgang = SplitJahrgaenge(opts.Value(QStringLiteral("--grades")));
        CheckJahrgaenge(sel.Jahrgang, known);
    } else {
        // Uses the same preset as the dialog, and only if the school has that level; otherwise the
        // list stays empty and WriteExportFile refuses it.
        const QString preset = sel.Schulform == QStringLiteral("25") ? QStringLiteral("04") : QStringLiteral("10");
        for (const QString& level : known)
            if (level == preset) sel.Jahrgang << level;
    }
    sel.Debug = opts.Has(QStringLiteral("--diagnostic"));
    // No progress callback is passed, so the console shows only the result line.
    const int count = exporter.WriteExportFile(fileName, sel);
    PrintLine(out, ExportResultText(count, fileName));
    return 0;
}
}  // namespace

int RunTavexCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
    return TCommandRunner(TavexCommandUsage())
        .Add(QStringLiteral("export"),
             [](int n, char** args, const TCommandStreams& io) {
                 TCommandLine opts = exportOptions();
                 // Options are read from argument index 2 on.
                 opts.Parse(n, args, 2);
                 opts.Require({QStringLiteral("--db"), QStringLiteral("--out")});
                 return runExport(opts, io.Out, io.Err);
             })
        .Run(argc, argv, {out, err});
}

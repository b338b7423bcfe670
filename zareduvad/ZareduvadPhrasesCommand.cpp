/*
 * Writes one school's phrase table to a file without opening a window, as the `conference phrases`
 * subcommand. RunPhrasesCommand hands the arguments to TCommandRunner, which runs parseArgs and
 * then run. parseArgs checks that all four options are present and that the format is known, and
 * throws EUsageError otherwise. run then checks the school number and the output path, opens the
 * host database through a TKonferenz, loads the phrases and writes them as txt or csv. Every later
 * failure becomes a TValueError that carries the message the user sees.
 */
#include "ZareduvadPhrasesCommand.h"

#include "CommandLine.h"
#include "KonfOutput.h"
#include "Console.h"
#include "Exceptions.h"
#include "FloskelExport.h"
#include "Konferenz.h"
#include "SafeFile.h"

#include <QFileInfo>
#include <QMap>

QString PhrasesCommandUsage() {
    return QStringLiteral(
        "Aufruf: veltra conference phrases --db VERBINDUNG --school N --format txt|csv --out DATEI [--overwrite]\n"
        "\n"
        "Schreibt die Floskeltabelle einer Schule wie der Dialog \"Floskeln bearbeiten\" sie\n"
        "exportiert (Windows-1252, Zeilenende CR LF).\n"
        "\n"
        "  --db VERBINDUNG   Verbindungszeichenfolge der Host-Datenbank\n"
        "  --school N        Schulnummer (SchulnrEigner)\n"
        "  --format txt|csv  txt: Floskeldatei, je Zeile \"#Kürzel=Text\";\n"
        "                    csv: Tabelle mit den Spalten Schlüssel und Text, getrennt durch \";\"\n"
        "  --out DATEI       Ausgabedatei\n"
        "  --overwrite       eine vorhandene Ausgabedatei ersetzen\n"
        "  --help            diese Hilfe\n"
        "\n"
        "Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n");
}

namespace {
// A value the user gave that cannot be used: its message, exit code 1.
using TValueError = ECommandFailed;

struct TPhrasesArgs {
    QMap<QString, QString> Values;
    bool Overwrite = false;
};

// All four options are required and checked together by Require; "--overwrite" is the only flag.
TPhrasesArgs parseArgs(int argc, char** argv) {
    const QStringList options{QStringLiteral("--db"), QStringLiteral("--school"), QStringLiteral("--format"),
                              QStringLiteral("--out")};
    TCommandLine cl;
    for (const QString& o : options) cl.AddOption(o);
    cl.AddFlag(QStringLiteral("--overwrite"));
    // Parsing starts at index 2 because argv[0] and argv[1] are "conference" and "phrases".
    cl.Parse(argc, argv, 2);
    cl.Require(options);
    TPhrasesArgs a;
    for (const QString& o : options) a.Values.insert(o, cl.Value(o));
    a.Overwrite = cl.Has(QStringLiteral("--overwrite"));
    // The format is checked here and not in run, so a wrong value such as "xlsx" counts as a wrong
    // call, like a missing option, rather than a failed run.
    const QString format = a.Values.value(QStringLiteral("--format"));
    if (format != QStringLiteral("txt") && format != QStringLiteral("csv"))
        throw EUsageError(QStringLiteral("Unbekanntes Format \"%1\" (txt oder csv).").arg(format));
    return a;
}

// Every check that fails throws before anything is written. The order is: school number, output
// path, opening the database, loading, writing.
int run(const TPhrasesArgs& a, std::FILE* err) {
    bool ok = false;
    const QString schoolText = a.Values.value(QStringLiteral("--school"));
    // The number must parse whole: "12" gives 12, while "12a" or "" leaves ok false and ends the
    // run.
    const int school = schoolText.toInt(&ok);
    if (!ok) throw TValueError{QStringLiteral("Die Schulnummer \"%1\" ist keine Zahl.").arg(schoolText)};
    const QString db = a.Values.value(QStringLiteral("--db"));
    const QString out = a.Values.value(QStringLiteral("--out"));
    // The output path is refused before the database is opened, so a bad target costs no
    // connection. The database string goes along, so the output cannot be the database itself.
    const QString refusal = OutputRefusal(out, {db}, a.Overwrite, true);
    if (!refusal.isEmpty()) throw TValueError{refusal};

    // The conference reads the table exactly as for its phrase editor.
    TKonferenz k(db, QString(), QString(), school);
    // Both callbacks collect into the same list, so any message or notice raised while loading
    // counts as a failure of the whole command.
    QStringList failures;
    k.OnMessage = [&failures](const QString& text) { failures << text; };
    k.OnInfo = [&failures](const QString& text) { failures << text; };
    try {
        k.dm().conVeltra.Open(db);
    } catch (const Exception& e) {
        throw TValueError{QStringLiteral("Die Floskeln der Schule %1 können nicht gelesen werden.\n").arg(school) + e.Message()};
    }
    // LoadFloskeln reports problems only through the callbacks above, so the list is checked right
    // after it.
    k.LoadFloskeln();
    if (!failures.isEmpty())
        throw TValueError{QStringLiteral("Die Floskeln der Schule %1 können nicht gelesen werden.\n").arg(school) +
                          failures.join(QLatin1Char('\n'))};
    const QList<TFloskel> floskeln = k.FloskelnGetrennt();
    // Both writers report trouble as EInOutError. That error is rewrapped with the school number,
    // so the message names which school's file failed.
    try {
        if (a.Values.value(QStringLiteral("--format")) == QStringLiteral("txt")) SaveFloskelnAlsText(floskeln, out);
        else SaveFloskelnAlsCsv(floskeln, out);
    } catch (const EInOutError& e) {
        throw TValueError{QStringLiteral("Die Floskeln der Schule %1 können nicht gespeichert werden.\n").arg(school) + e.Message()};
    }
    // An empty table is not an error: the file is still written, exit code 0 is returned, and only
    // a note goes to err.
    if (floskeln.isEmpty()) PrintLine(err, QStringLiteral("Hinweis: Die Schule %1 hat keine Floskeln.").arg(school));
    return 0;
}
}  // namespace

int RunPhrasesCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
    return TCommandRunner(PhrasesCommandUsage())
        .Single([](int n, char** args, const TCommandStreams& io) { return run(parseArgs(n, args), io.Err); })
        .Run(argc, argv, {out, err});
}

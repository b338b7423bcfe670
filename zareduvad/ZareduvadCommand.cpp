/*
 * The command-line jobs export, edit, print, stats and pupil all take one path. parseArgs collects
 * only the options the job accepts and turns --set, --mahnung and --remark into ordered edits.
 * runExport checks formats, the output file and the school number, opens a TKonferenz as the
 * window does, applies run-time overrides over the loaded settings, loads the class, applies the
 * edits and optionally saves. It then writes the job's output. Exit code 2 comes from usage
 * errors, 1 from value errors or refused edits. phrases has its own runner entry.
 */
#include "ZareduvadCommand.h"

#include <algorithm>

#include "CommandLine.h"
#include "Console.h"
#include "Exceptions.h"
#include "EinzelSchueler.h"
#include "RemarkText.h"
#include "ZareduvadPhrasesCommand.h"
#include "KonfOutput.h"
#include "KonfReport.h"
#include "KonfStatistik.h"
#include "KonfXlsx.h"
#include "Konferenz.h"
#include "SafeFile.h"
#include "KvUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <limits>

// The usage text is given to TCommandRunner as the help for every job except phrases.
QString ZareduvadCommandUsage() {
    return QStringLiteral(
        "Aufruf: veltra conference export --db VERBINDUNG --intern VERBINDUNG --school N --class KLASSE\n"
        "                                 --section ABSCHNITT --format cells|csv|xlsx --out DATEI [OPTIONEN]\n"
        "                                 [--encoding windows-1252|utf-8]\n"
        "        veltra conference edit   (Optionen wie export) [--set \"Z,S=WERT\" ...] [--mahnung Z,S ...]\n"
        "                                 [--save]\n"
        "        veltra conference edit   … [--remark \"Z,S=TEXT\" ...]\n"
        "        veltra conference print  (Optionen wie edit, ohne --format und --out) --pdf DATEI\n"
        "                                 [--template DATEI] [--overwrite]\n"
        "        veltra conference stats  (Optionen wie export) --format csv|json --out DATEI\n"
        "        veltra conference phrases --db VERBINDUNG --school N --format txt|csv --out DATEI\n"
        "        veltra conference pupil  --db … --intern … --school N --class KLASSE --section ABSCHNITT\n"
        "                                 --row Z --page aa|sek1|sek2 --out DATEI.csv [--overwrite]\n"
        "\n"
        "export lädt eine Klasse für einen Abschnitt wie das Fenster der Zeugniskonferenz\n"
        "(mit den gespeicherten Einstellungen des Benutzers) und schreibt die Tabelle.\n"
        "edit trägt danach Werte ein wie ein Benutzer im Fenster, speichert sie auf Wunsch\n"
        "und schreibt die bearbeitete Tabelle.\n"
        "print druckt danach die Übersicht der Klasse wie \"Übersicht drucken\" im Fenster\n"
        "(mit der gespeicherten Vorlage des Benutzers oder dem Standardformular) in eine PDF-Datei.\n"
        "stats schreibt die Statistik der Klasse wie das Fenster \"Statistik\": je Fach Verteilung,\n"
        "Mittel, Median, Defizite und fehlende Noten, je Schüler Defizite, Mittel, Fehlstunden und den\n"
        "Hinweis \"Versetzung gefährdet\", dazu die Summen der Klasse (JSON-Schema: README.md).\n"
        "pupil schreibt eine Seite des Schülerfensters (aa: aktueller Abschnitt, sek1/sek2:\n"
        "Übersicht Sek I/II) des Schülers in Zeile Z als CSV-Datei, wie dessen Export.\n"
        "\n"
        "  --db VERBINDUNG      Verbindungszeichenfolge der Host-Datenbank\n"
        "  --intern VERBINDUNG  Verbindungszeichenfolge der internen Datenbank\n"
        "  --school N           Schulnummer (SchulnrEigner)\n"
        "  --class KLASSE       die Klasse, z.B. 07a\n"
        "  --section ABSCHNITT  Schuljahr und Abschnitt, wie das Fenster sie anbietet, z.B. \"2024/25.1\"\n"
        "  --points             Leistungen als Punkte (statt der Einstellung der Klasse)\n"
        "  --option NAME=0|1    eine gespeicherte Einstellung nur für diesen Lauf ändern (mehrfach):\n"
        "                       MitAbgeschlFaechern=1  abgeschlossene Fächer weglassen, =0 sie mitholen\n"
        "                                              (der gespeicherte Name sagt es umgekehrt: 1 heißt\n"
        "                                              ohne; im Fenster \"Auch abgeschlossene Fächer holen\")\n"
        "                       NurAufsZeugnis=1       nur Fächer mit dem Merkmal \"Aufs Zeugnis\" holen\n"
        "                       Lernbereichsnoten=1    die Spalten der Lernbereichsnoten einblenden\n"
        "                       SchuelerNumerieren=1   die Schüler in der Namensspalte numerieren\n"
        "                       StatistikDrucken=1     (print) die Statistikseite nach der Übersicht drucken\n"
        "  --faecher \"#D#M#\"    Fächerauswahl der Klasse für diesen Lauf (\"\": alle Fächer)\n"
        "  --format cells|csv|xlsx\n"
        "                       cells: Überschrift, Klassenleitung, Größe und jede Zelle mit Text\n"
        "                       oder Schlüssel (UTF-8, Tabulatoren); csv: die Tabelle als CSV-Datei;\n"
        "                       xlsx: die Übersicht als Excel-Arbeitsmappe in den Farben des Fensters,\n"
        "                       jede Spalte so breit wie ihr längster Text, dazu das Blatt \"Statistik\";\n"
        "                       (stats) csv: Fächer, Schüler und Klasse als CSV-Datei; json: dieselben\n"
        "                       Zahlen als JSON\n"
        "  --encoding windows-1252|utf-8\n"
        "                       (csv der Tabelle) Zeichensatz der CSV-Datei: windows-1252 (Vorgabe)\n"
        "                       bricht mit Schüler, Spalte und Zeichen ab, wenn ein Zeichen darin\n"
        "                       fehlt; utf-8 (mit Byte-Order-Mark) schreibt jedes Zeichen\n"
        "  --out DATEI          Ausgabedatei\n"
        "  --overwrite          eine vorhandene Ausgabedatei ersetzen\n"
        "  --set \"Z,S=WERT\"     (edit) WERT in Zeile Z, Spalte S eintragen und die Zelle verlassen;\n"
        "                       ein abgelehnter Wert beendet den Lauf ohne Speichern (Exit-Code 1)\n"
        "  --mahnung Z,S        (edit) die Mahnung der Note in Zeile Z, Spalte S setzen oder löschen\n"
        "  --remark \"Z,S=TEXT\"  (edit) TEXT als Bemerkung in Zeile Z, Spalte S (ZeugnisBem., AUE oder ASV)\n"
        "                       übernehmen, wie der Bemerkungseditor mit OK ($Vorname$, $Name$, &Er%Sie&)\n"
        "  --save               (edit) die Änderungen danach speichern; Exit-Code 1, wenn nicht alles\n"
        "                       gespeichert wurde (inzwischen geänderte Werte, abgelehnte Zeilen,\n"
        "                       nichts gespeichert)\n"
        "  --pdf DATEI          (print) die PDF-Datei der Übersicht\n"
        "  --template DATEI     (print) diese Berichtsvorlage statt der gespeicherten\n"
        "  --row Z              (pupil) die Zeile des Schülers in der Tabelle, ab 1\n"
        "  --page SEITE         (pupil) aa, sek1 oder sek2\n"
        "  --help               diese Hilfe\n"
        "\n"
        "Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n");
}

namespace {
// A value the user gave that cannot be used: its message, exit code 1.
using TValueError = ECommandFailed;

// One entry of an edit run, in the order given.
struct TEdit {
    // Mahnung and Remark pick the kind of edit; both false means a --set value.
    bool Mahnung = false;
    bool Remark = false;
    int Row = 0, Col = 0;
    // The cell as given with each part trimmed, used in messages.
    QString Cell;  // as given
    // Empty for --mahnung; otherwise everything after the first "=".
    QString Value;
};

// Values holds single-valued options under their option name.
struct TArgs {
    QString Job;
    // True for edit and also for print, which accepts the same edits before printing.
    bool Edit = false;
    QMap<QString, QString> Values;
    QStringList Options;
    QList<TEdit> Edits;
    bool Points = false;
    bool Overwrite = false;
    bool Save = false;
};

// A whole number as a row or column; one too large for an int is still a
// number, just out of every table's range (INT_MAX), not a wrong call.
bool parseIndex(const QString& text, int& value) {
    // An optional sign is allowed, so "-1" parses and is later reported as a cell outside the
    // table.
    const QString t = text.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(t).hasMatch()) return false;
    bool ok = false;
    value = t.toInt(&ok);
    // Digits too large for an int become INT_MAX, e.g. "99999999999", and applyEdits reports the
    // cell as not existing rather than a wrong call.
    if (!ok) value = std::numeric_limits<int>::max();
    return true;
}

// "R,C" as the row and column of a cell.
bool parseCell(const QString& text, int& row, int& col) {
    // Exactly one comma: "3,11,2" and "3" are both rejected.
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.size() == 2 && parseIndex(parts.at(0), row) && parseIndex(parts.at(1), col);
}

// The grid font of the conference window before the user's settings.
QFont designedGridFont() { return QFont(QStringLiteral("Tahoma"), 8); }

// Only these saved settings may be changed with --option; names are matched case-insensitively
// when applied.
const QStringList kRunOptions{QStringLiteral("MitAbgeschlFaechern"), QStringLiteral("NurAufsZeugnis"),
                              QStringLiteral("Lernbereichsnoten"), QStringLiteral("SchuelerNumerieren"),
                              QStringLiteral("StatistikDrucken")};

TArgs parseArgs(int argc, char** argv, const QString& job) {
    const bool print = job == QStringLiteral("print");
    const bool edit = job == QStringLiteral("edit") || print, pupil = job == QStringLiteral("pupil");
    const QStringList single{QStringLiteral("--db"),    QStringLiteral("--intern"),  QStringLiteral("--school"),
                             QStringLiteral("--class"), QStringLiteral("--section"), QStringLiteral("--faecher")};
    // pupil takes --row, --page and --out, print takes --pdf, and every other job takes --format
    // and --out.
    const QStringList jobOptions = pupil   ? QStringList{QStringLiteral("--row"), QStringLiteral("--page"), QStringLiteral("--out")}
                                   : print ? QStringList{QStringLiteral("--pdf")}
                                           : QStringList{QStringLiteral("--format"), QStringLiteral("--out")};
    // Only export and edit take --encoding.
    const bool table = !pupil && !print && job != QStringLiteral("stats");
    TCommandLine cl;
    for (const QString& o : single + jobOptions) cl.AddOption(o);
    if (table) cl.AddOption(QStringLiteral("--encoding"));
    cl.AddRepeatable(QStringLiteral("--option")).AddFlag(QStringLiteral("--points")).AddFlag(QStringLiteral("--overwrite"));
    if (print) cl.AddOption(QStringLiteral("--template"));
    if (edit)
        cl.AddRepeatable(QStringLiteral("--set"))
            .AddRepeatable(QStringLiteral("--mahnung"))
            .AddRepeatable(QStringLiteral("--remark"))
            .AddFlag(QStringLiteral("--save"));
    // Parsing starts at index 2, because index 1 holds the job name that RunZareduvadCommand
    // reads.
    cl.Parse(argc, argv, 2);
    cl.Require({QStringLiteral("--db"), QStringLiteral("--intern"), QStringLiteral("--school"), QStringLiteral("--class"),
                QStringLiteral("--section")});
    // Every job option is mandatory, e.g. pupil without --page is a usage error.
    cl.Require(jobOptions);

    TArgs a;
    a.Job = job;
    a.Edit = edit;
    // --template and --encoding are only registered for some jobs; for the others they are never
    // present.
    for (const QString& o : single + jobOptions + QStringList{QStringLiteral("--template"), QStringLiteral("--encoding")})
        if (cl.Has(o)) a.Values.insert(o, cl.Value(o));
    a.Options = cl.Values(QStringLiteral("--option"));
    a.Points = cl.Has(QStringLiteral("--points"));
    a.Overwrite = cl.Has(QStringLiteral("--overwrite"));
    a.Save = cl.Has(QStringLiteral("--save"));
    // The edits in the order given, whichever option each came with.
    for (const auto& [name, value] : cl.Repeated()) {
        if (name == QStringLiteral("--option")) continue;
        TEdit e;
        e.Mahnung = name == QStringLiteral("--mahnung");
        e.Remark = name == QStringLiteral("--remark");
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        // When "=" is missing, left(-1) yields the whole value, which the eq check then refuses.
        const QString cell = e.Mahnung ? value : value.left(eq);
        if ((!e.Mahnung && eq < 0) || !parseCell(cell, e.Row, e.Col))
            throw EUsageError(e.Mahnung ? QStringLiteral("--mahnung erwartet Zeile,Spalte (z.B. 3,11), nicht \"%1\".").arg(value)
                                        : QStringLiteral("%1 erwartet \"Zeile,Spalte=Wert\" (z.B. \"3,11=2+\"), nicht \"%2\".")
                                              .arg(name, value));
        QStringList given = cell.split(QLatin1Char(','));
        for (QString& part : given) part = part.trimmed();
        e.Cell = given.join(QLatin1Char(','));
        // Only the first "=" splits, so "3,11=a=b" enters "a=b".
        if (!e.Mahnung) e.Value = value.mid(eq + 1);
        a.Edits << e;
    }
    return a;
}

// Backslash, tab and line ends written as escapes, so one cell stays one line.
QString escaped(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        // The backslash itself is escaped, so a literal "\t" in a text stays distinguishable from
        // a tab.
        case '\\': r += QStringLiteral("\\\\"); break;
        case '\t': r += QStringLiteral("\\t"); break;
        case '\r': r += QStringLiteral("\\r"); break;
        case '\n': r += QStringLiteral("\\n"); break;
        default: r += c;
        }
    }
    return r;
}

QByteArray cellsText(const TKonferenz& k) {
    const TKonfTable& t = k.Table();
    // The cells format is a header line for caption, label and size, then one line per cell with
    // row, column, escaped text and tag, e.g. "2\t3\t2+\t0".
    QString s = QStringLiteral("caption\t") + escaped(k.Caption()) + QStringLiteral("\nlabel\t") +
                escaped(k.KlassenlehrerLabel()) + QStringLiteral("\nsize\t%1\t%2\n").arg(t.RowCount()).arg(t.ColCount());
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            const TKonfCell& cell = t.Cell(c, r);
            // Cells with empty text and tag 0 are omitted; the size line gives the full extent.
            if (cell.Text.isEmpty() && cell.Tag == 0) continue;
            s += QStringLiteral("%1\t%2\t").arg(r).arg(c) + escaped(cell.Text) + QStringLiteral("\t%1\n").arg(cell.Tag);
        }
    return s.toUtf8();
}

// The edits as a user makes them in the window: typing a value into a cell and
// leaving it, or the warning mark from the context menu. False after the first
// value that is refused (its message is printed).
bool applyEdits(TKonferenz& k, const QList<TEdit>& edits, std::FILE* err) {
    // A reference, so later checks see the table as earlier edits changed it.
    const TKonfTable& t = k.Table();
    for (const TEdit& e : edits) {
        const QString where = e.Cell;
        // Row 0 and column 0 are headers: a table of 5 rows accepts rows 1 to 4.
        if (e.Row < 1 || e.Row >= t.RowCount() || e.Col < 1 || e.Col >= t.ColCount()) {
            PrintLine(err, QStringLiteral("Die Zelle %1 gibt es nicht; die Tabelle hat die Zeilen 1 bis %2 und die Spalten 1 bis %3.")
                               .arg(where)
                               .arg(t.RowCount() - 1)
                               .arg(t.ColCount() - 1));
            return false;
        }
        if (e.Remark) {
            // As the remark editor closing with OK on that cell.
            if (!k.RemarkList(e.Col)) {
                PrintLine(err, QStringLiteral("Die Spalte %1 ist keine Bemerkungsspalte (%2, %3 oder %4).")
                                   .arg(e.Col)
                                   .arg(k.BemCol())
                                   .arg(k.AUECol())
                                   .arg(k.ASVCol()));
                return false;
            }
            const TKonferenz::TPupil* p = nullptr;
            // The pupil is found by the id in column 0's tag; if none matches, the text is taken
            // without placeholder replacement.
            for (const TKonferenz::TPupil& candidate : k.Pupils())
                if (candidate.Id == t.Tag(0, e.Row)) p = &candidate;
            if (!k.Rules().SetRemark(e.Col, e.Row, p ? RemarkAsOnOk(e.Value, p->Name, p->Vorname, p->Geschlecht) : e.Value))
                return false;  // too long: the reason went to stderr
            continue;
        }
        if (e.Mahnung) {
            // The mark is toggled, so naming the same cell twice sets and then clears it.
            if (!k.Rules().ToggleMahnung(e.Col, e.Row)) {
                PrintLine(err, QStringLiteral("Die Zelle %1 ist keine Note, die eine Mahnung tragen kann.").arg(where));
                return false;
            }
            continue;
        }
        // A cell the window would not open for input is refused before any value is entered.
        if (!k.Rules().EditStart(e.Col, e.Row)) {
            PrintLine(err, QStringLiteral("Die Zelle %1 nimmt keine Eingabe an.").arg(where));
            return false;
        }
        if (e.Col == k.AbschlCol()) {
            // The qualification is chosen from the pupil's list.
            const QStringList choices = k.Loader().BuildAbschlussPickList(e.Row);
            // An empty value is allowed; otherwise the trimmed value must appear exactly in the
            // pupil's pick list.
            if (!e.Value.trimmed().isEmpty() && !choices.contains(e.Value.trimmed())) {
                PrintLine(err, QStringLiteral("Der Abschluss \"%1\" steht nicht in der Liste des Schülers (%2).")
                                   .arg(e.Value, choices.isEmpty() ? QStringLiteral("keine Auswahl") : choices.join(QStringLiteral(", "))));
                return false;
            }
        }
        // Through the table's model, as the window's grid enters a value.
        k.Model().setData(k.Model().index(e.Row, e.Col), e.Value);
        // The check reads the text the table holds after setData, not the raw value, and prints
        // its refusal; the run ends without saving.
        if (!k.Rules().CheckCellValue(t.Text(e.Col, e.Row), e.Col, e.Row, true)) return false;
    }
    return true;
}

int runExport(const TArgs& a, const TDrawCommandRegistry& aDrawCommands, std::FILE* err) {
    const bool print = a.Job == QStringLiteral("print");
    const QString format = a.Values.value(QStringLiteral("--format"));
    const bool stats = a.Job == QStringLiteral("stats");
    // Each job checks only the formats it takes; pupil and print have no --format.
    if (stats && format != QStringLiteral("csv") && format != QStringLiteral("json"))
        throw EUsageError(QStringLiteral("Unbekanntes Format \"%1\" (csv oder json).").arg(format));
    if (a.Job != QStringLiteral("pupil") && !print && !stats && format != QStringLiteral("cells") &&
        format != QStringLiteral("csv") && format != QStringLiteral("xlsx"))
        throw EUsageError(QStringLiteral("Unbekanntes Format \"%1\" (cells, csv oder xlsx).").arg(format));
    // windows-1252 is the default; lowercasing accepts "UTF-8" too.
    const QString encoding = a.Values.value(QStringLiteral("--encoding"), QStringLiteral("windows-1252")).toLower();
    if (encoding != QStringLiteral("windows-1252") && encoding != QStringLiteral("utf-8"))
        throw EUsageError(QStringLiteral("Unbekannte Kodierung \"%1\" (windows-1252 oder utf-8).").arg(a.Values.value(QStringLiteral("--encoding"))));
    // --encoding with cells or xlsx is a usage error, since only the csv table uses it.
    if (a.Values.contains(QStringLiteral("--encoding")) && format != QStringLiteral("csv"))
        throw EUsageError(QStringLiteral("--encoding gilt nur für --format csv."));
    static const QStringList pages{QStringLiteral("aa"), QStringLiteral("sek1"), QStringLiteral("sek2")};
    const QString page = a.Values.value(QStringLiteral("--page"));
    // A wrong page is a value error with exit 1, not a usage error.
    if (a.Job == QStringLiteral("pupil") && !pages.contains(page))
        throw TValueError{QStringLiteral("Unbekannte Seite \"%1\" (aa, sek1 oder sek2).").arg(page)};
    bool ok = false;
    const int school = a.Values.value(QStringLiteral("--school")).toInt(&ok);
    if (!ok) throw TValueError{QStringLiteral("Die Schulnummer \"%1\" ist keine Zahl.").arg(a.Values.value(QStringLiteral("--school")))};
    const QString out = a.Values.value(print ? QStringLiteral("--pdf") : QStringLiteral("--out"));
    // The output is checked against both connection strings and the overwrite flag; the last
    // argument is false for print and xlsx.
    const QString refusal = OutputRefusal(
        out, {a.Values.value(QStringLiteral("--db")), a.Values.value(QStringLiteral("--intern"))}, a.Overwrite,
        !print && format != QStringLiteral("xlsx"));
    if (!refusal.isEmpty()) throw TValueError{refusal};
    // Writing the PDF over the named template is refused before anything is loaded.
    if (print && a.Values.contains(QStringLiteral("--template")) &&
        SafeFile::sameFile(out, a.Values.value(QStringLiteral("--template"))))
        throw TValueError{QStringLiteral("Die Ausgabedatei %1 ist die Berichtsvorlage.").arg(out)};

    TKonferenz k(a.Values.value(QStringLiteral("--db")), a.Values.value(QStringLiteral("--intern")), QString(), school);
    // Conference messages and infos both go to the error stream.
    k.OnMessage = [err](const QString& text) { PrintLine(err, text); };
    k.OnInfo = [err](const QString& text) { PrintLine(err, text); };
    k.InitZareduvad();
    // Settings are loaded first, so --option, --points and --faecher apply on top of the saved
    // values.
    k.LoadSettings();
    for (const QString& option : a.Options) {
        // An option without "=" gets an empty value and fails the 0/1 check below.
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        const QString name = option.left(eq);
        const QString value = eq < 0 ? QString() : option.mid(eq + 1);
        // FlagByValueName gets the name as typed; a name not in the list or without a flag is
        // refused.
        bool* flag = kRunOptions.contains(name, Qt::CaseInsensitive) ? k.Settings.FlagByValueName(name) : nullptr;
        if (!flag)
            throw TValueError{QStringLiteral("Unbekannte Einstellung \"%1\" (erlaubt: %2).").arg(name, kRunOptions.join(QStringLiteral(", ")))};
        if (value != QStringLiteral("0") && value != QStringLiteral("1"))
            throw TValueError{QStringLiteral("Die Einstellung %1 erwartet 0 oder 1, nicht \"%2\".").arg(name, value)};
        *flag = value == QStringLiteral("1");
    }
    if (a.Points) k.PunkteOverride = true;
    // --faecher "" sets an empty override, which means all subjects.
    if (a.Values.contains(QStringLiteral("--faecher"))) k.FaecherOverride = a.Values.value(QStringLiteral("--faecher"));

    const QString section = a.Values.value(QStringLiteral("--section"));
    // The section must match an offered entry exactly, e.g. "2024/25.1".
    if (!k.Schuljahre().contains(section)) {
        throw TValueError{
            k.Schuljahre().isEmpty()
                ? QStringLiteral("Die Schule %1 bietet keinen Abschnitt an.").arg(school)
                : QStringLiteral("Der Abschnitt \"%1\" wird nicht angeboten; möglich sind %2 bis %3 (Form 2024/25.1).")
                      .arg(section, k.Schuljahre().first(), k.Schuljahre().last())};
    }
    int year = 0, part = 0;
    // Splits the checked text into school year and section part.
    ParseSchoolYearText(section, year, part);
    // A class that cannot be loaded ends the run with 1.
    if (!k.LoadKlasse(a.Values.value(QStringLiteral("--class")), year, part)) return 1;
    // The subjects taught are gathered from every pupil's results.
    if (k.FaecherOverride && !k.FaecherOverride->isEmpty()) {
        // A choice that names none of the class's subjects would export a table without subjects.
        QStringList taught;
        for (const TKonferenz::TPupil& p : k.Pupils())
            for (const TKonferenz::TPupil::TResult& r : p.Results)
                if (!r.Fachkrz.isEmpty() && !taught.contains(r.Fachkrz)) taught << r.Fachkrz;
        // "#D#M#" gives D and M; a choice of only "#" gives nothing to check.
        const QStringList asked = k.FaecherOverride->split(QLatin1Char('#'), Qt::SkipEmptyParts);
        // One known subject is enough; unknown others in the choice are not reported.
        const bool any = std::any_of(asked.begin(), asked.end(), [&](const QString& f) { return taught.contains(f); });
        if (!asked.isEmpty() && !any)
            throw TValueError{QStringLiteral("--faecher \"%1\" nennt keines der Fächer der Klasse %2 (%3).")
                                  .arg(*k.FaecherOverride, k.Klasse(), taught.join(QStringLiteral(", ")))};
    }
    // Edits run after the class is loaded and the subject choice is checked; the first refusal
    // ends the run before any save or output.
    if (!applyEdits(k, a.Edits, err)) return 1;
    if (a.Save) {
        // Exit 0 only when everything asked for is in the database.
        const TKonfSaveResult saved = k.Saver().SaveLeistungsdaten();
        for (const QString& text : saved.Messages()) PrintLine(err, text);
        if (!saved.Complete()) return 1;
    }

    if (print) {
        // The report is built after edits and save, so it prints the edited table.
        TKonfReport report(k, aDrawCommands);
        const auto message = [err](const QString& text) { PrintLine(err, text); };
        if (a.Values.contains(QStringLiteral("--template"))) {
            // A template named on the command line must be usable: no silent fallback.
            report.Report().LoadFromFile(a.Values.value(QStringLiteral("--template")));
        } else {
            report.LoadTemplateAtStart(message);
        }
        report.WritePdf(out);
        // print ends here; stats, pupil and the table formats below are not reached.
        return 0;
    }

    if (stats) {
        // The figures use the promotion rule built from the loaded settings, overrides included.
        const TKonfStatistik figures = TKonfStatistik::Compute(k, TVersetzungsRegel::From(k.Settings));
        const QByteArray data = format == QStringLiteral("json")
                                    ? figures.ToJson(k.Klasse(), SchoolYearText(k.Jahr(), k.Abschnitt()))
                                    : figures.ToCsv().toUtf8();
        SafeFile f(out);
        // Open, write and commit must all succeed; any failure raises EInOutError with the file's
        // error text.
        if (!f.open(QIODevice::WriteOnly) || f.write(data) < 0 || !f.commit()) throw EInOutError(f.errorString());
        return 0;
    }

    if (a.Job == QStringLiteral("pupil")) {
        bool rowOk = false;
        const int row = a.Values.value(QStringLiteral("--row")).toInt(&rowOk);
        // Rows 1 to RowCount-1 are valid, as for edits.
        if (!rowOk || row < 1 || row >= k.Table().RowCount())
            throw TValueError{QStringLiteral("Die Zeile \"%1\" gibt es nicht; die Klasse hat die Zeilen 1 bis %2.")
                                  .arg(a.Values.value(QStringLiteral("--row")))
                                  .arg(k.Table().RowCount() - 1)};
        // The pupil's id, name and section come from the conference row and are set before the
        // page is read.
        const TKonferenz::TSchuelerInfo info = k.Loader().GetSchuelerInfo(row);
        TEinzelSchueler pupilData(k.dm().conVeltra, school);
        pupilData.OnMessage = [err](const QString& text) { PrintLine(err, text); };
        pupilData.SetSchuelerId(info.SchuelerID);
        pupilData.SetSchuelerName(info.Name);
        pupilData.SetAbschnittId(info.AbschnittID);
        // The page index follows the pages list: aa 0, sek1 1, sek2 2.
        SaveSeiteToCsv(pupilData.Seite(TSchuelerSeite(pages.indexOf(page))), out);
        return 0;
    }

    if (format == QStringLiteral("cells")) {
        SafeFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(cellsText(k)) < 0 || !f.commit()) throw EInOutError(f.errorString());
    } else if (format == QStringLiteral("xlsx")) {
        // No window, so no widths of a grid: every column fits its texts.
        SaveKonfXlsx(k, out, KonfGridFont(k.Settings, designedGridFont()));
    } else {
        try {
            // A character windows-1252 cannot hold stops the CSV and becomes a value error with a
            // hint to use utf-8.
            SaveKonfCsv(k.Table(), out, encoding == QStringLiteral("utf-8") ? TCsvEncoding::Utf8 : TCsvEncoding::Windows1252);
        } catch (const ECsvEncodingError& e) {
            throw TValueError{QStringLiteral("Die CSV-Datei %1 wurde nicht geschrieben: ").arg(out) + e.Message() +
                              QStringLiteral(" Mit --encoding utf-8 wird sie vollständig geschrieben.")};
        }
    }
    return 0;
}
}  // namespace

int RunZareduvadCommand(const TDrawCommandRegistry& aDrawCommands, int argc, char** argv, std::FILE* out,
                        std::FILE* err) {
    auto exportJob = [&aDrawCommands](int n, char** args, const TCommandStreams& io) {
        // The job name is read from args[1] in the local 8-bit encoding and decides the options
        // parseArgs accepts.
        return runExport(parseArgs(n, args, QString::fromLocal8Bit(args[1])), aDrawCommands, io.Err);
    };
    TCommandRunner runner(ZareduvadCommandUsage());
    // The five jobs share one handler and the common usage text.
    for (const char* job : {"export", "edit", "pupil", "print", "stats"}) runner.Add(QLatin1String(job), exportJob);
    runner.Add(QStringLiteral("phrases"),
               [](int n, char** args, const TCommandStreams& io) { return RunPhrasesCommand(n, args, io.Out, io.Err); },
               PhrasesCommandUsage());
    return runner.Run(argc, argv, {out, err});
}

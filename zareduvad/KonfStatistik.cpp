/*
 * Computes grade statistics of the conference table for each subject, each pupil and the whole
 * class, and writes them as CSV or JSON. Compute reads every pupil row and subject column once.
 * For each cell, lese gives a kind and a position on the column's scale, the rules object decides
 * deficits and completed course choices, and the counts add up into per-subject, per-pupil and
 * class totals. Means and medians are formed afterwards from the collected values. ToCsv and
 * ToJson only format a finished result, and both round every number to two decimals.
 */
#include "KonfStatistik.h"

#include "CsvCell.h"
#include "KonfSettings.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "StringList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// The steps of the grade scale with tendencies, best first, and their values on the grade scale.
const QStringList kNotenSkala{QStringLiteral("1+"), QStringLiteral("1"), QStringLiteral("1-"), QStringLiteral("2+"),
                              QStringLiteral("2"),  QStringLiteral("2-"), QStringLiteral("3+"), QStringLiteral("3"),
                              QStringLiteral("3-"), QStringLiteral("4+"), QStringLiteral("4"), QStringLiteral("4-"),
                              QStringLiteral("5+"), QStringLiteral("5"), QStringLiteral("5-"), QStringLiteral("6")};
// Learning-area columns use whole grades only, so their scale has six steps.
const QStringList kGanzeNoten{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
// Points run from 15 down to 0, so index 0 is the best step, as on the grade scale.
const QStringList kPunkteSkala = [] {
    QStringList s;
    for (int p = 15; p >= 0; --p) s << QString::number(p);
    return s;
}();
// A tendency moves a grade by this much on the grade scale ("2+" is 1.7, "2-" is 2.3).
constexpr double kTendenz = 0.3;

// Keine is only TWert's default; lese always sets another kind. Only Note feeds grade counts,
// distributions and means.
enum class TArt { Keine, Note, Fehlend, Abgeschlossen, Pseudo, Sonstige };

// Stufe and Ganz stay -1 unless a grade was read, and Compute indexes with them only for Note.
struct TWert {
    TArt Art = TArt::Keine;
    int Stufe = -1;      // index on the column's full scale
    int Ganz = -1;       // 0..5: the grade 1..6 it folds to
    double Zahl = 0;     // on the column's scale
};

// Compares without regard to case, so "nb" counts like "NB". Any text not exactly two characters
// long is no pseudo grade.
bool isPseudo(QStringView v) {
    if (v.size() != 2) return false;
    static const char* const pseudo[] = {"E1", "E2", "E3", "AT", "AM", "NB", "NT", "NE", "LM"};
    const QChar a = v[0].toUpper(), b = v[1].toUpper();
    for (const char* p : pseudo)
        if (a == QLatin1Char(p[0]) && b == QLatin1Char(p[1])) return true;
    return false;
}

// A grade cell's text as the figures read it; the leading warning and completed
// marks are the table's, the rest is one step of the column's scale.
TWert lese(QStringView text, bool aPunkte, bool aLernbereich) {
    TWert w;
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('!')) ++i;
    bool abgeschlossen = false;
    // A "*" after any number of "!" marks the grade as completed; "!*2" reads as a completed 2.
    if (i < text.size() && text[i] == QLatin1Char('*')) {
        abgeschlossen = true;
        ++i;
    }
    const QStringView v = text.mid(i).trimmed();
    // Only marks and no grade: a completed subject counts as completed, any other cell as missing.
    if (v.isEmpty()) {
        w.Art = abgeschlossen ? TArt::Abgeschlossen : TArt::Fehlend;
        return w;
    }
    if (isPseudo(v)) {
        w.Art = TArt::Pseudo;
        return w;
    }
    if (aPunkte) {
        // Points take one or two digits and nothing else, so "7a" and "015" are Sonstige.
        if (v.size() > 2 || !v[0].isDigit() || (v.size() == 2 && !v[1].isDigit())) {
            w.Art = TArt::Sonstige;
            return w;
        }
        const int p = v.size() == 1 ? v[0].digitValue() : v[0].digitValue() * 10 + v[1].digitValue();
        if (p > 15) {
            w.Art = TArt::Sonstige;
            return w;
        }
        // Stufe counts from the top of kPunkteSkala. For example, 12 points give Stufe 3, Ganz
        // (15-12)/3 = 1 (grade 2) and Zahl 12. 0 points fold to grade 6, and 1 to 3 points to
        // grade 5.
        w.Stufe = 15 - p;
        w.Ganz = p == 0 ? 5 : (15 - p) / 3;
        w.Zahl = p;
    } else {
        // A non-digit gives -1, which the d < 1 test below rejects.
        const int d = v[0].digitValue();
        const QChar t = v.size() == 2 ? v[1] : QChar();
        const bool plus = t == QLatin1Char('+'), minus = t == QLatin1Char('-');
        // Rejects grades outside 1..6, a second character other than + or -, a tendency on 6, and
        // any tendency in a learning area.
        if (d < 1 || d > 6 || v.size() > 2 || (v.size() == 2 && !plus && !minus) || (d == 6 && v.size() == 2) ||
            (aLernbereich && v.size() == 2))
        {
            w.Art = TArt::Sonstige;
            return w;
        }
        w.Ganz = d - 1;
        // For example, "2+" gives Stufe (2-1)*3+0 = 3, Ganz 1 and Zahl 1.7, and "6" gives Stufe
        // 15. In a learning area, "2" gives Stufe 1 on kGanzeNoten.
        w.Stufe = aLernbereich ? d - 1 : (d == 6 ? 15 : (d - 1) * 3 + (plus ? 0 : minus ? 2 : 1));
        w.Zahl = d + (plus ? -kTendenz : minus ? kTendenz : 0);
    }
    w.Art = abgeschlossen ? TArt::Abgeschlossen : TArt::Note;
    return w;
}

// No values gives no mean instead of a division by zero.
std::optional<double> mittel(double sum, int n) {
    if (n == 0) return std::nullopt;
    return sum / n;
}

// Reorders the caller's vector. For example, with {4,1,3,2}, mid is 2 and nth_element puts 3
// there; the largest value left of it is 2, so the median is 2.5. An odd count returns the middle
// value itself.
std::optional<double> median(std::vector<double>& values) {
    if (values.empty()) return std::nullopt;
    const size_t n = values.size(), mid = n / 2;
    std::nth_element(values.begin(), values.begin() + mid, values.end());
    const double upper = values[mid];
    if (n % 2 == 1) return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + mid);
    return (lower + upper) / 2;
}

// Text that is not an integer, such as "" or "x", counts as 0.
int zahl(const QString& s) {
    bool ok = false;
    const int n = s.trimmed().toInt(&ok);
    return ok ? n : 0;
}
}  // namespace

TVersetzungsRegel TVersetzungsRegel::From(const TKonfSettings& s) {
    return {s.VersetzungDefizite, s.VersetzungHauptfachDefizite};
}

QString TKonfStatistik::HinweisText() {
    return QStringLiteral("Hinweis: Die Markierung ist keine Entscheidung – über die Versetzung entscheidet die Konferenz.");
}

QString TKonfStatistik::GefaehrdetText() { return QStringLiteral("Versetzung gefährdet"); }

bool TKonfStatistik::IsHauptfach(const QString& aFach) {
    // The whole abbreviation must be D, M or E, optionally followed by digits or "-E"/"-G". So
    // "M", "E5" and "D-G" match, while "MU" and "ER" do not.
    static const QRegularExpression main(QStringLiteral("^(D|M|E)(\\d+|-[EG])?$"));
    return main.match(aFach).hasMatch();
}

// No value gives empty text; 2.5 is written as "2.50".
QString TKonfStatistik::Zahl(const std::optional<double>& v) {
    if (!v) return {};
    // Rounded once, so that every output writes the same digits.
    return QString::number(std::round(*v * 100) / 100, 'f', 2);
}

TKonfStatistik TKonfStatistik::Compute(const TKonferenz& k, const TVersetzungsRegel& aRegel) {
    TKonfStatistik s;
    s.Regel = aRegel;
    s.Punkte = k.PunkteStattNoten;
    const TKonfTable& t = k.Table();
    const TKonfColumns& cols = k.Columns();
    // Each subject takes two table columns from FirstSubject on, and the count is capped by the
    // columns the table has. A negative result leaves no subjects.
    const int subjects = std::min(cols.Subjects(), (t.ColCount() - TKonfColumns::FirstSubject) / 2);
    const int rows = t.RowCount();

    s.Faecher.resize(size_t(std::max(subjects, 0)));
    std::vector<std::vector<double>> werte(s.Faecher.size());
    // Course choices show a completed grade without its "*": there the result decides.
    std::vector<char> kurswahl(s.Faecher.size());
    for (int i = 0; i < subjects; ++i) {
        TFachStatistik& f = s.Faecher[size_t(i)];
        f.Spalte = TKonfColumns::Grade(i);
        // Row 0 holds the subject's abbreviation. It names the subject in every output and decides
        // Hauptfach and course choice.
        f.Fach = t.Text(f.Spalte, 0);
        f.Lernbereich = k.Rules().IsLernbereichColumn(f.Spalte);
        // Points apply only outside learning areas; a learning area keeps whole grades even in
        // points display.
        f.Punkte = s.Punkte && !f.Lernbereich;
        f.Hauptfach = IsHauptfach(f.Fach);
        f.Skala = f.Lernbereich ? kGanzeNoten : f.Punkte ? kPunkteSkala : kNotenSkala;
        f.SkalaAnzahl.assign(size_t(f.Skala.size()), 0);
        // Subjects whose abbreviation starts with WP, AGGT or ZUV.
        kurswahl[size_t(i)] = f.Fach.startsWith(QStringLiteral("WP")) || f.Fach.startsWith(QStringLiteral("AGGT")) ||
                              f.Fach.startsWith(QStringLiteral("ZUV"));
        werte[size_t(i)].reserve(size_t(std::max(rows - 1, 0)));
        // One slot per table row, indexed by row number; rows without a grade in this subject stay
        // empty.
        f.Werte.assign(size_t(std::max(rows, 0)), std::nullopt);
    }

    double klassenSumme = 0;
    // Row 0 is the header, so pupils start at row 1.
    for (int r = 1; r < rows; ++r) {
        if (t.Tag(0, r) == 0) continue;  // no pupil in this row
        TSchuelerStatistik p;
        p.Zeile = r;
        p.Name = t.Text(0, r);
        p.Fehlstunden = zahl(t.Text(TKonfColumns::Fehlstd, r));
        p.FehlstundenU = zahl(t.Text(TKonfColumns::FehlstdU, r));
        double summe = 0;
        for (int i = 0; i < subjects; ++i) {
            TFachStatistik& f = s.Faecher[size_t(i)];
            const int c = f.Spalte;
            if (t.Tag(c, r) == 0) continue;  // no result in this subject
            const QString text = t.Text(c, r);
            TWert w = lese(text, f.Punkte, f.Lernbereich);
            // A course choice's completed grade carries no "*", so the rules decide. It then
            // counts as completed and leaves the grade counts.
            if (w.Art == TArt::Note && kurswahl[size_t(i)] && k.Rules().IstAbgeschlossen(c, r)) w.Art = TArt::Abgeschlossen;
            // Deficits are judged on the raw text, apart from the kind lese found, so they are
            // counted before the switch for every kind.
            if (k.Rules().IsDeficitText(text, c)) {
                ++f.Defizite;
                ++p.Defizite;
                p.DefizitFaecher << f.Fach;
                if (f.Hauptfach) ++p.HauptfachDefizite;
            }
            switch (w.Art) {
            case TArt::Note: {
                ++f.Noten;
                ++f.Verteilung[size_t(w.Ganz)];
                ++f.SkalaAnzahl[size_t(w.Stufe)];
                werte[size_t(i)].push_back(w.Zahl);
                f.Werte[size_t(r)] = w.Zahl;
                ++p.Noten;
                // A pupil's grades on one scale: in points display a learning area counts as its points.
                summe += (s.Punkte && f.Lernbereich) ? zahl(GradeToPoints(QString::number(w.Ganz + 1))) : w.Zahl;
                break;
            }
            case TArt::Fehlend: ++f.Fehlend; break;
            case TArt::Abgeschlossen: ++f.Abgeschlossen; break;
            case TArt::Pseudo: ++f.Pseudo; break;
            case TArt::Keine:
            case TArt::Sonstige: break;
            }
        }
        // The mean covers the pupil's counted grades only; a pupil with none has no mean.
        p.Mittel = mittel(summe, p.Noten);
        // A threshold of 0 switches its part off. For example, with thresholds 2 and 1, a single
        // main-subject deficit already marks the pupil; with 0 and 0, nobody is marked.
        p.Gefaehrdet = (aRegel.Defizite > 0 && p.Defizite >= aRegel.Defizite) ||
                       (aRegel.HauptfachDefizite > 0 && p.HauptfachDefizite >= aRegel.HauptfachDefizite);
        TKlassenStatistik& kl = s.Klasse;
        ++kl.Schueler;
        kl.Noten += p.Noten;
        // The class mean is the sum of all grades over their count, so a pupil with more grades
        // weighs more than one with fewer.
        klassenSumme += summe;
        kl.Defizite += p.Defizite;
        kl.HauptfachDefizite += p.HauptfachDefizite;
        kl.Fehlstunden += p.Fehlstunden;
        kl.FehlstundenU += p.FehlstundenU;
        kl.Gefaehrdet += p.Gefaehrdet ? 1 : 0;
        s.Schueler.push_back(std::move(p));
    }
    for (size_t i = 0; i < s.Faecher.size(); ++i) {
        TFachStatistik& f = s.Faecher[i];
        double sum = 0;
        for (double v : werte[i]) sum += v;
        f.Mittel = mittel(sum, f.Noten);
        // median reorders werte[i], which is not read again afterwards.
        f.Median = median(werte[i]);
        // The class distribution is the sum of the subjects' whole-grade distributions.
        for (size_t g = 0; g < 6; ++g) s.Klasse.Verteilung[g] += f.Verteilung[g];
        s.Klasse.Fehlend += f.Fehlend;
        s.Klasse.Abgeschlossen += f.Abgeschlossen;
        s.Klasse.Pseudo += f.Pseudo;
    }
    s.Klasse.Mittel = mittel(klassenSumme, s.Klasse.Noten);
    return s;
}

// Writes three blocks, subjects, pupils and class, separated by an empty line. Each row's cells
// pass through SpreadsheetCell and are joined with CommaText. Lines end with CRLF, the last one
// too.
QString TKonfStatistik::ToCsv() const {
    QStringList lines;
    auto line = [&lines](const QStringList& cells) {
        TStringList l;
        for (const QString& c : cells) l.Add(SpreadsheetCell(c));
        lines << l.CommaText();
    };
    line({QStringLiteral("Fach"), QStringLiteral("Skala"), QStringLiteral("Noten"), QStringLiteral("1"), QStringLiteral("2"),
          QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("Mittel"),
          QStringLiteral("Median"), QStringLiteral("Defizite"), QStringLiteral("Fehlend"), QStringLiteral("Abgeschlossen"),
          QStringLiteral("Pseudonoten")});
    for (const TFachStatistik& f : Faecher) {
        QStringList cells{f.Fach, f.Punkte ? QStringLiteral("Punkte") : QStringLiteral("Noten"), QString::number(f.Noten)};
        // Six counts for grades 1 to 6; in points columns these are the folded grades.
        for (int n : f.Verteilung) cells << QString::number(n);
        cells << Zahl(f.Mittel) << Zahl(f.Median) << QString::number(f.Defizite) << QString::number(f.Fehlend)
              << QString::number(f.Abgeschlossen) << QString::number(f.Pseudo);
        line(cells);
    }
    lines << QString();
    line({QStringLiteral("Zeile"), QStringLiteral("Name"), QStringLiteral("Noten"), QStringLiteral("Mittel"),
          QStringLiteral("Defizite"), QStringLiteral("Defizite Hauptfächer"), QStringLiteral("Defizitfächer"),
          QStringLiteral("Fehlstunden"), QStringLiteral("davon unentschuldigt"), QStringLiteral("Hinweis")});
    for (const TSchuelerStatistik& p : Schueler)
        line({QString::number(p.Zeile), p.Name, QString::number(p.Noten), Zahl(p.Mittel), QString::number(p.Defizite),
              QString::number(p.HauptfachDefizite), p.DefizitFaecher.join(QLatin1Char(' ')), QString::number(p.Fehlstunden),
              QString::number(p.FehlstundenU), p.Gefaehrdet ? GefaehrdetText() : QString()});
    lines << QString();
    line({QStringLiteral("Klasse"), QStringLiteral("Schüler"), QStringLiteral("Noten"), QStringLiteral("Mittel"),
          QStringLiteral("Defizite"), QStringLiteral("Defizite Hauptfächer"), QStringLiteral("Fehlend"),
          QStringLiteral("Abgeschlossen"), QStringLiteral("Pseudonoten"), QStringLiteral("Fehlstunden"),
          QStringLiteral("davon unentschuldigt"), QStringLiteral("Versetzung gefährdet")});
    const TKlassenStatistik& k = Klasse;
    line({QStringLiteral("gesamt"), QString::number(k.Schueler), QString::number(k.Noten), Zahl(k.Mittel),
          QString::number(k.Defizite), QString::number(k.HauptfachDefizite), QString::number(k.Fehlend),
          QString::number(k.Abgeschlossen), QString::number(k.Pseudo), QString::number(k.Fehlstunden),
          QString::number(k.FehlstundenU), QString::number(k.Gefaehrdet)});
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

namespace {
// Rounds like Zahl but gives a JSON number. No value gives null, which keeps an absent mean apart
// from 0.
QJsonValue jsonZahl(const std::optional<double>& v) {
    if (!v) return QJsonValue::Null;
    return std::round(*v * 100) / 100;
}
QJsonArray verteilung(const std::array<int, 6>& v) {
    QJsonArray a;
    for (int n : v) a << n;
    return a;
}
}  // namespace

QByteArray TKonfStatistik::ToJson(const QString& aKlasse, const QString& aAbschnitt) const {
    QJsonArray faecher;
    for (const TFachStatistik& f : Faecher) {
        QJsonArray skala;
        for (qsizetype i = 0; i < f.Skala.size(); ++i)
            skala << QJsonObject{{QStringLiteral("stufe"), f.Skala.at(i)}, {QStringLiteral("anzahl"), f.SkalaAnzahl.at(size_t(i))}};
        faecher << QJsonObject{{QStringLiteral("fach"), f.Fach},
                               {QStringLiteral("spalte"), f.Spalte},
                               {QStringLiteral("skala"), f.Punkte ? QStringLiteral("punkte") : QStringLiteral("noten")},
                               {QStringLiteral("lernbereich"), f.Lernbereich},
                               {QStringLiteral("hauptfach"), f.Hauptfach},
                               {QStringLiteral("noten"), f.Noten},
                               {QStringLiteral("verteilung"), verteilung(f.Verteilung)},
                               {QStringLiteral("skalaVerteilung"), skala},
                               {QStringLiteral("mittel"), jsonZahl(f.Mittel)},
                               {QStringLiteral("median"), jsonZahl(f.Median)},
                               {QStringLiteral("defizite"), f.Defizite},
                               {QStringLiteral("fehlend"), f.Fehlend},
                               {QStringLiteral("abgeschlossen"), f.Abgeschlossen},
                               {QStringLiteral("pseudonoten"), f.Pseudo}};
    }
    QJsonArray schueler;
    for (const TSchuelerStatistik& p : Schueler)
        schueler << QJsonObject{{QStringLiteral("zeile"), p.Zeile},
                                {QStringLiteral("name"), p.Name},
                                {QStringLiteral("noten"), p.Noten},
                                {QStringLiteral("mittel"), jsonZahl(p.Mittel)},
                                {QStringLiteral("defizite"), p.Defizite},
                                {QStringLiteral("hauptfachDefizite"), p.HauptfachDefizite},
                                {QStringLiteral("defizitFaecher"), QJsonArray::fromStringList(p.DefizitFaecher)},
                                {QStringLiteral("fehlstunden"), p.Fehlstunden},
                                {QStringLiteral("fehlstundenUnentschuldigt"), p.FehlstundenU},
                                {QStringLiteral("versetzungGefaehrdet"), p.Gefaehrdet}};
    const TKlassenStatistik& k = Klasse;
    const QJsonObject gesamt{{QStringLiteral("schueler"), k.Schueler},
                             {QStringLiteral("noten"), k.Noten},
                             {QStringLiteral("verteilung"), verteilung(k.Verteilung)},
                             {QStringLiteral("mittel"), jsonZahl(k.Mittel)},
                             {QStringLiteral("defizite"), k.Defizite},
                             {QStringLiteral("hauptfachDefizite"), k.HauptfachDefizite},
                             {QStringLiteral("fehlend"), k.Fehlend},
                             {QStringLiteral("abgeschlossen"), k.Abgeschlossen},
                             {QStringLiteral("pseudonoten"), k.Pseudo},
                             {QStringLiteral("fehlstunden"), k.Fehlstunden},
                             {QStringLiteral("fehlstundenUnentschuldigt"), k.FehlstundenU},
                             {QStringLiteral("versetzungGefaehrdet"), k.Gefaehrdet}};
    // The format name identifies this document's layout for whoever reads the file.
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("veltra-konferenz-statistik/1")},
                           {QStringLiteral("klasse"), aKlasse},
                           {QStringLiteral("abschnitt"), aAbschnitt},
                           {QStringLiteral("skala"), Punkte ? QStringLiteral("punkte") : QStringLiteral("noten")},
                           {QStringLiteral("regel"), QJsonObject{{QStringLiteral("defizite"), Regel.Defizite},
                                                                  {QStringLiteral("hauptfachDefizite"), Regel.HauptfachDefizite}}},
                           {QStringLiteral("hinweis"), HinweisText()},
                           {QStringLiteral("faecher"), faecher},
                           {QStringLiteral("schueler"), schueler},
                           {QStringLiteral("gesamt"), gesamt}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

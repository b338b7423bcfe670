#pragma once
// The figures a conference talks about, computed from the loaded conference
// table (the cells the grid shows, unsaved edits included) without widgets:
// per subject the spread of its grades, mean, median, deficits and missing
// grades; per pupil the deficits, those in main subjects, the mean grade and
// the absences; per class the totals. The promotion hint is a hint: the
// conference decides.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TKonferenz;
struct TKonfSettings;

// When a pupil's promotion counts as at risk: this many deficits in all, or
// this many in main subjects. 0 switches that part of the rule off.
struct TVersetzungsRegel {
    int Defizite = 2;
    int HauptfachDefizite = 1;
    static TVersetzungsRegel From(const TKonfSettings& aSettings);
};

// The figures of one subject column.
struct TFachStatistik {
    QString Fach;           // the column heading (subject entry)
    int Spalte = 0;         // the grade column of the table
    bool Punkte = false;    // figures on points 0–15 (points display; learning areas stay grades)
    bool Lernbereich = false;
    bool Hauptfach = false;
    int Noten = 0;          // grades on the scale (completed subjects and pseudo grades apart)
    // Grades 1 to 6, tendencies folded (points folded to their grade).
    std::array<int, 6> Verteilung{};
    // The full scale as a second view: Skala() names the steps, SkalaAnzahl counts them.
    QStringList Skala;
    std::vector<int> SkalaAnzahl;
    std::optional<double> Mittel;  // on the column's scale
    std::optional<double> Median;
    // Per table row the value the mean counts ("2+" is 1.7, points as they are), empty where it counts none.
    std::vector<std::optional<double>> Werte;
    int Defizite = 0;       // the grid's deficit rule, completed subjects included
    int Fehlend = 0;        // a result without a grade
    int Abgeschlossen = 0;  // grades of completed subjects ("*")
    int Pseudo = 0;         // E1, E2, E3, AT, AM, NB, NT, NE, LM
};

// The figures of one pupil row.
struct TSchuelerStatistik {
    int Zeile = 0;
    QString Name;  // as column 0 shows it
    int Noten = 0;
    int Defizite = 0;
    int HauptfachDefizite = 0;
    QStringList DefizitFaecher;  // the subjects of the deficits, in column order
    std::optional<double> Mittel;  // on the display's scale (a learning area converted to points there)
    int Fehlstunden = 0;
    int FehlstundenU = 0;
    bool Gefaehrdet = false;
};

// The class's totals.
struct TKlassenStatistik {
    int Schueler = 0;
    int Noten = 0;
    std::array<int, 6> Verteilung{};
    std::optional<double> Mittel;
    int Defizite = 0;
    int HauptfachDefizite = 0;
    int Fehlend = 0;
    int Abgeschlossen = 0;
    int Pseudo = 0;
    int Fehlstunden = 0;
    int FehlstundenU = 0;
    int Gefaehrdet = 0;
};

class TKonfStatistik {
public:
    // The text beside every flag: the figures prepare the decision, they do not take it.
    static QString HinweisText();
    // The flag's own words.
    static QString GefaehrdetText();

    // Computes everything from the conference's table and column layout.
    static TKonfStatistik Compute(const TKonferenz& aKonf, const TVersetzungsRegel& aRegel);

    // Whether a subject entry is a main subject (D, M, E and their course subjects such as E5 or M-E).
    static bool IsHauptfach(const QString& aFach);
    // A value on a scale as the outputs write it: two decimals, "." as separator.
    static QString Zahl(const std::optional<double>& aValue);

    TVersetzungsRegel Regel;
    bool Punkte = false;  // the display of the conference
    std::vector<TFachStatistik> Faecher;
    std::vector<TSchuelerStatistik> Schueler;
    TKlassenStatistik Klasse;

    // The figures as a CSV text (subjects, an empty line, pupils, an empty line, the class).
    QString ToCsv() const;
    // The figures as JSON (schema in README.md, "conference stats").
    QByteArray ToJson(const QString& aKlasse, const QString& aAbschnitt) const;
};

// The conference's statistics on a small class written here by hand (07s of
// the test school, independent of the demo): the figures per subject, pupil
// and class in grades and points, the promotion hint at its thresholds, the
// statistics window following typed edits and a class change, the print's
// statistics page, the Excel sheet and `conference stats` on both engines.
#include "Database.h"
#include "DbTestSupport.h"
#include "FakeDialogs.h"
#include "KonfFixture.h"
#include "KonfReport.h"
#include "KonfSettings.h"
#include "KonfStatistik.h"
#include "Konferenz.h"
#include "PdfProbe.h"
#include "Registry.h"
#include "TestSupport.h"
#include "Zareduvadform.h"
#include "frmStatistik.h"

#include <QApplication>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;
using namespace konf_testing;

namespace {

// 07s: four pupils, every kind of cell the statistics tell apart.
//   Alt, Ada:  BI 2, D 2+, E 3-, M 1-, SW 4, LB-GW 2, LB-NW 3           — no deficit
//   Bau, Bea:  BI 6, D 5, E 4-, M 3, SW without a grade, LB-GW 5        — 4 deficits, 2 in main subjects
//   Cor, Cem:  BI *3 (completed), D 4, E AT (pseudo grade), M 5-, SW 2  — 1 deficit, in a main subject
//   Dor, Dan:  BI 5+, D 3+, E 2-, M 4, SW !5 (warned)                  — 2 deficits, none in a main subject
// 07e: one pupil without any result.
const QStringList kStatistikKlassen = {
    "INSERT INTO Versetzung (ID, SchulnrEigner, Klasse, KlassenlehrerKrz, StvKlassenlehrerKrz, Jahrgang_ID, Sichtbar) "
    "VALUES (11, 300, '07s', 'STA', NULL, 3, '+'), (12, 300, '07e', 'EMP', NULL, 3, '+')",
    "INSERT INTO Schueler (ID, SchulnrEigner, Name, Vorname, Status, Geloescht, Klasse, AktSchuljahr, AktAbschnitt) VALUES "
    "(201, 300, 'Alt', 'Ada', 2, '-', '07s', 2024, 1), (202, 300, 'Bau', 'Bea', 2, '-', '07s', 2024, 1), "
    "(203, 300, 'Cor', 'Cem', 2, '-', '07s', 2024, 1), (204, 300, 'Dor', 'Dan', 2, '-', '07s', 2024, 1), "
    "(205, 300, 'Eck', 'Eva', 2, '-', '07e', 2024, 1)",
    "INSERT INTO SchuelerLernabschnittsdaten (ID, SchulnrEigner, Schueler_ID, Jahr, Abschnitt, SemesterWertung, "
    "Wiederholung, ASDJahrgang, SumFehlstd, SumFehlstdU, Gesamtnote_GS, Gesamtnote_NW) VALUES "
    "(2001, 300, 201, 2024, 1, '+', '-', '07', 4, 0, '2', '3'), "
    "(2002, 300, 202, 2024, 1, '+', '-', '07', 10, 2, '5', NULL), "
    "(2003, 300, 203, 2024, 1, '+', '-', '07', NULL, NULL, NULL, NULL), "
    "(2004, 300, 204, 2024, 1, '+', '-', '07', 7, 1, NULL, NULL), "
    "(2005, 300, 205, 2024, 1, '+', '-', '07', 0, 0, NULL, NULL)",
    "INSERT INTO SchuelerLeistungsdaten (ID, SchulnrEigner, Abschnitt_ID, Fach_ID, FachLehrer, Kursart, NotenKrz, "
    "Sortierung, Hochrechnung, Warnung, Kurs_ID, AufZeugnis) VALUES "
    "(6011, 300, 2001, 6, 'BIO', 'PUK', '2', 5, 0, '-', NULL, '+'), (6012, 300, 2001, 1, 'DEU', 'PUK', '2+', 10, 0, '-', NULL, '+'), "
    "(6013, 300, 2001, 2, 'ENG', 'PUK', '3-', 20, 0, '-', NULL, '+'), (6014, 300, 2001, 3, 'MAT', 'PUK', '1-', 20, 0, '-', NULL, '+'), "
    "(6015, 300, 2001, 9, 'SOW', 'PUK', '4', 56, 0, '-', NULL, '+'), "
    "(6021, 300, 2002, 6, 'BIO', 'PUK', '6', 5, 0, '-', NULL, '+'), (6022, 300, 2002, 1, 'DEU', 'PUK', '5', 10, 0, '-', NULL, '+'), "
    "(6023, 300, 2002, 2, 'ENG', 'PUK', '4-', 20, 0, '-', NULL, '+'), (6024, 300, 2002, 3, 'MAT', 'PUK', '3', 20, 0, '-', NULL, '+'), "
    "(6025, 300, 2002, 9, 'SOW', 'PUK', NULL, 56, 0, '-', NULL, '+'), "
    "(6031, 300, 2003, 6, 'BIO', 'PUK', '3', 5, -1, '-', NULL, '+'), (6032, 300, 2003, 1, 'DEU', 'PUK', '4', 10, 0, '-', NULL, '+'), "
    "(6033, 300, 2003, 2, 'ENG', 'PUK', 'AT', 20, 0, '-', NULL, '+'), (6034, 300, 2003, 3, 'MAT', 'PUK', '5-', 20, 0, '-', NULL, '+'), "
    "(6035, 300, 2003, 9, 'SOW', 'PUK', '2', 56, 0, '-', NULL, '+'), "
    "(6041, 300, 2004, 6, 'BIO', 'PUK', '5+', 5, 0, '-', NULL, '+'), (6042, 300, 2004, 1, 'DEU', 'PUK', '3+', 10, 0, '-', NULL, '+'), "
    "(6043, 300, 2004, 2, 'ENG', 'PUK', '2-', 20, 0, '-', NULL, '+'), (6044, 300, 2004, 3, 'MAT', 'PUK', '4', 20, 0, '-', NULL, '+'), "
    "(6045, 300, 2004, 9, 'SOW', 'PUK', '5', 56, 0, '+', NULL, '+')",
};

// Fixture for the statistics tests: it adds the two hand-written classes to the host database and
// loads a class into a fresh TKonferenz for each test, so every test starts from the stored
// grades.
class StatistikTest : public KonfTest {
protected:
    // The base suite set-up runs first. The class rows are only inserted when a host connection
    // exists. The static flag keeps them from being inserted a second time, because a derived
    // suite such as StatistikWindowTest runs this set-up again and the rows carry fixed IDs.
    static void SetUpTestSuite() {
        KonfTest::SetUpTestSuite();
        if (hostConn.isEmpty() || klassenAngelegt) return;
        TADOConnection host(hostConn);
        for (const QString& s : kStatistikKlassen) host.Execute(s);
        klassenAngelegt = true;
    }
    // Order matters: settings are loaded before the points override and the class load, so the
    // override applies to the class that LoadKlasse reads. EXPECT rather than ASSERT is used
    // because gtest's ASSERT can only return from a void function.
    std::unique_ptr<TKonferenz> load(const QString& klasse, bool punkte = false) {
        auto k = std::make_unique<TKonferenz>(hostConn, internConn, tempDir(), kSchule);
        k->InitZareduvad();
        k->LoadSettings();
        if (punkte) k->PunkteOverride = true;
        EXPECT_TRUE(k->LoadKlasse(klasse, 2024, 1));
        return k;
    }
    // Returns the first subject with that name, or nullptr when there is none. Callers either
    // assert the result or dereference it where the subject is known to exist.
    static const TFachStatistik* fach(const TKonfStatistik& s, const QString& name) {
        for (const TFachStatistik& f : s.Faecher)
            if (f.Fach == name) return &f;
        return nullptr;
    }
    // Set once per process by SetUpTestSuite and shared by every suite derived from this fixture.
    static inline bool klassenAngelegt = false;
};

using V = std::array<int, 6>;
// Spells an empty mean or median in the case tables, for a subject with no counted grade.
std::optional<double> none() { return std::nullopt; }

// The figures of one subject, as a row of the case table.
struct FachFall {
    // Subject name as it appears in TFachStatistik::Fach.
    const char* Fach;
    // Number of grades that enter the mean. Completed, pseudo and missing entries are not part of
    // it.
    int Noten;
    // Count per whole grade 1 to 6, with tendencies folded, so "2+" is counted under 2.
    V Verteilung;
    std::optional<double> Mittel, Median;
    // Separate counts for deficits, results without a grade, completed grades and pseudo grades
    // such as "AT".
    int Defizite, Fehlend, Abgeschlossen, Pseudo;
    // Reason shown in the failure trace, so a failing row says what it checks.
    const char* Warum;
};

// Picks the last subject with the given name (the loop does not stop early) and compares every
// figure of one case row.
void expectFach(const TKonfStatistik& s, const FachFall& c) {
    // Puts the subject name and the reason into every failure message from this helper.
    SCOPED_TRACE(std::string(c.Fach) + ": " + c.Warum);
    const TFachStatistik* f = nullptr;
    for (const TFachStatistik& candidate : s.Faecher)
        if (candidate.Fach == c.Fach) f = &candidate;
    // Ends this helper when the subject is absent, so the lines below never dereference null.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Noten, c.Noten);
    EXPECT_EQ(f->Verteilung, c.Verteilung);
    // Means are compared as the text TKonfStatistik::Zahl makes of them, so a computed double such
    // as 12.7 / 3 only needs to agree at the displayed precision.
    EXPECT_EQ(TKonfStatistik::Zahl(f->Mittel), TKonfStatistik::Zahl(c.Mittel));
    EXPECT_EQ(TKonfStatistik::Zahl(f->Median), TKonfStatistik::Zahl(c.Median));
    EXPECT_EQ(f->Defizite, c.Defizite);
    EXPECT_EQ(f->Fehlend, c.Fehlend);
    EXPECT_EQ(f->Abgeschlossen, c.Abgeschlossen);
    EXPECT_EQ(f->Pseudo, c.Pseudo);
}

TEST_F(StatistikTest, SubjectFiguresInTheGradeDisplay) {
    auto k = load("07s");
    // `{}` is a default-constructed promotion rule. The flags it produces in the next test match
    // the 2/1 row of the threshold table.
    const TKonfStatistik s = TKonfStatistik::Compute(*k, {});
    EXPECT_FALSE(s.Punkte);
    QStringList names;
    for (const TFachStatistik& f : s.Faecher) names << f.Fach;
    // REL is listed although nobody has a grade in it. The two learning areas come last.
    EXPECT_EQ(names, (QStringList{"REL", "BI", "D", "E", "M", "SW", "LB-GW", "LB-NW"}));
    // Tendencies count a third of a step away on the mean: "2+" is 1.7, "2-" is 2.3.
    const FachFall cases[] = {
        {"REL", 0, {0, 0, 0, 0, 0, 0}, none(), none(), 0, 0, 0, 0, "an entry without any result"},
        {"BI", 3, {0, 1, 0, 0, 1, 1}, 12.7 / 3, 4.7, 2, 0, 1, 0, "the completed *3 counted apart, its grade left out"},
        {"D", 4, {0, 1, 1, 1, 1, 0}, 3.35, 3.35, 1, 0, 0, 0, "tendencies folded; even count: median between the middle two"},
        {"E", 3, {0, 1, 1, 1, 0, 0}, 3.3, 3.3, 1, 0, 0, 1, "AT is a pseudo grade; 4- is a deficit folded into 4"},
        {"M", 4, {1, 0, 1, 1, 1, 0}, 3.4, 3.5, 1, 0, 0, 0, "1- and 5- at both ends"},
        {"SW", 3, {0, 1, 0, 1, 1, 0}, 11.0 / 3, 4, 1, 1, 0, 0, "a result without a grade is missing; the warning mark is no grade"},
        {"LB-GW", 2, {0, 1, 0, 0, 1, 0}, 3.5, 3.5, 1, 2, 0, 0, "the section's learning-area grade; empty ones are missing"},
        {"LB-NW", 1, {0, 0, 1, 0, 0, 0}, 3, 3, 0, 3, 0, 0, "one grade only"},
    };
    // Worked example for D: 2+, 5, 4 and 3+ are 1.7, 5, 4 and 2.7, which sum to 13.4, and 13.4 / 4
    // = 3.35. Sorted they are 1.7, 2.7, 4, 5, so the median is (2.7 + 4) / 2 = 3.35. BI leaves out
    // Cem's completed 3 (stored with Hochrechnung -1) and averages 2, 6 and 4.7.
    for (const FachFall& c : cases) expectFach(s, c);
    // The full scale as the second view: D holds 2+, 3+, 4 and 5.
    const TFachStatistik* d = fach(s, "D");
    ASSERT_NE(d, nullptr);
    // The full scale has five steps with +, plain and - for grades 1 to 5, plus a single 6: 5 × 3
    // + 1 = 16.
    EXPECT_EQ(d->Skala.size(), 16);
    QStringList held;
    // Walks the scale in order and keeps each step that holds at least one grade, so the list also
    // checks the order.
    for (size_t i = 0; i < d->SkalaAnzahl.size(); ++i)
        if (d->SkalaAnzahl[i] > 0) held << d->Skala.at(qsizetype(i));
    EXPECT_EQ(held, (QStringList{"2+", "3+", "4", "5"}));
    // A learning area's scale has only the six plain grades, with no tendencies.
    EXPECT_EQ(fach(s, "LB-GW")->Skala, (QStringList{"1", "2", "3", "4", "5", "6"}));
}

// Checks the per-pupil and whole-class figures under the default rule. Pupils appear in the order
// of the grid rows.
TEST_F(StatistikTest, PupilAndClassFigures) {
    auto k = load("07s");
    const TKonfStatistik s = TKonfStatistik::Compute(*k, {});
    // One row per pupil: grade count, mean, deficits (all and in main subjects), the deficit
    // subjects, absence hours (all and unexcused) and the promotion hint.
    const struct {
        const char* Name;
        int Noten;
        std::optional<double> Mittel;
        int Defizite, Haupt;
        QStringList Faecher;
        int F, U;
        bool Gefaehrdet;
    } cases[] = {
        {"01. Alt, Ada", 7, 17.3 / 7, 0, 0, {}, 4, 0, false},
        {"02. Bau, Bea", 5, 23.3 / 5, 4, 2, {"BI", "D", "E", "LB-GW"}, 10, 2, true},
        {"03. Cor, Cem", 3, 11.3 / 3, 1, 1, {"M"}, 0, 0, true},
        {"04. Dor, Dan", 5, 18.7 / 5, 2, 0, {"BI", "SW"}, 7, 1, true},
    };
    // Size is asserted first, so the index into s.Schueler below stays in range.
    ASSERT_EQ(s.Schueler.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const TSchuelerStatistik& p = s.Schueler[i];
        SCOPED_TRACE(c.Name);
        // Zeile is the pupil's 1-based row, matching the "01." prefix of the name.
        EXPECT_EQ(p.Zeile, int(i) + 1);
        EXPECT_EQ(p.Name, c.Name);
        EXPECT_EQ(p.Noten, c.Noten);
        // Bea averages 6, 5, 4.3, 3 and 5 = 23.3 / 5; her SW without a grade is left out. Cem
        // averages only D 4, M 5.3 and SW 2, because the completed grade and the pseudo grade do
        // not count.
        EXPECT_EQ(TKonfStatistik::Zahl(p.Mittel), TKonfStatistik::Zahl(c.Mittel));
        EXPECT_EQ(p.Defizite, c.Defizite);
        EXPECT_EQ(p.HauptfachDefizite, c.Haupt);
        EXPECT_EQ(p.DefizitFaecher, c.Faecher);
        // Cem's NULL absence sums are counted as 0.
        EXPECT_EQ(p.Fehlstunden, c.F);
        EXPECT_EQ(p.FehlstundenU, c.U);
        EXPECT_EQ(p.Gefaehrdet, c.Gefaehrdet);
    }
    const TKlassenStatistik& kl = s.Klasse;
    // The class figures sum the pupils' figures. Noten 7 + 5 + 3 + 5 = 20, and the mean is (17.3 +
    // 23.3 + 11.3 + 18.7) / 20 = 70.6 / 20 = 3.53.
    EXPECT_EQ(kl.Schueler, 4);
    EXPECT_EQ(kl.Noten, 20);
    // Worked count: the single 1 is Ada's 1- and the single 6 is Bea's BI. Learning-area grades
    // count too, for example Ada's LB-GW 2.
    EXPECT_EQ(kl.Verteilung, (V{1, 5, 4, 4, 5, 1}));
    EXPECT_EQ(TKonfStatistik::Zahl(kl.Mittel), "3.53");
    EXPECT_EQ(kl.Defizite, 7);
    EXPECT_EQ(kl.HauptfachDefizite, 3);
    // Missing results: 1 in SW, 2 in LB-GW and 3 in LB-NW make 6. REL adds none.
    EXPECT_EQ(kl.Fehlend, 6);
    EXPECT_EQ(kl.Abgeschlossen, 1);
    EXPECT_EQ(kl.Pseudo, 1);
    // Absence hours: 4 + 10 + 0 + 7 = 21 in all, and 0 + 2 + 0 + 1 = 3 unexcused.
    EXPECT_EQ(kl.Fehlstunden, 21);
    EXPECT_EQ(kl.FehlstundenU, 3);
    EXPECT_EQ(kl.Gefaehrdet, 3);
}

// The points display maps each step to points: 2+ is 12, 2 is 11, 3+ is 9, 4 is 5, 5+ is 3, 5 is 2
// and 6 is 0. The spread is still counted per whole grade.
TEST_F(StatistikTest, PointsDisplayCountsPointsAndLearningAreasStayGrades) {
    auto k = load("07s", true);
    const TKonfStatistik s = TKonfStatistik::Compute(*k, {});
    EXPECT_TRUE(s.Punkte);
    const FachFall cases[] = {
        // 11, 0 and 3 points; *8 completed.
        {"BI", 3, {0, 1, 0, 0, 1, 1}, 14.0 / 3, 3, 2, 0, 1, 0, "points, folded to their grades"},
        // 12, 2, 6 (4 -> 5 points), 8 (3+ -> 9)
        {"D", 4, {0, 1, 1, 1, 1, 0}, (12 + 2 + 5 + 9) / 4.0, 7, 1, 0, 0, 0, "median between 5 and 9 points"},
        {"LB-GW", 2, {0, 1, 0, 0, 1, 0}, 3.5, 3.5, 1, 2, 0, 0, "a learning area stays on the grade scale"},
    };
    for (const FachFall& c : cases) expectFach(s, c);
    // Points is a flag per subject. A learning area keeps the grade scale even when the class is
    // shown in points.
    EXPECT_TRUE(fach(s, "BI")->Punkte);
    EXPECT_FALSE(fach(s, "LB-GW")->Punkte);
    // The points scale starts at the top, 15, where the grade scale starts at "1+".
    EXPECT_EQ(fach(s, "D")->Skala.first(), "15");
    // Ada's mean on points: 11, 12, 7, 13, 5 and her learning areas 2 and 3 as 11 and 8 points.
    EXPECT_EQ(TKonfStatistik::Zahl(s.Schueler.at(0).Mittel), TKonfStatistik::Zahl(67.0 / 7));
    // The deficits are the same in either display.
    EXPECT_EQ(s.Klasse.Defizite, 7);
    // The hint depends only on deficit counts, so it is the same in either display.
    EXPECT_EQ(s.Klasse.Gefaehrdet, 3);
}

// Without grades every mean and median stays an empty optional rather than 0.
TEST_F(StatistikTest, EmptyClassAndNoClassGiveNoFigures) {
    {
        // 07e has one pupil, Eva, with a result but no subject grades.
        auto k = load("07e");
        const TKonfStatistik s = TKonfStatistik::Compute(*k, {});
        EXPECT_EQ(s.Klasse.Schueler, 1);
        EXPECT_EQ(s.Klasse.Noten, 0);
        EXPECT_FALSE(s.Klasse.Mittel.has_value());
        EXPECT_EQ(s.Klasse.Verteilung, (V{}));
        EXPECT_EQ(s.Klasse.Gefaehrdet, 0);
        for (const TFachStatistik& f : s.Faecher) {
            EXPECT_FALSE(f.Mittel.has_value()) << f.Fach.toStdString();
            EXPECT_FALSE(f.Median.has_value()) << f.Fach.toStdString();
        }
        EXPECT_FALSE(s.Schueler.at(0).Mittel.has_value());
    }
    // A conference that never loaded a class yields empty subject and pupil lists.
    TKonferenz nothing(hostConn, internConn, tempDir(), kSchule);
    const TKonfStatistik s = TKonfStatistik::Compute(nothing, {});
    EXPECT_TRUE(s.Faecher.empty());
    EXPECT_TRUE(s.Schueler.empty());
    EXPECT_EQ(s.Klasse.Noten, 0);
}

// Compute reads the grid's current text, so a typed value that is not saved already changes the
// figures.
TEST_F(StatistikTest, UnsavedEditsCount) {
    auto k = load("07s");
    // Ada's D typed over as a 6 (not saved): a deficit in a main subject.
    const int d = TKonfColumns::Grade(2);
    // Row 0 of the grid holds the subject names, so column Grade(2) is D and row 1 is Ada.
    ASSERT_EQ(k->Table().Text(d, 0), "D");
    // The edit must be started before TextChanged is given the new text.
    ASSERT_TRUE(k->Rules().EditStart(d, 1));
    k->Rules().TextChanged(d, 1, "6");
    const TKonfStatistik s = TKonfStatistik::Compute(*k, {});
    // Ada's 2+ becomes a 6: the count in grade 2 falls to 0 and the count in grade 6 rises to 1.
    EXPECT_EQ(fach(s, "D")->Verteilung, (V{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(s.Schueler.at(0).HauptfachDefizite, 1);
    EXPECT_TRUE(s.Schueler.at(0).Gefaehrdet);
}

// The promotion hint under several rules on the same loaded class.
TEST_F(StatistikTest, PromotionHintAtItsThresholds) {
    auto k = load("07s");
    // Deficits (all, main subjects): Ada 0/0, Bea 4/2, Cem 1/1, Dan 2/0.
    const struct {
        // Thresholds as {all deficits, main-subject deficits}. By the cases, a pupil is flagged
        // once either count reaches its threshold, and a threshold of 0 switches that check off.
        TVersetzungsRegel Regel;
        std::vector<bool> Flags;
    } cases[] = {
        {{2, 1}, {false, true, true, true}},    // the default: two deficits, or one in a main subject
        {{3, 1}, {false, true, true, false}},   // Dan's two deficits below three
        {{2, 0}, {false, true, false, true}},   // main subjects not checked
        {{4, 3}, {false, true, false, false}},  // Bea reaches exactly four
        {{5, 2}, {false, true, false, false}},  // Bea reaches exactly two in main subjects
        {{5, 3}, {false, false, false, false}}, // nobody reaches either
        {{0, 0}, {false, false, false, false}}, // the rule switched off
    };
    // Compute runs again for each rule on the unchanged conference, so only the rule differs
    // between cases.
    for (const auto& c : cases) {
        const TKonfStatistik s = TKonfStatistik::Compute(*k, c.Regel);
        std::vector<bool> flags;
        for (const TSchuelerStatistik& p : s.Schueler) flags.push_back(p.Gefaehrdet);
        EXPECT_EQ(flags, c.Flags) << c.Regel.Defizite << "/" << c.Regel.HauptfachDefizite;
    }
}

// By these cases, D, M or E counts as a main subject on its own or followed by a digit or a
// hyphen. A second letter, as in EK, ER or DE, does not count, and neither does an empty name.
TEST(StatistikHauptfach, MainSubjectsAreGermanMathsEnglishAndTheirCourses) {
    const struct {
        const char* Fach;
        bool Haupt;
    } cases[] = {{"D", true},     {"M", true},  {"E", true},   {"E5", true},  {"M-E", true}, {"D-G", true},
                 {"EK", false},   {"ER", false}, {"DE", false}, {"BI", false}, {"LB-GW", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(TKonfStatistik::IsHauptfach(c.Fach), c.Haupt) << c.Fach;
}

// Round-trips the two thresholds and the print switch through the registry store, then checks the
// defaults when those values are absent.
TEST_F(StatistikTest, ThresholdsAndThePrintSwitchAreStoredWithTheSettings) {
    TKonfSettings s;
    // Defaults: two deficits, or one in a main subject, and the statistics page printed.
    EXPECT_EQ(s.VersetzungDefizite, 2);
    EXPECT_EQ(s.VersetzungHauptfachDefizite, 1);
    EXPECT_TRUE(s.StatistikDrucken);
    s.VersetzungDefizite = 3;
    s.VersetzungHauptfachDefizite = 0;
    s.StatistikDrucken = false;
    SaveKonfSettings(kZareduvadRegBasis, s);
    TKonfSettings back;
    // LoadKonfSettings returns 16 here and again below, where two of the values have been deleted.
    EXPECT_EQ(LoadKonfSettings(kZareduvadRegBasis, back), 16);  // the ordered values as before
    EXPECT_EQ(back.VersetzungDefizite, 3);
    EXPECT_EQ(back.VersetzungHauptfachDefizite, 0);
    EXPECT_FALSE(back.StatistikDrucken);
    // A store of an older version, without them, keeps the defaults.
    testing_support::freshRegistry();
    TKonfSettings older;
    // Saved as false on purpose: the value is then deleted, so a true after loading can only come
    // from the default.
    older.StatistikDrucken = false;
    SaveKonfSettings(kZareduvadRegBasis, older);
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kZareduvadRegBasis, false));
        reg.DeleteValue("VersetzungDefizite");
        reg.DeleteValue("StatistikDrucken");
    }
    TKonfSettings fresh;
    EXPECT_EQ(LoadKonfSettings(kZareduvadRegBasis, fresh), 16);
    EXPECT_EQ(fresh.VersetzungDefizite, 2);
    EXPECT_TRUE(fresh.StatistikDrucken);
}

// --- the command -------------------------------------------------------------------

QStringList statsArgs(const QString& host, const QString& intern, const QString& format, const QString& out) {
    // Command line for `stats` on class 07s of school 300, section 2024/25.1. Callers append
    // further flags such as --points.
    return {"stats", "--db", host, "--intern", intern, "--school", "300", "--class", "07s", "--section", "2024/25.1",
            "--format", format, "--out", out, "--overwrite"};
}

// The JSON output carries the same figures as Compute, with means rounded to two places.
TEST_F(StatistikTest, CommandWritesJsonThatParsesBackToTheFigures) {
    const QString out = QDir(tempDir()).filePath("07s.json");
    const auto run = RunConferenceCommand(statsArgs(hostConn, internConn, "json", out));
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(readFile(out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = doc.object();
    EXPECT_EQ(root["format"].toString(), "veltra-konferenz-statistik/1");
    EXPECT_EQ(root["klasse"].toString(), "07s");
    EXPECT_EQ(root["abschnitt"].toString(), "2024/25.1");
    EXPECT_EQ(root["skala"].toString(), "noten");
    EXPECT_EQ(root["regel"].toObject()["defizite"].toInt(), 2);
    const QJsonArray faecher = root["faecher"].toArray();
    // Eight subjects in the same order as in Compute, so index 1 is BI.
    ASSERT_EQ(faecher.size(), 8);
    const QJsonObject bi = faecher.at(1).toObject();
    EXPECT_EQ(bi["fach"].toString(), "BI");
    EXPECT_EQ(bi["verteilung"].toArray(), (QJsonArray{0, 1, 0, 0, 1, 1}));
    // 12.7 / 3 = 4.2333… is written as 4.23.
    EXPECT_DOUBLE_EQ(bi["mittel"].toDouble(), 4.23);
    EXPECT_DOUBLE_EQ(bi["median"].toDouble(), 4.7);
    EXPECT_EQ(bi["abgeschlossen"].toInt(), 1);
    EXPECT_EQ(bi["skalaVerteilung"].toArray().size(), 16);
    // The last of the 16 scale steps is "6", which holds Bea's BI.
    EXPECT_EQ(bi["skalaVerteilung"].toArray().at(15).toObject()["stufe"].toString(), "6");
    EXPECT_EQ(bi["skalaVerteilung"].toArray().at(15).toObject()["anzahl"].toInt(), 1);
    // A subject without grades writes a JSON null for its mean, not 0.
    EXPECT_TRUE(faecher.at(0).toObject()["mittel"].isNull());  // REL without grades
    const QJsonArray schueler = root["schueler"].toArray();
    ASSERT_EQ(schueler.size(), 4);
    const QJsonObject bea = schueler.at(1).toObject();
    EXPECT_EQ(bea["name"].toString(), "02. Bau, Bea");
    EXPECT_EQ(bea["defizite"].toInt(), 4);
    EXPECT_EQ(bea["hauptfachDefizite"].toInt(), 2);
    EXPECT_EQ(bea["defizitFaecher"].toArray(), (QJsonArray{"BI", "D", "E", "LB-GW"}));
    EXPECT_TRUE(bea["versetzungGefaehrdet"].toBool());
    EXPECT_FALSE(schueler.at(0).toObject()["versetzungGefaehrdet"].toBool());
    // The totals object counts flagged pupils: Bea, Cem and Dan.
    EXPECT_EQ(root["gesamt"].toObject()["versetzungGefaehrdet"].toInt(), 3);
    EXPECT_DOUBLE_EQ(root["gesamt"].toObject()["mittel"].toDouble(), 3.53);
    EXPECT_TRUE(root["hinweis"].toString().contains("entscheidet die Konferenz"));
}

// CSV in the points display, and the error for an unknown format.
TEST_F(StatistikTest, CommandWritesCsvAndRefusesOtherFormats) {
    const QString out = QDir(tempDir()).filePath("07s.csv");
    const auto run = RunConferenceCommand(statsArgs(hostConn, internConn, "csv", out) << "--points");
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QStringList lines = QString::fromUtf8(readFile(out)).split("\r\n");
    // Quoted and separated as the table's own CSV export; decimals with a point.
    EXPECT_EQ(lines.value(0), "Fach,Skala,Noten,1,2,3,4,5,6,Mittel,Median,Defizite,Fehlend,Abgeschlossen,Pseudonoten");
    // BI on points: 11, 0 and 3 give 14 / 3 = 4.67, and the median is 3.00. The CSV always shows
    // two decimals.
    EXPECT_EQ(lines.value(2), "BI,Punkte,3,0,1,0,0,1,1,4.67,3.00,2,0,1,0");
    // Bea on points: 0, 2, 4, 8 and her learning area's 5 as 2 points.
    EXPECT_TRUE(lines.contains("2,\"02. Bau, Bea\",5,3.20,4,2,\"BI D E LB-GW\",10,2,\"Versetzung gefährdet\""))
        << lines.join('\n').toStdString();
    // Class mean on points: Ada 67, Bea 16, Cem 5 + 1 + 11 = 17 and Dan 3 + 9 + 10 + 5 + 2 = 29
    // make 129, and 129 / 20 = 6.45.
    EXPECT_TRUE(lines.contains("gesamt,4,20,6.45,7,3,6,1,1,21,3,3")) << lines.join('\n').toStdString();

    const auto xlsx = RunConferenceCommand(statsArgs(hostConn, internConn, "xlsx", out));
    // An unknown format ends with exit code 2 and names the formats that are accepted.
    EXPECT_EQ(xlsx.Code, 2);
    EXPECT_TRUE(xlsx.Err.contains("Unbekanntes Format \"xlsx\" (csv oder json).")) << xlsx.Err.toStdString();
}

// The same figures, byte for byte, from a SQLite and a PostgreSQL copy of the school.
TEST_F(StatistikTest, CommandOutputIsTheSameOnBothEngines) {
    // Needs a PostgreSQL server for the second copy of the school.
    VELTRA_REQUIRE_POSTGRES();
    // Removes any earlier file and creates an empty one, then returns an ADO-style connection
    // string pointing at it.
    auto sqlite = [](const char* name) {
        const QString path = QDir(tempDir()).filePath(QString::fromLatin1(name));
        QFile::remove(path);
        QFile f(path);
        f.open(QIODevice::WriteOnly);  // an empty file is an empty SQLite database
        return QStringLiteral("Data Source=%1").arg(path);
    };
    // Index 0 is SQLite and index 1 is PostgreSQL, for both the host and the internal database.
    const QString hosts[2] = {sqlite("beide_host.sqlite"), db_testing::freshPostgresDatabase()};
    const QString interns[2] = {sqlite("beide_intern.sqlite"), db_testing::freshPostgresDatabase()};
    for (int e = 0; e < 2; ++e) {
        // Each engine gets the same school and the same hand-written classes.
        FillSchool(hosts[e], interns[e]);
        TADOConnection host(hosts[e]);
        for (const QString& s : kStatistikKlassen) host.Execute(s);
    }
    for (const char* format : {"json", "csv"}) {
        QByteArray outputs[2];
        for (int e = 0; e < 2; ++e) {
            const QString out = QDir(tempDir()).filePath(QStringLiteral("beide%1.%2").arg(e).arg(QString::fromLatin1(format)));
            const auto run = RunConferenceCommand(statsArgs(hosts[e], interns[e], QString::fromLatin1(format), out));
            ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
            outputs[e] = readFile(out);
        }
        // Guards against two equal but empty or truncated outputs passing the comparison below.
        EXPECT_GT(outputs[0].size(), 500) << format;
        EXPECT_EQ(outputs[0], outputs[1]) << format;
    }
}

// --- paper -------------------------------------------------------------------------

QString pdfText(const QString& pdf, int page) {
    // Extracts the text of one PDF page to standard output, keeping the layout so table rows stay
    // on one line.
    QProcess p;
    p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    // The font's ligatures ("fi") come back as one character.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// With StatistikDrucken on, the print gets a second page with the statistics. With it off, the
// print stays at one page.
TEST_F(StatistikTest, ThePrintEndsWithTheStatisticsPageWhenSwitchedOn) {
    auto k = load("07s");
    TKonfReport report(*k, konf_testing::DrawCommands());
    const QString on = QDir(tempDir()).filePath("mit.pdf"), off = QDir(tempDir()).filePath("ohne.pdf");
    // The first file is written with the settings as loaded (statistics on). The same report then
    // writes again after the switch is turned off, so the switch is read at writing time.
    report.WritePdf(on);
    k->Settings.StatistikDrucken = false;
    report.WritePdf(off);
    EXPECT_EQ(pdf_probe::Info(off).Pages, 1);
    ASSERT_EQ(pdf_probe::Info(on).Pages, 2);
    const QString overview = pdfText(on, 1), page = pdfText(on, 2);
    // The page count in the footer includes the statistics page.
    EXPECT_TRUE(overview.contains("Seite 1 von 2")) << overview.toStdString();
    EXPECT_FALSE(overview.contains("Statistik für Klasse"));
    EXPECT_TRUE(pdfText(off, 1).contains("Seite 1 von 1"));
    for (const char* text : {"Statistik für Klasse 07s", "Schuljahr: 2024/25.1", "Seite 2 von 2", "entscheidet die Konferenz",
                             "Versetzung gefährdet (3 Schüler)", "02. Bau, Bea", "4 Defizite, 2 in Hauptfächern: BI, D, E, LB-GW",
                             "04. Dor, Dan", "03. Cor, Cem"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << page.toStdString();
    // Only pupils with the hint are listed on the page.
    EXPECT_FALSE(page.contains("01. Alt, Ada")) << "Ada ist nicht gefährdet";
    // The figures table: the row of D with its spread, mean and median.
    static const QRegularExpression rowD(QStringLiteral("\\bD\\s+4\\s+0\\s+1\\s+1\\s+1\\s+1\\s+0\\s+3,35\\s+3,35\\s+1\\s+0\\s+0\\s+0\\b"));
    EXPECT_TRUE(rowD.match(page).hasMatch()) << page.toStdString();
    // Every subject has its chart, headed with its mean.
    for (const char* chart : {"BI\\s+Ø\\s+4,23", "M\\s+Ø\\s+3,40", "LB-NW\\s+Ø\\s+3,00"})
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(chart)).match(page).hasMatch()) << chart;
    // The deficit bars are red.
    const QImage image = pdf_probe::PageImage(on, 2, 60);
    EXPECT_TRUE(pdf_probe::HasRed(image, image.rect()));
    SaveScreenshot(QPixmap::fromImage(image), "konferenz_statistikseite");
}

// --- Excel -------------------------------------------------------------------------

TEST_F(StatistikTest, ExcelWorkbookHasTheStatisticsSheet) {
    const QString out = QDir(tempDir()).filePath("07s.xlsx");
    const auto run = RunConferenceCommand({"export", "--db", hostConn, "--intern", internConn, "--school", "300", "--class", "07s",
                                           "--section", "2024/25.1", "--format", "xlsx", "--out", out, "--overwrite"});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    // Read back by a program we did not write.
    QProcess p;
    // Prints the sheet names joined by "|", then each row of "Statistik" joined by ";", with
    // trailing separators from empty cells stripped.
    p.start("/usr/bin/python3", {"-c",
                        "import sys, openpyxl\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "print('|'.join(wb.sheetnames))\n"
                        "ws = wb['Statistik']\n"
                        "for row in ws.iter_rows(values_only=True):\n"
                        "    print(';'.join('' if v is None else str(v) for v in row).rstrip(';'))\n",
                        out});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Sheet order: the class sheet first, then "Statistik", then "Notenwerte".
    EXPECT_EQ(lines.value(0), "Klasse 07s|Statistik|Notenwerte");
    EXPECT_EQ(lines.value(1), "Fach;Skala;Noten;1;2;3;4;5;6;Mittel;Median;Defizite;Fehlend;Abgeschlossen;Pseudonoten");
    EXPECT_EQ(lines.value(4), "D;Noten;4;0;1;1;1;1;0;3.35;3.35;1;0;0;0");
    // In the sheet, Bea's deficit subjects are separated by commas rather than the spaces used in
    // CSV. Her mean is 23.3 / 5 = 4.66.
    EXPECT_TRUE(lines.contains("2;02. Bau, Bea;5;4.66;4;2;BI, D, E, LB-GW;10;2;Versetzung gefährdet")) << lines.join('\n').toStdString();
    // The class total row is labelled with the class name, where the CSV writes "gesamt".
    EXPECT_TRUE(lines.contains("07s;4;20;3.53;7;3;6;1;1;21;3;3")) << lines.join('\n').toStdString();
}

// The class sheet keeps the grades as text ("2+"); the sheet "Notenwerte" holds
// them as the numbers the statistics count, so that a spreadsheet's AVERAGE
// over a subject's column is the statistics' mean.
TEST_F(StatistikTest, AnAverageOverTheGradeValuesIsTheStatisticsMean) {
    const QString out = QDir(tempDir()).filePath("07s_werte.xlsx");
    const auto run = RunConferenceCommand({"export", "--db", hostConn, "--intern", internConn, "--school", "300", "--class", "07s",
                                           "--section", "2024/25.1", "--format", "xlsx", "--out", out, "--overwrite"});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    // The script averages each numeric column of "Notenwerte", leaving out empty and text cells as
    // a spreadsheet AVERAGE does. It then counts two-character tendency texts such as "2+" on the
    // first sheet.
    QProcess p;
    // openpyxl computes no formulas: AVERAGE's rule (numbers only, empty cells left out) in Python.
    p.start("/usr/bin/python3", {"-c",
                        "import sys, openpyxl\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "ws = wb['Notenwerte']\n"
                        "cls = wb.worksheets[0]\n"
                        "rows = list(ws.iter_rows(values_only=True))\n"
                        "for c, name in enumerate(rows[0][1:], start=1):\n"
                        "    vals = [r[c] for r in rows[1:] if isinstance(r[c], (int, float))]\n"
                        "    print('%s;%s' % (name, repr(sum(vals) / len(vals)) if vals else ''))\n"
                        "print('tendenzen=%d' % sum(1 for r in cls.iter_rows(values_only=True) for v in r\n"
                        "                           if isinstance(v, str) and len(v) == 2 and v[0] in '12345' and v[1] in '+-'))\n",
                        out});
    // Each script line is compared with Compute below, using the rule built from the loaded
    // settings.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    TKonferenz k(hostConn, internConn, tempDir(), kSchule);
    k.InitZareduvad();
    k.LoadSettings();
    ASSERT_TRUE(k.LoadKlasse("07s", 2024, 1));
    const TKonfStatistik s = TKonfStatistik::Compute(k, TVersetzungsRegel::From(k.Settings));
    // One line per subject plus the final tendency count.
    ASSERT_EQ(lines.size(), int(s.Faecher.size()) + 1) << lines.join('\n').toStdString();
    int withMean = 0;
    for (size_t i = 0; i < s.Faecher.size(); ++i) {
        const TFachStatistik& f = s.Faecher[i];
        const QStringList got = lines.at(int(i)).split(';');
        // A subject on points is headed with " (Punkte)".
        EXPECT_EQ(got.value(0), f.Punkte ? f.Fach + " (Punkte)" : f.Fach);
        EXPECT_EQ(got.value(1).isEmpty(), !f.Mittel.has_value()) << f.Fach.toStdString();
        if (f.Mittel) {
            EXPECT_NEAR(got.value(1).toDouble(), *f.Mittel, 1e-9) << f.Fach.toStdString();
        }
        withMean += f.Mittel.has_value();
    }
    // At least three subjects must have a mean, so the comparison above is not passed by empty
    // columns alone.
    EXPECT_GE(withMean, 3);
    // The class sheet's grades are still the texts the grid shows.
    EXPECT_NE(lines.last(), "tendenzen=0");
}

// --- the window --------------------------------------------------------------------

class StatistikWindowTest : public StatistikTest {
protected:
    // Each window test gets fresh fake dialogs.
    void SetUp() override {
        StatistikTest::SetUp();
        dialogs = std::make_unique<FakeDialogs>();
    }
    // Fails a test that ends with dialog texts still recorded. A test that expects a dialog has to
    // clear it itself.
    void TearDown() override {
        if (dialogs) {
            EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join('\n').toStdString();
        }
        dialogs.reset();
    }
    // Stores the class as the last one used, then opens, sizes and shows the conference window so
    // it starts on that class.
    std::unique_ptr<TfrmZareduvad> open(const QString& klasse) {
        TKonfSettings s;
        s.LetzteKlasse = klasse;
        SaveKonfSettings(kZareduvadRegBasis, s);
        auto f = std::make_unique<TfrmZareduvad>(nullptr, hostConn, internConn, tempDir(), "libzareduvad.so",
                                                 kZareduvadRegBasis, kSchule, konf_testing::DrawCommands());
        f->resize(1100, 420);
        f->show();
        QCoreApplication::processEvents();
        return f;
    }
    // What the chart of a subject shows: the bars of both sets added up, step by step.
    static QList<qreal> bars(TfrmStatistik& w, int fach) {
        const QList<QChartView*> views = w.findChildren<QChartView*>();
        EXPECT_GT(views.size(), fach);
        if (views.size() <= fach) return {};
        auto* series = qobject_cast<QStackedBarSeries*>(views.at(fach)->chart()->series().value(0));
        if (!series) return {};
        QList<qreal> sum;
        for (QBarSet* set : series->barSets())
            for (int i = 0; i < set->count(); ++i) {
                if (sum.size() <= i) sum << 0;
                sum[i] += set->at(i);
            }
        return sum;
    }
    // Gives an empty text for a cell without an item.
    static QString figure(QTableWidget* t, int row, int col) { return t->item(row, col) ? t->item(row, col)->text() : QString(); }
    std::unique_ptr<FakeDialogs> dialogs;
};

// The statistics window opens without being modal, follows a keyboard edit, a scale switch, a
// threshold change and a class change, and closes with the conference window.
TEST_F(StatistikWindowTest, FollowsTypedEditsAndTheClassChange) {
    auto f = open("07s");
    ASSERT_EQ(f->Konferenz().Klasse(), "07s");
    EXPECT_EQ(f->btnStatistik->text(), "Statistik");
    QTest::mouseClick(f->btnStatistik, Qt::LeftButton);
    TfrmStatistik* w = f->StatistikWin();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowTitle(), "Statistik – Klasse 07s");
    // D is the third subject (REL, BI, D).
    EXPECT_EQ(bars(*w, 2), (QList<qreal>{0, 1, 1, 1, 1, 0}));
    EXPECT_EQ(figure(w->tblFaecher, 2, 0), "D");
    // Columns: 0 is the subject, 1 the grade count, 2 to 7 the counts of grades 1 to 6, and 8 the
    // mean.
    EXPECT_EQ(figure(w->tblFaecher, 2, 8), "3,35");
    EXPECT_EQ(figure(w->tblSchueler, 1, 8), "Versetzung gefährdet");
    EXPECT_EQ(figure(w->tblSchueler, 0, 8), "");
    EXPECT_TRUE(w->lblHinweis->text().contains("entscheidet die Konferenz"));
    Screenshot(*w, "konferenz_statistik");

    // Ada's D (row 1) typed over as 6 with the keyboard and confirmed with Return,
    // back in the conference window (the statistics window came to the front).
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    const int d = TKonfColumns::Grade(2);
    const QRect cell = f->DataGrid1->CellRect(d, 1);
    // Clicks Ada's D cell, then opens the in-place editor with F2.
    QTest::mouseClick(f->DataGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(f->DataGrid1, Qt::Key_F2);
    QWidget* editor = f->DataGrid1->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    // Select all and Backspace clear "2+" before the 6 is typed.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, "6");
    // Return commits the edit to the grid's table.
    QTest::keyClick(f->DataGrid1, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(f->Konferenz().Table().Text(d, 1), "6");
    // The open window recalculates from the edit without another click.
    EXPECT_EQ(bars(*w, 2), (QList<qreal>{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(figure(w->tblFaecher, 2, 7), "1");  // one 6 in D
    EXPECT_EQ(figure(w->tblSchueler, 0, 8), "Versetzung gefährdet");  // Ada now has a deficit in a main subject

    // The full scale, and a threshold changed in the window (the conference's setting).
    QTest::mouseClick(w->cbSkala, Qt::LeftButton, {}, QPoint(5, w->cbSkala->height() / 2));
    EXPECT_TRUE(w->cbSkala->isChecked());
    // The full scale shows 16 categories, starting at "1+".
    EXPECT_EQ(w->ChartCategories(2).size(), 16);
    EXPECT_EQ(w->ChartCategories(2).first(), "1+");
    // The spin box writes through to the conference's settings.
    w->seHauptfach->setValue(0);
    EXPECT_EQ(f->Konferenz().Settings.VersetzungHauptfachDefizite, 0);
    // Threshold 0 switches off the main-subject check, and Ada has only one deficit in all.
    EXPECT_EQ(figure(w->tblSchueler, 0, 8), "");  // Ada's one deficit no longer flags her
    // Put back to 1 for the rest of the test.
    w->seHauptfach->setValue(1);
    Screenshot(*w, "konferenz_statistik_volle_skala");

    // Another class: the statistics follow (the edit is not saved).
    dialogs->answer(mrNo);
    f->cbKlasse->setCurrentText("07a");
    QTest::mouseClick(f->btnAusfuehren, Qt::LeftButton);
    QCoreApplication::processEvents();
    // Clears the recorded dialog, so TearDown does not fail on it.
    dialogs->shown.clear();
    EXPECT_EQ(w->windowTitle(), "Statistik – Klasse 07a");
    EXPECT_EQ(w->Statistik().Schueler.size(), 3u);
    // One chart per subject of the new class.
    EXPECT_EQ(w->ChartCount(), int(f->Konferenz().Columns().Subjects()));
    f->btnBeenden->click();
    // Closing the conference window also closes the statistics window.
    EXPECT_EQ(f->StatistikWin(), nullptr);
}

}  // namespace

/*
 * Builds a complete, reproducible demo installation: a comprehensive school with classes, pupils,
 * several years of sections, grades, courses and remarks in the host database, exam options in the
 * internal database, a phrase file and a generated timetable file. Every random choice comes from
 * one Random seeded by the options, consumed in a fixed order, so a seed always yields the same
 * rows and plan. InstallDemo drives the whole run: it checks the targets, builds the databases
 * inside transactions and the files in a stage beside their places, then moves everything into
 * place. The host database is committed last. RecoverInterruptedDemo and DemoSchoolExistsIn use
 * demoSchoolIn, a school row in EigeneSchule, as the test for a finished installation.
 */
#include "DemoSchool.h"

#include "Codec1252.h"
#include "HostSchema.h"
#include "SafeFile.h"
#include "SetupDatabase.h"
#include "SetupStage.h"
#include "SysErrors.h"
#include "Wpdb.h"
#include "uOptions.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"
#include "uStdPlan.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <span>
#include <random>

namespace {

// Raw mt19937 output is the same on every platform (the distributions are not).
class Random {
public:
    // The engine is seeded once; every later call advances the one shared sequence, so callers
    // must keep their order of calls to get the same output.
    explicit Random(quint32 seed) : FGen(seed) {}
    // Returns 0..n-1 by taking the raw output modulo n; for n of 0 or 1 it returns 0 without
    // drawing, so such calls do not shift the sequence.
    int below(int n) { return n <= 1 ? 0 : int(FGen() % quint32(n)); }
    // Inclusive on both ends: between(-3, 4) draws below(8), 0..7, and yields -3..4.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True for the draws 0..percent-1 of below(100), so chance(60) holds for 60 of the 100 values
    // and chance(0) never holds.
    bool chance(int percent) { return below(100) < percent; }
    // Picks one element of an array or sized container with an index from below(size).
    template <typename C> const auto& pick(const C& c) { return c[below(int(std::size(c)))]; }

private:
    // Raw mt19937 output is used directly, never through a standard distribution.
    std::mt19937 FGen;
};

// One prepared INSERT per table, values bound by position.
class Inserter {
public:
    // Prepares the statement once in the constructor; every call of operator() reuses it with new
    // values, so values must come in the order of columns.
    Inserter(TADOConnection& conn, const QString& table, const QStringList& columns)
        : FQuery(conn.Database()) {
        // One positional placeholder per column, e.g. three columns give "?,?,?".
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks.append(QStringLiteral("?"));
        FSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        // A statement the database rejects raises EDatabaseError with the driver's text and the
        // SQL, before any row is written.
        if (!FQuery.prepare(FSql)) throw EDatabaseError(FQuery.lastError().databaseText(), FSql);
    }
    // Binds the values by position and executes; the first failing row raises EDatabaseError and
    // stops the caller's filling, which then rolls back.
    void operator()(const QVariantList& values) {
        for (int i = 0; i < values.size(); ++i) {
            // A null text is NULL on every engine (the SQLite driver would store
            // NULL, the PostgreSQL driver an empty text).
            const QVariant& v = values.at(i);
            // Only a null QString counts; an empty but non-null text is bound as it is.
            const bool nullText = v.typeId() == QMetaType::QString && v.toString().isNull();
            FQuery.bindValue(i, nullText ? QVariant() : v);
        }
        // The SQL is passed along so the error names the table that failed.
        if (!FQuery.exec()) throw EDatabaseError(FQuery.lastError().databaseText(), FSql);
        // Counts only rows whose execution succeeded.
        ++FCount;
    }
    // Number of rows this inserter has written so far.
    int count() const { return FCount; }

private:
    // Bound to the connection's database, so it runs inside whatever transaction that connection
    // has open.
    QSqlQuery FQuery;
    QString FSql;
    // Incremented after each successful exec.
    int FCount = 0;
};

// An invalid QVariant, bound as NULL; used for optional columns such as the Foerderschwerpunkt
// ids.
const QVariant Null;

// One row of EigeneSchule_Faecher; Id is both the row ID and the Fach_ID used for results, courses
// and the language sequence.
struct Subject {
    int Id;
    const char* Krz;
    const char* Name;
    const char* Stat;
    // Matches the keys 1..7 of the colour list written into the school's settings.
    int Group;  // Fachgruppe_ID
    // Written as Sortierung and, as 1000 minus it, as SortierungS2, which reverses the order for
    // the upper school.
    int Sort;
    // Empty for subjects taught in German; "E" for the two bilingual subjects.
    const char* Language;  // Unterichtssprache: taught in another language
};

// Subject groups: 1 languages, 2 social sciences, 3 mathematics and sciences,
// 4 arts, 5 religion, 6 sports, 7 other.
const Subject kSubjects[] = {
    {1, "D", "Deutsch", "D", 1, 10, ""},
    {2, "E", "Englisch", "E", 1, 20, ""},
    {3, "F", "Französisch", "F", 1, 30, ""},
    {4, "S", "Spanisch", "S", 1, 35, ""},
    {5, "L", "Latein", "L", 1, 40, ""},
    {6, "GL", "Gesellschaftslehre", "GL", 2, 50, ""},
    {7, "GE", "Geschichte", "GE", 2, 52, ""},
    {8, "EK", "Erdkunde", "EK", 2, 54, "E"},
    {9, "SW", "Sozialwissenschaften", "SW", 2, 56, ""},
    {10, "PL", "Philosophie", "PL", 2, 58, ""},
    {11, "M", "Mathematik", "M", 3, 60, ""},
    {12, "NW", "Naturwissenschaften", "NW", 3, 70, ""},
    {13, "BI", "Biologie", "BI", 3, 72, ""},
    {14, "CH", "Chemie", "CH", 3, 74, ""},
    {15, "PH", "Physik", "PH", 3, 76, ""},
    {16, "IF", "Informatik", "IF", 3, 78, ""},
    {17, "AL", "Arbeitslehre", "AL", 7, 80, ""},
    {18, "KU", "Kunst", "KU", 4, 90, ""},
    {19, "MU", "Musik", "MU", 4, 92, ""},
    {20, "ER", "Ev. Religionslehre", "ER", 5, 100, ""},
    {21, "KR", "Kath. Religionslehre", "KR", 5, 101, ""},
    {22, "PP", "Praktische Philosophie", "PP", 5, 102, ""},
    {23, "SP", "Sport", "SP", 6, 110, ""},
    {24, "AG", "Arbeitsgemeinschaft", "AG", 7, 120, ""},
    {25, "FÖ", "Förderunterricht", "FÖ", 7, 130, ""},
    {26, "DaZ", "Deutsch als Zweitsprache", "DZ", 1, 135, ""},
    {27, "VX", "Vertiefungskurs", "VX", 7, 140, ""},
    {28, "GLbili", "Gesellschaftslehre bilingual", "GL", 2, 51, "E"},
};

// Linear search by Krz, compared byte for byte as UTF-8, so "FÖ" must be written as in the table;
// a missing entry raises EAssertionFailed naming it.
const Subject& subject(const char* krz) {
    for (const Subject& s : kSubjects)
        if (qstrcmp(s.Krz, krz) == 0) return s;
    throw EAssertionFailed(QStringLiteral("Fach %1 fehlt").arg(QString::fromUtf8(krz)), QStringLiteral("DemoSchool.cpp"), __LINE__);
}

// Physics, chemistry, biology, sports, music, art and computer rooms of the plan.
constexpr int kDemoSpecialRooms = 7;

// Index 0..8 is the grade index used throughout; kGradeCount must stay equal to the entries here.
const char* const kGrades[] = {"05", "06", "07", "08", "09", "10", "EF", "Q1", "Q2"};
constexpr int kGradeCount = 9;

// Indices 0..5 are grades 05..10; 6..8 are the upper school.
bool isSekI(int grade) { return grade < 6; }

// Names are picked by Random::pick, so changing the entries or their order changes every generated
// pupil for a seed.
const char* const kSurnames[] = {
    "Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker", "Schulz", "Hoffmann",
    "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schröder", "Neumann", "Schwarz", "Zimmermann",
    "Braun", "Krüger", "Hofmann", "Hartmann", "Lange", "Schmitt", "Werner", "Schmitz", "Krause", "Meier",
    "Lehmann", "Schmid", "Schulze", "Maier", "Köhler", "Herrmann", "König", "Walter", "Mayer", "Huber",
    "Kaiser", "Fuchs", "Peters", "Lang", "Scholz", "Möller", "Weiß", "Jung", "Hahn", "Schubert",
    "Vogel", "Friedrich", "Keller", "Günther", "Frank", "Berger", "Winkler", "Roth", "Beck", "Lorenz",
    "Baumann", "Franke", "Albrecht", "Schuster", "Simon", "Ludwig", "Böhm", "Winter", "Kraus", "Martin",
    "Yılmaz", "Kaya", "Demir", "Nowak", "Kowalski", "Papadopoulos", "Rossi", "O'Connor", "Al-Hassan", "Öztürk",
};
const char* const kBoys[] = {
    "Ben", "Paul", "Leon", "Finn", "Elias", "Jonas", "Luis", "Noah", "Felix", "Lukas", "Henry", "Maximilian",
    "Emil", "Anton", "Theo", "Moritz", "Jakob", "Liam", "Niklas", "David", "Tim", "Julian", "Jan", "Mats",
    "Can", "Emir", "Mehmet", "Mika", "Ole", "Karl",
};
const char* const kGirls[] = {
    "Emma", "Mia", "Hannah", "Emilia", "Sofia", "Lina", "Anna", "Marie", "Mila", "Lea", "Lena", "Clara",
    "Leonie", "Ella", "Amelie", "Luisa", "Johanna", "Frieda", "Lara", "Nele", "Maja", "Greta", "Paula",
    "Zoe", "Elif", "Ayşe", "Nina", "Sophie", "Laura", "Charlotte",
};

// Teachers are referred to by index everywhere (class teachers, subject teachers, plan), always
// taken modulo the size of this list.
const char* const kTeachers[] = {
    "ABE", "BRA", "CEL", "DOR", "EHR", "FRI", "GOE", "HAN", "ISE", "JUN", "KAL", "LUE", "MAR", "NOW",
    "OST", "PET", "QUA", "ROS", "SAN", "THI", "ULR", "VOS", "WEN", "XAV", "YIL", "ZIM", "BEK", "DIE",
    "FEL", "GRA", "HEI", "KRE", "LOH", "MEI", "NEU", "POH",
};

// Ordered best to worst; grade() moves an index over this list.
const char* const kGradesSekI[] = {"1", "1-", "2+", "2", "2-", "3+", "3", "3-", "4+", "4", "4-", "5+", "5", "5-", "6"};

// Returns a grade text around a centre set by ability and spread by one draw of between(-3, 4).
QString grade(Random& rnd, int ability) {
    // ability 0 (strong) .. 4 (weak) shifts the centre of the grades.
    const int centre = 2 + ability * 2;  // index into kGradesSekI
    // Clamped to 0..14. Ability 0: centre 2, range -1..6 becomes 0..6, so "1" to "3" with "1"
    // twice as likely; ability 4: centre 10, range 7..14, "3-" to "6".
    const int i = std::clamp(centre + rnd.between(-3, 4), 0, int(std::size(kGradesSekI)) - 1);
    return QString::fromLatin1(kGradesSekI[i]);
}

// The course kind of a subject in a grade of the comprehensive school: levels
// E and G for the subjects that admit them, from the grade they start in.
QString levelFor(const char* krz, int grade, Random& rnd, int ability) {
    // The levels start from grade index 2 (07) for M and E, 3 (08) for D and 4 (09) for CH and PH.
    const QString k = QString::fromUtf8(krz);
    const bool eg = ((k == QLatin1String("M") || k == QLatin1String("E")) && grade >= 2) ||
                    (k == QLatin1String("D") && grade >= 3) ||
                    ((k == QLatin1String("CH") || k == QLatin1String("PH")) && grade >= 4);
    // Subjects without levels return before any draw, so they do not move the random sequence.
    if (!eg) return QStringLiteral("PUK");
    // E when below(5) is at least the ability: ability 0 always gets E, ability 2 gets E for draws
    // 2..4, three in five.
    return rnd.below(5) >= ability ? QStringLiteral("E") : QStringLiteral("G");
}

// An RTF remark with a %1 placeholder, filled with the pupil's first name for section remarks and
// subject remarks.
const char* const kRtfRemark =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}\\viewkind4\\uc1\\pard\\lang1031\\f0\\fs16 "
    "%1 arbeitet im Unterricht \\b zuverl\\'e4ssig\\b0  mit.\\par }";

// The generated pupil, kept in memory until all its sections, results, exam and language rows are
// written.
struct Pupil {
    int Id;
    QString Name;
    QString Vorname;
    // 3 for pupils drawn with a boy's first name, 4 otherwise.
    int Geschlecht;
    // Also fixes the pupil's class list: classesOf[Grade].
    int Grade;  // index into kGrades
    QString Klasse;
    // 0..4; drives grade(), levelFor() and the 10A/10B exam rules.
    int Ability;
    // 20, 21 or 22 in the ratio 4:3:3; in the upper school 22 is replaced by the PL subject.
    int Religion;  // subject id
    // One of 3, 12, 17, 18, used from grade index 1 (06) onward.
    int Wp1;       // subject id of the WP I subject
    // Grade index taught twice; the section builder then adds one extra year marked as repetition.
    int Repeated = -1;  // grade index repeated, -1 none
    // 2 by default; a few fixed pupils get 9 or 6.
    int Status = 2;
    QString Geloescht = QStringLiteral("-");
    // Ids 1..4 of K_Foerderschwerpunkt, 0 meaning none and written as NULL.
    int Foerder1 = 0;
    int Foerder2 = 0;
    bool NativeEnglish = false;
    // 0..2 AG courses per SekI section.
    int AgCount = 0;
    // 0 or 1 ZUV subject per SekI section.
    int ZuvCount = 0;
};

}  // namespace

// Each entry is a key and a text separated by the first '='; FillDemoSchool stores them as
// Floskeln rows and InstallDemo writes them, joined with CR LF, as the phrase file.
QStringList DemoPhrases() {
    return {
        QStringLiteral("#lob=$Vorname$ hat sich im Unterricht stets engagiert beteiligt."),
        QStringLiteral("#ver=&Er%Sie& wird in die nächste Klasse versetzt."),
        QStringLiteral("#sozial=$Vorname$ $Name$ ist im Klassenverband gut integriert und hilft &seinen Mitschülern%ihren Mitschülerinnen& gern."),
        QStringLiteral("#ag=$Vorname$ nahm mit Erfolg an der Arbeitsgemeinschaft teil."),
        QStringLiteral("#fehl=&Er%Sie& fehlte häufig unentschuldigt."),
        QStringLiteral("#zitat=$Vorname$ sagte: 'Lernen macht Spaß.'"),
        QStringLiteral("#msa=$Vorname$ hat den Mittleren Schulabschluss erreicht."),
        QStringLiteral("#wdh=&Der Schüler%Die Schülerin& wiederholt die Jahrgangsstufe freiwillig."),
    };
}

// Writes every host table row of the demo school through one Inserter per table and returns the
// counts and class names. All draws come from one Random seeded with options.Seed in a fixed
// order, so equal seeds and pupil counts give equal rows. The count of pupils is checked before
// anything is written.
TDemoSummary FillDemoSchool(TADOConnection& host, const TDemoOptions& options) {
    // Braced value lists are evaluated left to right, so draws inside them also keep a fixed
    // order.
    Random rnd(options.Seed);
    TDemoSummary summary;
    const int s = DemoSchulnr;
    if (options.Pupils < DemoMinPupils || options.Pupils > DemoMaxPupils)
        throw EConvertError(QStringLiteral("Die Demo-Schule hat %1 bis %2 Schüler, nicht %3.").arg(DemoMinPupils).arg(DemoMaxPupils).arg(options.Pupils));
    // Inside a transaction of the caller the rows become part of it.
    const bool ownTransaction = !host.InTransaction();
    if (ownTransaction) host.BeginTrans();
    // Any exception, also from Inserter, ends here and is rethrown after the rollback.
    try {
        // School and its settings (INI text).
        QString ini = QStringLiteral("[Einstellungen]\r\nSchuljahresliste=%1\r\n\r\n[Farben]\r\n").arg(DemoSchuljahr - 3);
        const int colours[] = {0xC0FFC0, 0xFFE0C0, 0xC0E0FF, 0xFFC0FF, 0xC0FFFF, 0xE0E0E0, 0xA0D0F0};
        // Seven colour entries keyed 1..7, one per subject group of kSubjects.
        for (int g = 1; g <= 7; ++g) ini += QStringLiteral("%1=%2\r\n").arg(g).arg(colours[g - 1]);
        // A temporary inserter: the single school row is written at once.
        Inserter(host, QStringLiteral("EigeneSchule"),
                 {"SchulnrEigner", "SchulNr", "Bezeichnung1", "Ort", "Schulformkrz", "SchulformNr", "Schuljahr",
                  "SchuljahrAbschnitt", "AnzahlAbschnitte", "AnzJGS_Jahr", "Einstellungen"})(
            {s, s, QStringLiteral("Gesamtschule am Lindenhof"), QStringLiteral("Musterstadt"), QStringLiteral("GE"),
             QStringLiteral("15"), DemoSchuljahr, DemoAbschnitt, 2, 1, ini});

        // ID is the grade index plus 1; sections refer to it as Jahrgang_ID.
        Inserter jg(host, QStringLiteral("EigeneSchule_Jahrgaenge"), {"ID", "SchulnrEigner", "ASDJahrgang", "Bezeichnung", "SekStufe", "Sichtbar"});
        for (int g = 0; g < kGradeCount; ++g) {
            // EF, Q1 and Q2 (indices 6..8) become SII-1 to SII-3.
            const QString sek = g < 6 ? QStringLiteral("SI") : QStringLiteral("SII-%1").arg(g - 5);
            jg({g + 1, s, QString::fromLatin1(kGrades[g]), QStringLiteral("Jahrgang %1").arg(QString::fromLatin1(kGrades[g])), sek, QStringLiteral("+")});
        }

        // Fach IDs equal the Subject ids, which later rows use as Fach_ID.
        Inserter fa(host, QStringLiteral("EigeneSchule_Faecher"),
                    {"ID", "SchulnrEigner", "FachKrz", "Bezeichnung", "StatistikKrz", "Fachgruppe_ID", "Sichtbar",
                     "Sortierung", "SortierungS2", "Unterichtssprache"});
        // SortierungS2 = 1000 - Sort: D with Sort 10 gets 990.
        for (const Subject& f : kSubjects)
            fa({f.Id, s, QString::fromUtf8(f.Krz), QString::fromUtf8(f.Name), QString::fromUtf8(f.Stat), f.Group,
                QStringLiteral("+"), f.Sort, 1000 - f.Sort, QString::fromLatin1(f.Language)});
        // A subject no longer taught: invisible.
        fa({99, s, QStringLiteral("TX"), QStringLiteral("Textilgestaltung"), QStringLiteral("TX"), 4, QStringLiteral("-"), 95, 95, QString()});

        // Holds every Kursart the results and courses below use: PUK, E, G, WPI, WPII, AGGT, ZUV,
        // GKM, GKS, LK1, LK2, VTF.
        Inserter ka(host, QStringLiteral("EigeneSchule_Kursart"), {"SchulnrEigner", "Kursart", "InternBez", "Bezeichnung"});
        const char* const kinds[][3] = {
            {"PUK", "PUK", "Pflichtunterricht im Klassenverband"}, {"E", "E", "Erweiterungskurs"},
            {"G", "G", "Grundkurs (Sek I)"}, {"WPI", "WP1", "Wahlpflichtbereich I"},
            {"WPII", "WP2", "Wahlpflichtbereich II"}, {"AGGT", "AG", "Arbeitsgemeinschaft im Ganztag"},
            {"ZUV", "ZU", "Zusatzunterricht"}, {"GKM", "GKm", "Grundkurs mündlich"},
            {"GKS", "GKs", "Grundkurs schriftlich"}, {"LK1", "LK1", "1. Leistungskurs"},
            {"LK2", "LK2", "2. Leistungskurs"}, {"VTF", "VTF", "Vertiefungskurs"}};
        // Columns Kursart, InternBez and Bezeichnung in the order of each triple.
        for (const auto& k : kinds)
            ka({s, QString::fromLatin1(k[0]), QString::fromLatin1(k[1]), QString::fromUtf8(k[2])});

        // Four rows with ids 1..4; pupils draw Foerder1 from 1..3 and Foerder2 from 2..4.
        Inserter fsp(host, QStringLiteral("K_Foerderschwerpunkt"), {"ID", "SchulnrEigner", "Bezeichnung", "StatistikKrz"});
        fsp({1, s, QStringLiteral("Lernen"), QStringLiteral("LE")});
        fsp({2, s, QStringLiteral("Emotionale und soziale Entwicklung"), QStringLiteral("ES")});
        fsp({3, s, QStringLiteral("Sprache"), QStringLiteral("SQ")});
        fsp({4, s, QStringLiteral("Hören und Kommunikation"), QStringLiteral("HK")});

        // Classes: about 28 pupils each; the upper school keeps one group per grade.
        const int perGrade = std::max(1, options.Pupils / kGradeCount);
        // Rounds up: 600 pupils give perGrade 66 and (66+27)/28 = 3 classes per SekI grade.
        const int classesPerGrade = std::max(1, (perGrade + 27) / 28);
        // Classes get ascending IDs in grade and letter order; Jahrgang_ID is the grade index plus
        // 1.
        Inserter ve(host, QStringLiteral("Versetzung"), {"ID", "SchulnrEigner", "Klasse", "KlassenlehrerKrz", "StvKlassenlehrerKrz", "Jahrgang_ID", "Sichtbar"});
        // Class names per grade index, for placing pupils now and in earlier sections.
        std::vector<std::vector<QString>> classesOf(kGradeCount);
        int classId = 0, teacher = 0;
        // Upper grades are named by the grade alone; SekI classes get bijective base-26 letters: c
        // 0 is "a", 25 is "z", 26 is "aa", 27 is "ab".
        auto className = [](int g, int c) {
            if (!isSekI(g)) return QString::fromLatin1(kGrades[g]);
            QString letters;
            // Each step takes the last letter, then drops it with n / 26 - 1, so there is no zero
            // digit.
            for (int n = c;; n = n / 26 - 1) {
                letters.prepend(QChar(u'a' + n % 26));
                if (n < 26) break;
            }
            return QString::fromLatin1(kGrades[g]) + letters;
        };
        for (int g = 0; g < kGradeCount; ++g) {
            // The upper school always has exactly one class per grade.
            const int count = isSekI(g) ? classesPerGrade : 1;
            for (int c = 0; c < count; ++c) {
                const QString k = className(g, c);
                classesOf[g].push_back(k);
                // Class teachers cycle through the teacher list in class order.
                const QString kl = QString::fromLatin1(kTeachers[teacher++ % std::size(kTeachers)]);
                // In 60 % of classes a deputy is drawn, the teacher eleven places after the next
                // class teacher; otherwise a null text, which Inserter writes as NULL.
                const QVariant stv = rnd.chance(60) ? QVariant(QString::fromLatin1(kTeachers[(teacher + 11) % std::size(kTeachers)])) : QVariant(QString());
                ve({++classId, s, k, kl, stv, g + 1, QStringLiteral("+")});
                // Only visible classes go into the summary; the plan is built from this list.
                summary.Classes.append(k);
            }
        }
        // Last year's leavers' class, no longer shown: a name no class of a
        // grade ever gets (those are the grade and lower-case letters).
        ve({++classId, s, QStringLiteral("10-alt"), QStringLiteral("ALT"), QString(), 6, QStringLiteral("-")});

        // Pupils.
        std::vector<Pupil> pupils;
        // Already checked to lie within DemoMinPupils..DemoMaxPupils.
        const int total = options.Pupils;
        for (int i = 0; i < total; ++i) {
            Pupil p;
            p.Id = i + 1;
            // Pupils go round the grades in turn: pupil 20 (i 19) is in grade index 1.
            p.Grade = i % kGradeCount;
            const auto& classes = classesOf[p.Grade];
            // Within a grade, pupils go round its classes: with three classes, i 20 has grade
            // index 2 and class index (20/9) % 3 = 2, so "07c".
            p.Klasse = classes[(i / kGradeCount) % classes.size()];
            // Gender is drawn before the first name, which is picked from the matching list.
            p.Geschlecht = rnd.chance(50) ? 3 : 4;
            p.Vorname = QString::fromUtf8(p.Geschlecht == 3 ? rnd.pick(kBoys) : rnd.pick(kGirls));
            p.Name = QString::fromUtf8(rnd.pick(kSurnames));
            p.Ability = rnd.between(0, 4);
            const int r = rnd.below(10);
            // below(10): 0..3 give 20, 4..6 give 21, 7..9 give 22.
            p.Religion = r < 4 ? 20 : r < 7 ? 21 : 22;
            const int w = rnd.below(4);
            p.Wp1 = w == 0 ? 3 : w == 1 ? 12 : w == 2 ? 17 : 18;  // F, NW, AL, KU
            // A repeated grade within the years the installation keeps.
            if (p.Grade >= 1 && rnd.chance(8)) p.Repeated = rnd.between(std::max(0, p.Grade - 2), p.Grade - 1);
            // About 6 % of pupils have a first Foerderschwerpunkt, ids 1..3.
            if (rnd.chance(6)) p.Foerder1 = rnd.between(1, 3);
            // p.Foerder1 % 4 + 1 always differs from Foerder1: 3 gives 4, 1 gives 2.
            if (p.Foerder1 && rnd.chance(30)) p.Foerder2 = p.Foerder1 % 4 + 1;
            p.NativeEnglish = rnd.chance(5);
            p.AgCount = rnd.chance(35) ? rnd.between(1, 2) : 0;
            p.ZuvCount = rnd.chance(15) ? 1 : 0;
            pupils.push_back(p);
        }
        // Pupils the conference must leave out.
        if (pupils.size() > 12) {
            // Marked with "+" in Geloescht.
            pupils[3].Geloescht = QStringLiteral("+");
            pupils[7].Status = 9;   // left the school
            pupils[11].Status = 6;  // external pupil: still listed
            pupils[5].NativeEnglish = true;  // grade 10: English assessed by exam
            // Grade index 7 (Q1) for a pupil in Q2: gives an extra Q1 year in the sections.
            pupils[8].Repeated = 7;          // repeated Q1
        }
        // Pupil index 20 has grade index 2.
        if (pupils.size() > 20) pupils[20].Repeated = 1;  // grade 07, repeated 06
        Inserter sc(host, QStringLiteral("Schueler"),
                    {"ID", "SchulnrEigner", "Name", "Vorname", "Geschlecht", "Status", "Geloescht", "Klasse",
                     "AktSchuljahr", "AktAbschnitt", "ASDJahrgang", "ASDSchulform", "Foerderschwerpunkt_ID",
                     "Foerderschwerpunkt2_ID"});
        // A Foerderschwerpunkt id of 0 is written as NULL.
        for (const Pupil& p : pupils)
            sc({p.Id, s, p.Name, p.Vorname, p.Geschlecht, p.Status, p.Geloescht, p.Klasse, DemoSchuljahr,
                DemoAbschnitt, QString::fromLatin1(kGrades[p.Grade]), QStringLiteral("GE"),
                p.Foerder1 ? QVariant(p.Foerder1) : Null, p.Foerder2 ? QVariant(p.Foerder2) : Null});

        // Courses of the current section.
        Inserter ku(host, QStringLiteral("Kurse"), {"ID", "SchulnrEigner", "KurzBez", "Zeugnisbez", "Fach_ID", "Jahr", "Abschnitt", "Kursart", "LehrerKrz"});
        // Keyed by the short name, so each course is inserted once and shared by all pupils that
        // ask for it.
        std::map<QString, int> courseIds;
        int courseId = 0;
        // Returns the existing ID for a known short name; otherwise inserts with the next ID and
        // the given teacher of the first caller.
        auto course = [&](const QString& kurz, const QString& zeugnis, int fach, const QString& kind, const QString& lehrer) {
            auto it = courseIds.find(kurz);
            if (it != courseIds.end()) return it->second;
            ku({++courseId, s, kurz, zeugnis, fach, DemoSchuljahr, DemoAbschnitt, kind, lehrer});
            courseIds[kurz] = courseId;
            return courseId;
        };
        // AG courses are chosen from these six names by pupil id, see the AGGT branch.
        const char* const ags[] = {"Robotik", "Schulchor", "Theater", "Schach", "Fußball", "Schülerzeitung"};

        // One row per section; its ID is referred to by results, remarks and assignments of that
        // section.
        Inserter la(host, QStringLiteral("SchuelerLernabschnittsdaten"),
                    {"ID", "SchulnrEigner", "Schueler_ID", "Jahr", "Abschnitt", "SemesterWertung", "Wiederholung",
                     "Klasse", "Jahrgang_ID", "ASDJahrgang", "ASDSchulgliederung", "PruefOrdnung", "SumFehlstd",
                     "SumFehlstdU", "AV_Leist", "AV_Zuv", "SV_Verant", "VersetzungKrz", "Abschluss", "ZeugnisBem",
                     "Gesamtnote_GS", "Gesamtnote_NW"});
        Inserter ld(host, QStringLiteral("SchuelerLeistungsdaten"),
                    {"ID", "SchulnrEigner", "Abschnitt_ID", "Fach_ID", "FachLehrer", "Kursart", "NotenKrz",
                     "Sortierung", "Hochrechnung", "Warnung", "Kurs_ID", "Fehlstd", "uFehlstd", "AufZeugnis"});
        Inserter bem(host, QStringLiteral("SchuelerLD_PSFachBem"), {"ID", "SchulnrEigner", "Abschnitt_ID", "LELS", "ASV"});
        Inserter zw(host, QStringLiteral("SchuelerZuweisungen"), {"Abschnitt_ID", "Fach_ID", "Kursart", "SchulnrEigner"});
        Inserter bk(host, QStringLiteral("SchuelerBKFaecher"),
                    {"ID", "SchulnrEigner", "Schueler_ID", "Fach_ID", "FachKrz", "Vornote", "NoteSchriftlich", "NoteMuendlich", "NoteAbschluss"});
        Inserter sf(host, QStringLiteral("SchuelerSprachenfolge"), {"ID", "SchulnrEigner", "Schueler_ID", "Fach_ID", "Reihenfolge", "ASDJahrgangVon"});

        // Running IDs across all pupils, so IDs grow in the order the rows are written.
        int sectionId = 0, resultId = 0, remarkId = 0, bkId = 0, sfId = 0;
        for (const Pupil& p : pupils) {
            // Sections from the first year of the school settings (or the pupil's
            // entry into grade 05) up to the current one; a repeated grade gives one
            // more year, marked as repetition.
            struct Sec { int year, abschnitt, grade; bool repeat; };
            // Grade indices from the current one down to 05; a repeated grade appears twice, the
            // repeat first since it is the later year.
            std::vector<std::pair<int, bool>> gradesBack;  // newest first
            for (int g = p.Grade; g >= 0; --g) {
                if (g == p.Repeated) gradesBack.push_back({g, true});
                gradesBack.push_back({g, false});
            }
            std::vector<Sec> secs;
            // At most four school years (k 0..3), and no more than the grades the pupil went
            // through. A pupil in 07 without repetition gets 07, 06, 05; with Repeated 1 it gets
            // 07, 06 (repeat), 06, 05.
            for (int k = 0; k < int(gradesBack.size()) && DemoSchuljahr - k >= DemoSchuljahr - 3; ++k) {
                const int year = DemoSchuljahr - k;
                // The current year runs from DemoAbschnitt down to 1; earlier years get both
                // halves, 2 then 1.
                for (int a = (k == 0 ? DemoAbschnitt : 2); a >= 1; --a)
                    secs.push_back({year, a, gradesBack[k].first, gradesBack[k].second});
            }
            // Oldest first, so section IDs ascend in time.
            std::reverse(secs.begin(), secs.end());
            for (const Sec& sec : secs) {
                // Exactly one section per pupil is current.
                const bool current = sec.year == DemoSchuljahr && sec.abschnitt == DemoAbschnitt;
                const int sid = ++sectionId;
                const QString asd = QString::fromLatin1(kGrades[sec.grade]);
                // Earlier sections get a class of that grade chosen by pupil id, e.g. id 7 with
                // three classes gets the class with index 1.
                QString klasse = current ? p.Klasse : classesOf[sec.grade][p.Id % classesOf[sec.grade].size()];
                const bool sek1 = isSekI(sec.grade);
                QString po = sek1 ? QStringLiteral("APO-SI") : QStringLiteral("APO-GOSt");
                // Grade 10 uses 10A for ability 3 or 4 and 10B otherwise; these codes match
                // OP_POKrz rows of FillDemoIntern.
                if (sec.grade == 5) po = p.Ability >= 3 ? QStringLiteral("APO-SI/10A") : QStringLiteral("APO-SI/10B");
                const int fehl = rnd.between(0, 40);
                // 70 % of sections have no unexcused hours; the rest draw up to a quarter of the
                // hours: 13 hours give 0..3.
                const int unent = rnd.chance(70) ? 0 : rnd.between(0, fehl / 4);
                // In the upper school the && stops before the draw, so no random number is taken
                // there; SekI values are "1".."3" in 90 % of calls, otherwise NULL.
                auto conduct = [&]() { return sek1 && rnd.chance(90) ? QVariant(QString::number(rnd.between(1, 3))) : Null; };
                // Only completed second halves get "V"; the other null texts become NULL.
                QVariant vers = current ? QVariant(QString()) : QVariant(sec.abschnitt == 2 ? QStringLiteral("V") : QString());
                QVariant abschluss = QString();
                // Only a completed second half of grade 09 gets HA9, matching the HA9 row for
                // grade 09 in the exam options.
                if (!current && sec.grade == 4 && sec.abschnitt == 2) abschluss = QStringLiteral("HA9");
                QVariant bemText = Null;
                // below(6): 0 RTF text, 1 and 2 plain texts, 3..5 no remark, so half of the
                // sections have none.
                const int kind = rnd.below(6);
                if (kind == 0) bemText = QString::fromLatin1(kRtfRemark).arg(p.Vorname);
                else if (kind == 1) bemText = QStringLiteral("%1 hat regelmäßig am Förderunterricht teilgenommen.").arg(p.Vorname);
                else if (kind == 2) bemText = QStringLiteral("%1 sagte: 'Schule macht Spaß!'").arg(p.Vorname);
                const bool lb = sek1;
                // conduct() is evaluated three times, left to right, for AV_Leist, AV_Zuv and
                // SV_Verant.
                la({sid, s, p.Id, sec.year, sec.abschnitt, QStringLiteral("+"), sec.repeat ? QStringLiteral("+") : QStringLiteral("-"),
                    klasse, sec.grade + 1, asd, QStringLiteral("GE"), po, fehl, unent, conduct(), conduct(), conduct(),
                    vers, abschluss, bemText, lb ? QVariant(rnd.between(1, 5)) : Null, lb ? QVariant(rnd.between(1, 5)) : Null});
                ++summary.SectionRecords;

                // Subjects of the section.
                std::vector<std::pair<int, QString>> subjects;  // Fach_ID, Kursart
                // Looks the subject up by Krz; a name missing from kSubjects raises
                // EAssertionFailed.
                auto add = [&](const char* krz, const QString& kindName) { subjects.push_back({subject(krz).Id, kindName}); };
                if (sek1) {
                    // D, E and M get E/G levels from levelFor once the grade admits them, PUK
                    // before.
                    for (const char* krz : {"D", "E", "M"}) add(krz, levelFor(krz, sec.grade, rnd, p.Ability));
                    // Every seventh pupil id takes the bilingual variant.
                    add(p.Id % 7 == 0 ? "GLbili" : "GL", QStringLiteral("PUK"));
                    // Grades 05 and 06 have NW; from 07 the three sciences, with levels where
                    // levelFor gives them.
                    if (sec.grade < 2) add("NW", QStringLiteral("PUK"));
                    else for (const char* krz : {"BI", "CH", "PH"}) add(krz, levelFor(krz, sec.grade, rnd, p.Ability));
                    for (const char* krz : {"KU", "MU", "SP"}) add(krz, QStringLiteral("PUK"));
                    // The religion id is pushed directly, since it is stored as an id.
                    subjects.push_back({p.Religion, QStringLiteral("PUK")});
                    if (sec.grade >= 1) subjects.push_back({p.Wp1, QStringLiteral("WPI")});
                    if (sec.grade >= 3) add(p.Id % 2 ? "IF" : "S", QStringLiteral("WPII"));
                    // AG entries are repeated, one per AgCount; the AGGT branch below gives each a
                    // different AG.
                    for (int a = 0; a < p.AgCount; ++a) add("AG", QStringLiteral("AGGT"));
                    // ZUV is DaZ for ids divisible by 3, FÖ for the others.
                    if (p.ZuvCount) add(p.Id % 3 ? "FÖ" : "DaZ", QStringLiteral("ZUV"));
                } else {
                    // True for Q1 and Q2; EF has only GKS and GKM courses.
                    const bool q = sec.grade > 6;
                    // In Q1/Q2 odd ids take D as LK1, even ids M, so each pupil has one LK1; E is
                    // always LK2.
                    add("D", q && p.Id % 2 ? QStringLiteral("LK1") : QStringLiteral("GKS"));
                    add("M", q && p.Id % 2 == 0 ? QStringLiteral("LK1") : QStringLiteral("GKS"));
                    add("E", q ? QStringLiteral("LK2") : QStringLiteral("GKS"));
                    for (const char* krz : {"GE", "SW", "BI", "PH", "KU", "SP", "IF"}) add(krz, QStringLiteral("GKM"));
                    // Pupils with religion 22 take PL in the upper school.
                    subjects.push_back({p.Religion == 22 ? subject("PL").Id : p.Religion, QStringLiteral("GKM")});
                    // The VTF course exists only in EF.
                    if (sec.grade == 6) add("VX", QStringLiteral("VTF"));
                }
                // Counts this section's AGs so that a pupil's second AG uses the next name.
                int agNo = 0;
                for (const auto& [fachId, kursart] : subjects) {
                    const Subject* f = nullptr;
                    // Every id pushed above comes from kSubjects, so a match is always found.
                    for (const Subject& x : kSubjects)
                        if (x.Id == fachId) f = &x;
                    const QString krz = QString::fromUtf8(f->Krz);
                    // The teacher index depends on subject, grade and parity of the pupil id: fach
                    // 11, grade index 2, id 5 gives (77 + 6 + 1) % 36 = 12.
                    const QString lehrer = QString::fromLatin1(kTeachers[(fachId * 7 + sec.grade * 3 + p.Id % 2) % std::size(kTeachers)]);
                    QVariant kursId = Null;
                    // Only current WP sections become courses, keyed by subject, kind and grade,
                    // e.g. "F-WPI-06", so a grade's pupils in the same WP subject share one
                    // course.
                    if (current && (kursart == QLatin1String("WPI") || kursart == QLatin1String("WPII")))
                        kursId = course(QStringLiteral("%1-%2-%3").arg(krz, kursart, asd), QStringLiteral("%1 (%2)").arg(QString::fromUtf8(f->Name), kursart), fachId, kursart, lehrer);
                    if (current && kursart == QLatin1String("AGGT")) {
                        // (id + agNo) % 6 selects the name; AG courses are keyed by name alone and
                        // so shared across grades.
                        const QString ag = QString::fromUtf8(ags[(p.Id + agNo++) % std::size(ags)]);
                        kursId = course(QStringLiteral("AG-%1").arg(ag), QStringLiteral("AG %1").arg(ag), fachId, kursart, lehrer);
                    }
                    // Completed subjects: art ends with the first half of grade 10, and
                    // in Q2 a course of Q1 is carried as completed.
                    int hochrechnung = 0;
                    // Completed results are KU in grade 10 and IF in Q2, flagged with Hochrechnung
                    // -1.
                    if ((sec.grade == 5 && krz == QLatin1String("KU")) || (sec.grade == 8 && krz == QLatin1String("IF"))) hochrechnung = -1;
                    QString note = grade(rnd, p.Ability);
                    // Warnings only for current grades starting with 5 or 6, and then in 60 %; the
                    // draw is skipped otherwise.
                    const bool warn = current && (note.startsWith(QLatin1Char('5')) || note.startsWith(QLatin1Char('6'))) && rnd.chance(60);
                    QVariant noteValue = note;
                    // 4 % of current, not completed results have no grade yet; the null text is
                    // written as NULL.
                    if (current && rnd.chance(4) && hochrechnung == 0) noteValue = QString();  // not yet entered
                    // Half of the results have 0..8 missed hours; the unexcused part is at most
                    // half of them, e.g. 7 gives 0..3.
                    const int fs = rnd.chance(50) ? rnd.between(0, 8) : 0;
                    // All values, including the draws for uFehlstd, are evaluated in list order.
                    ld({++resultId, s, sid, fachId, lehrer, kursart, noteValue, f->Sort, hochrechnung,
                        warn ? QStringLiteral("+") : QStringLiteral("-"), kursId, fs, fs ? rnd.between(0, fs / 2) : 0,
                        kursart == QLatin1String("ZUV") ? QStringLiteral("-") : QStringLiteral("+")});
                    ++summary.Results;
                    // Current level assignments are also recorded in SchuelerZuweisungen, one row
                    // per E or G subject.
                    if (current && (kursart == QLatin1String("E") || kursart == QLatin1String("G")))
                        zw({sid, fachId, kursart, s});
                }
                // About 40 % of current sections get a subject remark, half of them in RTF.
                if (current && rnd.chance(40)) {
                    const QVariant lels = rnd.chance(50) ? QVariant(QString::fromLatin1(kRtfRemark).arg(p.Vorname))
                                                         : QVariant(QStringLiteral("Lern- und Arbeitsverhalten: %1 arbeitet selbstständig.").arg(p.Vorname));
                    bem({++remarkId, s, sid, lels, QStringLiteral("%1 übernimmt Verantwortung im Klassenrat.").arg(p.Vorname)});
                }
            }
            // Exam data of grade 10: the central exams in D, M, E.
            if (p.Grade == 5) {
                for (const char* krz : {"D", "M", "E"}) {
                    // Vornote 1..5, written 1..6, oral 1..5 in a quarter of cases (NULL
                    // otherwise); the final grade repeats the Vornote.
                    const QString vn = QString::number(rnd.between(1, 5));
                    const QString sn = QString::number(rnd.between(1, 6));
                    const QVariant mn = rnd.chance(25) ? QVariant(QString::number(rnd.between(1, 5))) : QVariant(QString());
                    bk({++bkId, s, p.Id, subject(krz).Id, QString::fromLatin1(krz), vn, sn, mn, vn});
                }
            }
            // Language sequence: English from grade 05 ("P": assessed by exam instead), French as WP I.
            if (p.NativeEnglish) sf({++sfId, s, p.Id, subject("E").Id, QStringLiteral("P"), QStringLiteral("05")});
            else sf({++sfId, s, p.Id, subject("E").Id, QStringLiteral("1"), QStringLiteral("05")});
            // A second row, French from 06, only for pupils with French as WP I.
            if (p.Wp1 == subject("F").Id) sf({++sfId, s, p.Id, p.Wp1, QStringLiteral("2"), QStringLiteral("06")});
        }
        summary.Pupils = int(pupils.size());

        // Each phrase is split at its first '=': the part before it is the Kuerzel, the rest the
        // text.
        Inserter fl(host, QStringLiteral("Floskeln"), {"SchulnrEigner", "Kuerzel", "FloskelText"});
        for (const QString& entry : DemoPhrases()) {
            const int eq = entry.indexOf(QLatin1Char('='));
            fl({s, entry.left(eq), entry.mid(eq + 1)});
        }
        // Committing last means a failure in any table leaves no row from this call.
        if (ownTransaction) host.CommitTrans();
    } catch (...) {
        // InTransaction is checked since a failed commit may already have ended the transaction.
        if (ownTransaction && host.InTransaction()) host.RollbackTrans();
        throw;
    }
    return summary;
}

// Writes the ten exam option rows of the internal database, in its own transaction unless the
// caller has one open.
void FillDemoIntern(TADOConnection& intern) {
    const bool ownTransaction = !intern.InTransaction();
    if (ownTransaction) intern.BeginTrans();
    try {
        Inserter op(intern, QStringLiteral("PruefOrd_Optionen"),
                    {"ID", "OP_Schulformen", "OP_Jahrgaenge", "OP_Reihenfolge", "OP_Art", "OP_POKrz",
                     "OP_Bildungsgang", "OP_BKAnl_Typ", "OP_Krz", "OP_Bezeichnung"});
        // forms and grades are dash-delimited lists; order ranks the rows of one grade.
        struct Row { const char* forms; const char* grades; int order; const char* po; const char* krz; const char* name; };
        // The OP_POKrz codes match those the host sections use: APO-SI for 09, APO-SI/10A and /10B
        // for 10, APO-GOSt for the upper school.
        const Row rows[] = {
            {"-GE-H-", "-09-", 1, "APO-SI", "HA9", "Hauptschulabschluss nach Klasse 9"},
            {"-GE-H-", "-10-", 1, "APO-SI/10A", "HA10", "Hauptschulabschluss nach Klasse 10"},
            {"-GE-H-", "-10-", 2, "APO-SI/10A", "OA", "ohne Abschluss"},
            {"-GE-H-R-", "-10-", 1, "APO-SI/10B", "MSA", "Mittlerer Schulabschluss (Fachoberschulreife)"},
            {"-GE-H-R-", "-10-", 2, "APO-SI/10B", "MSA-Q", "Fachoberschulreife mit Qualifikation"},
            {"-GE-H-R-", "-10-", 3, "APO-SI/10B", "HA10", "Hauptschulabschluss nach Klasse 10"},
            {"-GE-GY-", "-Q1-", 1, "APO-GOSt", "FHR-S", "schulischer Teil der Fachhochschulreife"},
            {"-GE-GY-", "-Q2-", 1, "APO-GOSt", "ABI", "Allgemeine Hochschulreife"},
            {"-GE-GY-", "-EF-", 1, "APO-GOSt", "MSA-Q", "Fachoberschulreife mit Qualifikation"},
            {"-BK-", "-11-12-", 1, "APO-BK-A", "FHR", "Fachhochschulreife"},
        };
        // IDs 1..10 in the order of rows.
        int id = 0;
        for (const Row& r : rows)
            op({++id, QString::fromLatin1(r.forms), QString::fromLatin1(r.grades), r.order, QStringLiteral("A"),
                QString::fromLatin1(r.po), QStringLiteral("A"), QStringLiteral("-A01-A02-"), QString::fromLatin1(r.krz),
                QString::fromUtf8(r.name)});
        // Same transaction rules as FillDemoSchool.
        if (ownTransaction) intern.CommitTrans();
    } catch (...) {
        if (ownTransaction && intern.InTransaction()) intern.RollbackTrans();
        throw;
    }
}

// Derives all paths from the absolute form of dir; nothing is created or checked on disk.
TDemoInstallation DemoInstallationIn(const QString& dir) {
    TDemoInstallation inst;
    inst.Dir = QDir(dir).absolutePath();
    // The host database, internal database, group folder and plan file all lie directly in the
    // installation folder.
    inst.HostDb = QDir(inst.Dir).filePath(QStringLiteral("veltra.db"));
    inst.InternDb = QDir(inst.Dir).filePath(QStringLiteral("intern.db"));
    inst.GroupDir = QDir(inst.Dir).filePath(QStringLiteral("gruppe"));
    inst.PlanFile = QDir(inst.Dir).filePath(QStringLiteral("stundenplan.wpl"));
    // The connection strings name the two database files through ConnectionStringValue.
    inst.HostConnectionString =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(ConnectionStringValue(inst.HostDb));
    inst.InternConnectionString =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(ConnectionStringValue(inst.InternDb));
    return inst;
}

// True when the host database file exists as a file; the internal database is not looked at.
bool DemoInstallationExists(const QString& dir) { return QFileInfo(DemoInstallationIn(dir).HostDb).isFile(); }

namespace {

// The folder of the installation: created private. It is the one the user
// named, link or not.
void prepareInstallationFolder(const QString& dir) {
    // stat follows links, so an existing link to a folder is accepted as the folder.
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) == 0) {
        // An existing entry that is not a folder is refused; an existing folder is used as it is.
        if (!S_ISDIR(st.st_mode)) throw EInOutError(QStringLiteral("%1 ist kein Ordner.").arg(QDir::toNativeSeparators(dir)));
        return;
    }
    // Only a missing folder is created, private; the errno message explains a failure.
    if (!SafeFile::makePrivatePath(dir))
        throw EInOutError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden: %2")
                              .arg(QDir::toNativeSeparators(dir), SysErrorMessage(errno)));
}

// The plan layer stamps the file's creation and every record with its clock;
// a fixed moment of the demo's school year makes the file the same for a seed.
class FixedPlanClock {
public:
    // Every plan time stamp becomes 07:45 on February 3 of the year after DemoSchuljahr, while the
    // object lives.
    FixedPlanClock() {
        PlanUtils::setClockForTesting([] { return QDateTime(QDate(DemoSchuljahr + 1, 2, 3), QTime(7, 45)); });
    }
    // Clears the test clock; copying is forbidden so only one object resets it.
    ~FixedPlanClock() { PlanUtils::setClockForTesting({}); }
    FixedPlanClock(const FixedPlanClock&) = delete;
    FixedPlanClock& operator=(const FixedPlanClock&) = delete;
};

}  // namespace

// Returns the classes the plan file can hold: all of them, or a selection spread over the grades.
QStringList DemoPlanClasses(const QStringList& schoolClasses) {
    // The special rooms beside one home room per class fit the file's rooms too.
    const int limit = std::min(KueRecords(kla) - 2, KueRecords(rau) - 2 - kDemoSpecialRooms);
    // With room for all classes, the list is returned unchanged.
    if (schoolClasses.size() <= limit) return schoolClasses;
    // The first classes of every grade in turn: 05a, 06a, ... Q2, 05b, 06b, ...
    QMap<QString, QStringList> byGrade;
    QStringList grades;
    for (const QString& c : schoolClasses) {
        // "05a" gives "05"; upper school names such as "EF" give themselves.
        const QString grade = c.left(2);
        if (!byGrade.contains(grade)) grades << grade;
        byGrade[grade] << c;
    }
    QStringList chosen;
    // Round robin over the grades: with limit 10 and three classes per SekI grade, round 0 gives
    // 05a..10a, EF, Q1, Q2 and round 1 adds 05b.
    for (int i = 0; chosen.size() < limit; ++i)
        for (const QString& g : grades)
            if (i < byGrade[g].size() && chosen.size() < limit) chosen << byGrade[g][i];
    return chosen;
}

// Builds a timetable for the classes with a greedy placement, then writes teacher, class and room
// plans through CreatePlanFile.
void WriteDemoPlan(const QString& path, const QStringList& schoolClasses, quint32 seed) {
    // The plan uses its own generator derived from the seed, so it is fixed for a seed without
    // depending on how many draws the school took.
    Random rnd(seed ^ 0x5717u);
    const QStringList classes = DemoPlanClasses(schoolClasses);
    // Rooms: a home room per class, then the special rooms.
    QStringList rooms;
    // Home room of class c is room index c: R101 for the first class.
    for (int i = 0; i < classes.size(); ++i) rooms << QStringLiteral("R%1").arg(101 + i);
    const QMap<QString, QString> special{{QStringLiteral("PH"), QStringLiteral("PH1")}, {QStringLiteral("CH"), QStringLiteral("CH1")},
                                         {QStringLiteral("BI"), QStringLiteral("BI1")}, {QStringLiteral("SP"), QStringLiteral("TH1")},
                                         {QStringLiteral("MU"), QStringLiteral("MU1")}, {QStringLiteral("KU"), QStringLiteral("KU1")},
                                         {QStringLiteral("IF"), QStringLiteral("IF1")}};
    // QMap iterates by key, so the special rooms follow in subject order BI1, CH1, IF1, KU1, MU1,
    // PH1, TH1.
    for (const QString& r : special) rooms << r;
    Q_ASSERT(special.size() == kDemoSpecialRooms);
    // Weekly periods per subject of a class.
    const std::pair<const char*, int> lessonsSekI[] = {{"D", 4}, {"M", 4}, {"E", 4}, {"GL", 3}, {"BI", 2}, {"PH", 2},
                                                        {"CH", 1}, {"SP", 3}, {"MU", 2}, {"KU", 2}, {"KR", 2}, {"IF", 1}};
    const std::pair<const char*, int> lessonsSekII[] = {{"D", 3}, {"M", 3}, {"E", 3}, {"BI", 3}, {"PH", 3}, {"CH", 3},
                                                         {"SP", 2}, {"KR", 2}, {"GE", 3}, {"IF", 3}, {"KU", 2}, {"MU", 2}};
    QStringList subjects;
    // Subject indices in the plan follow kSubjects order.
    for (const Subject& f : kSubjects) subjects << QString::fromUtf8(f.Krz);

    constexpr int days = 5, periods = 8;
    // Lessons: (class, day, period) -> (teacher, subject, room), no teacher or room twice at once.
    struct Lesson { int teacher = -1, subject = -1, room = -1; };
    // A Lesson with teacher -1 is an empty slot; the writer skips it.
    std::vector<std::array<std::array<Lesson, periods>, days>> plan(size_t(classes.size()));
    // Busy flags per teacher and room and slot keep any teacher or room from being in two places
    // at once across classes.
    std::vector<std::array<std::array<bool, periods>, days>> teacherBusy(std::size(kTeachers)), roomBusy(size_t(rooms.size()));
    for (auto& t : teacherBusy) for (auto& d : t) d.fill(false);
    for (auto& r : roomBusy) for (auto& d : r) d.fill(false);
    for (int c = 0; c < classes.size(); ++c) {
        // Grades 05-10 are named by their digits, the upper school EF, Q1, Q2.
        const bool upper = classes[c].isEmpty() || !classes[c].at(0).isDigit();
        QList<QString> week;
        for (const auto& [krz, n] : upper ? std::span(lessonsSekII) : std::span(lessonsSekI))
            if (subjects.contains(QString::fromLatin1(krz)))
                for (int i = 0; i < n; ++i) week << QString::fromLatin1(krz);
        // Mornings first: periods 1-6 every day, then the afternoons.
        QList<std::pair<int, int>> freeSlots;
        // Slots are ordered period first, so the first periods of all five days come before any
        // second period.
        for (int p = 0; p < periods; ++p)
            for (int d = 0; d < days; ++d) freeSlots << std::pair(d, p);
        // Fisher–Yates shuffle of the week's lessons with the plan generator.
        for (int i = int(week.size()) - 1; i > 0; --i) week.swapItemsAt(i, rnd.below(i + 1));
        int next = 0;
        for (const QString& krz : week) {
            // A subject from the lesson tables that is in kSubjects gives its index there.
            const int subject = int(subjects.indexOf(krz));
            // Each subject of a class has one teacher, chosen by the seed.
            quint32 h = 0;
            // A fixed 31-multiplier hash of the subject name, so the preferred teacher depends
            // only on subject, class index and seed.
            for (QChar ch : krz) h = h * 31u + ch.unicode();
            const int preferred = int((h + quint32(c) * 7u + seed) % std::size(kTeachers));
            // next only grows, so a class's slots are filled in order and never twice; a lesson
            // left when the slots run out is not placed.
            for (; next < freeSlots.size(); ++next) {
                const auto [d, p] = freeSlots[next];
                int teacher = -1;
                // Starts at the preferred teacher and takes the first one free in this slot; a
                // slot with no free teacher is skipped.
                for (int k = 0; k < int(std::size(kTeachers)) && teacher < 0; ++k) {
                    const int t = (preferred + k) % int(std::size(kTeachers));
                    if (!teacherBusy[size_t(t)][size_t(d)][size_t(p)]) teacher = t;
                }
                if (teacher < 0) continue;
                // The home room is never busy for this class's own slot; a special subject takes
                // its special room when free, otherwise stays in the home room.
                int room = c;
                if (special.contains(krz)) {
                    const int r = int(rooms.indexOf(special.value(krz)));
                    if (!roomBusy[size_t(r)][size_t(d)][size_t(p)]) room = r;
                }
                teacherBusy[size_t(teacher)][size_t(d)][size_t(p)] = true;
                roomBusy[size_t(room)][size_t(d)][size_t(p)] = true;
                plan[size_t(c)][size_t(d)][size_t(p)] = {teacher, subject, room};
                ++next;
                break;
            }
        }
    }

    // The plan file is built under a unique name beside and renamed.
    const FixedPlanClock clock;
    // Its own plan context: the demo's settings touch no one else's.
    TPlanContext planContext;
    // The options belong to this context, so TageProWoche and StundenProTag match the 5 by 8 grid
    // built above.
    TVeltraplanOptions& o = planContext.Options();
    o.TageProWoche = days;
    o.StundenProTag = periods;
    // The callback fills the new file; writing school data and options comes before the names and
    // plans.
    CreatePlanFile(planContext, path, [&](TWplFile& f) {
        TSchulDaten sd;
        sd.Init();
        sd.Schulnummer = DemoSchulnr;
        sd.Jahr = DemoSchuljahr;
        sd.Abschnitt = DemoAbschnitt;
        sd.AnzAbschnitte = 2;
        sd.SchulBez1 = QStringLiteral("Gesamtschule am Lindenhof");
        sd.Strasse = QStringLiteral("Lindenhofweg 12");
        sd.Plz = QStringLiteral("12345");
        sd.Ort = QStringLiteral("Musterstadt");
        sd.Schulform = QStringLiteral("GE");
        f.SetSchuldaten(sd);
        // The second year is two digits with a leading zero, so a Schuljahr ending in 99 gives
        // "/00".
        o.kommentar = QStringLiteral("Stundenplan %1/%2").arg(DemoSchuljahr).arg((DemoSchuljahr + 1) % 100, 2, 10, QLatin1Char('0'));
        o.Schulform = QStringLiteral("GE");
        f.WriteOptions();
        auto names = [&f](TKueart k, const QStringList& list) {
            // Names are numbered from 1 and cut at the file's capacity KueRecords(k) - 2, the same
            // cap DemoPlanClasses uses.
            for (int i = 0; i < list.size() && i < KueRecords(k) - 2; ++i) f.WriteKuerzel(k, int16_t(i + 1), tKueStr::fromString(list[i]));
        };
        QStringList teachers;
        for (const char* t : kTeachers) teachers << QString::fromLatin1(t);
        names(leh, teachers);
        names(kla, classes);
        names(rau, rooms);
        names(fac, subjects);
        // Plan keys are KueFirst of the kind plus 1 plus the list index.
        const int16_t le = KueFirst[leh], kl = KueFirst[kla], ra = KueFirst[rau], fa = KueFirst[fac];
        // One plan per teacher, per plan class and per room, initialised before cells are filled.
        std::vector<TStdPlan> lp(std::size(kTeachers)), kp(size_t(classes.size())), rp(size_t(rooms.size()));
        for (size_t t = 0; t < lp.size(); ++t) { lp[t].Kuerzel = int16_t(le + 1 + int(t)); lp[t].Init(); }
        for (size_t c = 0; c < kp.size(); ++c) { kp[c].Kuerzel = int16_t(kl + 1 + int(c)); kp[c].Init(); }
        for (size_t r = 0; r < rp.size(); ++r) { rp[r].Kuerzel = int16_t(ra + 1 + int(r)); rp[r].Init(); }
        for (size_t c = 0; c < kp.size(); ++c)
            for (int d = 0; d < days; ++d)
                for (int p = 0; p < periods; ++p) {
                    // Each lesson is entered three times, so the teacher, class and room plans
                    // agree.
                    const Lesson& l = plan[c][size_t(d)][size_t(p)];
                    if (l.teacher < 0) continue;
                    const int16_t t = int16_t(le + 1 + l.teacher), k = int16_t(kl + 1 + int(c)),
                                  sub = int16_t(fa + 1 + l.subject), r = int16_t(ra + 1 + l.room);
                    // cell takes period then day, both counted from 1.
                    kp[c].cell(p + 1, d + 1).partner = {t, sub, r, le};
                    lp[size_t(l.teacher)].cell(p + 1, d + 1).partner = {k, sub, r, le};
                    rp[size_t(l.room)].cell(p + 1, d + 1).partner = {t, k, sub, le};
                }
        for (auto* list : {&lp, &kp, &rp})
            for (TStdPlan& pl : *list) {
                // Zeroing LastMod keeps the file the same for a seed.
                pl.LastMod = 0;
                const TKueart k = pl.PlanTyp();
                // The index passed is Kuerzel minus KueFirst of the plan's own kind, i.e. list
                // index plus 1.
                f.PutPlanVar(k, pl.Kuerzel - KueFirst[k], pl, 1);
            }
    });
}

namespace {

// The installation's files and databases: in dir, or the databases the options name.
TDemoInstallation demoTargets(const QString& dir, const TDemoOptions& options) {
    // An empty dir is refused before any path is derived from it.
    if (dir.isEmpty()) throw EInOutError(QStringLiteral("Für die Demo-Installation ist kein Ordner angegeben; --dir braucht einen Ordner."));
    TDemoInstallation inst = DemoInstallationIn(dir);
    // A database named in the options replaces the file one; its file path is cleared, so
    // existence checks and file handling below skip it.
    if (!options.HostDatabase.isEmpty()) {
        inst.HostDb.clear();
        inst.HostConnectionString = options.HostDatabase;
    }
    if (!options.InternDatabase.isEmpty()) {
        inst.InternDb.clear();
        inst.InternConnectionString = options.InternDatabase;
    }
    return inst;
}

// True only when the host schema has EigeneSchule and it holds at least one row; a missing table
// or empty result gives false.
bool demoSchoolIn(TADOConnection& conn) {
    if (!ExistingSchemaTables(conn, TSchemaKind::Host).contains(QStringLiteral("EigeneSchule"))) return false;
    const TStatementResult r = RunStatement(conn, QStringLiteral("SELECT COUNT(*) FROM EigeneSchule"));
    return !r.Rows.isEmpty() && r.Rows.first().value(0).toLongLong() > 0;
}

// Temporary files that earlier versions built the installation's files in,
// beside them: a killed run left them. Only files of this user that nothing
// wrote to for a while are taken.
void removeOlderLeftovers(const QString& dir) {
    // Matches only the three installation file names with an eight-character alphanumeric part and
    // .neu or .neu-journal.
    static const QRegularExpression pattern(
        QStringLiteral("^(veltra\\.db|intern\\.db|stundenplan\\.wpl)\\.[A-Za-z0-9]{8}\\.neu(-journal)?$"));
    // Files changed in the last 60 seconds are kept, as a running installation may still write
    // them.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo& f : QDir(dir).entryInfoList({QStringLiteral("*.neu"), QStringLiteral("*.neu-journal")},
                                                      QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st {};
        // lstat does not follow links, so links, non-regular files and files of other users are
        // left alone.
        if (!pattern.match(f.fileName()).hasMatch() || ::lstat(QFile::encodeName(f.filePath()).constData(), &st) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || f.lastModified().toUTC() > before)
            continue;
        // A file that cannot be removed is left without an error.
        QFile::remove(f.filePath());
    }
}

// The group folder, when it is there, must be a real folder.
void checkGroupFolder(const QString& groupDir) {
    struct stat st {};
    // A missing group folder is accepted; it is created later from the stage.
    if (::lstat(QFile::encodeName(groupDir).constData(), &st) != 0) return;
    // A link is refused even when it points to a folder.
    if (S_ISLNK(st.st_mode))
        throw EInOutError(QStringLiteral("Der Ordner %1 ist ein symbolischer Verweis; die Demo-Installation folgt ihm nicht.")
                              .arg(QDir::toNativeSeparators(groupDir)));
    if (!S_ISDIR(st.st_mode)) throw EInOutError(QStringLiteral("%1 ist kein Ordner.").arg(QDir::toNativeSeparators(groupDir)));
}

}  // namespace

// Clears stage leftovers, then lets RecoverInterruptedSetup finish or undo an interrupted setup,
// with demoSchoolIn deciding whether the host database holds a school.
void RecoverInterruptedDemo(const QString& dir, const TDemoOptions& options) {
    const TDemoInstallation inst = demoTargets(dir, options);
    // Both kinds of leftovers are removed before the databases are looked at.
    TSetupStage::removeLeftovers(inst.Dir);
    removeOlderLeftovers(inst.Dir);
    RecoverInterruptedSetup(inst.HostConnectionString, inst.InternConnectionString, demoSchoolIn);
}

// Checks the targets, then builds everything beside its place and moves it in, host database last;
// returns the paths with the summary of the school. force only allows replacing existing database
// files; replaceRefusal still applies.
TDemoInstallation InstallDemo(const QString& dir, const TDemoOptions& options, bool force) {
    TDemoInstallation inst = demoTargets(dir, options);
    // Checked here too, before any folder or database is touched.
    if (options.Pupils < DemoMinPupils || options.Pupils > DemoMaxPupils)
        throw EConvertError(QStringLiteral("Die Demo-Schule hat %1 bis %2 Schüler, nicht %3.").arg(DemoMinPupils).arg(DemoMaxPupils).arg(options.Pupils));
    // A previous interrupted run is recovered before existing databases are judged.
    RecoverInterruptedSetup(inst.HostConnectionString, inst.InternConnectionString, demoSchoolIn);
    // Only file databases are checked; named server databases have empty paths here.
    for (const QString& file : {inst.HostDb, inst.InternDb})
        if (!force && !file.isEmpty() && SafeFile::entryExists(file))
            throw EInOutError(QStringLiteral("Im Ordner %1 gibt es bereits eine Installation (--force überschreibt sie).")
                                  .arg(QDir::toNativeSeparators(inst.Dir)));
    // Every file the installation writes must be one that may be replaced.
    const QString phraseFile = QDir(inst.GroupDir).filePath(QStringLiteral("floskeln.txt"));
    // All four targets are checked before anything is written, so a refusal leaves the folder as
    // it was.
    for (const QString& file : {inst.HostDb, inst.InternDb, inst.PlanFile, phraseFile}) {
        const QString refusal = SafeFile::replaceRefusal(file);
        if (!refusal.isEmpty()) throw EInOutError(refusal);
    }
    checkGroupFolder(inst.GroupDir);
    // OnStep, when set, is called eight times, after each stage below.
    const auto step = [&options] {
        if (options.OnStep) options.OnStep();
    };

    // Everything is built beside its place first: the files in a stage in the
    // installation folder, each database in its stage or its transaction.
    // A folder this run makes goes again when the run fails.
    bool complete = false;
    // Must be read before prepareInstallationFolder creates the folder.
    const bool newFolder = !SafeFile::entryExists(inst.Dir);
    prepareInstallationFolder(inst.Dir);
    // rmdir removes only an empty folder, and only when this run made it and did not complete.
    const auto removeNewFolder = qScopeGuard([&] {
        if (newFolder && !complete) ::rmdir(QFile::encodeName(inst.Dir).constData());
    });
    TSetupStage::removeLeftovers(inst.Dir);
    removeOlderLeftovers(inst.Dir);
    // The stage lies in the installation folder, so the final moves stay within one folder.
    TSetupStage stage(inst.Dir);
    // The second argument tells whether the database is a file of the installation or one named in
    // the options.
    TSetupDatabase host(inst.HostConnectionString, !inst.HostDb.isEmpty());
    TSetupDatabase intern(inst.InternConnectionString, !inst.InternDb.isEmpty());
    host.open();
    PrepareEmptySchema(host.connection(), TSchemaKind::Host);
    intern.open();
    // The internal database records that a setup against this host is in progress, with what
    // PrepareEmptySchema reports; RecoverInterruptedSetup reads this after a crash.
    intern.markInProgress(inst.HostConnectionString, PrepareEmptySchema(intern.connection(), TSchemaKind::Intern));
    // Both fills run in the open setup transactions, so they do not commit.
    inst.Summary = FillDemoSchool(host.connection(), options);
    step();
    FillDemoIntern(intern.connection());
    step();
    // The phrase file is an "ANSI" file with CR LF line ends.
    const QString stagedGroup = stage.path(QStringLiteral("gruppe"));
    // The group folder is built in the stage and moved as a whole when no group folder exists yet.
    if (!SafeFile::makePrivatePath(stagedGroup))
        throw EInOutError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden: %2")
                              .arg(QDir::toNativeSeparators(inst.GroupDir), SysErrorMessage(errno)));
    const QString stagedPhrases = QDir(stagedGroup).filePath(QStringLiteral("floskeln.txt"));
    SafeFile file(stagedPhrases);
    // Encoded with Codec1252, one phrase per line, each ended with CR LF; commit reports whether
    // the file was written in full.
    if (!file.open(QIODevice::WriteOnly) || file.write(Codec1252::encode(DemoPhrases().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0 ||
        !file.commit())
        throw EInOutError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                              .arg(QDir::toNativeSeparators(phraseFile), file.systemErrorText()));
    step();
    const QString stagedPlan = stage.path(QStringLiteral("stundenplan.wpl"));
    // Uses the visible class names from the school just generated, so the plan matches the host
    // database.
    WriteDemoPlan(stagedPlan, inst.Summary.Classes, options.Seed);
    step();

    // In place: the internal database, the files, and last the host database,
    // whose school makes the installation.
    intern.commit();
    step();
    // Checked again right before placing, since the folder may have changed during the build.
    checkGroupFolder(inst.GroupDir);
    // An existing group folder receives only the phrase file; otherwise the staged folder becomes
    // it.
    if (QFileInfo(inst.GroupDir).isDir()) stage.place(stagedPhrases, phraseFile);
    else stage.place(stagedGroup, inst.GroupDir);
    step();
    stage.place(stagedPlan, inst.PlanFile);
    step();
    // From here the installation is complete, and the new folder is kept.
    host.commit();
    complete = true;
    step();
    try {
        // A failure here does not undo the installation.
        FinishSetupMark(inst.InternConnectionString);
    } catch (const Exception&) {
        // The installation is complete; the next run in it removes the mark.
    }
    return inst;
}

bool DemoSchoolExistsIn(const QString& connectionString) {
    // A missing SQLite file means no demo school without opening a connection.
    if (IsMissingSqliteFile(connectionString)) return false;
    TADOConnection conn(connectionString);
    // The connection lives only for this check.
    return demoSchoolIn(conn);
}

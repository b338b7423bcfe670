// Loading a class into the conference table, on a small school written here row
// by row (independent of the demo school), on both engines; the user's settings;
// the conference export command.
#include "Database.h"
#include "KonfFixture.h"
#include "DbTestSupport.h"
#include "HostSchema.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "Registry.h"
#include "TestSupportCore.h"
#include "ZareduvadCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The expected table of 07a in 2024/25.1 with the settings of a first call:
// entries REL, BI, D, E, M, WPI, AGGT1, AGGT2, LB-GW, LB-NW (31 columns).
const char* const kExpected07a =
    "caption\tZareduvadübersicht für Klasse 07a Schuljahr: 2024/25.1\n"
    "label\tKL.: ABC/DEF\n"
    "size\t4\t31\n"
    "0\t0\tName\t0\n0\t1\tF\t0\n0\t2\tU\t0\n0\t3\tLE\t0\n0\t4\tZU\t0\n0\t5\tSV\t0\n"
    "0\t7\tREL\t0\n0\t9\tBI\t0\n0\t11\tD\t0\n0\t13\tE\t0\n0\t15\tM\t0\n0\t17\tWPI\t0\n0\t19\tAGGT1\t0\n"
    "0\t21\tAGGT2\t0\n0\t23\tLB-GW\t0\n0\t25\tLB-NW\t0\n"
    "0\t26\tVers.\t0\n0\t27\tAbschluss\t0\n0\t28\tZeugnisBem.\t0\n0\t29\tAUE\t0\n0\t30\tASV\t0\n"
    // Adler: no conduct marks, hours null; M with course level G; BI without grade; ER under REL.
    "1\t0\t01. Adler, Ben\t102\n1\t1\t0\t0\n1\t2\t0\t0\n"
    "1\t6\tER-PFA\t0\n1\t7\t6\t5102\n1\t8\tBIO\t0\n1\t9\t\t5104\n1\t14\tG-LEH\t3\n1\t15\t5\t5101\n"
    "1\t18\tAG-TEA\t0\n1\t19\t2\t5103\n1\t23\t\t1002\n1\t25\t2\t1002\n1\t26\tV\t0\n"
    // Meier: his only section record is not graded: nothing but the name.
    "2\t0\t02. Meier, Carl\t103\n"
    // Zander: repeated 05 and 06; the later religion result wins; two AGGT courses,
    // one of another school's course; completed subjects marked; remarks as text.
    "3\t0\t03. Zander, Anna (Wh.: 05,06)\t101\n3\t1\t12\t0\n3\t2\t0\t0\n3\t3\t2\t0\n3\t4\t3\t0\n3\t5\t1\t0\n"
    "3\t6\tER-PFA\t0\n3\t7\t4\t5007\n3\t10\tMUE\t1\n3\t11\t!2+\t5001\n3\t12\tE-SMI\t2\n3\t13\t*3\t5002\n"
    "3\t16\tSW-WPL\t0\n3\t17\t!4-\t5006\n3\t18\tAG-Robotik-ROB\t0\n3\t19\t2\t5004\n3\t20\tAG-XY\t0\n"
    "3\t21\t\t5005\n3\t23\t3\t1001\n3\t25\t\t1001\n3\t28\tGut\t0\n3\t29\tLern\t0\n3\t30\tSozial\t0\n";

class KonferenzTest : public konf_testing::KonfTest {
protected:

    std::unique_ptr<TKonferenz> start(int schulnr = konf_testing::kSchule) {
        auto k = std::make_unique<TKonferenz>(hostConn, internConn, tempDir(), schulnr);
        k->OnMessage = [this](const QString& m) { messages << m; };
        k->InitZareduvad();
        k->LoadSettings();
        return k;
    }

    // The table in the command's "cells" form, from the command itself.
    QString exportCells(const QStringList& extra, int* exitCode = nullptr, QString* errText = nullptr) {
        static int n = 0;
        const QString out = tempDir() + QStringLiteral("/cells%1.txt").arg(++n);
        QStringList args{"export", "--db", hostConn, "--intern", internConn, "--school", QString::number(konf_testing::kSchule)};
        if (!extra.contains("--out")) args << "--out" << out;
        if (!extra.contains("--format")) args << "--format" << "cells";
        const konf_testing::TCommandResult r = konf_testing::RunConferenceCommand(args + extra);
        if (exitCode) *exitCode = r.Code;
        if (errText) *errText = r.Err;
        const qsizetype outIndex = extra.indexOf("--out");
        const QString written = outIndex >= 0 ? extra.value(outIndex + 1) : out;
        return QFileInfo(written).isFile() ? QString::fromUtf8(readFile(written)) : QString();
    }

    // Just the cell lines "row\tcol\ttext\ttag" of one row.
    static QStringList rowLines(const QString& cells, int row) {
        QStringList lines;
        for (const QString& l : cells.split('\n'))
            if (l.startsWith(QString::number(row) + '\t')) lines << l;
        return lines;
    }

    static QString hostFile() { return ParseConnectionString(hostConn).FileName; }
    QStringList messages;
};

TEST_F(KonferenzTest, ClassTableAsTheConferenceShowsIt) {
    int rc = -1;
    QString err;
    EXPECT_EQ(exportCells({"--class", "07a", "--section", "2024/25.1"}, &rc, &err), QString::fromUtf8(kExpected07a));
    EXPECT_EQ(rc, 0) << err.toStdString();
}

// Every change of the table, whoever makes it, reaches whoever shows it.
TEST_F(KonferenzTest, TheTableModelTellsOfEveryChange) {
    auto k = start();
    TKonfModel& m = k->Model();
    int resets = 0;
    QList<QRect> changes;
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        changes << QRect(QPoint(a.column(), a.row()), QPoint(b.column(), b.row()));
    });
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(m.rowCount(), k->Table().RowCount());
    EXPECT_EQ(m.index(3, 11).data().toString(), "!2+");
    EXPECT_EQ(m.index(3, 11).data(TKonfModel::TagRole).toInt(), 5001);

    const QPoint zanderM(11, 3), zanderCompleted(13, 3);
    changes.clear();
    ASSERT_TRUE(k->Rules().ToggleMahnung(zanderM.x(), zanderM.y()));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes.last().contains(zanderM));

    // An entry goes through the conference's rules: a completed subject keeps its grade.
    QStringList infos;
    k->OnInfo = [&](const QString& t) { infos << t; };
    EXPECT_TRUE(m.flags(m.index(3, 11)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(3, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.flags(m.index(3, k->BemCol())) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(m.index(3, 11), QStringLiteral("3")));
    EXPECT_EQ(k->Table().Text(11, 3), "3");
    EXPECT_TRUE(m.setData(m.index(zanderCompleted.y(), zanderCompleted.x()), QStringLiteral("1")));
    EXPECT_EQ(k->Table().Text(zanderCompleted.x(), zanderCompleted.y()), "*3");
    EXPECT_EQ(infos, QStringList{"Noten abgeschlossener Fächer können nicht verändert werden!"});

    // A display switch converts every grade cell and says so at once, not cell by cell.
    changes.clear();
    k->SetPunkteStattNoten(true);
    EXPECT_LE(changes.size(), 2);
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [&](const QRect& r) { return r.contains(zanderM); }));
    EXPECT_EQ(k->Table().Text(11, 3), TKonferenz::ConvertGradeCell("3", true));

    // Grade cells look as the grid draws them.
    EXPECT_EQ(m.index(3, 17).data(Qt::ForegroundRole).value<QColor>(), TKonfModel::kDeficit);  // "!4-"
    EXPECT_FALSE(m.index(3, 19).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(m.index(1, 11).data(Qt::BackgroundRole).value<QColor>(), TKonfModel::kNoResult);  // Adler takes no D
}

TEST_F(KonferenzTest, StartReadsSchoolClassesAndSections) {
    auto k = start();
    EXPECT_EQ(k->Schulform(), "GE");
    EXPECT_TRUE(k->IstASchule());
    EXPECT_EQ(k->Klassen(), QStringList({"07a", "EF"}));
    EXPECT_EQ(k->Schuljahre(), QStringList({"2023/24.1", "2023/24.2", "2024/25.1", "2024/25.2"}));
    EXPECT_EQ(k->Klasse(), "07a");
    EXPECT_EQ(k->Fachfarben(), QStringList({"1=255"}));
    EXPECT_EQ(k->Kursarten().first(), "AGGT=AG");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(KonferenzTest, PointsOptionsAndSubjectFilter) {
    struct Case {
        const char* what;
        QStringList args;
        int row;
        QStringList expected;
    } cases[] = {
        {"Punkte: Warnung und Abschluss bleiben, Lernbereich unverändert", {"--points"}, 3,
         {"3\t0\t03. Zander, Anna (Wh.: 05,06)\t101", "3\t1\t12\t0", "3\t2\t0\t0", "3\t3\t2\t0", "3\t4\t3\t0",
          "3\t5\t1\t0", "3\t6\tER-PFA\t0", "3\t7\t5\t5007", "3\t10\tMUE\t1", "3\t11\t!12\t5001", "3\t12\tE-SMI\t2",
          "3\t13\t*8\t5002", "3\t16\tSW-WPL\t0", "3\t17\t!4\t5006", "3\t18\tAG-Robotik-ROB\t0", "3\t19\t11\t5004",
          "3\t20\tAG-XY\t0", "3\t21\t\t5005", "3\t23\t3\t1001", "3\t25\t\t1001", "3\t28\tGut\t0", "3\t29\tLern\t0",
          "3\t30\tSozial\t0"}},
        {"ohne Nummern", {"--option", "SchuelerNumerieren=0"}, 2, {"2\t0\tMeier, Carl\t103"}},
        // Only REL and the learning areas remain; religion still fills REL, the AGGT
        // results find no entry and are left out.
        {"leere Fächerauswahl", {"--faecher", "#"}, 1,
         {"1\t0\t01. Adler, Ben\t102", "1\t1\t0\t0", "1\t2\t0\t0", "1\t6\tER-PFA\t0", "1\t7\t6\t5102",
          "1\t9\t\t1002", "1\t11\t2\t1002", "1\t12\tV\t0"}},
        {"ohne Lernbereiche, mit nicht aufs Zeugnis", {"--option", "Lernbereichsnoten=0", "--option", "NurAufsZeugnis=0"}, 0,
         {"0\t0\tName\t0", "0\t1\tF\t0", "0\t2\tU\t0", "0\t3\tLE\t0", "0\t4\tZU\t0", "0\t5\tSV\t0", "0\t7\tREL\t0",
          "0\t9\tBI\t0", "0\t11\tD\t0", "0\t13\tE\t0", "0\t15\tM\t0", "0\t17\tWPI\t0", "0\t19\tAGGT1\t0",
          "0\t21\tAGGT2\t0", "0\t22\tVers.\t0", "0\t23\tAbschluss\t0", "0\t24\tZeugnisBem.\t0", "0\t25\tAUE\t0",
          "0\t26\tASV\t0"}},
    };
    for (const Case& c : cases) {
        int rc = -1;
        QString err;
        const QString cells = exportCells(QStringList{"--class", "07a", "--section", "2024/25.1"} + c.args, &rc, &err);
        EXPECT_EQ(rc, 0) << c.what << ": " << err.toStdString();
        EXPECT_EQ(rowLines(cells, c.row), c.expected) << c.what;
    }
    // "MitAbgeschlFaechern" = 1 leaves the completed subjects (E, the WP course) out;
    // with "NurAufsZeugnis" off the M result that is not on the report card shows.
    const QString cells = exportCells({"--class", "07a", "--section", "2024/25.1", "--option",
                                       "MitAbgeschlFaechern=1", "--option", "NurAufsZeugnis=0"});
    EXPECT_EQ(rowLines(cells, 0).filter(QRegularExpression("\\t(E|WPI|M)\\t")),
              QStringList({"0\t13\tM\t0"}));
    EXPECT_TRUE(rowLines(cells, 3).contains("3\t13\t1\t5008")) << cells.toStdString();
}

TEST_F(KonferenzTest, UpperGradeOfAnASchoolHasNoReligionEntry) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("EF", 2024, 1));
    EXPECT_EQ(k->ASDJahrg(), "EF");
    EXPECT_EQ(k->Faecher(), QStringList({"KR"}));
    EXPECT_EQ(k->KlassenlehrerLabel(), "KL.: GHI");
    EXPECT_EQ(k->Table().Text(7, 1), "11");
}

TEST_F(KonferenzTest, ClassWithoutPupilsKeepsTheTableAndSaysSo) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    const int rows = k->Table().RowCount();
    EXPECT_FALSE(k->LoadKlasse("05x", 2024, 1));
    EXPECT_EQ(messages, QStringList({"Keine Schueler in der Klasse 05x gefunden"}));
    EXPECT_EQ(k->Table().RowCount(), rows);
    EXPECT_EQ(k->KlassenlehrerLabel(), "-/-");
    EXPECT_EQ(k->ASDJahrg(), "47");

    int rc = -1;
    QString err;
    exportCells({"--class", "05x", "--section", "2024/25.1"}, &rc, &err);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(err.trimmed(), "Keine Schueler in der Klasse 05x gefunden");
}

TEST_F(KonferenzTest, RowLookupRepeatNamesAndQualificationChoices) {
    auto k = start();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    EXPECT_EQ(k->GridZeile(101), 3);
    EXPECT_EQ(k->GridZeile(999), 0);
    const TKonferenz::TSchuelerInfo info = k->Loader().GetSchuelerInfo(3);
    EXPECT_EQ(info.SchuelerID, 101);
    EXPECT_EQ(info.AbschnittID, 1001);
    EXPECT_EQ(info.Name, "Zander, Anna (Wh.: 05,06)");
    EXPECT_EQ(k->Loader().GetSchuelerInfo(2).AbschnittID, 0);  // Meier has no graded section
    k->Settings.SchuelerNumerieren = false;
    k->RefreshNames();
    EXPECT_EQ(k->Table().Text(0, 3), "Zander, Anna (Wh.: 05,06)");
    // Zander's section names APO-SI in grade 07: the A options of that grade, in the
    // query's order (OP_Jahrgaenge, then OP_Reihenfolge).
    EXPECT_EQ(k->Loader().BuildAbschlussPickList(3), QStringList({"FOR", "HA9"}));
    // Adler's section names no exam regulation.
    EXPECT_EQ(k->Loader().BuildAbschlussPickList(1), QStringList());
    EXPECT_EQ(k->Bemerkungen().at(2).Text, "{\\rtf1\\ansi Gut}");
    EXPECT_EQ(k->ASV().at(2).Text, "{\\rtf1\\ansi Sozial}");
}

// Rows address pupils (in the window, the print, the commands), so their order is
// German dictionary order on either engine: surname, then first name, umlauts as
// their base letter, "ß" as "ss", case ignored; pupils of the same name by key.
// The rows are written in an order that neither the bytes nor the keys give.
TEST_F(KonferenzTest, PupilsComeInGermanOrderWhateverTheEngine) {
    const QString host = db_testing::freshDatabase();
    {
        TADOConnection c(host);
        CreateSchema(c);
        c.Execute("INSERT INTO EigeneSchule (SchulnrEigner, Schulformkrz, Schuljahr, SchuljahrAbschnitt, AnzahlAbschnitte) "
                  "VALUES (302, 'GY', 2024, 1, 2)");
        c.Execute("INSERT INTO Versetzung (ID, SchulnrEigner, Klasse, KlassenlehrerKrz, Sichtbar) "
                  "VALUES (1, 302, '09c', 'ABC', '+')");
        c.Execute(QString::fromUtf8(
            "INSERT INTO Schueler (ID, SchulnrEigner, Name, Vorname, Status, Geloescht, Klasse, AktSchuljahr, AktAbschnitt) "
            "VALUES (20, 302, 'Müller', 'Lena', 2, '-', '09c', 2024, 1), (1, 302, 'Zander', 'Ali', 2, '-', '09c', 2024, 1), "
            "(2, 302, 'Öztürk', 'Deniz', 2, '-', '09c', 2024, 1), (3, 302, 'Strauss', 'Bernd', 2, '-', '09c', 2024, 1), "
            "(4, 302, 'Krüger', 'Tim', 2, '-', '09c', 2024, 1), (5, 302, 'König', 'Tom', 2, '-', '09c', 2024, 1), "
            "(6, 302, 'Strauß', 'Anna', 2, '-', '09c', 2024, 1), (7, 302, 'de Vries', 'Jan', 2, '-', '09c', 2024, 1), "
            "(8, 302, 'Ärger', 'Udo', 2, '-', '09c', 2024, 1), (15, 302, 'MÜLLER', 'lena', 2, '-', '09c', 2024, 1), "
            "(11, 302, 'Müller', 'Lena', 2, '-', '09c', 2024, 1)"));
    }
    const QStringList expected = QString::fromUtf8(
        "Ärger, Udo|de Vries, Jan|König, Tom|Krüger, Tim|Müller, Lena|MÜLLER, lena|Müller, Lena|Öztürk, Deniz|"
        "Strauß, Anna|Strauss, Bernd|Zander, Ali").split('|');
    const QList<int> expectedIds{8, 7, 5, 4, 11, 15, 20, 2, 6, 3, 1};

    TKonferenz k(host, internConn, tempDir(), 302);
    k.OnMessage = [this](const QString& m) { messages << m; };
    k.InitZareduvad();
    ASSERT_TRUE(k.LoadKlasse("09c", 2024, 1));
    k.Settings.SchuelerNumerieren = false;
    k.RefreshNames();
    QStringList names;
    QList<int> ids;
    for (int row = 1; row < k.Table().RowCount(); ++row) {
        names << k.Table().Text(0, row);
        ids << k.Table().Tag(0, row);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ids, expectedIds);
    ASSERT_EQ(int(k.Pupils().size()), int(expectedIds.size()));
    for (int row = 1; row <= int(expectedIds.size()); ++row) EXPECT_EQ(k.Pupils().at(size_t(row - 1)).Id, expectedIds.at(row - 1));

    // The commands number the rows the same way.
    const QString out = tempDir() + "/order.txt";
    const konf_testing::TCommandResult r = konf_testing::RunConferenceCommand(
        {"export", "--db", host, "--intern", internConn, "--school", "302", "--class", "09c", "--section", "2024/25.1",
         "--format", "cells", "--out", out});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString cells = QString::fromUtf8(readFile(out));
    for (int row = 1; row <= int(expected.size()); ++row)
        EXPECT_TRUE(rowLines(cells, row).value(0).startsWith(
            QStringLiteral("%1\t0\t%2. %3\t%4").arg(row).arg(row, 2, 10, QLatin1Char('0')).arg(expected.at(row - 1)).arg(expectedIds.at(row - 1))))
            << rowLines(cells, row).value(0).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(KonferenzTest, PerClassSettingsAndSubjectFilterAreStoredPerClass) {
    {
        auto k = start();
        k->SaveFaecherListe("07a", "#D#");
        ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
        EXPECT_EQ(k->Faecher(), QStringList({"REL", "D", "LB-GW", "LB-NW"}));
        k->PunkteStattNoten = true;
        ASSERT_TRUE(k->LoadKlasse("EF", 2024, 1));  // leaving 07a stores its display
        k->SaveSettings();
    }
    auto k = start();
    EXPECT_EQ(k->Klasse(), "EF");  // the class shown last
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    EXPECT_TRUE(k->PunkteStattNoten);
    EXPECT_EQ(k->Faecher().at(1), "D");
    EXPECT_EQ(k->Table().Text(9, 3), "!12");
    EXPECT_EQ(k->LoadFaecherliste("EF"), "");
}

TEST_F(KonferenzTest, WrongSectionOrOptionIsRefused) {
    struct Case {
        QStringList args;
        int rc;
        const char* message;
    } cases[] = {
        {{"--class", "07a", "--section", "2024/25.3"}, 1, "Der Abschnitt \"2024/25.3\" wird nicht angeboten"},
        {{"--class", "07a", "--section", "2022/23.1"}, 1, "möglich sind 2023/24.1 bis 2024/25.2"},
        {{"--class", "07a", "--section", "2024"}, 1, "wird nicht angeboten"},
        {{"--class", "07a", "--section", "2024/25.1", "--option", "Fachfarben=1"}, 1, "Unbekannte Einstellung \"Fachfarben\""},
        {{"--class", "07a", "--section", "2024/25.1", "--option", "NurAufsZeugnis=ja"}, 1, "erwartet 0 oder 1"},
        {{"--class", "07a"}, 2, "Die Option --section fehlt."},
        {{"--class", "07a", "--section", "2024/25.1", "--format", "pdf"}, 2, "Unbekanntes Format \"pdf\""},
    };
    for (const Case& c : cases) {
        int rc = -1;
        QString err;
        exportCells(c.args, &rc, &err);
        EXPECT_EQ(rc, c.rc) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
    }
}

// A first call reads nothing past the missing font size; stored settings are read
// in order up to the first value that is missing or of the wrong kind.
TEST_F(KonferenzTest, SettingsStopAtTheFirstMissingValue) {
    TKonfSettings first;
    EXPECT_EQ(LoadKonfSettings(kZareduvadRegBasis, first), 0);  // nothing stored yet
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kZareduvadRegBasis, true));
        reg.WriteString("FontName", "Tahoma");
    }
    EXPECT_EQ(LoadKonfSettings(kZareduvadRegBasis, first), 1);
    EXPECT_EQ(first.FontName, std::optional<QString>("Tahoma"));
    EXPECT_FALSE(first.FontSize.has_value());
    EXPECT_FALSE(first.KopfnotenAusblenden);
    EXPECT_EQ(first.Markierungsfarbe, 65535);

    TKonfSettings stored;
    stored.FontName = "DejaVu Sans";
    stored.FontSize = 10;
    stored.FontStyle = 5;
    stored.SpaltenFaerben = true;
    stored.AufsZeugnis = false;
    stored.SchuelerNumerieren = false;
    stored.Markierungsfarbe = 0x00ff00;
    SaveKonfSettings(kZareduvadRegBasis, stored);
    TKonfSettings all;
    EXPECT_EQ(LoadKonfSettings(kZareduvadRegBasis, all), 16);
    EXPECT_EQ(all.FontStyle, std::optional<quint8>(5));
    EXPECT_TRUE(all.SpaltenFaerben);
    // The conduct marks come back as they were left (the flag is stored as "KopfnotenZeigen").
    EXPECT_FALSE(all.KopfnotenAusblenden);
    stored.KopfnotenAusblenden = true;
    SaveKonfSettings(kZareduvadRegBasis, stored);
    TKonfSettings hidden;
    LoadKonfSettings(kZareduvadRegBasis, hidden);
    EXPECT_TRUE(hidden.KopfnotenAusblenden);
    EXPECT_FALSE(all.AufsZeugnis);
    EXPECT_FALSE(all.SchuelerNumerieren);
    EXPECT_EQ(all.Markierungsfarbe, 0x00ff00);

    // A value of the wrong kind ends the reading there.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kZareduvadRegBasis, true));
        reg.WriteString("Markierungsfarbe", "gelb");
    }
    TKonfSettings partial;
    EXPECT_EQ(LoadKonfSettings(kZareduvadRegBasis, partial), 7);
    EXPECT_TRUE(partial.KopfnotenAusblenden);  // as stored last
    EXPECT_EQ(partial.Markierungsfarbe, 65535);
    EXPECT_TRUE(partial.AufsZeugnis);  // not reached
}

TEST_F(KonferenzTest, SchoolWithoutVisibleClassesStartsEmpty) {
    auto k = start(301);
    EXPECT_EQ(k->Klassen(), QStringList({"05a"}));
    auto none = start(999);
    EXPECT_TRUE(none->Klassen().isEmpty());
    EXPECT_EQ(none->Klasse(), "");
    EXPECT_TRUE(none->Schuljahre().isEmpty());
}

TEST_F(KonferenzTest, LoadingStepsTheProgressTwicePerPupil) {
    auto k = start();
    int max = -1, steps = 0, ends = 0;
    QString klasse;
    k->OnProgressStart = [&](int m, const QString& kl, TKonfProgress kind) {
        EXPECT_EQ(kind, TKonfProgress::Laden);
        max = m;
        klasse = kl;
    };
    k->OnProgressStep = [&] { ++steps; };
    k->OnProgressEnd = [&] { ++ends; };
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    EXPECT_EQ(max, 6);
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(klasse, "07a");
}

// The output is written beside and renamed; it never replaces a file unasked and
// never the database the run reads.
TEST_F(KonferenzTest, OutputNeverReplacesAFileUnaskedNorTheDatabase) {
    if (db_testing::usePostgres()) GTEST_SKIP() << "die Datenbank ist hier keine Datei";
    const QString existing = tempDir() + "/vorhanden.txt";
    writeFile(existing, "alt");
    const QByteArray database = readFile(hostFile());
    struct Case {
        QStringList args;
        int rc;
        const char* message;
    } cases[] = {
        {{"--out", existing}, 1, "besteht bereits; --overwrite ersetzt sie"},
        {{"--out", hostFile(), "--overwrite"}, 1, "ist die Datenbank"},
        {{"--out", tempDir()}, 1, "ist ein Verzeichnis"},
    };
    for (const Case& c : cases) {
        int rc = -1;
        QString err;
        exportCells(QStringList{"--class", "07a", "--section", "2024/25.1"} + c.args, &rc, &err);
        EXPECT_EQ(rc, c.rc) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << err.toStdString();
    }
    EXPECT_EQ(readFile(existing), "alt");
    EXPECT_EQ(readFile(hostFile()), database);
    int rc = -1;
    EXPECT_TRUE(exportCells({"--class", "07a", "--section", "2024/25.1", "--out", existing, "--overwrite"}, &rc)
                    .startsWith("caption\t"));
    EXPECT_EQ(rc, 0);
}

}  // namespace

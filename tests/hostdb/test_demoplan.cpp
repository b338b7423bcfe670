// The timetable of the demo installation.
#include "DemoSchool.h"
#include "TestSupportCore.h"
#include "Wpdb.h"
#include "uOptions.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"
#include "uStdPlan.h"

#include <QDir>
#include "Database.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace {
// Every class's week as the line export writes it.
QByteArray classLines(TPlanContext& context, const QString& planFile) {
    context.SetFile(std::make_unique<TWplFile>(context, planFile, 1));
    EXPECT_EQ(context.File()->Status(), 0);
    LoadAllKuerzel(context);
    const QString out = tempDir() + "/demoplan_lines.txt";
    {
        TTextFile f(out);
        for (int i = FirstKuerzel(context, kla); !IsFreeKuerzel(context, i); i = NextKuerzel(context, i)) {
            TStdPlan p;
            p.Load(context, i);
            p.SaveToFile(context, f, 0);
        }
        f.CloseFile();
    }
    return readFile(out);
}
}  // namespace

TEST(DemoPlan, AWeekWithoutClashesForEveryClassSameForTheSameSeed) {
    TPlanContext context;
    const QString a = tempDir() + "/demoplanA", b = tempDir() + "/demoplanB";
    QDir(a).removeRecursively();
    QDir(b).removeRecursively();
    const TDemoInstallation ia = InstallDemo(a, {3, 120}, true);
    InstallDemo(b, {3, 120}, true);
    ASSERT_TRUE(QFileInfo::exists(ia.PlanFile));

    const QByteArray linesA = classLines(context, ia.PlanFile);
    EXPECT_EQ(context.File()->FileVersion(), 30);
    EXPECT_EQ(context.File()->Schuldaten().Schulnummer, DemoSchulnr);
    QStringList classes;
    for (int i = FirstKuerzel(context, kla); !IsFreeKuerzel(context, i); i = NextKuerzel(context, i)) classes << KuerzelName(context, i);
    QStringList expected = ia.Summary.Classes;
    expected.sort();
    EXPECT_EQ(classes, expected);
    EXPECT_GT(context.KueCount[leh], 20);
    EXPECT_GT(context.KueCount[fac], 10);

    // Each lesson of a class appears in its teacher's and its room's plan at the same time.
    int lessons = 0;
    for (int k = FirstKuerzel(context, kla); !IsFreeKuerzel(context, k); k = NextKuerzel(context, k)) {
        TStdPlan kp;
        kp.Load(context, k);
        int ofClass = 0;
        for (int d = 1; d <= 5; ++d)
            for (int p = 1; p <= 8; ++p) {
                const TPlanCell& c = kp.cell(p, d);
                if (IsFreeKuerzel(context, c.partner[0])) continue;
                ++ofClass;
                TStdPlan lp, rp;
                lp.Load(context, c.partner[0]);
                rp.Load(context, c.partner[2]);
                EXPECT_EQ(lp.cell(p, d).partner[0], k);
                EXPECT_EQ(rp.cell(p, d).partner[1], k);
            }
        EXPECT_GE(ofClass, 25) << KuerzelName(context, k).toStdString();
        lessons += ofClass;
    }
    EXPECT_GT(lessons, 25 * classes.size() - 1);

    EXPECT_EQ(classLines(context, DemoInstallationIn(b).PlanFile), linesA);
    context.SetFile(nullptr);
}

// `demo --help` promises the same content for the same seed: the plan file too,
// byte for byte, whenever it is written.
TEST(DemoPlan, SameSeedSameBytesOnAnotherDay) {
    const QString a = tempDir() + "/demoplanTagA", b = tempDir() + "/demoplanTagB";
    PlanUtils::setClockForTesting([] { return QDateTime(QDate(2023, 5, 2), QTime(9, 15, 10)); });
    const TDemoInstallation ia = InstallDemo(a, {4, 60}, true);
    PlanUtils::setClockForTesting([] { return QDateTime(QDate(2026, 11, 20), QTime(17, 40, 2)); });
    const TDemoInstallation ib = InstallDemo(b, {4, 60}, true);
    PlanUtils::setClockForTesting({});
    const QByteArray bytes = readFile(ia.PlanFile);
    EXPECT_GT(bytes.size(), 10000);
    EXPECT_TRUE(bytes == readFile(ib.PlanFile));
}

// A school of up to 200 000 pupils: its classes never share a name (the
// leavers' class of grade 10 included), and its plan file holds as many
// classes as a plan file can, the first of every grade.
TEST(DemoPlan, LargeSchoolsHaveDistinctClassesAndAPlanOfEveryGrade) {
    const QString dir = tempDir() + "/demo6000";
    QDir(dir).removeRecursively();
    const TDemoInstallation inst = InstallDemo(dir, {2, 6000}, false);
    EXPECT_EQ(inst.Summary.Pupils, 6000);
    EXPECT_EQ(inst.Summary.Classes.size(), 6 * 24 + 3);
    {
        TADOConnection conn(inst.HostConnectionString);
        const TStatementResult r = RunStatement(conn, "SELECT COUNT(*), COUNT(DISTINCT Klasse) FROM Versetzung");
        EXPECT_EQ(r.Rows.value(0).value(0).toInt(), inst.Summary.Classes.size() + 1);  // and the leavers' class
        EXPECT_EQ(r.Rows.value(0).value(1).toInt(), r.Rows.value(0).value(0).toInt());
    }

    // 200 000 pupils make 794 classes in each of grades 05-10.
    QStringList classes;
    for (const char* grade : {"05", "06", "07", "08", "09", "10"})
        for (int i = 0; i < 794; ++i) classes << QString::fromLatin1(grade) + QString::number(i);
    classes << "EF" << "Q1" << "Q2";
    const QStringList planned = DemoPlanClasses(classes);
    EXPECT_EQ(planned.size(), 248);
    EXPECT_EQ(planned.mid(0, 10), (QStringList{"050", "060", "070", "080", "090", "100", "EF", "Q1", "Q2", "051"}));
    const QString planFile = tempDir() + "/demoplan_gross.wpl";
    WriteDemoPlan(planFile, classes, 2);
    TPlanContext context;
    context.SetFile(std::make_unique<TWplFile>(context, planFile, 1));
    ASSERT_EQ(context.File()->Status(), 0);
    LoadAllKuerzel(context);
    QStringList inFile;
    for (int i = FirstKuerzel(context, kla); !IsFreeKuerzel(context, i); i = NextKuerzel(context, i)) inFile << KuerzelName(context, i);
    QStringList expected = planned;
    expected.sort();
    EXPECT_EQ(inFile, expected);
    context.SetFile(nullptr);
}

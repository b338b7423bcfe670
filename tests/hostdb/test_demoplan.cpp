// The timetable of the demo installation.
#include "DemoSchool.h"
#include "TestSupportCore.h"
#include "Wpdb.h"
#include "uOptions.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"
#include "uStdPlan.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {
// Every class's week as the line export writes it.
QByteArray classLines(const QString& planFile) {
    PlanContext().SetFile(std::make_unique<TWplFile>(planFile, 1));
    EXPECT_EQ(PlanContext().File()->Status(), 0);
    LoadAllKuerzel();
    const QString out = tempDir() + "/demoplan_lines.txt";
    {
        TTextFile f(out);
        for (int i = FirstKuerzel(kla); !IsFreeKuerzel(i); i = NextKuerzel(i)) {
            TStdPlan p;
            p.Load(i);
            p.SaveToFile(f, 0);
        }
        f.CloseFile();
    }
    return readFile(out);
}
}  // namespace

TEST(DemoPlan, AWeekWithoutClashesForEveryClassSameForTheSameSeed) {
    ResetVeltraplanOptions();
    const QString a = tempDir() + "/demoplanA", b = tempDir() + "/demoplanB";
    QDir(a).removeRecursively();
    QDir(b).removeRecursively();
    const TDemoInstallation ia = InstallDemo(a, {3, 120}, true);
    InstallDemo(b, {3, 120}, true);
    ASSERT_TRUE(QFileInfo::exists(ia.PlanFile));

    const QByteArray linesA = classLines(ia.PlanFile);
    EXPECT_EQ(PlanContext().File()->FileVersion(), 30);
    EXPECT_EQ(PlanContext().File()->Schuldaten().Schulnummer, DemoSchulnr);
    QStringList classes;
    for (int i = FirstKuerzel(kla); !IsFreeKuerzel(i); i = NextKuerzel(i)) classes << KuerzelName(i);
    QStringList expected = ia.Summary.Classes;
    expected.sort();
    EXPECT_EQ(classes, expected);
    EXPECT_GT(PlanContext().KueCount[leh], 20);
    EXPECT_GT(PlanContext().KueCount[fac], 10);

    // Each lesson of a class appears in its teacher's and its room's plan at the same time.
    int lessons = 0;
    for (int k = FirstKuerzel(kla); !IsFreeKuerzel(k); k = NextKuerzel(k)) {
        TStdPlan kp;
        kp.Load(k);
        int ofClass = 0;
        for (int d = 1; d <= 5; ++d)
            for (int p = 1; p <= 8; ++p) {
                const TPlanCell& c = kp.cell(p, d);
                if (IsFreeKuerzel(c.partner[0])) continue;
                ++ofClass;
                TStdPlan lp, rp;
                lp.Load(c.partner[0]);
                rp.Load(c.partner[2]);
                EXPECT_EQ(lp.cell(p, d).partner[0], k);
                EXPECT_EQ(rp.cell(p, d).partner[1], k);
            }
        EXPECT_GE(ofClass, 25) << KuerzelName(k).toStdString();
        lessons += ofClass;
    }
    EXPECT_GT(lessons, 25 * classes.size() - 1);

    EXPECT_EQ(classLines(DemoInstallationIn(b).PlanFile), linesA);
    PlanContext().SetFile(nullptr);
}

// `demo --help` promises the same content for the same seed: the plan file too,
// byte for byte, whenever it is written.
TEST(DemoPlan, SameSeedSameBytesOnAnotherDay) {
    ResetVeltraplanOptions();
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

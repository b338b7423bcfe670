// Every window of the conference side, the host and the report engine opened at
// its default size, as a German user gets it: nothing reaches off the screen and
// no caption, button text or heading is cut off. The plan and export windows are
// checked with their own fixtures (test_planwin, test_frmexporteq10).
#include "DbTestSupport.h"
#include "Form_VelTRAEditor.h"
#include "HostWindow.h"
#include "JITPipeline.h"
#include "KonfWindowFixture.h"
#include "KonfReport.h"
#include "Registry.h"
#include "WindowPlacement.h"
#include "Konferenz.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "TestSupport.h"
#include "Zareduvadform.h"
#include "aboutdlg.h"
#include "frmEinzelSchueler.h"
#include "frmFaecherwahl.h"
#include "frmFehlstunden.h"
#include "frmFloskel.h"
#include "frmInfo.h"
#include "frmKonfOptions.h"
#include "frmLoadInfo.h"
#include "frmStatistik.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace testing_support;

namespace {
class WindowLayoutTest : public konf_testing::KonfWindowTest {
protected:
    // Shows the window as it opens and collects what is wrong with it.
    void check(QWidget& w, const QString& name) {
        w.show();
        QCoreApplication::processEvents();
        Screenshot(w, "layout_" + name);
        const QStringList problems = LayoutProblems(w);
        EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << ":\n" << problems.join('\n').toStdString();
        w.hide();
    }
};

TEST_F(WindowLayoutTest, EveryWindowFitsTheScreenAndShowsItsTextsWhole) {
    // The conference as the host opens it (no size given), with a class loaded.
    TfrmZareduvad konf(nullptr, hostConn, internConn, tempDir(), "libzareduvad.so", kZareduvadRegBasis,
                       konf_testing::kSchule, konf_testing::DrawCommands());
    check(konf, "konferenz");

    TKonferenz k(hostConn, internConn, tempDir(), konf_testing::kSchule);
    k.InitZareduvad();
    k.LoadSettings();
    ASSERT_TRUE(k.LoadKlasse("07a", 2024, 1));
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> windows[] = {
        {"host", [] { return std::make_unique<THostWindow>(); }},
        {"optionen", [] { return std::make_unique<TfrmOptions>(); }},
        {"faecherwahl", [&] { return std::make_unique<TfrmCheckGrid>(k); }},
        {"floskeln", [] { return std::make_unique<TfrmEditFloskeln>(); }},
        {"bemerkung", [] { return std::make_unique<TFrm_VeltraEditor>(); }},
        {"fehlstunden", [] { return std::make_unique<TfrmFehlstunden>(); }},
        {"ladeinfo", [] { return std::make_unique<TLoadInfo>(); }},
        {"schueler", [&] { return std::make_unique<TfrmSchueler>(k, 1001); }},
        {"ueber", [] { return std::make_unique<TAboutBox>(); }},
        {"info", [] { return std::make_unique<TInfoDlg>(nullptr, TKvUtilsFlavor::Classic); }},
    };
    for (const auto& [name, make] : windows) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> w = make();
        check(*w, name);
    }

    // The report designer and the preview of the conference's overview.
    TKonfReport report(k, konf_testing::DrawCommands());
    report.Report().PrintDateTime = QDateTime(QDate(2025, 2, 3), QTime(7, 45));
    {
        TReportDesigner designer(nullptr, report.Report());
        check(designer, "designer");
    }
    {
        TReportPreview preview(nullptr, report.Report().Document());
        check(preview, "vorschau");
    }
}
// The statistics window on the laptop's screen: no larger than 90 % of it,
// beside the conference when there is room, wholly on the screen; in the full
// scale every bar's label stands whole under its bar and its tooltip names it.
// Where the user leaves it, it opens again; a place off the screen is not taken.
TEST_F(WindowLayoutTest, TheStatisticsWindowFitsTheLaptopScreenAndKeepsItsPlace) {
    TfrmZareduvad konf(nullptr, hostConn, internConn, tempDir(), "libzareduvad.so", kZareduvadRegBasis,
                       konf_testing::kSchule, konf_testing::DrawCommands());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.width(), 1366);  // the screen of layout_screen.json
    konf.show();
    konf.move(area.left(), area.top());
    QCoreApplication::processEvents();
    QWidget small;  // an owner that leaves room beside it
    small.setGeometry(area.left() + 10, area.top() + 30, 420, 500);
    small.show();
    QCoreApplication::processEvents();
    TKonferenz k(hostConn, internConn, tempDir(), konf_testing::kSchule);
    k.InitZareduvad();
    k.LoadSettings();
    ASSERT_TRUE(k.LoadKlasse("07a", 2024, 1));

    {
        TfrmStatistik beside(k, &small);
        beside.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(beside.frameGeometry())) << beside.frameGeometry().x() << "," << beside.frameGeometry().y();
        EXPECT_GT(beside.geometry().left(), small.frameGeometry().right()) << "beside its owner, not over it";
        const QStringList problems = LayoutProblems(beside);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    freshRegistry();  // as if it had never been open

    QRect left;
    {
        // The conference leaves no room beside it on this screen: the statistics lie over its
        // right part, its names and first subjects in sight.
        TfrmStatistik stat(k, &konf);
        stat.show();
        QCoreApplication::processEvents();
        EXPECT_LE(stat.width(), area.width() * 9 / 10);
        EXPECT_LE(stat.height(), area.height() * 9 / 10);
        EXPECT_TRUE(area.contains(stat.frameGeometry())) << stat.frameGeometry().x() << "," << stat.frameGeometry().y();
        EXPECT_GE(stat.frameGeometry().left(), konf.frameGeometry().left() + konf.frameGeometry().width() / 3)
            << stat.frameGeometry().left() << " " << konf.frameGeometry().left() << "+" << konf.frameGeometry().width();
        const QStringList problems = LayoutProblems(stat);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();

        stat.cbSkala->setChecked(true);
        QCoreApplication::processEvents();
        Screenshot(stat, "layout_statistik_volle_skala");
        ASSERT_GT(stat.ChartCount(), 3);
        for (int i = 0; i < stat.ChartCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(stat.ChartLabelsFit(i)) << stat.ChartCategories(i).join(' ').toStdString();
        }
        const QStringList steps = stat.ChartCategories(0);
        ASSERT_EQ(steps.size(), 16);
        EXPECT_TRUE(stat.ChartToolTip(0, 3).contains(" – 2+: ")) << stat.ChartToolTip(0, 3).toStdString();

        stat.move(area.left() + 60, area.top() + 80);
        stat.resize(900, 560);
        QCoreApplication::processEvents();
        left = stat.normalGeometry();
    }  // closed: its place is kept
    {
        TfrmStatistik again(k, &konf);
        again.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(again.normalGeometry(), left);
    }
    {
        // A place left on a larger screen: it opens on this one instead.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Zareduvadmodul\\Statistik", true));
        reg.WriteInteger("Left", 2400);
        reg.WriteInteger("Top", 900);
    }
    TfrmStatistik moved(k, &konf);
    moved.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(moved.frameGeometry())) << moved.frameGeometry().x() << "," << moved.frameGeometry().y();
}

// A stored place that reaches past the screen's edge (the window was moved there on
// a larger screen) is pulled back whole onto the screen; a window larger than the
// screen is made to fit.
TEST(WindowPlacementTest, ARestoredWindowLiesWhollyOnItsScreen) {
    freshRegistry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString key = "Software\\Veltra\\Platztest";
    struct Case {
        QRect stored;
    } cases[] = {
        {{area.right() - 500, area.top() + 50, 900, 400}},   // its centre on the screen, its right part past the edge
        {{area.left() + 10, area.bottom() - 200, 400, 300}},  // past the bottom
    };
    QWidget host;  // shown, as the host window is: its frame tells the frame of the next window
    host.setGeometry(area.left() + 10, area.top() + 10, 300, 200);
    host.show();
    QCoreApplication::processEvents();
    for (const Case& c : cases) {
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(key, true));
            reg.WriteInteger("Left", c.stored.x());
            reg.WriteInteger("Top", c.stored.y());
            reg.WriteInteger("Width", c.stored.width());
            reg.WriteInteger("Height", c.stored.height());
            reg.WriteBool("Maximized", false);
        }
        QWidget w;
        ASSERT_TRUE(RestoreWindowPlacement(w, key));
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y();
        EXPECT_EQ(w.size(), c.stored.size());
    }
    QWidget big;
    big.resize(area.width() + 300, area.height() + 200);
    RestoreWindowPlacement(big, key + "Neu");  // nothing stored: only made to fit
    big.show();
    QCoreApplication::processEvents();
    EXPECT_LE(big.frameGeometry().width(), area.width());
    EXPECT_LE(big.frameGeometry().height(), area.height());
}
}  // namespace

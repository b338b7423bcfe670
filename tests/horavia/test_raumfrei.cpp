// The list window of the plan window through the real dialog, offscreen.
#include "NavTestSupport.h"
#include "frmRaumfrei.h"

#include <QScreen>

using namespace testing_support;
using namespace planwriter;

namespace {
// Waits until the list's window is on screen and lets pending events run, so the item rectangles
// are laid out before a click point is taken from them. It uses EXPECT rather than ASSERT because
// gtest's fatal assertions need a function that returns void.
QPoint centreOf(QListWidget* l, int row) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(l->window()));
    QCoreApplication::processEvents();
    return l->visualItemRect(l->item(row)).center();
}
}  // namespace

TEST_F(PlanWidgetTest, ListWindowIsMovedUpUntilItEndsAboveTheScreensLowerEdge) {
    openPlan({{Le, {"MUE"}}});
    // QRect::bottom() is the screen's last row, so bottom is the first row below the screen.
    const int bottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
    struct Case {
        int y;
        bool movedUp;
    } cases[] = {{100, false}, {bottom - 300, false}, {bottom - 184, true}, {bottom - 10, true}, {bottom + 50, true}};
    for (const Case& c : cases) {
        QRect frame;
        QString caption;
        QStringList entries;
        // The lambda gets the list window while ChooseFromList shows it, records what it shows and
        // closes it with BitBtn2, after which ChooseFromList answers -1.
        ModalWatch<TRAUMFREI> watch([&](TRAUMFREI* w) {
            frame = w->frameGeometry();
            caption = w->windowTitle();
            entries = w->Liste();
            w->BitBtn2->click();
        });
        EXPECT_EQ(ChooseFromList(context, {"MUE", "SCH"}, 40, c.y, "Teamlehrer"), -1);
        EXPECT_EQ(frame.x(), 40);
        // Up to the lower edge and no further: the frame's last row is the screen's last.
        EXPECT_EQ(frame.y(), c.movedUp ? bottom - frame.height() : c.y) << c.y;
        EXPECT_GE(frame.height(), 184);
        EXPECT_EQ(caption, "Teamlehrer");
        EXPECT_EQ(entries, (QStringList{"MUE", "SCH"}));
    }
}

TEST_F(PlanWidgetTest, ListWindowAnswersTheGlobalIndexOfThePickedAbbreviation) {
    // "D" is a teacher and a subject: the teacher comes first among the kinds.
    openPlan({{Le, {"MUE", "D"}}, {Kl, {"5a", "6b"}}, {Ko, {"REL"}}, {Fa, {"D"}}});
    // "XYZ" at row 4 names nothing in the opened plan, so choosing it answers -1 just like
    // cancelling.
    const QStringList list{"5a", "6b", "REL", "D", "XYZ"};
    struct Case {
        const char* what;
        std::function<void(TRAUMFREI*)> user;
        int expected;
    } cases[] = {
        {"OK without a selection", [](TRAUMFREI* w) { w->BitBtn1->click(); }, -1},
        {"class, OK",
         [](TRAUMFREI* w) {
             QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, centreOf(w->ListBox1, 1));
             w->BitBtn1->click();
         },
         516},
        {"coupling, double click", [](TRAUMFREI* w) { doubleClick(w->ListBox1->viewport(), centreOf(w->ListBox1, 2)); }, 258},
        {"in two kinds", [](TRAUMFREI* w) { doubleClick(w->ListBox1->viewport(), centreOf(w->ListBox1, 3)); }, 2},
        {"no abbreviation of the plan",
         [](TRAUMFREI* w) {
             w->ListBox1->setCurrentRow(4);
             w->BitBtn1->click();
         },
         -1},
        {"selection, then Abbrechen",
         [](TRAUMFREI* w) {
             w->ListBox1->setCurrentRow(0);
             w->BitBtn2->click();
         },
         -1},
        {"selection, then the close box",
         [](TRAUMFREI* w) {
             w->ListBox1->setCurrentRow(0);
             w->close();
         },
         -1},
    };
    for (const Case& c : cases) {
        ModalWatch<TRAUMFREI> watch([&](TRAUMFREI* w) {
            c.user(w);
            // A case that leaves the window open would keep ChooseFromList waiting; rejecting it
            // records the failure and lets the loop go on.
            if (w->isVisible()) {
                ADD_FAILURE() << c.what << ": the window stayed open";
                w->reject();
            }
        });
        EXPECT_EQ(ChooseFromList(context, list, 10, 10, "Kopplungsklassen: REL"), c.expected) << c.what;
        // count() checks that each call opened the window exactly once.
        EXPECT_EQ(watch.count(), 1) << c.what;
    }
}

TEST_F(PlanWidgetTest, ListWindowShowsWholeItemsOnly) {
    openPlan({{Kl, {"5a"}}});
    TRAUMFREI w(context);
    QStringList many;
    // Thirty entries are more than fit, so the window, not the entries, decides the list's height.
    for (int i = 0; i < 30; ++i) many << QStringLiteral("K%1").arg(i);
    w.SetListe(many);
    w.setWindowTitle("Kopplungslehrer: REL");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.size(), QSize(228, 184));
    const int row = w.ListBox1->sizeHintForRow(0);
    const int inner = w.ListBox1->height() - 2 * w.ListBox1->frameWidth();
    // The inner height is a whole number of rows, and the outer height is the largest such height
    // within 147. For example, with 17-pixel rows and a 1-pixel frame, 8 rows give 136 + 2 = 138,
    // which is at most 147 and above 147 - 17 = 130.
    EXPECT_EQ(inner % row, 0);
    EXPECT_LE(w.ListBox1->height(), 147);
    EXPECT_GT(w.ListBox1->height(), 147 - row);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    Screenshot(w, QStringLiteral("raumfrei"));
}

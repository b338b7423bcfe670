// The abbreviation choice through the real dialog, offscreen, on plan files of
// the independent writer.
#include "NavTestSupport.h"
#include "frmKuerzelWahl.h"

#include <QMainWindow>
#include <QScreen>
#include <QTest>

using namespace testing_support;
using namespace planwriter;

namespace {
// Collects each row's visible text in list order, so the tests can check both the sort order and
// the exact stored text, including a trailing blank.
QStringList texts(const QListWidget& l) {
    QStringList t;
    for (int r = 0; r < l.count(); ++r) t << l.item(r)->text();
    return t;
}
QList<int> indices(const QListWidget& l) {
    QList<int> t;
    // Reads the integer kept under Qt::UserRole in each row; the tests compare these with global
    // indices such as 515.
    for (int r = 0; r < l.count(); ++r) t << l.item(r)->data(Qt::UserRole).toInt();
    return t;
}
// The list lays out its items once it is on the screen.
QPoint centreOf(QListWidget* l, int row) {
    // The wait is an EXPECT, not an ASSERT, so a window that never appears is reported but the
    // point is still computed and returned.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(l->window()));
    QCoreApplication::processEvents();
    return l->visualItemRect(l->item(row)).center();
}
}  // namespace

TEST_F(PlanWidgetTest, ChoiceListsTheKindAlphabeticallyWithStoredNames) {
    // Class records 1..5 are global indices 515..519; ".alt" is free.
    openPlan({{Kl, {"7b", "5a", ".alt", "10c", "6A"}}, {Le, {"MUE"}}});
    // Index 516 is class record 2, "5a"; replacing its stored name shows that the list takes its
    // text from context.KueNames, not from the plan file.
    context.KueNames[516] = tKueStr::fromBytes("5a ");  // a stored name with a blank at its end
    TKueDlg dlg(nullptr, context, kla);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Ein Klassenkürzel auswählen");
    EXPECT_EQ(texts(*dlg.ListBox1), (QStringList{"10c", "5a ", "6A", "7b"}));  // not trimmed
    // Records 1..5 sit at 515..519, so "10c" is 518, "5a " 516, "6A" 519 and "7b" 515; the free
    // ".alt" at 517 does not appear.
    EXPECT_EQ(indices(*dlg.ListBox1), (QList<int>{518, 516, 519, 515}));
    EXPECT_FALSE(dlg.AllBtn->isVisible());
    EXPECT_EQ(dlg.ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(dlg.Kuerzel(), -1);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dlg.size(), QSize(473, 346));
    // The dialog is expected centred on the available screen area, within two pixels each way.
    const QPoint offCentre = dlg.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(std::abs(offCentre.x()), 2);  // up to the frame's margin
    EXPECT_LE(std::abs(offCentre.y()), 2);
    Screenshot(dlg, QStringLiteral("kuerzelwahl_klassen"));

    TKueDlg teachers(nullptr, context, leh);
    // MUE is the only teacher, at index 1, so leaving it out must give an empty list.
    teachers.SetFehlend({1});  // left out
    teachers.show();
    EXPECT_EQ(teachers.windowTitle(), "Ein Lehrerkürzel auswählen");
    EXPECT_EQ(teachers.ListBox1->count(), 0);

    TKueDlg rooms(nullptr, context, rau);  // a kind without abbreviations
    rooms.show();
    EXPECT_EQ(rooms.ListBox1->count(), 0);
    EXPECT_EQ(rooms.Kuerzel(), -1);
}

TEST_F(PlanWidgetTest, ChoiceShowsNewspaperColumnsAsWideAsTheLongestAbbreviation) {
    QList<QByteArray> names;
    for (int i = 0; i < 60; ++i) names << QByteArray("K") + QByteArray::number(100 + i);  // K100 … K159
    openPlan({{Kl, names}});
    // Sixty names of four characters each give KueWidth 4.
    ASSERT_EQ(context.KueWidth, 4);
    TKueDlg dlg(nullptr, context, kla);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QListWidget* l = dlg.ListBox1;
    ASSERT_EQ(l->count(), 60);
    // Each column is as wide as KueWidth + 1 letters 'A': 4 + 1 = 5.
    const int columnWidth = l->fontMetrics().horizontalAdvance(QLatin1Char('A')) * 5;
    EXPECT_EQ(dlg.ColumnWidth(), columnWidth);
    const QRect first = l->visualItemRect(l->item(0));
    EXPECT_EQ(first.width(), columnWidth);
    // Down the first column, then on at the top of the next.
    EXPECT_EQ(l->visualItemRect(l->item(1)).left(), first.left());
    EXPECT_GT(l->visualItemRect(l->item(1)).top(), first.top());
    // Counts the items sharing the first item's left edge, which is the height of the first
    // column.
    int rows = 1;
    while (rows < l->count() && l->visualItemRect(l->item(rows)).left() == first.left()) ++rows;
    // Sixty items must overflow one column; the first item of the second column must start at the
    // same top, exactly one column width further right.
    ASSERT_LT(rows, l->count());
    EXPECT_GT(rows, 1);
    EXPECT_EQ(l->visualItemRect(l->item(rows)).topLeft(), first.topLeft() + QPoint(columnWidth, 0));
    Screenshot(dlg, QStringLiteral("kuerzelwahl_spalten"));
}

TEST_F(PlanWidgetTest, ChooseKuerzelAnswersTheChosenIndexOrMinusOne) {
    // The global teacher indices follow the given order: SCH 1, MUE 2, ABE 3.
    openPlan({{Le, {"SCH", "MUE", "ABE"}}});  // alphabetically ABE (3), MUE (2), SCH (1)
    struct Case {
        const char* what;
        std::function<void(TKueDlg*)> user;
        int expected;
    } cases[] = {
        {"OK without a selection", [](TKueDlg* d) { d->PngBitBtn1->click(); }, -1},
        {"select, then OK",
         [](TKueDlg* d) {
             // Row 1 of the sorted list is MUE, hence 2; the double click hits row 2, SCH, hence
             // 1.
             QTest::mouseClick(d->ListBox1->viewport(), Qt::LeftButton, {}, centreOf(d->ListBox1, 1));
             d->PngBitBtn1->click();
         },
         2},
        {"double click", [](TKueDlg* d) { doubleClick(d->ListBox1->viewport(), centreOf(d->ListBox1, 2)); }, 1},
        {"select, then Abbruch",
         [](TKueDlg* d) {
             // A selection followed by Abbruch or the close box must still answer -1.
             d->ListBox1->setCurrentRow(0);
             d->PngBitBtn3->click();
         },
         -1},
        {"select, then the close box",
         [](TKueDlg* d) {
             d->ListBox1->setCurrentRow(0);
             d->close();
         },
         -1},
    };
    for (const Case& c : cases) {
        QString title;
        ModalWatch<TKueDlg> watch([&](TKueDlg* d) {
            title = d->windowTitle();
            c.user(d);
            // If the case's action left the dialog open, rejecting it lets ChooseKuerzel return
            // instead of blocking the remaining cases.
            if (d->isVisible()) {
                ADD_FAILURE() << c.what << ": the dialog stayed open";
                d->reject();
            }
        });
        EXPECT_EQ(ChooseKuerzel(context, leh), c.expected) << c.what;
        EXPECT_EQ(watch.count(), 1) << c.what;
        EXPECT_EQ(title, "Ein Lehrerkürzel auswählen");
    }
}

TEST_F(PlanWidgetTest, ChooseKuerzelBelongsToTheMainWindowWhicheverWindowIsActive) {
    openPlan({{Kl, {"5a"}}});
    QMainWindow host;
    host.show();
    QWidget other;  // a plan window, say
    other.show();
    // Another window is made active so that the owner check shows ChooseKuerzel uses the main
    // window, not the active one.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QWidget* owner = nullptr;
    ModalWatch<TKueDlg> watch([&](TKueDlg* d) {
        // The parent is read before rejecting, while the dialog is still open.
        owner = d->parentWidget();
        d->reject();
    });
    EXPECT_EQ(ChooseKuerzel(context, kla), -1);
    EXPECT_EQ(owner, &host);
}

TEST_F(PlanWidgetTest, ChooseKuerzelLeavesOutTheMissingOnes) {
    openPlan({{Kl, {"5a", "5b", "5c"}}});
    QStringList shown;
    ModalWatch<TKueDlg> watch([&](TKueDlg* d) {
        shown = texts(*d->ListBox1);
        d->ListBox1->setCurrentRow(1);
        d->PngBitBtn1->click();
    });
    // Index 516 is "5b", so the list shows "5a" and "5c", and row 1 answers 517.
    const QList<int> missing{516};
    EXPECT_EQ(ChooseKuerzel(context, kla, &missing), 517);
    EXPECT_EQ(shown, (QStringList{"5a", "5c"}));
}

TEST_F(PlanWidgetTest, ChoiceHelpShowsItsTopic) {
    openPlan({{Kl, {"5a"}}});
    TKueDlg dlg(nullptr, context, kla);
    dlg.show();
    // The help text goes to the test's dialog recorder, and the choice dialog must stay open
    // afterwards.
    dlg.PngBitBtn2->click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.first().caption, "Hilfe");
    EXPECT_TRUE(dialogs.shown.first().text.startsWith("Kürzel auswählen\n\n")) << dialogs.lastText().toStdString();
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(PlanWidgetTest, WithASelectionListAllPicksEveryEntry) {
    openPlan({{Kl, {"5b", "5a", "6a"}}});
    // The preset 999 must be gone afterwards: "All" then OK replaces the list with every shown
    // index in sorted order, 5a 516, 5b 515, 6a 517.
    QList<int> selection{999};
    TKueDlg dlg(nullptr, context, kla, &selection, QDate(2025, 2, 3));
    dlg.show();
    EXPECT_TRUE(dlg.AllBtn->isVisible());
    dlg.AllBtn->click();
    dlg.PngBitBtn1->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(selection, (QList<int>{516, 515, 517}));
}

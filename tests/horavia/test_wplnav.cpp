// The plan navigator through the real widget, offscreen: sizing, hints, glyphs,
// enabling through the link, the held repeat button and the keyboard.
#include "NavTestSupport.h"
#include "Wplnav.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

using namespace testing_support;
using namespace planwriter;

// Readable failure output: the button's name.
void PrintTo(TNavigateBtn b, std::ostream* os) { *os << TWplNavigator::ButtonName(b).toStdString(); }

namespace {
// Every button in index order; the helpers below walk this array, so their lists come out in
// button order with hidden buttons skipped.
constexpr TNavigateBtn kAll[] = {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
// The four stepping buttons the plan window shows.
const TButtonSet kPlanButtons{nbFirst, nbPrior, nbNext, nbLast};

// Gives the x of each visible button in kAll order; the list's length is the visible count.
QList<int> visibleXs(const TWplNavigator& nav) {
    QList<int> l;
    for (TNavigateBtn b : kAll)
        if (nav.VisibleButtons().contains(b)) l << nav.Button(b)->x();
    return l;
}
QList<int> visibleWidths(const TWplNavigator& nav) {
    QList<int> l;
    for (TNavigateBtn b : kAll)
        if (nav.VisibleButtons().contains(b)) l << nav.Button(b)->width();
    return l;
}
// Gives the names of the enabled buttons among those asked for, space-separated in kAll order, so
// a whole state compares as one string; an empty string means none is enabled.
QString enabledNames(const TWplNavigator& nav, TButtonSet among = TButtonSet::All()) {
    QStringList on;
    for (TNavigateBtn b : kAll)
        if (among.contains(b) && nav.Button(b)->isEnabled()) on << TWplNavigator::ButtonName(b);
    return on.join(QLatin1Char(' '));
}

// Steps through the abbreviations of a kind the way the plan window does and
// tells the navigator where the shown one stands.
struct KindStepper {
    const TPlanContext& context;
    TWplNavigator& nav;
    TKueart kind;
    int kue = 0;
    // Every abbreviation shown, in order and with repeats, so a test can check the whole walk.
    QList<int> shown;

    void show(int k) {
        kue = k;
        shown << k;
        // Bof holds when the abbreviation before the shown one is KueFirst[kind], and Eof when the
        // one after it is free; the navigator enables its buttons from these two flags.
        nav.DataLink().SetBof(PrevKuerzel(context, kue) == KueFirst[kind]);
        nav.DataLink().SetEof(IsFreeKuerzel(context, NextKuerzel(context, kue)));
    }
    void click(TNavigateBtn b) {
        if (b == nbFirst) show(FirstKuerzel(context, kind));
        if (b == nbLast) show(LastKuerzel(context, kind));
        // Prior and Next step only when the neighbour is not free, so a click at either end shows
        // nothing and adds nothing to shown.
        if (b == nbPrior && !IsFreeKuerzel(context, PrevKuerzel(context, kue))) show(PrevKuerzel(context, kue));
        if (b == nbNext && !IsFreeKuerzel(context, NextKuerzel(context, kue))) show(NextKuerzel(context, kue));
    }
};
}  // namespace

TEST(WplNavigator, SizingSharesTheWidthAndShrinksToTheButtons) {
    // The cases follow navWidth = count × (buttonWidth - 1) + 1, since neighbouring buttons share
    // a column: ten buttons of 25 need 10 × 24 + 1 = 241. Four buttons in 100 get (100 - 1) / 4 +
    // 1 = 25 and a width of 97. Buttons are at least 20 wide and 18 high, so 40 × 10 gives 4 × 19
    // + 1 = 77 by 18.
    struct Case {
        TButtonSet visible;
        int width, height;
        int buttonWidth, navWidth, navHeight;
        QList<int> xs;
    } cases[] = {
        {TButtonSet::All(), 241, 25, 25, 241, 25, {0, 24, 48, 72, 96, 120, 144, 168, 192, 216}},
        {kPlanButtons, 101, 21, 26, 101, 21, {0, 25, 50, 75}},  // the plan window's navigator
        {kPlanButtons, 100, 21, 25, 97, 21, {0, 24, 48, 72}},
        {kPlanButtons, 40, 10, 20, 77, 18, {0, 19, 38, 57}},    // never below the smallest buttons
        {{nbNext}, 60, 30, 60, 60, 30, {0}},
        {{}, 5, 5, 20, 20, 18, {}},                             // none visible still counts one
    };
    QWidget parent;
    parent.resize(400, 100);
    for (const Case& c : cases) {
        // A new navigator for each case, so no size from the case before carries over.
        auto* nav = new TWplNavigator(&parent);
        nav->SetVisibleButtons(c.visible);
        // SetBounds keeps the position (3, 4) but may shrink the size to what the buttons need, as
        // geometry() then shows.
        nav->SetBounds(3, 4, c.width, c.height);
        parent.show();
        const QString label = QStringLiteral("%1 buttons, %2 x %3").arg(c.visible.count()).arg(c.width).arg(c.height);
        EXPECT_EQ(nav->ButtonWidth(), c.buttonWidth) << label.toStdString();
        EXPECT_EQ(nav->geometry(), QRect(3, 4, c.navWidth, c.navHeight)) << label.toStdString();
        EXPECT_EQ(visibleXs(*nav), c.xs) << label.toStdString();
        for (TNavigateBtn b : kAll) {
            if (c.visible.contains(b)) {
                EXPECT_EQ(nav->Button(b)->size(), QSize(c.buttonWidth, c.navHeight)) << label.toStdString();
            } else {
                // A hidden button stands one pixel past the navigator's right edge.
                EXPECT_EQ(nav->Button(b)->x(), c.navWidth + 1) << label.toStdString();  // out of sight
            }
        }
        delete nav;
    }
}

TEST(WplNavigator, InALayoutTheSpareColumnsGoToSomeButtons) {
    QWidget parent;
    auto* layout = new QHBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new TWplNavigator;
    layout->addWidget(nav);
    nav->SetVisibleButtons(kPlanButtons);
    parent.setFixedSize(100, 21);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(nav->width(), 100);  // the layout's width is kept
    EXPECT_EQ(nav->ButtonWidth(), 25);
    // The layout keeps 100 pixels, three more than the 97 four buttons of 25 need. Three buttons
    // get one more column each: widths 26, 25, 26, 26, which moves the positions to 0, 25, 49, 74.
    EXPECT_EQ(visibleXs(*nav), (QList<int>{0, 25, 49, 74}));
    EXPECT_EQ(visibleWidths(*nav), (QList<int>{26, 25, 26, 26}));  // the last ends at the right edge
    // The minimum is four buttons of 20 by 18: 4 × 19 + 1 = 77.
    EXPECT_EQ(nav->minimumSizeHint(), QSize(77, 18));
}

TEST(WplNavigator, ButtonsHiddenAfterTheFormsGeometryUseTheWidthTheFormAskedFor) {
    // A form sets the geometry first and hides the unused buttons afterwards.
    QWidget form;
    auto* nav = new TWplNavigator(&form);
    nav->setGeometry(184, 6, 101, 21);
    form.show();
    // With all ten buttons visible the minimum is 10 × 19 + 1 = 191, so the form's 101 cannot be
    // kept yet.
    EXPECT_EQ(nav->width(), 191);  // ten buttons need more
    nav->SetVisibleButtons(kPlanButtons);
    // Once only four buttons remain, the width the form asked for comes back and is shared out:
    // (101 - 1) / 4 + 1 = 26.
    EXPECT_EQ(nav->geometry(), QRect(184, 6, 101, 21));
    EXPECT_EQ(nav->ButtonWidth(), 26);
}

TEST(WplNavigator, HintsOverrideTheDefaultsWhereGiven) {
    TWplNavigator nav;
    const QStringList defaults{"Erster Datensatz",   "Vorheriger Datensatz", "Nächster Datensatz", "Letzter Datensatz",
                               "Datensatz einfügen", "Datensatz löschen",   "Datensatz bearbeiten", "Übernehmen",
                               "Bearbeiten abbrechen", "Daten aktualisieren"};
    auto tips = [&] {
        QStringList l;
        for (TNavigateBtn b : kAll) l << nav.Button(b)->toolTip();
        return l;
    };
    EXPECT_EQ(tips(), defaults);

    // Eleven hints for ten buttons: the eleventh has no button and changes nothing, and an empty
    // string keeps that button's default tip.
    nav.SetHints({"", "Vorige Klasse", "", "Letzte Klasse", "", "", "", "", "", "", "elftes"});
    QStringList expected = defaults;
    expected[1] = "Vorige Klasse";
    expected[3] = "Letzte Klasse";
    EXPECT_EQ(tips(), expected);

    // A shorter list replaces the whole set of hints, not only its first entries.
    nav.SetHints({"Anfang"});
    expected = defaults;
    expected[0] = "Anfang";
    EXPECT_EQ(tips(), expected);  // earlier overrides are gone
}

TEST(WplNavigator, EveryButtonHasItsTwoGlyphsAndShowsTheDisabledOneWhenDisabled) {
    TWplNavigator nav;
    nav.show();
    for (TNavigateBtn b : kAll) {
        const QPixmap& g = nav.Button(b)->Glyphs();
        ASSERT_FALSE(g.isNull()) << TWplNavigator::ButtonName(b).toStdString();
        // Each glyph image is twice as wide as it is high: two square pictures side by side.
        EXPECT_EQ(g.width(), 2 * g.height()) << TWplNavigator::ButtonName(b).toStdString();
    }
    nav.DataLink().SetActive(true);
    // Active without Eof leaves Next enabled; Eof then disables it, and the two grabbed pictures
    // must differ.
    const QImage enabled = nav.Button(nbNext)->grab().toImage();
    nav.DataLink().SetEof(true);
    const QImage disabled = nav.Button(nbNext)->grab().toImage();
    EXPECT_NE(enabled, disabled);
    Screenshot(nav, QStringLiteral("navigator_eof"));
}

TEST(WplNavigator, TheLinkEnablesTheButtonsThatDependOnWhatChanged) {
    TWplNavigator nav;
    TkvDataLink& link = nav.DataLink();
    nav.show();
    // The steps act in turn on one navigator, each on the state the earlier steps left, so a
    // step's expected set depends on all the steps before it.
    struct Step {
        const char* what;
        std::function<void()> change;
        QString enabled;
    } steps[] = {
        {"new navigator", [] {}, ""},
        {"active", [&] { link.SetCanModify(true); link.SetActive(true); },
         "first prior next last insert delete edit refresh"},
        {"bof", [&] { link.SetBof(true); }, "next last insert delete edit refresh"},
        {"eof too", [&] { link.SetEof(true); }, "insert edit refresh"},
        {"bof off", [&] { link.SetBof(false); }, "first prior insert delete edit refresh"},
        {"editing", [&] { link.SetEditing(true); }, "first prior insert delete post cancel refresh"},
        {"can modify only stored", [&] { link.SetCanModify(false); }, "first prior insert delete post cancel refresh"},
        {"editing off", [&] { link.SetEditing(false); }, "first prior delete refresh"},
        {"eof off", [&] { link.SetEof(false); }, "first prior next last refresh"},
        {"navigator disabled", [&] { nav.setEnabled(false); }, ""},
        {"navigator enabled", [&] { nav.setEnabled(true); }, "first prior next last refresh"},
        {"inactive", [&] { link.SetActive(false); }, ""},
    };
    // Read along the table: Delete goes off only when Bof and Eof are both set; Post and Cancel
    // are on only while editing; and the CanModify change reaches Insert and Edit only at the next
    // editing change; disabling the navigator or the link turns everything off.
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(enabledNames(nav), s.enabled) << s.what;
    }
}

TEST(WplNavigator, PlanWindowLinkBofAndEofDisableOnlyTheirButtons) {
    TWplNavigator nav;
    nav.SetVisibleButtons(kPlanButtons);
    nav.show();
    TkvDataLink& link = nav.DataLink();
    // In the order the plan window sets them when it is shown.
    link.SetActive(true);
    link.SetEditing(false);
    link.SetCanModify(true);
    struct Case {
        bool bof, eof;
        QString enabled;
    } cases[] = {
        {false, false, "first prior next last"},
        {true, false, "next last"},
        {false, true, "first prior"},
        {false, false, "first prior next last"},
    };
    // Each case sets both flags. Bof turns off only First and Prior, Eof only Next and Last, and
    // clearing both brings all four back.
    for (const Case& c : cases) {
        link.SetBof(c.bof);
        link.SetEof(c.eof);
        EXPECT_EQ(enabledNames(nav, kPlanButtons), c.enabled) << c.bof << c.eof;
    }
}

TEST_F(PlanWidgetTest, HeldNextStepsAtThePressAfter400msThenEvery100msUntilTheLast) {
    openPlan({{Le, {"DAV", "ABE", "EHL", "BOS", "CAS"}}});  // alphabetically 2, 4, 5, 1, 3
    QWidget window;
    auto* nav = new TWplNavigator(&window);
    nav->SetVisibleButtons(kPlanButtons);
    nav->SetBounds(0, 0, 101, 21);
    FakeTimerSource timers;
    nav->SetRepeatTimerFactory(timers.factory());
    // The stepper starts at kue 0; the show call below sets the first teacher and both flags.
    KindStepper stepper{context, *nav, leh, 0, {}};
    nav->OnClick = [&](TWplNavigator*, TNavigateBtn b) { stepper.click(b); };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    nav->DataLink().SetActive(true);
    // The first teacher alphabetically is ABE, index 2; Prior starts disabled because Bof holds
    // there.
    stepper.show(FirstKuerzel(context, leh));
    ASSERT_FALSE(nav->Button(nbPrior)->isEnabled());

    TNavButton* next = nav->Button(nbNext);
    // The press clicks once at once, so shown goes from {2} to {2, 4} before any timer runs, and
    // the press makes the repeat timer.
    QTest::mousePress(next, Qt::LeftButton);
    EXPECT_EQ(stepper.shown, (QList<int>{2, 4}));  // once at the press
    ASSERT_EQ(timers.made.size(), 1);
    FakeRepeatTimer* t = timers.made.first();
    EXPECT_EQ(next->RepeatTimer(), t);
    // Nothing repeats until the first 400 ms have passed; after the first repeat the interval
    // drops to 100 ms.
    t->advance(399);
    EXPECT_EQ(stepper.shown.size(), 2);
    t->advance(1);  // 400 ms
    EXPECT_EQ(stepper.shown, (QList<int>{2, 4, 5}));
    EXPECT_EQ(t->interval(), 100);
    t->advance(99);
    EXPECT_EQ(stepper.shown.size(), 3);
    t->advance(1);
    EXPECT_EQ(stepper.shown, (QList<int>{2, 4, 5, 1}));
    // Stepping to 3, EHL, the last alphabetically, sets Eof, which disables Next and Last.
    t->advance(100);  // the last one: the button disables itself
    EXPECT_EQ(stepper.shown, (QList<int>{2, 4, 5, 1, 3}));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(nav->Button(nbLast)->isEnabled());
    EXPECT_FALSE(t->isActive());  // a disabled button hears no release
    // The timer has stopped, so 500 ms more show nothing new.
    t->advance(500);
    EXPECT_EQ(stepper.shown.size(), 5);
    QTest::mouseRelease(next, Qt::LeftButton);

    // Prior repeats the same way; releasing stops it at once.
    QTest::mousePress(nav->Button(nbPrior), Qt::LeftButton);
    ASSERT_EQ(timers.made.size(), 2);
    // Prior clicks at the press, back to 1, and once more at 400 ms, to 5. The release then stops
    // its timer, so 1000 ms later shown still has seven entries.
    timers.made.last()->advance(400);
    QTest::mouseRelease(nav->Button(nbPrior), Qt::LeftButton);
    EXPECT_EQ(stepper.shown, (QList<int>{2, 4, 5, 1, 3, 1, 5}));
    EXPECT_FALSE(timers.made.last()->isActive());
    timers.made.last()->advance(1000);
    EXPECT_EQ(stepper.shown.size(), 7);
}

TEST(WplNavigator, OnlyPriorAndNextRepeatOthersClickAtTheRelease) {
    QWidget window;
    auto* nav = new TWplNavigator(&window);
    FakeTimerSource timers;
    nav->SetRepeatTimerFactory(timers.factory());
    QList<TNavigateBtn> clicks;
    nav->OnClick = [&](TWplNavigator* sender, TNavigateBtn b) {
        EXPECT_EQ(sender, nav);
        clicks << b;
    };
    window.show();
    nav->DataLink().SetCanModify(true);
    nav->DataLink().SetActive(true);
    for (TNavigateBtn b : kAll) {
        QTest::mousePress(nav->Button(b), Qt::LeftButton);
        // Only Prior and Next act at the press; every other button acts at the release, and only
        // while enabled.
        const bool repeats = b == nbPrior || b == nbNext;
        EXPECT_EQ(clicks.size(), repeats ? 1 : 0) << TWplNavigator::ButtonName(b).toStdString();
        QTest::mouseRelease(nav->Button(b), Qt::LeftButton);
        // A disabled button, such as Post or Cancel outside editing, gets the press and release
        // but produces no click.
        if (nav->Button(b)->isEnabled()) {
            EXPECT_EQ(clicks, QList<TNavigateBtn>{b});
        }
        clicks.clear();
    }
    // One repeat timer for each press of Prior or Next; the other eight presses made none.
    EXPECT_EQ(timers.made.size(), 2);
}

TEST(WplNavigator, AnErrorWhileRepeatingStopsTheTimerAndIsPassedOn) {
    FakeDialogs dialogs;
    QWidget window;
    auto* nav = new TWplNavigator(&window);
    FakeTimerSource timers;
    nav->SetRepeatTimerFactory(timers.factory());
    int calls = 0;
    int failAt = 2;
    nav->OnClick = [&](TWplNavigator*, TNavigateBtn) {
        if (++calls == failAt) throw EConvertError(QStringLiteral("Schritt %1 misslungen").arg(calls));
    };
    window.show();
    nav->DataLink().SetActive(true);

    // The press is call 1 and succeeds; the first repeat at 400 ms is call 2 and throws.
    QTest::mousePress(nav->Button(nbNext), Qt::LeftButton);
    FakeRepeatTimer* t = timers.made.first();
    // The exception from a repeat comes out of the timer's advance, and the timer has stopped by
    // then.
    EXPECT_EQ(ThrownMessage<EConvertError>([&] { t->advance(400); }), "Schritt 2 misslungen");
    EXPECT_FALSE(t->isActive());
    QTest::mouseRelease(nav->Button(nbNext), Qt::LeftButton);

    // A failure at the press is shown by the action guard and starts no repeating.
    calls = 0;
    failAt = 1;
    // Now the press itself is call 1 and throws; this one is caught and shown as a message, not
    // passed on.
    QTest::mousePress(nav->Button(nbNext), Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "Schritt 1 misslungen");
    EXPECT_FALSE(t->isActive());
    QTest::mouseRelease(nav->Button(nbNext), Qt::LeftButton);
}

TEST(WplNavigator, PressingFocusesArrowsMoveOverVisibleButtonsSpaceClicks) {
    QWidget window;
    auto* edit = new QLineEdit(&window);  // has the focus first
    auto* nav = new TWplNavigator(&window);
    nav->SetVisibleButtons(kPlanButtons);
    nav->SetBounds(10, 40, 101, 21);
    // With a tab stop, pressing a button gives the navigator the focus; the later test covers the
    // case without one.
    nav->SetTabStop(true);
    FakeTimerSource timers;
    nav->SetRepeatTimerFactory(timers.factory());
    QList<TNavigateBtn> clicks;
    nav->OnClick = [&](TWplNavigator*, TNavigateBtn b) { clicks << b; };
    window.resize(200, 80);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    nav->DataLink().SetActive(true);
    // Eof disables Next and Last while First and Prior stay enabled, which the Space presses at
    // the end rely on.
    nav->DataLink().SetEof(true);

    // FocusedButton starts at First before the navigator has the focus.
    EXPECT_EQ(nav->FocusedButton(), nbFirst);
    ASSERT_FALSE(nav->hasFocus());
    const QImage unfocused = nav->Button(nbPrior)->grab().toImage();
    // The click takes the focus from the line edit.
    QTest::mouseClick(nav->Button(nbPrior), Qt::LeftButton);
    EXPECT_TRUE(nav->hasFocus());
    EXPECT_EQ(nav->FocusedButton(), nbPrior);
    EXPECT_NE(nav->Button(nbPrior)->grab().toImage(), unfocused);  // the focus mark
    Screenshot(window, QStringLiteral("navigator_focus"));

    // Right from Last jumps to Refresh, passing the hidden buttons between them; Left from Refresh
    // goes back to Last. At either end the key changes nothing.
    struct Key {
        Qt::Key key;
        TNavigateBtn focused;
    } keys[] = {
        {Qt::Key_Right, nbNext}, {Qt::Key_Right, nbLast},
        {Qt::Key_Right, nbRefresh},  // the last index even though it is hidden
        {Qt::Key_Right, nbRefresh}, {Qt::Key_Left, nbLast}, {Qt::Key_Left, nbNext},
        {Qt::Key_Left, nbPrior},     {Qt::Key_Left, nbFirst}, {Qt::Key_Left, nbFirst},
    };
    for (const Key& k : keys) {
        QTest::keyClick(QApplication::focusWidget(), k.key);
        EXPECT_EQ(nav->FocusedButton(), k.focused) << k.key;
    }
    clicks.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // first is enabled
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // The two Right presses move from First to Next, which Eof has disabled, so this Space adds no
    // click.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // next is disabled at the end
    EXPECT_EQ(clicks, QList<TNavigateBtn>{nbFirst});
    EXPECT_TRUE(nav->hasFocus());
}

TEST(WplNavigator, WithoutTabStopPressingMovesTheFocusedButtonButTakesNoFocus) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* nav = new TWplNavigator(&window);
    nav->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    nav->DataLink().SetActive(true);
    // The click still moves FocusedButton to Last, but the line edit keeps the focus.
    QTest::mouseClick(nav->Button(nbLast), Qt::LeftButton);
    EXPECT_EQ(nav->FocusedButton(), nbLast);
    EXPECT_FALSE(nav->hasFocus());
}

TEST(WplNavigator, AHeldButtonRepeatsOnlyWhileDownAndHoldingTheMouse) {
    QWidget window;
    auto* nav = new TWplNavigator(&window);
    FakeTimerSource timers;
    nav->SetRepeatTimerFactory(timers.factory());
    int clicks = 0;
    nav->OnClick = [&](TWplNavigator*, TNavigateBtn) { ++clicks; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    nav->DataLink().SetActive(true);
    TNavButton* next = nav->Button(nbNext);

    QTest::mousePress(next, Qt::LeftButton);
    FakeRepeatTimer* t = timers.made.first();
    t->advance(400);
    // The press and the first repeat at 400 ms make two clicks.
    EXPECT_EQ(clicks, 2);
    // With the button held, moving off it stops the clicks but keeps the timer running, so moving
    // back resumes at the next tick.
    QTest::mouseMove(next, QPoint(next->width() + 30, 5));  // off the button: up, no clicks
    t->advance(300);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(t->isActive());
    QTest::mouseMove(next, QPoint(5, 5));  // back on it: repeating again
    t->advance(100);
    EXPECT_EQ(clicks, 3);

    // While a modal dialog is open the ticks click nothing; after it hides, the next 100 ms tick
    // clicks again.
    QDialog box(&window);  // a modal window takes the mouse
    box.setModal(true);
    box.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &box);
    t->advance(300);
    EXPECT_EQ(clicks, 3);
    box.hide();
    t->advance(100);
    EXPECT_EQ(clicks, 4);
    // The release stops the timer.
    QTest::mouseRelease(next, Qt::LeftButton);
    EXPECT_FALSE(t->isActive());
}

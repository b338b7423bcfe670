// The plan window and the road to it (KlassenPlanZeigen), through the real
// windows offscreen, on plan files written by the independent test writer.
#include "FakeDialogs.h"
#include "InfoDialog.h"
#include "frmInfo.h"
#include "PlanAnzeige.h"
#include "PlanTestSchool.h"
#include "PlanTestSupport.h"
#include "PlanView.h"
#include "Planwin.h"
#include "TestSupport.h"
#include "Wpdb.h"
#include "frmKuerzelWahl.h"
#include "frmRaumfrei.h"
#include "uKopplung.h"
#include "uOptions.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace testing_support;
using namespace planwriter;
using namespace PlanView;

namespace {
// Indices of the school below.
constexpr int MUE = 1, SCH = 2, ABC = 3, K5A = 515, K5B = 516, K6A = 517, D = 772, M = 773, R1 = 1029, KOP = 258,
              KOP_EMPTY = 259, FREE = 0;

class PlanWinTest : public PlanTest {
protected:
    // Three teachers, three classes, two subjects, a room, a coupling of two
    // teachers in 5a and 5b and one without members. 5a's week: a lesson, a
    // team lesson, a coupling, a blocked and a marked period; MUE's week: a
    // lesson and a marker entry; R1's week: one lesson.
    QString makeSchool(int extraClasses = 0) {
        Writer w(30);
        w.setKue(Le, 1, "MUE");
        w.setKue(Le, 2, "SCH");
        w.setKue(Le, 3, "ABC");
        w.setKue(Kl, 1, "5a");
        w.setKue(Kl, 2, "5b");
        w.setKue(Kl, 3, "6a");
        for (int i = 0; i < extraClasses; ++i) w.setKue(Kl, 4 + i, QStringLiteral("x%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1());
        w.setKue(Fa, 1, "D");
        w.setKue(Fa, 2, "M");
        w.setKue(Ra, 1, "R1");
        w.setKue(Ko, 1, "K1");
        w.setKue(Ko, 2, "K2");
        uint8_t* ko = w.data(Ko, 1);
        const int members[2][2] = {{MUE, K5A}, {SCH, K5B}};
        for (int m = 0; m < 2; ++m) {
            uint8_t* mem = ko + KopplungLayout::Mitglieder + m * KopMitgliedLayout::Size;
            put16(mem, KopMitgliedLayout::Lehrer, members[m][0]);
            put16(mem, KopMitgliedLayout::Klasse, members[m][1]);
            put16(mem, KopMitgliedLayout::Fach, D);
        }
        uint8_t* kl = w.plan(Kl, 1);
        putOwner(kl, K5A);
        putEntry(kl, 1, 0, 1, 1, {MUE, D, R1, FREE});
        putEntry(kl, 1, 1, 2, 1, {MUE, M, R1, SCH});
        putEntry(kl, 1, 2, 1, 2, {KOP, D, R1, FREE});
        putEntry(kl, 1, 3, 3, 1, {FREE, FREE, FREE, FREE}, true);
        putEntry(kl, 1, 4, 4, 1, {SCH, D, R1, FREE}, false, true);
        putEntry(kl, 1, 5, 2, 2, {KOP_EMPTY, D, R1, FREE});
        uint8_t* k5b = w.plan(Kl, 2);
        putOwner(k5b, K5B);
        putEntry(k5b, 1, 0, 1, 1, {SCH, M, R1, FREE});
        uint8_t* le = w.plan(Le, 1);
        putOwner(le, MUE);
        putEntry(le, 1, 0, 1, 1, {K5A, D, R1, FREE});
        putEntry(le, 1, 1, 2, 1, {KueMarkerFirst, FREE, FREE, FREE});
        uint8_t* ra = w.plan(Ra, 1);
        putOwner(ra, R1);
        putEntry(ra, 1, 0, 1, 1, {MUE, D, K5A, FREE});
        w.save(path());
        return path();
    }

    TPlanDlg* window(TKueart art) { return anzeige.PlanListe().Lookup(art); }
    // Ctrl+click (or a plain click) in the middle of a period cell.
    void clickCell(TPlanDlg* w, int day, int period, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        const QRect r = w->PlanGrid->CellRect(day, period);
        QTest::mouseClick(w->PlanGrid->viewport(), Qt::LeftButton, mods, r.center());
    }

    FakeDialogs dialogs;
    TPlanAnzeige anzeige{context, QString()};
};

// The rules of the host's call, step by step, as a user meets them.
TEST_F(PlanWinTest, EntryLoadsOnceShowsOnceAndRetargetsAfterALoad) {
    const QString file = makeSchool();
    anzeige.KlassenPlanZeigen(file, "5a", false);  // nothing loaded yet: nothing at all
    EXPECT_FALSE(anzeige.PlanLoaded);
    EXPECT_EQ(anzeige.PlanListe().Count(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    anzeige.KlassenPlanZeigen(file, "5a", true);
    TPlanDlg* w = window(kla);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(anzeige.PlanWindowVisible);
    EXPECT_EQ(w->windowTitle(), "Klassenplan 5a");
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->Label1->text(), "Klassenplan:");
    EXPECT_EQ(w->JvComboEdit1->text(), "5a");
    EXPECT_EQ(w->Kuerzel(), K5A);
    EXPECT_EQ(w->PlanGrid->Cells(1, 0), "");
    EXPECT_EQ(w->PlanGrid->Cells(0, 3), "3");
    EXPECT_EQ(w->PlanGrid->Columns()->GetColumn(3)->Title()->Caption(), "Mittwoch");

    // The user steps on; the same call again changes nothing while the window is open.
    w->WplNavigator1Click(nbNext);
    anzeige.KlassenPlanZeigen(file, "5a", true);
    EXPECT_EQ(w->Kuerzel(), K5B);
    // Closing only hides; the same call then shows the class again in the same window.
    w->close();
    EXPECT_FALSE(anzeige.PlanWindowVisible);
    EXPECT_EQ(window(kla), w);
    anzeige.KlassenPlanZeigen(file, "5a", true);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Kuerzel(), K5A);
    // After a load, a call without aShow retargets the window.
    anzeige.KlassenPlanZeigen(file, "6a", false);
    EXPECT_EQ(w->Kuerzel(), K6A);
    EXPECT_EQ(anzeige.PlanListe().Count(), 1);
    EXPECT_EQ(w->windowTitle(), "Klassenplan 6a");
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join("|").toStdString();
    Screenshot(*w, "planwin_klasse_6a");
}

// A file that is missing or does not open leaves no plan loaded; the next
// call with the same name tries it again.
TEST_F(PlanWinTest, FilesThatDoNotOpenLeaveNoPlanLoaded) {
    anzeige.KlassenPlanZeigen(path() + ".fehlt", "5a", true);
    EXPECT_FALSE(anzeige.PlanLoaded);
    ASSERT_GE(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Die Plandatei " + path() + ".fehlt wurde nicht gefunden!");
    EXPECT_EQ(dialogs.lastText(), "Zur Zeit ist kein Stundenplan geladen!");
    EXPECT_EQ(anzeige.PlanListe().Count(), 0);

    dialogs.shown.clear();
    writeFile(path(), QByteArray(5000, 'x'));
    anzeige.KlassenPlanZeigen(path(), "5a", true);
    EXPECT_FALSE(anzeige.PlanLoaded);
    EXPECT_TRUE(anzeige.LastPlanDatei.isEmpty());
    ASSERT_GE(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Fehler beim Öffnen der Planndatei.\nKonnte den Plan nicht laden (Unbekannte Dateiversion)");
    EXPECT_EQ(anzeige.PlanListe().Count(), 0);

    // Mended on disk: the same call now shows the plan.
    makeSchool();
    dialogs.shown.clear();
    anzeige.KlassenPlanZeigen(path(), "5a", true);
    EXPECT_TRUE(anzeige.PlanLoaded);
    ASSERT_TRUE(window(kla));
    EXPECT_EQ(window(kla)->Kuerzel(), K5A);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join("|").toStdString();
}

// Unknown names lead to the message and the choice dialog; a name with blanks
// around it shows its own plan.
TEST_F(PlanWinTest, UnknownNamesAskAndBlanksAroundANameAreIgnored) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    {
        QStringList problems;
        ModalWatch<TKueDlg> watch([&](TKueDlg* d) {
            problems = LayoutProblems(*d);  // as it opens: on the screen, its texts whole
            d->reject();
        });
        anzeige.ShowKlassenplan("5A");
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        EXPECT_EQ(watch.count(), 1);
    }
    EXPECT_EQ(dialogs.texts(), QStringList{"Eine Klasse mit dem Kürzel 5A gibt es im Stundenplan nicht"});
    EXPECT_EQ(anzeige.PlanListe().Count(), 0);  // cancelled: nothing happens
    {
        ModalWatch<TKueDlg> watch([](TKueDlg* d) {
            d->ListBox1->setCurrentRow(2);  // ABC, MUE, SCH
            d->accept();
        });
        anzeige.ShowLehrerplan("XYZ");
        EXPECT_EQ(watch.count(), 1);
    }
    EXPECT_EQ(dialogs.lastText(), "Einen Lehrer mit dem Kürzel XYZ gibt es im Stundenplan nicht");
    ASSERT_TRUE(window(leh));
    EXPECT_EQ(window(leh)->Kuerzel(), SCH);

    dialogs.shown.clear();
    EXPECT_FALSE(anzeige.ShowPlan(kla, " 5b "));  // not an exact match ...
    ASSERT_TRUE(window(kla));
    EXPECT_EQ(window(kla)->Kuerzel(), K5B);  // ... but its own plan, not the first entry's
    EXPECT_TRUE(anzeige.ShowPlan(kla, "6a"));
    EXPECT_EQ(window(kla)->Kuerzel(), K6A);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PlanWinTest, CellTextsByFieldCountTeamCouplingAndMarkers) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    TVeltraplanOptions& o = context.Options();
    auto cell = [](std::array<int16_t, 4> p) {
        TPlanCell c;
        c.partner = p;
        return c;
    };
    struct Case { TKueart art; int feldzahl; TPlanCell cell; QString text; };
    const Case cases[] = {
        {kla, 3, cell({MUE, D, R1, FREE}), " MUE;D;R1"},
        {kla, 2, cell({MUE, D, R1, FREE}), " MUE;D"},
        {kla, 1, cell({MUE, D, R1, FREE}), " MUE"},
        {kla, 4, cell({MUE, D, R1, FREE}), QString(13, ' ')},
        {kla, 3, cell({MUE, D, R1, SCH}), "&MUE;D;SCH;R1"},        // second line: fourth, then third partner
        {kla, 3, cell({KOP, D, R1, FREE}), "\u00BBK1;D;R1"},
        {kla, 3, cell({FREE, D, R1, FREE}), QString(13, ' ')},
        {kla, 3, cell({MUE, D, 1400, FREE}), "1-772-1400-0"},
        {kla, 3, cell({MUE, -2, R1, FREE}), "1--2-1029-0"},
        {leh, 3, cell({KueMarkerFirst, FREE, FREE, FREE}), "Bereitschaft"},
        {leh, 3, cell({1333, FREE, FREE, FREE}), "Merker_2"},
    };
    for (const Case& c : cases) {
        o.Feldzahl = uint8_t(c.feldzahl);
        EXPECT_EQ(CellText(context, c.art, c.cell, Settings(o), o), c.text) << c.text.toStdString();
    }
}

TEST_F(PlanWinTest, BrushesAndSubFieldsOfACell) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    const TVeltraplanOptions& o = context.Options();
    auto cell = [](int first, bool blocked, bool marked) {
        TPlanCell c;
        c.partner = {int16_t(first), D, R1, FREE};
        c.blocked = blocked;
        c.marked = marked;
        return c;
    };
    struct Case { TPlanCell cell; QColor color; };
    const Case cases[] = {
        {cell(KOP, false, true), QColor(0x32, 0x80, 0x00)},  // FARBE_9: the marked coupling
        {cell(KOP, true, false), QColor(0x00, 0xFF, 0xFF)},  // FARBE_7 before blocked
        {cell(MUE, true, true), QColor(0xC0, 0xC0, 0xC0)},   // FARBE_3 before marked
        {cell(MUE, false, true), QColor(0xA6, 0xCA, 0xF0)},  // FARBE_5
        {cell(MUE, false, false), QColor()},
    };
    context.Options().optFixKoppColor = 0x008032;
    for (const Case& c : cases) EXPECT_EQ(CellColor(c.cell, o), c.color) << c.color.name().toStdString();

    TSettings s = Settings(o);
    const QRect r(10, 20, 100, 40);
    TPlanCell team = cell(MUE, false, false);
    team.partner[3] = SCH;
    EXPECT_EQ(SubFieldRects(context, r, team, s),
              (QList<QRect>{{10, 20, 50, 20}, {60, 20, 50, 20}, {10, 40, 50, 20}, {60, 40, 50, 20}}));
    s.TwoLines = false;
    EXPECT_EQ(SubFieldRects(context, r, cell(MUE, false, false), s), (QList<QRect>{{10, 20, 33, 40}, {43, 20, 33, 40}, {76, 20, 33, 40}}));
    EXPECT_EQ(SubFieldTexts(" &MUE;D;SCH;R1 ", 4), (QStringList{"&MUE", "D", "SCH", "R1"}));
}

// Settings outside the model's grid or a menu row count of 0 cannot break the window.
TEST_F(PlanWinTest, SettingsAreClampedToTheModel) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    TVeltraplanOptions& o = context.Options();
    o.TageProWoche = 9;
    o.StundenProTag = 30;
    o.optZeilenImKuerzelMenu = 0;
    anzeige.ShowPlan(kla, "5a");
    TPlanDlg* w = window(kla);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->PlanGrid->ColCount(), MaxPlanDays + 1);
    EXPECT_EQ(w->PlanGrid->RowCount(), MaxPlanPeriods + 1);
    // One entry a column: two bars between three classes.
    EXPECT_EQ(w->KuerzelMenu()->findChildren<QFrame*>().size(), 2);
    o.TageProWoche = 0;
    o.StundenProTag = -1;
    EXPECT_EQ(Settings(o).Days, 1);
    EXPECT_EQ(Settings(o).Periods, 1);
}

TEST_F(PlanWinTest, MenuColumnsBreakAtEveryMultipleOfTheRowCount) {
    makeSchool(42);  // 45 classes
    anzeige.LoadPlanDatei(path());
    anzeige.ShowPlan(kla, "5a");
    TPlanDlg* w = window(kla);
    ASSERT_TRUE(w);
    const QList<QToolButton*> items = w->KuerzelMenu()->findChildren<QToolButton*>();
    ASSERT_EQ(items.size(), 45);
    // Entries 20 and 40 start columns: 19, 20 and 6 entries, two bars.
    EXPECT_EQ(w->KuerzelMenu()->findChildren<QFrame*>().size(), 2);
    w->KuerzelMenu()->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    QList<int> xs;
    for (QToolButton* b : items) xs << b->x();
    EXPECT_EQ(xs.count(xs[0]), 19);
    EXPECT_EQ(xs.count(xs[19]), 20);
    EXPECT_EQ(xs.count(xs[39]), 6);
    Screenshot(*w->KuerzelMenu(), "planwin_kuerzelmenue");
    // Picking an entry retargets the window.
    items[3]->click();  // after 5a, 5b, 6a
    EXPECT_EQ(w->JvComboEdit1->text(), "x000");
    EXPECT_FALSE(w->KuerzelMenu()->isVisible());
}

// The navigator steps through the kind and shows where the entry stands.
TEST_F(PlanWinTest, NavigatorStepsThroughTheKind) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    anzeige.ShowPlan(kla, "5a");
    TPlanDlg* w = window(kla);
    ASSERT_TRUE(w);
    auto enabled = [w](TNavigateBtn b) { return w->WplNavigator1->Button(b)->isEnabled(); };
    EXPECT_FALSE(enabled(nbFirst));
    EXPECT_FALSE(enabled(nbPrior));
    EXPECT_TRUE(enabled(nbNext));
    w->WplNavigator1Click(nbPrior);  // on the first: nothing
    EXPECT_EQ(w->Kuerzel(), K5A);
    QTest::mouseClick(w->WplNavigator1->Button(nbNext), Qt::LeftButton);
    EXPECT_EQ(w->Kuerzel(), K5B);
    EXPECT_EQ(w->PlanGrid->Cells(1, 1), " SCH;M;R1");
    EXPECT_TRUE(enabled(nbFirst));
    w->WplNavigator1Click(nbLast);
    EXPECT_EQ(w->Kuerzel(), K6A);
    EXPECT_FALSE(enabled(nbNext));
    EXPECT_FALSE(enabled(nbLast));
    EXPECT_TRUE(enabled(nbPrior));
    w->WplNavigator1Click(nbNext);  // on the last: nothing
    EXPECT_EQ(w->Kuerzel(), K6A);
    w->WplNavigator1Click(nbFirst);
    EXPECT_EQ(w->Kuerzel(), K5A);
    EXPECT_EQ(anzeige.PlanListe().Item(0).Kue, K5A);
    // Esc hides the window like its close box.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(anzeige.PlanWindowVisible);
    EXPECT_EQ(window(kla), w);
}

TEST_F(PlanWinTest, InfoButtonShowsThePlugInsInformation) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    anzeige.ShowPlan(kla, "5a");
    TPlanDlg* w = window(kla);
    ASSERT_TRUE(w);
    QString text;
    ModalWatch<TInfoDlg> watch([&](TInfoDlg* d) {
        for (QLabel* l : d->findChildren<QLabel*>()) text += l->text() + "|";
        d->reject();
    });
    w->JvCaptionButton1->click();
    EXPECT_EQ(watch.count(), 1);
    EXPECT_TRUE(text.contains("VeltraPlan-Planinformation")) << text.toStdString();
}

// Ctrl+click from a lesson to the partner's plan and back.
TEST_F(PlanWinTest, CtrlClickLeadsToThePartnersPlan) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    anzeige.ShowPlan(kla, "5a");
    TPlanDlg* klasse = window(kla);
    ASSERT_TRUE(klasse);
    clickCell(klasse, 1, 1, Qt::NoModifier);  // without Ctrl: nothing
    clickCell(klasse, 1, 3);                   // a blocked period: nothing
    clickCell(klasse, 3, 1);                   // an empty one: nothing, no question
    EXPECT_FALSE(window(leh));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join("|").toStdString();
    clickCell(klasse, 1, 1);
    TPlanDlg* lehrer = window(leh);
    ASSERT_TRUE(lehrer);
    EXPECT_EQ(lehrer->Kuerzel(), MUE);
    EXPECT_EQ(lehrer->Label1->text(), "Lehrerplan:");
    EXPECT_EQ(lehrer->PlanGrid->Cells(1, 2), "Bereitschaft");
    Screenshot(*lehrer, "planwin_lehrer_mit_merker");
    clickCell(lehrer, 1, 2);  // the marker entry: nothing
    EXPECT_EQ(anzeige.PlanListe().Count(), 2);
    clickCell(lehrer, 1, 1);  // back to the class
    EXPECT_EQ(klasse->Kuerzel(), K5A);

    // A team: the list window offers both teachers; the second is picked.
    QStringList offered, problems;
    QString title;
    {
        ModalWatch<TRAUMFREI> watch([&](TRAUMFREI* d) {
            problems = LayoutProblems(*d);
            Screenshot(*d, "planwin_teamlehrer");
            title = d->windowTitle();
            for (int i = 0; i < d->ListBox1->count(); ++i) offered << d->ListBox1->item(i)->text();
            d->ListBox1->setCurrentRow(1);
            d->accept();
        });
        clickCell(klasse, 1, 2);
        EXPECT_EQ(watch.count(), 1);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    EXPECT_EQ(title, "Teamlehrer");
    EXPECT_EQ(offered, (QStringList{"MUE", "SCH"}));
    EXPECT_EQ(lehrer->Kuerzel(), SCH);

    // A coupling: its teachers, as stored; cancelled, nothing changes.
    offered.clear();
    {
        ModalWatch<TRAUMFREI> watch([&](TRAUMFREI* d) {
            title = d->windowTitle();
            for (int i = 0; i < d->ListBox1->count(); ++i) offered << d->ListBox1->item(i)->text();
            d->reject();
        });
        clickCell(klasse, 2, 1);
        EXPECT_EQ(watch.count(), 1);
    }
    EXPECT_TRUE(title.startsWith("Kopplungslehrer: K1")) << title.toStdString();
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].trimmed(), "MUE");
    EXPECT_EQ(lehrer->Kuerzel(), SCH);
    // A coupling without members opens no window and changes nothing.
    clickCell(klasse, 2, 2);
    EXPECT_EQ(lehrer->Kuerzel(), SCH);
    EXPECT_EQ(anzeige.PlanListe().Count(), 2);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join("|").toStdString();
}

// The first plan opens beside the host window without covering its buttons, a
// partner's plan a little offset from the plan it was called from, both on the
// screen; the cells are shown, never typed over.
TEST_F(PlanWinTest, WindowsOpenBesideTheHostAndTheGridIsAViewer) {
    makeSchool();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow host;  // the plan windows' owner, with its buttons at the bottom as the host has them
    auto* central = new QWidget(&host);
    auto* layout = new QVBoxLayout(central);
    layout->addStretch(1);
    auto* button = new QPushButton("Stundenplan", central);
    layout->addWidget(button);
    host.setCentralWidget(central);
    host.setGeometry(area.left() + 20, area.top() + 20, 300, 220);
    host.show();
    QCoreApplication::processEvents();
    const QRect buttonRect(button->mapToGlobal(QPoint(0, 0)), button->size());

    anzeige.LoadPlanDatei(path());
    anzeige.ShowPlan(kla, "5a");
    TPlanDlg* klasse = window(kla);
    ASSERT_TRUE(klasse);
    QCoreApplication::processEvents();
    EXPECT_EQ(klasse->parentWidget(), &host);
    EXPECT_TRUE(area.contains(klasse->frameGeometry())) << klasse->frameGeometry().x() << "," << klasse->frameGeometry().y();
    EXPECT_FALSE(klasse->frameGeometry().intersects(buttonRect));

    clickCell(klasse, 1, 1);  // Ctrl+click: the teacher's plan
    TPlanDlg* lehrer = window(leh);
    ASSERT_TRUE(lehrer);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(lehrer->frameGeometry()));
    for (TPlanDlg* w : {klasse, lehrer}) {
        const QStringList problems = LayoutProblems(*w);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        EXPECT_TRUE(CoveredButtons(*w, host).isEmpty()) << CoveredButtons(*w, host).join('|').toStdString();
    }
    const QPoint offset = lehrer->frameGeometry().topLeft() - klasse->frameGeometry().topLeft();
    EXPECT_GE(std::abs(offset.x()) + std::abs(offset.y()), 40) << offset.x() << "," << offset.y();

    // Typing on a cell changes nothing and opens no editor.
    klasse->activateWindow();
    klasse->PlanGrid->setFocus();
    klasse->PlanGrid->SetCol(1);
    klasse->PlanGrid->SetRow(1);
    const QString before = klasse->PlanGrid->Cells(1, 1);
    ASSERT_FALSE(before.isEmpty());
    QTest::keyClicks(klasse->PlanGrid, "xy");
    QTest::keyClick(klasse->PlanGrid, Qt::Key_F2);
    QTest::keyClick(klasse->PlanGrid, Qt::Key_Return);
    EXPECT_FALSE(klasse->PlanGrid->EditorMode());
    EXPECT_EQ(klasse->PlanGrid->Cells(1, 1), before);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join("|").toStdString();
}

// A plan file missing at one press and there at the next is loaded then.
TEST_F(PlanWinTest, AMissingPlanFileIsLookedForAgainAtTheNextPress) {
    const QString later = path() + ".spaeter";
    anzeige.KlassenPlanZeigen(later, "5a", true);
    EXPECT_FALSE(anzeige.PlanLoaded);
    EXPECT_EQ(dialogs.shown.value(0).text, "Die Plandatei " + later + " wurde nicht gefunden!");
    makeSchool();
    ASSERT_TRUE(QFile::copy(path(), later));
    dialogs.shown.clear();
    anzeige.KlassenPlanZeigen(later, "5a", true);
    EXPECT_TRUE(anzeige.PlanLoaded);
    ASSERT_TRUE(window(kla));
    EXPECT_EQ(window(kla)->Kuerzel(), K5A);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join("|").toStdString();
}

TEST_F(PlanWinTest, PaintedColoursAndLayoutsAsTheUserSeesThem) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    anzeige.ShowPlan(kla, "5a");
    TPlanDlg* w = window(kla);
    ASSERT_TRUE(w);
    const QImage shot = w->PlanGrid->viewport()->grab().toImage();
    auto inside = [&](int day, int period) {
        const QRect r = w->PlanGrid->CellRect(day, period);
        return shot.pixelColor(r.right() - 2, r.bottom() - 2);
    };
    EXPECT_EQ(inside(2, 1), QColor(0x00, 0xFF, 0xFF));  // coupling: FARBE_7
    EXPECT_EQ(inside(1, 3), QColor(0xC0, 0xC0, 0xC0));  // blocked: FARBE_3
    EXPECT_EQ(inside(1, 4), QColor(0xA6, 0xCA, 0xF0));  // marked: FARBE_5
    EXPECT_EQ(inside(1, 1), w->PlanGrid->palette().color(QPalette::Base));
    Screenshot(*w, "planwin_klasse_zweizeilig");
    // The first size is the least: the window can grow, never shrink below it.
    EXPECT_GT(w->minimumWidth(), 0);
    w->resize(100, 50);
    EXPECT_EQ(w->size(), w->minimumSize());

    context.Options().PlanZweizeilig = false;
    w->close();
    anzeige.ShowPlan(kla, "5a");
    EXPECT_LT(w->PlanGrid->RowHeights(1), w->PlanGrid->RowHeights(0) * 2);
    Screenshot(*w, "planwin_klasse_einzeilig");

    anzeige.ShowPlan(rau, "R1");
    TPlanDlg* raum = window(rau);
    ASSERT_TRUE(raum);
    EXPECT_EQ(raum->Label1->text(), "Raumplan:");
    EXPECT_EQ(raum->PlanGrid->Cells(1, 1), " MUE;D;5a");
    Screenshot(*raum, "planwin_raum");
    clickCell(raum, 1, 1);  // a room plan leads to the teacher
    ASSERT_TRUE(window(leh));
    EXPECT_EQ(window(leh)->Kuerzel(), MUE);
}

// The end of the library frees every window; a window leaves the list when it goes.
TEST_F(PlanWinTest, TheEndFreesEveryWindow) {
    makeSchool();
    auto own = std::make_unique<TPlanAnzeige>(context, QString());
    own->LoadPlanDatei(path());
    own->ShowPlan(kla, "5a");
    own->ShowPlan(leh, "MUE");
    QPointer<TPlanDlg> a = own->PlanListe().Lookup(kla), b = own->PlanListe().Lookup(leh);
    ASSERT_TRUE(a && b);
    delete b.data();
    EXPECT_EQ(own->PlanListe().Count(), 1);
    own.reset();
    EXPECT_TRUE(a.isNull());
}
}  // namespace

// The conference's options dialog and subject choice, offscreen with real mouse
// and key events: the options taken back on OK (and only then), the check-box
// matrix of classes by subjects, its toggling, popup menu and stored lists.
#include "Database.h"
#include "DbTestSupport.h"
#include "FakeDialogs.h"
#include "KonfWindowFixture.h"
#include "KonfSettings.h"
#include "Konferenz.h"
#include "Registry.h"
#include "TestSupport.h"
#include "frmFaecherwahl.h"
#include "frmKonfOptions.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Forwards to the support library's Screenshot so every test names its image the same way; the
// name is the only thing that tells the images apart.
void screenshot(QWidget& w, const QString& name) { Screenshot(w, name); }

// ---------------------------------------------------------------- options

// A click on the box itself, where a user aims.
void clickBox(QCheckBox* box) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    // subElementRect gives the indicator's rectangle in the box's own coordinates once initFrom
    // has copied the box's state, rect and font into the option. A click at its centre therefore
    // lands on the square and not on the caption text.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// The flags the dialog exchanges, in the order of its property table.
QList<bool> optionFlags(const TKonfSettings& s) {
    // LeereSpaltenAusblenden is left out because the dialog does not show it; the options test
    // checks it on its own. Comparing QList<bool> values lets one EXPECT_EQ cover all ten flags
    // and report which position differs.
    return {s.OhneAbgFaecher, s.AufsZeugnis,      s.SpaltenFaerben, s.FehlendeNoten,     s.LernbereichsNoten,
            s.UseFachfarben,  s.MitPseudoNoten,   s.SchuelerNumerieren, s.KopfnotenAusblenden, s.StatistikDrucken};
}

// Flags as a user has them: every option differs from its neighbour.
TKonfSettings someSettings() {
    // StatistikDrucken is not set here and keeps the value a default TKonfSettings gives it; the
    // "no statistics page" case expects one click to make it false.
    TKonfSettings s;
    s.OhneAbgFaecher = false;
    s.AufsZeugnis = true;
    s.SpaltenFaerben = false;
    s.FehlendeNoten = true;
    s.LernbereichsNoten = false;
    s.UseFachfarben = true;
    s.MitPseudoNoten = false;
    s.SchuelerNumerieren = true;
    s.KopfnotenAusblenden = true;
    // Set to false so that a dialog writing this field would show up as a change (checked at the
    // end of the OK test).
    s.LeereSpaltenAusblenden = false;
    return s;
}

using BoxOf = QCheckBox* Ui_TfrmOptions::*;

// Each test gets a shown owner window at a fixed geometry, so that dialogs can be parented to it
// and centred on it, plus a FakeDialogs that records any message box instead of showing it.
class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override { owner.setGeometry(100, 80, 900, 700); owner.show(); }
    // Any message text recorded during the test is a failure; the texts are joined one per line
    // into the failure output.
    void TearDown() override { EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString(); }

    // Runs the exchange; the user acts on the modal dialog and must close it.
    TOptionsResult exchange(TKonfSettings& s, const std::function<void(TfrmOptions&)>& user) {
        // The watcher runs the callback on the modal TfrmOptions that EditKonfOptions opens.
        // Pending events are handled first so the dialog is laid out and visible before the
        // simulated user acts.
        ModalWatch<TfrmOptions> watch([&](TfrmOptions* d) {
            QCoreApplication::processEvents();
            user(*d);
        });
        // EditKonfOptions blocks until the callback closes the dialog. A callback that never
        // closes it would leave this call waiting.
        const TOptionsResult r = EditKonfOptions(&owner, s);
        // Exactly one modal dialog must have appeared. Zero means EditKonfOptions returned without
        // showing anything.
        EXPECT_EQ(watch.count(), 1);
        return r;
    }

    // Members are destroyed in reverse order, so owner goes before dialogs.
    FakeDialogs dialogs;
    QWidget owner;
};

TEST_F(OptionsTest, DialogShowsItsGroupsBoxesAndButtons) {
    TfrmOptions d(&owner);
    d.SetFlags(someSettings());
    d.show();
    QCoreApplication::processEvents();
    screenshot(d, "konferenz_optionen");
    EXPECT_EQ(d.windowTitle(), "Optionen");
    EXPECT_EQ(d.GroupBox2->title(), "Datenzugriff");
    EXPECT_EQ(d.GroupBox1->title(), "Anzeige");
    EXPECT_EQ(d.GroupBox3->title(), "Drucken");
    EXPECT_LT(d.GroupBox2->y(), d.GroupBox1->y());  // in the order of the table
    EXPECT_LT(d.GroupBox1->y(), d.GroupBox3->y());
    // The rows follow the property table's order, each with the group box that must be its parent.
    const struct {
        BoxOf box;
        QWidget* group;
        const char* caption;
    } boxes[] = {
        {&Ui_TfrmOptions::CheckBox4, d.GroupBox2, "Auch abgeschlossene Fächer holen"},
        {&Ui_TfrmOptions::CheckBox5, d.GroupBox2, "Nur Fächer mit Merkmal \"Aufs Zeugnis\" holen"},
        {&Ui_TfrmOptions::CheckBox2, d.GroupBox1, "Notenspalten alternierend einfärben"},
        {&Ui_TfrmOptions::CheckBox3, d.GroupBox1, "Fehlende Noten kennzeichnen"},
        {&Ui_TfrmOptions::CheckBox6, d.GroupBox1, "Lernbereichsnoten einblenden"},
        {&Ui_TfrmOptions::CheckBox7, d.GroupBox1, "Fachfarben aus Veltra nutzen"},
        {&Ui_TfrmOptions::CheckBox8, d.GroupBox1, "Pseudonoten (NB, NE..) verwenden"},
        {&Ui_TfrmOptions::CheckBox9, d.GroupBox1, "Schülerliste numerieren"},
        {&Ui_TfrmOptions::CheckBox10, d.GroupBox3, "Statistikseite nach der Übersicht drucken"},
    };
    // Vertical order is only compared between boxes of the same group, because y() is relative to
    // the parent group box. Switching group resets the comparison, since lastGroup then differs.
    int lastY = -1;
    QWidget* lastGroup = nullptr;
    for (const auto& b : boxes) {
        QCheckBox* box = d.*b.box;
        EXPECT_EQ(box->text(), b.caption);
        EXPECT_EQ(box->parentWidget(), b.group) << b.caption;
        EXPECT_TRUE(box->isVisible()) << b.caption;
        // Whole caption on screen.
        EXPECT_GE(box->width(), box->sizeHint().width()) << b.caption;
        if (lastGroup == b.group) {
            EXPECT_GT(box->y(), lastY) << b.caption;
        }
        lastY = box->y();
        lastGroup = b.group;
    }
    // The conduct marks can be brought back from here as well as from the tool bar.
    EXPECT_EQ(d.CheckBox1->text(), "Kopfnoten ausblenden");
    EXPECT_TRUE(d.CheckBox1->isVisible());
    EXPECT_GE(d.CheckBox1->width(), d.CheckBox1->sizeHint().width());
    EXPECT_EQ(d.btnOk->text(), "OK");
    EXPECT_EQ(d.btnAbort->text(), "Abbrechen");
    EXPECT_EQ(d.btnOk->parentWidget(), d.Panel1);
    EXPECT_EQ(d.btnAbort->parentWidget(), d.Panel1);
    // Being the default button is what makes Return confirm the dialog in the OK test.
    EXPECT_TRUE(d.btnOk->isDefault());
    // A fixed border: the dialog keeps its size.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    // The buttons sit in the bottom panel, below the groups, centred with 2 pixels between.
    EXPECT_GT(d.Panel1->y(), d.GroupBox3->geometry().bottom());
    // QRect::right() is x + width - 1, so right() + 1 is the first pixel after OK and the extra 2
    // is the gap. Example: OK at x 100 with width 75 has right() 174, so Cancel must start at 177.
    EXPECT_EQ(d.btnAbort->x(), d.btnOk->geometry().right() + 1 + 2);
    // The left margin (OK's x) and the right margin (panel width minus Cancel's right edge plus
    // one) may differ by one pixel, which allows for an odd leftover width. Example: panel 300, OK
    // at 73, Cancel right() 226 gives 300 - 227 = 73.
    EXPECT_LE(std::abs(d.btnOk->x() - (d.Panel1->width() - d.btnAbort->geometry().right() - 1)), 1);
}

// For each property, every box is set through its property, and then each box's own check state is
// read back through the property, so a property wired to the wrong box or with the wrong sense
// fails.
TEST_F(OptionsTest, PropertiesReadAndWriteTheirBoxes) {
    TfrmOptions d;
    const struct {
        const char* property;
        BoxOf box;
        // An inverted property is true when its box is unchecked: OhneAbgeschlFaecher means "leave
        // completed subjects out", while CheckBox4 reads "also fetch them".
        bool inverted;
    } table[] = {
        {"OhneAbgeschlFaecher", &Ui_TfrmOptions::CheckBox4, true},
        {"NurAufsZeugnis", &Ui_TfrmOptions::CheckBox5, false},
        {"SpaltenFaerben", &Ui_TfrmOptions::CheckBox2, false},
        {"FehlendeNoten", &Ui_TfrmOptions::CheckBox3, false},
        {"LernbereichsNoten", &Ui_TfrmOptions::CheckBox6, false},
        {"Fachfarben", &Ui_TfrmOptions::CheckBox7, false},
        {"MitPseudonoten", &Ui_TfrmOptions::CheckBox8, false},
        {"SchuelerlisteNumerieren", &Ui_TfrmOptions::CheckBox9, false},
        {"NotenAusblenden", &Ui_TfrmOptions::CheckBox1, false},
        {"StatistikDrucken", &Ui_TfrmOptions::CheckBox10, false},
    };
    for (const auto& row : table) {
        // All properties are reset to false first, so only the row under test is true when the
        // boxes are compared.
        for (const auto& other : table) d.setProperty(other.property, false);
        // QObject::setProperty returns true only for a property the class declares. A misspelled
        // name would otherwise silently add a dynamic property.
        ASSERT_TRUE(d.setProperty(row.property, true)) << row.property;
        for (const auto& other : table) {
            // Only the property's own box follows it; the others keep "false".
            const bool expectChecked = (&other == &row) != other.inverted;
            EXPECT_EQ((d.*other.box)->isChecked(), expectChecked) << row.property << " -> " << other.property;
        }
        (d.*row.box)->setChecked(false);
        EXPECT_EQ(d.property(row.property).toBool(), row.inverted) << row.property;
        (d.*row.box)->setChecked(true);
        EXPECT_EQ(d.property(row.property).toBool(), !row.inverted) << row.property;
    }
}

// Only the three data-access options (CheckBox4, 5 and 6) may yield OkReload. The display and
// print options give plain Ok, and either way of aborting gives Abort and leaves the settings as
// they were.
TEST_F(OptionsTest, OkTakesTheFlagsBackAndAsksForAReloadOnlyForDataOptions) {
    enum class Close { Ok, OkByReturn, Abort, AbortByEscape };
    const struct {
        const char* name;
        std::vector<BoxOf> clicks;
        Close close;
        TOptionsResult result;
        std::function<void(TKonfSettings&)> change;
    } cases[] = {
        {"nothing changed", {}, Close::Ok, TOptionsResult::Ok, [](TKonfSettings&) {}},
        {"completed subjects left out", {&Ui_TfrmOptions::CheckBox4}, Close::Ok, TOptionsResult::OkReload,
         [](TKonfSettings& s) { s.OhneAbgFaecher = true; }},
        {"report subjects only", {&Ui_TfrmOptions::CheckBox5}, Close::Ok, TOptionsResult::OkReload,
         [](TKonfSettings& s) { s.AufsZeugnis = false; }},
        {"learning areas", {&Ui_TfrmOptions::CheckBox6}, Close::OkByReturn, TOptionsResult::OkReload,
         [](TKonfSettings& s) { s.LernbereichsNoten = true; }},
        {"column colours", {&Ui_TfrmOptions::CheckBox2}, Close::Ok, TOptionsResult::Ok,
         [](TKonfSettings& s) { s.SpaltenFaerben = true; }},
        {"subject colours", {&Ui_TfrmOptions::CheckBox7}, Close::Ok, TOptionsResult::Ok,
         [](TKonfSettings& s) { s.UseFachfarben = false; }},
        {"missing grades, pseudo grades, numbering",
         {&Ui_TfrmOptions::CheckBox3, &Ui_TfrmOptions::CheckBox8, &Ui_TfrmOptions::CheckBox9}, Close::Ok,
         TOptionsResult::Ok,
         [](TKonfSettings& s) {
             s.FehlendeNoten = false;
             s.MitPseudoNoten = true;
             s.SchuelerNumerieren = false;
         }},
        {"no statistics page", {&Ui_TfrmOptions::CheckBox10}, Close::Ok, TOptionsResult::Ok,
         [](TKonfSettings& s) { s.StatistikDrucken = false; }},
        {"a data option toggled back", {&Ui_TfrmOptions::CheckBox4, &Ui_TfrmOptions::CheckBox4}, Close::Ok,
         TOptionsResult::Ok, [](TKonfSettings&) {}},
        {"abort after toggling",
         {&Ui_TfrmOptions::CheckBox4, &Ui_TfrmOptions::CheckBox2, &Ui_TfrmOptions::CheckBox6}, Close::Abort,
         TOptionsResult::Abort, [](TKonfSettings&) {}},
        {"escape after toggling", {&Ui_TfrmOptions::CheckBox5, &Ui_TfrmOptions::CheckBox9}, Close::AbortByEscape,
         TOptionsResult::Abort, [](TKonfSettings&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both copies start equal; only expected receives the case's change, so s must end up
        // equal to it after the exchange.
        TKonfSettings s = someSettings(), expected = someSettings();
        c.change(expected);
        QList<bool> shown;
        const TOptionsResult r = exchange(s, [&](TfrmOptions& d) {
            // The dialog's getters are read before any click, so this records what the dialog was
            // given. By position NotenAusblenden pairs with KopfnotenAusblenden,
            // OhneAbgeschlFaecher with OhneAbgFaecher and NurAufsZeugnis with AufsZeugnis in
            // optionFlags.
            shown = {d.OhneAbgeschlFaecher(), d.NurAufsZeugnis(),      d.SpaltenFaerben(),
                     d.FehlendeNoten(),       d.LernbereichsNoten(),   d.Fachfarben(),
                     d.MitPseudonoten(),      d.SchuelerlisteNumerieren(), d.NotenAusblenden(),
                     d.StatistikDrucken()};
            // Clicking the same box twice, as in "a data option toggled back", returns it to its
            // start. The reload must then not be asked for, which shows the result is decided from
            // the final state and not from the clicks.
            for (BoxOf box : c.clicks) clickBox(d.*box);
            switch (c.close) {
            case Close::Ok: QTest::mouseClick(d.btnOk, Qt::LeftButton); break;
            // Return relies on btnOk being the default button, checked in the layout test.
            case Close::OkByReturn: QTest::keyClick(&d, Qt::Key_Return); break;
            case Close::Abort: QTest::mouseClick(d.btnAbort, Qt::LeftButton); break;
            case Close::AbortByEscape: QTest::keyClick(&d, Qt::Key_Escape); break;
            }
        });
        // Every case starts from someSettings, so every case must show the same flags.
        EXPECT_EQ(shown, optionFlags(someSettings()));  // the dialog showed the flags it was given
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(optionFlags(s), optionFlags(expected));
        EXPECT_FALSE(s.LeereSpaltenAusblenden);  // not one of the dialog's
    }
}

// The second exchange starts from the settings the first OK wrote back. Its baseline is therefore
// OhneAbgFaecher true, and confirming without a click must not ask for another reload.
TEST_F(OptionsTest, ConfirmingAgainWithoutAChangeDoesNotReload) {
    TKonfSettings s = someSettings();
    // "Auch abgeschlossene Fächer holen" starts checked: completed subjects are fetched.
    EXPECT_EQ(exchange(s,
                       [](TfrmOptions& d) {
                           EXPECT_TRUE(d.CheckBox4->isChecked());
                           clickBox(d.CheckBox4);
                           QTest::mouseClick(d.btnOk, Qt::LeftButton);
                       }),
              TOptionsResult::OkReload);
    EXPECT_TRUE(s.OhneAbgFaecher);
    EXPECT_EQ(exchange(s,
                       [](TfrmOptions& d) {
                           // Unchecked now because the flag is true and the box shows it inverted.
                           EXPECT_FALSE(d.CheckBox4->isChecked());
                           QTest::mouseClick(d.btnOk, Qt::LeftButton);
                       }),
              TOptionsResult::Ok);
    EXPECT_TRUE(s.OhneAbgFaecher);
}

TEST_F(OptionsTest, DialogIsOwnedByTheWindowAndCentredOnIt) {
    TKonfSettings s = someSettings();
    QWidget* parent = nullptr;
    QPoint centre;
    exchange(s, [&](TfrmOptions& d) {
        parent = d.parentWidget();
        centre = d.frameGeometry().center();
        // Closing from inside the callback ends the blocking EditKonfOptions call.
        d.reject();
    });
    EXPECT_EQ(parent, &owner);
    // Up to 4 pixels of Manhattan distance are tolerated for rounding when centring sizes that
    // differ by odd amounts.
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 4)
        << centre.x() << "," << centre.y();
}

// ---------------------------------------------------------------- subject choice

class FaecherwahlTest : public konf_testing::KonfWindowTest {
protected:
    // The insert happens once per process. It is skipped when the database is unavailable, and the
    // moreClasses flag stops a later suite setup from inserting IDs 11 to 13 a second time.
    static void SetUpTestSuite() {
        KonfTest::SetUpTestSuite();
        if (!db_testing::unavailableReason().isEmpty() || moreClasses) return;
        // Five visible classes for the matrix; 07z stays hidden.
        TADOConnection host(hostConn);
        host.Execute("INSERT INTO Versetzung (ID, SchulnrEigner, Klasse, KlassenlehrerKrz, Jahrgang_ID, Sichtbar) "
                     "VALUES (11, 300, '08a', 'AAA', 3, '+'), (12, 300, '08b', 'BBB', 3, '+'), "
                     "(13, 300, '09a', 'CCC', 3, '+')");
        moreClasses = true;
    }

    // Any message the conference raises counts as a test failure, so a wrong query or store shows
    // up here and not as a silent message.
    std::unique_ptr<TKonferenz> start() {
        auto k = std::make_unique<TKonferenz>(hostConn, internConn, tempDir(), konf_testing::kSchule);
        k->OnMessage = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        k->InitZareduvad();
        return k;
    }
    // Lists as the conference stored them before: 07a D and M, 08a M, 08b D,
    // 09a none stored (all subjects), EF nothing chosen.
    static void storeLists(TKonferenz& k) {
        k.SaveFaecherListe("07a", "#D#M#");
        k.SaveFaecherListe("08a", "#M#");
        k.SaveFaecherListe("08b", "#D#");
        k.SaveFaecherListe("EF", "#");
    }

    // Row 0 holds the class names and column 0 the subject headings, so the search starts at 1.
    // When the name is missing it records a failure and returns -1.
    static int colOf(TfrmCheckGrid& f, const QString& klasse) {
        for (int c = 1; c < f.StringGrid1->ColCount(); ++c)
            if (f.StringGrid1->Cells(c, 0) == klasse) return c;
        ADD_FAILURE() << "no class " << klasse.toStdString();
        return -1;
    }
    static int rowOf(TfrmCheckGrid& f, const QString& fach) {
        for (int r = 1; r < f.StringGrid1->RowCount(); ++r)
            if (f.StringGrid1->Cells(0, r) == fach) return r;
        ADD_FAILURE() << "no subject " << fach.toStdString();
        return -1;
    }
    // The marks of a class for these subjects, e.g. "1010".
    static QString marks(TfrmCheckGrid& f, const QString& klasse, const QStringList& faecher = kSome) {
        QString s;
        for (const QString& fach : faecher) s += f.StringGrid1->Cells(colOf(f, klasse), rowOf(f, fach));
        return s;
    }
    static void click(TfrmCheckGrid& f, int c, int r, Qt::MouseButton button = Qt::LeftButton) {
        // The click goes to the viewport, where the cells are painted, at the centre of the cell's
        // rectangle as the grid reports it.
        QTest::mouseClick(f.StringGrid1->viewport(), button, {}, f.StringGrid1->CellRect(c, r).center());
    }
    // Every subject abbreviation of the school in the grid's row order.
    static QString fullList(TfrmCheckGrid& f) {
        // The result has the same "#A#B#" form the conference stores, so it can be compared
        // directly with a stored list, as in the 09a check.
        QString s = "#";
        for (int r = 1; r < f.StringGrid1->RowCount(); ++r) s += f.StringGrid1->Cells(0, r) + "#";
        return s;
    }

    static inline const QStringList kSome{"D", "E", "M", "BI"};
    static inline bool moreClasses = false;
};

TEST_F(FaecherwahlTest, FillsClassesBySubjectsFromTheStoredLists) {
    auto k = start();
    storeLists(*k);
    TfrmCheckGrid f(*k);
    f.show();
    QCoreApplication::processEvents();
    screenshot(f, "faecherwahl");
    EXPECT_EQ(f.windowTitle(), "Fächerauswahl");
    EXPECT_EQ(f.parentWidget(), nullptr);
    // Classes in the class query's order, hidden 07z and the other school's class left out.
    QStringList klassen;
    for (int c = 1; c < f.StringGrid1->ColCount(); ++c) klassen << f.StringGrid1->Cells(c, 0);
    EXPECT_EQ(klassen, QStringList({"07a", "08a", "08b", "09a", "EF"}));
    QStringList faecher;
    for (int r = 1; r < f.StringGrid1->RowCount(); ++r) faecher << f.StringGrid1->Cells(0, r);
    // The subjects are sorted only for this comparison; their row order is not fixed by this test.
    faecher.sort();
    EXPECT_EQ(faecher, QStringList({"AG", "BI", "D", "E", "ER", "KR", "M", "SW"}));
    EXPECT_EQ(f.StringGrid1->FixedCols(), 1);
    EXPECT_EQ(f.StringGrid1->FixedRows(), 1);
    EXPECT_EQ(f.StringGrid1->ColWidths(0), 48);
    EXPECT_EQ(f.StringGrid1->ColWidths(1), 24);
    EXPECT_EQ(f.StringGrid1->DefaultColWidth(), 24);
    EXPECT_TRUE(f.StringGrid1->Options() & goRangeSelect);
    EXPECT_FALSE(f.StringGrid1->Options() & goEditing);

    EXPECT_EQ(marks(f, "07a"), "1010");
    EXPECT_EQ(marks(f, "08a"), "0010");
    EXPECT_EQ(marks(f, "08b"), "1000");
    // A class without a stored list is shown with every subject chosen, while EF's stored "#"
    // gives none.
    EXPECT_EQ(marks(f, "09a"), "1111");  // no stored list: every subject
    EXPECT_EQ(marks(f, "EF"), "0000");   // "#": none
    EXPECT_EQ(marks(f, "EF", {"AG", "ER", "KR", "SW"}), "0000");
    EXPECT_EQ(f.btnOk->text(), "OK");
    EXPECT_EQ(f.btnAbort->text(), "Abbrechen");
    const QList<QAction*> items = f.PopupActionBar1->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0), f.mdWahl);
    EXPECT_EQ(items.at(0)->text(), "Wählen");
    EXPECT_EQ(items.at(1), f.mnAbwahl);
    EXPECT_EQ(items.at(1)->text(), "Abwählen");
}

// A data cell shows a check box 4 pixels inside the cell, checked for "1" only.
TEST_F(FaecherwahlTest, DrawsACheckBoxInEveryDataCell) {
    auto k = start();
    TfrmCheckGrid f(*k);
    f.show();
    QCoreApplication::processEvents();
    // Away from the current cell, which is drawn as selected.
    const int c = 3, r1 = 3, r2 = 4, r3 = 5, r4 = 6;
    f.StringGrid1->SetCells(c, r1, "1");
    f.StringGrid1->SetCells(c, r2, "0");
    // "3" is neither choice, so it must draw exactly like "0".
    f.StringGrid1->SetCells(c, r3, "3");
    f.StringGrid1->SetCells(c + 1, r4, "1");
    const QImage img = f.StringGrid1->viewport()->grab().toImage();
    auto cell = [&](int col, int row) {
        // The last column and row of pixels are trimmed, so the comparison ignores what lies on
        // the cell's right and bottom edge.
        return img.copy(f.StringGrid1->CellRect(col, row).adjusted(0, 0, -1, -1));
    };
    EXPECT_NE(cell(c, r1), cell(c, r2));
    EXPECT_EQ(cell(c, r2), cell(c, r3));      // "3" is no choice: an empty box
    EXPECT_EQ(cell(c, r1), cell(c + 1, r4));  // every "1" alike
    // The text "1"/"0" is painted over; the 4-pixel margin has the grid's colour
    // and the box frame starts inside it.
    const QImage checked = cell(c, r1);
    const QColor base = f.StringGrid1->Color();
    bool frame = false;
    for (int y = 0; y < checked.height(); ++y) {
        // Columns 0 to 2 must be plain grid colour in every row. Column 3 is not checked, and
        // column 4 must differ somewhere, which places the frame 4 pixels in.
        for (int x = 0; x < 3; ++x) EXPECT_EQ(checked.pixelColor(x, y), base) << x << "," << y;
        frame = frame || checked.pixelColor(4, y) != base;
    }
    EXPECT_TRUE(frame);
    screenshot(*f.StringGrid1, "faecherwahl_zellen");
}

TEST_F(FaecherwahlTest, ClicksToggleCellsRowsAndColumns) {
    auto k = start();
    storeLists(*k);
    TfrmCheckGrid f(*k);
    f.show();
    QCoreApplication::processEvents();
    const int m = rowOf(f, "M"), e = rowOf(f, "E");
    const QStringList order{"07a", "08a", "08b", "09a", "EF"};
    auto row = [&](int r) {
        QString s;
        for (const QString& klasse : order) s += f.StringGrid1->Cells(colOf(f, klasse), r);
        return s;
    };

    // A data cell: on, off.
    click(f, colOf(f, "08b"), e);
    // 08b starts as "#D#" (1000); the click on E adds it, giving 1100, and a second click removes
    // it again.
    EXPECT_EQ(marks(f, "08b"), "1100");
    click(f, colOf(f, "08b"), e);
    EXPECT_EQ(marks(f, "08b"), "1000");
    // A subject's heading: two of five classes chosen become unchosen, the other three chosen.
    click(f, colOf(f, "09a"), m);  // 09a without M, so M is chosen in 07a and 08a only
    // 09a had every subject and now lacks M, so across 07a, 08a, 08b, 09a and EF the M row reads
    // 1, 1, 0, 0, 0. A heading click inverts each cell, giving 00111.
    EXPECT_EQ(row(m), "11000");
    click(f, 0, m);
    EXPECT_EQ(row(m), "00111");
    // A class's heading inverts its column cell by cell.
    click(f, colOf(f, "07a"), 0);
    // After the row click, 07a holds D only (1000); inverting the column gives 0111.
    EXPECT_EQ(marks(f, "07a"), "0111");
    click(f, colOf(f, "EF"), 0);  // EF chose nothing but M, by the row click
    EXPECT_EQ(marks(f, "EF"), "1101");
    // The corner changes nothing.
    const QString before07a = marks(f, "07a"), beforeEF = marks(f, "EF");
    click(f, 0, 0);
    EXPECT_EQ(marks(f, "07a"), before07a);
    EXPECT_EQ(marks(f, "EF"), beforeEF);
    // The right button toggles nothing.
    const QString before08b = marks(f, "08b");
    click(f, colOf(f, "08b"), e, Qt::RightButton);
    // The right button opens the popup menu, which is closed here so the later clicks reach the
    // grid.
    f.PopupActionBar1->close();
    EXPECT_EQ(marks(f, "08b"), before08b);
    // A cell holding anything but "0"/"1" is left alone, alone or with its row.
    f.StringGrid1->SetCells(colOf(f, "08a"), e, "3");
    click(f, colOf(f, "08a"), e);
    EXPECT_EQ(f.StringGrid1->Cells(colOf(f, "08a"), e), "3");
    const QString rowE = row(e);
    click(f, 0, e);
    QString inverted;
    // The expected row flips only '0' and '1' and keeps every other character as it was.
    for (QChar ch : rowE) inverted += ch == '1' ? '0' : ch == '0' ? '1' : ch;
    EXPECT_EQ(row(e), inverted);
    EXPECT_EQ(f.StringGrid1->Cells(colOf(f, "08a"), e), "3");
}

TEST_F(FaecherwahlTest, PopupMenuChoosesAndUnchoosesTheSelection) {
    auto k = start();
    storeLists(*k);
    TfrmCheckGrid f(*k);
    f.show();
    f.activateWindow();
    QCoreApplication::processEvents();
    // Select 07a..08b × the first three subject rows: a click on the corner cell
    // (which toggles it) and Shift+arrows to widen the range.
    const int c0 = colOf(f, "07a");
    // The click makes the cell at column 1, row 1 the current cell and the anchor of the range; it
    // also toggles that cell. Each Shift+arrow extends the range by one column or one row.
    click(f, c0, 1);
    QTest::keyClick(f.StringGrid1, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(f.StringGrid1, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(f.StringGrid1, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(f.StringGrid1, Qt::Key_Down, Qt::ShiftModifier);
    // Selection reports grid coordinates: columns 1 to 3 and rows 1 to 3, inclusive.
    EXPECT_EQ(f.Selection(), QRect(QPoint(1, 1), QPoint(3, 3)));
    auto snapshot = [&] {
        QStringList cells;
        for (int c = 1; c < f.StringGrid1->ColCount(); ++c)
            for (int r = 1; r < f.StringGrid1->RowCount(); ++r) cells << f.StringGrid1->Cells(c, r);
        return cells;
    };
    auto choose = [&](QAction* item) {
        // Right button inside the selection opens the menu at the pointer; the click picks the item.
        click(f, 2, 2, Qt::RightButton);
        ASSERT_EQ(QApplication::activePopupWidget(), f.PopupActionBar1);
        QTest::mouseClick(f.PopupActionBar1, Qt::LeftButton, {}, f.PopupActionBar1->actionGeometry(item).center());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    };
    const QStringList before = snapshot();
    // The snapshot called before is taken once, before both items. Cells outside the range must
    // still match it after Wählen and again after Abwählen, while cells inside hold "1" and then
    // "0".
    for (const auto& [item, value] : {std::pair{f.mdWahl, "1"}, std::pair{f.mnAbwahl, "0"}}) {
        SCOPED_TRACE(item->text().toStdString());
        choose(item);
        const QStringList after = snapshot();
        int i = 0;
        // The index walks the cells column by column, the same order the snapshot uses.
        for (int c = 1; c < f.StringGrid1->ColCount(); ++c)
            for (int r = 1; r < f.StringGrid1->RowCount(); ++r, ++i) {
                const bool inside = c <= 3 && r <= 3;
                EXPECT_EQ(after.at(i), inside ? QString(value) : before.at(i)) << c << "," << r;
            }
    }
    // Without a range the menu works on the current cell.
    click(f, colOf(f, "EF"), 5);
    // EF stored "#", so this cell was "0" and the click set it to "1"; it also collapses the
    // selection to that single cell.
    EXPECT_EQ(f.StringGrid1->Cells(colOf(f, "EF"), 5), "1");
    EXPECT_EQ(f.Selection(), QRect(colOf(f, "EF"), 5, 1, 1));
    QTest::mouseClick(f.StringGrid1->viewport(), Qt::RightButton, {},
                      f.StringGrid1->CellRect(colOf(f, "EF"), 5).center());
    ASSERT_EQ(QApplication::activePopupWidget(), f.PopupActionBar1);
    QTest::mouseClick(f.PopupActionBar1, Qt::LeftButton, {}, f.PopupActionBar1->actionGeometry(f.mnAbwahl).center());
    EXPECT_EQ(f.StringGrid1->Cells(colOf(f, "EF"), 5), "0");
}

TEST_F(FaecherwahlTest, OkStoresEveryClassesListAndTheTableFollowsIt) {
    auto k = start();
    // The class is loaded before the lists are stored, so the first FillGrid shows 07a's stored
    // choice among D, E, M and BI: D and M.
    k->LoadSettings();
    ASSERT_TRUE(k->LoadKlasse("07a", 2024, 1));
    storeLists(*k);
    k->Loader().FillGrid();
    EXPECT_EQ(k->Faecher().filter(QRegularExpression("^(BI|D|E|M)$")), QStringList({"D", "M"}));
    QString all;
    ModalWatch<TfrmCheckGrid> watch([&](TfrmCheckGrid* f) {
        QCoreApplication::processEvents();
        screenshot(*f, "faecherwahl_modal");
        EXPECT_EQ(f->parentWidget(), nullptr);
        // The full list is taken before the clicks, so it holds every subject in the grid's row
        // order.
        all = fullList(*f);
        click(*f, colOf(*f, "07a"), rowOf(*f, "E"));  // 07a: D, E, M
        click(*f, colOf(*f, "07a"), rowOf(*f, "D"));  // 07a: E, M
        click(*f, colOf(*f, "08a"), rowOf(*f, "M"));  // 08a: nothing
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
    });
    // ShowFaecherwahl returns true when OK stores the lists; the abort tests expect false.
    EXPECT_TRUE(ShowFaecherwahl(*k));
    EXPECT_EQ(watch.count(), 1);
    // Lists follow the grid's subject order.
    auto inOrder = [&](const QStringList& chosen) {
        QString s = "#";
        for (const QString& fach : all.split('#', Qt::SkipEmptyParts))
            if (chosen.contains(fach)) s += fach + "#";
        return s;
    };
    EXPECT_EQ(k->LoadFaecherliste("07a"), inOrder({"E", "M"}));
    EXPECT_EQ(k->LoadFaecherliste("08a"), "#");  // nothing checked
    EXPECT_EQ(k->LoadFaecherliste("08b"), "#D#");
    // 09a had no stored list. OK stores it anyway, with every subject, in grid order.
    EXPECT_EQ(k->LoadFaecherliste("09a"), all);  // every subject, now stored
    EXPECT_EQ(k->LoadFaecherliste("EF"), "#");
    // The conference table rebuilt with the new choice.
    k->Loader().FillGrid();
    // After the rebuild the table shows 07a's new choice: E is added and D is dropped.
    EXPECT_EQ(k->Faecher().filter(QRegularExpression("^(BI|D|E|M)$")), QStringList({"E", "M"}));
}

TEST_F(FaecherwahlTest, CancelStoresNothing) {
    auto k = start();
    storeLists(*k);
    const QStringList klassen{"07a", "08a", "08b", "09a", "EF"};
    // The registry is read directly; "<keiner>" marks a class with no stored Faecher value, which
    // is told apart from the stored "#".
    auto stored = [&] {
        QStringList s;
        TRegistry reg;
        for (const QString& klasse : klassen)
            s << (reg.OpenKeyReadOnly(KlassenKey(kZareduvadRegBasis, klasse)) && reg.ValueExists("Faecher")
                      ? reg.ReadString("Faecher")
                      : QStringLiteral("<keiner>"));
        return s;
    };
    const QStringList before = stored();
    // Index 3 is 09a, which storeLists leaves without a list.
    EXPECT_EQ(before.at(3), "<keiner>");
    // Both ways of aborting are checked: the Cancel button first, then Escape. Each makes a column
    // click and a row click before closing.
    for (const bool escape : {false, true}) {
        ModalWatch<TfrmCheckGrid> watch([&](TfrmCheckGrid* f) {
            QCoreApplication::processEvents();
            click(*f, colOf(*f, "EF"), 0);
            click(*f, 0, rowOf(*f, "D"));
            if (escape) QTest::keyClick(f, Qt::Key_Escape);
            else QTest::mouseClick(f->btnAbort, Qt::LeftButton);
        });
        EXPECT_FALSE(ShowFaecherwahl(*k));
        EXPECT_EQ(watch.count(), 1);
        EXPECT_EQ(stored(), before);
    }
}

// A list that cannot be stored is reported with its class; the window stays
// open, so the choice is not lost, and OK stores it once the store works again.
TEST_F(FaecherwahlTest, AFailedStoreIsReportedAndTheWindowStaysOpen) {
    auto k = start();
    const QByteArray good = qgetenv("VELTRA_REGISTRY");
    // A plain file is created where a directory would be needed, so a registry file below it
    // cannot be written and the store fails.
    const QString blocker = tempDir() + "/kein-ordner";
    writeFile(blocker, "x");
    bool stayedOpen = false;
    ModalWatch<TfrmCheckGrid> watch([&](TfrmCheckGrid* f) {
        QCoreApplication::processEvents();
        click(*f, colOf(*f, "07a"), rowOf(*f, "D"));
        qputenv("VELTRA_REGISTRY", QFile::encodeName(blocker + "/registry.json"));
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        // The failed store must keep the window open with the choice still in it.
        stayedOpen = f->isVisible();
        // With the old registry path back, the second OK stores the lists and closes the window,
        // so ShowFaecherwahl returns true.
        qputenv("VELTRA_REGISTRY", good);
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowFaecherwahl(*k));
    EXPECT_TRUE(stayedOpen);
    // Exactly one message is recorded: the error for the first class whose store failed, 07a.
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_TRUE(dialogs->shown.at(0).text.startsWith("Fehler beim Speichern der Fächerauswahl der Klasse 07a: "))
        << dialogs->shown.at(0).text.toStdString();
    EXPECT_EQ(dialogs->shown.at(0).type, TMsgDlgType::mtError);
    dialogs->shown.clear();
    // The list stored by the second OK lacks D, which the click removed, and still holds M.
    EXPECT_FALSE(k->LoadFaecherliste("07a").contains("#D#"));
    EXPECT_TRUE(k->LoadFaecherliste("07a").contains("#M#"));
}

TEST_F(FaecherwahlTest, ButtonsStayCentredWhenTheWindowIsResized) {
    auto k = start();
    TfrmCheckGrid f(*k);
    f.show();
    // Three widths are tried. At each one, Panel1 must span the window, the two buttons keep their
    // 2-pixel gap and equal margins within one pixel, and the grid keeps more than half the
    // height.
    for (const int width : {300, 561, 1024}) {
        f.resize(width, 400);
        QCoreApplication::processEvents();
        SCOPED_TRACE(width);
        EXPECT_EQ(f.Panel1->width(), f.width());
        EXPECT_EQ(f.btnAbort->x(), f.btnOk->geometry().right() + 1 + 2);
        const int left = f.btnOk->x(), right = f.Panel1->width() - f.btnAbort->geometry().right() - 1;
        EXPECT_LE(std::abs(left - right), 1) << left << " " << right;
        EXPECT_GT(f.StringGrid1->height(), f.height() / 2);  // the grid takes the rest
    }
}

// A school without visible classes or subjects gives an empty matrix and stores nothing.
TEST_F(FaecherwahlTest, EmptySchoolGivesAnEmptyMatrix) {
    // School 999 has no classes and no subjects in the test data. start() is not used, so no
    // message hook is installed.
    auto k = std::make_unique<TKonferenz>(hostConn, internConn, tempDir(), 999);
    k->InitZareduvad();
    ModalWatch<TfrmCheckGrid> watch([&](TfrmCheckGrid* f) {
        QCoreApplication::processEvents();
        // Only the fixed corner cell remains.
        EXPECT_EQ(f->StringGrid1->ColCount(), 1);
        EXPECT_EQ(f->StringGrid1->RowCount(), 1);
        click(*f, 0, 0);
        // Clicking the corner and triggering Wählen on an empty grid must change nothing.
        f->mdWahl->trigger();
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowFaecherwahl(*k));
    TRegistry reg;
    // No list was stored, so not even the Klassen key under the base key was created.
    EXPECT_FALSE(reg.KeyExists(kZareduvadRegBasis + "\\Klassen"));
}

}  // namespace

// The data grid: columns, row operations, the editor's commit rules, the
// drop-down list and what a user does with keyboard and mouse.
#include "DataGridkv.h"
#include "FakeDialogs.h"
#include "Exceptions.h"
#include "GridConversions.h"
#include "TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Exposes the display text for the mask tests.
class TestGrid : public TkvDataGrid {
public:
    using TkvDataGrid::DisplayText;
};

// Each test gets a fresh TestGrid of 520x260 that is shown, active and focused, so synthetic key
// and mouse events reach it. The helpers send input to whichever widget has focus and flush events
// after each step.
class GridTest : public ::testing::Test {
protected:
    // Qt gives keyboard focus only to a visible widget in the active window, so show and
    // setActiveWindow must come before setFocus. processEvents lets the show and focus events
    // arrive before the first key is sent.
    void SetUp() override {
        grid = std::make_unique<TestGrid>();
        grid->resize(520, 260);
        grid->show();
        QApplication::setActiveWindow(grid.get());
        grid->setFocus();
        QApplication::processEvents();
    }
    // The grid is destroyed before the event queue is drained, so events still queued for it or
    // its editor are dropped rather than delivered after the test.
    void TearDown() override {
        grid.reset();
        QApplication::processEvents();
    }
    // Once the in-place editor is open it holds the focus, so key events go to it. When nothing
    // has focus they fall back to the grid.
    QWidget* focus() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w : grid.get();
    }
    // Processing events after each click lets deferred work, such as opening or closing the
    // editor, finish before the next assertion.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(focus(), k, m);
        QApplication::processEvents();
    }
    // Each character is sent on its own and focus() is read again every time. The first keystroke
    // may open the editor, and the rest must then go to that editor instead of the grid.
    void type(const QString& s) {
        for (const QChar c : s) {
            QTest::keyClicks(focus(), QString(c));
            QApplication::processEvents();
        }
    }
    // Data rows 1..n in column 1, with an object tag per row in column 0.
    void fillRows(int n) {
        // Row 0 is the title row, so n data rows need n + 1 rows. For example fillRows(3) gives
        // RowCount 4, with "r1".."r3" in rows 1..3 and the objects 10, 20 and 30 in column 0.
        grid->SetRowCount(n + 1);
        for (int r = 1; r <= n; ++r) {
            grid->SetCells(1, r, QStringLiteral("r%1").arg(r));
            grid->SetObjects(0, r, r * 10);
        }
    }
    // Collects column c from the first non-fixed row to the end, so expected lists hold data rows
    // only.
    QStringList column(int c) const {
        QStringList l;
        for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) l << grid->Cells(c, r);
        return l;
    }
    std::unique_ptr<TestGrid> grid;
};

// A fresh grid has five columns. The column collection and ColCount stay equal whichever side
// changes, and an added column's InternalCol equals its position, here 3.
TEST_F(GridTest, ColumnsFollowColCountBothWays) {
    EXPECT_EQ(grid->Columns()->Count(), 5);
    grid->SetColCount(3);
    EXPECT_EQ(grid->Columns()->Count(), 3);
    grid->Columns()->Add();
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->Columns()->GetColumn(3)->InternalCol(), 3);
    grid->insertColumn(1);  // a column inserted by Qt's own call gets its description in place
    EXPECT_EQ(grid->Columns()->Count(), 5);
    grid->Columns()->Delete(1);
    EXPECT_EQ(grid->ColCount(), 4);
}

// Deleting column description 2 takes its cells along. Column 4 moves to index 3 and keeps "vier",
// and index 2 now holds the former column 3, which was empty.
TEST_F(GridTest, DeletingAColumnDescriptionRemovesItsCells) {
    grid->SetCells(1, 1, "eins");
    grid->SetCells(2, 1, "zwei");
    grid->SetCells(4, 1, "vier");
    grid->Columns()->Delete(2);
    EXPECT_EQ(grid->Cells(1, 1), "eins");
    EXPECT_EQ(grid->Cells(2, 1), "");
    EXPECT_EQ(grid->Cells(3, 1), "vier");
}

// MoveColumn carries caption, cells, objects and width with the column. Its internal number stays
// 1, so GetColIndex(1) gives the new position 3, and Get/SetIntCell address cells by that internal
// number. An internal number no column has gives -1.
TEST_F(GridTest, MoveColumnKeepsDescriptionCellsAndInternalAddress) {
    grid->Columns()->GetColumn(1)->Title()->SetCaption("Name");
    grid->SetCells(1, 1, "Anna");
    grid->SetObjects(1, 1, 7);
    grid->SetColWidths(1, 99);
    grid->MoveColumn(1, 3);
    EXPECT_EQ(grid->Columns()->GetColumn(3)->Title()->Caption(), "Name");
    EXPECT_EQ(grid->Cells(3, 1), "Anna");
    EXPECT_EQ(grid->Objects(3, 1).toInt(), 7);
    EXPECT_EQ(grid->ColWidths(3), 99);
    EXPECT_EQ(grid->Columns()->GetColIndex(1), 3);
    EXPECT_EQ(grid->GetIntCell(1, 1), "Anna");
    grid->SetIntCell(1, 2, "Ben");
    EXPECT_EQ(grid->Cells(3, 2), "Ben");
    EXPECT_EQ(grid->Columns()->GetColIndex(42), -1);
}

// An unassigned value is read from the grid: ReadOnly follows goEditing and Color follows the grid
// colour. Of the setters called here, only colour, alignment and title caption set bits in
// AssignedValues. Button style, edit mask and pick list leave it unchanged.
TEST_F(GridTest, ColumnValuesDefaultsAssignAndRestore) {
    TColumn* c = grid->Columns()->GetColumn(1);
    EXPECT_FALSE(c->ReadOnly());  // the grid edits by default
    grid->SetOptions(grid->Options() & ~goEditing);
    EXPECT_TRUE(c->ReadOnly());
    EXPECT_EQ(c->AssignedValues(), 0u);
    grid->SetColor(QColor("#fafad2"));
    EXPECT_EQ(c->Color(), QColor("#fafad2"));  // unassigned: follows the grid
    c->SetColor(Qt::yellow);
    c->SetAlignment(taRightJustify);
    c->Title()->SetCaption("Note");
    c->SetButtonStyle(cbsEllipsis);
    c->SetEditMask("99");
    c->PickList() << "1=sehr gut";
    EXPECT_EQ(c->AssignedValues(), unsigned(cvColor | cvAlignment | cvTitleCaption));

    // Assign restores d's defaults before copying, so the font set just before is dropped and d
    // follows the grid font again. It then copies colour, alignment, caption, button style and
    // pick list, but not the edit mask.
    TColumn* d = grid->Columns()->GetColumn(2);
    d->SetFont(QFont("DejaVu Sans", 15));
    d->Assign(*c);
    EXPECT_EQ(d->Color(), QColor(Qt::yellow));
    EXPECT_EQ(d->Alignment(), taRightJustify);
    EXPECT_EQ(d->Title()->Caption(), "Note");
    EXPECT_EQ(d->ButtonStyle(), cbsEllipsis);
    EXPECT_EQ(d->PickList(), QStringList{"1=sehr gut"});
    EXPECT_EQ(d->EditMask(), "");                // not copied
    EXPECT_FALSE(d->AssignedValues() & cvFont);  // defaults restored first
    EXPECT_EQ(d->Font(), grid->font());

    // Switching the format clears the display mask set under the previous format. RestoreDefaults
    // then empties the assigned set and the pick list, sets the button style back to cbsAuto and
    // clears the caption.
    c->SetFormat(cfNumber);
    c->SetDisplayMask("0.00");
    c->SetFormat(cfDate);
    EXPECT_EQ(c->DisplayMask(), "");
    c->RestoreDefaults();
    EXPECT_EQ(c->AssignedValues(), 0u);
    EXPECT_FALSE(c->HasPickList());
    EXPECT_EQ(c->ButtonStyle(), cbsAuto);
    EXPECT_EQ(c->Title()->Caption(), "");
}

// Saving the columns as JSON and loading them into a second grid brings back the column count and
// every setting made here, including the AssignedValues bits. The target grid's cell "bleibt" in
// (1,1) is not touched.
TEST_F(GridTest, ColumnStreamRoundTripKeepsEverySetting) {
    grid->SetColCount(3);
    TColumn* c = grid->Columns()->GetColumn(2);
    c->SetFormat(cfNumber);
    c->SetDisplayMask("#,##0.00");
    c->SetEditMask("999");
    c->SetMaxLength(5);
    c->SetLimitToList(true);
    c->SetColor(Qt::cyan);
    c->SetAlignment(taCenter);
    c->SetReadOnly(true);
    c->SetFont(QFont("DejaVu Sans", 13, QFont::Bold));
    c->PickList() << "a=b" << "c=d";
    c->SetDropDownRows(3);
    c->SetDropdownWidth(120);
    c->Title()->SetCaption("Preis");
    c->Title()->SetAlignment(taRightJustify);
    const QString file = testing_support::tempDir() + "/spalten.json";
    grid->Columns()->SaveToFile(file);

    // A separate grid on the stack, so the load cannot be satisfied by the fixture grid's state.
    TkvDataGrid other;
    other.SetCells(1, 1, "bleibt");
    other.Columns()->LoadFromFile(file);
    ASSERT_EQ(other.ColCount(), 3);
    EXPECT_EQ(other.Cells(1, 1), "bleibt");
    const TColumn* o = other.Columns()->GetColumn(2);
    EXPECT_EQ(o->Format(), cfNumber);
    EXPECT_EQ(o->DisplayMask(), "#,##0.00");
    EXPECT_EQ(o->EditMask(), "999");
    EXPECT_EQ(o->MaxLength(), 5);
    EXPECT_TRUE(o->LimitToList());
    EXPECT_EQ(o->Color(), QColor(Qt::cyan));
    EXPECT_EQ(o->Alignment(), taCenter);
    EXPECT_TRUE(o->ReadOnly());
    EXPECT_TRUE(o->Font().bold());
    EXPECT_EQ(o->DropDownRows(), 3u);
    EXPECT_EQ(o->DropdownWidth(), 120);
    // PickList() is called here only on a non-const column, hence the const_cast.
    EXPECT_EQ(const_cast<TColumn*>(o)->PickList(), (QStringList{"a=b", "c=d"}));
    EXPECT_EQ(o->Title()->Caption(), "Preis");
    EXPECT_EQ(o->Title()->Alignment(), taRightJustify);
    EXPECT_EQ(o->AssignedValues(), c->AssignedValues());
}

// Three inputs must each make LoadFromStream throw EReadError: text that is not JSON, a JSON
// object of another Class, and a column with an unknown Format name. Afterwards the grid still has
// five columns and column 1 keeps its caption, so a failed load leaves the columns as they were.
TEST_F(GridTest, BrokenColumnStreamLeavesColumnsAlone) {
    grid->Columns()->GetColumn(1)->Title()->SetCaption("Name");
    for (const QByteArray& bad : {QByteArray("kein json"), QByteArray(R"({"Class":"Anderes","Columns":[]})"),
                                  QByteArray(R"({"Class":"TColumnsWrapper","Columns":[{"Format":"cfKaputt"}]})")}) {
        QBuffer buf;
        buf.setData(bad);
        buf.open(QIODevice::ReadOnly);
        EXPECT_THROW(grid->Columns()->LoadFromStream(buf), EReadError) << bad.constData();
    }
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->Columns()->GetColumn(1)->Title()->Caption(), "Name");
    // A file that cannot be opened throws EInOutError, not EReadError.
    EXPECT_THROW(grid->Columns()->LoadFromFile(testing_support::tempDir() + "/fehlt.json"), EInOutError);
}

TEST_F(GridTest, DeleteRowEmptiesInsteadOfShrinkingBelowTheLimits) {
    struct Case { int rows; int rowCountMin; int deleteRow; int rowsAfter; QStringList colAfter; };
    const Case cases[] = {
        {2, 0, 1, 2, {""}},                 // the only data row is emptied
        {4, 4, 2, 4, {"r1", "", "r3"}},     // at the minimum: emptied in place
        {4, 0, 2, 3, {"r1", "r3"}},         // else removed and the rest moves up
        {4, 3, 1, 3, {"r2", "r3"}},         // above the minimum it may still shrink to it
    };
    // Outside the loop: the handler stays set for the deletions after it.
    int before = 0;
    // BeforeDelete must fire exactly once per DeleteRow, whether the row is emptied or removed.
    grid->BeforeDelete = [&](QObject*) { ++before; };
    for (const Case& c : cases) {
        grid->SetRowCountMin(0);
        fillRows(c.rows - 1);
        // Puts "fix" into the fixed column of row 2, or of row 1 when the grid has no row 2. This
        // makes the fixed cells part of what the deletion moves or keeps.
        grid->SetCells(0, 2 < c.rows ? 2 : 1, "fix");
        // The minimum is set only after filling, so this case's rows are created first and the
        // limit then governs the deletion.
        grid->SetRowCountMin(c.rowCountMin);
        before = 0;
        grid->DeleteRow(c.deleteRow);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(grid->RowCount(), c.rowsAfter) << c.rows << "/" << c.rowCountMin;
        EXPECT_EQ(column(1), c.colAfter) << c.rows << "/" << c.rowCountMin;
    }
    // The fixed column of an emptied row keeps its text; a removed row takes its fixed cells along.
    fillRows(1);
    grid->SetCells(0, 1, "Kopf");
    grid->DeleteRow(1);
    EXPECT_EQ(grid->Cells(0, 1), "Kopf");
    grid->DeleteRow(0);  // fixed rows are never deleted
    EXPECT_EQ(grid->RowCount(), 2);
}

// Inserting at row 2 adds an empty row there and moves r2 and r3 down together with their objects.
// Object 20 moves from row 2 to row 3, and the new row has no object (an invalid QVariant).
// BeforeInsert fires once.
TEST_F(GridTest, InsertRowShiftsContentsAndObjectsDown) {
    fillRows(3);
    grid->SetRow(2);
    int before = 0;
    grid->BeforeInsert = [&](QObject*) { ++before; };
    grid->InsertRow(grid->Row());
    EXPECT_EQ(before, 1);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(column(1), (QStringList{"r1", "", "r2", "r3"}));
    EXPECT_FALSE(grid->Objects(0, 2).isValid());
    EXPECT_EQ(grid->Objects(0, 3).toInt(), 20);
}

// ExchangeRows swaps every cell of the two rows, column 0's objects included: 10 and 30 trade
// places.
TEST_F(GridTest, ExchangeRowsSwapsEveryCell) {
    fillRows(3);
    grid->ExchangeRows(1, 3);
    EXPECT_EQ(column(1), (QStringList{"r3", "r2", "r1"}));
    EXPECT_EQ(grid->Objects(0, 1).toInt(), 30);
    EXPECT_EQ(grid->Objects(0, 3).toInt(), 10);
}

// A negative minimum is clamped to 0. Raising the minimum to 9 grows RowCount to 9, but lowering
// it to 2 does not shrink the grid.
TEST_F(GridTest, RowCountMinRaisesTheRowCount) {
    grid->SetRowCountMin(-3);
    EXPECT_EQ(grid->RowCountMin(), 0);
    grid->SetRowCountMin(9);
    EXPECT_EQ(grid->RowCount(), 9);
    grid->SetRowCountMin(2);
    EXPECT_EQ(grid->RowCount(), 9);
}

// Without dgoAppendRow, Down in the last data row (row 2 of 2) neither moves nor adds a row. With
// it, BeforeInsert fires once, row 3 is appended and the cursor moves into it.
TEST_F(GridTest, DownInTheLastRowAppendsOnlyWithTheOption) {
    fillRows(2);
    grid->SetCurrentCell(1, 2);
    key(Qt::Key_Down);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Row(), 2);

    grid->SetDataGridOptions(dgoAppendRow);
    int before = 0;
    grid->BeforeInsert = [&](QObject*) { ++before; };
    key(Qt::Key_Down);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Row(), 3);
}

// With goTabs and dgoAppendRow, Tab from the last cell (column 4 of five, row 1) appends row 2.
// The cursor lands in column 1, past fixed column 0.
TEST_F(GridTest, TabInTheLastCellAppendsARowWithTabNavigation) {
    grid->SetOptions(grid->Options() | goTabs);
    grid->SetDataGridOptions(dgoAppendRow);
    fillRows(1);
    grid->SetCurrentCell(4, 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), 1);  // past the fixed column
}

// Ctrl+Insert and Ctrl+Delete act only with dgoInsertRow and dgoDeleteRow set. Two Ctrl+Delete at
// row 2 remove first the inserted empty row and then r2. Typing "x" then replaces the text of row
// 2, which now holds r3, and Ctrl+Insert inserts above it, so "x" moves to row 3.
TEST_F(GridTest, CtrlInsertAndCtrlDeleteWorkOnTheCurrentRow) {
    fillRows(3);
    grid->SetCurrentCell(1, 2);
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 4);  // option not set
    grid->SetDataGridOptions(dgoInsertRow | dgoDeleteRow);
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(column(1), (QStringList{"r1", "", "r2", "r3"}));
    key(Qt::Key_Delete, Qt::ControlModifier);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(column(1), (QStringList{"r1", "r3"}));
    // The same keys work while the editor is open.
    type("x");
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(column(1), (QStringList{"r1", "", "x"}));
}

// Up and Left from (1,1) stay put because row 0 and column 0 are fixed. An OnSelectCell that
// refuses row 2 blocks Down, yet a mouse click may jump straight to row 3, which the handler
// allows. A click on title row 0 leaves the cursor in row 3.
TEST_F(GridTest, CursorStaysOutOfFixedCellsAndAsksTheOwner) {
    fillRows(3);
    grid->SetCurrentCell(1, 1);
    key(Qt::Key_Up);
    key(Qt::Key_Left);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), 1);
    grid->OnSelectCell = [](TkvDataGrid*, int, int ARow, bool& can) { can = ARow != 2; };
    key(Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 3).center());
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 0).center());
    EXPECT_EQ(grid->Row(), 3);  // a click on a title does not select it
}

// F2 opens the editor. The caret is put at position 0, yet "c" is appended, giving "Abc". The cell
// follows each keystroke, but OnUserChanged fires once, when the cursor leaves, with the editor as
// sender. In row 2, typing without an open editor replaces "r2", and moving up counts a second
// change.
TEST_F(GridTest, TypingAppendsAndLeavingTheCellCommits) {
    fillRows(2);
    grid->SetCells(1, 1, "Ab");
    int changed = 0;
    QObject* sender = nullptr;
    grid->OnUserChanged = [&](QObject* s) { ++changed; sender = s; };
    grid->SetCurrentCell(1, 1);
    key(Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    grid->InplaceEditor()->setCursorPosition(0);
    type("c");  // typed characters go to the end of the text
    EXPECT_EQ(grid->Cells(1, 1), "Abc");  // the cell follows every keystroke
    key(Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(changed, 1);
    EXPECT_NE(dynamic_cast<TDataGridInplaceEdit*>(sender), nullptr);
    // Typing into a cell without an editor replaces its text.
    type("neu");
    key(Qt::Key_Up);
    EXPECT_EQ(grid->Cells(1, 2), "neu");
    EXPECT_EQ(changed, 2);
}

// A store with rules of its own: a cell keeps at most three characters, column 2 takes no entry.
class ShortTextModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // Only edit-role values are cut to three characters, so "fest" is stored as "fes". User-role
    // data, such as the row object, passes through unchanged.
    bool setData(const QModelIndex& i, const QVariant& v, int role = Qt::EditRole) override {
        return QStandardItemModel::setData(i, role == Qt::EditRole ? QVariant(v.toString().left(3)) : v, role);
    }
    // Column 2 loses Qt::ItemIsEditable, and the grid must honour this when the user types.
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        const Qt::ItemFlags f = QStandardItemModel::flags(i);
        return i.column() == 2 ? f & ~Qt::ItemIsEditable : f;
    }
};

// Binding the model adopts its size of 3 rows by 4 columns. Cells are read from the display text,
// and column 0's UserRole is read as the row object. Model rows map one-to-one to grid rows, row 0
// included.
TEST_F(GridTest, ABoundGridShowsAndChangesOnlyTheModel) {
    ShortTextModel model(3, 4);
    model.setData(model.index(1, 1), QStringLiteral("alt"));
    model.setData(model.index(1, 2), QStringLiteral("fest"));
    model.setData(model.index(1, 0), 7, Qt::UserRole);
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCellModel(&model);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->Cells(1, 1), "alt");
    EXPECT_EQ(grid->Cells(2, 1), "fes");
    EXPECT_EQ(grid->Objects(0, 1).toInt(), 7);

    // What is typed stays in the editor until it closes; then it enters the
    // model once, through the model's rules, after the owner's check.
    grid->SetCurrentCell(1, 1);
    // The validation handler records each text it is asked about and refuses only "nein". For the
    // bound grid, "abcd" stays in the editor while the model still reads "alt". Return runs the
    // check once with the whole text, and then the model's setData keeps "abc".
    QStringList asked;
    grid->OnValidateEntry = [&](TkvDataGrid*, int, int, const QString& text, bool) {
        asked << text;
        return text != QStringLiteral("nein");
    };
    type("abcd");
    EXPECT_EQ(model.index(1, 1).data().toString(), "alt");
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->text(), "abcd");
    key(Qt::Key_Return);
    EXPECT_EQ(model.index(1, 1).data().toString(), "abc");
    EXPECT_EQ(asked, QStringList({"abcd"}));
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->item(1, 1), nullptr);  // the grid keeps no copy of its own
    // A refused text keeps its editor and the cursor; Escape closes it and the cell keeps its value.
    key(Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    grid->InplaceEditor()->selectAll();
    type("nein");
    key(Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 1);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->text(), "nein");
    // A change made elsewhere reaches the open editor.
    model.setData(model.index(1, 1), QStringLiteral("xy"));
    EXPECT_EQ(grid->InplaceEditor()->text(), "xy");
    grid->InplaceEditor()->setText(QStringLiteral("zzz"));
    key(Qt::Key_Escape);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(model.index(1, 1).data().toString(), "xy");
    grid->OnValidateEntry = nullptr;

    // A cell the model does not let change takes no typing.
    grid->SetCurrentCell(2, 1);
    type("n");
    EXPECT_EQ(model.index(1, 2).data().toString(), "fes");

    // Rows are the model's: the grid follows, and its own row operations leave them alone.
    model.setRowCount(5);
    EXPECT_EQ(grid->RowCount(), 5);
    grid->DeleteRow(1);
    grid->InsertRow(1);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(1, 1), "xy");

    // Unbound, the grid has its own items again.
    grid->SetCellModel(nullptr);
    grid->SetCells(1, 1, QStringLiteral("eigen"));
    EXPECT_EQ(grid->Cells(1, 1), "eigen");
    EXPECT_EQ(model.index(1, 1).data().toString(), "xy");
}

// Typing without an open editor writes "neu" into the cell at once. Escape brings back "alt", the
// text committed before, and closes the editor.
TEST_F(GridTest, EscapeGoesBackToTheCommittedText) {
    fillRows(1);
    grid->SetCells(1, 1, "alt");
    grid->SetCurrentCell(1, 1);
    type("neu");
    EXPECT_EQ(grid->Cells(1, 1), "neu");
    key(Qt::Key_Escape);
    EXPECT_EQ(grid->Cells(1, 1), "alt");
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
}

// Each case sets the format and old text, then moves to row 2 and back to row 1 so editing starts
// afresh, and commits with Down. Number columns take German decimals and normalise them ("1,50"
// becomes "1,5", "003" becomes "3"); "1.5" and "x" fall back to "7". In date columns a single
// letter h, N or d gives today, "1.2.15" expands to "01.02.2015", and an impossible or unreadable
// date keeps the old one.
TEST_F(GridTest, CommitRulesOfNumberAndDateColumns) {
    struct Case { TColumnFormat format; QString before; QString typed; QString after; };
    // Formatted in the same dd.MM.yyyy pattern the date column stores, so the single-letter cases
    // can be compared as text.
    const QString today = QDate::currentDate().toString("dd.MM.yyyy");
    const Case cases[] = {
        {cfNumber, "7", "1,50", "1,5"},
        {cfNumber, "7", "003", "3"},
        {cfNumber, "7", "1.5", "7"},            // not a German number: back to the old text
        {cfNumber, "7", "x", "7"},
        {cfDate, "01.01.2015", "h", today},     // heute
        {cfDate, "01.01.2015", "N", today},
        {cfDate, "01.01.2015", "d", today},
        {cfDate, "01.01.2015", "1.2.15", "01.02.2015"},
        {cfDate, "01.01.2015", "31.02.2015", "01.01.2015"},
        {cfDate, "01.01.2015", "xyz", "01.01.2015"},
        {cfString, "a", "1.5", "1.5"},
    };
    fillRows(2);
    for (const Case& c : cases) {
        grid->Columns()->GetColumn(1)->SetFormat(c.format);
        grid->SetCells(1, 1, c.before);
        grid->SetCurrentCell(1, 2);
        grid->SetCurrentCell(1, 1);
        int changed = 0;
        grid->OnUserChanged = [&](QObject*) { ++changed; };
        type(c.typed);
        key(Qt::Key_Down);
        EXPECT_EQ(grid->Cells(1, 1), c.after) << c.typed.toStdString();
        // One change is counted per case even when the typed text is refused and the old text
        // comes back.
        EXPECT_EQ(changed, 1) << c.typed.toStdString();
    }
}

// Uses its own window, holding a grid and a line edit, so focus can leave the grid. Typing "2" in
// the number column opens the editor, and ",250" goes to it. Moving focus to the line edit commits
// "2,250", normalised to "2,25", and closes the editor.
TEST_F(GridTest, LeavingTheGridCommitsAndHidesTheEditor) {
    QWidget window;
    auto* g = new TkvDataGrid(&window);
    auto* other = new QLineEdit(&window);
    g->setGeometry(0, 0, 300, 150);
    other->setGeometry(0, 160, 100, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    g->setFocus();
    g->Columns()->GetColumn(1)->SetFormat(cfNumber);
    QTest::keyClicks(g, "2");
    ASSERT_NE(g->InplaceEditor(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), ",250");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(g->Cells(1, 1), "2,25");
    EXPECT_EQ(g->InplaceEditor(), nullptr);
}

// Editor style by column. Under cbsAuto, a non-empty pick list gives the pick-list style, unless
// the column is read-only, which edits plainly. LimitToList makes the pick-list editor read-only.
// cbsEllipsis gives the ellipsis style with or without a list, and cbsNone is plain even with one.
// ActiveList exists only in the pick-list style.
TEST_F(GridTest, EditorStyleFollowsTheColumn) {
    struct Case { TColumnButtonStyle style; QStringList pick; bool readOnly; bool limit; TEditStyle editStyle; bool editorReadOnly; };
    const Case cases[] = {
        {cbsAuto, {}, false, false, TEditStyle::Plain, false},
        {cbsAuto, {"a"}, false, false, TEditStyle::PickList, false},
        {cbsAuto, {"a"}, true, false, TEditStyle::Plain, true},   // a read-only column with a pick list edits plainly
        {cbsAuto, {"a"}, false, true, TEditStyle::PickList, true},   // LimitToList: only list entries
        {cbsEllipsis, {"a"}, false, false, TEditStyle::Ellipsis, false},
        {cbsEllipsis, {}, false, true, TEditStyle::Ellipsis, false},
        {cbsNone, {"a"}, false, false, TEditStyle::Plain, false},
    };
    fillRows(1);
    grid->SetCurrentCell(1, 1);
    for (const Case& c : cases) {
        TColumn* col = grid->Columns()->GetColumn(1);
        // Clears the previous case's settings, so only this case's values decide the style.
        col->RestoreDefaults();
        col->SetButtonStyle(c.style);
        if (!c.pick.isEmpty()) col->SetPickList(c.pick);
        col->SetReadOnly(c.readOnly);
        col->SetLimitToList(c.limit);
        grid->ShowEditor();
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        EXPECT_EQ(grid->InplaceEditor()->EditStyle(), c.editStyle);
        EXPECT_EQ(grid->InplaceEditor()->isReadOnly(), c.editorReadOnly);
        EXPECT_EQ(grid->InplaceEditor()->ActiveList() != nullptr, c.editStyle == TEditStyle::PickList);
        grid->HideEditor();
    }
}

// MaxLength 3 cuts "abcdef" to "abc". Column 2's own mask "99" is returned as set. Column 3 has no
// mask, so it gets "AA" from OnGetEditMask. Column 9 gets neither, so its mask is empty.
TEST_F(GridTest, EditMaskAndMaxLengthReachTheEditor) {
    fillRows(1);
    grid->Columns()->GetColumn(1)->SetMaxLength(3);
    grid->Columns()->GetColumn(2)->SetEditMask("99");
    grid->OnGetEditMask = [](QObject*, int ACol, int, QString& mask) { if (ACol == 3) mask = "AA"; };
    grid->SetCurrentCell(1, 1);
    type("abcdef");
    EXPECT_EQ(grid->Cells(1, 1), "abc");
    EXPECT_EQ(grid->GetEditMask(2, 1), "99");
    EXPECT_EQ(grid->GetEditMask(3, 1), "AA");
    EXPECT_EQ(grid->GetEditMask(9, 1), "");
}

// The ellipsis button fires OnEditButtonClick with the grid as sender, either by Ctrl+Return or by
// a click inside ButtonRect. A click at x 3, in the text area, does not fire it.
TEST_F(GridTest, EllipsisButtonByKeyAndMouse) {
    fillRows(1);
    grid->Columns()->GetColumn(1)->SetButtonStyle(cbsEllipsis);
    int clicks = 0;
    grid->OnEditButtonClick = [&](QObject* s) { ++clicks; EXPECT_EQ(s, grid.get()); };
    grid->SetCurrentCell(1, 1);
    key(Qt::Key_F2);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    TDataGridInplaceEdit* e = grid->InplaceEditor();
    ASSERT_NE(e, nullptr);
    QTest::mouseClick(e, Qt::LeftButton, {}, e->ButtonRect().center());
    EXPECT_EQ(clicks, 2);
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(3, e->height() / 2));  // the text area is no button
    EXPECT_EQ(clicks, 2);
}

// Column 2 gets six "code=name" entries and a width of 50. Before each test the cursor is put on
// (2,1) and F2 opens the pick-list editor there.
class DropDownTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        fillRows(3);
        TColumn* c = grid->Columns()->GetColumn(2);
        c->SetPickList({"1=sehr gut", "2=gut", "3=befriedigend", "4=ausreichend", "5=mangelhaft", "6=ungenügend"});
        grid->SetColWidths(2, 50);
        grid->SetCurrentCell(2, 1);
        key(Qt::Key_F2);
        editor = grid->InplaceEditor();
    }
    // The editor's drop-down list. Tests call it only after asserting that the editor exists.
    TDropListbox* list() const { return editor->DropList(); }
    TDataGridInplaceEdit* editor = nullptr;
};

// Alt+Down opens the list, and focus stays in the editor. With an empty cell the first entry is
// current. Down moves to row 1 ("2=gut"). Return closes the list, writes the part before "=",
// which is "2", and marks the editor modified.
TEST_F(DropDownTest, ChoosingFromATwoColumnListWritesTheName) {
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EditStyle(), TEditStyle::PickList);
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->ColumnCount(), 2);
    EXPECT_EQ(QApplication::focusWidget(), editor);  // the list never takes the focus
    EXPECT_EQ(list()->currentRow(), 0);  // the first entry that starts with the (empty) text
    key(Qt::Key_Down);
    EXPECT_EQ(list()->currentRow(), 1);
    key(Qt::Key_Return);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(grid->Cells(2, 1), "2");
    EXPECT_TRUE(editor->isModified());
}

// A click on the button opens the list. A click on item 3 ("4=ausreichend") writes "4" and closes
// it. Reopening, moving down and pressing Escape then closes the list without changing the cell.
TEST_F(DropDownTest, ClickingAnEntryChoosesIt) {
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    ASSERT_TRUE(editor->ListVisible());
    const QRect r = list()->visualItemRect(list()->item(3));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(grid->Cells(2, 1), "4");
    // Escape closes without taking anything.
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(grid->Cells(2, 1), "4");
}

// With DropDownRows 4 the list is 4 item heights plus 4 pixels tall. DropdownWidth is measured at
// the first opening, and the list is at least that wide and at least as wide as column 2. Its top
// meets the editor's bottom. Every code here is one digit, so column 0 is the width of "1" plus
// 10.
TEST_F(DropDownTest, ListGeometryFollowsRowsWidthAndScreen) {
    ASSERT_NE(editor, nullptr);
    TColumn* c = grid->Columns()->GetColumn(2);
    c->SetDropDownRows(4);
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(list()->height(), 4 * list()->ItemHeight() + 4);
    EXPECT_GT(c->DropdownWidth(), 0);  // measured on the first drop-down
    EXPECT_GE(list()->width(), c->DropdownWidth());
    EXPECT_GE(list()->width(), grid->ColWidths(2));
    EXPECT_EQ(list()->geometry().top(), editor->mapToGlobal(QPoint(0, editor->height())).y());
    const QFontMetrics fm(list()->font());
    EXPECT_EQ(list()->ColumnWidth(0), fm.horizontalAdvance("1") + 10);
    key(Qt::Key_Escape);

    // Near the bottom of the screen the list opens above the editor.
    const QRect screen = grid->screen()->availableGeometry();
    // The editor's lower edge in grid coordinates. Moving the grid so that edge sits 20 pixels
    // above the usable screen bottom leaves too little room below. The list then opens upward, its
    // bottom meeting the editor's top.
    const int editorBottom = editor->mapTo(grid.get(), QPoint(0, editor->height())).y();
    grid->move(grid->x(), screen.bottom() - editorBottom - 20);
    QApplication::processEvents();
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(list()->geometry().bottom() + 1, editor->mapToGlobal(QPoint(0, 0)).y());
}

// With LimitToList the editor is read-only. Typing "2" picks "2=gut" by its first character and
// writes "2" without opening the list. "9" matches no entry, so the cell stays "2". Leaving the
// row counts one user change.
TEST_F(DropDownTest, LimitToListChoosesByFirstLetterWithoutOpening) {
    grid->HideEditor();
    grid->Columns()->GetColumn(2)->SetLimitToList(true);
    key(Qt::Key_F2);
    editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isReadOnly());
    type("2");
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(grid->Cells(2, 1), "2");
    type("9");  // no entry: nothing changes
    EXPECT_EQ(grid->Cells(2, 1), "2");
    int changed = 0;
    grid->OnUserChanged = [&](QObject*) { ++changed; };
    key(Qt::Key_Down);
    EXPECT_EQ(changed, 1);
}

// The static Clock is replaced by a counter, so the 2000 ms search pause is tested without
// waiting; the clock is put back at the end. "3" selects row 2. 1999 ms later, "=B" extends the
// search to "3=B", which still matches "3=befriedigend" ignoring case. 2001 ms later, "5" starts a
// new search at row 4. "5x" matches nothing: FakeDialogs records a message and the selection
// stays.
TEST_F(DropDownTest, IncrementalSearchWithItsTimeout) {
    ASSERT_NE(editor, nullptr);
    FakeDialogs dialogs;
    qint64 now = 100000;
    auto savedClock = TDropListbox::Clock();
    TDropListbox::Clock() = [&now] { return now; };
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    type("3");
    EXPECT_EQ(list()->currentRow(), 2);
    now += 1999;
    type("=B");  // within 2000 ms: the search goes on ("3=b", case-insensitive)
    EXPECT_EQ(list()->SearchText(), "3=B");
    EXPECT_EQ(list()->currentRow(), 2);
    now += 2001;
    type("5");  // after the pause a new search starts
    EXPECT_EQ(list()->SearchText(), "5");
    EXPECT_EQ(list()->currentRow(), 4);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    type("x");
    EXPECT_EQ(dialogs.lastText(), "Einen Eintrag, der mit \"5x\" beginnt, gibt es nicht");
    EXPECT_EQ(list()->currentRow(), 4);
    key(Qt::Key_Return);
    EXPECT_EQ(grid->Cells(2, 1), "5");
    TDropListbox::Clock() = savedClock;
}

// SetItems returns the width the list needs: 0 for no list, otherwise the widest entry plus 10.
// Entries without "=" give one column and SelectedValue returns the whole entry, or "" when no row
// is current. "code=name" entries give two columns: column 0 is the widest code ("LAT") plus 10,
// column 1 takes the rest, and SelectedValue returns the code.
TEST(DropListbox, ItemsAndSelectedValue) {
    QWidget host;
    TDropListbox list(&host);
    EXPECT_EQ(list.SetItems(nullptr), 0);
    const QStringList one{"Mathematik", "Deutsch"};
    const QFontMetrics fm(list.font());
    EXPECT_EQ(list.SetItems(&one), fm.horizontalAdvance("Mathematik") + 10);
    EXPECT_EQ(list.ColumnCount(), 1);
    EXPECT_EQ(list.SelectedValue(), "");
    list.setCurrentRow(1);
    EXPECT_EQ(list.SelectedValue(), "Deutsch");
    const QStringList two{"E=Englisch", "LAT=Latein"};
    const int needed = list.SetItems(&two);
    EXPECT_EQ(list.ColumnCount(), 2);
    EXPECT_EQ(needed, fm.horizontalAdvance("LAT=Latein") + 10);
    EXPECT_EQ(list.ColumnWidth(0), fm.horizontalAdvance("LAT") + 10);
    EXPECT_EQ(list.ColumnWidth(1), needed - list.ColumnWidth(0));
    list.setCurrentRow(1);
    EXPECT_EQ(list.SelectedValue(), "LAT");
    // A column line width of 0 reads back as 1.
    list.SetColumnLineWidh(0);
    EXPECT_EQ(list.ColumnLineWidh(), 1);
}

// Popup menus belong to columns. A right click in column 1, which has no menu, opens nothing. One
// in column 2 opens its menu with the grid in the PopupComponent property.
TEST_F(GridTest, RightClickOpensTheColumnsMenuOnly) {
    fillRows(2);
    QMenu menu;
    menu.addAction("Eintrag");
    grid->Columns()->GetColumn(2)->SetPopupMenu(&menu);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->CellRect(1, 1).center());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->CellRect(2, 2).center());
    EXPECT_EQ(QApplication::activePopupWidget(), &menu);
    EXPECT_EQ(menu.property("PopupComponent").value<QObject*>(), grid.get());
    EXPECT_EQ(grid->Row(), 1);  // the right button does not move the cursor
    menu.close();
}

// GetIntValue accepts leading spaces and a sign, but gives 0 for decimals, exponents, text or an
// empty cell. GetNumValue reads German decimals and exponents ("1e3" gives 1000) and gives 0 for
// unreadable text. SetNumValue writes a decimal comma, and 0.1 + 0.2 appears as "0,3".
TEST_F(GridTest, TypedValueAccessors) {
    struct Case { QString text; int intValue; double numValue; };
    const Case cases[] = {
        {"42", 42, 42}, {" -7", -7, -7}, {"1,5", 0, 1.5}, {"abc", 0, 0}, {"", 0, 0}, {"1e3", 0, 1000},
    };
    for (const Case& c : cases) {
        grid->SetCells(1, 1, c.text);
        EXPECT_EQ(grid->GetIntValue(1, 1), c.intValue) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(grid->GetNumValue(1, 1), c.numValue) << c.text.toStdString();
    }
    grid->SetIntValue(1, 1, -12);
    EXPECT_EQ(grid->Cells(1, 1), "-12");
    grid->SetNumValue(1, 1, 0.1 + 0.2);
    EXPECT_EQ(grid->Cells(1, 1), "0,3");
    grid->SetNumValue(1, 1, 2.5);
    EXPECT_EQ(grid->Cells(1, 1), "2,5");
    // Version reads "2.0" and SetVersion leaves it unchanged.
    EXPECT_EQ(grid->Version(), "2.0");
    grid->SetVersion("3.0");
    EXPECT_EQ(grid->Version(), "2.0");
    grid->SetSelectedIndex(3);
    EXPECT_EQ(grid->SelectedIndex(), 3);
}

// Display masks format only texts the column's format can read. "1234,5" shows as "1.234,50",
// "-0,004" rounds to "0,00" without a sign, and "abc" is shown as is. The date mask writes weekday
// and month out in German, while the impossible "31.02.2015" is shown unchanged. After switching
// to cfString the date is shown as stored.
TEST_F(GridTest, DisplayMasksFormatOnlyReadableTexts) {
    TColumn* num = grid->Columns()->GetColumn(1);
    num->SetFormat(cfNumber);
    num->SetDisplayMask("#,##0.00");
    TColumn* date = grid->Columns()->GetColumn(2);
    date->SetFormat(cfDate);
    date->SetDisplayMask("dddd, d. mmmm yyyy");
    struct Case { int col; QString text; QString shown; };
    const Case cases[] = {
        {1, "1234,5", "1.234,50"}, {1, "-0,004", "0,00"}, {1, "abc", "abc"},
        {2, "01.02.2015", "Sonntag, 1. Februar 2015"}, {2, "31.02.2015", "31.02.2015"},
    };
    for (const Case& c : cases) EXPECT_EQ(grid->DisplayText(c.col, 1, c.text), c.shown) << c.text.toStdString();
    date->SetFormat(cfString);
    EXPECT_EQ(grid->DisplayText(2, 1, "01.02.2015"), "01.02.2015");
}

// FormatFloat takes positive;negative;zero sections and quoted literals: -2.25 in the negative
// section gives "(2,3)", and 0 gives "null". '0' pads ("007") and '#' drops the leading zero
// (",5"). FloatToStr uses E notation for 1e20 and 1e-6. FormatDateTime turns "/" into "." and
// reads "mm" after "hh", and "n", as minutes.
TEST(GridConversions, NumbersAndDates) {
    using namespace gridconv;
    EXPECT_EQ(FormatFloat("0.0;(0.0);'null'", -2.25), "(2,3)");
    EXPECT_EQ(FormatFloat("0.0;(0.0);'null'", 0), "null");
    EXPECT_EQ(FormatFloat("000", 7), "007");
    EXPECT_EQ(FormatFloat("#.##", 0.5), ",5");
    EXPECT_EQ(FormatFloat("0.## 'EUR'", 3), "3 EUR");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(-0.000001), "-1E-6");
    const QDateTime dt(QDate(2015, 3, 4), QTime(9, 5, 7));
    EXPECT_EQ(FormatDateTime("dd/mm/yy hh:mm:ss", dt), "04.03.15 09:05:07");
    EXPECT_EQ(FormatDateTime("d.m.yyyy h:n 'Uhr'", dt), "4.3.2015 9:5 Uhr");
    QDate d;
    // A date without a year takes the current year, and the two-digit year 15 becomes 2015. Empty
    // input, missing parts, day 32, month 13, letters and trailing text are all rejected.
    ASSERT_TRUE(TryStrToDate("4.3.", d));
    EXPECT_EQ(d, QDate(QDate::currentDate().year(), 3, 4));
    ASSERT_TRUE(TryStrToDate("4.3.15", d));
    EXPECT_EQ(d.year(), 2015);
    for (const char* bad : {"", "4", "4..2015", "32.1.2015", "4.13.2015", "a.3.2015", "4.3.2015x"})
        EXPECT_FALSE(TryStrToDate(bad, d)) << bad;
    // TryStrToInt allows leading spaces and "+", but rejects a trailing space and 3000000000,
    // which is outside the int range.
    int i = 0;
    EXPECT_TRUE(TryStrToInt("  +12", i));
    EXPECT_FALSE(TryStrToInt("12 ", i));
    EXPECT_FALSE(TryStrToInt("3000000000", i));
}

}  // namespace

namespace {

// A 30x40 grid in a 400x200 widget must scroll. Ctrl+End moves to (29,39) and both scroll bars
// move off 0. Fixed column 0 still starts at x 0 and title row 0 at y 0. MouseToCell maps (5,5) to
// fixed cell (0,0) and the centre of the last cell to (29,39).
TEST_F(GridTest, FixedCellsStayInPlaceWhileTheRestScrolls) {
    grid->resize(400, 200);
    grid->SetColCount(30);
    grid->SetRowCount(40);
    grid->SetColWidths(0, 110);
    for (int r = 1; r < 40; ++r) grid->SetCells(0, r, QStringLiteral("Schüler %1").arg(r));
    for (int c = 1; c < 30; ++c) grid->Columns()->GetColumn(c)->Title()->SetCaption(QStringLiteral("F%1").arg(c));
    for (int r = 1; r < 40; ++r)
        for (int c = 1; c < 30; ++c) grid->SetCells(c, r, QStringLiteral("%1/%2").arg(c).arg(r));
    grid->SetCurrentCell(1, 1);
    key(Qt::Key_End, Qt::ControlModifier);  // to the last cell
    EXPECT_EQ(grid->Col(), 29);
    EXPECT_EQ(grid->Row(), 39);
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(grid->CellRect(0, 39).left(), 0);
    EXPECT_EQ(grid->CellRect(29, 0).top(), 0);
    int c = -1, r = -1;
    grid->MouseToCell(5, 5, c, r);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(r, 0);
    const QRect last = grid->CellRect(29, 39);
    grid->MouseToCell(last.center().x(), last.center().y(), c, r);
    EXPECT_EQ(c, 29);
    EXPECT_EQ(r, 39);
    // Stores the grabbed image under the given name; no assertion reads it.
    testing_support::SaveScreenshot(grid->grab(), "grid_scrolled");
    // Back home: the first data cell is shown beside and below the fixed cells, not under them.
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_GE(grid->CellRect(1, 1).left(), grid->ColWidths(0));
    EXPECT_GE(grid->CellRect(1, 1).top(), grid->RowHeights(0));
    // Going left from a data cell partly under the fixed column scrolls it out.
    grid->horizontalScrollBar()->setValue(30);
    grid->SetCurrentCell(2, 1);
    key(Qt::Key_Left);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_GE(grid->CellRect(1, 1).left(), grid->ColWidths(0));
}

}  // namespace

namespace {

// Return opens the editor, and a second Return closes it and commits "2,50" as "2,5". With
// goAlwaysShowEditor, selecting a cell opens the editor in that row. There Return toggles the
// selection: first all of "abc", then none, with the caret at 3. Up moves the editor along to row
// 1.
TEST_F(GridTest, EnterOpensAndClosesTheEditorOrTogglesTheSelection) {
    fillRows(2);
    grid->Columns()->GetColumn(1)->SetFormat(cfNumber);
    grid->SetCurrentCell(1, 1);
    key(Qt::Key_Return);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    type("2,50");
    key(Qt::Key_Return);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->Cells(1, 1), "2,5");  // closing commits

    grid->SetOptions(grid->Options() | goAlwaysShowEditor);
    grid->SetCurrentCell(1, 2);
    QApplication::processEvents();
    TDataGridInplaceEdit* e = grid->InplaceEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Row(), 2);
    type("abc");
    key(Qt::Key_Return);
    EXPECT_EQ(e->selectedText(), "abc");
    key(Qt::Key_Return);
    EXPECT_EQ(e->selectedText(), "");
    EXPECT_EQ(e->cursorPosition(), 3);
    key(Qt::Key_Up);  // the editor follows the cursor
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->Row(), 1);
}

// DrawItem fills each column with the colour OnNewcolor gives it: white for column 0, red for
// column 1. The 2-pixel blue column line sits just left of column 0's right edge, so pixel w0-2 is
// blue and w0-4 is still white. The loop looks for any non-white pixel left of the line, which
// shows the "1" was drawn over the white fill.
TEST(DropListbox, OwnerColoursEachColumnAndKeepsTheFirstColumnsText) {
    QWidget host;
    TDropListbox list(&host);
    const QStringList entries{"1=sehr gut"};
    list.resize(200, 40);
    list.SetItems(&entries);
    list.OnNewcolor = [](int, int column) { return column == 1 ? QColor(Qt::red) : QColor(Qt::white); };
    list.SetColumnLineColor(Qt::blue);
    list.SetColumnLineWidh(2);
    QImage img(200, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        list.DrawItem(&p, 0, QRect(0, 0, 200, 20), false);
    }
    const int w0 = list.ColumnWidth(0);
    EXPECT_EQ(img.pixelColor(w0 + 30, 1), QColor(Qt::red));     // second column in its colour
    EXPECT_EQ(img.pixelColor(w0 - 2, 10), QColor(Qt::blue));    // the column line
    EXPECT_EQ(img.pixelColor(w0 - 4, 10), QColor(Qt::white));   // the first column stays white
    bool ink = false;  // and the "1" is still drawn in it
    for (int x = 0; x < w0 - 4; ++x)
        for (int y = 0; y < 20; ++y) ink |= img.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(ink);
}

// SetBGImage tiles the 4x4 image from the viewport's (0,0): a pixel is magenta when x%4 < 2 and
// y%4 < 2, otherwise green. For example (301,9) gives remainders 1,1 and is magenta, while
// (302,10) gives 2,2 and is green. The sample points lie beyond the last column or below the last
// row. A further point inside cell (1,2) shows the tiling behind cells as well.
TEST_F(GridTest, BackgroundPictureIsTiledFromTheTopLeftCorner) {
    grid->SetRowCount(3);
    grid->SetColCount(2);
    QPixmap tile(4, 4);
    tile.fill(Qt::green);
    {
        QPainter p(&tile);
        p.fillRect(0, 0, 2, 2, Qt::magenta);
    }
    grid->SetBGImage(tile);
    ASSERT_TRUE(grid->BGImageActive());
    const QImage img = grid->viewport()->grab().toImage();
    // Beyond the last column and below the last row, anchored at (0, 0).
    for (const QPoint pt : {QPoint(300, 8), QPoint(301, 9), QPoint(302, 10), QPoint(40, 200), QPoint(42, 200)}) {
        const bool magenta = (pt.x() % 4) < 2 && (pt.y() % 4) < 2;
        EXPECT_EQ(img.pixelColor(pt), magenta ? QColor(Qt::magenta) : QColor(Qt::green)) << pt.x() << "," << pt.y();
    }
    // Behind a data cell's text as well.
    const QPoint inCell = grid->CellRect(1, 2).bottomRight() - QPoint(1, 1);
    const bool magenta = (inCell.x() % 4) < 2 && (inCell.y() % 4) < 2;
    EXPECT_EQ(img.pixelColor(inCell), magenta ? QColor(Qt::magenta) : QColor(Qt::green));
}

}  // namespace

namespace {

// The drag from row 1 to row 3 asks OnSelectCell, which refuses, so the cursor stays in row 1.
TEST_F(GridTest, DraggingTheMouseDoesNotMoveTheCursorPastTheOwner) {
    fillRows(3);
    grid->SetCurrentCell(1, 1);
    int asked = 0;
    grid->OnSelectCell = [&](TkvDataGrid*, int, int, bool& can) { ++asked; can = false; };
    const QPoint from = grid->CellRect(1, 1).center(), to = grid->CellRect(1, 3).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    // The move carries LeftButton in its buttons state, as during a drag, and is sent straight to
    // the viewport between press and release.
    QMouseEvent move(QEvent::MouseMove, to, grid->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(grid->Row(), 1);
    // Typed text without editing does not search the cells either.
    grid->OnSelectCell = nullptr;
    // With editing switched off, typing "r3" neither opens an editor nor jumps to a row whose text
    // starts with it.
    grid->SetOptions(grid->Options() & ~goEditing);
    type("r3");
    EXPECT_EQ(grid->Row(), 1);
}

}  // namespace

namespace {

// An EConvertError thrown by OnSelectCell is caught: its message is shown through the dialogs and
// the cursor does not move. An EAbort from BeforeInsert stops the append (RowCount stays 4)
// without showing anything, so the dialog count stays 1.
TEST_F(GridTest, AFailingOwnerHandlerShowsItsMessageAndEndsTheAction) {
    FakeDialogs dialogs;
    fillRows(3);
    grid->SetCurrentCell(1, 1);
    grid->OnSelectCell = [](TkvDataGrid*, int, int, bool&) { throw EConvertError("Unzulässige Note!"); };
    key(Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(dialogs.lastText(), "Unzulässige Note!");
    grid->OnSelectCell = nullptr;
    grid->SetDataGridOptions(dgoAppendRow);
    grid->SetCurrentCell(1, 3);
    grid->BeforeInsert = [](QObject*) { throw EAbort("still"); };
    key(Qt::Key_Down);
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

}  // namespace

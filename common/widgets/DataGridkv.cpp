/*
 * A QTableWidget that keeps a string-grid interface (Cells, Objects, column widths, fixed rows and
 * columns, option flags) over either its own items or an external model set by SetCellModel. A
 * TDataGridColumns list is kept as long as the table's columns by SizeChanged and the model's
 * column signals; FLayoutLock keeps these paths from reentering each other. Editing runs through
 * the delegate and the TDataGridInplaceEdit held in FEditor. Unbound, the editor writes every
 * keystroke and HideEditor closes it. Bound, CommitEditor checks the typed text with
 * OnValidateEntry, writes it once and closes, and SelectCell refuses the move while that check
 * fails. Row and column changes apply only to unbound grids and reload the editor afterwards.
 */
#include "DataGridkv.h"

#include "DataGridDelegate.h"
#include "GridConversions.h"
#include "Guards.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

using namespace gridconv;

TkvDataGrid::TkvDataGrid(QWidget* parent) : QTableWidget(parent) {
    // The lock makes the column-signal handlers and SizeChanged return at once until the columns
    // list exists; it drops to 0 before SizeChanged syncs them.
    FLayoutLock = 2;
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new TkvGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FFixedColor = palette().color(QPalette::Button);
    setColumnCount(5);
    setRowCount(5);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing);
    CreateColumns();
    FLayoutLock = 0;
    SizeChanged();
    // These handlers cover column changes made without the lock, such as direct setColumnCount
    // calls.
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (FLayoutLock > 0 || FDestroying) return;
        ++FLayoutLock;
        for (int i = first; i <= last; ++i) {
            // Inserting at 2 into 5 columns: Add makes 6 entries, then Move(5, 2) puts the new one
            // at index 2.
            TColumn* c = FColumns->Add();  // appended, then moved to its place
            FColumns->Move(FColumns->Count() - 1, qMin(i, FColumns->Count() - 1));
            (void)c;
        }
        --FLayoutLock;
        SizeChanged();
    });
    connect(model(), &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (FLayoutLock > 0 || FDestroying) return;
        ++FLayoutLock;
        // Removing from the last index down keeps the lower indices valid: removing 1 to 3 deletes
        // 3, then 2, then 1.
        for (int i = last; i >= first; --i)
            if (i < FColumns->Count()) FColumns->Delete(i);
        --FLayoutLock;
        SizeChanged();
    });
    setMouseTracking(true);
    viewport()->setMouseTracking(true);  // sizing cursor and the owners' hints
    setFocusPolicy(Qt::StrongFocus);
    SetCurrentCell(FFixedCols, FFixedRows);
}

TkvDataGrid::~TkvDataGrid() {
    // These flags stop the model handlers and editor callbacks during destruction.
    FDestroying = true;
    FLayoutLock = 2;
    // The editor dies with the viewport, after this body: it must not reach back.
    if (FEditor) FEditor->FGrid = nullptr;
    disconnect(model(), nullptr, this, nullptr);
    FColumns.reset();
}

void TkvDataGrid::CreateColumns() { FColumns = std::make_unique<TDataGridColumns>(this); }

TDataGridInplaceEdit* TkvDataGrid::CreateEditor(QWidget* parent) { return new TDataGridInplaceEdit(this, parent); }

void TkvDataGrid::SizeChanged() {
    // The list is trimmed or padded to columnCount: 7 entries over 5 columns delete index 6, then
    // 5.
    if (FLayoutLock > 0 || !FColumns) return;
    ++FLayoutLock;
    while (FColumns->Count() > columnCount()) FColumns->Delete(FColumns->Count() - 1);
    while (FColumns->Count() < columnCount()) FColumns->Add();
    --FLayoutLock;
}

void TkvDataGrid::SetColCountGuarded(int value) {
    // Any lock held, even another guarded call, makes this a no-op; while it runs, the
    // column-signal handlers leave FColumns alone.
    if (FLayoutLock != 0) return;
    ++FLayoutLock;
    setColumnCount(value);
    --FLayoutLock;
}

void TkvDataGrid::RemoveColumnGuarded(int index) {
    if (FLayoutLock != 0) return;
    ++FLayoutLock;
    removeColumn(index);
    --FLayoutLock;
}

// Unguarded, so the column-signal handlers adjust FColumns; a negative count becomes 0.
void TkvDataGrid::SetColCount(int value) { setColumnCount(qMax(0, value)); }

void TkvDataGrid::SetRowCount(int value) {
    setRowCount(qMax(0, value));
    // A grid grown from empty gets its cursor on the first non-fixed cell.
    if (!currentIndex().isValid() && RowCount() > FFixedRows && ColCount() > FFixedCols)
        SetCurrentCell(FFixedCols, FFixedRows);
}

void TkvDataGrid::SetFixedCols(int value) {
    FFixedCols = qMax(0, value);
    // A cursor inside the fixed columns moves to the first non-fixed one.
    if (Col() < FFixedCols && ColCount() > FFixedCols) SetCurrentCell(FFixedCols, Row());
    viewport()->update();
}

void TkvDataGrid::SetFixedRows(int value) {
    FFixedRows = qMax(0, value);
    if (Row() < FFixedRows && RowCount() > FFixedRows) SetCurrentCell(Col(), FFixedRows);
    viewport()->update();
}

QModelIndex TkvDataGrid::cellIndex(int ACol, int ARow) const {
    // Unbound, this is an invalid index, and every bound path checks FCellModel before using it.
    return FCellModel ? FCellModel->index(ARow, ACol) : QModelIndex();
}

QString TkvDataGrid::Cells(int ACol, int ARow) const {
    // Bound cells read the model's display text; an unbound cell without an item reads empty.
    if (FCellModel) return cellIndex(ACol, ARow).data(Qt::DisplayRole).toString();
    const QTableWidgetItem* it = item(ARow, ACol);
    return it ? it->text() : QString();
}

void TkvDataGrid::SetCells(int ACol, int ARow, const QString& value) {
    // Out-of-range cells are ignored silently.
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
    if (FCellModel) {
        if (const QModelIndex i = cellIndex(ACol, ARow); i.isValid()) FCellModel->setData(i, value, Qt::EditRole);
        return;
    }
    if (QTableWidgetItem* it = item(ARow, ACol)) {
        it->setText(value);
    } else if (!value.isEmpty()) {
        // Empty text on a cell without an item creates no item.
        setItem(ARow, ACol, new QTableWidgetItem(value));
    }
}

QVariant TkvDataGrid::Objects(int ACol, int ARow) const {
    if (FCellModel) return cellIndex(ACol, ARow).data(Qt::UserRole);
    const QTableWidgetItem* it = item(ARow, ACol);
    return it ? it->data(Qt::UserRole) : QVariant();
}

bool TkvDataGrid::CellEditable(int ACol, int ARow) const {
    // The model's editable flag is checked first, then the owner's OnCanEditCell.
    if (FCellModel && !(FCellModel->flags(cellIndex(ACol, ARow)) & Qt::ItemIsEditable)) return false;
    return !OnCanEditCell || OnCanEditCell(const_cast<TkvDataGrid*>(this), ACol, ARow);
}

void TkvDataGrid::SetCellModel(QAbstractItemModel* model) {
    // Connections to an earlier model are dropped first; a null model unbinds and keeps whatever
    // items the table holds.
    for (const QMetaObject::Connection& c : std::as_const(FCellModelConnections)) disconnect(c);
    FCellModelConnections.clear();
    FCellModel = model;
    if (!model) return;
    // Bound cells read from the model, so the table's own items are cleared.
    clearContents();
    auto resized = [this] { followCellModelSize(); };
    // All size signals lead to followCellModelSize, and a destroyed model empties the connection
    // list.
    FCellModelConnections << connect(model, &QAbstractItemModel::modelReset, this, resized)
                          << connect(model, &QAbstractItemModel::rowsInserted, this, resized)
                          << connect(model, &QAbstractItemModel::rowsRemoved, this, resized)
                          << connect(model, &QAbstractItemModel::columnsInserted, this, resized)
                          << connect(model, &QAbstractItemModel::columnsRemoved, this, resized)
                          << connect(model, &QAbstractItemModel::dataChanged, this, &TkvDataGrid::cellModelChanged)
                          << connect(model, &QObject::destroyed, this, [this] { FCellModelConnections.clear(); });
    followCellModelSize();
}

void TkvDataGrid::followCellModelSize() {
    if (!FCellModel) return;
    // The grid's counts follow the model's, through the unguarded setters so FColumns follows too.
    if (ColCount() != FCellModel->columnCount()) SetColCount(FCellModel->columnCount());
    if (RowCount() != FCellModel->rowCount()) SetRowCount(FCellModel->rowCount());
    viewport()->update();
}

// The editor is reloaded only when its cell lies in the changed range and its text differs, so
// changes elsewhere leave typing alone.
void TkvDataGrid::cellModelChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // Text changed under the open editor (a take-back, a hand-over from another
    // window): the editor shows what the cell holds now.
    if (FEditor && FEditor->Col() >= 0 && FEditor->Col() >= topLeft.column() && FEditor->Col() <= bottomRight.column() &&
        FEditor->Row() >= topLeft.row() && FEditor->Row() <= bottomRight.row() &&
        FEditor->text() != Cells(FEditor->Col(), FEditor->Row()))
        InvalidateEditor();
    viewport()->update();
}

void TkvDataGrid::SetObjects(int ACol, int ARow, const QVariant& value) {
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
    if (FCellModel) {
        if (const QModelIndex i = cellIndex(ACol, ARow); i.isValid()) FCellModel->setData(i, value, Qt::UserRole);
        return;
    }
    QTableWidgetItem* it = item(ARow, ACol);
    if (!it) {
        // An invalid value for a cell without an item creates nothing.
        if (!value.isValid()) return;
        it = new QTableWidgetItem();
        setItem(ARow, ACol, it);
    }
    it->setData(Qt::UserRole, value);
}

// A hidden column reports -1; SetColWidths with a negative value hides it and keeps the old width
// for later.
int TkvDataGrid::ColWidths(int ACol) const { return isColumnHidden(ACol) ? -1 : columnWidth(ACol); }

void TkvDataGrid::SetColWidths(int ACol, int value) {
    if (value < 0) {
        setColumnHidden(ACol, true);
    } else {
        setColumnHidden(ACol, false);
        setColumnWidth(ACol, value);
    }
}

int TkvDataGrid::RowHeights(int ARow) const { return isRowHidden(ARow) ? -1 : rowHeight(ARow); }

void TkvDataGrid::SetRowHeights(int ARow, int value) {
    if (value < 0) {
        setRowHidden(ARow, true);
    } else {
        setRowHidden(ARow, false);
        setRowHeight(ARow, value);
    }
}

void TkvDataGrid::SetDefaultColWidth(int value) {
    FDefaultColWidth = qMax(0, value);
    horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
    // Every visible column takes the new default; hidden ones keep their width.
    for (int c = 0; c < ColCount(); ++c)
        if (!isColumnHidden(c)) setColumnWidth(c, FDefaultColWidth);
}

void TkvDataGrid::SetDefaultRowHeight(int value) {
    FDefaultRowHeight = qMax(0, value);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    for (int r = 0; r < RowCount(); ++r)
        if (!isRowHidden(r)) setRowHeight(r, FDefaultRowHeight);
}

// Without a current index the cursor counts as the first non-fixed column, likewise the row below.
int TkvDataGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : FFixedCols; }
int TkvDataGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() : FFixedRows; }
void TkvDataGrid::SetCol(int value) { SetCurrentCell(value, Row()); }
void TkvDataGrid::SetRow(int value) { SetCurrentCell(Col(), value); }

void TkvDataGrid::SetCurrentCell(int ACol, int ARow) {
    const QModelIndex idx = model()->index(ARow, ACol);
    // An index outside the table leaves the cursor where it is.
    if (!idx.isValid()) return;
    setCurrentIndex(idx);
}

void TkvDataGrid::SetOptions(TGridOptions value) {
    FOptions = value;
    // Qt has one switch for all lines, so either line flag shows the whole grid.
    setShowGrid(value & (goVertLine | goHorzLine));
    setSelectionBehavior(value & goRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(value & goRangeSelect ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
    setTabKeyNavigation(value & goTabs);
    // Turning editing off closes an open editor.
    if (!(value & goEditing) && FEditor) HideEditor();
    UpdateEditTriggers();
    if (FColumns) FColumns->Update(nullptr);
}

void TkvDataGrid::UpdateEditTriggers() {
    if (!(FOptions & goEditing)) {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        return;
    }
    EditTriggers t = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;
    // goAlwaysShowEditor opens the editor on every cursor move.
    if (FOptions & goAlwaysShowEditor) t |= QAbstractItemView::CurrentChanged;
    setEditTriggers(t);
}

QColor TkvDataGrid::Color() const { return viewport()->palette().color(QPalette::Base); }

void TkvDataGrid::SetColor(const QColor& value) {
    QPalette p = palette();
    p.setColor(QPalette::Base, value);
    setPalette(p);
    viewport()->update();
}

void TkvDataGrid::SetFixedColor(const QColor& value) {
    FFixedColor = value;
    viewport()->update();
}

void TkvDataGrid::SetEditorMode(bool value) {
    if (value) ShowEditor();
    else HideEditor();
}

void TkvDataGrid::SetRowCountMin(int value) {
    FRowCountMin = qMax(0, value);
    if (RowCount() < FRowCountMin) SetRowCount(FRowCountMin);
    RowCountMinChanged();
}

void TkvDataGrid::SetBGImage(const QPixmap& value) {
    FBGImage = value;
    viewport()->update();
}

bool TkvDataGrid::SelectCell(int ACol, int ARow) {
    // Bound: leaving a cell ends its entry; a refused one keeps the cursor there.
    if (FCellModel && FEditor && !CommitEditor(true)) return false;
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
    return can;
}

QString TkvDataGrid::GetEditMask(int ACol, int ARow) {
    // The column's mask comes first, and the owner's OnGetEditMask may replace it.
    QString mask = ACol >= 0 && ACol < FColumns->Count() ? FColumns->GetColumn(ACol)->EditMask() : QString();
    if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, mask);
    return mask;
}

QString TkvDataGrid::GetEditText(int ACol, int ARow) {
    QString text = Cells(ACol, ARow);
    if (OnGetEditText) OnGetEditText(this, ACol, ARow, text);
    return text;
}

void TkvDataGrid::SetEditText(int ACol, int ARow, const QString& Value) {
    SetCells(ACol, ARow, Value);
    // The model's rules may keep another text than was typed, even the one the cell had.
    if (FCellModel && Cells(ACol, ARow) != Value) InvalidateEditor();
    if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

bool TkvDataGrid::CanEditModify() const {
    if (!(FOptions & goEditing)) return false;
    const int c = Col();
    // Changing a cell needs goEditing, a writable column and an editable cell.
    return !(c >= 0 && c < FColumns->Count() && FColumns->GetColumn(c)->ReadOnly()) && CellEditable(c, Row());
}

void TkvDataGrid::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

void TkvDataGrid::HideEditor() {
    TDataGridInplaceEdit* e = FEditor;
    if (!e) return;
    // Bound, closing goes through the check, so a refused entry keeps the editor open.
    if (FCellModel) {
        CommitEditor(true);
        return;
    }
    // FEditor is cleared first, so a HideEditor from inside OnUserChanged returns at once.
    FEditor = nullptr;
    e->UpdateCellValue();
    commitData(e);
    closeEditor(e, QAbstractItemDelegate::NoHint);
}

bool TkvDataGrid::EditorPending() const {
    // Pending means the editor's text differs from what the cell holds.
    return FEditor && FEditor->Col() >= 0 && FEditor->text() != Cells(FEditor->Col(), FEditor->Row());
}

bool TkvDataGrid::CommitEditor(bool aMessages) {
    TDataGridInplaceEdit* e = FEditor;
    if (!e) return true;
    if (!FCellModel) {
        HideEditor();
        return true;
    }
    // An open list is accepted first, so its choice counts as the typed text.
    if (e->ListVisible()) e->CloseUp(true);
    const int c = e->Col(), r = e->Row();
    const QString typed = e->text();
    if (c >= 0 && typed != Cells(c, r)) {
        bool accepted = true;
        if (OnValidateEntry) {
            // While the owner's check runs, FOwnerCalls is above 0, and EditorFocusLeft ignores
            // focus loss, such as to a message box.
            const TOwnerCall call(FOwnerCalls);
            accepted = OnValidateEntry(this, c, r, typed, aMessages);
        }
        if (!accepted) {
            // The typed text stays for correction, and the keys that follow reach it.
            if (FEditor == e) {
                // The window is brought back to the front so the editor can actually get the
                // focus.
                if (QWidget* w = window(); w && !w->isActiveWindow()) w->activateWindow();
                e->setFocus(Qt::OtherFocusReason);
                e->selectAll();
            }
            return false;
        }
        // The check may close or replace the editor itself; then nothing is written here.
        if (FEditor != e) return true;  // the check ended the editing itself
        SetEditText(c, r, typed);
    }
    if (FEditor != e) return true;
    FEditor = nullptr;
    const bool hadFocus = e->hasFocus();
    closeEditor(e, QAbstractItemDelegate::NoHint);
    // Focus goes back to the grid only if the editor had it, so the keys that follow still reach
    // the table.
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    return true;
}

void TkvDataGrid::RevertEditor() {
    TDataGridInplaceEdit* e = FEditor;
    if (!e) return;
    FEditor = nullptr;
    const bool hadFocus = e->hasFocus();
    // RevertModelCache closes without writing, so the cell keeps the model's value.
    closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    if (hadFocus) setFocus(Qt::OtherFocusReason);
}

void TkvDataGrid::EditorTextChanged(TDataGridInplaceEdit* editor) {
    if (!OnEditorTextChanged || editor->Col() < 0) return;
    QString text = editor->text();
    {
        const TOwnerCall call(FOwnerCalls);
        OnEditorTextChanged(this, editor->Col(), editor->Row(), text);
    }
    // Nothing happens when the handler kept the text or the editor has closed meanwhile. If the
    // handler turns "abc" into "ABC", the editor shows ABC, all selected.
    if (FEditor != editor || text == editor->text()) return;
    editor->setText(text);
    editor->selectAll();
    if (!editor->hasFocus()) editor->setFocus(Qt::OtherFocusReason);
}

void TkvDataGrid::EditorFocusLeft(TDataGridInplaceEdit* editor, Qt::FocusReason reason) {
    // A message box of the owner's check takes the focus: that is no end of the entry.
    if (FEditor != editor || reason == Qt::PopupFocusReason || FOwnerCalls > 0) return;
    // Popups and the owner's own calls returned above.
    if (reason == Qt::ActiveWindowFocusReason) {
        // Another window in front (a message, the pupil window): an entry that
        // passes its check is in the table while the editor stays; one that does
        // not waits for its cell to be left.
        if (EditorPending() && (!OnValidateEntry || OnValidateEntry(this, editor->Col(), editor->Row(), editor->text(), false)))
            SetEditText(editor->Col(), editor->Row(), editor->text());
        return;
    }
    // Into the grid: the grid's own move commits. Elsewhere in the window: commit now.
    QWidget* to = QApplication::focusWidget();
    // No commit when focus went nowhere, into the grid, or to another window.
    if (!to || to == this || isAncestorOf(to) || to->window() != window()) return;
    CommitEditor(true);
}

void TkvDataGrid::ShowEditor() {
    if (!(FOptions & goEditing)) return;
    const QModelIndex idx = currentIndex();
    if (idx.isValid()) edit(idx, QAbstractItemView::AllEditTriggers, nullptr);
}

void TkvDataGrid::InvalidateEditor() {
    if (FEditor && FEditor->Col() >= 0) {
        const QModelIndex idx = currentIndex();
        if (idx.isValid()) FEditor->UpdateContents(idx.column(), idx.row());
    }
}

void TkvDataGrid::UnregisterEditor(TDataGridInplaceEdit* editor) {
    if (FEditor == editor) FEditor = nullptr;
}

bool TkvDataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!index.isValid() || !(FOptions & goEditing)) return false;
    // Fixed rows and columns never open an editor.
    if (index.row() < FFixedRows || index.column() < FFixedCols) return false;
    bool opened = false;
    RunAction([&] { opened = QTableWidget::edit(index, trigger, event); });
    // A click on the current cell waits a double-click time before it opens the
    // editor, and the view refuses every other way in meanwhile: a key pressed
    // then would be lost. Opening as a double click does ends that wait.
    if (!opened && (trigger == AnyKeyPressed || trigger == EditKeyPressed) && (editTriggers() & trigger) &&
        (editTriggers() & DoubleClicked) && state() != EditingState && !FEditor) {
        RunAction([&] { opened = QTableWidget::edit(index, DoubleClicked, nullptr); });
        // The original key is sent again to the new editor, so the first typed character is kept.
        if (opened && FEditor && trigger == AnyKeyPressed && event) QCoreApplication::sendEvent(FEditor, event);
    }
    if (opened && FMinEditorWidth > 0) updateEditorGeometries();
    return opened;
}

void TkvDataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // FEditor is cleared on every close path, Qt's own included.
    if (editor == FEditor) FEditor = nullptr;
    QTableWidget::closeEditor(editor, hint);
}

void TkvDataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Bound, the move was asked first (SelectCell), which commits; a move made by
    // code takes an entry only when it passes its check (the delegate's commit).
    if (FEditor && previous.isValid() && !FCellModel) RunAction([&] { FEditor->UpdateCellValue(); });
    QTableWidget::currentChanged(current, previous);
}

void TkvDataGrid::AppendRow() {
    if (FCellModel) return;  // the model's rows and columns
    if (BeforeInsert) BeforeInsert(this);
    setRowCount(RowCount() + 1);
    const int r = RowCount() - 1;
    // Only the new row's strip is repainted.
    viewport()->update(QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r)));
    SelectCell(Col(), r);
}

void TkvDataGrid::InsertRow(int ARow) {
    if (FCellModel) return;  // the model's rows and columns
    if (BeforeInsert) BeforeInsert(this);
    // The row is clamped: 99 in a 10-row grid inserts at 10, the end.
    ARow = qBound(0, ARow, RowCount());
    const int row = Row(), col = Col();
    insertRow(ARow);
    setRowHeight(ARow, FDefaultRowHeight);
    // The cursor keeps its row number: it stands on the new empty row.
    SetCurrentCell(col, row);
    InvalidateEditor();
}

void TkvDataGrid::DeleteRow(int ARow) {
    if (FCellModel) return;  // the model's rows and columns
    if (BeforeDelete) BeforeDelete(this);
    if (ARow < FFixedRows || ARow >= RowCount()) return;  // fixed rows stay
    const int row = Row(), col = Col();
    // The last non-fixed row, or a grid at its minimum row count, is emptied instead of removed;
    // with 1 fixed row and 2 rows, row 1 is cleared.
    if (RowCount() - FFixedRows <= 1 || (FRowCountMin > 0 && RowCount() <= FRowCountMin)) {
        for (int c = FFixedCols; c < ColCount(); ++c) delete takeItem(ARow, c);
    } else {
        removeRow(ARow);
        // The cursor keeps its row number where that row still exists.
        SetCurrentCell(col, qMin(row, RowCount() - 1));
    }
    InvalidateEditor();
}

void TkvDataGrid::ExchangeRows(int aRow1, int aRow2) {
    if (FCellModel) return;  // the model's rows and columns
    if (aRow1 == aRow2 || aRow1 < 0 || aRow2 < 0 || aRow1 >= RowCount() || aRow2 >= RowCount()) return;
    for (int c = 0; c < ColCount(); ++c) {
        // Both items are taken before either is set, so neither is overwritten; an empty cell
        // leaves the other row's cell empty.
        QTableWidgetItem* a = takeItem(aRow1, c);
        QTableWidgetItem* b = takeItem(aRow2, c);
        if (b) setItem(aRow1, c, b);
        if (a) setItem(aRow2, c, a);
    }
    InvalidateEditor();
}

void TkvDataGrid::MoveColumn(int FromIndex, int ToIndex) {
    if (FCellModel) return;  // the model's rows and columns
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= ColCount() || ToIndex >= ColCount()) return;
    ColumnMoved(FromIndex, ToIndex);
}

void TkvDataGrid::ColumnMoved(int FromIndex, int ToIndex) {
    // The column entries move only when both indexes exist in the list.
    if (FromIndex < FColumns->Count() && ToIndex < FColumns->Count()) FColumns->Move(FromIndex, ToIndex);
    const int rows = RowCount();
    const int step = FromIndex < ToIndex ? 1 : -1;
    const int movedWidth = columnWidth(FromIndex);
    const bool movedHidden = isColumnHidden(FromIndex);
    std::vector<QTableWidgetItem*> moved(size_t(rows), nullptr);
    for (int r = 0; r < rows; ++r) moved[size_t(r)] = takeItem(r, FromIndex);
    // Moving 1 to 3: column 1's items are kept aside, columns 2 and 3 shift to 1 and 2, and the
    // kept ones land in 3, widths and hidden state included.
    for (int c = FromIndex; c != ToIndex; c += step) {
        for (int r = 0; r < rows; ++r)
            if (QTableWidgetItem* it = takeItem(r, c + step)) setItem(r, c, it);
        setColumnHidden(c, isColumnHidden(c + step));
        setColumnWidth(c, columnWidth(c + step));
    }
    for (int r = 0; r < rows; ++r)
        if (moved[size_t(r)]) setItem(r, ToIndex, moved[size_t(r)]);
    setColumnWidth(ToIndex, movedWidth);
    setColumnHidden(ToIndex, movedHidden);
    viewport()->update();
    InvalidateEditor();
}

QString TkvDataGrid::GetIntCell(int aIntCol, int aRow) const {
    // The internal column number is mapped to its current index; an unknown one reads empty, and
    // SetIntCell below ignores it.
    const int c = FColumns->GetColIndex(aIntCol);
    return c < 0 ? QString() : Cells(c, aRow);
}

void TkvDataGrid::SetIntCell(int aIntCol, int aRow, const QString& Value) {
    const int c = FColumns->GetColIndex(aIntCol);
    if (c >= 0) SetCells(c, aRow, Value);
}

int TkvDataGrid::GetIntValue(int ACol, int ARow) const {
    int v = 0;
    // The text is trimmed before parsing, so " 42 " gives 42, while "4x" gives 0.
    return TryStrToInt(Cells(ACol, ARow).trimmed(), v) ? v : 0;
}

void TkvDataGrid::SetIntValue(int ACol, int ARow, int Value) { SetCells(ACol, ARow, QString::number(Value)); }

double TkvDataGrid::GetNumValue(int ACol, int ARow) const {
    double v = 0;
    // No trimming here, and text that does not parse gives 0.
    return TryStrToFloat(Cells(ACol, ARow), v) ? v : 0;
}

void TkvDataGrid::SetNumValue(int ACol, int ARow, double Value) { SetCells(ACol, ARow, FloatToStr(Value)); }

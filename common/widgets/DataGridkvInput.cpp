// Keyboard and mouse handling of the grid.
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

// Tab appends only on the last cell of the last row and only without Shift. Down appends on the
// last row unless Alt is held. Insert and Delete need Ctrl. Each case also needs its dgo option
// set.
bool TkvDataGrid::IsRowKey(int key, Qt::KeyboardModifiers mods) const {
    const bool lastRow = Row() == RowCount() - 1;
    switch (key) {
    case Qt::Key_Tab:
        return (FDataGridOptions & dgoAppendRow) && !(mods & Qt::ShiftModifier) && lastRow && Col() == ColCount() - 1;
    case Qt::Key_Down: return (FDataGridOptions & dgoAppendRow) && lastRow && !(mods & Qt::AltModifier);
    case Qt::Key_Insert: return (FDataGridOptions & dgoInsertRow) && (mods & Qt::ControlModifier);
    case Qt::Key_Delete: return (FDataGridOptions & dgoDeleteRow) && (mods & Qt::ControlModifier);
    default: return false;
    }
}

// Handles a key in a set order. The owner's OnKeyDown runs first, then row commands, then the
// Enter editor toggle, then Ctrl+Tab, then plain Tab when the grid does not keep tabs, and finally
// the view's own handling.
void TkvDataGrid::KeyDown(QKeyEvent* e) {
    int key = e->key();
    if (OnKeyDown) {
        OnKeyDown(this, key, e->modifiers());
        // A key of 0 after the owner's handler ends the handling here.
        if (key == 0) return;
    }
    if (IsRowKey(key, e->modifiers())) {
        switch (key) {
        case Qt::Key_Tab:
        // After appending, Tab and Down do not return. They still pass through the checks below as
        // an ordinary key would. Insert and Delete end the handling here.
        case Qt::Key_Down: AppendRow(); break;
        case Qt::Key_Insert: InsertRow(Row()); return;
        case Qt::Key_Delete: DeleteRow(Row()); return;
        }
    }
    // Enter toggles the editor only when editing is allowed and the editor is not meant to stay
    // open.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (FOptions & goEditing) && !(FOptions & goAlwaysShowEditor)) {
        if (FEditor) HideEditor();
        else ShowEditor();
        return;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Tab leaves a grid that keeps Tab for its cells; elsewhere it is the
        // container's (a page control switches its pages).
        if (!(FOptions & goTabs)) {
            e->ignore();
            return;
        }
        // Focus leaves only if the open editor commits. A refused commit keeps the focus in the
        // grid.
        if (FEditor && !CommitEditor(true)) return;
        // The view's own focusNextPrevChild would move between cells.
        QWidget::focusNextPrevChild(key == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(FOptions & goTabs)) {
        if (FEditor) HideEditor();
        focusNextPrevChild(key == Qt::Key_Tab);
        return;
    }
    QTableWidget::keyPressEvent(e);
}

// The owner sees the character first. A Return or Newline character is then consumed by setting
// Key to a null QChar, after any open editor is hidden.
void TkvDataGrid::KeyPress(QChar& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
    if ((Key == QLatin1Char('\r') || Key == QLatin1Char('\n')) && (FOptions & goEditing) && !(FOptions & goAlwaysShowEditor)) {
        if (FEditor) HideEditor();
        Key = QChar();
    }
}

// QWidget::event uses Tab and Backtab to move focus before keyPressEvent is called. They are
// routed to keyPressEvent here so that a grid with goTabs gets them.
bool TkvDataGrid::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (FOptions & goTabs) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QTableWidget::event(e);
}

// Every user action on the grid runs inside the action guard: an owner's
// handler that fails shows its message and ends the action.
void TkvDataGrid::keyPressEvent(QKeyEvent* e) {
    RunAction([&] { KeyDown(e); });
}

// A target in a fixed row or column is pulled back into the scrolling part. Example with
// FFixedRows 1: Up from row 1 lands on row 0 and is moved back to row 1. MovePrevious wrapping
// into a fixed row keeps the current cell. MoveNext wrapping into a fixed column keeps the new row
// and goes to the first scrolling column.
QModelIndex TkvDataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex cur = currentIndex();
    QModelIndex idx = QTableWidget::moveCursor(cursorAction, modifiers);
    if (!idx.isValid()) return cur;
    int r = idx.row(), c = idx.column();
    // The cursor never enters the fixed cells.
    if (r < FFixedRows) {
        if (RowCount() <= FFixedRows) return cur;
        r = cursorAction == MovePrevious && cur.isValid() ? cur.row() : FFixedRows;
        if (cursorAction == MovePrevious && cur.isValid()) c = cur.column();
    }
    if (c < FFixedCols) {
        if (ColCount() <= FFixedCols) return cur;
        if (cursorAction == MoveNext && cur.isValid()) r = idx.row();
        c = FFixedCols;
    }
    idx = model()->index(r, c);
    bool can = true;
    // SelectCell is asked only when the cell changes. A refusal, or a handler that fails inside
    // RunAction, leaves the cursor where it was.
    if (idx != cur && (!RunAction([&] { can = SelectCell(c, r); }) || !can)) return cur;
    return idx;
}

// Finds the column whose right edge lies within 3 pixels of pos.x, but only inside the fixed
// header rows. Example: edge at 150 matches x from 147 to 153. The first match in column order
// wins. Columns scrolled under the fixed columns are skipped.
int TkvDataGrid::ColSizingEdge(const QPoint& pos) const {
    if (!(FOptions & goColSizing) || FFixedRows == 0) return -1;
    const int fixedBottom = FixedHeight();
    if (pos.y() >= fixedBottom || pos.y() < 0) return -1;
    const int fw = FixedWidth();
    for (int c = 0; c < ColCount(); ++c) {
        if (isColumnHidden(c)) continue;
        const int right = CellX(c) + columnWidth(c);
        if (c >= FFixedCols && right <= fw) continue;  // under the fixed columns
        if (qAbs(pos.x() - right) <= 3) return c;
    }
    return -1;
}

void TkvDataGrid::mousePressEvent(QMouseEvent* e) {
    RunAction([&] { mousePressEventImpl(e); });
}

void TkvDataGrid::mousePressEventImpl(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    int c = -1, r = -1;
    MouseToCell(p.x(), p.y(), c, r);
    if (e->button() == Qt::LeftButton) {
        const int edge = ColSizingEdge(p);
        // Starts column sizing and returns before any selection and before OnMouseDown. FSizingCol
        // stays set until the release.
        if (edge >= 0) {
            FSizingCol = edge;
            FSizingStartX = p.x();
            FSizingStartWidth = columnWidth(edge);
            return;
        }
    }
    // Because of short-circuit order, SelectCell is asked only for a left click on a scrolling
    // cell that is not already current.
    const bool fixed = r < FFixedRows || c < FFixedCols;
    if (e->button() != Qt::LeftButton || fixed || c < 0 || r < 0 ||
        (model()->index(r, c) != currentIndex() && !SelectCell(c, r))) {
        // No selection change: a click on a fixed cell, with the right button, or refused by the
        // owner. A refused entry keeps its editor, and the focus there.
        if (FEditor && FCellModel) FEditor->setFocus(Qt::MouseFocusReason);
        else setFocus(Qt::MouseFocusReason);
    } else {
        QTableWidget::mousePressEvent(e);
    }
    // OnMouseDown runs for every press except one that starts column sizing.
    if (OnMouseDown) OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
}

void TkvDataGrid::mouseMoveEvent(QMouseEvent* e) {
    RunAction([&] { mouseMoveEventImpl(e); });
}

void TkvDataGrid::mouseMoveEventImpl(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // During sizing, width = start width + distance dragged, never below 0. Example: 80 wide,
    // started at x 200, now at 170, giving 50.
    if (FSizingCol >= 0) {
        setColumnWidth(FSizingCol, qMax(0, FSizingStartWidth + p.x() - FSizingStartX));
        return;
    }
    if (ColSizingEdge(p) >= 0) viewport()->setCursor(Qt::SplitHCursor);
    else viewport()->unsetCursor();
    if (OnMouseMove) OnMouseMove(this, e->modifiers(), p.x(), p.y());
    // Hovering without a button only sets the cursor and calls OnMouseMove.
    if (e->buttons() == Qt::NoButton) return;
    // Dragging selects a range only with range selection, and only cells the owner allows.
    if (!(FOptions & goRangeSelect) || !(e->buttons() & Qt::LeftButton)) return;
    int c = -1, r = -1;
    MouseToCell(p.x(), p.y(), c, r);
    if (r < FFixedRows || c < FFixedCols) return;
    if (model()->index(r, c) != currentIndex() && !SelectCell(c, r)) return;
    QTableWidget::mouseMoveEvent(e);
}

void TkvDataGrid::mouseReleaseEvent(QMouseEvent* e) {
    RunAction([&] { mouseReleaseEventImpl(e); });
}

void TkvDataGrid::mouseReleaseEventImpl(QMouseEvent* e) {
    // The release that ends sizing is swallowed: neither the base handler nor OnMouseUp sees it.
    if (FSizingCol >= 0) {
        FSizingCol = -1;
        return;
    }
    QTableWidget::mouseReleaseEvent(e);
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
    if (e->button() == Qt::RightButton) {
        const QPoint p = e->position().toPoint();
        int c = -1, r = -1;
        MouseToCell(p.x(), p.y(), c, r);
        // Only columns that have a TColumn entry can offer a menu. The menu carries this grid in
        // its PopupComponent property.
        if (c >= 0 && r >= 0 && c < FColumns->Count()) {
            if (QMenu* menu = FColumns->GetColumn(c)->PopupMenu()) {
                menu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(this));
                menu->popup(viewport()->mapToGlobal(p));
                e->accept();
            }
        }
    }
}

void TkvDataGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    RunAction([&] { mouseDoubleClickEventImpl(e); });
}

void TkvDataGrid::mouseDoubleClickEventImpl(QMouseEvent* e) {
    // A double-click on a sizing edge does nothing: no OnDblClick and no base handling.
    if (ColSizingEdge(e->position().toPoint()) >= 0) return;
    if (OnDblClick) OnDblClick(this);
    QTableWidget::mouseDoubleClickEvent(e);
}

void TkvDataGrid::focusInEvent(QFocusEvent* e) {
    RunAction([&] { focusInEventImpl(e); });
}

void TkvDataGrid::focusInEventImpl(QFocusEvent* e) {
    QTableWidget::focusInEvent(e);
    // With an always-shown editor, gaining focus opens the editor if none is open.
    if ((FOptions & goEditing) && (FOptions & goAlwaysShowEditor) && !FEditor) ShowEditor();
}

// Cell geometry of the grid: the fixed rows and columns stay in place while the rest scrolls.
#include "DataGridkv.h"

#include "DataGridDelegate.h"
#include "GridConversions.h"
#include "Guards.h"

#include <algorithm>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

using namespace gridconv;

// Goes through this class's visualRect, so a fixed cell gets its pinned position instead of its
// scrolled one. A cell outside the model gives an empty QRect.
QRect TkvDataGrid::CellRect(int ACol, int ARow) const {
    const QModelIndex idx = model()->index(ARow, ACol);
    return idx.isValid() ? visualRect(idx) : QRect();
}

// X and Y are viewport coordinates. Either result is -1 when the point lies past the last column
// or row.
void TkvDataGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    ACol = ColumnAtPos(X);
    ARow = RowAtPos(Y);
}

// Sums the visible widths of the first FFixedCols columns, capped at ColCount(), and hidden
// columns add nothing. For example, fixed columns of 40 and 60 pixels give 100. This is the right
// edge of the pinned band that the other geometry methods test against.
int TkvDataGrid::FixedWidth() const {
    int w = 0;
    for (int c = 0; c < qMin(FFixedCols, ColCount()); ++c)
        if (!isColumnHidden(c)) w += columnWidth(c);
    return w;
}

int TkvDataGrid::FixedHeight() const {
    int h = 0;
    for (int r = 0; r < qMin(FFixedRows, RowCount()); ++r)
        if (!isRowHidden(r)) h += rowHeight(r);
    return h;
}

// A fixed column is placed by adding up the widths before it, starting from 0, so horizontal
// scrolling never moves it. Example: column 1 after a 40 pixel column 0 gives 40. A scrolling
// column takes the view's scrolled position, which can lie under the fixed band.
int TkvDataGrid::CellX(int ACol) const {
    if (ACol >= FFixedCols) return columnViewportPosition(ACol);
    int x = 0;
    for (int c = 0; c < ACol; ++c)
        if (!isColumnHidden(c)) x += columnWidth(c);
    return x;
}

int TkvDataGrid::CellY(int ARow) const {
    if (ARow >= FFixedRows) return rowViewportPosition(ARow);
    int y = 0;
    for (int r = 0; r < ARow; ++r)
        if (!isRowHidden(r)) y += rowHeight(r);
    return y;
}

// Inside the fixed band, the pinned columns are tested first, because the view's columnAt would
// report the scrolled column lying underneath at that x.
int TkvDataGrid::ColumnAtPos(int x) const {
    if (x >= 0 && x < FixedWidth()) {
        for (int c = 0, left = 0; c < qMin(FFixedCols, ColCount()); ++c) {
            if (isColumnHidden(c)) continue;
            if (x < left + columnWidth(c)) return c;
            left += columnWidth(c);
        }
    }
    return columnAt(x);
}

int TkvDataGrid::RowAtPos(int y) const {
    if (y >= 0 && y < FixedHeight()) {
        for (int r = 0, top = 0; r < qMin(FFixedRows, RowCount()); ++r) {
            if (isRowHidden(r)) continue;
            if (y < top + rowHeight(r)) return r;
            top += rowHeight(r);
        }
    }
    return rowAt(y);
}

// If either coordinate falls outside the cells, the model gives an invalid index.
QModelIndex TkvDataGrid::indexAt(const QPoint& p) const {
    return model()->index(RowAtPos(p.y()), ColumnAtPos(p.x()));
}

// Only the axis that is fixed is moved. A cell in a fixed row but a scrolling column keeps its
// scrolled x and gets its pinned y. A null base rect is passed through unchanged.
QRect TkvDataGrid::visualRect(const QModelIndex& index) const {
    QRect r = QTableWidget::visualRect(index);
    if (!index.isValid() || r.isNull()) return r;
    if (index.column() < FFixedCols) r.moveLeft(CellX(index.column()));
    if (index.row() < FFixedRows) r.moveTop(CellY(index.row()));
    return r;
}

// The base scroll does not know about the fixed band. Example: fw 100, and the cell lands with its
// left edge at 30. The scroll value drops by 70, so the cell starts at 100. The base visualRect is
// read here because the overridden one would pin fixed cells.
void TkvDataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableWidget::scrollTo(index, hint);
    if (!index.isValid()) return;
    // A cell that ended up under the fixed cells moves out from under them.
    const QRect r = QTableWidget::visualRect(index);
    const int fw = FixedWidth(), fh = FixedHeight();
    if (index.column() >= FFixedCols && r.left() < fw)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fw - r.left()));
    if (index.row() >= FFixedRows && r.top() < fh)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (fh - r.top()));
}

// Widens a narrow editor toward FMinEditorWidth but never shrinks it. Example: minimum 120, width
// 80, x 300. With a 500 pixel viewport, the room is 200, so the width becomes 120. With a 350
// pixel viewport, the room is 50, so the width stays 80.
void TkvDataGrid::updateEditorGeometries() {
    QTableWidget::updateEditorGeometries();
    if (!FEditor) return;
    if (FEditor->width() < FMinEditorWidth)
        FEditor->resize(std::min(FMinEditorWidth, std::max(viewport()->width() - FEditor->x(), FEditor->width())), FEditor->height());
    // The part of the editor scrolled under the fixed cells is cut away.
    const QRect g = FEditor->geometry();
    QRegion visible(FEditor->rect());
    const int fw = FixedWidth(), fh = FixedHeight();
    // The mask is in editor coordinates. Both strips start at the editor's own corner, each as
    // wide or as tall as the part lying inside the fixed band.
    if (g.left() < fw) visible -= QRegion(0, 0, fw - g.left(), g.height());
    if (g.top() < fh) visible -= QRegion(0, 0, g.width(), fh - g.top());
    // An editor with nothing cut away gets no mask at all, rather than a mask that covers all of
    // it.
    if (visible == QRegion(FEditor->rect())) FEditor->clearMask();
    else FEditor->setMask(visible);
}

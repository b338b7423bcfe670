// Drawing of the grid: cells, fixed bands and the background picture.
#include "DataGridkv.h"

#include "DataGridDelegate.h"
#include "DebugOutput.h"
#include "GridConversions.h"
#include "Guards.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

using namespace gridconv;

// The base paint puts fixed cells at their scrolled positions. This repaints them pinned, over the
// content. It draws the fixed rows over the scrolling columns, then the fixed columns over the
// scrolling rows, and the corner last so it covers both bands. With no scrolling along an axis
// that has fixed cells, the base positions are already right.
void TkvDataGrid::PaintFixedBands(QPainter& p) {
    const bool hScrolled = horizontalOffset() > 0 && FFixedCols > 0;
    const bool vScrolled = verticalOffset() > 0 && FFixedRows > 0;
    if (!hScrolled && !vScrolled) return;
    const int fw = FixedWidth(), fh = FixedHeight();
    const int vw = viewport()->width(), vh = viewport()->height();
    // When the grid is shown, the cell is painted one pixel smaller, and the grid lines are drawn
    // on its last pixel column and row.
    const int gs = showGrid() ? 1 : 0;
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const QColor gridColor = QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, this)));
    auto paintOne = [&](int c, int r, int x, int y) {
        const int w = columnWidth(c), h = rowHeight(r);
        // save/restore keeps pen and brush changes made by PaintCell from reaching the grid lines
        // and the next cell.
        p.save();
        PaintCell(&p, QRect(x, y, w - gs, h - gs), c, r, false);
        p.restore();
        if (gs) {
            p.setPen(gridColor);
            p.drawLine(x + w - 1, y, x + w - 1, y + h - 1);
            p.drawLine(x, y + h - 1, x + w - 1, y + h - 1);
        }
    };
    // Starts at the column under the band's right edge, which skips columns wholly hidden under
    // the fixed columns. The result is never below FFixedCols.
    const int firstCol = qMax(FFixedCols, columnAt(fw));
    const int firstRow = qMax(FFixedRows, rowAt(fh));
    if (vScrolled && firstCol >= 0) {
        // The clip keeps this band out of the corner and out of the scrolling area.
        p.setClipRect(QRect(fw, 0, vw - fw, fh));
        for (int r = 0; r < qMin(FFixedRows, RowCount()); ++r) {
            if (isRowHidden(r)) continue;
            for (int c = firstCol; c < ColCount() && columnViewportPosition(c) < vw; ++c)
                if (!isColumnHidden(c)) paintOne(c, r, columnViewportPosition(c), CellY(r));
        }
    }
    if (hScrolled && firstRow >= 0) {
        p.setClipRect(QRect(0, fh, fw, vh - fh));
        for (int c = 0; c < qMin(FFixedCols, ColCount()); ++c) {
            if (isColumnHidden(c)) continue;
            for (int r = firstRow; r < RowCount() && rowViewportPosition(r) < vh; ++r)
                if (!isRowHidden(r)) paintOne(c, r, CellX(c), rowViewportPosition(r));
        }
    }
    p.setClipRect(QRect(0, 0, fw, fh));
    for (int r = 0; r < qMin(FFixedRows, RowCount()); ++r)
        for (int c = 0; c < qMin(FFixedCols, ColCount()); ++c)
            if (!isRowHidden(r) && !isColumnHidden(c)) paintOne(c, r, CellX(c), CellY(r));
    p.setClipping(false);
}

// A cell outside the model gives an empty rect, which repaints nothing.
void TkvDataGrid::InvalidateCell(int ACol, int ARow) { viewport()->update(CellRect(ACol, ARow)); }

// The text comes back unchanged if the column has no TColumn or no mask, if the text is empty, if
// the format is neither number nor date, or if the text does not parse. The row argument is not
// used.
QString TkvDataGrid::DisplayText(int ACol, int, const QString& text) const {
    if (ACol < 0 || ACol >= FColumns->Count()) return text;
    const TColumn* c = FColumns->GetColumn(ACol);
    if (c->DisplayMask().isEmpty() || text.isEmpty()) return text;
    if (c->Format() == cfNumber) {
        double v = 0;
        if (TryStrToFloat(text, v)) return FormatFloat(c->DisplayMask(), v);
    } else if (c->Format() == cfDate) {
        QDateTime dt;
        if (TryStrToDateTime(text, dt)) return FormatDateTime(c->DisplayMask(), dt);
    }
    return text;
}

// Builds the draw state and default canvas colours, then hands over to DrawCell. Fixed cells are
// never selected or focused. Focus counts when the grid or its editor has it. FCanvas.Painter is
// valid only during this call and is reset afterwards, so WriteCellText and DrawMultiline do
// nothing outside a paint.
void TkvDataGrid::PaintCell(QPainter* painter, const QRect& rect, int ACol, int ARow, bool selected) {
    TGridDrawState st;
    st.Fixed = ACol < FFixedCols || ARow < FFixedRows;
    const bool current = ACol == Col() && ARow == Row();
    const bool rowSelected = (FOptions & goRowSelect) && ARow == Row();
    st.Selected = !st.Fixed && (selected || current || rowSelected);
    st.Focused = !st.Fixed && current && (hasFocus() || (FEditor && FEditor->hasFocus()));
    const QPalette& pal = palette();
    FCanvas.Painter = painter;
    FCanvas.Font = font();
    FCanvas.FontColor = pal.color(QPalette::Text);
    FCanvas.Brush = Color();
    // A focused cell is drawn in the highlight colour only when goDrawFocusSelected or goRowSelect
    // asks for it. Otherwise only the non-focused selected cells are.
    if (st.Selected && (!st.Focused || (FOptions & (goDrawFocusSelected | goRowSelect)))) {
        FCanvas.Brush = pal.color(QPalette::Highlight);
        FCanvas.FontColor = pal.color(QPalette::HighlightedText);
    }
    if (st.Fixed) FCanvas.Brush = FFixedColor;
    DrawCell(ACol, ARow, rect, st);
    // Drawn after DrawCell, so the raised edge and the focus frame lie over the text and over the
    // owner's OnDrawCell drawing.
    if (FDefaultDrawing) {
        if (st.Fixed) {
            // Raised edge of the fixed cells.
            painter->setPen(pal.color(QPalette::Light));
            painter->drawLine(rect.topLeft(), rect.topRight());
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
            painter->setPen(pal.color(QPalette::Mid));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        } else if (st.Focused && !(FOptions & goRowSelect)) {
            QPen pen(pal.color(QPalette::Highlight));
            pen.setWidth(1);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    FCanvas.Painter = nullptr;
}

// Column settings override the colours except on the focused cell or a selected row. Fixed rows
// show the title's caption when it is not empty, with the title's alignment and font. Fixed cells
// are forced to the fixed colour last. The owner's OnDrawCell runs after the default drawing, so
// it can paint over it.
void TkvDataGrid::DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState) {
    QString text = Cells(ACol, ARow);
    TAlignment align = taLeftJustify;
    if (ACol < FColumns->Count()) {
        const TColumn* c = FColumns->GetColumn(ACol);
        align = c->Alignment();
        FCanvas.Font = c->Font();
        // The focused cell and a selected row keep the colours the grid chose.
        if (!(AState.Focused || (AState.Selected && (FOptions & goRowSelect)))) {
            FCanvas.FontColor = c->FontColor();
            FCanvas.Brush = c->Color();
        }
        if (!c->DisplayMask().isEmpty()) text = DisplayText(ACol, ARow, text);
        if (ARow < FFixedRows) {
            const TColumnTitle* t = c->Title();
            const QString caption = t->Caption();
            if (!caption.isEmpty()) text = caption;
            align = t->Alignment();
            FCanvas.Font = t->Font();
            FCanvas.FontColor = palette().color(QPalette::ButtonText);
        }
    }
    if (AState.Fixed) {
        FCanvas.Brush = FFixedColor;
        FCanvas.FontColor = palette().color(QPalette::ButtonText);
    }
    if (FDefaultDrawing) {
        // The picture is drawn first and the text goes over it. Selected and focused cells get the
        // highlighted text colour so they stay readable on the picture.
        if (BGImageActive() && !AState.Fixed) {
            DrawBGImage(*FCanvas.Painter, ARect, AState.Selected);
            FCanvas.Brush = QColor();
            if (AState.Selected || AState.Focused) FCanvas.FontColor = palette().color(QPalette::HighlightedText);
        }
        WriteCellText(ARect, 2, 2, text, align);
    }
    if (OnDrawCell) {
        // No message box from inside a paint: a failing handler is reported as a debug string.
        try {
            OnDrawCell(this, ACol, ARow, ARect, AState);
        } catch (...) {
            OutputDebugString(QStringLiteral("DrawCell %1/%2: %3").arg(ACol).arg(ARow).arg(ExceptionMessage(std::current_exception())));
        }
    }
}

// The background is filled even for empty text. The baseline sits at top + DY + ascent. Example: a
// rect with left 10 and width 100, with text 40 wide. Right alignment gives 110 - 40 - 3 = 67, and
// centre gives 10 + 50 - 20 = 40. The clip keeps long text inside the cell.
void TkvDataGrid::WriteCellText(const QRect& ARect, int DX, int DY, const QString& Text, TAlignment Alignment) {
    QPainter* p = FCanvas.Painter;
    if (!p) return;
    FCanvas.FillRect(ARect);
    if (Text.isEmpty()) return;
    p->setFont(FCanvas.Font);
    p->setPen(FCanvas.FontColor);
    const QFontMetrics fm = p->fontMetrics();
    int x = ARect.left() + DX;
    if (Alignment != taLeftJustify) {
        const int w = fm.horizontalAdvance(Text);
        x = Alignment == taRightJustify ? ARect.right() + 1 - w - 3 : ARect.left() + ARect.width() / 2 - w / 2;
    }
    p->save();
    p->setClipRect(ARect, Qt::IntersectClip);
    p->drawText(x, ARect.top() + DY + fm.ascent(), Text);
    p->restore();
}

void TkvDataGrid::DrawMultiline(const QRect& ARect, const QString& S, TAlignment Align) {
    QPainter* p = FCanvas.Painter;
    if (!p) return;
    Qt::Alignment h = Qt::AlignLeft;
    if (Align == taRightJustify) h = Qt::AlignRight;
    else if (Align == taCenter) h = Qt::AlignHCenter;
    // In a right-to-left layout, left and right alignment swap, while centre stays.
    if (layoutDirection() == Qt::RightToLeft && h != Qt::AlignHCenter)
        h = h == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft;
    p->save();
    p->setFont(FCanvas.Font);
    p->setPen(FCanvas.FontColor);
    p->setClipRect(ARect, Qt::IntersectClip);
    p->drawText(ARect.adjusted(2, 2, -2, -2), int(h | Qt::AlignTop | Qt::TextWordWrap), S);
    p->restore();
}

void TkvDataGrid::DrawBGImage(QPainter& p, const QRect& rect, bool inverted) {
    if (!BGImageActive() || rect.isEmpty()) return;
    const int w = FBGImage.width(), h = FBGImage.height();
    // Tiles are anchored at the top-left corner of the visible area.
    const QPoint offset(((rect.left() % w) + w) % w, ((rect.top() % h) + h) % h);
    if (!inverted) {
        p.drawTiledPixmap(rect, FBGImage, offset);
        return;
    }
    // Selected cells show an inverted copy, which is converted anew on each call.
    QImage img = FBGImage.toImage();
    img.invertPixels();
    p.drawTiledPixmap(rect, QPixmap::fromImage(img), offset);
}

void TkvDataGrid::paintEvent(QPaintEvent* e) {
    QTableWidget::paintEvent(e);
    {
        QPainter p(viewport());
        PaintFixedBands(p);
    }
    if (!BGImageActive()) return;
    // The area beyond the last column and below the last row shows the picture too.
    int right = 0, bottom = 0;
    if (ColCount() > 0) right = columnViewportPosition(ColCount() - 1) + columnWidth(ColCount() - 1);
    if (RowCount() > 0) bottom = rowViewportPosition(RowCount() - 1) + rowHeight(RowCount() - 1);
    // Walks back over hidden trailing columns so that right is the end of the last visible column.
    for (int c = ColCount() - 1; c >= 0 && isColumnHidden(c); --c)
        right = c > 0 ? columnViewportPosition(c - 1) + columnWidth(c - 1) : 0;
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    // Paints two strips: one right of the content down to bottom, and one below the content across
    // the full width. Example: client 500×300, right 399, bottom 199. This gives x 400, width 100,
    // height 199, and y 200, height 100.
    if (right + 1 < client.width()) DrawBGImage(p, QRect(right + 1, 0, client.width() - right - 1, bottom), false);
    if (bottom + 1 < client.height()) DrawBGImage(p, QRect(0, bottom + 1, client.width(), client.height() - bottom - 1), false);
}

void TkvDataGrid::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    // The fixed cells and the anchored picture do not move with the content.
    if (BGImageActive() || FFixedCols > 0 || FFixedRows > 0) viewport()->update();
}

/*
 * Draws the four bands of a TReportLayout stacked from top to bottom below a millimetre ruler, at
 * 2.5 pixels per millimetre, and turns mouse and key input into edits of the layout's elements in
 * millimetres. The selection is a band index plus an element index, with -1 meaning the band
 * itself. Selected() resolves it against the live element vector on every call, so code that
 * erases or replaces elements has to pass through LayoutChanged or Select to keep the index valid.
 * Every move and resize ends in clampSelected, a repaint and the Modified signal. A drag stores
 * the press point and the element's starting millimetre rectangle, and each mouse move is applied
 * to that start instead of being added up.
 */
#include "ReportDesignCanvas.h"

#include "ReportUnits.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {
// Snaps to tenths of a millimetre, for example 7.26 becomes 7.3 and 12.34 becomes 12.3.
double round01(double v) { return std::round(v * 10) / 10; }

// The canvas shows placeholders for bound values, not printed values. A check box without a field
// shows its BooleanTrue text. Lines and frames get no text.
QString shownText(const TReportElement& e) {
    switch (e.Kind) {
    case TReportElementKind::Label: return e.Text;
    case TReportElementKind::DBText: return QStringLiteral("[%1]").arg(e.DataField);
    case TReportElementKind::Count: return QStringLiteral("#[%1]").arg(e.DataField);
    case TReportElementKind::SystemVar: return QStringLiteral("<%1>").arg(e.Variable);
    case TReportElementKind::CheckBox: return e.DataField.isEmpty() ? e.BooleanTrue : QStringLiteral("☐[%1]").arg(e.DataField);
    case TReportElementKind::SubReport: return QStringLiteral("Unterbericht: %1").arg(e.DataPipeline);
    default: return {};
    }
}
}  // namespace

TReportDesignCanvas::TReportDesignCanvas(TReportLayout& aLayout, QWidget* aParent) : QWidget(aParent), FLayout(aLayout) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    LayoutChanged();
}

// Indices outside 0..3 are clamped, so -1 names the title band and 7 names the footer.
QString TReportDesignCanvas::BandName(int aBand) {
    static const char* const names[] = {"Titel", "Kopf", "Detail", "Fuß"};
    return QString::fromUtf8(names[qBound(0, aBand, 3)]);
}

// Uses the same clamping as BandName. The reference points into the layout, so edits through it
// change the report directly.
TReportBand& TReportDesignCanvas::Band(int aBand) {
    TReportBand* bands[] = {&FLayout.Title, &FLayout.Header, &FLayout.Detail, &FLayout.Footer};
    return *bands[qBound(0, aBand, 3)];
}

// Starts below the ruler. Each earlier band adds its caption strip and its height in pixels, at
// least 4. The sum is truncated, and the band's own caption is added. With a 10 mm title, band 1
// gives 22 + 16 + 25 = 63, then 63 + 16 = 79. Passing 4 gives the pixel just below the footer,
// which LayoutChanged uses.
int TReportDesignCanvas::BandTop(int aBand) const {
    const TReportBand* bands[] = {&FLayout.Title, &FLayout.Header, &FLayout.Detail, &FLayout.Footer};
    double y = kRuler;
    for (int b = 0; b < aBand; ++b) y += kBandCaption + qMax(4.0, px(bands[b]->Height));
    return int(y) + kBandCaption;
}

QRect TReportDesignCanvas::ElementRect(int aBand, int aElement) const {
    // Band() is non-const, so const_cast is needed here. at() throws std::out_of_range for an
    // element index that does not exist.
    const TReportElement& e = const_cast<TReportDesignCanvas*>(this)->Band(aBand).Elements.at(size_t(aElement));
    // The pixel size is at least 3, so a line of zero height still has a rectangle that can be
    // clicked. toAlignedRect rounds outward to whole pixels.
    const QRectF r(kRuler + px(e.Left), BandTop(aBand) + px(e.Top), qMax(3.0, px(e.Width)), qMax(3.0, px(e.Height)));
    return r.toAlignedRect();
}

TReportElement* TReportDesignCanvas::Selected() {
    TReportBand& b = Band(FBand);
    // Returns null when only the band is selected, or when the index lies outside the band's
    // elements.
    return FElement >= 0 && FElement < int(b.Elements.size()) ? &b.Elements[size_t(FElement)] : nullptr;
}

void TReportDesignCanvas::Select(int aBand, int aElement) {
    FBand = qBound(0, aBand, 3);
    // An index past the band's end falls back to -1. SelectionChanged is emitted even when nothing
    // changed.
    FElement = aElement < int(Band(FBand).Elements.size()) ? aElement : -1;
    update();
    emit SelectionChanged();
}

void TReportDesignCanvas::LayoutChanged() {
    // Sets the minimum size the scroll area needs: the ruler plus the printable width, and
    // everything down to the bottom of the footer, each with a 20 pixel margin.
    setMinimumSize(int(kRuler + px(FLayout.PrintableWidth()) + 20), BandTop(4) + 20);
    // Drops a selection whose element is gone, for example after the layout was replaced.
    // SelectionChanged is not emitted here.
    if (FElement >= int(Band(FBand).Elements.size())) FElement = -1;
    update();
}

void TReportDesignCanvas::clampSelected() {
    TReportElement* e = Selected();
    if (!e) return;
    const double width = FLayout.PrintableWidth(), height = Band(FBand).Height;
    // Sizes are clamped before positions, so the position limits use the final size. Lines may
    // have zero width or height, other kinds need at least 0.1 mm.
    e->Width = qBound(e->Kind == TReportElementKind::Line ? 0.0 : 0.1, round01(e->Width), width);
    e->Height = qBound(e->Kind == TReportElementKind::Line ? 0.0 : 0.1, round01(e->Height), qMax(0.1, height));
    // With a printable width of 190 mm and a width of 30 mm, Left 175 becomes 160.
    e->Left = qBound(0.0, round01(e->Left), width - e->Width);
    // The band-height bounds use qMax so they stay valid even when the band is lower than the
    // element.
    e->Top = qBound(0.0, round01(e->Top), qMax(0.0, height - e->Height));
}

// The offsets are in millimetres, and the clamp may undo part of them. A call with (0, 0) only
// clamps, repaints and marks the layout modified.
void TReportDesignCanvas::MoveSelected(double dx, double dy) {
    TReportElement* e = Selected();
    if (!e) return;
    e->Left += dx;
    e->Top += dy;
    clampSelected();
    update();
    emit Modified();
}

// After the size changes, the clamp may also shift Left or Top so the larger element stays inside
// the band.
void TReportDesignCanvas::ResizeSelected(double dw, double dh) {
    TReportElement* e = Selected();
    if (!e) return;
    e->Width += dw;
    e->Height += dh;
    clampSelected();
    update();
    emit Modified();
}

void TReportDesignCanvas::DeleteSelected() {
    // Selected() being non-null proves that FElement is a valid index for the erase below.
    if (!Selected()) return;
    Band(FBand).Elements.erase(Band(FBand).Elements.begin() + FElement);
    FElement = -1;
    update();
    emit Modified();
    emit SelectionChanged();
}

// Elements are painted in vector order, so later ones lie on top. mousePressEvent therefore
// searches backwards.
void TReportDesignCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const double width = FLayout.PrintableWidth();
    // Rulers: a tick every millimetre, longer every 5, numbered every 10.
    p.setPen(Qt::black);
    QFont small = font();
    small.setPointSizeF(6.5);
    p.setFont(small);
    p.fillRect(QRect(0, 0, width * kPixelsPerMm + kRuler + 10, kRuler), QColor(0xF4F4F4));
    for (int mm = 0; mm <= int(width); ++mm) {
        const int x = kRuler + int(px(mm));
        // A tick is 10 pixels long at multiples of 10, 6 at multiples of 5, and 3 otherwise.
        const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        p.drawLine(x, kRuler - len, x, kRuler - 1);
        if (mm % 10 == 0) p.drawText(x + 2, 9, QString::number(mm));
    }
    for (int b = 0; b < 4; ++b) {
        TReportBand& band = Band(b);
        const int top = BandTop(b);
        // Uses the same 4 pixel minimum as BandTop, so a band of zero height still shows a strip.
        const int h = qMax(4, int(px(band.Height)));
        QRect caption(kRuler, top - kBandCaption, int(px(width)), kBandCaption);
        // The caption is highlighted only when the band itself is selected, not one of its
        // elements.
        p.fillRect(caption, b == FBand && FElement < 0 ? QColor(0xCCE0FF) : QColor(0xE0E0E0));
        p.drawText(caption.adjusted(4, 0, 0, 0), Qt::AlignVCenter,
                   QStringLiteral("%1 (%2 mm%3%4)")
                       .arg(BandName(b))
                       .arg(band.Height, 0, 'f', 3)
                       .arg(band.Dynamic ? QStringLiteral(", dynamisch") : QString())
                       .arg(band.Visible ? QString() : QStringLiteral(", unsichtbar")));
        p.fillRect(QRect(kRuler, top, int(px(width)), h), Qt::white);
        // The left ruler of the band.
        for (int mm = 0; mm <= int(band.Height); ++mm) {
            const int y = top + int(px(mm));
            p.drawLine(kRuler - (mm % 5 == 0 ? 6 : 3), y, kRuler - 1, y);
        }
        for (int i = 0; i < int(band.Elements.size()); ++i) {
            const TReportElement& e = band.Elements[size_t(i)];
            const QRect r = ElementRect(b, i);
            p.setPen(QPen(e.Font.Color, 1));
            switch (e.Kind) {
            // The line is drawn from its real millimetre extent, not from r, because r is widened
            // to at least 3 pixels.
            case TReportElementKind::Line: p.drawLine(r.topLeft(), QPoint(r.left() + int(px(e.Width)), r.top() + int(px(e.Height)))); break;
            case TReportElementKind::Shape: p.drawRect(r.adjusted(0, 0, -1, -1)); break;
            case TReportElementKind::SubReport: {
                p.setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
                p.drawRect(r.adjusted(0, 0, -1, -1));
                // Draws the column dividers at each multiple of ColumnWidth. It stops at
                // ColumnCount or once a divider would fall beyond the printable width measured
                // from Left. With ColumnWidth 60, Left 10 and width 190, dividers are drawn at 60
                // and 120, and 180 is not less than 180.
                for (int c = 1; c < e.ColumnCount && px(c * e.ColumnWidth) < px(width - e.Left); ++c)
                    p.drawLine(r.left() + int(px(c * e.ColumnWidth)), r.top(), r.left() + int(px(c * e.ColumnWidth)), r.bottom());
                p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter, shownText(e));
                break;
            }
            default: {
                QFont f = ReportUnits::ToQFont(e.Font);
                // Points as they come out at the canvas scale.
                f.setPixelSize(qMax(4, int(e.Font.Size / ReportUnits::kPointsPerMm * kPixelsPerMm)));
                p.setFont(f);
                p.setPen(e.Font.Color);
                p.drawText(r, int(e.Alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shownText(e));
                p.setFont(small);
                p.setPen(QPen(Qt::lightGray, 1, Qt::DotLine));
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            }
            // The 6 × 6 handle sits centred on the bottom right corner, the point that
            // mousePressEvent tests for a resize.
            if (b == FBand && i == FElement) {
                p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r.adjusted(-2, -2, 1, 1));
                p.fillRect(QRect(r.bottomRight() - QPoint(3, 3), QSize(6, 6)), Qt::blue);
            }
        }
        // Restores the pen and font for the next band's caption.
        p.setPen(Qt::black);
        p.setFont(small);
    }
}

void TReportDesignCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const QPoint pos = e->position().toPoint();
    for (int b = 0; b < 4; ++b) {
        const int top = BandTop(b), h = qMax(4, int(px(Band(b).Height)));
        // Only the band whose caption strip or area contains the click is considered. A click on
        // the top ruler or below the footer changes nothing.
        if (pos.y() < top - kBandCaption || pos.y() >= top + h) continue;
        // The element on top wins: the last one drawn.
        for (int i = int(Band(b).Elements.size()) - 1; i >= 0; --i) {
            // The hit area is grown by 3 pixels on each side, so thin lines can be caught.
            const QRect r = ElementRect(b, i).adjusted(-3, -3, 3, 3);
            if (!r.contains(pos)) continue;
            Select(b, i);
            // A click within a Manhattan distance of 6 pixels of the bottom right corner starts a
            // resize, anywhere else a move.
            FDrag = (pos - ElementRect(b, i).bottomRight()).manhattanLength() <= 6 ? TDrag::Resize : TDrag::Move;
            FDragStart = pos;
            const TReportElement& el = *Selected();
            FStartRect = QRectF(el.Left, el.Top, el.Width, el.Height);
            return;
        }
        // A click inside the band but on no element selects the band.
        Select(b, -1);
        return;
    }
}

void TReportDesignCanvas::mouseMoveEvent(QMouseEvent* e) {
    TReportElement* el = Selected();
    // Mouse tracking delivers moves without a pressed button, and FDrag filters those out.
    if (FDrag == TDrag::None || !el) return;
    // The pixel delta is divided by 2.5, so 5 pixels become 2 mm. The clamp then rounds the result
    // to 0.1 mm.
    const QPointF d = QPointF(e->position().toPoint() - FDragStart) / kPixelsPerMm;
    if (FDrag == TDrag::Move) {
        el->Left = FStartRect.left() + d.x();
        el->Top = FStartRect.top() + d.y();
    } else {
        el->Width = FStartRect.width() + d.x();
        el->Height = FStartRect.height() + d.y();
    }
    clampSelected();
    update();
    emit Modified();
}

void TReportDesignCanvas::mouseReleaseEvent(QMouseEvent*) {
    if (FDrag != TDrag::None) emit SelectionChanged();  // the panel shows the new place
    FDrag = TDrag::None;
}

void TReportDesignCanvas::keyPressEvent(QKeyEvent* e) {
    // Arrow keys step by 0.5 mm. Holding Shift resizes instead of moving.
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    double dx = 0, dy = 0;
    switch (e->key()) {
    case Qt::Key_Left: dx = -kStep; break;
    case Qt::Key_Right: dx = kStep; break;
    case Qt::Key_Up: dy = -kStep; break;
    case Qt::Key_Down: dy = kStep; break;
    case Qt::Key_Delete: DeleteSelected(); return;
    // Other keys are passed to QWidget so the parent can still handle them.
    default: QWidget::keyPressEvent(e); return;
    }
    if (resize) ResizeSelected(dx, dy);
    else MoveSelected(dx, dy);
    // The panel is refreshed after each step, even when nothing is selected.
    emit SelectionChanged();
}

/*
 * Paints backgrounds and clipped text for a draw-cell handler through its painter, doing nothing
 * while no painter is set.
 */
#include "GridCanvas.h"

#include <QFontMetrics>
#include <QPainter>

void TGridCanvas::FillRect(const QRect& r) const {
    if (Painter && Brush.isValid()) Painter->fillRect(r, Brush);
}

void TGridCanvas::TextRect(const QRect& r, int x, int y, const QString& s) const {
    if (!Painter) return;
    FillRect(r);
    Painter->save();
    Painter->setClipRect(r, Qt::IntersectClip);
    Painter->setFont(Font);
    Painter->setPen(FontColor);
    const QFontMetrics fm(Font);
    Painter->drawText(x, y + fm.ascent(), s);
    Painter->restore();
}

int TGridCanvas::TextWidth(const QString& s) const { return QFontMetrics(Font).horizontalAdvance(s); }
// Uses the bounding box of s, so the result depends on the glyphs in s and not only on the font.
int TGridCanvas::TextHeight(const QString& s) const { return QFontMetrics(Font).boundingRect(s).height(); }

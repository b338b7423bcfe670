#pragma once
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// What a draw-cell handler paints with: the painter of the running paint plus
// the brush and font the grid has prepared for the cell.
struct TGridCanvas {
    QPainter* Painter = nullptr;
    QColor Brush;             // background; an invalid colour means "transparent"
    QFont Font;
    QColor FontColor;
    // Fills r with the brush (unless transparent) and writes s clipped to r at (x, y).
    void TextRect(const QRect& r, int x, int y, const QString& s) const;
    void FillRect(const QRect& r) const;
    int TextWidth(const QString& s) const;
    int TextHeight(const QString& s) const;
};

#pragma once
// Millimetres, points and device pixels, and the font a report's text is
// measured and drawn with.
#include "ReportElement.h"
#include "ReportFonts.h"

#include <QFont>

class QTextLayout;

namespace ReportUnits {
constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerMm = 72.0 / kMmPerInch;
// The resolution at which layouts measure text: high enough that hinting
// does not change widths noticeably.
constexpr int kMeasureDpi = 1200;

inline QFont ToQFont(const TReportFont& f) {
    QFont q(ReportFonts::DrawnFamily(f.Family));
    q.setPointSizeF(f.Size);
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    return q;
}
// Width of a text in a font, millimetres.
double TextWidthMm(const QString& aText, const TReportFont& aFont);
// Height a text needs, wrapped at aWidth millimetres (one line when not wrapped).
double TextHeightMm(const QString& aText, const TReportFont& aFont, double aWidth, bool aWrap);
// A text as a wrapped text is drawn: line breaks kept ("\n" starts a line, "\r" is a space).
QString WrappedText(const QString& aText);
// Breaks a layout made of WrappedText into lines of aWidth device pixels (at
// word boundaries, a word longer than a line on its own line) placed on whole
// pixels one below the other, and gives their height. Measuring and drawing
// both use it, so a band is as high as its text is drawn; the text is shaped
// once, so the cost grows with its length. Lines starting below aBottom (when
// given) are left out.
double BreakLines(QTextLayout& aLayout, double aWidth, double aBottom = -1);
}  // namespace ReportUnits

#pragma once
// Millimetres, points and device pixels, and the font a report's text is
// measured and drawn with.
#include "ReportElement.h"
#include "ReportFonts.h"

#include <QFont>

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
}  // namespace ReportUnits

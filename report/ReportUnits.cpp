/*
 * Measures report text in millimetres on a fixed-resolution image, so that layout sizes match what
 * printing draws. It also breaks word-wrapped text into lines for both measuring and drawing:
 * WrappedText prepares the string and BreakLines places the lines.
 */
#include "ReportUnits.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <cmath>

namespace ReportUnits {
namespace {
// A device of the measuring resolution, so that point sizes become the same
// pixel sizes as on the printing device.
const QPaintDevice& measureDevice() {
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // Dots per inch divided by millimetres per inch gives dots per millimetre; times 1000,
        // that is the dots per metre QImage stores.
        const int dpm = qRound(kMeasureDpi / kMmPerInch * 1000);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}
constexpr double kPxPerMm = kMeasureDpi / kMmPerInch;
}  // namespace

double TextWidthMm(const QString& aText, const TReportFont& aFont) {
    const QFontMetricsF fm(ToQFont(aFont), &measureDevice());
    return fm.horizontalAdvance(aText) / kPxPerMm;
}

double TextHeightMm(const QString& aText, const TReportFont& aFont, double aWidth, bool aWrap) {
    const QFont font = ToQFont(aFont);
    if (!aWrap || aText.isEmpty()) return QFontMetricsF(font, &measureDevice()).height() / kPxPerMm;
    QTextLayout layout(WrappedText(aText), font, &measureDevice());
    return BreakLines(layout, aWidth * kPxPerMm) / kPxPerMm;
}

QString WrappedText(const QString& aText) {
    QString text = aText;
    for (QChar& c : text) {
        // A newline becomes a line separator, which QTextLayout breaks at; a carriage return
        // becomes a space.
        if (c == QLatin1Char('\r')) c = QLatin1Char(' ');
        else if (c == QLatin1Char('\n')) c = QChar::LineSeparator;
    }
    return text;
}

double BreakLines(QTextLayout& aLayout, double aWidth, double aBottom) {
    QTextOption option = aLayout.textOption();
    option.setWrapMode(QTextOption::WordWrap);
    aLayout.setTextOption(option);
    const double leading = QFontMetricsF(aLayout.font()).leading();
    // Starting at minus the leading puts the first line at 0. Each later line starts at the
    // previous bottom plus the leading, rounded up: a leading of 1.5 and a line height of 20.3
    // give tops of 0 and 22.
    double height = -leading;
    aLayout.beginLayout();
    for (;;) {
        const double top = std::ceil(height + leading);  // lines on whole pixels
        if (aBottom >= 0 && top > aBottom) break;
        QTextLine line = aLayout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(aWidth);
        line.setPosition(QPointF(0, top));
        height = top + line.height();
    }
    aLayout.endLayout();
    return qMax(0.0, height);
}
}  // namespace ReportUnits

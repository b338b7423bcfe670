#include "ReportUnits.h"

#include <QFontMetricsF>
#include <QImage>

namespace ReportUnits {
namespace {
// A device of the measuring resolution, so that point sizes become the same
// pixel sizes as on the printing device.
const QPaintDevice& measureDevice() {
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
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
    const QFontMetricsF fm(ToQFont(aFont), &measureDevice());
    if (!aWrap || aText.isEmpty()) return fm.height() / kPxPerMm;
    const QRectF r = fm.boundingRect(QRectF(0, 0, aWidth * kPxPerMm, 1e6), Qt::TextWordWrap, aText);
    return r.height() / kPxPerMm;
}
}  // namespace ReportUnits

#pragma once
// What a report looks like, without data: paper, margins, the four bands and
// the name of the pipeline whose records the detail band prints. Templates
// store exactly this.
#include "ReportBand.h"

#include <QPageLayout>
#include <QSizeF>
#include <QString>

class TReportLayout {
public:
    // The sheet as it comes out of the printer's tray (width ≤ height for the
    // usual sizes) and the orientation it is printed in, millimetres.
    double PaperWidth = 210, PaperHeight = 297;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    double MarginLeft = 6.35, MarginTop = 6.35, MarginRight = 6.35, MarginBottom = 6.35;
    QString DataPipeline;
    TReportBand Title, Header, Detail, Footer;

    bool operator==(const TReportLayout&) const = default;

    // The page as printed (turned for landscape).
    QSizeF PageSize() const {
        const double shortSide = qMin(PaperWidth, PaperHeight), longSide = qMax(PaperWidth, PaperHeight);
        return Orientation == QPageLayout::Landscape ? QSizeF(longSide, shortSide) : QSizeF(shortSide, longSide);
    }
    double PrintableWidth() const { return PageSize().width() - MarginLeft - MarginRight; }
    double PrintableHeight() const { return PageSize().height() - MarginTop - MarginBottom; }
};

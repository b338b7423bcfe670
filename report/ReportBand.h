#pragma once
// A band of a report: printed once (title), at the top and bottom of every
// page (header, footer) or once per record of the report's pipeline (detail).
// A dynamic band grows to hold its stretching elements and sub-reports.
#include "ReportElement.h"

#include <vector>

class TReportBand {
public:
    bool Visible = true;
    double Height = 0;  // millimetres
    bool Dynamic = false;
    // Detail band: the height it may be printed at (0: never lower) when a lower
    // band spares the report a last page that would hold a single record.
    double MinHeight = 0;
    std::vector<TReportElement> Elements;

    bool operator==(const TReportBand&) const = default;
};

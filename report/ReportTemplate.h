#pragma once
// The template file of a report layout: versioned JSON (see
// docs/REPORT_TEMPLATES.md). Reading checks every value and raises
// EReportError with a German text naming the first problem; it never trusts
// a size, a count or a kind it has not checked.
#include "ReportLayout.h"

#include <QByteArray>

namespace ReportTemplate {
constexpr int kVersion = 1;
// Elements of a band, and children of a sub-report, at most; deeper nesting
// than one sub-report level is refused.
constexpr int kMaxElements = 2000;
// Largest sheet side, millimetres.
constexpr double kMaxPaperSide = 2000;

QByteArray ToJson(const TReportLayout& aLayout);
TReportLayout FromJson(const QByteArray& aJson);
}  // namespace ReportTemplate

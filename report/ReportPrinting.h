#pragma once
// Reports on the printer and on screen: the windows' side of the report engine.
#include "ReportDocument.h"

#include <QString>

class QPrinter;
class QWidget;
class TReport;

namespace ReportRenderer {
void Print(const TReportDocument& aDoc, QPrinter& aPrinter);
// The printer dialog (titled aTitle), set to the document's paper, then printing; false when cancelled.
bool PrintWithDialog(const TReportDocument& aDoc, QWidget* aParent, const QString& aTitle = QStringLiteral("Bericht drucken"));
}  // namespace ReportRenderer

// Prints a report on its DeviceType: the preview, the printer dialog or the PDF
// file. Failures are raised.
void PrintReport(TReport& aReport);

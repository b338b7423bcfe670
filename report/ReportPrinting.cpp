/*
 * Sends a laid-out document to a printer, with or without the printer dialog, and routes a report
 * to the preview, the printer dialog or its PDF output by its DeviceType; Render does the drawing
 * itself.
 */
#include "ReportPrinting.h"

#include "Exceptions.h"
#include "Report.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"

#include <QPrintDialog>
#include <QPrinter>

namespace ReportRenderer {
void Print(const TReportDocument& aDoc, QPrinter& aPrinter) {
    // Full-page mode puts the painter's origin at the sheet's corner, which is where the
    // document's positions are measured from.
    aPrinter.setFullPage(true);
    Render(aDoc, aPrinter);
}

bool PrintWithDialog(const TReportDocument& aDoc, QWidget* aParent, const QString& aTitle) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PageLayout(aDoc));
    QPrintDialog dialog(&printer, aParent);
    dialog.setWindowTitle(aTitle);
    if (dialog.exec() != QDialog::Accepted) return false;
    Print(aDoc, printer);
    return true;
}
}  // namespace ReportRenderer

void PrintReport(TReport& aReport) {
    // DeviceType is matched exactly, and any other text raises EReportError. A cancelled printer
    // dialog returns without an error.
    if (aReport.DeviceType == QStringLiteral("dtScreen")) {
        TReportPreview preview(aReport.PreviewParent, aReport.Document());
        preview.DocumentName = aReport.DocumentName;
        preview.exec();
    } else if (aReport.DeviceType == QStringLiteral("dtPrinter")) {
        ReportRenderer::PrintWithDialog(aReport.Document(), aReport.PreviewParent);
    } else if (aReport.DeviceType == QStringLiteral("dtPDF")) {
        aReport.WritePdf();
    } else {
        throw EReportError(QStringLiteral("Unbekanntes Ausgabegerät \"%1\" (dtScreen, dtPrinter oder dtPDF).").arg(aReport.DeviceType));
    }
}

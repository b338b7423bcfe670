#pragma once
// Draws laid-out pages: on any painter (the preview's page images), on a
// paged device and into a PDF file (the printer is in ReportPrinting.h). Millimetres become device pixels at the
// device's resolution; fonts are set in points, so they come out at their size.
#include "ReportDocument.h"

#include <QImage>
#include <QPageLayout>

class QFont;
class QPaintDevice;
class QPainter;
class QPagedPaintDevice;

namespace ReportRenderer {
// The page layout of a document: its sheet, orientation, no margins (the
// report's own margins are in its positions).
QPageLayout PageLayout(const TReportDocument& aDoc);
// One page on a painter whose origin is the page's top left corner.
// aCheckBoxesAsText: the device cannot draw check boxes; their text stand-in is drawn.
void DrawPage(QPainter& aPainter, const TReportPage& aPage, bool aCheckBoxesAsText = false);
// All pages on a paged device (printer, PDF writer), one sheet each.
void Render(const TReportDocument& aDoc, QPagedPaintDevice& aDevice);
// Writes the PDF beside the file and renames it; EInOutError when it cannot.
void WritePdf(const TReportDocument& aDoc, const QString& aFileName);
// The longest beginning of a one-line text that fits aWidth (device pixels) in a
// font on a device: whole characters, at least the first.
QString FittingPrefix(const QString& aText, const QFont& aFont, QPaintDevice* aDevice, double aWidth);
// A page as an image at a resolution (dots per inch), white background.
QImage PageImage(const TReportDocument& aDoc, int aPage, double aDpi);
}  // namespace ReportRenderer

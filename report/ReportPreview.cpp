/*
 * Shows a laid-out report page by page in a resizable dialog, rendering the current page to an
 * image at the screen's logical DPI times a zoom factor. The toolbar buttons change the page or
 * zoom and call refresh, which updates the page label, enables the arrows and redraws. Printing
 * and PDF export run through RunAction. The folder of the last saved PDF is kept in the registry
 * under the report designer's key and offered again next time.
 */
#include "ReportPreview.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Guards.h"
#include "KvUtils.h"
#include "Registry.h"
#include "RegistryPaths.h"
#include "ReportPrinting.h"
#include "ReportRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

TReportPreview::TReportPreview(QWidget* aParent, const TReportDocument& aDoc)
    : QDialog(aParent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), FDoc(aDoc) {
    setWindowTitle(QStringLiteral("Druckvorschau"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    btnDrucken = button(QStringLiteral("Drucken…"), QStringLiteral("Bericht drucken"));
    btnPdf = button(QStringLiteral("Als PDF speichern…"), QStringLiteral("Bericht als PDF-Datei speichern"));
    btnZurueck = button(QStringLiteral("◀"), QStringLiteral("Vorige Seite"));
    lblSeite = new QLabel(this);
    bar->addWidget(lblSeite);
    btnVor = button(QStringLiteral("▶"), QStringLiteral("Nächste Seite"));
    btnKleiner = button(QStringLiteral("−"), QStringLiteral("Verkleinern"));
    btnGroesser = button(QStringLiteral("+"), QStringLiteral("Vergrößern"));
    bar->addStretch();
    btnSchliessen = button(QStringLiteral("Schließen"), QStringLiteral("Vorschau schließen"));
    layout->addLayout(bar);
    FScroll = new QScrollArea(this);
    imgSeite = new QLabel;
    imgSeite->setAlignment(Qt::AlignCenter);
    FScroll->setWidget(imgSeite);
    FScroll->setAlignment(Qt::AlignCenter);
    FScroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(FScroll);

    // Printing and saving go through RunAction; paging and zooming only change FPage or FZoom and
    // redraw.
    connect(btnDrucken, &QToolButton::clicked, this, [this] { RunAction([this] { PrintDocument(); }); });
    connect(btnPdf, &QToolButton::clicked, this, [this] { RunAction([this] { SaveAsPdf(); }); });
    connect(btnZurueck, &QToolButton::clicked, this, [this] { ShowPage(FPage - 1); });
    connect(btnVor, &QToolButton::clicked, this, [this] { ShowPage(FPage + 1); });
    connect(btnGroesser, &QToolButton::clicked, this, [this] { SetZoom(FZoom * 1.25); });
    connect(btnKleiner, &QToolButton::clicked, this, [this] { SetZoom(FZoom / 1.25); });
    connect(btnSchliessen, &QToolButton::clicked, this, &QDialog::accept);

    // The window takes 80% of the primary screen's available area, or 1000 by 700 when there is no
    // screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableGeometry().size() * 0.8);
    else resize(1000, 700);
    refresh();
}

void TReportPreview::ShowPage(int aIndex) {
    // Clamped to the valid range, so an empty document leaves FPage at 0.
    FPage = qBound(0, aIndex, qMax(0, int(FDoc.Pages.size()) - 1));
    refresh();
}

void TReportPreview::SetZoom(double aZoom) {
    // Each button press multiplies or divides by 1.25. From 1.0, six presses reach about 3.81, and
    // the seventh is held at 4.
    FZoom = qBound(0.25, aZoom, 4.0);
    refresh();
}

void TReportPreview::refresh() {
    const int count = int(FDoc.Pages.size());
    // An empty document shows "Seite 0 von 0" with both arrows disabled and no image.
    lblSeite->setText(QStringLiteral("Seite %1 von %2").arg(count ? FPage + 1 : 0).arg(count));
    btnZurueck->setEnabled(FPage > 0);
    btnVor->setEnabled(FPage + 1 < count);
    if (!count) {
        imgSeite->clear();
        return;
    }
    // Resolution in dots per inch: at 96 logical DPI and zoom 1.25, the page is rendered at 120
    // DPI.
    const QImage page = ReportRenderer::PageImage(FDoc, FPage, logicalDpiX() * FZoom);
    imgSeite->setPixmap(QPixmap::fromImage(page));
    // The label is sized to the image, so the scroll area scrolls over pages larger than the view.
    imgSeite->resize(page.size());
}

namespace {
const QString kPdfFolder = QStringLiteral("PdfOrdner");

// Falls back to the home folder when nothing is stored, the stored folder is no longer a
// directory, or the registry throws.
QString lastPdfFolder() {
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(RegistryPaths::ReportDesignerKey())) {
            const QString folder = reg.ReadString(kPdfFolder);
            if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
        }
    } catch (const ERegistryException&) {
    }
    return QDir::homePath();
}

void storePdfFolder(const QString& aFolder) {
    try {
        TRegistry reg;
        if (reg.OpenKey(RegistryPaths::ReportDesignerKey(), true)) reg.WriteString(kPdfFolder, aFolder);
    } catch (const ERegistryException&) {
        // A folder not remembered only costs the user a click next time.
    }
}
}  // namespace

bool TReportPreview::SaveAsPdf() {
    // A blank document name is offered as "Bericht.pdf" in the last used folder.
    const QString name = SafeFileName(DocumentName.trimmed().isEmpty() ? QStringLiteral("Bericht") : DocumentName.trimmed());
    const QString file = AskSaveFileName(QStringLiteral("Als PDF speichern"),
                                         QDir(lastPdfFolder()).filePath(name + QStringLiteral(".pdf")),
                                         QStringLiteral("PDF-Dateien (*.pdf)"), QStringLiteral("pdf"));
    // An empty answer means the user cancelled.
    if (file.isEmpty()) return false;
    ReportRenderer::WritePdf(FDoc, file);
    // The folder is stored only after writing, so if WritePdf throws, the folder is not
    // remembered.
    storePdfFolder(QFileInfo(file).absolutePath());
    // A short confirmation where the user clicked, gone by itself: no box to close.
    LastPdfConfirmation = QStringLiteral("Gespeichert: ") + QDir::toNativeSeparators(file);
    // The tooltip appears just below the button and disappears after 4000 ms.
    QToolTip::showText(btnPdf->mapToGlobal(QPoint(0, btnPdf->height())), LastPdfConfirmation, btnPdf, QRect(), 4000);
    return true;
}

// Printing, including its dialog, is left to the renderer, with PrintTitle passed along.
void TReportPreview::PrintDocument() { ReportRenderer::PrintWithDialog(FDoc, this, PrintTitle); }

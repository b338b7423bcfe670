#pragma once
// The screen preview of a laid-out report: page by page, zoomable, with
// printing (the printer dialog) and saving as a PDF file.
#include "ReportDocument.h"

#include <QDialog>

class QLabel;
class QScrollArea;
class QToolButton;

class TReportPreview : public QDialog {
    Q_OBJECT
public:
    TReportPreview(QWidget* aParent, const TReportDocument& aDoc);

    int PageIndex() const { return FPage; }
    void ShowPage(int aIndex);
    double Zoom() const { return FZoom; }
    void SetZoom(double aZoom);
    // Asks for a file name and writes the PDF there; false when cancelled. The
    // dialog proposes DocumentName in the folder of the last PDF saved.
    bool SaveAsPdf();
    // The confirmation shown after the last "Als PDF speichern…" ("Gespeichert: <Datei>").
    QString LastPdfConfirmation;
    QString DocumentName;
    // The title of the printer dialog its "Drucken…" opens.
    QString PrintTitle = QStringLiteral("Bericht drucken");
    void PrintDocument();

    QToolButton* btnDrucken;
    QToolButton* btnPdf;
    QToolButton* btnZurueck;
    QToolButton* btnVor;
    QToolButton* btnGroesser;
    QToolButton* btnKleiner;
    QToolButton* btnSchliessen;
    QLabel* lblSeite;
    QLabel* imgSeite;

private:
    void refresh();
    const TReportDocument& FDoc;
    QScrollArea* FScroll;
    int FPage = 0;
    double FZoom = 1.0;
};

#pragma once
// Lays a report out into pages: the title on the first page, the header at the
// top and the footer at the bottom of every page, one detail band per record
// of the report's pipeline, sub-reports in columns left to right. Values are
// read from the pipelines while the layout runs.
#include "DrawText.h"
#include "Report.h"

#include <QHash>

class TReportLayouter {
public:
    explicit TReportLayouter(const TReport& aReport);
    TReportDocument Run();

    // Columns of a sub-report side by side: at most its ColumnCount, and only
    // as many as fit between its left edge and the printable width.
    static int EffectiveColumns(const TReportElement& aSubReport, double aPrintableWidth);

private:
    struct TPlaced {
        TReportPage* Page;
        double X, Y;
        double BandHeight;    // as printed
        double DesignHeight;  // as laid out (scaled)
        double Scale;         // of the band's design: tops and heights
    };
    // The pages with the detail band printed at aDetailHeight.
    void layout(double aDetailHeight);
    // Whether the last page holds a single detail band and others came before it.
    bool orphanOnLastPage() const;
    TReportPipeline* pipelineOf(const TReportElement& e, TReportPipeline* aBandPipeline) const;
    QString textOf(const TReportElement& e, TReportPipeline* aPipe, bool aCount);
    std::vector<int> subRecords(TReportPipeline& aDetail) const;
    double elementHeight(const TReportElement& e, TReportPipeline* aPipe, double aScale);
    // Height of a wrapped text, measured once per text, font and width: a band is
    // measured for its height and again when placed, and the layout may run several
    // times to spare a last page.
    double wrappedHeight(const QString& aText, const TReportFont& aFont, double aWidth);
    double bandHeight(const TReportBand& aBand, TReportPipeline* aPipe, double aScale = 1);
    void placeBand(const TReportBand& aBand, TReportPipeline* aPipe, TReportPage& aPage, double aY, double aScale = 1);
    void placeElement(const TReportElement& e, TReportPipeline* aPipe, const TPlaced& at);
    void newPage();
    void finishPage();

    const TReport& FReport;
    const TReportLayout& FLayout;
    TReportDocument FDoc;
    QDateTime FNow;
    QHash<const TReportElement*, int> FCounts;
    // Texts that name the page count, completed when the last page is known.
    struct TPageText {
        TDrawText* Text;
        int Page;  // from 1
        QString Variable;
    };
    std::vector<TPageText> FPageTexts;
    std::vector<int> FDetailsPerPage;
    double FDetailScale = 1;
    qsizetype FDrawn = 0;  // elements placed so far, sub-reports unfolded
    QHash<QString, QHash<QString, double>> FWrapped;  // font and width, then text
};

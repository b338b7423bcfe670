/*
 * Turns a TReport into a TReportDocument of pages holding draw commands, reading record values
 * from the report's pipelines while it places bands. Run calls layout, which walks the main
 * pipeline's records, measuring each band with bandHeight before placing it with placeBand. When a
 * band would pass the footer, layout calls finishPage and newPage. placeElement turns each element
 * into a draw command and unfolds each sub-report once per detail record. The state these calls
 * share (counts, page-count texts, details per page, the drawn total) is reset by layout, so Run
 * can lay the report out several times, keep the best result and then fill in the page counts.
 */
#include "ReportLayouter.h"

#include "DrawCommandRegistry.h"
#include "DrawLine.h"
#include "DrawShape.h"
#include "Exceptions.h"
#include "ReportUnits.h"
#include "myDrawCheckBox.h"

#include <cmath>

namespace {
// Tolerance in millimetres, so that a position missing a limit only by floating-point rounding
// still counts as reaching it.
constexpr double kEpsilon = 1e-6;
// A report beyond this many pages comes from a template or data gone wrong
// (bands of a few hundredths of a millimetre): it is refused before it eats
// the memory of the machine.
constexpr int kMaxPages = 1000;
// Likewise the elements drawn in all, every sub-report unfolded once per row of its data.
constexpr qsizetype kMaxDrawn = 200000;

// Reads a field value as a check mark by trimming its text and comparing it case-insensitively
// with a fixed list. " Ja " and "TRUE" check the box, while "0", "nein" or an empty value leave it
// unchecked.
bool readsAsTrue(const QVariant& v) {
    static const QStringList yes{QStringLiteral("1"), QStringLiteral("+"), QStringLiteral("true"), QStringLiteral("ja"),
                                 QStringLiteral("j"), QStringLiteral("yes"), QStringLiteral("wahr")};
    return yes.contains(v.toString().trimmed(), Qt::CaseInsensitive);
}
}  // namespace

// FNow is fixed once here, so print date and time read the same on every page and in every
// repeated layout run. The layouter holds references to the report and its layout, which must
// outlive it.
TReportLayouter::TReportLayouter(const TReport& aReport)
    : FReport(aReport), FLayout(aReport.Layout),
      FNow(aReport.PrintDateTime.isValid() ? aReport.PrintDateTime : QDateTime::currentDateTime()) {}

int TReportLayouter::EffectiveColumns(const TReportElement& s, double aPrintableWidth) {
    if (s.ColumnWidth <= 0) return qMax(1, s.ColumnCount);
    // Example: printable width 197.3, Left 10 and ColumnWidth 60 give floor(187.3 / 60) = 3, so
    // ColumnCount 4 yields 3. The epsilon lets an exact fit such as 180 / 60 count as 3 despite
    // rounding. A ColumnCount below 1 still yields 1.
    const int fit = int(std::floor((aPrintableWidth - s.Left) / s.ColumnWidth + kEpsilon));
    return qMax(1, qMin(s.ColumnCount, fit));
}

TReportPipeline* TReportLayouter::pipelineOf(const TReportElement& e, TReportPipeline* aBandPipeline) const {
    return e.DataPipeline.isEmpty() ? aBandPipeline : FReport.Pipeline(e.DataPipeline);
}

QString TReportLayouter::textOf(const TReportElement& e, TReportPipeline* aPipe, bool aCount) {
    switch (e.Kind) {
    case TReportElementKind::Label: return e.Text;
    case TReportElementKind::DBText: {
        TReportPipeline* p = pipelineOf(e, aPipe);
        return p ? p->FieldValue(e.DataField).toString() : QString();
    }
    case TReportElementKind::Count: {
        // Counts are kept per element address and carry over from band to band until layout clears
        // them or a sub-report restarts them for its children.
        int& n = FCounts[&e];
        TReportPipeline* p = pipelineOf(e, aPipe);
        // Counts the records whose field has a value, up to this one.
        if (aCount && p && !p->FieldValue(e.DataField).toString().isEmpty()) ++n;
        // Placing (aCount true) returns the running count. Measuring returns n + 1 without
        // counting, which is the value placing prints if the field has a value, so measuring a
        // band first does not advance the count.
        return QString::number(aCount ? n : n + 1);
    }
    case TReportElementKind::SystemVar: {
        if (e.Variable == QStringLiteral("PrintDate")) return FNow.toString(QStringLiteral("dd.MM.yyyy"));
        if (e.Variable == QStringLiteral("PrintTime")) return FNow.toString(QStringLiteral("hh:mm"));
        // The page being filled is always the last one in FDoc, so the number of pages so far is
        // its number counted from 1.
        if (e.Variable == QStringLiteral("PageNumber")) return QString::number(FDoc.Pages.size());
        // Completed when the last page is known (Run).
        if (e.Variable == QStringLiteral("PageCount") || e.Variable == QStringLiteral("PageOfPages")) return QString();
        // Any other variable name prints date and time together.
        return FNow.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    default: return {};
    }
}

// Leaves the detail on the last record it checked, so callers that need a given record must set it
// again. elementHeight and placeElement both call this, so the detail is reopened once to measure
// and once to place.
std::vector<int> TReportLayouter::subRecords(TReportPipeline& aDetail) const {
    // The detail is opened anew for every master record, so it counts what its
    // source holds for that record.
    aDetail.Close();
    aDetail.Open();
    std::vector<int> records;
    for (int k = aDetail.FirstRecord(); k <= aDetail.LastRecord(); ++k) {
        aDetail.SetCurrentRecord(k);
        if (aDetail.MatchesMaster()) records.push_back(k);
    }
    return records;
}

// For a sub-report, returns the height of its rows of records. Example: 7 records in 3 columns
// make 3 rows, and with RowHeight 5 and Height 10 the result is max(10, 15) = 15 before scaling. A
// sub-report naming an unknown pipeline keeps its design height.
double TReportLayouter::elementHeight(const TReportElement& e, TReportPipeline* aPipe, double aScale) {
    if (e.Kind == TReportElementKind::SubReport) {
        TReportPipeline* detail = FReport.Pipeline(e.DataPipeline);
        if (!detail) return e.Height * aScale;
        const int n = int(subRecords(*detail).size());
        const int cols = EffectiveColumns(e, FLayout.PrintableWidth());
        const int rows = (n + cols - 1) / cols;
        return qMax(e.Height, rows * e.RowHeight) * aScale;
    }
    // The wrapped height is measured at the element's unscaled width and is not itself scaled;
    // only the design height shrinks with aScale.
    if (e.WordWrap && e.IsText()) return qMax(e.Height * aScale, wrappedHeight(textOf(e, aPipe, false), e.Font, e.Width));
    return e.Height * aScale;
}

double TReportLayouter::wrappedHeight(const QString& aText, const TReportFont& aFont, double aWidth) {
    // The width is written with 17 significant digits, so widths differing only in their last bits
    // get separate entries. layout never clears this cache, so it serves every try of Run.
    const QString look = QStringList{aFont.Family, QString::number(aFont.Size), QString::number(aFont.Bold),
                                     QString::number(aFont.Italic), QString::number(aWidth, 'g', 17)}
                             .join(QLatin1Char('|'));
    QHash<QString, double>& heights = FWrapped[look];
    const auto it = heights.constFind(aText);
    if (it != heights.constEnd()) return it.value();
    return heights.insert(aText, ReportUnits::TextHeightMm(aText, aFont, aWidth, true)).value();
}

// A band is as tall as designed (times aScale) unless it is Dynamic. A Dynamic band grows to the
// lowest bottom of its sub-reports and word-wrapped elements. An invisible band takes no room.
double TReportLayouter::bandHeight(const TReportBand& aBand, TReportPipeline* aPipe, double aScale) {
    if (!aBand.Visible) return 0;
    double h = aBand.Height * aScale;
    if (aBand.Dynamic)
        for (const TReportElement& e : aBand.Elements)
            if (e.Kind == TReportElementKind::SubReport || e.WordWrap)
                h = qMax(h, e.Top * aScale + elementHeight(e, aPipe, aScale));
    return h;
}

void TReportLayouter::placeBand(const TReportBand& aBand, TReportPipeline* aPipe, TReportPage& aPage, double aY,
                                double aScale) {
    const double h = bandHeight(aBand, aPipe, aScale);
    // BandHeight is the room the band takes on the page, and DesignHeight is its scaled design
    // height. placeElement compares element bottoms with DesignHeight to decide what stretches to
    // BandHeight.
    const TPlaced at{&aPage, FLayout.MarginLeft, aY, h, aBand.Height * aScale, aScale};
    for (const TReportElement& e : aBand.Elements) placeElement(e, aPipe, at);
}

void TReportLayouter::placeElement(const TReportElement& e, TReportPipeline* aPipe, const TPlaced& at) {
    // Sub-reports themselves are not counted, only what they draw: a sub-report with 50 records
    // and 4 children adds 200. The total runs across pages and is reset only in layout.
    if (e.Kind != TReportElementKind::SubReport && ++FDrawn > kMaxDrawn)
        throw EReportError(QStringLiteral("Der Bericht hätte mehr als %1 gezeichnete Elemente (Unterberichte je Datensatz "
                                          "ausgefaltet); erlaubt sind höchstens %1.")
                               .arg(kMaxDrawn));
    auto& commands = at.Page->Commands;
    const double scale = at.Scale;
    // Horizontal positions and widths are never scaled; only tops and heights follow the band's
    // scale.
    QRectF rect(at.X + e.Left, at.Y + e.Top * scale, e.Width, e.Height * scale);
    // Lines and frames that reach the band's bottom grow with a stretched band.
    const bool reachesBottom = (e.Top + e.Height) * scale >= at.DesignHeight - kEpsilon;
    switch (e.Kind) {
    case TReportElementKind::Line: {
        auto line = std::make_unique<TDrawLine>();
        // A line of height 0 keeps its place. A line with height whose bottom reaches the design
        // bottom is drawn down to the bottom of the stretched band.
        if (e.Height > 0 && reachesBottom) rect.setBottom(at.Y + at.BandHeight);
        line->Rect = rect;
        line->PenWidth = e.LineWidth;
        line->Color = e.Font.Color;
        commands.push_back(std::move(line));
        return;
    }
    case TReportElementKind::Shape: {
        auto shape = std::make_unique<TDrawShape>();
        if (reachesBottom) rect.setBottom(at.Y + at.BandHeight);
        shape->Rect = rect;
        shape->PenWidth = e.LineWidth;
        shape->Color = e.Font.Color;
        commands.push_back(std::move(shape));
        return;
    }
    case TReportElementKind::CheckBox: {
        std::unique_ptr<TDrawCommand> made =
            FReport.DrawCommands ? FReport.DrawCommands->Create(TmyDrawCheckBox::StaticClassName()) : nullptr;
        // The check box is created from the report's command registry by class name. A missing
        // registry, or a command of another class, is treated as not registered.
        auto* box = dynamic_cast<TmyDrawCheckBox*>(made.get());
        if (!box)
            throw EReportError(QStringLiteral("Der Zeichenbefehl %1 ist nicht angemeldet; das Kontrollkästchen %2 kann nicht "
                                              "gedruckt werden.")
                                   .arg(TmyDrawCheckBox::StaticClassName(), e.Name));
        TReportPipeline* p = pipelineOf(e, aPipe);
        // Without a data field the design state is printed. With a field but no pipeline, the box
        // stays unchecked.
        box->Checked = e.DataField.isEmpty() ? e.Checked : (p && readsAsTrue(p->FieldValue(e.DataField)));
        box->BooleanText = box->Checked ? e.BooleanTrue : e.BooleanFalse;
        box->Text = box->BooleanText;
        box->Font = e.Font;
        box->Color = e.Font.Color;
        box->Rect = rect;
        commands.push_back(std::move(made));
        return;
    }
    case TReportElementKind::SubReport: {
        TReportPipeline* detail = FReport.Pipeline(e.DataPipeline);
        if (!detail) return;
        const int cols = EffectiveColumns(e, FLayout.PrintableWidth());
        const std::vector<int> records = subRecords(*detail);
        // Counts inside the sub-report restart each time a band places it, so they count per
        // master record.
        FCounts.remove(&e);
        for (const TReportElement& child : e.Children) FCounts.remove(&child);
        // Index of the last line of cells: 7 records in 3 columns fill rows 0, 1 and 2, so lastRow
        // is 2.
        const size_t lastRow = records.empty() ? 0 : (records.size() - 1) / size_t(cols);
        const double rowHeight = e.RowHeight * scale, top = e.Top * scale;
        for (size_t i = 0; i < records.size(); ++i) {
            detail->SetCurrentRecord(records[i]);
            // Records fill a row left to right before the next row begins: with 3 columns, record
            // index 4 goes to row 1, column 1.
            const size_t row = i / size_t(cols);
            // The last line of columns reaches down to the bottom of a stretched band.
            const double height =
                row == lastRow ? qMax(rowHeight, at.BandHeight - top - double(row) * rowHeight) : rowHeight;
            // Example: with the band printed 40 high, top 5 and rows of 10, a last row at index 1
            // is max(10, 25) = 25 high. Each cell's DesignHeight is rowHeight, so children
            // reaching a row's bottom stretch with that last row. Children read the detail
            // pipeline at the record just set.
            const TPlaced cell{at.Page, at.X + e.Left + double(i % cols) * e.ColumnWidth,
                               at.Y + top + double(row) * rowHeight, height, rowHeight, scale};
            for (const TReportElement& child : e.Children) placeElement(child, detail, cell);
        }
        return;
    }
    default: break;
    }
    // All other kinds fall through to here and are drawn as text.
    auto text = std::make_unique<TDrawText>();
    text->Text = textOf(e, aPipe, true);
    text->Font = e.Font;
    text->Color = e.Font.Color;
    // The highlight rule names a predicate of the report that is applied to the finished text. An
    // unknown rule name leaves the font colour.
    if (!e.HighlightRule.isEmpty())
        if (const TReport::TRule* rule = FReport.Rule(e.HighlightRule); rule && (*rule)(text->Text)) text->Color = e.HighlightColor;
    text->Alignment = e.Alignment;
    text->WordWrap = e.WordWrap;
    text->ShrinkToFit = e.ShrinkToFit;
    // This matches the height elementHeight measured for the band, so the drawn rectangle and the
    // band's growth agree.
    if (e.WordWrap) rect.setHeight(qMax(e.Height * scale, wrappedHeight(text->Text, e.Font, e.Width)));
    text->Rect = rect;
    // The raw pointer stays valid when the command moves into the page, and when Run moves the
    // document, because the text object is owned through its unique_ptr and only the pointer
    // moves.
    if (e.Kind == TReportElementKind::SystemVar &&
        (e.Variable == QStringLiteral("PageCount") || e.Variable == QStringLiteral("PageOfPages")))
        FPageTexts.push_back({text.get(), int(FDoc.Pages.size()), e.Variable});
    commands.push_back(std::move(text));
}

// Refuses the page after kMaxPages, so at most 1000 pages exist. Each new page is sized as
// printed, turned for landscape.
void TReportLayouter::newPage() {
    if (FDoc.Pages.size() >= size_t(kMaxPages))
        throw EReportError(QStringLiteral("Der Bericht hätte mehr als %1 Seiten; erlaubt sind höchstens %1 Seiten.").arg(kMaxPages));
    FDoc.Pages.emplace_back();
    FDoc.Pages.back().Size = FLayout.PageSize();
}

// The footer goes at its measured height directly above the bottom margin, reading the main
// pipeline at whatever record is current.
void TReportLayouter::finishPage() {
    if (!FLayout.Footer.Visible) return;
    TReportPipeline* main = FReport.Pipeline(FLayout.DataPipeline);
    const double h = bandHeight(FLayout.Footer, main);
    placeBand(FLayout.Footer, main, FDoc.Pages.back(), FLayout.PageSize().height() - FLayout.MarginBottom - h);
}

// Everything a previous run left behind is cleared here, so Run can call this once per tried
// detail height.
void TReportLayouter::layout(double aDetailHeight) {
    FDoc = TReportDocument{};
    FDoc.PaperSize = QSizeF(qMin(FLayout.PaperWidth, FLayout.PaperHeight), qMax(FLayout.PaperWidth, FLayout.PaperHeight));
    FDoc.Orientation = FLayout.Orientation;
    FCounts.clear();
    FPageTexts.clear();
    FDetailsPerPage.clear();
    // Example: a detail designed 20 high and laid out at 19.5 gets a scale of 0.975 for its tops
    // and heights. A detail of height 0 keeps scale 1.
    FDetailScale = FLayout.Detail.Height > 0 ? aDetailHeight / FLayout.Detail.Height : 1;
    FDrawn = 0;
    TReportPipeline* main = FReport.Pipeline(FLayout.DataPipeline);
    if (main) {
        main->Close();
        main->Open();
        // Title, header and the first footer read the first record.
        main->SetCurrentRecord(main->FirstRecord());
    }
    newPage();
    FDetailsPerPage.push_back(0);
    const double top = FLayout.MarginTop;
    // The room for bands ends above the footer as measured at the first record, and every later
    // page uses this same limit.
    const double bottom = FLayout.PageSize().height() - FLayout.MarginBottom - bandHeight(FLayout.Footer, main);
    double y = top;
    auto place = [&](const TReportBand& band) {
        if (!band.Visible) return;
        const double h = bandHeight(band, main);
        placeBand(band, main, FDoc.Pages.back(), y);
        y += h;
    };
    place(FLayout.Title);
    place(FLayout.Header);
    // Without a main pipeline, or with the detail hidden, the report is a single page of title,
    // header and footer.
    if (main && FLayout.Detail.Visible) {
        bool detailOnPage = false;
        for (int r = main->FirstRecord(); r <= main->LastRecord(); ++r) {
            main->SetCurrentRecord(r);
            const double h = bandHeight(FLayout.Detail, main, FDetailScale);
            // A band taller than a whole page is printed anyway, on a page of its own.
            if (detailOnPage && y + h > bottom + kEpsilon) {
                // The header is repeated on every following page; the title appears only on the
                // first.
                finishPage();
                newPage();
                FDetailsPerPage.push_back(0);
                y = top;
                place(FLayout.Header);
                detailOnPage = false;
            }
            placeBand(FLayout.Detail, main, FDoc.Pages.back(), y, FDetailScale);
            y += h;
            detailOnPage = true;
            ++FDetailsPerPage.back();
        }
    }
    finishPage();
}

// Run tries to spare such a page. Pages appended afterwards are not counted here.
bool TReportLayouter::orphanOnLastPage() const {
    return FDetailsPerPage.size() > 1 && FDetailsPerPage.back() == 1;
}

TReportDocument TReportLayouter::Run() {
    const TReportBand& detail = FLayout.Detail;
    layout(detail.Height);
    // A last page for one record is spared when a slightly lower detail band
    // brings it onto the page before: the highest such band, down to its minimum.
    // Heights in steps of 0.05 mm; fewer pages at a height means fewer at every lower one, so
    // the lowest height tells whether any helps and a binary search finds the highest that does.
    // Each try lays out the whole report; the pages of the best so far are kept, not laid out again.
    if (orphanOnLastPage() && detail.MinHeight > 0 && detail.MinHeight < detail.Height - kEpsilon) {
        struct TLaidOut {
            TReportDocument Doc;
            std::vector<TPageText> PageTexts;
            std::vector<int> DetailsPerPage;
        };
        auto keep = [&] { return TLaidOut{std::move(FDoc), std::move(FPageTexts), std::move(FDetailsPerPage)}; };
        const size_t pages = FDoc.Pages.size();
        TLaidOut best = keep();  // as designed
        constexpr double kStep = 0.05;  // millimetres
        // Example: Height 20 and MinHeight 19 give 20 steps, from 19.95 down to 19.00.
        const int steps = int(std::floor((detail.Height - detail.MinHeight) / kStep + kEpsilon));
        auto spares = [&](int k) {
            layout(detail.Height - k * kStep);
            if (FDoc.Pages.size() >= pages) return false;
            best = keep();
            return true;
        };
        // If even the lowest height keeps the page count, best stays the layout as designed.
        if (steps > 0 && spares(steps)) {
            // The loop ends with high at the smallest step that spares the page, which is the
            // highest band height that does. best then holds that try, because only successful
            // tries replace it, and each one moves high down.
            int low = 0, high = steps;  // high spares the page, low does not
            while (high - low > 1) {
                const int mid = (low + high) / 2;
                (spares(mid) ? high : low) = mid;
            }
        }
        // FDoc may still hold the last failed try, so the kept layout replaces it together with
        // its page texts and counts.
        FDoc = std::move(best.Doc);
        FPageTexts = std::move(best.PageTexts);
        FDetailsPerPage = std::move(best.DetailsPerPage);
    }
    // Appended pages follow any sparing. Each gets the footer and counts toward both the page
    // limit and the page count.
    if (FReport.AppendPages)
        for (TReportPage& extra : FReport.AppendPages(FLayout)) {
            newPage();
            TReportPage& page = FDoc.Pages.back();
            for (auto& c : extra.Commands) page.Commands.push_back(std::move(c));
            finishPage();
        }
    const int count = int(FDoc.Pages.size());
    // Page-count texts are filled only now, so they include appended pages: on page 2 of 5,
    // PageOfPages prints "Seite 2 von 5".
    for (const TPageText& t : FPageTexts)
        t.Text->Text = t.Variable == QStringLiteral("PageCount")
                           ? QString::number(count)
                           : QStringLiteral("Seite %1 von %2").arg(t.Page).arg(count);
    // FDoc is left moved-from; a further Run lays everything out again.
    return std::move(FDoc);
}

/*
 * Turns plan pages into a report document of A4 landscape pages measured in millimetres. LoadPage
 * reads one plan into a TPage, and Document calls drawPage for each page. drawPage, through
 * TPageBuilder, appends text, box and line commands to the page: a heading, a grid of days and
 * periods, and a legend and footer. Each cell is split into the same sub-fields PlanView computes
 * for the window. Title, Heading, SchoolName and KindPlural supply the texts, and the sub-field
 * layout runs in hundredths of a millimetre converted back with toMm.
 */
#include "PlanPrint.h"

#include "DrawLine.h"
#include "DrawShape.h"
#include "DrawText.h"
#include "PlanView.h"
#include "ReportUnits.h"
#include "TWplFile.h"
#include "WinColor.h"
#include "Wpdb.h"
#include "uOptions.h"

#include <QMap>
#include <QSet>
#include <algorithm>

using namespace PlanView;

namespace PlanPrint {
namespace {
// A4 landscape, millimetres from the top left corner.
constexpr double kPageWidth = 297, kPageHeight = 210, kMargin = 12;
// The grid spans 25 to 182 mm: the first 7 mm are the day header row, and the rest is shared by
// the periods.
constexpr double kGridTop = 25, kGridBottom = 182, kPeriodColumn = 12, kHeaderRow = 7;
constexpr double kLegendTop = 185, kFooterLine = 192.5, kFooterTop = 193.5;
// Sub-fields are laid out by PlanView in whole units, as the window's pixels: hundredths of a millimetre.
constexpr double kUnit = 100;
const QString kCellFont = QStringLiteral("DejaVu Sans Mono");
const QString kTextFont = QStringLiteral("DejaVu Sans");
// Height of a line of text relative to the font size, and width of a mono-spaced character.
constexpr double kLineFactor = 1.2, kMonoAdvance = 0.61;

// kPointsPerMm converts between font points and millimetres for every size computed below.
double pointsToMm(double pt) { return pt / ReportUnits::kPointsPerMm; }

TReportFont font(const QString& family, double size, bool bold = false) {
    TReportFont f;
    f.Family = family;
    f.Size = size;
    f.Bold = bold;
    return f;
}

class TPageBuilder {
public:
    explicit TPageBuilder(TReportPage& aPage) : FPage(aPage) {}

    // Empty text adds no command, and the text colour is taken from the font.
    void text(const QRectF& r, const QString& t, const TReportFont& f, Qt::Alignment align = Qt::AlignLeft, bool shrink = false) {
        if (t.isEmpty()) return;
        auto c = std::make_unique<TDrawText>();
        c->Rect = r;
        c->Text = t;
        c->Font = f;
        c->Color = f.Color;
        c->Alignment = align;
        c->ShrinkToFit = shrink;
        FPage.Commands.push_back(std::move(c));
    }
    // A text centred vertically in r.
    void textIn(const QRectF& r, const QString& t, const TReportFont& f, Qt::Alignment align = Qt::AlignLeft, bool shrink = false) {
        // The line height in mm follows from the font size; the box is centred by moving its top
        // down by half the leftover height.
        const double h = pointsToMm(f.Size) * kLineFactor;
        text(QRectF(r.left(), r.top() + (r.height() - h) / 2, r.width(), h), t, f, align, shrink);
    }
    void box(const QRectF& r, const QColor& fill, double pen = 0.2) {
        auto c = std::make_unique<TDrawShape>();
        c->Rect = r;
        c->Fill = fill;
        c->PenWidth = pen;
        FPage.Commands.push_back(std::move(c));
    }
    void line(const QPointF& a, const QPointF& b, double pen = 0.2) {
        auto c = std::make_unique<TDrawLine>();
        c->Rect = QRectF(a, b);
        c->PenWidth = pen;
        FPage.Commands.push_back(std::move(c));
    }

private:
    TReportPage& FPage;
};

// For example, a unit rectangle at 1200,2500 sized 5220×1500 becomes one at 12,25 mm sized 52.2×15
// mm.
QRectF toMm(const QRect& r) { return QRectF(r.left() / kUnit, r.top() / kUnit, r.width() / kUnit, r.height() / kUnit); }

// One font size for the cells of a page: the widest field (an abbreviation
// and the mark in front) fits its sub-field, and a line fits its height.
double cellFontSize(const TPlanContext& ctx, double cellWidth, double rowHeight, const TSettings& s) {
    const int fields = std::max(1, s.Feldzahl);
    // Two-line cells put two fields side by side, otherwise Feldzahl fields share the width; 1.2
    // mm is taken off each for padding.
    const double fieldWidth = (s.TwoLines ? cellWidth / 2 : cellWidth / fields) - 1.2;
    const double lineHeight = s.TwoLines ? rowHeight / 2 : rowHeight;
    // One character more than the longest abbreviation, for the mark in front, and at least two.
    const int chars = std::max(2, ctx.KueWidth + 1);
    const double byWidth = fieldWidth / (chars * kMonoAdvance) * ReportUnits::kPointsPerMm;
    const double byHeight = (lineHeight - 0.6) / kLineFactor * ReportUnits::kPointsPerMm;
    // The smaller of the width and height limits wins, kept between 4 and 11 pt. For example, 52.2
    // mm cells with three fields give 16.2 mm per field, and KueWidth 4 gives 16.2 / (5 × 0.61) ≈
    // 5.3 mm before conversion to points.
    return std::clamp(std::min(byWidth, byHeight), 4.0, 11.0);
}

void drawLegend(TPageBuilder& b, const TVeltraplanOptions& o) {
    struct TItem { QColor Color; QString Text; };
    QList<TItem> items{{ColorFromTColor(int(o.WpColor[6])), QStringLiteral("Kopplung")}};
    // A marked coupling has a colour of its own only when the settings give it one.
    if (uint32_t(o.optFixKoppColor) != o.WpColor[6]) items << TItem{ColorFromTColor(int(o.optFixKoppColor)), QStringLiteral("markierte Kopplung")};
    items << TItem{ColorFromTColor(int(o.WpColor[2])), QStringLiteral("gesperrte Stunde")}
          << TItem{ColorFromTColor(int(o.WpColor[4])), QStringLiteral("markierte Stunde")};
    const TReportFont f = font(kTextFont, 8);
    double x = kMargin;
    for (const TItem& item : items) {
        b.box(QRectF(x, kLegendTop + 0.5, 6, 3.5), item.Color);
        b.textIn(QRectF(x + 7.5, kLegendTop, 38, 4.5), item.Text, f);
        // Each colour entry takes 46 mm: a 6 mm swatch, then its label.
        x += 46;
    }
    // After the colour entries come two text-only entries for the » and & signs.
    b.textIn(QRectF(x, kLegendTop, 40, 4.5), QStringLiteral("\u00BB Kopplung"), f);
    b.textIn(QRectF(x + 30, kLegendTop, 40, 4.5), QStringLiteral("& Teamlehrer"), f);
}

void drawPage(const TPlanContext& ctx, TReportPage& page, const TPage& p, int number, int count, const QDate& date) {
    page.Size = QSizeF(kPageWidth, kPageHeight);
    TPageBuilder b(page);
    const TVeltraplanOptions& o = ctx.Options();
    const TSettings s = Settings(o);
    const TKueart art = KueArtOf(p.Plan.Kuerzel);
    const double width = kPageWidth - 2 * kMargin;

    b.text(QRectF(kMargin, kMargin, width, 9), Heading(ctx, p), font(kTextFont, 16, true));

    // Five days give (273 - 12) / 5 = 52.2 mm per day.
    const double dayWidth = (width - kPeriodColumn) / s.Days;
    // The periods share 150 mm, so ten periods give 15 mm rows.
    const double rowHeight = (kGridBottom - kGridTop - kHeaderRow) / s.Periods;
    const QColor header = HeaderColor(o);
    // The period labels use the row's line-height limit, kept between 4 and 10 pt.
    const TReportFont headFont = font(kTextFont, std::clamp((rowHeight - 0.6) / kLineFactor * ReportUnits::kPointsPerMm, 4.0, 10.0), true);
    b.box(QRectF(kMargin, kGridTop, kPeriodColumn, kHeaderRow), header);
    for (int d = 1; d <= s.Days; ++d) {
        const QRectF r(kMargin + kPeriodColumn + (d - 1) * dayWidth, kGridTop, dayWidth, kHeaderRow);
        b.box(r, header);
        b.textIn(r, LongDayName(d), font(kTextFont, 10, true), Qt::AlignHCenter);
    }
    // One cell font size serves the whole page, so all cells read alike.
    const TReportFont cellFont = font(kCellFont, cellFontSize(ctx, dayWidth, rowHeight, s));
    for (int r = 1; r <= s.Periods; ++r) {
        const double top = kGridTop + kHeaderRow + (r - 1) * rowHeight;
        const QRectF label(kMargin, top, kPeriodColumn, rowHeight);
        b.box(label, header);
        b.textIn(label, PeriodLabel(r), headFont, Qt::AlignHCenter);
        for (int d = 1; d <= s.Days; ++d) {
            const QRectF cellRect(kMargin + kPeriodColumn + (d - 1) * dayWidth, top, dayWidth, rowHeight);
            const TPlanCell& cell = p.Plan.cell(r, d);
            const QColor color = CellColor(cell, o);
            // A cell without a colour of its own is drawn white.
            b.box(cellRect, color.isValid() ? color : QColor(Qt::white));
            // The window's sub-fields and texts, in the window's order.
            const QRect units(qRound(cellRect.left() * kUnit), qRound(cellRect.top() * kUnit), qRound(cellRect.width() * kUnit),
                              qRound(cellRect.height() * kUnit));
            // The cell is handed to PlanView in hundredths of a millimetre so the sub-fields come
            // out as in the window, then converted back with toMm.
            const QList<QRect> rects = SubFieldRects(ctx, units, cell, s);
            // The cell text is split into as many parts as there are sub-fields, so fields[i]
            // belongs to rects[i].
            const QStringList fields = SubFieldTexts(CellText(ctx, art, cell, s, o), int(rects.size()));
            for (int i = 0; i < rects.size(); ++i) {
                const QRectF f = toMm(rects[i]);
                // Inset 0.6 mm on the left and 0.3 mm on the right, shrunk to fit when too long.
                b.textIn(f.adjusted(0.6, 0, -0.3, 0), fields[i], cellFont, Qt::AlignLeft, true);
            }
        }
    }

    drawLegend(b, o);
    const TReportFont footer = font(kTextFont, 8);
    // The footer sits below a thin rule across the printable width.
    b.line(QPointF(kMargin, kFooterLine), QPointF(kPageWidth - kMargin, kFooterLine), 0.15);
    const TWplFile* file = ctx.File();
    // Without a plan file the school name is left out.
    if (file) b.text(QRectF(kMargin, kFooterTop, width * 0.45, 4.5), SchoolName(file->Schuldaten()), footer);
    b.text(QRectF(kMargin + width * 0.4, kFooterTop, width * 0.2, 4.5), QStringLiteral("Seite %1 von %2").arg(number).arg(count), footer,
           Qt::AlignHCenter);
    b.text(QRectF(kMargin + width * 0.6, kFooterTop, width * 0.4, 4.5),
           QStringLiteral("Gedruckt am ") + date.toString(QStringLiteral("dd.MM.yyyy")), footer, Qt::AlignRight);
}
}  // namespace

TPage LoadPage(TPlanContext& ctx, int aKuerzel, int aVariant) {
    TPage page;
    // Variant 0 means the default reading, and the page's Variant is not set here.
    if (aVariant == 0) {
        // As the window and the exports read a plan: from the first variant on, the class plans by the week when so set.
        ctx.CurrentVariant = 1;
        page.Plan.Load(ctx, aKuerzel);
    } else {
        page.Plan.Load(ctx, aKuerzel, aVariant);
        page.Variant = aVariant;
    }
    // Kuerzel is set explicitly after either Load, since Title, Heading and drawPage derive the
    // kind and name from it.
    page.Plan.Kuerzel = int16_t(aKuerzel);
    return page;
}

TReportDocument Document(const TPlanContext& ctx, const QList<TPage>& aPages, const QDate& aDate) {
    TReportDocument doc;
    // The paper is given as portrait with landscape orientation, while the pages themselves are
    // drawn 297 × 210.
    doc.PaperSize = QSizeF(210, 297);
    doc.Orientation = QPageLayout::Landscape;
    doc.Pages.resize(size_t(aPages.size()));
    // Pages are numbered from 1, and each footer shows the total.
    for (int i = 0; i < aPages.size(); ++i) drawPage(ctx, doc.Pages[size_t(i)], aPages[i], i + 1, int(aPages.size()), aDate);
    doc.Title = Title(ctx, aPages);
    if (const TWplFile* file = ctx.File()) doc.Author = SchoolName(file->Schuldaten());
    return doc;
}

QString Title(const TPlanContext& ctx, const QList<TPage>& aPages) {
    // A single page names the kind, the abbreviation and the variant. Several pages give the
    // kind's plural when all share one kind, otherwise the general word, which is also the title
    // of an empty list.
    if (aPages.size() == 1) {
        const TPage& p = aPages.first();
        static const QMap<TKueart, QString> kOwner{{leh, QStringLiteral("Lehrer")}, {kla, QStringLiteral("Klasse")}, {rau, QStringLiteral("Raum")}};
        // A kind missing from the map yields an empty word.
        QString t = QStringLiteral("Stundenplan %1 %2").arg(kOwner.value(KueArtOf(p.Plan.Kuerzel)), KuerzelName(ctx, p.Plan.Kuerzel).trimmed());
        if (p.Variant > 0) t += QStringLiteral(" (Variante %1)").arg(p.Variant);
        return t;
    }
    QSet<TKueart> kinds;
    for (const TPage& p : aPages) kinds.insert(KueArtOf(p.Plan.Kuerzel));
    return kinds.size() == 1 ? KindPlural(*kinds.begin()) : QStringLiteral("Stundenpläne");
}

QString Heading(const TPlanContext& ctx, const TPage& aPage) {
    QString h = KindHeading(KueArtOf(aPage.Plan.Kuerzel)) + QLatin1Char(' ') + KuerzelName(ctx, aPage.Plan.Kuerzel);
    if (aPage.Variant > 0) h += QStringLiteral(" (Variante %1)").arg(aPage.Variant);
    return h;
}

QString SchoolName(const TSchulDaten& aSchool) {
    // The three name lines are joined with spaces, and trimming drops the spaces left by an empty
    // first or last line.
    return QStringList{aSchool.SchulBez1, aSchool.SchulBez2, aSchool.SchulBez3}.join(QLatin1Char(' ')).trimmed();
}

QString KindPlural(TKueart aArt) {
    switch (aArt) {
    case leh: return QStringLiteral("Lehrerpläne");
    case kla: return QStringLiteral("Klassenpläne");
    case rau: return QStringLiteral("Raumpläne");
    // A kind without a plural gives an empty string.
    default: return QString();
    }
}

}  // namespace PlanPrint

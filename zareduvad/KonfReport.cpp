/*
 * Builds the printed grade overview of a conference class. Two pipelines answer field values
 * straight from the conference table: one record per pupil, and one per subject linked to the
 * current pupil. The default layout is a landscape page with fixed columns left of a subreport
 * that repeats one framed cell per subject. Statistics pages are drawn directly and appended after
 * the report pages. A template file can replace the layout, and Prepare resets the report before
 * each print or PDF.
 */
#include "KonfReport.h"

#include "Exceptions.h"
#include "KonfOutput.h"
#include "KonfSettings.h"
#include "KonfStatistik.h"
#include "Konferenz.h"
#include "DrawLine.h"
#include "DrawShape.h"
#include "DrawText.h"
#include "KvUtils.h"
#include "ReportUnits.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// Page of the overview (millimetres).
constexpr double kMargin = 6.35;
// 420 mm is the long side of the 297 x 420 paper, which is used in landscape, so 407.3 mm lie
// between the margins.
constexpr double kPrintableWidth = 420 - 2 * kMargin;
// The grade subreport begins where the Abschluss column ends, which makes that column 160.073 -
// 131.625 = 28.448 mm wide.
constexpr double kSubReportLeft = 160.073;
constexpr double kSubReportWidth = 134.144;
constexpr double kColumnWidth = 10.769;
constexpr int kColumns = 27;
constexpr double kDetailHeight = 5.821;
// The detail line may be printed this low to spare a last page for one pupil.
constexpr double kDetailMinHeight = 5.3;
constexpr double kHeaderHeight = 6;

// Arial, as templates name it; printed in the report font with Arial's metrics (ReportFonts).
TReportFont arial(double size, bool bold = false) {
    TReportFont f;
    f.Family = QStringLiteral("Arial");
    f.Size = size;
    f.Bold = bold;
    return f;
}

// A label keeps the string as its text and every other kind as its data field. Name always holds
// the string.
TReportElement text(TReportElementKind kind, const QString& textOrField, double left, double top, double width,
                    double height, const TReportFont& font, Qt::Alignment align = Qt::AlignLeft) {
    TReportElement e;
    e.Kind = kind;
    if (kind == TReportElementKind::Label) e.Text = textOrField;
    else e.DataField = textOrField;
    e.Name = textOrField;
    e.Left = left, e.Top = top, e.Width = width, e.Height = height;
    e.Font = font;
    e.Alignment = align;
    return e;
}
TReportElement label(const QString& s, double left, double top, double width, double height, const TReportFont& font,
                     Qt::Alignment align = Qt::AlignLeft) {
    return text(TReportElementKind::Label, s, left, top, width, height, font, align);
}
TReportElement dbText(const QString& field, double left, double top, double width, double height, const TReportFont& font,
                      Qt::Alignment align = Qt::AlignLeft) {
    return text(TReportElementKind::DBText, field, left, top, width, height, font, align);
}
TReportElement frame(double left, double top, double width, double height) {
    TReportElement e;
    e.Kind = TReportElementKind::Shape;
    e.Left = left, e.Top = top, e.Width = width, e.Height = height;
    e.LineWidth = 0.2;
    return e;
}
TReportElement hline(double top, double width, double lineWidth) {
    TReportElement e;
    e.Kind = TReportElementKind::Line;
    e.Top = top, e.Width = width;
    e.LineWidth = lineWidth;
    return e;
}
// The height serves as both element height and row height. Bound to the Leistungen pipeline, the
// subreport repeats its children in kColumns columns of kColumnWidth.
TReportElement subReport(double height) {
    TReportElement e;
    e.Kind = TReportElementKind::SubReport;
    e.Name = QStringLiteral("Leistungen");
    e.DataPipeline = QStringLiteral("Leistungen");
    e.Left = kSubReportLeft, e.Top = 0, e.Width = kSubReportWidth, e.Height = height;
    e.ColumnCount = kColumns;
    e.ColumnWidth = kColumnWidth;
    e.RowHeight = height;
    return e;
}

// The columns left of the grades: left edge and width (millimetres).
struct TColumn {
    double Left, Width;
};
// The columns join without gaps: 0+6=6, 6+42=48, 48+12=60, 60+18=78, 78+47.625=125.625 and
// 125.625+6=131.625.
constexpr TColumn kNr{0, 6}, kName{6, 42}, kFehl{48, 12}, kKopf{60, 18}, kBem{78, 47.625}, kVers{125.625, 6},
    kAbschl{131.625, kSubReportLeft - 131.625};
}  // namespace

TKonfReport::TKonfReport(TKonferenz& aKonf, const TDrawCommandRegistry& aDrawCommands,
                         std::function<QString()> aKlasseText)
    : FKonf(aKonf), FKlasseText(std::move(aKlasseText)), FSchueler(QStringLiteral("Schueler"), 1),
      FLeistungen(QStringLiteral("Leistungen"), 0) {
    struct TEntry {
        const char* Name;
        int Length;
    };
    // Name and length of each pupil field. All values come from schuelerValue.
    for (const TEntry& f : {TEntry{"Id", 10}, {"NameVorname", 10}, {"Name", 64}, {"FehlStd", 10}, {"uFehlStd", 10}, {"AV_Leist", 10},
                            {"AV_ZUV", 10}, {"SV_Sozial", 10}, {"ZeugnisBem", 255}, {"AUE", 255}, {"ASV", 255},
                            {"Klasse", 10}, {"Schuljahr", 10}, {"Klassenlehrer", 10}, {"VersetzungsKrz", 2},
                            {"Abschluss", 64}, {"Wiederholungen", 64}, {"AV_Selbst", 10}, {"SV_Konfl", 10},
                            {"SV_Koop", 10}, {"SV_Verant", 10}})
        FSchueler.AddField(QString::fromLatin1(f.Name), f.Length);
    // GW and NW are answered by schuelerValue without being declared as fields.
    FSchueler.SetAnsweredNames({QStringLiteral("GW"), QStringLiteral("NW")});
    // One pupil record for each table row below row 0, the heading row from which leistungValue
    // reads the subject names. qMax keeps an empty table at 0 records.
    FSchueler.OnGetRecordCount = [this] { return qMax(0, FKonf.Table().RowCount() - 1); };
    FSchueler.OnGetFieldValue = [this](const QString& f, int r) { return schuelerValue(f, r); };
    for (const char* f : {"Schueler_ID", "Fach", "Zensur", "Kursart"}) FLeistungen.AddField(QString::fromLatin1(f), 10);
    // One subject record for each subject of the conference, for every pupil.
    FLeistungen.OnGetRecordCount = [this] { return FKonf.FaecherZahl(); };
    FLeistungen.OnGetFieldValue = [this](const QString& f, int k) { return leistungValue(f, k); };
    // Both Id and Schueler_ID return the pupil record number, so each pupil's subject records
    // belong to that pupil.
    FLeistungen.SetMasterLink(&FSchueler, QStringLiteral("Id"), QStringLiteral("Schueler_ID"));

    FReport.AddPipeline(&FSchueler);
    FReport.AddPipeline(&FLeistungen);
    // The rule is asked for the grade of the subject record being printed: a
    // learning area's grade stays a grade in points display.
    FReport.AddRule(DeficitRuleName(),
                    [this](const QString& s) { return FKonf.Rules().IsDeficitText(s, TKonfColumns::Grade(FLeistungen.CurrentRecord())); });
    // The default is also kept as DefaultLayout, so the report has a layout to return to.
    FReport.Layout = DefaultLayout();
    FReport.DefaultLayout = FReport.Layout;
    // The statistics pages are built from whatever layout is current, so a template's paper and
    // margins apply to them too.
    FReport.AppendPages = [this](const TReportLayout& l) { return StatistikSeiten(l); };
    FReport.DrawCommands = &aDrawCommands;
}

namespace {
// Pages drawn in two columns that each flow onto the next page when full.
class TSeiten {
public:
    // Bottom leaves room for a visible footer plus 2 mm. With the default layout that is 297 -
    // 6.35 - 6 - 2 = 282.65 mm, if the landscape page is 297 mm high.
    TSeiten(const TReportLayout& l) : FLayout(l) {
        Left = l.MarginLeft;
        Top = l.MarginTop;
        Width = l.PrintableWidth();
        Bottom = l.PageSize().height() - l.MarginBottom - (l.Footer.Visible ? l.Footer.Height : 0) - 2;
    }
    // Asking for a page past the end adds empty pages of the layout's size up to it.
    TReportPage& page(int i) {
        while (int(Pages.size()) <= i) {
            Pages.emplace_back();
            Pages.back().Size = FLayout.PageSize();
        }
        return Pages[size_t(i)];
    }
    // x and y are measured from the top left margin corner.
    void text(int p, double x, double y, double w, double h, const QString& s, const TReportFont& f,
              Qt::Alignment a = Qt::AlignLeft, const QColor& color = Qt::black) {
        auto t = std::make_unique<TDrawText>();
        t->Rect = QRectF(Left + x, Top + y, w, h);
        t->Text = s;
        t->Font = f;
        t->Alignment = a;
        t->Color = color;
        page(p).Commands.push_back(std::move(t));
    }
    void box(int p, double x, double y, double w, double h, const QColor& fill = QColor()) {
        auto b = std::make_unique<TDrawShape>();
        b->Rect = QRectF(Left + x, Top + y, w, h);
        b->Fill = fill;
        // A filled box gets an outline 30 % darker than its fill. Without a fill, the outline
        // colour is left unset.
        if (fill.isValid()) b->Color = fill.darker(130);
        page(p).Commands.push_back(std::move(b));
    }
    void line(int p, double x1, double y1, double x2, double y2, double width = 0.2) {
        auto l = std::make_unique<TDrawLine>();
        l->Rect = QRectF(QPointF(Left + x1, Top + y1), QPointF(Left + x2, Top + y2));
        l->PenWidth = width;
        page(p).Commands.push_back(std::move(l));
    }
    // Room for aHeight in a column at y on page p, else the top of the next page.
    void need(int& p, double& y, double aHeight, double aTop) {
        if (Top + y + aHeight <= Bottom) return;
        ++p;
        y = aTop;
    }

    std::vector<TReportPage> Pages;
    double Left, Top, Width, Bottom;

private:
    const TReportLayout& FLayout;
};

const QColor kBalken(0x4a, 0x7e, 0xbb), kDefizitBalken(0xd0, 0x30, 0x30);
}  // namespace

// Returns no pages when statistics printing is off or the table holds only its heading row.
std::vector<TReportPage> TKonfReport::StatistikSeiten(const TReportLayout& l) const {
    if (!FKonf.Settings.StatistikDrucken || FKonf.Table().RowCount() < 2) return {};
    const TKonfStatistik s = TKonfStatistik::Compute(FKonf, TVersetzungsRegel::From(FKonf.Settings));
    TSeiten seiten(l);
    const QString klasse = FKlasseText ? FKlasseText() : FKonf.Klasse();
    const double width = seiten.Width;
    // The title on every page of the statistics, the rest in two columns below it.
    const double top = 18;
    // The title is drawn on every page by the loop at the end, once the charts have created all
    // pages.
    auto title = [&](int p) {
        seiten.text(p, 0, 2, width, 8,
                    QStringLiteral("Statistik für Klasse %1  Schuljahr: %2  %3")
                        .arg(klasse, SchoolYearText(FKonf.Jahr(), FKonf.Abschnitt()), FKonf.KlassenlehrerLabel()),
                    arial(16, true));
        seiten.line(p, 0, 12, width, 12, 0.5);
        seiten.text(p, 0, 13, width, 4.5,
                    QStringLiteral("Skala: %1.  ").arg(s.Punkte ? QStringLiteral("Punkte") : QStringLiteral("Noten")) +
                        TKonfStatistik::HinweisText(),
                    arial(9));
    };

    // Left: the figures of every subject and the class, then the pupils at risk.
    const TReportFont f9 = arial(9), f9b = arial(9, true);
    struct TSpalte {
        const char* Name;
        double Width;
    };
    // The widths add up to 16+13+6*8+14+15+3*11+15 = 154 mm, the table width.
    const TSpalte spalten[] = {{"Fach", 16},   {"Noten", 13}, {"1", 8},     {"2", 8},     {"3", 8},
                               {"4", 8},      {"5", 8},      {"6", 8},     {"Mittel", 14}, {"Median", 15},
                               {"Def.", 11},  {"Fehlt", 11}, {"Abg.", 11}, {"Pseudo", 15}};
    double tableWidth = 0;
    for (const TSpalte& c : spalten) tableWidth += c.Width;
    constexpr double kRow = 5;
    int p = 0;
    double y = top;
    // Checks the page before drawing, so a row is never split. A missing cell prints empty. Only
    // the subject column is left aligned.
    auto row = [&](const QStringList& cells, bool bold, const QColor& fill = QColor()) {
        seiten.need(p, y, kRow, top);
        double x = 0;
        for (size_t i = 0; i < std::size(spalten); ++i) {
            seiten.box(p, x, y, spalten[i].Width, kRow, fill);
            seiten.text(p, x + 0.6, y + 0.6, spalten[i].Width - 1.2, kRow - 1, cells.value(qsizetype(i)), bold ? f9b : f9,
                        i == 0 ? Qt::AlignLeft : Qt::AlignRight);
            x += spalten[i].Width;
        }
        y += kRow;
    };
    QStringList headings;
    for (const TSpalte& c : spalten) headings << QString::fromUtf8(c.Name);
    const QString komma = QStringLiteral(",");
    // Figures print with a decimal comma.
    auto zahl = [&](const std::optional<double>& v) { return TKonfStatistik::Zahl(v).replace(QLatin1Char('.'), komma); };
    row(headings, true, QColor(0xf0, 0xf0, 0xf0));
    for (const TFachStatistik& f : s.Faecher) {
        QStringList cells{f.Fach + (f.Punkte ? QStringLiteral(" (P)") : QString()), QString::number(f.Noten)};
        // Verteilung holds six counts, one for each grade from 1 to 6.
        for (int n : f.Verteilung) cells << QString::number(n);
        cells << zahl(f.Mittel) << zahl(f.Median) << QString::number(f.Defizite) << QString::number(f.Fehlend)
              << QString::number(f.Abgeschlossen) << QString::number(f.Pseudo);
        row(cells, false);
    }
    const TKlassenStatistik& kl = s.Klasse;
    {
        QStringList cells{QStringLiteral("Klasse"), QString::number(kl.Noten)};
        for (int n : kl.Verteilung) cells << QString::number(n);
        // The class row leaves the median cell empty.
        cells << zahl(kl.Mittel) << QString() << QString::number(kl.Defizite) << QString::number(kl.Fehlend)
              << QString::number(kl.Abgeschlossen) << QString::number(kl.Pseudo);
        row(cells, true);
    }
    y += 2;
    seiten.need(p, y, 5, top);
    seiten.text(p, 0, y, tableWidth, 4.5,
                QStringLiteral("%1 Schüler, Fehlstunden %2, davon unentschuldigt %3").arg(kl.Schueler).arg(kl.Fehlstunden).arg(kl.FehlstundenU),
                f9);
    y += 8;
    // 11 mm keeps the red heading and the rule line under it (5.5 + 5.5) on one page.
    seiten.need(p, y, 11, top);
    seiten.text(p, 0, y, tableWidth, 5,
                QStringLiteral("%1 (%2 Schüler)").arg(TKonfStatistik::GefaehrdetText()).arg(kl.Gefaehrdet), arial(11, true),
                Qt::AlignLeft, QColor(0xc0, 0, 0));
    y += 5.5;
    const QString regel = QStringLiteral("Hinweis ab %1 Defiziten oder ab %2 Defizit(en) in Hauptfächern (D, M, E)")
                              .arg(s.Regel.Defizite)
                              .arg(s.Regel.HauptfachDefizite);
    seiten.text(p, 0, y, tableWidth, 4.5, regel, f9);
    y += 5.5;
    bool any = false;
    for (const TSchuelerStatistik& pupil : s.Schueler) {
        if (!pupil.Gefaehrdet) continue;
        any = true;
        seiten.need(p, y, 4.8, top);
        seiten.text(p, 0, y, 55, 4.5, pupil.Name, f9b);
        seiten.text(p, 55, y, tableWidth - 55, 4.5,
                    QStringLiteral("%1 Defizite, %2 in Hauptfächern: %3")
                        .arg(pupil.Defizite)
                        .arg(pupil.HauptfachDefizite)
                        .arg(pupil.DefizitFaecher.join(QStringLiteral(", "))),
                    f9);
        y += 4.8;
    }
    // "keine" when no pupil is at risk.
    if (!any) {
        seiten.need(p, y, 4.8, top);
        seiten.text(p, 0, y, tableWidth, 4.5, QStringLiteral("keine"), f9);
    }

    // Right: a bar chart per subject, grades 1 to 6, deficits red.
    const double chartsLeft = tableWidth + 8;
    const double chartsWidth = width - chartsLeft;
    constexpr double kChartW = 46, kChartH = 36, kGap = 3;
    // At least one chart per row. With a 407.3 mm printable width: (245.3 + 3) / 49 = 5.07, so 5
    // charts per row.
    const int perRow = std::max(1, int((chartsWidth + kGap) / (kChartW + kGap)));
    int cp = 0;
    double cy = top;
    const TReportFont f7 = arial(7), f8b = arial(8, true);
    const bool side = chartsWidth >= kChartW;
    // With no room beside the table, the charts start on the table's last page, 8 mm below its
    // final line.
    if (!side) {
        // A narrow page: the charts below the table instead.
        cp = p;
        cy = y + 8;
    }
    const double x0 = side ? chartsLeft : 0;
    for (size_t i = 0; i < s.Faecher.size(); ++i) {
        const TFachStatistik& f = s.Faecher[i];
        const int col = int(i) % perRow;
        // A new chart row starts after every perRow charts. Only its first chart checks the page,
        // so a row stays together.
        if (col == 0 && i > 0) cy += kChartH + kGap;
        if (col == 0) seiten.need(cp, cy, kChartH, top);
        const double x = x0 + col * (kChartW + kGap);
        seiten.box(cp, x, cy, kChartW, kChartH);
        seiten.text(cp, x + 1, cy + 0.8, kChartW - 2, 4,
                    f.Fach + QStringLiteral("  Ø ") + (f.Mittel ? zahl(f.Mittel) : QStringLiteral("–")), f8b);
        // The plot area runs from 9 mm below the chart's top edge to 5 mm above its bottom edge:
        // 36 - 14 = 22 mm.
        const double baseY = cy + kChartH - 5, plotTop = cy + 9, plotH = baseY - plotTop;
        // Six bars share the 40 mm left after 3 mm on each side, about 6.67 mm each.
        const double barW = (kChartW - 6) / 6;
        // Starting at 1 avoids dividing by zero for a subject without grades. The highest count
        // fills the whole plot height.
        int max = 1;
        for (int n : f.Verteilung) max = std::max(max, n);
        seiten.line(cp, x + 2, baseY, x + kChartW - 2, baseY);
        for (int g = 0; g < 6; ++g) {
            const int n = f.Verteilung[size_t(g)];
            const double bx = x + 3 + g * barW;
            if (n > 0) {
                const double h = plotH * n / max;
                // Indices 4 and 5 are grades 5 and 6, drawn in red.
                seiten.box(cp, bx + 0.6, baseY - h, barW - 1.2, h, g >= 4 ? kDefizitBalken : kBalken);
                seiten.text(cp, bx, baseY - h - 3.6, barW, 3.4, QString::number(n), f7, Qt::AlignHCenter);
            }
            seiten.text(cp, bx, baseY + 0.8, barW, 3.4, QString::number(g + 1), f7, Qt::AlignHCenter);
        }
    }
    for (int i = 0; i < int(seiten.Pages.size()); ++i) title(i);
    return std::move(seiten.Pages);
}

// Id is the record number itself, and r is the table row read for every cell.
QVariant TKonfReport::schuelerValue(const QString& f, int r) const {
    const TKonfTable& t = FKonf.Table();
    auto cell = [&](int c) -> QVariant { return t.Text(c, r); };
    if (f == QStringLiteral("Id")) return r;
    if (f == QStringLiteral("NameVorname")) return cell(0);
    // The name without the row number, for a layout that prints the number in a column of its own.
    if (f == QStringLiteral("Name")) {
        // Removes a leading row number. For example, "3. Meier, Anna" becomes "Meier, Anna" when
        // pupils are numbered.
        static const QRegularExpression number(QStringLiteral("^\\d+\\. "));
        QString name = t.Text(0, r);
        if (FKonf.Settings.SchuelerNumerieren) name.remove(number);
        return name;
    }
    if (f == QStringLiteral("FehlStd")) return cell(1);
    if (f == QStringLiteral("uFehlStd")) return cell(2);
    if (f == QStringLiteral("AV_Leist")) return cell(3);
    if (f == QStringLiteral("AV_ZUV")) return cell(4);
    if (f == QStringLiteral("SV_Sozial")) return cell(5);
    if (f == QStringLiteral("ZeugnisBem")) return cell(FKonf.BemCol());
    if (f == QStringLiteral("AUE")) return cell(FKonf.AUECol());
    if (f == QStringLiteral("ASV")) return cell(FKonf.ASVCol());
    if (f == QStringLiteral("Klasse")) return FKlasseText ? FKlasseText() : FKonf.Klasse();
    // The leading space separates the year from the class name printed just before it in the
    // title.
    if (f == QStringLiteral("Schuljahr")) return QStringLiteral(" Schuljahr: ") + SchoolYearText(FKonf.Jahr(), FKonf.Abschnitt());
    if (f == QStringLiteral("Klassenlehrer")) return FKonf.KlassenlehrerLabel();
    if (f == QStringLiteral("VersetzungsKrz")) return cell(FKonf.VersCol());
    if (f == QStringLiteral("Abschluss")) return cell(FKonf.AbschlCol());
    if (f == QStringLiteral("Wiederholungen")) return FKonf.RepeatNote(r);
    // GW and NW are the grades of the last two subjects, and only when learning areas are shown;
    // otherwise the value is null.
    if (f == QStringLiteral("GW")) return FKonf.Rules().LernbereicheShown() ? cell(TKonfColumns::Grade(FKonf.Columns().Subjects() - 2)) : QVariant();
    if (f == QStringLiteral("NW")) return FKonf.Rules().LernbereicheShown() ? cell(TKonfColumns::Grade(FKonf.Columns().Subjects() - 1)) : QVariant();
    return {};  // AV_Selbst, SV_Konfl, SV_Koop, SV_Verant: declared, no value
}

// k is the subject index. The pupil is whatever record the master pipeline is on, and the subject
// name comes from heading row 0.
QVariant TKonfReport::leistungValue(const QString& f, int k) const {
    const TKonfTable& t = FKonf.Table();
    const int r = FSchueler.CurrentRecord();
    if (f == QStringLiteral("Schueler_ID")) return r;
    if (f == QStringLiteral("Fach")) return t.Text(TKonfColumns::Grade(k), 0);
    if (f == QStringLiteral("Zensur")) return t.Text(TKonfColumns::Grade(k), r);
    if (f == QStringLiteral("Kursart")) return t.Text(TKonfColumns::Course(k), r);
    return {};
}

// A3 in landscape, with equal margins and one detail band per pupil record.
TReportLayout TKonfReport::DefaultLayout() {
    TReportLayout l;
    l.PaperWidth = 297;
    l.PaperHeight = 420;
    l.Orientation = QPageLayout::Landscape;
    l.MarginLeft = l.MarginTop = l.MarginRight = l.MarginBottom = kMargin;
    l.DataPipeline = QStringLiteral("Schueler");

    // Title: the heading runs on after its own text. Field widths are made for
    // Arial's metrics (the report font has them): " Schuljahr: 2024/25.2" takes 56 mm.
    const TReportFont title = arial(16, true);
    l.Title.Height = 13.229;
    const QString heading = QStringLiteral("Leistungsübersicht für Klasse ");
    // The label is made 0.5 mm wider than its text and rounded up to whole millimetres. The three
    // fields follow from there: class at +0, year at +18 and teacher at +80.
    const double headingWidth = std::ceil(ReportUnits::TextWidthMm(heading, title) + 0.5);
    l.Title.Elements = {label(heading, 0, 2, headingWidth, 8, title),
                        dbText(QStringLiteral("Klasse"), headingWidth, 2, 18, 8, title),
                        dbText(QStringLiteral("Schuljahr"), headingWidth + 18, 2, 62, 8, title),
                        dbText(QStringLiteral("Klassenlehrer"), headingWidth + 80, 2, 80, 8, title),
                        hline(12, kPrintableWidth, 0.5)};

    const TReportFont f10 = arial(10);
    l.Header.Height = kHeaderHeight;
    l.Header.Dynamic = true;
    const std::pair<const char*, TColumn> headings[] = {{"Nr", kNr},           {"Name, Vorname", kName}, {"Fehl", kFehl},
                                                         {"Kopfnoten", kKopf}, {"Bemerkung", kBem},      {"V", kVers},
                                                         {"Abschluss", kAbschl}};
    for (const auto& [name, col] : headings) {
        // Each heading gets a frame the size of its column, and the caption sits inside it.
        l.Header.Elements.push_back(frame(col.Left, 0, col.Width, kHeaderHeight));
        TReportElement caption = label(QString::fromUtf8(name), col.Left + 0.5, 0.8, col.Width - 1, 4.6, f10);
        // "Kopfnoten" fills its three columns in Arial's metrics; a template's larger font shrinks it.
        caption.ShrinkToFit = true;
        l.Header.Elements.push_back(caption);
    }
    // The header's subreport prints each subject name in a framed cell above its grade column.
    TReportElement faecher = subReport(kHeaderHeight);
    faecher.Children = {frame(0, 0, kColumnWidth, kHeaderHeight),
                        dbText(QStringLiteral("Fach"), 0.3, 0.8, kColumnWidth - 0.6, 4.6, f10, Qt::AlignHCenter)};
    l.Header.Elements.push_back(faecher);

    l.Detail.Height = kDetailHeight;
    l.Detail.MinHeight = kDetailMinHeight;
    l.Detail.Dynamic = true;
    auto cellFrames = [&](std::initializer_list<TColumn> cols) {
        for (const TColumn& c : cols) l.Detail.Elements.push_back(frame(c.Left, 0, c.Width, kDetailHeight));
    };
    // Fehl is split into two 6 mm cells (all and unexcused hours), and Kopfnoten into three 6 mm
    // cells (12 = 2*6, 18 = 3*6).
    cellFrames({kNr, kName, {kFehl.Left, 6}, {kFehl.Left + 6, 6}, {kKopf.Left, 6}, {kKopf.Left + 6, 6}, {kKopf.Left + 12, 6},
                kBem, kVers, kAbschl});
    TReportElement nr = dbText(QStringLiteral("NameVorname"), kNr.Left, 0.6, kNr.Width - 0.7, 4.6, f10, Qt::AlignRight);
    nr.Kind = TReportElementKind::Count;
    nr.Name = QStringLiteral("Nr");
    TReportElement bem = dbText(QStringLiteral("ZeugnisBem"), kBem.Left + 0.5, 0.6, kBem.Width - 1, 4.6, f10);
    // A long remark wraps within its cell.
    bem.WordWrap = true;
    l.Detail.Elements.insert(l.Detail.Elements.end(),
                             {nr, dbText(QStringLiteral("Name"), kName.Left + 0.5, 0.6, kName.Width - 1, 4.6, f10),
                              dbText(QStringLiteral("FehlStd"), kFehl.Left, 0.6, 5.5, 4.6, f10, Qt::AlignRight),
                              dbText(QStringLiteral("uFehlStd"), kFehl.Left + 6, 0.6, 5.5, 4.6, f10, Qt::AlignRight),
                              dbText(QStringLiteral("AV_Leist"), kKopf.Left, 0.6, 6, 4.6, f10, Qt::AlignHCenter),
                              dbText(QStringLiteral("AV_ZUV"), kKopf.Left + 6, 0.6, 6, 4.6, f10, Qt::AlignHCenter),
                              dbText(QStringLiteral("SV_Sozial"), kKopf.Left + 12, 0.6, 6, 4.6, f10, Qt::AlignHCenter),
                              bem,
                              dbText(QStringLiteral("VersetzungsKrz"), kVers.Left, 0.6, kVers.Width, 4.6, f10, Qt::AlignHCenter),
                              dbText(QStringLiteral("Abschluss"), kAbschl.Left + 0.5, 0.6, kAbschl.Width - 1, 4.6, f10)});
    TReportElement noten = subReport(kDetailHeight);
    // Course and teacher ("PP-KAL", "GKs-ABC") small on top over the whole cell, the grade below on the right.
    TReportElement zensur = dbText(QStringLiteral("Zensur"), 0.3, 2.0, kColumnWidth - 0.6, 3.7, arial(9), Qt::AlignRight);
    // The rule registered in the constructor decides, per subject record, whether the grade counts
    // as a deficit; such grades print red.
    zensur.HighlightRule = DeficitRuleName();
    zensur.HighlightColor = Qt::red;
    // Course and teacher text shrinks to fit the narrow 10.169 mm cell.
    TReportElement kursart = dbText(QStringLiteral("Kursart"), 0.3, 0.15, kColumnWidth - 0.6, 2.5, arial(6));
    kursart.ShrinkToFit = true;
    noten.Children = {frame(0, 0, kColumnWidth, kDetailHeight), kursart, zensur};
    l.Detail.Elements.push_back(noten);

    const TReportFont f8 = arial(8);
    l.Footer.Height = 6;
    // A thin rule, then the print time on the left and the page count on the right.
    l.Footer.Elements = {hline(0.5, kPrintableWidth, 0.3), label(QStringLiteral("Gedruckt am"), 0, 1.5, 20, 4, f8)};
    TReportElement when = label(QString(), 20, 1.5, 40, 4, f8);
    when.Kind = TReportElementKind::SystemVar;
    when.Variable = QStringLiteral("PrintDateTime");
    when.Name = QStringLiteral("Druckzeit");
    l.Footer.Elements.push_back(when);
    TReportElement page = label(QString(), kPrintableWidth - 40, 1.5, 40, 4, f8, Qt::AlignRight);
    page.Kind = TReportElementKind::SystemVar;
    page.Variable = QStringLiteral("PageOfPages");
    page.Name = QStringLiteral("Seite");
    l.Footer.Elements.push_back(page);
    return l;
}

// Reads the template name stored under the conference's registry base. Errors inside an existing
// template file are still reported by LoadTemplate.
void TKonfReport::LoadTemplateAtStart(const std::function<void(const QString&)>& aMessage) {
    const QString file = LoadReportName(FKonf.RegBasis());
    // A stored name whose file is gone leaves the default layout, without a word.
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    LoadTemplate(file, aMessage);
}

// On failure the default layout is put back and the report reset, and the message says printing
// will use the standard form.
bool TKonfReport::LoadTemplate(const QString& aFileName, const std::function<void(const QString&)>& aMessage) {
    try {
        FReport.LoadFromFile(aFileName);
        return true;
    } catch (const Exception& e) {
        FReport.Layout = DefaultLayout();
        FReport.Reset();
        if (aMessage) aMessage(e.Message() + QStringLiteral("\nGedruckt wird mit dem Standardformular."));
        return false;
    }
}

// The name is stored, so LoadTemplateAtStart opens this file at the next start.
void TKonfReport::SaveTemplate(const QString& aFileName) {
    SaveReportName(FKonf.RegBasis(), aFileName);
    FReport.SaveToFile(aFileName);
}

// Name and PDF info are set first. Reset and ClosePipelines come before every print, so it starts
// again from the first record.
TReport& TKonfReport::Prepare(const QString& aDevice) {
    FReport.DocumentName = QStringLiteral("Leistungsübersicht %1 %2")
                               .arg(FKlasseText ? FKlasseText() : FKonf.Klasse(), SchoolYearText(FKonf.Jahr(), FKonf.Abschnitt()));
    SetKonfPdfInfo(FReport, FKonf);
    FReport.Reset();
    FReport.ClosePipelines();
    FReport.DeviceType = aDevice;
    return FReport;
}

// The file name must be set before Prepare hands the report on to write the PDF.
void TKonfReport::WritePdf(const QString& aFileName) {
    FReport.PdfFileName = aFileName;
    Prepare(QStringLiteral("dtPDF")).WritePdf();
}

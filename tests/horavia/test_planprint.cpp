// Plans on paper: the printed page read back from the PDF (pdftotext -bbox,
// pdftoppm) against the plan window showing the same plan, and the window's
// "Drucken…" button through the scripted dialogs.
#include "FakeDialogs.h"
#include "PdfProbe.h"
#include "PlanAnzeige.h"
#include "PlanPrint.h"
#include "PlanTestSchool.h"
#include "PlanTestSupport.h"
#include "PlanView.h"
#include "Planwin.h"
#include "ReportPreview.h"
#include "ReportRenderer.h"
#include "TestSupport.h"
#include "Wpdb.h"
#include "uKopplung.h"
#include "uOptions.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

using namespace testing_support;
using namespace planwriter;
using namespace PlanView;
using pdf_probe::TWord;

namespace {
// Indices of the school below.
constexpr int MUE = 1, SCH = 2, ABC = 3, K5A = 515, K5B = 516, D = 772, M = 773, R1 = 1029, KOP = 258, FREE = 0;
constexpr int kDpi = 100;

// The words of a printed plan page by cell, found through the day headings
// and the period labels, as a reader finds a cell on paper.
struct TPrintedGrid {
    QList<double> DayX, RowY;  // centres of the headings and labels, points
    double DayPitch = 0, RowPitch = 0;
    QMap<QPair<int, int>, std::vector<TWord>> Cells;  // (day, period) → words

    // The cell's words in reading order (line by line, left to right), joined by blanks.
    QString Text(int day, int period) const {
        std::vector<TWord> w = Cells.value({day, period});
        std::sort(w.begin(), w.end(), [](const TWord& a, const TWord& b) {
            return std::abs(a.YMin - b.YMin) > 1 ? a.YMin < b.YMin : a.XMin < b.XMin;
        });
        QStringList t;
        for (const TWord& x : w) t << x.Text;
        return t.join(' ');
    }
    // A pixel near the cell's lower right corner, where no text is.
    QPoint Pixel(int day, int period) const {
        const double x = DayX[day - 1] + 0.42 * DayPitch, y = RowY[period - 1] + 0.38 * RowPitch;
        return QPoint(qRound(x * kDpi / 72.0), qRound(y * kDpi / 72.0));
    }
};

TPrintedGrid ReadGrid(const std::vector<TWord>& words, int page, int days, const QStringList& labels) {
    TPrintedGrid g;
    double headingBottom = 0;
    for (int d = 1; d <= days; ++d) {
        const std::vector<TWord> h = pdf_probe::Find(words, LongDayName(d), page);
        if (h.empty()) return g;
        g.DayX << (h[0].XMin + h[0].XMax) / 2;
        headingBottom = h[0].YMax;
    }
    g.DayPitch = days > 1 ? g.DayX[1] - g.DayX[0] : 100;
    const double gridLeft = g.DayX[0] - g.DayPitch / 2;
    double y = headingBottom;
    for (const QString& label : labels) {
        double found = -1;
        for (const TWord& w : words)
            if (w.Page == page && w.Text == label && w.XMax < gridLeft && w.YMin > y && (found < 0 || w.YMin < found)) found = w.YMin;
        if (found < 0) return g;
        for (const TWord& w : words)
            if (w.Page == page && w.Text == label && w.YMin == found && w.XMax < gridLeft) g.RowY << (w.YMin + w.YMax) / 2;
        y = found;
    }
    g.RowPitch = labels.size() > 1 ? g.RowY[1] - g.RowY[0] : 20;
    for (const TWord& w : words) {
        const double cx = (w.XMin + w.XMax) / 2, cy = (w.YMin + w.YMax) / 2;
        if (w.Page != page || cx < gridLeft || w.YMin < headingBottom || cy > g.RowY.last() + g.RowPitch / 2) continue;
        const int day = qRound((cx - g.DayX[0]) / g.DayPitch) + 1, period = qRound((cy - g.RowY[0]) / g.RowPitch) + 1;
        if (day >= 1 && day <= days && period >= 1) g.Cells[{day, period}].push_back(w);
    }
    return g;
}

// The colour most pixels of a small square around p have.
QColor ColorAt(const QImage& image, const QPoint& p) {
    QMap<QRgb, int> count;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) ++count[image.pixel(p + QPoint(dx, dy))];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.begin(); it != count.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

class PlanPrintTest : public PlanTest {
protected:
    // Three teachers, three classes, a coupling of MUE/5a and SCH/5b. 5a: a lesson, a
    // team lesson, a coupling, a marked coupling, a blocked and a marked period and a
    // Saturday lesson, the rest empty; MUE: a lesson and a marker entry; R1: one lesson.
    QString makeSchool() {
        Writer w(30);
        w.setKue(Le, 1, "MUE");
        w.setKue(Le, 2, "SCH");
        w.setKue(Le, 3, "ABC");
        w.setKue(Kl, 1, "5a");
        w.setKue(Kl, 2, "5b");
        w.setKue(Kl, 3, "6a");
        w.setKue(Fa, 1, "D");
        w.setKue(Fa, 2, "M");
        w.setKue(Ra, 1, "R1");
        w.setKue(Ko, 1, "K1");
        uint8_t* ko = w.data(Ko, 1);
        const int members[2][2] = {{MUE, K5A}, {SCH, K5B}};
        for (int m = 0; m < 2; ++m) {
            uint8_t* mem = ko + KopplungLayout::Mitglieder + m * KopMitgliedLayout::Size;
            put16(mem, KopMitgliedLayout::Lehrer, members[m][0]);
            put16(mem, KopMitgliedLayout::Klasse, members[m][1]);
        }
        uint8_t* school = w.at(2949355);
        put32(school, 0, 123456);
        putStr(school, 16, "Gymnasium am See");
        uint8_t* kl = w.plan(Kl, 1);
        putOwner(kl, K5A);
        putEntry(kl, 1, 0, 1, 1, {MUE, D, R1, FREE});
        putEntry(kl, 1, 1, 2, 1, {MUE, M, R1, SCH});
        putEntry(kl, 1, 2, 1, 2, {KOP, D, R1, FREE});
        putEntry(kl, 1, 3, 3, 1, {FREE, FREE, FREE, FREE}, true);
        putEntry(kl, 1, 4, 4, 1, {SCH, D, R1, FREE}, false, true);
        putEntry(kl, 1, 5, 5, 6, {ABC, M, R1, FREE});
        putEntry(kl, 1, 6, 3, 2, {KOP, M, R1, FREE}, false, true);
        uint8_t* k5b = w.plan(Kl, 2);
        putOwner(k5b, K5B);
        putEntry(k5b, 1, 0, 1, 1, {SCH, M, R1, FREE});
        uint8_t* le = w.plan(Le, 1);
        putOwner(le, MUE);
        putEntry(le, 1, 0, 1, 1, {K5A, D, R1, FREE});
        putEntry(le, 1, 1, 2, 1, {KueMarkerFirst, FREE, FREE, FREE});
        uint8_t* ra = w.plan(Ra, 1);
        putOwner(ra, R1);
        putEntry(ra, 1, 0, 1, 1, {MUE, D, K5A, FREE});
        w.save(path());
        return path();
    }

    TPlanDlg* show(TKueart art, const QString& name) {
        anzeige.ShowPlan(art, name);
        return anzeige.PlanListe().Lookup(art);
    }

    // The period labels the page must show: 1 to n, as the window's rows and the HTML page number them.
    QStringList periodLabels() const {
        QStringList labels;
        const TSettings s = Settings(context.Options());
        for (int p = 1; p <= s.Periods; ++p) labels << QString::number(p);
        return labels;
    }
    // The period labels of the HTML page of a plan, in row order.
    QStringList htmlPeriodLabels(const TStdPlan& aPlan) {
        TStdPlan plan = aPlan;
        plan.ExportToHTML(context, tempDir());
        QStringList labels;
        static const QRegularExpression row(QStringLiteral("^<td bgcolor=\"silver\">\\s*(\\d+)</td>\r?$"),
                                            QRegularExpression::MultilineOption);
        for (auto it = row.globalMatch(QString::fromLatin1(readFile(plan.HtmlFileName(context, tempDir())))); it.hasNext();)
            labels << it.next().captured(1);
        return labels;
    }

    QString pdfPath(const QString& name) const { return tempDir() + "/" + name + ".pdf"; }

    FakeDialogs dialogs;
    TPlanAnzeige anzeige{context, QString()};
};

// Every cell of the printed page holds the fields the plan window shows in
// that cell, in the window's order, for each kind and cell layout.
TEST_F(PlanPrintTest, ThePageMatchesTheWindowCellForCell) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    struct Case { TKueart art; QString name; bool twoLines; int firstPeriod; int days, periods; int feldzahl; };
    const Case cases[] = {
        {kla, "5a", true, 0, 6, 8, 3},   // period rows from 0, Saturday shown
        {kla, "5a", false, 1, 6, 6, 3},  // one-line cells: the team teacher as a fourth field
        {kla, "5a", true, 1, 5, 5, 2},
        {leh, "MUE", true, 1, 5, 8, 3},  // the marker entry's text
        {rau, "R1", false, 3, 2, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, zweizeilig %2, ab Stunde %3").arg(c.name).arg(int(c.twoLines)).arg(c.firstPeriod).toStdString());
        TVeltraplanOptions& o = context.Options();
        o.PlanZweizeilig = c.twoLines;
        o.ErsteStd = int16_t(c.firstPeriod);
        o.TageProWoche = int16_t(c.days);
        o.StundenProTag = int16_t(c.periods);
        o.Feldzahl = uint8_t(c.feldzahl);
        TPlanDlg* w = show(c.art, c.name);
        ASSERT_TRUE(w);
        w->SetKuerzel(w->Kuerzel());  // filled again with the settings of this case
        const QString pdf = pdfPath("zelle");
        QFile::remove(pdf);
        ReportRenderer::WritePdf(PlanPrint::Document(context, {PlanPrint::LoadPage(context, w->Kuerzel(), 0)}, QDate(2026, 12, 14)), pdf);
        const std::vector<TWord> words = pdf_probe::Words(pdf);
        const TSettings s = Settings(o);
        // One numbering of the periods: the window's rows, the page's and the HTML page's, whatever the first period.
        QStringList windowLabels;
        for (int p = 1; p <= s.Periods; ++p) windowLabels << w->PlanGrid->Cells(0, p);
        EXPECT_EQ(windowLabels, periodLabels());
        EXPECT_EQ(htmlPeriodLabels(w->Plan()), windowLabels);
        const TPrintedGrid grid = ReadGrid(words, 1, s.Days, windowLabels);
        ASSERT_EQ(grid.RowY.size(), s.Periods);
        EXPECT_EQ(pdf_probe::Info(pdf).Pages, 1);
        EXPECT_FALSE(pdf_probe::Find(words, c.name, 1).empty());
        int filled = 0;
        for (int p = 1; p <= s.Periods; ++p)
            for (int d = 1; d <= s.Days; ++d) {
                const TPlanCell& cell = w->Plan().cell(p, d);
                const int n = int(SubFieldRects(context, QRect(0, 0, 400, 400), cell, s).size());
                QStringList fields = SubFieldTexts(w->PlanGrid->Cells(d, p), n);
                fields.removeAll(QString());
                const QString shown = fields.join(' ').simplified();
                filled += !shown.isEmpty();
                EXPECT_EQ(grid.Text(d, p), shown) << "Tag " << d << ", Stunde " << p;
            }
        EXPECT_GE(filled, 1);
        if (c.art == kla && c.twoLines && c.firstPeriod == 0) {
            // The cases the window shows in 5a's week, named once so a silently empty page cannot pass.
            EXPECT_EQ(grid.Text(1, 1), "MUE D R1");
            EXPECT_EQ(grid.Text(1, 2), "&MUE M SCH R1");
            EXPECT_EQ(grid.Text(2, 1), "\u00BBK1 D R1");
            EXPECT_EQ(grid.Text(6, 5), "ABC M R1");
            EXPECT_EQ(grid.Text(1, 3), "");
            const QString page = QStringList([&] {
                QStringList t;
                for (const TWord& x : words) t << x.Text;
                return t;
            }()).join(' ');
            for (const char* text : {"Klassenplan: 5a", "Gymnasium am See", "Gedruckt am 14.12.2026", "Seite 1 von 1", "gesperrte Stunde"})
                EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
            // The document information names the plan and the school.
            const pdf_probe::TInfo info = pdf_probe::Info(pdf);
            EXPECT_EQ(info.Title, "Stundenplan Klasse 5a");
            EXPECT_EQ(info.Author, "Gymnasium am See");
            EXPECT_TRUE(info.Creator.startsWith("Veltra ")) << info.Creator.toStdString();
            SaveScreenshot(QPixmap::fromImage(pdf_probe::PageImage(pdf, 1, 60)), "planprint_5a");
        }
    }
}

// The cells are filled with the settings' colours, as the window paints them.
TEST_F(PlanPrintTest, CellColoursComeFromTheSettingsAsInTheWindow) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    TVeltraplanOptions& o = context.Options();
    o.StundenProTag = 6;
    o.WpColor[6] = 0x0000FF;       // coupling: red
    o.optFixKoppColor = 0x00FFFF;  // marked coupling: yellow
    o.WpColor[2] = 0x00FF00;       // blocked: green
    o.WpColor[4] = 0xFF0000;       // marked: blue
    const QString pdf = pdfPath("farben");
    QFile::remove(pdf);
    ReportRenderer::WritePdf(PlanPrint::Document(context, {PlanPrint::LoadPage(context, K5A, 0)}, QDate(2026, 12, 14)), pdf);
    const TPrintedGrid grid = ReadGrid(pdf_probe::Words(pdf), 1, Settings(o).Days, periodLabels());
    ASSERT_EQ(grid.RowY.size(), 6);
    const QImage image = pdf_probe::PageImage(pdf, 1, kDpi);
    struct Case { int day, period; QColor color; };
    const Case cases[] = {
        {2, 1, Qt::red},     // coupling
        {2, 3, Qt::yellow},  // marked coupling
        {1, 3, Qt::green},   // blocked
        {1, 4, Qt::blue},    // marked
        {1, 1, Qt::white},   // a lesson
        {3, 3, Qt::white},   // an empty period
    };
    for (const Case& c : cases) {
        const QColor seen = ColorAt(image, grid.Pixel(c.day, c.period));
        EXPECT_TRUE(Near(seen, c.color)) << c.day << "/" << c.period << ": " << seen.name().toStdString() << " statt "
                                         << c.color.name().toStdString();
    }
}

// "Drucken…": the print dialog offers this plan or all plans of the kind, and
// the choice reaches the preview or the PDF file.
TEST_F(PlanPrintTest, ThePrintButtonPrintsThisPlanOrAllPlansOfTheKind) {
    makeSchool();
    anzeige.LoadPlanDatei(path());
    context.Options().StundenProTag = 6;
    TPlanDlg* w = show(kla, "5b");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->btnDrucken->text(), "Drucken…");
    EXPECT_EQ(w->btnDrucken->geometry().top(), w->JvCaptionButton1->geometry().top());

    struct Case { int range; QStringList headings; };
    const Case cases[] = {
        {0, {"Klassenplan: 5b"}},
        {1, {"Klassenplan: 5a", "Klassenplan: 5b", "Klassenplan: 6a"}},  // catalogue order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const QString pdf = pdfPath(QStringLiteral("knopf%1").arg(c.range));
        QFile::remove(pdf);
        dialogs.shown.clear();
        dialogs.answerPrint(c.range, TPrintTarget::Pdf);
        dialogs.answerText(pdf);
        QTest::mouseClick(w->btnDrucken, Qt::LeftButton);
        ASSERT_EQ(dialogs.shown.size(), 2) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(dialogs.shown[0].kind, "print");
        EXPECT_EQ(dialogs.shown[0].caption, "Stundenplan drucken");
        EXPECT_EQ(dialogs.shown[0].text, "Nur diesen Plan (Klassenplan: 5b)\nAlle Klassenpläne (3 Seiten)");
        EXPECT_EQ(dialogs.shown[1].kind, "save");
        ASSERT_TRUE(QFile::exists(pdf));
        const std::vector<TWord> words = pdf_probe::Words(pdf);
        EXPECT_EQ(pdf_probe::Info(pdf).Pages, c.headings.size());
        for (int page = 1; page <= c.headings.size(); ++page) {
            const QString name = c.headings[page - 1].section(' ', 1);
            EXPECT_FALSE(pdf_probe::Find(words, name, page).empty()) << page;
            EXPECT_FALSE(pdf_probe::Find(words, "Klassenplan:", page).empty()) << page;
        }
    }
    // The window still shows its plan; the plans printed left its variant alone.
    EXPECT_EQ(w->Kuerzel(), K5B);
    EXPECT_EQ(w->JvComboEdit1->text(), "5b");

    // The preview shows the pages; cancelling prints nothing.
    int pages = -1;
    {
        ModalWatch<TReportPreview> watch([&](TReportPreview* preview) {
            pages = preview->lblSeite->text() == "Seite 1 von 3" ? 3 : 0;
            Screenshot(*preview, "planprint_vorschau");
            preview->accept();
        });
        dialogs.answerPrint(1, TPrintTarget::Preview);
        QTest::mouseClick(w->btnDrucken, Qt::LeftButton);
        EXPECT_EQ(watch.count(), 1);
    }
    EXPECT_EQ(pages, 3);
    dialogs.shown.clear();
    dialogs.answerCancel();
    QTest::mouseClick(w->btnDrucken, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.answers.isEmpty());
    Screenshot(*w, "planprint_fenster");
}
}  // namespace

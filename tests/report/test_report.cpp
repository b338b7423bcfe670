// The band report engine on small layouts of its own: pipelines, paging,
// dynamic bands, sub-reports in columns, counts, highlight rules, the
// check-box draw command, PDF output and template files.
#include "DrawLine.h"
#include "DrawShape.h"
#include "DrawCommandRegistry.h"
#include "Exceptions.h"
#include "JITPipeline.h"
#include "PdfProbe.h"
#include "Report.h"
#include "ReportFonts.h"
#include "ReportLayouter.h"
#include "ReportPrinting.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "ReportUnits.h"
#include "TestSupport.h"
#include "myDrawCheckBox.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <cmath>

using namespace testing_support;

namespace {

// A pipeline over rows of named values, records numbered from `first`.
struct TTablePipeline {
    // The lambdas capture this, so a TTablePipeline must stay where it was built; copying or
    // moving it would leave the callbacks reading the old Rows. Record r reads row r − first, and
    // a field reads the column at that name's position in fields, with exact spelling.
    TTablePipeline(const QString& name, QStringList fields, QList<QStringList> rows, int first = 1)
        : Pipe(name, first), Rows(std::move(rows)) {
        for (const QString& f : fields) Pipe.AddField(f, 10);
        // The count follows Rows on each call, so a test may change Rows after the pipeline has
        // been added to a report.
        Pipe.OnGetRecordCount = [this] { return int(Rows.size()); };
        Pipe.OnGetFieldValue = [this, fields, first](const QString& field, int record) -> QVariant {
            return Rows.at(record - first).at(fields.indexOf(field));
        };
    }
    TJITPipeline Pipe;
    QList<QStringList> Rows;
};

// Positions are millimetres inside the element's band; the height defaults to 5.
TReportElement label(const QString& text, double left, double top, double width, double height = 5) {
    TReportElement e;
    e.Kind = TReportElementKind::Label;
    e.Text = text;
    e.Left = left, e.Top = top, e.Width = width, e.Height = height;
    return e;
}
TReportElement field(const QString& name, double left, double top, double width, double height = 5) {
    // A data field is a label with no text whose value comes from the named pipeline field.
    TReportElement e = label(QString(), left, top, width, height);
    e.Kind = TReportElementKind::DBText;
    e.DataField = name;
    return e;
}

// The texts of a page in drawing order, with their rectangles.
std::vector<const TDrawText*> texts(const TReportPage& page) {
    std::vector<const TDrawText*> out;
    for (const auto& c : page.Commands)
        if (auto* t = dynamic_cast<const TDrawText*>(c.get())) out.push_back(t);
    return out;
}
// Returns the nth draw text, counting from 0, whose text equals text exactly, or nullptr when
// there are fewer matches.
const TDrawText* textAt(const TReportPage& page, const QString& text, int nth = 0) {
    for (const TDrawText* t : texts(page))
        if (t->Text == text && nth-- == 0) return t;
    return nullptr;
}

class ReportTest : public ::testing::Test {
protected:
    // 60 people fill three A4 pages with the bands below. The fixed print time makes the footer's
    // time text predictable.
    ReportTest() : People("Leute", {"Name", "Ort"}, {}) {
        for (int i = 1; i <= 60; ++i) People.Rows << QStringList{QStringLiteral("Person %1").arg(i), QStringLiteral("Ort")};
        report.AddPipeline(&People.Pipe);
        report.PrintDateTime = QDateTime(QDate(2025, 3, 7), QTime(14, 5));
        TReportLayout& l = report.Layout;  // A4 portrait, margins 6.35 mm
        l.DataPipeline = "Leute";
        // All four bands are 10 mm high and the detail field starts 1 mm below its band's top. The
        // footer holds the page number at 0 mm and the print time at 30 mm.
        l.Title.Height = l.Header.Height = l.Detail.Height = l.Footer.Height = 10;
        l.Title.Elements = {label("Titel", 0, 0, 50)};
        l.Header.Elements = {label("Kopf", 0, 0, 50)};
        l.Detail.Elements = {field("NAME", 20, 1, 60)};
        TReportElement page = label(QString(), 0, 0, 20);
        page.Kind = TReportElementKind::SystemVar;
        page.Variable = "PageNumber";
        TReportElement when = page;
        when.Variable = "PrintDateTime";
        when.Left = 30;
        when.Width = 40;
        l.Footer.Elements = {page, when};
    }
    TTablePipeline People;
    TReport report;
};

TEST(JITPipelineTest, DeclaresAHugeCountUntilOpenedAndAnswersFieldsWithoutRegardToCase) {
    // Records are numbered from 0 here, so LastRecord is 2 for three rows.
    TTablePipeline t("P", {"Name", "Ort"}, {{"A", "X"}, {"B", "Y"}, {"C", "Z"}}, 0);
    t.Pipe.SetAnsweredNames({"Extra"});
    auto& base = t.Pipe.OnGetFieldValue;
    auto inner = base;
    // Wraps the value callback so it also answers the extra name. The callback compares "Extra"
    // and the table looks up "Ort" exactly, so the expectations for "EXTRA" and "oRt" below need
    // the pipeline to pass the declared spelling to the callback.
    base = [inner](const QString& f, int r) -> QVariant { return f == "Extra" ? QVariant("E") : inner(f, r); };
    // Before Open the pipeline reports the count 99999999 and is inactive. After Close it reports
    // that count again, with the current record back at 0.
    EXPECT_EQ(t.Pipe.RecordCount(), 99999999);
    EXPECT_FALSE(t.Pipe.Active());
    t.Pipe.Open();
    EXPECT_EQ(t.Pipe.RecordCount(), 3);
    EXPECT_EQ(t.Pipe.FirstRecord(), 0);
    EXPECT_EQ(t.Pipe.LastRecord(), 2);
    EXPECT_EQ(t.Pipe.CurrentRecord(), 0);
    t.Pipe.SetCurrentRecord(2);
    EXPECT_EQ(t.Pipe.FieldValue("oRt").toString(), "Z");
    EXPECT_EQ(t.Pipe.FieldValue("EXTRA").toString(), "E");
    EXPECT_FALSE(t.Pipe.FieldValue("Nichts").isValid());
    EXPECT_TRUE(t.Pipe.KnowsField("extra"));
    EXPECT_FALSE(t.Pipe.KnowsField("Nichts"));
    t.Pipe.Close();
    EXPECT_EQ(t.Pipe.RecordCount(), 99999999);
    EXPECT_EQ(t.Pipe.CurrentRecord(), 0);
}

TEST_F(ReportTest, PagesCarryTitleOnceHeaderAndFooterOnEveryPageAndTheRecordsInOrder) {
    const TReportDocument& doc = report.Document();
    // 284.3 mm printable: page 1 holds 25 details under title and header, later pages 26.
    ASSERT_EQ(doc.Pages.size(), 3u);
    EXPECT_EQ(doc.Pages[0].Size, QSizeF(210, 297));
    EXPECT_TRUE(textAt(doc.Pages[0], "Titel"));
    EXPECT_FALSE(textAt(doc.Pages[1], "Titel"));
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(textAt(doc.Pages[p], "Kopf")) << p;
        const TDrawText* number = textAt(doc.Pages[p], QString::number(p + 1));
        ASSERT_TRUE(number) << p;
        // The footer is the last 10 mm of the printable area: 297 − 6.35 − 10 = 280.65.
        EXPECT_NEAR(number->Rect.top(), 297 - 6.35 - 10, 1e-9);
        EXPECT_TRUE(textAt(doc.Pages[p], "07.03.2025 14:05"));
    }
    const TDrawText* first = textAt(doc.Pages[0], "Person 1");
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->Rect.left(), 6.35 + 20, 1e-9);
    // Margin, title band, header band, then the field's own 1 mm: 6.35 + 10 + 10 + 1 = 27.35.
    EXPECT_NEAR(first->Rect.top(), 6.35 + 10 + 10 + 1, 1e-9);
    EXPECT_TRUE(textAt(doc.Pages[0], "Person 25"));
    const TDrawText* p26 = textAt(doc.Pages[1], "Person 26");
    ASSERT_TRUE(p26);
    // Later pages have no title band, so the first detail sits 10 mm higher.
    EXPECT_NEAR(p26->Rect.top(), 6.35 + 10 + 1, 1e-9);
    EXPECT_TRUE(textAt(doc.Pages[2], "Person 60"));
    // 25 + 26 = 51 records fill the first two pages, so page 3 starts at Person 52 and holds the
    // last 9.
    EXPECT_FALSE(textAt(doc.Pages[2], "Person 51"));
}

// "Seite n von m" on every page; a last page that would hold a single record is
// spared when the detail band may be printed a little lower (down to MinHeight).
TEST_F(ReportTest, PagesAreCountedAndALastPageForOneRecordIsSparedWhenALowerBandFits) {
    // A third footer element shows "Seite n von m", which needs the total page count while each
    // page is printed.
    TReportElement pages = label(QString(), 100, 0, 60);
    pages.Kind = TReportElementKind::SystemVar;
    pages.Variable = "PageOfPages";
    report.Layout.Footer.Elements.push_back(pages);
    struct Case {
        int Records;
        double MinHeight;
        int Pages;
        double DetailHeight;  // as printed
    } cases[] = {
        {52, 0, 3, 10},      // 25 + 26 + 1: no lower band allowed
        {52, 9, 2, 9.75},    // the highest band (in steps of 0.05 mm) that takes 52 on two pages
        {52, 9.9, 3, 10},    // not low enough: as designed
        {60, 9, 3, 10},      // 25 + 26 + 9: no single record on the last page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Records);
        People.Rows.clear();
        for (int i = 1; i <= c.Records; ++i) People.Rows << QStringList{QStringLiteral("Person %1").arg(i), "Ort"};
        // For the 9.75 case, page 1 fits floor(254.3 / 9.75) = 26 and page 2 fits floor(264.3 /
        // 9.75) = 27, and 53 ≥ 52. At 9.8 the counts drop to 25 and 26, and 51 < 52, so 9.75 is
        // the highest step.
        report.Layout.Detail.MinHeight = c.MinHeight;
        // Reset drops the laid-out document, so Document lays out the changed rows and height
        // again.
        report.Reset();
        const TReportDocument& doc = report.Document();
        ASSERT_EQ(int(doc.Pages.size()), c.Pages);
        for (int p = 0; p < c.Pages; ++p)
            EXPECT_TRUE(textAt(doc.Pages[size_t(p)], QStringLiteral("Seite %1 von %2").arg(p + 1).arg(c.Pages))) << p;
        const TDrawText* one = textAt(doc.Pages[0], "Person 1");
        const TDrawText* two = textAt(doc.Pages[0], "Person 2");
        ASSERT_TRUE(one && two);
        // The distance between two consecutive records is the detail height actually used.
        EXPECT_NEAR(two->Rect.top() - one->Rect.top(), c.DetailHeight, 1e-6);
        EXPECT_TRUE(textAt(doc.Pages.back(), QStringLiteral("Person %1").arg(c.Records)));
    }
    // The template keeps the lowest height and reads it back; it cannot exceed the band.
    EXPECT_TRUE(ReportTemplate::FromJson(ReportTemplate::ToJson(report.Layout)) == report.Layout);
    // A MinHeight above the 10 mm band height is still written by ToJson, but it is refused when
    // read back.
    report.Layout.Detail.MinHeight = 12;
    EXPECT_THROW(ReportTemplate::FromJson(ReportTemplate::ToJson(report.Layout)), EReportError);
}

// A one-line text marked to shrink is drawn whole in a smaller font; without the
// mark it loses characters at its end.
TEST_F(ReportTest, AShrinkingTextIsPrintedWholeInItsWidth) {
    // The same 16 mm wide label appears twice, plain at 0 mm and shrinking at 50 mm. At 10 pt the
    // text needs more than 16 mm, so only the shrinking copy shows it whole.
    TReportElement wide = label("GKs-KAL-ABC", 0, 0, 16);
    wide.Font.Size = 10;
    TReportElement shrinking = wide;
    shrinking.Left = 50;
    shrinking.ShrinkToFit = true;
    report.Layout.Title.Elements = {wide, shrinking};
    // Hiding the detail band leaves only the title, header and footer on the page.
    report.Layout.Detail.Visible = false;
    const QString file = QDir(tempDir()).filePath("schrumpf.pdf");
    report.DeviceType = "dtPDF";
    report.PdfFileName = file;
    PrintReport(report);
    const auto words = pdf_probe::Words(file);
    // pdftotext finds the whole text only once, from the shrinking copy; the cut copy comes out as
    // a shorter word.
    const auto whole = pdf_probe::Find(words, "GKs-KAL-ABC");
    ASSERT_EQ(whole.size(), 1u);
    // The word lies inside the shrinking element: it starts after 55.35 mm (1 mm tolerance) and
    // ends before 72.35 mm plus half a point. kPtPerMm = 72 / 25.4 ≈ 2.835 converts millimetres to
    // PDF points.
    EXPECT_GT(whole.front().XMin, (6.35 + 49) * pdf_probe::kPtPerMm);
    EXPECT_LT(whole.front().XMax, (6.35 + 50 + 16) * pdf_probe::kPtPerMm + 0.5);
    EXPECT_TRUE(ReportTemplate::FromJson(ReportTemplate::ToJson(report.Layout)) == report.Layout);
}

// Data that would fill more pages than any conference needs ends with a
// message naming the limit instead of eating the machine's memory.
TEST_F(ReportTest, MoreThanAThousandPagesAreRefusedNamingTheLimit) {
    // The 254.3 mm of the first page and the 264.3 mm of later pages each take one 250 mm detail.
    // So 1000 records make exactly 1000 pages, and record 1001 crosses the limit.
    report.Layout.Detail.Height = 250;  // one record per page
    for (int i = 61; i <= 1000; ++i) People.Rows << QStringList{QStringLiteral("Person %1").arg(i), QStringLiteral("Ort")};
    EXPECT_EQ(report.Document().Pages.size(), 1000u);
    People.Rows << QStringList{QStringLiteral("Person 1001"), QStringLiteral("Ort")};
    report.Reset();
    EXPECT_EQ(ThrownMessage<EReportError>([&] { report.Document(); }),
              QString::fromUtf8("Der Bericht hätte mehr als 1000 Seiten; erlaubt sind höchstens 1000 Seiten."));
}

TEST_F(ReportTest, ADynamicBandGrowsWithWrappedTextAndStretchesItsFrames) {
    // Only the middle name is long enough to wrap in a 20 mm field.
    People.Rows = {{"kurz", "Ort"}, {"ein sehr langer Name, der in zwanzig Millimetern mehrere Zeilen braucht", "Ort"}, {"danach", "Ort"}};
    TReportLayout& l = report.Layout;
    l.Detail.Dynamic = true;
    l.Detail.Height = 6;
    l.Detail.Elements = {field("Name", 0, 0, 20, 6)};
    l.Detail.Elements[0].WordWrap = true;
    // The 6 mm frame is as high as the band, so it stretches when the band grows.
    TReportElement frame = label(QString(), 30, 0, 10, 6);
    frame.Kind = TReportElementKind::Shape;
    TReportElement below = frame;  // ends above the bottom: keeps its height
    below.Height = 3;
    l.Detail.Elements.push_back(frame);
    l.Detail.Elements.push_back(below);
    const TReportPage& page = report.Document().Pages.at(0);
    const TDrawText* longOne = textAt(page, People.Rows[1][0]);
    const TDrawText* after = textAt(page, "danach");
    ASSERT_TRUE(longOne && after);
    // The expected height comes from the same text-height routine, here for the default font, 20
    // mm wide and wrapped.
    const double grown = ReportUnits::TextHeightMm(People.Rows[1][0], TReportFont{}, 20, true);
    ASSERT_GT(grown, 6);
    EXPECT_NEAR(longOne->Rect.height(), grown, 1e-9);
    EXPECT_NEAR(after->Rect.top() - longOne->Rect.top(), grown, 1e-9);
    std::vector<const TDrawShape*> frames;
    for (const auto& c : page.Commands)
        if (auto* s = dynamic_cast<const TDrawShape*>(c.get())) frames.push_back(s);
    // Two shapes for each of three records. Indexes 0 and 1 belong to the short first record, 2
    // and 3 to the long second one.
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_NEAR(frames[0]->Rect.height(), 6, 1e-9);
    EXPECT_NEAR(frames[2]->Rect.height(), grown, 1e-9);
    EXPECT_NEAR(frames[3]->Rect.height(), 3, 1e-9);
}

TEST_F(ReportTest, SubReportPrintsTheMastersDetailRecordsInColumnsLeftToRight) {
    // Detail records carry their master's name; the link keeps the others out.
    TTablePipeline marks("Noten", {"Wer", "Note"}, {}, 0);
    for (const QString& who : QStringList{"Person 1", "Person 2"})
        for (int i = 1; i <= 5; ++i) marks.Rows << QStringList{who, QStringLiteral("%1-%2").arg(who.right(1)).arg(i)};
    // The link matches the master's Name to the detail's Wer, so each person's sub-report shows
    // only that person's five rows.
    marks.Pipe.SetMasterLink(&People.Pipe, "Name", "Wer");
    report.AddPipeline(&marks.Pipe);
    // Only Person 1 and Person 2 remain.
    People.Rows = People.Rows.mid(0, 2);
    TReportLayout& l = report.Layout;
    l.Detail.Dynamic = true;
    l.Detail.Height = 5;
    TReportElement sub;
    sub.Kind = TReportElementKind::SubReport;
    sub.DataPipeline = "Noten";
    sub.Left = 100, sub.Top = 0, sub.Width = 30, sub.Height = 5;
    sub.ColumnCount = 3, sub.ColumnWidth = 10, sub.RowHeight = 5;
    sub.Children = {field("Note", 0, 0, 10)};
    l.Detail.Elements = {field("Name", 0, 0, 50), sub};
    const TReportPage& page = report.Document().Pages.at(0);
    // The first detail row lies below the 10 mm title band and the 10 mm header band.
    const double y0 = 6.35 + 20;
    for (int i = 0; i < 5; ++i) {
        const TDrawText* t = textAt(page, QStringLiteral("1-%1").arg(i + 1));
        ASSERT_TRUE(t) << i;
        // Mark i goes to column i % 3 and line i / 3, so marks 1 to 3 are on the first line and 4
        // and 5 on the second. For example "1-5" sits at 100 + 10 mm and 5 mm lower.
        EXPECT_NEAR(t->Rect.left(), 6.35 + 100 + (i % 3) * 10, 1e-9) << i;
        EXPECT_NEAR(t->Rect.top(), y0 + (i / 3) * 5, 1e-9) << i;
    }
    // Two lines of columns: the second pupil starts 10 mm lower.
    const TDrawText* second = textAt(page, "Person 2");
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->Rect.top(), y0 + 10, 1e-9);
    EXPECT_EQ(texts(page).size(), 4u + 2u + 10u);  // title, header, page number, date; names; marks
    // Columns stop at the printable width: 6 would not fit after 170 mm on A4.
    sub.Left = 170;
    sub.ColumnCount = 27;
    // The printable width is 210 − 2 × 6.35 = 197.3 mm, which leaves 27.3 mm after 170 mm: room
    // for two 10 mm columns of the 27 asked for.
    EXPECT_EQ(TReportLayouter::EffectiveColumns(sub, report.Layout.PrintableWidth()), 2);
}

TEST_F(ReportTest, SubReportCellsOfTheLastLineReachTheBottomOfAStretchedBand) {
    // Three unlinked rows in two columns make two lines: cells 1 and 2 on the first, cell 3 alone
    // on the second.
    TTablePipeline marks("Noten", {"Note"}, {{"1"}, {"2"}, {"3"}}, 0);
    report.AddPipeline(&marks.Pipe);
    People.Rows = {{"ein sehr langer Name, der in zwanzig Millimetern mehrere Zeilen braucht", "Ort"}};
    TReportLayout& l = report.Layout;
    l.Detail.Dynamic = true;
    l.Detail.Height = 6;
    l.Detail.Elements = {field("Name", 0, 0, 20, 6)};
    l.Detail.Elements[0].WordWrap = true;
    TReportElement sub;
    sub.Kind = TReportElementKind::SubReport;
    sub.DataPipeline = "Noten";
    sub.Left = 100, sub.Width = 30, sub.Height = 6, sub.ColumnCount = 2, sub.ColumnWidth = 10, sub.RowHeight = 6;
    TReportElement cell = label(QString(), 0, 0, 10, 6);
    cell.Kind = TReportElementKind::Shape;
    sub.Children = {cell};
    l.Detail.Elements.push_back(sub);
    const TReportPage& page = report.Document().Pages.at(0);
    const double grown = ReportUnits::TextHeightMm(People.Rows[0][0], TReportFont{}, 20, true);
    // Over 12 mm means the band grew past both 6 mm lines, so the last line has room to stretch.
    ASSERT_GT(grown, 12);
    std::vector<const TDrawShape*> frames;
    for (const auto& c : page.Commands)
        if (auto* s = dynamic_cast<const TDrawShape*>(c.get())) frames.push_back(s);
    ASSERT_EQ(frames.size(), 3u);
    // Two columns: the first line keeps its height, the last reaches the band's bottom.
    EXPECT_NEAR(frames[0]->Rect.height(), 6, 1e-9);
    EXPECT_NEAR(frames[1]->Rect.height(), 6, 1e-9);
    // The third cell starts one 6 mm line down and ends at the band's grown bottom.
    EXPECT_NEAR(frames[2]->Rect.top(), 6.35 + 20 + 6, 1e-9);
    EXPECT_NEAR(frames[2]->Rect.bottom(), 6.35 + 20 + grown, 1e-9);
}

TEST_F(ReportTest, RunningCountCountsRecordsWithAValueAndRulesColourTheirTexts) {
    // The second record has an empty name, so the running count stays at 1 there. The Ort values
    // feed the colour rule.
    People.Rows = {{"A", "-3"}, {"", "4"}, {"B", "-1"}};
    TReportElement count = field("Name", 0, 0, 10);
    count.Kind = TReportElementKind::Count;
    count.Alignment = Qt::AlignRight;
    TReportElement ort = field("Ort", 20, 0, 10);
    ort.HighlightRule = "minus";
    // The rule is registered as "Minus" while the element names "minus"; the red expectations
    // below need the rule to be found despite the case.
    report.AddRule("Minus", [](const QString& s) { return s.startsWith('-'); });
    report.Layout.Detail.Elements = {count, ort};
    const TReportPage& page = report.Document().Pages.at(0);
    std::vector<QString> counts;
    for (const TDrawText* t : texts(page))
        if (t->Rect.left() == 6.35 && t->Rect.top() > 26 && t->Rect.top() < 200) counts.push_back(t->Text);
    EXPECT_EQ(counts, (std::vector<QString>{"1", "1", "2"}));
    EXPECT_EQ(textAt(page, "-3")->Color, QColor(Qt::red));
    EXPECT_EQ(textAt(page, "4")->Color, QColor(Qt::black));
    EXPECT_EQ(textAt(page, "-1")->Color, QColor(Qt::red));
}

TEST_F(ReportTest, CheckBoxesNeedTheirDrawCommandRegisteredAndBecomeTextOnDevicesWithoutBoxes) {
    // A check box bound to Ort shows "Ja" or "Nein". With "+" and "-" as values, the test expects
    // the first box checked and the second not.
    TReportElement box = field("Ort", 0, 0, 30);
    box.Kind = TReportElementKind::CheckBox;
    box.BooleanTrue = "Ja";
    box.BooleanFalse = "Nein";
    report.Layout.Detail.Elements = {box};
    People.Rows = {{"A", "+"}, {"B", "-"}};
    const QString refused =
        "Der Zeichenbefehl TmyDrawCheckBox ist nicht angemeldet; das Kontrollkästchen  kann nicht gedruckt werden.";
    // Laying out check boxes throws the same message with no registry and with an empty one.
    ASSERT_EQ(report.DrawCommands, nullptr);
    EXPECT_EQ(ThrownMessage<EReportError>([&] { report.Document(); }), refused);
    TDrawCommandRegistry registry;
    report.DrawCommands = &registry;
    report.Reset();
    EXPECT_EQ(ThrownMessage<EReportError>([&] { report.Document(); }), refused);
    RegisterMyDrawCheckBox(registry);
    EXPECT_TRUE(registry.IsRegistered("TmyDrawCheckBox"));
    report.Reset();
    const TReportDocument& doc = report.Document();
    // The document already holds its check boxes, so unregistering afterwards leaves them in
    // place; Create then returns nullptr.
    registry.Unregister("TmyDrawCheckBox");
    EXPECT_FALSE(registry.IsRegistered("TmyDrawCheckBox"));
    EXPECT_EQ(registry.Create("TmyDrawCheckBox"), nullptr);
    std::vector<const TmyDrawCheckBox*> boxes;
    for (const auto& c : doc.Pages[0].Commands)
        if (auto* b = dynamic_cast<const TmyDrawCheckBox*>(c.get())) boxes.push_back(b);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0]->Checked);
    EXPECT_EQ(boxes[0]->BooleanText, "Ja");
    EXPECT_FALSE(boxes[1]->Checked);
    EXPECT_EQ(boxes[1]->BooleanText, "Nein");

    // A new check box defaults to checked with the text "True".
    TmyDrawCheckBox fresh;
    EXPECT_TRUE(fresh.Checked);
    EXPECT_EQ(fresh.BooleanText, "True");
    fresh.Assign(*boxes[1]);
    EXPECT_FALSE(fresh.Checked);
    EXPECT_EQ(fresh.BooleanText, "Nein");
    EXPECT_EQ(fresh.Rect, boxes[1]->Rect);
    TDrawLine line;
    line.Rect = QRectF(1, 2, 3, 0);
    fresh.Assign(line);  // from another kind only the settings they share
    EXPECT_FALSE(fresh.Checked);
    EXPECT_EQ(fresh.Rect, line.Rect);

    // AsTextCommand ignores the box's own font. The text comes back in the default TReportFont,
    // with its width measured for that font and cut to thousandths of a millimetre, at the box's
    // position and height.
    TmyDrawCheckBox big = *boxes[0];
    big.Font.Size = 30;
    big.Font.Bold = true;
    const std::unique_ptr<TDrawText> text = big.AsTextCommand();
    EXPECT_EQ(text->ClassName(), "TDrawText");
    EXPECT_EQ(text->Text, "Ja");
    EXPECT_EQ(text->Font, TReportFont{});  // Arial 10
    const double exact = ReportUnits::TextWidthMm("Ja", TReportFont{});
    EXPECT_DOUBLE_EQ(text->Rect.width(), std::trunc(exact * 1000) / 1000);
    EXPECT_EQ(text->Rect.topLeft(), big.Rect.topLeft());
    EXPECT_EQ(text->Rect.height(), big.Rect.height());

    // Drawn as boxes, or as their texts where a device cannot draw boxes.
    auto dark = [&](bool asText) {
        QImage img = QImage(400, 400, QImage::Format_RGB32);
        img.setDotsPerMeterX(11811), img.setDotsPerMeterY(11811);  // 300 dpi
        img.fill(Qt::white);
        TReportPage page;
        page.Commands.push_back(boxes[0]->Clone());
        page.Commands.back()->Rect.moveTo(2, 2);
        QPainter p(&img);
        ReportRenderer::DrawPage(p, page, asText);
        p.end();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    // dark renders one copy of the first box at (2, 2) into a white 400 × 400 picture and counts
    // pixels with grey below 128. The box and its text both leave dark pixels, but not the same
    // number.
    EXPECT_GT(dark(false), 0);
    EXPECT_GT(dark(true), 0);
    EXPECT_NE(dark(false), dark(true));
}

// Landscape on 297 × 420 mm paper gives a page 420 mm wide and 297 mm high, so the paging matches
// the A4 test: three pages.
TEST_F(ReportTest, PdfHasThePaperSizeOrientationPagesAndTextsWhereTheLayoutPutsThem) {
    report.Layout.PaperWidth = 297;
    report.Layout.PaperHeight = 420;
    report.Layout.Orientation = QPageLayout::Landscape;
    report.DeviceType = "dtPDF";
    report.PdfFileName = QDir(tempDir()).filePath("leute.pdf");
    PrintReport(report);
    const pdf_probe::TInfo info = pdf_probe::Info(report.PdfFileName);
    EXPECT_EQ(info.Pages, int(report.Document().Pages.size()));
    EXPECT_EQ(info.Pages, 3);  // 297 mm high, as the A4 page above
    EXPECT_NEAR(info.WidthPt, 420 * pdf_probe::kPtPerMm, 0.5);
    EXPECT_NEAR(info.HeightPt, 297 * pdf_probe::kPtPerMm, 0.5);
    const auto words = pdf_probe::Words(report.PdfFileName);
    // pdftotext splits "Person 1" into the words "Person" and "1", so the lookup is for "Person"
    // on page 1. The first one is Person 1, at 26.35 mm from the left and 27.35 mm from the top,
    // within the tolerances given.
    const auto person = pdf_probe::Find(words, "Person", 1);
    ASSERT_FALSE(person.empty());
    EXPECT_NEAR(person[0].XMin, (6.35 + 20) * pdf_probe::kPtPerMm, 1.0);
    EXPECT_NEAR(person[0].YMin, (6.35 + 21) * pdf_probe::kPtPerMm, 1.5);
    // The header prints on each of the three pages, the title only once.
    EXPECT_EQ(pdf_probe::Find(words, "Kopf").size(), 3u);
    EXPECT_EQ(pdf_probe::Find(words, "Titel").size(), 1u);

    // An unknown device type is refused with a message that lists the three known ones.
    report.DeviceType = "dtPlotter";
    EXPECT_EQ(ThrownMessage<EReportError>([&] { PrintReport(report); }),
              "Unbekanntes Ausgabegerät \"dtPlotter\" (dtScreen, dtPrinter oder dtPDF).");
}

// --- the report font -----------------------------------------------------------

// Layouts ask for Arial; whatever fontconfig would answer (DejaVu Sans on a
// minimal system, Nimbus Sans or Liberation Sans where ghostscript's or
// LibreOffice's fonts are installed), text is measured and printed in
// Liberation Sans, and the PDF carries it.
TEST_F(ReportTest, ArialIsPrintedInLiberationSansWhateverFontsTheMachineOffers) {
    // The test run's fontconfig set-up is the one it claims to be.
    const QString setUp = qEnvironmentVariable("VELTRA_TEST_FONTS");
    const QStringList families = QFontDatabase::families();  // "Nimbus Sans [UKWN]" when foundries differ
    const bool nimbus = std::any_of(families.begin(), families.end(), [](const QString& f) { return f.startsWith("Nimbus Sans"); });
    // Only the two named set-ups are checked; any other value, or none, leaves the family list
    // unchecked.
    if (setUp == "dejavu") EXPECT_FALSE(nimbus);
    if (setUp == "common") EXPECT_TRUE(nimbus);

    // All four styles of Arial must resolve to Liberation Sans with the weight and slant asked
    // for.
    for (bool bold : {false, true})
        for (bool italic : {false, true}) {
            const TReportFont f{"Arial", 10, bold, italic, Qt::black};
            const QFontInfo drawn(ReportUnits::ToQFont(f));
            EXPECT_EQ(drawn.family(), "Liberation Sans") << bold << italic;
            EXPECT_EQ(drawn.bold(), bold);
            EXPECT_EQ(drawn.italic(), italic);
        }
    // Arial's advance widths: "Kopfnoten" is 9338 units of 2048 per em, at 10 pt 16.09 mm.
    EXPECT_NEAR(ReportUnits::TextWidthMm("Kopfnoten", TReportFont{}), 16.09, 0.05);
    // Other families are asked for as named.
    EXPECT_EQ(ReportFonts::DrawnFamily("DejaVu Sans Mono"), "DejaVu Sans Mono");

    report.DeviceType = "dtPDF";
    report.PdfFileName = QDir(tempDir()).filePath("schrift.pdf");
    report.Layout.Title.Elements[0].Font.Bold = true;
    PrintReport(report);
    QStringList names;
    for (const pdf_probe::TFont& f : pdf_probe::Fonts(report.PdfFileName)) {
        EXPECT_TRUE(f.Embedded) << f.Name.toStdString();
        // section('+', -1) drops the subset prefix up to "+"; a name without "+" stays whole.
        names << f.Name.section('+', -1);
    }
    names.sort();
    // A bold title plus regular text give exactly two embedded fonts.
    EXPECT_EQ(names.join(' '), "LiberationSans LiberationSans-Bold");
}

// A one-line text too wide for its element keeps the longest beginning that
// fits, in whole characters and at least the first, however long the text.
TEST(FittingPrefixTest, KeepsTheLongestBeginningThatFits) {
    QImage device(1, 1, QImage::Format_ARGB32);
    // 1200 dpi as dots per metre: 1200 / 0.0254 ≈ 47244.
    device.setDotsPerMeterX(qRound(1200 / 0.0254));
    device.setDotsPerMeterY(qRound(1200 / 0.0254));
    const QFont font(ReportUnits::ToQFont(TReportFont{}), &device);
    const QFontMetricsF fm(font, &device);
    // A long text; widths from 1 pixel up to a million test cutting it early, late or not at all.
    const QString remark = QString("Nina arbeitet im Unterricht zuverlässig mit. ").repeated(100);
    const struct {
        QString Text;
        double Width;  // pixels at 1200 dpi
    } cases[] = {
        {"Zensur", 10000}, {remark, 600}, {remark, 20000}, {remark, 1e6}, {"Zeile eins\nZeile zwei", 700}, {"Wiederholung", 1},
    };
    for (const auto& c : cases) {
        const QString prefix = ReportRenderer::FittingPrefix(c.Text, font, &device, c.Width);
        ASSERT_FALSE(prefix.isEmpty());
        EXPECT_TRUE(c.Text.startsWith(prefix));
        // Newlines are measured as spaces, as a one-line text shows them. The prefix must fit
        // within one pixel of tolerance, and the prefix plus one more character must not.
        const QString shown = QString(c.Text).replace('\n', ' ');
        // A one-character prefix skips the fit check, since at least the first character is kept
        // even at a width of 1.
        if (prefix.size() > 1) EXPECT_LE(fm.horizontalAdvance(shown.left(prefix.size())), c.Width + 1) << c.Width;
        if (prefix.size() < c.Text.size()) EXPECT_GT(fm.horizontalAdvance(shown.left(prefix.size() + 1)), c.Width - 1) << c.Width;
    }
}

// --- templates ---------------------------------------------------------------

class ReportTemplateTest : public ReportTest {
protected:
    ReportTemplateTest() {
        TReportElement sub;
        sub.Kind = TReportElementKind::SubReport;
        sub.DataPipeline = "Leute";
        sub.Left = 100, sub.Width = 50, sub.Height = 5, sub.ColumnCount = 4, sub.ColumnWidth = 10, sub.RowHeight = 5;
        TReportElement box = field("Ort", 1, 0, 8, 4);
        box.Kind = TReportElementKind::CheckBox;
        box.Checked = false;
        TReportElement line = label(QString(), 0, 9, 150, 0);
        line.Kind = TReportElementKind::Line;
        line.LineWidth = 0.5;
        sub.Children = {box};
        TReportElement& name = report.Layout.Detail.Elements[0];
        name.Font.Bold = true;
        name.Font.Color = QColor("#123456");
        name.Alignment = Qt::AlignHCenter;
        name.HighlightRule = "minus";
        name.WordWrap = true;
        // A colour without its rule yet is kept as well.
        report.Layout.Title.Elements[0].HighlightColor = QColor("#ff1615");
        report.Layout.Detail.Dynamic = true;
        report.Layout.Detail.Elements.push_back(sub);
        report.Layout.Detail.Elements.push_back(line);
        // Registers the rule the name field refers to, so loading does not refuse it as unknown.
        report.AddRule("minus", [](const QString&) { return false; });
        file = QDir(tempDir()).filePath("vorlage.json");
    }
    // The saved template with one value changed (path through objects and arrays).
    QByteArray changed(const QStringList& path, const QJsonValue& value) {
        QJsonObject root = QJsonDocument::fromJson(ReportTemplate::ToJson(report.Layout)).object();
        // Walks path from the root: on an array a segment is an index, on an object a key. At the
        // last key an undefined value removes the key and any other value replaces it. For
        // example, {"bands", "detail", "elements", "0", "top"} sets the first detail element's
        // top.
        std::function<QJsonValue(QJsonValue, int)> set = [&](QJsonValue node, int i) -> QJsonValue {
            if (i == path.size()) return value;
            if (node.isArray()) {
                QJsonArray a = node.toArray();
                const int k = path[i].toInt();
                a[k] = set(a[k], i + 1);
                return a;
            }
            QJsonObject o = node.toObject();
            if (i + 1 == path.size() && value.isUndefined()) o.remove(path[i]);
            else o[path[i]] = set(o[path[i]], i + 1);
            return o;
        };
        return QJsonDocument(set(root, 0).toObject()).toJson();
    }
    QString file;
};

TEST_F(ReportTemplateTest, SavedTemplatesLoadAsTheSameLayout) {
    const TReportLayout before = report.Layout;
    // Saving sets TemplateFileName to the file, and loading that file into an empty layout must
    // give back an equal layout.
    report.SaveToFile(file);
    EXPECT_EQ(report.TemplateFileName, file);
    report.Layout = TReportLayout{};
    report.LoadFromFile(file);
    EXPECT_TRUE(report.Layout == before);
    EXPECT_EQ(QJsonDocument::fromJson(readFile(file)).object().value("version").toInt(), 1);
}

TEST_F(ReportTemplateTest, DamagedTemplatesAreRefusedWithTheProblemAndLeaveTheLayout) {
    struct TCase {
        QStringList Path;
        QJsonValue Value;
        const char* Message;
    };
    const QString prefix = "Die Berichtsvorlage " + file + " ist unbrauchbar: ";
    const TCase cases[] = {
        {{"version"}, 2, "Unbekannte Version 2 (gelesen wird Version 1)."},
        {{"format"}, "anderes", "Das Format ist nicht \"veltra-report\"."},
        {{"bands", "detail", "height"}, -4, "Detailband: Der Wert \"height\" (-4) liegt nicht zwischen 0 und 284.3."},
        {{"page", "paperWidth"}, "breit", "Seite: Der Wert \"paperWidth\" fehlt oder ist keine Zahl."},
        {{"page", "orientation"}, "quer", "Seite: Unbekannte Ausrichtung \"quer\" (portrait oder landscape)."},
        {{"page", "margins", "left"}, 200, "Seitenränder: Der Wert \"left\" (200) liegt nicht zwischen 0 und 104."},
        {{"bands", "title", "elements", "0", "left"}, 190,
         "Titelband, Element 1: Der Wert \"width\" (50) liegt nicht zwischen 1e-06 und 7.3."},
        {{"bands", "detail", "elements", "0", "top"}, 11, "Detailband, Element 1: Der Wert \"top\" (11) liegt nicht zwischen 0 und 10."},
        {{"bands", "detail", "elements", "0", "field"}, "Alter", "Detailband, Element 1: Die Datenquelle Leute hat kein Feld \"Alter\"."},
        {{"bands", "detail", "elements", "0", "type"}, "bild", "Detailband, Element 1: Unbekannte Elementart \"bild\"."},
        {{"bands", "detail", "elements", "0", "font", "size"}, 0,
         "Detailband, Element 1, Schrift: Der Wert \"size\" (0) liegt nicht zwischen 1 und 200."},
        {{"bands", "detail", "elements", "0", "highlightColor"}, "rot",
         "Detailband, Element 1: Die Farbe \"highlightColor\" ist keine Farbe der Form #RRGGBB."},
        {{"bands", "detail", "elements", "0", "highlightRule"}, "blau", "Detailband, Element 1: Unbekannte Farbregel \"blau\"."},
        {{"bands", "detail", "elements", "1", "pipeline"}, "Fehlt", "Detailband, Element 2: Unbekannte Datenquelle \"Fehlt\"."},
        {{"bands", "detail", "elements", "1", "elements", "0", "width"}, 12,
         "Detailband, Element 2, Element 1: Der Wert \"width\" (12) liegt nicht zwischen 1e-06 und 9."},
        {{"bands", "detail", "elements", "2", "height"}, 1,
         "Detailband, Element 3: Eine Linie ist waagerecht (Höhe 0) oder senkrecht (Breite 0)."},
        {{"bands", "footer"}, QJsonValue(QJsonValue::Undefined), "Fußband: Das Band fehlt."},
        {{"bands", "title", "height"}, 270, "Die Bänder sind zusammen 300.000 mm hoch; auf die Seite passen 284.300 mm."},
    };
    const TReportLayout before = report.Layout;
    // The limits follow the layout. A title element at 190 mm leaves 197.3 − 190 = 7.3 mm for its
    // 50 mm width. A sub-report child at 1 mm in a 10 mm column may be at most 9 mm wide. A 270 mm
    // title plus three 10 mm bands makes 300 mm against 284.3 mm.
    for (const TCase& c : cases) {
        writeFile(file, changed(c.Path, c.Value));
        EXPECT_EQ(ThrownMessage<EReportError>([&] { report.LoadFromFile(file); }), prefix + QString::fromUtf8(c.Message))
            << c.Path.join('/').toStdString();
        // Each refusal must leave the layout exactly as it was, so no half-read template remains.
        EXPECT_TRUE(report.Layout == before);
    }
    // Text that is not JSON is refused with the parser's message, so only the start of the message
    // is compared.
    writeFile(file, "{ kaputt");
    EXPECT_TRUE(ThrownMessage<EReportError>([&] { report.LoadFromFile(file); }).startsWith(prefix + "Kein gültiges JSON"));
    // A missing file throws EInOutError. Only the first 60 characters are compared, which leaves
    // out the system's reason.
    EXPECT_EQ(ThrownMessage<EInOutError>([&] { report.LoadFromFile(file + ".fehlt"); }).left(60),
              QString("Die Berichtsvorlage " + file + ".fehlt kann nicht gelesen werden: ").left(60));
}

// A sub-report unfolds its elements once per row of its data: a report that
// would draw more than the limit is refused, naming it.
TEST_F(ReportTemplateTest, UnfoldedSubReportsAreLimitedToo) {
    // Element 1 of the detail band is the sub-report that the fixture added.
    TReportElement& sub = report.Layout.Detail.Elements[1];
    ASSERT_EQ(sub.Kind, TReportElementKind::SubReport);
    // Each of the 60 people unfolds 60 rows of 2000 children: 7,200,000 elements against the limit
    // of 200000.
    sub.Children.assign(2000, label("x", 0, 0, 5, 4));
    // 60 people, each with the 60 people of the sub-report, 2000 elements each.
    report.Reset();
    EXPECT_EQ(ThrownMessage<EReportError>([&] { report.Document(); }),
              QString::fromUtf8("Der Bericht hätte mehr als 200000 gezeichnete Elemente (Unterberichte je Datensatz ausgefaltet); "
                                "erlaubt sind höchstens 200000."));
}

// A template within the file size limit can still cost minutes and gigabytes
// when laid out; its cost is limited, and the message names the limit. A file
// that is no regular file (a pipe would block, a device never end) is not read.
TEST_F(ReportTemplateTest, TemplatesThatWouldCostTooMuchAreRefusedNamingTheLimit) {
    const QString prefix = "Die Berichtsvorlage " + file + " ist unbrauchbar: ";
    QJsonObject root = QJsonDocument::fromJson(ReportTemplate::ToJson(report.Layout)).object();
    QJsonObject bands = root["bands"].toObject();
    QJsonObject detail = bands["detail"].toObject();
    QJsonObject sub = detail["elements"].toArray().at(1).toObject();
    ASSERT_EQ(sub["type"].toString(), "subreport");
    const QJsonObject child = sub["elements"].toArray().at(0).toObject();
    QJsonArray children;
    for (int i = 0; i < 2000; ++i) children.append(child);
    sub["elements"] = children;
    // Three copies of a sub-report with 2000 children each make 6000 elements before the other
    // bands are counted, above the 5000 allowed.
    detail["elements"] = QJsonArray{sub, sub, sub};
    bands["detail"] = detail;
    root["bands"] = bands;
    writeFile(file, QJsonDocument(root).toJson(QJsonDocument::Compact));
    const QString many = ThrownMessage<EReportError>([&] { report.LoadFromFile(file); });
    EXPECT_TRUE(many.startsWith(prefix + "Die Vorlage hat ")) << many.toStdString();
    EXPECT_TRUE(many.endsWith(QString::fromUtf8("Elemente (die der Unterberichte mitgezählt); erlaubt sind höchstens 5000."))) << many.toStdString();

    // One text of 5000 characters crosses the limit of 4000 per text.
    writeFile(file, changed({"bands", "title", "elements", "0", "text"}, QString(5000, QLatin1Char('a'))));
    const QString longText = ThrownMessage<EReportError>([&] { report.LoadFromFile(file); });
    EXPECT_TRUE(longText.endsWith(QString::fromUtf8("Der Text hat 5000 Zeichen; erlaubt sind höchstens 4000 Zeichen je Text."))) << longText.toStdString();

    // Larger than 2 MB: refused by its size before it is parsed (the template in it would load).
    QByteArray big = ReportTemplate::ToJson(report.Layout);
    // Pads with spaces to 2 MB plus one byte. JSON ignores trailing whitespace, so once that byte
    // is chopped the file is exactly 2 MB and loads.
    big.append(QByteArray(2 * 1024 * 1024 - big.size() + 1, ' '));
    writeFile(file, big);
    EXPECT_EQ(ThrownMessage<EReportError>([&] { report.LoadFromFile(file); }), prefix + QString::fromUtf8("Die Datei ist größer als 2 MB."));
    big.chop(1);
    writeFile(file, big);
    EXPECT_NO_THROW(report.LoadFromFile(file));

    const QString fifo = file + ".fifo";
    QFile::remove(fifo);
    // A named pipe would block a read. The pipe and /dev/zero must both be refused by their file
    // type before any reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& special : {fifo, QStringLiteral("/dev/zero")})
        EXPECT_EQ(ThrownMessage<EInOutError>([&] { report.LoadFromFile(special); }),
                  QString::fromUtf8("Die Berichtsvorlage %1 ist keine gewöhnliche Datei.").arg(special));
}

}  // namespace

// --- the designer ------------------------------------------------------------------

#include "ReportDesignCanvas.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QToolButton>
#include <QTest>

namespace {
class ReportDesignerTest : public ReportTest {
protected:
    // Each test starts with a fresh draw-command registry and with fake dialogs, which the tests
    // feed answers through and read shown texts from.
    void SetUp() override {
        freshRegistry();
        dialogs = std::make_unique<FakeDialogs>();
        designer = std::make_unique<TReportDesigner>(nullptr, report);
        designer->show();
        QCoreApplication::processEvents();
    }
    // A test must clear dialogs->shown once it has checked its dialogs; any text left over fails
    // the teardown.
    void TearDown() override {
        designer.reset();
        EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join('\n').toStdString();
    }
    TReportElement& detailField() { return report.Layout.Detail.Elements.at(0); }
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TReportDesigner> designer;
};

TEST_F(ReportDesignerTest, ElementsMoveAndResizeWithMouseAndKeysInsideTheirBand) {
    TReportDesignCanvas& c = *designer->Canvas;
    // Band 2 is the detail band (title 0, header 1), and element 0 is its name field at 20 mm.
    const QRect r = c.ElementRect(2, 0);
    QTest::mouseClick(&c, Qt::LeftButton, {}, r.center());
    ASSERT_EQ(c.SelectedBand(), 2);
    ASSERT_EQ(c.SelectedElement(), 0);
    EXPECT_DOUBLE_EQ(designer->spLinks->value(), 20);
    // Dragging 10 pixels right is 4 mm at the canvas scale.
    QTest::mousePress(&c, Qt::LeftButton, {}, r.center());
    QMouseEvent move(QEvent::MouseMove, r.center() + QPoint(10, 0), c.mapToGlobal(r.center() + QPoint(10, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &move);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, r.center() + QPoint(10, 0));
    // 10 pixels make 4 mm, so the canvas draws 2.5 pixels per millimetre and Left goes from 20 to
    // 24.
    EXPECT_DOUBLE_EQ(detailField().Left, 24);
    EXPECT_DOUBLE_EQ(designer->spLinks->value(), 24);
    // Keys: half a millimetre; with Shift the size changes.
    QTest::keyClick(&c, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(detailField().Top, 1.5);
    QTest::keyClick(&c, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(detailField().Width, 60.5);
    // Never out of the band: far right stops at the printable width, down at the band's bottom.
    c.MoveSelected(500, 50);
    EXPECT_DOUBLE_EQ(detailField().Left, report.Layout.PrintableWidth() - 60.5);
    EXPECT_DOUBLE_EQ(detailField().Top, 10 - 5);
    // The band cannot be made lower than its elements reach.
    designer->spBandHoehe->setValue(2);
    EXPECT_DOUBLE_EQ(report.Layout.Detail.Height, 10);
    designer->spBandHoehe->setValue(14);
    EXPECT_DOUBLE_EQ(report.Layout.Detail.Height, 14);
    EXPECT_TRUE(designer->IsModified());
    // Delete removes the selected element. A new element goes into the selected band and becomes
    // the selection.
    QTest::keyClick(&c, Qt::Key_Delete);
    EXPECT_TRUE(report.Layout.Detail.Elements.empty());
    designer->AddElement(TReportElementKind::CheckBox);
    ASSERT_EQ(report.Layout.Detail.Elements.size(), 1u);
    EXPECT_EQ(report.Layout.Detail.Elements[0].Kind, TReportElementKind::CheckBox);
    EXPECT_EQ(c.SelectedElement(), 0);
}

TEST_F(ReportDesignerTest, SavesTemplatesThatLoadAgainAndRefusesBrokenOnes) {
    const QString file = QDir(tempDir()).filePath("entwurf.json");
    report.TemplateFileName = file;
    // Band 0, element 0 is the title label. Its text is edited through the panel and saved with
    // the button.
    designer->Canvas->Select(0, 0);
    designer->edText->setEditText("Neuer Titel");
    designer->btnSpeichern->click();
    EXPECT_EQ(report.Layout.Title.Elements[0].Text, "Neuer Titel");
    TReport again;
    again.AddPipeline(&People.Pipe);
    // A second report with the same pipeline loads the saved file, since field names are checked
    // against the pipeline.
    again.LoadFromFile(file);
    EXPECT_TRUE(again.Layout == report.Layout);

    // A field the data source does not have is not saved.
    designer->Canvas->Select(2, 0);
    // Geburtstag is not a field of Leute, so saving is refused with a dialog and the file keeps
    // its old content.
    designer->edText->setEditText("Geburtstag");
    const QByteArray before = readFile(file);
    designer->btnSpeichern->click();
    EXPECT_EQ(dialogs->texts(),
              QStringList{"Die Berichtsvorlage wird nicht gespeichert: Detailband, Element 1: Die Datenquelle Leute hat kein "
                          "Feld \"Geburtstag\"."});
    dialogs->shown.clear();
    EXPECT_EQ(readFile(file), before);

    // Opening a template that cannot be used names it and keeps the layout.
    writeFile(file, "[]");
    // "[]" is valid JSON but not an object. The file dialog is answered with this path, and then
    // the refusal is shown.
    dialogs->answerText(file);
    const TReportLayout kept = report.Layout;
    designer->btnOeffnen->click();
    ASSERT_EQ(dialogs->texts().size(), 2);  // the file dialog, then the message
    EXPECT_EQ(dialogs->texts().last(), "Die Berichtsvorlage " + file + " ist unbrauchbar: Die Vorlage ist kein JSON-Objekt.");
    dialogs->shown.clear();
    EXPECT_TRUE(report.Layout == kept);
}
// "Speichern unter…" with a name typed without suffix writes NAME.json; a file of
// that full name is replaced only when the user agrees.
TEST_F(ReportDesignerTest, SaveAsAddsTheSuffixAndAsksBeforeReplacingThatFile) {
    // A name typed without a suffix gets ".json", and no file without the suffix may appear.
    const QString dir = QDir(tempDir()).filePath("unter");
    QDir().mkpath(dir);
    QFile::remove(dir + "/vorlage.json");
    dialogs->answerText(dir + "/vorlage");
    designer->btnSpeichernUnter->click();
    EXPECT_TRUE(QFileInfo::exists(dir + "/vorlage.json"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/vorlage"));
    EXPECT_EQ(report.TemplateFileName, dir + "/vorlage.json");
    // The dialog proposes the template's own name the next time.
    writeFile(dir + "/vorlage.json", "alt");
    dialogs->shown.clear();
    dialogs->answerText(dir + "/vorlage");
    // Answering "No" leaves the existing file's content. The dialog first proposes the full name
    // with its suffix.
    dialogs->answer(mrNo);
    designer->btnSpeichernUnter->click();
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[0].text, dir + "/vorlage.json");
    EXPECT_EQ(dialogs->shown[1].text, "Die Datei " + dir + "/vorlage.json besteht bereits.\nSoll sie ersetzt werden?");
    EXPECT_EQ(readFile(dir + "/vorlage.json"), "alt");
    dialogs->answerText(dir + "/vorlage");
    // Answering "Yes" replaces the file with the current layout, which must load back equal.
    dialogs->answer(mrYes);
    designer->btnSpeichernUnter->click();
    TReport again;
    again.AddPipeline(&People.Pipe);
    again.LoadFromFile(dir + "/vorlage.json");
    EXPECT_TRUE(again.Layout == report.Layout);
    dialogs->shown.clear();
}

// A report whose owner gives its default layout can go back to it; the user is asked first.
TEST_F(ReportDesignerTest, TheDefaultLayoutCanBeRestored) {
    // Without DefaultLayout the restore button stays hidden; a designer created after
    // DefaultLayout is set shows it.
    EXPECT_FALSE(designer->btnStandard->isVisibleTo(designer.get()));  // this report has none
    const TReportLayout standard = report.Layout;
    report.DefaultLayout = standard;
    TReportDesigner d(nullptr, report);
    d.show();
    ASSERT_TRUE(d.btnStandard->isVisibleTo(&d));
    EXPECT_EQ(d.btnStandard->text(), "Standardlayout wiederherstellen");
    report.Layout.Title.Elements[0].Text = "Geändert";
    report.Layout.Detail.Height = 20;
    // Answering "No" keeps the changes. Answering "Yes" replaces the whole layout and marks the
    // designer modified.
    dialogs->answer(mrNo);
    d.btnStandard->click();
    EXPECT_EQ(report.Layout.Title.Elements[0].Text, "Geändert");
    dialogs->answer(mrYes);
    d.btnStandard->click();
    EXPECT_TRUE(report.Layout == standard);
    EXPECT_TRUE(d.IsModified());
    EXPECT_DOUBLE_EQ(d.spBandHoehe->value(), report.Layout.Title.Height);  // the panel shows the restored bands
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[0].text, "Das Formular wird durch das Standardlayout ersetzt.\nFortfahren?");
    dialogs->shown.clear();
}

// Opened for the first time, the designer shows all its tool buttons on its bars
// and is larger than a small default, within the screen.
TEST_F(ReportDesignerTest, OpensAtAUsableSize) {
    // The window must fit in the available screen area. Its width must exceed the smaller of 600
    // pixels and half the screen width, and its height likewise with 400 pixels.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(area.contains(designer->frameGeometry()));
    EXPECT_GT(designer->width(), std::min(600, area.width() / 2));
    EXPECT_GT(designer->height(), std::min(400, area.height() / 2));
    for (QToolButton* b : {designer->btnOeffnen, designer->btnSpeichern, designer->btnSpeichernUnter, designer->btnVorschau,
                           designer->btnText, designer->btnFeld, designer->btnLinie, designer->btnRahmen,
                           designer->btnKontrollkaestchen, designer->btnLoeschen})
        EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
    // Any problem the support check reports fails the test with its text.
    const QStringList problems = LayoutProblems(*designer);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// The preview's PDF dialog proposes the report's name in the folder of the last PDF saved.
TEST_F(ReportDesignerTest, ThePdfDialogProposesANameInTheLastFolder) {
    const QString dir = QDir(tempDir()).filePath("pdfs");
    QDir().mkpath(dir);
    TReportPreview preview(nullptr, report.Document());
    // Spaces and "/" in the document name become underscores in the proposed file name.
    preview.DocumentName = "Leistungsübersicht 07a 2024/25.1";
    // The first proposal is in the home directory. The path typed without a suffix is saved with
    // ".pdf" added, as the check on erste.pdf shows.
    dialogs->answerText(dir + "/erste");
    ASSERT_TRUE(preview.SaveAsPdf());
    EXPECT_EQ(dialogs->shown.last().text, QDir::home().filePath("Leistungsübersicht_07a_2024_25.1.pdf"));
    EXPECT_GT(pdf_probe::Info(dir + "/erste.pdf").Pages, 0);
    dialogs->answerText(dir + "/zweite.pdf");
    ASSERT_TRUE(preview.SaveAsPdf());
    // After a save, the next proposal uses that save's folder with the report's name again.
    EXPECT_EQ(dialogs->shown.last().text, dir + "/Leistungsübersicht_07a_2024_25.1.pdf");
    dialogs->shown.clear();
}
}  // namespace

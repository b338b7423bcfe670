// The printed class overview on the small school: the two pipelines read the
// table as it stands, the default layout, the PDF (texts, places, page,
// colours of the grades) and the user's template.
#include "JITPipeline.h"
#include "Database.h"
#include "DbTestSupport.h"
#include "HostSchema.h"
#include "KonfFixture.h"
#include "KonfReport.h"
#include "KonfSettings.h"
#include "Konferenz.h"
#include "PdfProbe.h"
#include "Registry.h"
#include "ReportTemplate.h"
#include "TestSupportCore.h"
#include "myDrawCheckBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class KonfReportTest : public konf_testing::KonfTest {
protected:
    void SetUp() override {
        KonfTest::SetUp();
        // When the base fixture has skipped the test, konf and report stay null, and every later
        // step would dereference them.
        if (IsSkipped()) return;
        konf = std::make_unique<TKonferenz>(hostConn, internConn, tempDir(), konf_testing::kSchule);
        konf->InitZareduvad();
        konf->LoadSettings();
        // InitZareduvad and LoadSettings come before LoadKlasse, as everywhere a conference is
        // built here; the report is made only after the class is loaded, since it reads the
        // conference's table.
        ASSERT_TRUE(konf->LoadKlasse("07a", 2024, 1));
        report = std::make_unique<TKonfReport>(*konf, konf_testing::DrawCommands());
        // A fixed print time makes the footer predictable: the PDF test looks for "03.02.2025" and
        // "07:45".
        report->Report().PrintDateTime = QDateTime(QDate(2025, 2, 3), QTime(7, 45));
    }
    QString pdf(const QString& name) {
        const QString file = QDir(tempDir()).filePath(name + ".pdf");
        // Removing the old file first means a WritePdf that writes nothing leaves no earlier
        // output for the probes to read.
        QFile::remove(file);
        report->WritePdf(file);
        return file;
    }
    // Whether a word stands on the printed line of a pupil's name (a line is 5.821 mm high).
    static bool onLineOf(const pdf_probe::TWord& w, const pdf_probe::TWord& name) {
        // The top of the pupil's line is 0.6 mm plus half a point above the name's top edge; a
        // word counts as on the line when it starts at or below that and ends within 6.5 mm, a
        // little more than the 5.821 mm line height, so small shifts in the rendered text do not
        // drop it.
        const double top = name.YMin - 0.6 * pdf_probe::kPtPerMm - 0.5;
        return w.YMin >= top && w.YMax <= top + 6.5 * pdf_probe::kPtPerMm;
    }
    // The column of a subject in the table.
    int gradeCol(const QString& fach) const { return 7 + 2 * int(konf->Faecher().indexOf(fach)); }
    // Declared before report, so it is destroyed after it; the report holds a reference to *konf.
    std::unique_ptr<TKonferenz> konf;
    std::unique_ptr<TKonfReport> report;
};

TEST_F(KonfReportTest, PipelinesReadTheTableWhenAskedWithTheirRecordRanges) {
    TJITPipeline& s = report->Schueler();
    TJITPipeline& l = report->Leistungen();
    // Before Open the pipelines answer 99999999 records, not a count taken from the table.
    EXPECT_EQ(s.RecordCount(), 99999999);
    EXPECT_EQ(l.RecordCount(), 99999999);
    s.Open();
    // Schueler records are numbered from 1 to the pupil count, 3 in 07a, and Open puts the cursor
    // on the first.
    EXPECT_EQ(s.RecordCount(), 3);
    EXPECT_EQ(s.CurrentRecord(), 1);
    EXPECT_EQ(s.FirstRecord(), 1);
    EXPECT_EQ(s.LastRecord(), 3);
    // Record 3 is Zander, Anna, the third grid row; record number and table row coincide, which is
    // why t.Text(..., 3) gives the expected values.
    s.SetCurrentRecord(3);
    const TKonfTable& t = konf->Table();
    EXPECT_EQ(s.FieldValue("id").toInt(), 3);
    EXPECT_EQ(s.FieldValue("namevorname").toString(), "03. Zander, Anna (Wh.: 05,06)");
    EXPECT_EQ(s.FieldValue("FehlStd").toString(), "12");
    EXPECT_EQ(s.FieldValue("AV_Leist").toString(), "2");
    EXPECT_EQ(s.FieldValue("AV_ZUV").toString(), "3");
    EXPECT_EQ(s.FieldValue("SV_SOZIAL").toString(), "1");
    EXPECT_EQ(s.FieldValue("ZeugnisBem").toString(), "Gut");
    EXPECT_EQ(s.FieldValue("AUE").toString(), "Lern");
    EXPECT_EQ(s.FieldValue("ASV").toString(), "Sozial");
    EXPECT_EQ(s.FieldValue("Klasse").toString(), "07a");
    // Some fields carry their label with them, leading space included, because the layout prints
    // them as they are.
    EXPECT_EQ(s.FieldValue("Schuljahr").toString(), " Schuljahr: 2024/25.1");
    EXPECT_EQ(s.FieldValue("Klassenlehrer").toString(), "KL.: ABC/DEF");
    EXPECT_EQ(s.FieldValue("Wiederholungen").toString(), " (Wh.: 05,06)");
    EXPECT_EQ(s.FieldValue("Abschluss").toString(), t.Text(konf->AbschlCol(), 3));
    // A name the pipeline does not offer gives an invalid QVariant, not an empty string.
    EXPECT_FALSE(s.FieldValue("SV_Verant").isValid());
    EXPECT_FALSE(s.FieldValue("Unbekannt").isValid());
    // GW and NW: the learning-area entries, shown for this grade 07 class.
    ASSERT_TRUE(konf->Rules().LernbereicheShown());
    EXPECT_EQ(s.FieldValue("GW").toString(), "3");
    // GW sits three columns before the Versetzung column and NW one before it; the lower-case "nw"
    // is expected to find the same field as "NW" in the next test, as "id" and "fach" do.
    EXPECT_EQ(s.FieldValue("GW").toString(), t.Text(konf->VersCol() - 3, 3));
    EXPECT_EQ(s.FieldValue("nw").toString(), t.Text(konf->VersCol() - 1, 3));

    // The Leistungen pipeline has one record per subject, numbered from 0, and answers for the
    // pupil on whom the Schueler pipeline stands (Schueler_ID 3 here).
    l.Open();
    EXPECT_EQ(l.RecordCount(), konf->FaecherZahl());
    EXPECT_EQ(l.FirstRecord(), 0);
    EXPECT_EQ(l.LastRecord(), konf->FaecherZahl() - 1);
    EXPECT_EQ(l.CurrentRecord(), 0);
    const int d = int(konf->Faecher().indexOf("D"));
    l.SetCurrentRecord(d);
    EXPECT_EQ(l.FieldValue("Schueler_ID").toInt(), 3);
    EXPECT_EQ(l.FieldValue("fach").toString(), "D");
    EXPECT_EQ(l.FieldValue("Zensur").toString(), "!2+");
    // A subject's course text stands in the column just before its grade: for D at index d that is
    // 6 + 2·d, one less than gradeCol.
    EXPECT_EQ(l.FieldValue("Kursart").toString(), t.Text(6 + 2 * d, 3));
    // An edit not yet saved is what the pipeline answers next.
    konf->Rules().TextChanged(gradeCol("D"), 3, "5-");
    EXPECT_EQ(l.FieldValue("Zensur").toString(), "5-");
    // Column 1 of row 3 is the absence-hours cell, read back through the Schueler pipeline as
    // FehlStd.
    konf->Rules().TextChanged(1, 3, "14");
    EXPECT_EQ(s.FieldValue("FehlStd").toString(), "14");
}

TEST_F(KonfReportTest, LearningAreaNamesGiveNoValueWhenTheEntriesAreHidden) {
    // The setting only takes effect when the class is loaded again, hence the second LoadKlasse.
    konf->Settings.LernbereichsNoten = false;
    ASSERT_TRUE(konf->LoadKlasse("07a", 2024, 1));
    ASSERT_FALSE(konf->Rules().LernbereicheShown());
    TJITPipeline& s = report->Schueler();
    s.Open();
    // All three pupils are checked: the hidden entries give no value for any record, while other
    // fields such as VersetzungsKrz still do.
    for (int r = 1; r <= 3; ++r) {
        s.SetCurrentRecord(r);
        EXPECT_FALSE(s.FieldValue("GW").isValid()) << r;
        EXPECT_FALSE(s.FieldValue("NW").isValid()) << r;
        EXPECT_TRUE(s.FieldValue("VersetzungsKrz").isValid()) << r;
    }
}

TEST_F(KonfReportTest, DefaultLayoutIsTheA3LandscapeOverview) {
    // DefaultLayout is static, so it needs no conference; its sizes are in millimetres.
    const TReportLayout l = TKonfReport::DefaultLayout();
    EXPECT_EQ(l.PageSize(), QSizeF(420, 297));
    EXPECT_EQ(l.Orientation, QPageLayout::Landscape);
    for (double m : {l.MarginLeft, l.MarginTop, l.MarginRight, l.MarginBottom}) EXPECT_DOUBLE_EQ(m, 6.35);
    EXPECT_EQ(l.DataPipeline, "Schueler");
    EXPECT_DOUBLE_EQ(l.Title.Height, 13.229);
    EXPECT_DOUBLE_EQ(l.Detail.Height, 5.821);
    EXPECT_TRUE(l.Header.Dynamic);
    EXPECT_TRUE(l.Detail.Dynamic);
    // Header and Detail each hold a sub-report on Leistungen, so subject headings and a pupil's
    // grades fill the same 27 columns from the same left edge.
    for (const TReportBand* band : {&l.Header, &l.Detail}) {
        const auto sub = std::find_if(band->Elements.begin(), band->Elements.end(),
                                      [](const TReportElement& e) { return e.Kind == TReportElementKind::SubReport; });
        ASSERT_NE(sub, band->Elements.end());
        EXPECT_EQ(sub->DataPipeline, "Leistungen");
        EXPECT_DOUBLE_EQ(sub->Left, 160.073);
        EXPECT_DOUBLE_EQ(sub->Width, 134.144);
        EXPECT_EQ(sub->ColumnCount, 27);
        EXPECT_DOUBLE_EQ(sub->ColumnWidth, 10.769);
    }
    for (const TReportElement& e : l.Title.Elements) {
        if (e.IsText()) {
            EXPECT_EQ(e.Font, (TReportFont{"Arial", 16, true, false, Qt::black})) << e.Name.toStdString();
        }
    }
    // The layout is one the template reader accepts, and a saved copy reads back equal.
    EXPECT_NO_THROW(report->Report().CheckLayout(l));
    // Equality after a ToJson/FromJson round trip shows that every part the template keeps is
    // written and read back.
    EXPECT_TRUE(ReportTemplate::FromJson(ReportTemplate::ToJson(l)) == l);
}

TEST_F(KonfReportTest, PdfShowsTheClassOnOneA3LandscapePageWithTextsInTheirColumns) {
    const QString file = pdf("07a");
    const pdf_probe::TInfo info = pdf_probe::Info(file);
    EXPECT_EQ(info.Pages, 2);  // the class on one page, its statistics on the next
    EXPECT_NEAR(info.WidthPt, 420 * pdf_probe::kPtPerMm, 0.5);
    EXPECT_NEAR(info.HeightPt, 297 * pdf_probe::kPtPerMm, 0.5);
    const auto words = pdf_probe::Words(file);
    // When the word is missing, first records a failure and returns an empty TWord, so the
    // position checks that follow still run.
    auto first = [&](const QString& w) {
        const auto found = pdf_probe::Find(words, w);
        EXPECT_FALSE(found.empty()) << w.toStdString();
        return found.empty() ? pdf_probe::TWord{} : found.front();
    };
    const double mm = pdf_probe::kPtPerMm;
    // The title starts at the left margin of 6.35 mm, within 1.5 points.
    EXPECT_NEAR(first("Leistungsübersicht").XMin, 6.35 * mm, 1.5);
    EXPECT_FALSE(pdf_probe::Find(words, "07a").empty());
    EXPECT_FALSE(pdf_probe::Find(words, "2024/25.1").empty());
    EXPECT_FALSE(pdf_probe::Find(words, "ABC/DEF").empty());
    EXPECT_FALSE(pdf_probe::Find(words, "Gedruckt").empty());
    // Every heading whole, however narrow its column.
    for (const char* heading : {"Nr", "Name,", "Vorname", "Fehl", "Kopfnoten", "Bemerkung", "Abschluss"})
        EXPECT_EQ(pdf_probe::Find(words, heading).size(), 1u) << heading;
    EXPECT_FALSE(pdf_probe::Find(words, "03.02.2025").empty());
    EXPECT_FALSE(pdf_probe::Find(words, "07:45").empty());
    // One font, the one the layout is made for, embedded: the page looks the same on every machine.
    const auto fonts = pdf_probe::Fonts(file);
    EXPECT_FALSE(fonts.empty());
    for (const pdf_probe::TFont& f : fonts) {
        EXPECT_TRUE(f.Embedded) << f.Name.toStdString();
        EXPECT_TRUE(f.Name.section('+', -1).startsWith("LiberationSans")) << f.Name.toStdString();
    }
    // The footer stands at the bottom of the page.
    EXPECT_GT(first("Gedruckt").YMin, (297 - 6.35 - 6) * mm);
    // Subject headings centred in columns of 10.769 mm from 160.073 mm, in the table's order.
    const double left = (6.35 + 160.073) * mm, width = 10.769 * mm;
    // (Names wider than their column run into their neighbours and are read as one word.)
    int checked = 0;
    // Subjects whose heading is not found as a word on the heading line are skipped; at least six
    // must be found. Example: the centre for index 2 lies (2 + 0.5) · 10.769 = 26.92 mm right of
    // the table's left edge.
    for (int i = 0; i < konf->FaecherZahl(); ++i) {
        const QString fach = konf->Faecher().at(i);
        std::vector<pdf_probe::TWord> heading;  // on the heading line
        for (const pdf_probe::TWord& w : pdf_probe::Find(words, fach))
            if (std::abs(w.YMin - first("Nr").YMin) < 1) heading.push_back(w);
        if (heading.empty()) continue;
        ++checked;
        const double centre = (heading.front().XMin + heading.front().XMax) / 2;
        EXPECT_NEAR(centre, left + (i + 0.5) * width, 1.5) << fach.toStdString();
    }
    EXPECT_GE(checked, 6);
    // Pupil rows in grid order, each number right-aligned before its name; the
    // name column does not repeat the number.
    const auto zander = first("Zander,");
    const auto adler = first("Adler,");
    // A smaller YMin is higher on the page (the footer test expects the largest), so Adler's row
    // comes before Zander's.
    EXPECT_LT(adler.YMin, zander.YMin);
    EXPECT_NEAR(zander.XMin, (6.35 + 6.5) * mm, 1.5);
    EXPECT_TRUE(pdf_probe::Find(words, "03.").empty());
    // The pupil number is right-aligned at 5.3 mm inside the margin, while the name starts at 6.5
    // mm.
    EXPECT_NEAR(first("3").XMax, (6.35 + 5.3) * mm, 1.0);
    // The grade of D for Zander sits right-aligned in D's column, on Zander's line.
    const int d = int(konf->Faecher().indexOf("D"));
    const auto grade = first("!2+");
    EXPECT_TRUE(onLineOf(grade, zander));
    // The grade's right edge lies within the last 1.5 mm of D's column, whose right edge is left +
    // (d + 1) · width.
    EXPECT_LT(grade.XMax, left + (d + 1) * width);
    EXPECT_GT(grade.XMax, left + (d + 1) * width - 1.5 * mm);
}

// Whether a grade on a pupil's line is printed red, read from the rendered page.
struct TColourCase {
    // The text typed into the grade cell.
    const char* Grade;
    // Whether the conference shows points instead of grades for this case.
    bool Points;
    // Whether the printed word is expected red rather than dark.
    bool Red;
    const char* Subject = "D";
};

TEST_F(KonfReportTest, GradesArePrintedRedExactlyWhenTheGridDrawsThemRed) {
    // Unsaved edits of Zander's grades (row 3); a deficit only after one mark.
    const TColourCase cases[] = {
        {"!5", false, true},  {"5-", false, true}, {"4-", false, true}, {"6", false, true},  {"4", false, false},
        {"E1", false, false}, {"AT", false, false}, {"*3", false, false}, {"!!5", false, false},
        {"5", true, false},   {"3", true, true},   {"!3", true, true},   {"10", true, false},
        // A learning area's grade is a grade in points display too.
        {"1", true, false, "LB-GW"}, {"5", true, true, "LB-GW"},
    };
    // Pages are rendered at 100 dpi; PixelBox takes the same value to turn the word's point box
    // into pixels.
    constexpr int dpi = 100;
    // All cases share one conference and one output file: each iteration sets the course cell, the
    // points display and the grade again, so no case inherits the previous one's state.
    for (const TColourCase& c : cases) {
        const int col = gradeCol(c.Subject);
        // Clearing the course text keeps the grade the only word in its column, so the search
        // below finds exactly one.
        konf->Model().SetText(col - 1, 3, QString());  // no course text beside the grade
        konf->SetPunkteStattNoten(c.Points);
        konf->Model().SetText(col, 3, c.Grade);
        const QString file = pdf("farbe");
        const auto words = pdf_probe::Words(file);
        // The third argument limits the search to page 1; the statistics page may name the pupil
        // again.
        const auto zander = pdf_probe::Find(words, "Zander,", 1);  // the overview's page
        ASSERT_EQ(zander.size(), 1u);
        // The grade in D's column on Zander's line.
        const double mm = pdf_probe::kPtPerMm, left = (6.35 + 160.073 + 10.769 * (col - 7) / 2) * mm;
        std::vector<pdf_probe::TWord> found;
        for (const pdf_probe::TWord& w : pdf_probe::Find(words, c.Grade, 1))
            if (onLineOf(w, zander.front()) && w.XMin > left && w.XMax < left + 10.769 * mm) found.push_back(w);
        ASSERT_EQ(found.size(), 1u) << c.Grade << " " << c.Subject;
        const QImage page = pdf_probe::PageImage(file, 1, dpi);
        const QRect box = pdf_probe::PixelBox(found.front(), dpi);
        // HasRed and HasDark must disagree in every case: the grade is drawn either red or dark.
        EXPECT_EQ(pdf_probe::HasRed(page, box), c.Red) << c.Grade << (c.Points ? " Punkte " : " ") << c.Subject;
        EXPECT_EQ(pdf_probe::HasDark(page, box), !c.Red) << c.Grade;
    }
}

TEST_F(KonfReportTest, EditsTypedButNotSavedArePrinted) {
    // EditStart before TextChanged is what typing in the cell does: the edit is still open when
    // the PDF is written, and the stored "!2+" must not appear.
    konf->Rules().EditStart(gradeCol("D"), 3);
    konf->Rules().TextChanged(gradeCol("D"), 3, "5+");
    const QString file = pdf("ungespeichert");
    const auto words = pdf_probe::Words(file);
    EXPECT_EQ(pdf_probe::Find(words, "5+").size(), 1u);
    EXPECT_TRUE(pdf_probe::Find(words, "!2+").empty());
}

// Classes of a school of their own, big enough for more than one page: 07b with 45
// pupils (44 fit the first page at the designed line height), 07c with 50; every
// pupil of 07b has a religion course and two courses of kinds that begin alike.
class KonfReportPagesTest : public konf_testing::KonfTest {
protected:
    // Builds a database of its own once per run, shared by all tests of the suite.
    static void SetUpTestSuite() {
        KonfTest::SetUpTestSuite();
        // school is static, so a second call finds it set and returns; without a database nothing
        // is built and the base fixture decides about skipping.
        if (!db_testing::unavailableReason().isEmpty() || !school.isEmpty()) return;
        school = db_testing::freshDatabase();
        TADOConnection c(school);
        CreateSchema(c);
        c.Execute("INSERT INTO EigeneSchule (SchulnrEigner, Schulformkrz, Schuljahr, SchuljahrAbschnitt, AnzahlAbschnitte) "
                  "VALUES (303, 'GY', 2024, 1, 2)");
        c.Execute("INSERT INTO EigeneSchule_Jahrgaenge (ID, SchulnrEigner, ASDJahrgang) VALUES (1, 303, '07')");
        c.Execute("INSERT INTO EigeneSchule_Kursart (SchulnrEigner, Kursart, InternBez) VALUES (303, 'GKS', 'GKs'), "
                  "(303, 'GKM', 'GKm'), (303, 'PUK', 'PUK')");
        // Three subjects, sorted D, M, PP.
        c.Execute("INSERT INTO EigeneSchule_Faecher (ID, SchulnrEigner, FachKrz, StatistikKrz, Sichtbar, Sortierung) VALUES "
                  "(1, 303, 'D', 'D', '+', 10), (2, 303, 'M', 'M', '+', 20), (3, 303, 'PP', 'PP', '+', 100)");
        c.Execute("INSERT INTO Versetzung (ID, SchulnrEigner, Klasse, KlassenlehrerKrz, Jahrgang_ID, Sichtbar) VALUES "
                  "(1, 303, '07b', 'ABC', 1, '+'), (2, 303, '07c', 'ABC', 1, '+')");
        QStringList pupils, sections, results;
        // Pupils 1–45 go to 07b and 46–95 to 07c, which thus holds 50; names carry a three-digit
        // number, so pupil 45 is "Schüler045".
        for (int i = 1; i <= 95; ++i) {
            const QString klasse = i <= 45 ? "07b" : "07c";
            pupils << QString("(%1, 303, 'Schüler%2', 'Kim', 2, '-', '%3', 2024, 1)").arg(i).arg(i, 3, 10, QChar('0')).arg(klasse);
            // Only 07b's pupils get a section and results; 07c's pupils have none.
            if (klasse != "07b") continue;
            sections << QString("(%1, 303, %2, 2024, 1, '+', '07')").arg(1000 + i).arg(i);
            // Section IDs are 1000 + i and result IDs 10000 + 3i to 10002 + 3i, so rows never
            // collide: pupil 1 gets 10003–10005, pupil 2 10006–10008. Each 07b pupil has PP with
            // KAL as PUK, D as GKS with 3 and M as GKM with 5-.
            results << QString("(%1, 303, %2, 3, 'KAL', 'PUK', '2', 100, 0, '-', '+')").arg(10000 + 3 * i).arg(1000 + i)
                    << QString("(%1, 303, %2, 1, 'ABC', 'GKS', '3', 10, 0, '-', '+')").arg(10001 + 3 * i).arg(1000 + i)
                    << QString("(%1, 303, %2, 2, 'ABC', 'GKM', '5-', 20, 0, '-', '+')").arg(10002 + 3 * i).arg(1000 + i);
        }
        c.Execute(QString::fromUtf8("INSERT INTO Schueler (ID, SchulnrEigner, Name, Vorname, Status, Geloescht, Klasse, "
                                    "AktSchuljahr, AktAbschnitt) VALUES ") + pupils.join(", "));
        c.Execute("INSERT INTO SchuelerLernabschnittsdaten (ID, SchulnrEigner, Schueler_ID, Jahr, Abschnitt, SemesterWertung, "
                  "ASDJahrgang) VALUES " + sections.join(", "));
        c.Execute("INSERT INTO SchuelerLeistungsdaten (ID, SchulnrEigner, Abschnitt_ID, Fach_ID, FachLehrer, Kursart, "
                  "NotenKrz, Sortierung, Hochrechnung, Warnung, AufZeugnis) VALUES " + results.join(", "));
    }
    // The overview of a class as a PDF.
    QString print(const QString& klasse) {
        // Each call builds its own conference on school 303; the inherited fixture's conference
        // belongs to the shared small school.
        TKonferenz k(school, internConn, tempDir(), 303);
        k.InitZareduvad();
        k.LoadSettings();
        EXPECT_TRUE(k.LoadKlasse(klasse, 2024, 1));
        TKonfReport report(k, konf_testing::DrawCommands());
        const QString file = QDir(tempDir()).filePath(klasse + ".pdf");
        QFile::remove(file);
        report.WritePdf(file);
        return file;
    }
    // Static inline, so the database made in SetUpTestSuite serves every test of the suite and the
    // print helper.
    static inline QString school;
};

TEST_F(KonfReportPagesTest, CoursesAndTeachersAreReadable) {
    const auto words = pdf_probe::Words(print("07b"));
    // Every pupil's line names the religion course and the two kinds of course whole.
    for (const char* course : {"PP-KAL", "GKs-ABC", "GKm-ABC"})
        EXPECT_EQ(pdf_probe::Find(words, course).size(), 45u) << course;
    // The M grade 5- of each of the 45 pupils.
    EXPECT_EQ(pdf_probe::Find(words, "5-").size(), 45u);
}

TEST_F(KonfReportPagesTest, PagesAreNumberedAndNoPageHoldsASinglePupilWhenALowerLineFits) {
    struct Case {
        const char* Klasse;
        int Pages;
    } cases[] = {
        {"07b", 1},  // 44 + 1 at the designed line height: slightly lower lines take the 45th
        {"07c", 2},  // 44 + 6: as designed
    };
    for (const Case& c : cases) {
        const QString file = print(c.Klasse);
        // The statistics follow the overview and count with it (a long list of pupils at risk takes a second page).
        const int total = pdf_probe::Info(file).Pages;
        EXPECT_GT(total, c.Pages) << c.Klasse;
        const auto words = pdf_probe::Words(file);
        // Every page's footer is collected from the words to the right of "Seite" on its line and
        // must read "Seite n von total".
        for (int page = 1; page <= total; ++page) {
            const auto seite = pdf_probe::Find(words, "Seite", page);
            ASSERT_EQ(seite.size(), 1u) << c.Klasse << " " << page;
            QStringList line;
            for (const pdf_probe::TWord& w : words)
                if (w.Page == page && std::abs(w.YMin - seite.front().YMin) < 1 && w.XMin >= seite.front().XMin) line << w.Text;
            EXPECT_EQ(line.join(' '), QString("Seite %1 von %2").arg(page).arg(total)) << c.Klasse;
        }
        // The last pupil is printed, on the overview's last page.
        const auto last = pdf_probe::Find(words, c.Pages == 1 ? "Schüler045," : "Schüler095,", c.Pages);
        ASSERT_EQ(last.size(), 1u) << c.Klasse;
        EXPECT_EQ(last.front().Page, c.Pages);
        // The page after the overview begins the statistics and repeats no overview heading.
        EXPECT_EQ(pdf_probe::Find(words, "Statistik", c.Pages + 1).size(), 1u) << c.Klasse;
        EXPECT_TRUE(pdf_probe::Find(words, "Leistungsübersicht", c.Pages + 1).empty()) << c.Klasse;
    }
}

// --- the template store ----------------------------------------------------------

class KonfReportTemplateTest : public KonfReportTest {
protected:
    QString templateFile() const { return QDir(tempDir()).filePath("uebersicht.json"); }
    // Writes under the conference's own registry base, where LoadTemplateAtStart looks for the
    // name.
    void storeName(const QString& file) { SaveReportName(konf->RegBasis(), file); }
    std::function<void(const QString&)> collect() {
        // The lambda captures this and appends each message to messages, so it must not outlive
        // the fixture.
        return [this](const QString& m) { messages << m; };
    }
    QStringList messages;
};

TEST_F(KonfReportTemplateTest, ATemplateSavedByTheDesignerIsLoadedAtTheNextStartAndPrinted) {
    TReportLayout changed = TKonfReport::DefaultLayout();
    changed.Title.Elements.front().Text = "Notenübersicht der Klasse ";
    report->Report().Layout = changed;
    // SaveTemplate writes the file and records its name under Reports\Reportname of
    // kZareduvadRegBasis, both checked below.
    report->SaveTemplate(templateFile());
    EXPECT_EQ(LoadReportName(kZareduvadRegBasis), templateFile());
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kZareduvadRegBasis + "\\Reports"));
    EXPECT_EQ(reg.ReadString("Reportname"), templateFile());

    TKonfReport next(*konf, konf_testing::DrawCommands());
    // A new report starts with the default layout; the stored template is only read by
    // LoadTemplateAtStart.
    EXPECT_FALSE(next.Report().Layout == changed);
    next.LoadTemplateAtStart(collect());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(next.Report().Layout == changed);
    EXPECT_EQ(next.Report().TemplateFileName, templateFile());
    const QString file = QDir(tempDir()).filePath("vorlage.pdf");
    QFile::remove(file);
    next.WritePdf(file);
    const auto words = pdf_probe::Words(file);
    EXPECT_FALSE(pdf_probe::Find(words, "Notenübersicht").empty());
    EXPECT_TRUE(pdf_probe::Find(words, "Leistungsübersicht").empty());
}

TEST_F(KonfReportTemplateTest, AMissingTemplateLeavesTheDefaultLayoutSilently) {
    storeName(QDir(tempDir()).filePath("weg.json"));
    // 20 differs from the default 13.229, so any load would show.
    report->Report().Layout.Title.Height = 20;  // something to be replaced if anything were loaded
    report->LoadTemplateAtStart(collect());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_DOUBLE_EQ(report->Report().Layout.Title.Height, 20);
}

TEST_F(KonfReportTemplateTest, ADamagedTemplateGivesItsMessageAndTheDefaultLayout) {
    TReportLayout changed = TKonfReport::DefaultLayout();
    // The last child of the last detail element now names a field Leistungen lacks; the message
    // gives this element's path.
    changed.Detail.Elements.back().Children.back().DataField = "Endnote";
    writeFile(templateFile(), ReportTemplate::ToJson(changed));
    storeName(templateFile());
    report->Report().Layout.Title.Height = 20;
    report->LoadTemplateAtStart(collect());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), "Die Berichtsvorlage " + templateFile() +
                                    " ist unbrauchbar: Detailband, Element 21 (Leistungen), Element 3 (Zensur): Die Datenquelle "
                                    "Leistungen hat kein Feld \"Endnote\".\nGedruckt wird mit dem Standardformular.");
    // The whole layout is replaced by the default, the title height of 20 included.
    EXPECT_TRUE(report->Report().Layout == TKonfReport::DefaultLayout());
    // And it prints.
    const QString file = pdf("standard");
    EXPECT_FALSE(pdf_probe::Find(pdf_probe::Words(file), "Leistungsübersicht").empty());
}

}  // namespace

// --- veltra conference print ---------------------------------------------------

namespace {
class ConferencePrintTest : public KonfReportTest {
protected:
    // Each call gets the connections, school 300, class 07a and section before the extra
    // arguments.
    konf_testing::TCommandResult print(const QStringList& extra) {
        return konf_testing::RunConferenceCommand(QStringList{"print", "--db", hostConn, "--intern", internConn, "--school",
                                                              "300", "--class", "07a", "--section", "2024/25.1"} +
                                                  extra);
    }
    QString out() const { return QDir(tempDir()).filePath("druck.pdf"); }
};

TEST_F(ConferencePrintTest, PrintsTheOverviewWithTheEditsOfTheRunIntoAPdf) {
    QFile::remove(out());
    // --set 3,11=4 writes 4 into row 3, column 11, Zander's D grade (7 + 2·2); --points shows
    // points; neither is saved.
    const auto r = print({"--set", "3,11=4", "--points", "--pdf", out()});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err, "");
    const pdf_probe::TInfo info = pdf_probe::Info(out());
    EXPECT_EQ(info.Pages, 2);  // the overview and its statistics
    EXPECT_NEAR(info.WidthPt, 420 * pdf_probe::kPtPerMm, 0.5);
    const auto words = pdf_probe::Words(out());
    EXPECT_FALSE(pdf_probe::Find(words, "Leistungsübersicht").empty());
    // Points display: the typed points in D's column, red as a deficit (4 points is 5+), as the grid draws them.
    const auto zander = pdf_probe::Find(words, "Zander,", 1);
    ASSERT_EQ(zander.size(), 1u);
    const QImage page = pdf_probe::PageImage(out(), 1, 100);
    // D's column ends three column widths past 160.073 mm; the edited word's right edge must lie
    // within 2 mm of it.
    const double mm = pdf_probe::kPtPerMm, right = (6.35 + 160.073 + 3 * 10.769) * mm;
    int edited = 0;
    for (const pdf_probe::TWord& w : words)
        if (w.Text == "4" && w.Page == 1 && onLineOf(w, zander.front()) && std::abs(w.XMax - right) < 2 * mm) {
            ++edited;
            const QRect box = pdf_probe::PixelBox(w, 100);
            EXPECT_TRUE(pdf_probe::HasRed(page, box));
        }
    EXPECT_EQ(edited, 1);
    // Nothing was saved without --save.
    TKonferenz again(hostConn, internConn, tempDir(), konf_testing::kSchule);
    again.InitZareduvad();
    again.LoadSettings();
    ASSERT_TRUE(again.LoadKlasse("07a", 2024, 1));
    EXPECT_EQ(again.Table().Text(11, 3), "!2+");
}

TEST_F(ConferencePrintTest, OutputFileRulesAndWrongCallsAreThoseOfTheOtherJobs) {
    // An existing output file makes the run fail with exit 1 and keeps its content.
    writeFile(out(), "alt");
    auto r = print({"--pdf", out()});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err.trimmed(), "Die Datei " + out() + " besteht bereits; --overwrite ersetzt sie.");
    EXPECT_EQ(readFile(out()), "alt");
    r = print({"--pdf", out(), "--overwrite"});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(pdf_probe::Info(out()).Pages, 2);

    // Wrong calls give exit 2: no --pdf, or --format, which print does not take.
    r = print({});
    EXPECT_EQ(r.Code, 2);
    EXPECT_TRUE(r.Err.startsWith("Die Option --pdf fehlt")) << r.Err.toStdString();
    r = print({"--pdf", out(), "--format", "csv"});
    EXPECT_EQ(r.Code, 2);
    // Writing the output over the template named with --template is refused, even with
    // --overwrite.
    r = print({"--pdf", out(), "--overwrite", "--template", out()});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err.trimmed(), "Die Ausgabedatei " + out() + " ist die Berichtsvorlage.");
    r = konf_testing::RunConferenceCommand({"print", "--help"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(r.Out.contains("--template DATEI"));
    EXPECT_TRUE(r.Out.trimmed().endsWith("Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf."));
}

TEST_F(ConferencePrintTest, TemplatesComeFromTheOptionOrTheStoreAndMustBeUsable) {
    const QString tpl = QDir(tempDir()).filePath("druckvorlage.json");
    TReportLayout changed = TKonfReport::DefaultLayout();
    changed.Title.Elements.front().Text = "Konferenzliste ";
    writeFile(tpl, ReportTemplate::ToJson(changed));
    QFile::remove(out());
    auto r = print({"--pdf", out(), "--template", tpl});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_FALSE(pdf_probe::Find(pdf_probe::Words(out()), "Konferenzliste").empty());

    // Without the option: the user's stored template, as a conference start loads it.
    SaveReportName(kZareduvadRegBasis, tpl);
    r = print({"--pdf", out(), "--overwrite"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_FALSE(pdf_probe::Find(pdf_probe::Words(out()), "Konferenzliste").empty());

    // A stored template that cannot be used: its message, and the standard layout is printed.
    changed.PaperWidth = -3;
    QByteArray damaged = ReportTemplate::ToJson(changed);
    writeFile(tpl, damaged);
    // A damaged stored template is only a warning: exit 0, its message on stderr, the default
    // layout printed.
    r = print({"--pdf", out(), "--overwrite"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Err.trimmed(), "Die Berichtsvorlage " + tpl +
                                   " ist unbrauchbar: Seite: Der Wert \"paperWidth\" (-3) liegt nicht zwischen 10 und 2000.\n"
                                   "Gedruckt wird mit dem Standardformular.");
    EXPECT_FALSE(pdf_probe::Find(pdf_probe::Words(out()), "Leistungsübersicht").empty());
    // Named on the command line it is a wrong value: exit 1, nothing written.
    QFile::remove(out());
    // Named with --template, the same file ends the run with exit 1 and no output.
    r = print({"--pdf", out(), "--template", tpl});
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err.trimmed(), "Die Berichtsvorlage " + tpl +
                                   " ist unbrauchbar: Seite: Der Wert \"paperWidth\" (-3) liegt nicht zwischen 10 und 2000.");
    EXPECT_FALSE(QFileInfo::exists(out()));
}
}  // namespace

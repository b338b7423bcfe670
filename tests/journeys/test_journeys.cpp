// A class teacher's conference from start to finish, the way it is started:
// the host window, its "Zeugniskonferenz" button, the plug-in's entry and the
// modal conference, driven from inside by real clicks and key presses. The
// binary lives beside the plug-ins like the host, runs under the locale of
// its ctest entry (German or C) and on the engine of the run; what a journey
// writes is read back by programs we did not write.
#include "DbTestSupport.h"
#include "DemoSchool.h"
#include "HostWindow.h"
#include "JourneyDriver.h"
#include "TestSupport.h"

#include "Database.h"

#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QKeyEvent>
#include <QWindow>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <numeric>

using namespace journey;
using testing_support::tempDir;

namespace {

// The conference window as the user sees it: found by class name, since the
// plug-in carries its own copy of the window classes.
QDialog* conference() {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return d && d->inherits("TfrmZareduvad") ? d : nullptr;
}
QTableWidget* grid(QWidget* w) { return w ? w->findChild<QTableWidget*>(QStringLiteral("DataGrid1")) : nullptr; }
QTableWidget* grid() { return grid(conference()); }
// A cell's data where the grid has it: in the model it shows, else in its own items.
QVariant cellData(QTableWidget* g, int c, int r, int role) {
    if (auto* m = g->property("CellModel").value<QAbstractItemModel*>()) return m->index(r, c).data(role);
    const QTableWidgetItem* it = g->item(r, c);
    return it ? it->data(role) : QVariant();
}
QString cell(QTableWidget* g, int c, int r) { return cellData(g, c, r, Qt::DisplayRole).toString(); }
int tag(QTableWidget* g, int c, int r) { return cellData(g, c, r, Qt::UserRole).toInt(); }
int column(QTableWidget* g, const QString& heading) {
    for (int c = 0; c < g->columnCount(); ++c)
        if (cell(g, c, 0) == heading) return c;
    return -1;
}
QRect cellRect(QTableWidget* g, int c, int r) {
    const QModelIndex i = g->model()->index(r, c);
    g->scrollTo(i);
    return g->visualRect(i);
}
void clickCell(QTableWidget* g, int c, int r, Qt::MouseButton b = Qt::LeftButton) {
    click(g->viewport(), cellRect(g, c, r).center(), b);
}
// A value typed into a cell and confirmed with Return, as a teacher enters it.
void enter(QTableWidget* g, int c, int r, const QString& text) {
    clickCell(g, c, r);
    type(g, text);
    key(g, Qt::Key_Return);
}
template <typename T>
T* child(QWidget* w, const QString& name) {
    return w ? w->findChild<T*>(name) : nullptr;
}
QAbstractButton* buttonWithText(QWidget* w, const QString& text) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->text().remove(QLatin1Char('&')) == text && b->isVisible()) return b;
    return nullptr;
}

// The first subject of a row whose grade can be entered: a result behind it,
// not completed, not a learning area.
int gradeColumnOf(QTableWidget* g, int row) {
    const int vers = column(g, QStringLiteral("Vers."));
    for (int c = 7; c < vers; c += 2)
        if (tag(g, c, row) != 0 && !cell(g, c, row).startsWith(QLatin1Char('*')) && !cell(g, c, 0).startsWith(QStringLiteral("LB")) &&
            g->columnWidth(c) > 0)
            return c;
    return -1;
}

// Runs the host's button with the script acting inside; true when the script went through.
void runConference(THostWindow& host, Script& script) {
    script.start();
    click(host.btnKonferenz);
    // Back from the conference: the modal loop has ended.
    if (script.failed()) ADD_FAILURE() << script.failure().toStdString();
    else EXPECT_TRUE(script.finished()) << "der Ablauf endete vor seinem letzten Schritt";
}

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override {
        VELTRA_REQUIRE_ENGINE();
        testing_support::freshRegistry();  // the first day
        dir = tempDir() + QStringLiteral("/") + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        TDemoOptions options;
        if (db_testing::usePostgres()) {
            options.HostDatabase = db_testing::freshDatabase();
            options.InternDatabase = db_testing::freshDatabase();
        }
        inst = InstallDemo(dir, options, true);
        host = std::make_unique<THostWindow>();
        // What the user types into the host's fields.
        host->edtDatenbank->setText(inst.HostConnectionString);
        host->edtIntern->setText(inst.InternConnectionString);
        host->edtGruppenDir->setText(inst.GroupDir);
        host->edtSchulnr->setValue(inst.Schulnr);
        host->move(0, 0);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    void TearDown() override { host.reset(); }

    // A value of the school database, read with a statement of the test's own.
    QString dbValue(const QString& sql) {
        TADOConnection con;
        con.SetConnectionString(inst.HostConnectionString);
        con.Open();
        TADOQuery q(&con);
        q.SetSQL(sql);
        q.Open();
        return q.Eof() ? QStringLiteral("<keine Zeile>") : q.Fields(0).AsString();
    }

    QString dir;
    TDemoInstallation inst;
    std::unique_ptr<THostWindow> host;
};

bool conferenceShows(const QString& klasse) {
    QTableWidget* g = grid();
    return g && conference()->windowTitle().contains(QStringLiteral("Klasse ") + klasse + QLatin1Char(' ')) && g->rowCount() > 2 &&
           conference()->isVisible();
}

}  // namespace

// 05a: grades, absences, conduct marks and a warning mark typed into the
// table, a grade changed in the pupil window and handed back, saved, closed;
// the next day the conference shows all of it, and so does the database.
TEST_F(JourneyTest, ClassTeacherEntersSavesAndFindsEverythingTheNextDay) {
    struct {
        int row = 2, gradeCol = -1, warnCol = -1, pupilGradeRow = 1;
        int pupilId = 0, gradeResult = 0, warnResult = 0, pupilResult = 0;
        QString grade, pupilGrade;
        int pupilPage = -1;
        QString handedBack;
    } s;
    QStringList boxes;
    Script day1;
    day1.step("Konferenz von 05a offen", [] { return conferenceShows(QStringLiteral("05a")); },
              [&] {
                  QTableWidget* g = grid();
                  s.pupilId = tag(g, 0, s.row);
                  s.gradeCol = gradeColumnOf(g, s.row);
                  ASSERT_GT(s.gradeCol, 0);
                  s.gradeResult = tag(g, s.gradeCol, s.row);
                  s.grade = cell(g, s.gradeCol, s.row) == QStringLiteral("2") ? QStringLiteral("3-") : QStringLiteral("2");
                  // The conduct marks are there from the first start.
                  ASSERT_GT(g->columnWidth(3), 0);
                  clickCell(g, 1, s.row);
                  type(g, QStringLiteral("17"));
                  key(g, Qt::Key_Right);
                  type(g, QStringLiteral("4"));
                  key(g, Qt::Key_Right);
                  type(g, QStringLiteral("2"));  // LE
                  key(g, Qt::Key_Right);
                  type(g, QStringLiteral("1"));  // ZU
                  key(g, Qt::Key_Right);
                  type(g, QStringLiteral("3"));  // SV
                  enter(g, s.gradeCol, s.row, s.grade);
              })
        .then("Mahnung über das Kontextmenü",
              [&] {
                  QTableWidget* g = grid();
                  // The warning goes on another subject of the same pupil.
                  for (int c = s.gradeCol + 2; c < column(g, QStringLiteral("Vers.")) && s.warnCol < 0; c += 2)
                      if (tag(g, c, s.row) != 0 && !cell(g, c, s.row).isEmpty() && !cell(g, c, s.row).startsWith('*') &&
                          !cell(g, c, 0).startsWith(QStringLiteral("LB")) && g->columnWidth(c) > 0)
                          s.warnCol = c;
                  ASSERT_GT(s.warnCol, 0);
                  s.warnResult = tag(g, s.warnCol, s.row);
                  clickCell(g, s.warnCol, s.row, Qt::RightButton);
              })
        .step("Kontextmenü offen", [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
              [] {
                  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                  QAction* a = menu->actions().value(0);
                  click(menu, menu->actionGeometry(a).center());
              })
        .step("Mahnung steht in der Zelle", [&] { return cell(grid(), s.warnCol, s.row).startsWith('!'); },
              [&] { doubleClick(grid()->viewport(), cellRect(grid(), 0, s.row).center()); })
        .step("Schülerfenster offen", [] { return topLevel("TfrmSchueler") != nullptr; },
              [&] {
                  QWidget* w = topLevel("TfrmSchueler");
                  testing_support::Screenshot(*w, QStringLiteral("journey_schuelerfenster"));
                  testing_support::Screenshot(*QApplication::activeModalWidget(), QStringLiteral("journey_konferenz"));
                  // The overview page answers the mouse while the conference runs modally.
                  auto* tabs = child<QTabWidget>(w, QStringLiteral("PageControl1"));
                  click(tabs->tabBar(), tabs->tabBar()->tabRect(1).center());
                  s.pupilPage = tabs->currentIndex();
                  click(tabs->tabBar(), tabs->tabBar()->tabRect(0).center());
                  auto* pg = child<QTableWidget>(w, QStringLiteral("kvDataGrid1"));
                  // A result other than the one typed in the conference.
                  for (int r = 1; r < pg->rowCount(); ++r)
                      if (tag(pg, 0, r) != 0 && tag(pg, 0, r) != s.gradeResult && tag(pg, 0, r) != s.warnResult &&
                          !cell(pg, 3, r).isEmpty()) {
                          s.pupilGradeRow = r;
                          break;
                      }
                  s.pupilResult = tag(pg, 0, s.pupilGradeRow);
                  s.pupilGrade = cell(pg, 3, s.pupilGradeRow) == QStringLiteral("4") ? QStringLiteral("5") : QStringLiteral("4");
                  clickCell(pg, 3, s.pupilGradeRow);
                  type(pg, s.pupilGrade);
                  key(pg, Qt::Key_Return);
                  click(child<QToolButton>(w, QStringLiteral("SpeedButton1")));
                  QTableWidget* g = grid(QApplication::activeModalWidget());
                  for (int c = 7; c < g->columnCount(); c += 2)
                      if (tag(g, c, s.row) == s.pupilResult) s.handedBack = cell(g, c, s.row);
                  click(child<QPushButton>(w, QStringLiteral("btnOk")));
              })
        .step("Schülerfenster geschlossen", [] { return topLevel("TfrmSchueler") == nullptr; },
              [] { click(child<QToolButton>(conference(), QStringLiteral("btnSpeichern"))); })
        .maybeBox(QStringLiteral("Gespeichert"), QStringLiteral("OK"), 3000, &boxes)
        .then("Schließen", [] { click(child<QToolButton>(conference(), QStringLiteral("btnBeenden"))); });
    runConference(*host, day1);
    EXPECT_EQ(s.pupilPage, 1) << "das Schülerfenster nahm keinen Mausklick an";
    EXPECT_EQ(s.handedBack, s.pupilGrade) << "die Note aus dem Schülerfenster kam nicht in der Konferenz an";

    // In the database, read by our own statements.
    const QString section = QStringLiteral(" FROM SchuelerLernabschnittsdaten WHERE Schueler_ID=%1 AND Jahr=%2 AND Abschnitt=%3")
                                .arg(s.pupilId)
                                .arg(DemoSchuljahr)
                                .arg(DemoAbschnitt);
    EXPECT_EQ(dbValue("SELECT SumFehlstd" + section), "17");
    EXPECT_EQ(dbValue("SELECT SumFehlstdU" + section), "4");
    EXPECT_EQ(dbValue("SELECT AV_Leist" + section), "2");
    EXPECT_EQ(dbValue("SELECT AV_Zuv" + section), "1");
    EXPECT_EQ(dbValue("SELECT SV_Verant" + section), "3");
    EXPECT_EQ(dbValue(QStringLiteral("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=%1").arg(s.gradeResult)), s.grade);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Warnung FROM SchuelerLeistungsdaten WHERE ID=%1").arg(s.warnResult)), "+");
    EXPECT_EQ(dbValue(QStringLiteral("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=%1").arg(s.pupilResult)),
              s.pupilGrade);

    // The next day, with yesterday's settings: everything is shown again.
    QString hours, conduct, grade, warn;
    int conductWidth = 0;
    Script day2;
    day2.step("Konferenz von 05a wieder offen", [] { return conferenceShows(QStringLiteral("05a")); },
              [&] {
                  QTableWidget* g = grid();
                  hours = cell(g, 1, s.row) + "/" + cell(g, 2, s.row);
                  conduct = cell(g, 3, s.row) + cell(g, 4, s.row) + cell(g, 5, s.row);
                  conductWidth = g->columnWidth(3);
                  grade = cell(g, s.gradeCol, s.row);
                  warn = cell(g, s.warnCol, s.row);
                  click(child<QToolButton>(conference(), QStringLiteral("btnBeenden")));
              });
    runConference(*host, day2);
    EXPECT_EQ(hours, "17/4");
    EXPECT_EQ(conduct, "213");
    EXPECT_GT(conductWidth, 0) << "die Kopfnoten sind am zweiten Tag ausgeblendet";
    EXPECT_EQ(grade, s.grade);
    EXPECT_TRUE(warn.startsWith('!')) << warn.toStdString();
}

// Typed by keyboard alone, as the fault was found: Enter, arrows and Escape
// never put a value into a cell nobody typed into. Escape takes back only the
// editor it is in; a refused value stays in its editor with a message that
// says what is allowed, and keys typed right after the box reach it; the save
// question offers "Abbrechen", which keeps the conference open.
TEST_F(JourneyTest, EscapeTakesBackOnlyItsOwnCellAndKeysAfterABoxArrive) {
    int col = -1;
    int pupil1 = 0, pupil3 = 0, result1 = 0, result2 = 0;
    QString hours3, grade2, hoursAfterEscape, gradeAfterEscape, refusedKept, afterKeys, untouched;
    bool openAfterEscape = false, openAfterCancel = false;
    QStringList questions, buttons, refusals;
    Script script;
    script
        .step("Konferenz offen", [] { return conferenceShows(QStringLiteral("05a")); },
              [&] {
                  QTableWidget* g = grid();
                  pupil1 = tag(g, 0, 1);
                  pupil3 = tag(g, 0, 3);
                  hours3 = cell(g, 1, 3);
                  // Absences of pupil 1: type 7, Enter, Down, Down (pupil 3), Escape.
                  clickCell(g, 1, 1);
                  type(g, QStringLiteral("7"));
                  key(g, Qt::Key_Return);
                  key(g, Qt::Key_Down);
                  key(g, Qt::Key_Down);
                  key(g, Qt::Key_Escape);
                  hoursAfterEscape = cell(g, 1, 3);
                  openAfterEscape = conference() != nullptr;
                  // A grade: type, Enter, Down, Escape leaves the next pupil's grade alone.
                  col = gradeColumnOf(g, 1);
                  ASSERT_GT(col, 0);
                  result1 = tag(g, col, 1);
                  result2 = tag(g, col, 2);
                  grade2 = cell(g, col, 2);
                  clickCell(g, col, 1);
                  type(g, cell(g, col, 1) == QStringLiteral("1") ? QStringLiteral("2") : QStringLiteral("1"));
                  key(g, Qt::Key_Return);
                  key(g, Qt::Key_Down);
                  key(g, Qt::Key_Escape);
                  gradeAfterEscape = cell(g, col, 2);
                  // No grade: Return refuses it and says what is allowed.
                  type(g, QStringLiteral("8"));
                  key(g, Qt::Key_Return);
              })
        .step("Ablehnung", [] { return messageBox() != nullptr; },
              [&] {
                  QMessageBox* b = messageBox();
                  refusals << b->text();
                  answer(b, QStringLiteral("OK"));
                  // Keys typed at once, before the box has gone: the window system
                  // delivers them to whatever has the focus then.
                  QWindow* w = grid()->window()->windowHandle();
                  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3")));
                  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, QStringLiteral("3")));
              })
        .then("Taste angekommen?",
              [&] {
                  QTableWidget* g = grid();
                  auto* editor = g->findChild<QLineEdit*>();
                  afterKeys = editor && editor->isVisible() ? editor->text() : QString();
                  refusedKept = cell(g, col, 2);
                  // Escape in the editor: the cell keeps its value; Escape without an editor changes nothing.
                  key(g, Qt::Key_Escape);
                  key(g, Qt::Key_Escape);
                  untouched = cell(g, col, 2);
                  click(child<QToolButton>(conference(), QStringLiteral("btnBeenden")));
              })
        .step("Frage nach dem Speichern", [] { return messageBox() && messageBox()->text().contains("Änderungen"); },
              [&] {
                  QMessageBox* b = messageBox();
                  questions << b->text();
                  for (QAbstractButton* button : b->buttons()) buttons << button->text().remove('&');
                  answer(b, QStringLiteral("Abbrechen"));
              })
        .then("noch offen?",
              [&] {
                  openAfterCancel = conference() != nullptr;
                  click(child<QToolButton>(conference(), QStringLiteral("btnBeenden")));
              })
        .box(QStringLiteral("Änderungen"), QStringLiteral("Ja"), &questions);
    runConference(*host, script);
    EXPECT_EQ(hoursAfterEscape, hours3) << "Escape schrieb eine andere Zahl in die Fehlstunden von Schüler 3";
    EXPECT_TRUE(openAfterEscape) << "Escape schloss die Konferenz";
    EXPECT_EQ(gradeAfterEscape, grade2) << "Escape schrieb eine andere Note in die Zelle darunter";
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_TRUE(refusals.first().startsWith("Unzulässige Note! Erlaubt sind 1+ bis 6, E1, E2, E3, AT")) << refusals.first().toStdString();
    EXPECT_EQ(afterKeys, "3") << "die Taste nach dem Meldungsfenster ging verloren";
    EXPECT_EQ(refusedKept, grade2) << "ein abgelehnter Wert stand in der Tabelle";
    EXPECT_EQ(untouched, grade2);
    EXPECT_TRUE(openAfterCancel) << "Abbrechen schloss die Konferenz";
    EXPECT_EQ(questions.value(0), "Klasse 05a: Änderungen in die DB übernehmen?");
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Abbrechen", "Ja", "Nein"}));
    EXPECT_EQ(questions.size(), 2);

    // Saved: what was typed, and nothing else.
    const QString section = QStringLiteral(" FROM SchuelerLernabschnittsdaten WHERE Schueler_ID=%1 AND Jahr=%2 AND Abschnitt=%3");
    EXPECT_EQ(dbValue(QStringLiteral("SELECT SumFehlstd") + section.arg(pupil1).arg(DemoSchuljahr).arg(DemoAbschnitt)), "7");
    EXPECT_EQ(dbValue(QStringLiteral("SELECT SumFehlstd") + section.arg(pupil3).arg(DemoSchuljahr).arg(DemoAbschnitt)), hours3);
    EXPECT_NE(dbValue(QStringLiteral("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=%1").arg(result1)), "8");
    EXPECT_EQ(dbValue(QStringLiteral("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=%1").arg(result2)),
              QString(grade2).remove(QLatin1Char('!')));
}

namespace {
QWidget* fileDialog() {
    QWidget* m = QApplication::activeModalWidget();
    return m && m->inherits("QFileDialog") ? m : nullptr;
}
// Types a path into the open file dialog's name field and confirms it.
void typeIntoFileDialog(const QString& path) {
    QWidget* d = fileDialog();
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    click(name);
    key(name, Qt::Key_A, Qt::ControlModifier);
    type(name, path);
    key(name, Qt::Key_Return);
}
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 scheiterte: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

// The overview printed to PDF from the preview and saved as an Excel file, on
// a German desktop as on any other: both files open in programs we did not write.
TEST_F(JourneyTest, PrintoutAndExcelFileOpenInOtherPrograms) {
    const QString pdf = dir + QStringLiteral("/uebersicht05a.pdf");
    const QString xlsx = dir + QStringLiteral("/uebersicht05a.xlsx");
    QString firstPupil, pdfConfirmation;
    Script script;
    script
        .step("Konferenz offen", [] { return conferenceShows(QStringLiteral("05a")); },
              [&] {
                  firstPupil = cell(grid(), 0, 1);
                  click(child<QToolButton>(conference(), QStringLiteral("btnDrucken")));
              })
        .step("Vorschau offen",
              [] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->inherits("TReportPreview"); },
              [] { click(buttonWithText(QApplication::activeModalWidget(), QStringLiteral("Als PDF speichern…"))); })
        .step("Dateiauswahl für die PDF-Datei", [] { return fileDialog() != nullptr; }, [&] { typeIntoFileDialog(pdf); })
        .maybeBox(QStringLiteral("PDF"), QStringLiteral("OK"), 2000)
        .step("PDF geschrieben, Vorschau schließen",
              [&] {
                  return QFile::exists(pdf) && QApplication::activeModalWidget() &&
                         QApplication::activeModalWidget()->inherits("TReportPreview");
              },
              [&] {
                  pdfConfirmation = QToolTip::text();
                  click(buttonWithText(QApplication::activeModalWidget(), QStringLiteral("Schließen")));
              })
        .step("Excel-Export", [] { return conference() != nullptr; },
              [] { click(child<QToolButton>(conference(), QStringLiteral("btnExcel"))); })
        .step("Dateiauswahl für die Excel-Datei", [] { return fileDialog() != nullptr; }, [&] { typeIntoFileDialog(xlsx); })
        .step("Excel-Datei geschrieben", [&] { return QFile::exists(xlsx) && conference() != nullptr; },
              [] { click(child<QToolButton>(conference(), QStringLiteral("btnBeenden"))); });
    runConference(*host, script);

    EXPECT_TRUE(pdfConfirmation.startsWith(QStringLiteral("Gespeichert: ")) && pdfConfirmation.endsWith(QStringLiteral("uebersicht05a.pdf")))
        << pdfConfirmation.toStdString();
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("05a"))) << text.left(400).toStdString();
    const QString surname = firstPupil.section(QLatin1Char(','), 0, 0).section(QLatin1Char(' '), -1).trimmed();
    EXPECT_TRUE(!surname.isEmpty() && text.contains(surname)) << surname.toStdString() << "\n" << text.left(1500).toStdString();

    // openpyxl refuses a sheet whose numbers are written with a decimal comma.
    const QString script2 = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb.active\n"
        "print(ws.title)\n"
        "print(ws.cell(row=2, column=1).value)\n"
        "print(ws.page_margins.left)\n"
        "print(ws.column_dimensions['B'].width)\n");
    const QStringList out = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script2, xlsx}).split('\n');
    ASSERT_GE(out.size(), 4) << out.join('\n').toStdString();
    EXPECT_TRUE(out.at(0).contains(QStringLiteral("05a"))) << out.join('\n').toStdString();
    EXPECT_TRUE(out.at(1).contains(surname)) << out.join('\n').toStdString();
    bool ok = false;
    out.at(2).toDouble(&ok);
    EXPECT_TRUE(ok) << out.join('\n').toStdString();
    out.at(3).toDouble(&ok);
    EXPECT_TRUE(ok) << out.join('\n').toStdString();
}

// Q1 opens in points the first time, entries are checked on the points scale
// and saved as grades; back in 05a the grades display is there again.
TEST_F(JourneyTest, UpperSchoolInPointsAndBackToGrades) {
    int row = 1, col = -1, result = 0;
    QString q1Sample, afterBack;
    QStringList refusals;
    auto chooseClass = [](const QString& klasse) {
        auto* box = child<QComboBox>(conference(), QStringLiteral("cbKlasse"));
        click(box);
        type(box, klasse);
        // Enter picks the class and loads it, as "Ausführen" does.
        key(box, Qt::Key_Return);
    };
    Script script;
    script.step("Konferenz offen", [] { return conferenceShows(QStringLiteral("05a")); }, [&] { chooseClass("Q1"); })
        .step("Q1 geladen", [] { return conferenceShows(QStringLiteral("Q1")); },
              [&] {
                  QTableWidget* g = grid();
                  col = gradeColumnOf(g, row);
                  ASSERT_GT(col, 0);
                  q1Sample = cell(g, col, row);
                  result = tag(g, col, row);
                  enter(g, col, row, QStringLiteral("16"));  // off the points scale: Return refuses it
              })
        .box(QStringLiteral("Unzulässige Note! Erlaubt sind 15 bis 0 Punkte"), QStringLiteral("OK"), &refusals)
        .then("12 Punkte",
              [&] {
                  // The refused value stays in its editor, selected: typing replaces it.
                  QTableWidget* g = grid();
                  type(g, QStringLiteral("12"));
                  key(g, Qt::Key_Return);
                  click(child<QToolButton>(conference(), QStringLiteral("btnSpeichern")));
              })
        .maybeBox(QStringLiteral("Gespeichert"), QStringLiteral("OK"), 3000)
        .then("zurück zu 05a", [&] { chooseClass("05a"); })
        .step("05a wieder geladen", [] { return conferenceShows(QStringLiteral("05a")); },
              [&] {
                  QTableWidget* g = grid();
                  afterBack = cell(g, gradeColumnOf(g, 1), 1);
                  click(child<QToolButton>(conference(), QStringLiteral("btnBeenden")));
              });
    runConference(*host, script);
    bool number = false;
    const int points = QString(q1Sample).remove('!').toInt(&number);
    EXPECT_TRUE(number && points >= 0 && points <= 15) << "Q1 zeigt keine Punkte: " << q1Sample.toStdString();
    EXPECT_EQ(refusals.size(), 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT NotenKrz FROM SchuelerLeistungsdaten WHERE ID=%1").arg(result)), "2+");
    bool backIsNumber = false;
    const int backValue = QString(afterBack).remove('!').toInt(&backIsNumber);
    EXPECT_TRUE(!backIsNumber || backValue <= 6) << "05a zeigt nach Q1 Punkte: " << afterBack.toStdString();
}


// Learning areas stay grades when 05a is shown in points: a learning-area
// cell keeps its grade, takes only grades, and its grade is what is saved.
TEST_F(JourneyTest, LearningAreasStayGradesInPointsDisplay) {
    const int row = 1;
    int gw = -1, pupil = 0;
    QString shownBefore, shownInPoints;
    QStringList refusals;
    Script script;
    script
        .step("Konferenz offen", [] { return conferenceShows(QStringLiteral("05a")); },
              [&] {
                  QTableWidget* g = grid();
                  gw = column(g, QStringLiteral("LB-GW"));
                  ASSERT_GT(gw, 0) << "05a zeigt keine Lernbereiche";
                  pupil = tag(g, 0, row);
                  shownBefore = cell(g, gw, row);
                  click(child<QPushButton>(conference(), QStringLiteral("btnPunkte")));
                  shownInPoints = cell(g, gw, row);
                  enter(g, gw, row, QStringLiteral("12"));  // points, not a grade: Return refuses it
              })
        .box(QStringLiteral("Unzulässige Note! Erlaubt sind ganze Noten 1 bis 6."), QStringLiteral("OK"), &refusals)
        .then("Note 2",
              [&] {
                  QTableWidget* g = grid();
                  type(g, QStringLiteral("2"));
                  key(g, Qt::Key_Return);
                  click(child<QToolButton>(conference(), QStringLiteral("btnSpeichern")));
              })
        .maybeBox(QStringLiteral("Gespeichert"), QStringLiteral("OK"), 2000)
        .then("Schließen", [] { click(child<QToolButton>(conference(), QStringLiteral("btnBeenden"))); });
    runConference(*host, script);
    EXPECT_EQ(shownInPoints, shownBefore) << "der Lernbereich wurde in Punkte umgerechnet";
    EXPECT_EQ(refusals.size(), 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Gesamtnote_GS FROM SchuelerLernabschnittsdaten WHERE Schueler_ID=%1 AND Jahr=%2 "
                                     "AND Abschnitt=%3")
                          .arg(pupil)
                          .arg(DemoSchuljahr)
                          .arg(DemoAbschnitt)),
              "2");
}

namespace {
// The statistics window: a window of its own beside the modal conference.
QWidget* statistik() { return topLevel("TfrmStatistik"); }
// The bars of a subject's chart, both sets added up step by step.
QList<qreal> bars(QWidget* w, int subject) {
    const QList<QChartView*> views = w ? w->findChildren<QChartView*>() : QList<QChartView*>();
    if (subject < 0 || subject >= views.size()) return {};
    auto* series = qobject_cast<QStackedBarSeries*>(views.at(subject)->chart()->series().value(0));
    QList<qreal> sum;
    if (!series) return sum;
    for (QBarSet* set : series->barSets())
        for (int i = 0; i < set->count(); ++i) {
            if (sum.size() <= i) sum << 0;
            sum[i] += set->at(i);
        }
    return sum;
}
}  // namespace

// "Statistik" beside the running conference: it answers the mouse while the
// conference is modal, its chart follows a grade typed into the table, and it
// follows the class chosen next.
TEST_F(JourneyTest, StatisticsFollowTheTableWhileTheConferenceRuns) {
    const int row = 1;
    int col = -1, subject = -1;
    QString typed, otherClass, title;
    QList<qreal> before, after;
    QStringList questions;
    Script script;
    script
        .step("Konferenz offen", [] { return conferenceShows(QStringLiteral("05a")); },
              [] { click(child<QToolButton>(conference(), QStringLiteral("btnStatistik"))); })
        .step("Statistik offen", [] { return statistik() && statistik()->isVisible() && !bars(statistik(), 0).isEmpty(); },
              [&] {
                  QTableWidget* g = grid();
                  col = gradeColumnOf(g, row);
                  ASSERT_GT(col, 0);
                  subject = (col - 7) / 2;
                  before = bars(statistik(), subject);
                  typed = cell(g, col, row).endsWith(QLatin1Char('6')) ? QStringLiteral("1") : QStringLiteral("6");
                  enter(g, col, row, typed);
              })
        .step("Diagramm folgt der Eingabe", [&] { return bars(statistik(), subject) != before; },
              [&] {
                  after = bars(statistik(), subject);
                  testing_support::SaveScreenshot(statistik()->grab(), QStringLiteral("journey_statistik"));
                  QCheckBox* full = child<QCheckBox>(statistik(), QStringLiteral("cbSkala"));
                  ASSERT_NE(full, nullptr);
                  click(full, QPoint(6, full->height() / 2));
              })
        .step("volle Skala", [&] { return bars(statistik(), subject).size() == 16; },
              [&] {
                  auto* klassen = child<QComboBox>(conference(), QStringLiteral("cbKlasse"));
                  ASSERT_GT(klassen->count(), 1);
                  otherClass = klassen->itemText(1);
                  klassen->setCurrentIndex(1);
                  click(child<QPushButton>(conference(), QStringLiteral("btnAusfuehren")));
              })
        .box(QStringLiteral("Änderungen"), QStringLiteral("Nein"), &questions)
        .step("Statistik der anderen Klasse",
              [&] { return statistik() && statistik()->windowTitle() == QStringLiteral("Statistik – Klasse ") + otherClass; },
              [&] {
                  title = statistik()->windowTitle();
                  click(child<QToolButton>(conference(), QStringLiteral("btnBeenden")));
              });
    runConference(*host, script);
    ASSERT_EQ(before.size(), 6);
    ASSERT_EQ(after.size(), 6);
    const int step = typed == QStringLiteral("6") ? 5 : 0;
    EXPECT_EQ(after.at(step), before.at(step) + 1) << "die Note " << typed.toStdString() << " kam im Diagramm nicht an";
    EXPECT_EQ(std::accumulate(after.begin(), after.end(), 0.0), std::accumulate(before.begin(), before.end(), 0.0));
    EXPECT_EQ(title, QStringLiteral("Statistik – Klasse ") + otherClass);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(statistik(), nullptr) << "die Statistik blieb nach der Konferenz offen";
}

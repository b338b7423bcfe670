// The selection dialog driven offscreen: what it offers after construction,
// the Export button's checks and questions, and the diagnostic switch.
#include "FakeDialogs.h"
#include "EQ10Export.h"
#include "Eq10Fixture.h"
#include "VersionInfo.h"
#include "frmInfo.h"
#include "FormatSettings.h"
#include "KvUtils.h"
#include "TestSupport.h"
#include "frmExportEQ10.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace testing_support;
using namespace eq10_testing;

namespace {
// dialogs records every message box shown during a test, and answer() sets the reply to the
// overwrite question that follows.
class FrmEQ10Test : public ::testing::Test {
protected:
    void SetUp() override {
        dir = PrepareEq10Case("dlg_", db);
        file = dir + "/EQ10Export.txt";
    }

    std::unique_ptr<TfrmEQ10> open(int schulnr = 100, const QString& groupDir = QString("<dir>")) {
        // "<dir>" marks "use the fixture's folder", so that open(100, "") can test the case where
        // the host passes no folder.
        auto dlg = std::make_unique<TfrmEQ10>(nullptr, db, groupDir == "<dir>" ? dir : groupDir, "libtavex.so", schulnr);
        dlg->show();
        // The dialog is shown and made active so that offscreen mouse clicks and the focus check
        // reach it.
        QApplication::setActiveWindow(dlg.get());
        return dlg;
    }

    // Splitting at '\r' on CRLF output gives the first line without its terminator.
    QByteArray firstLine() const { return readFile(file).split('\r').value(0); }

    FakeDialogs dialogs;
    QString dir, db, file;
};

TEST_F(FrmEQ10Test, OffersTheSchoolsSectionsStatesAndLevels) {
    auto dlg = open();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(dlg->windowTitle(), "EQ10/RK-Export");
    EXPECT_EQ(dlg->size(), QSize(426, 202));
    {
        const QStringList problems = LayoutProblems(*dlg);  // on the screen, no text cut off
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    }
    QStringList sections;
    for (int i = 0; i < dlg->ComboBox1->count(); ++i) sections << dlg->ComboBox1->itemText(i);
    // The sections are listed newest year first, with section 1 before 2. The preset is 2023/24.2.
    EXPECT_EQ(sections, QStringList({"2023/24.1", "2023/24.2", "2022/23.1", "2022/23.2", "2021/22.1", "2021/22.2",
                                     "2020/21.1", "2020/21.2", "2019/20.1", "2019/20.2"}));
    EXPECT_EQ(dlg->ComboBox1->currentText(), "2023/24.2");
    EXPECT_EQ(dlg->Schuljahr(), 2023);
    EXPECT_EQ(dlg->Abschnitt(), 2);
    EXPECT_EQ(dlg->ComboBox3->currentText(), "Aktiv");
    EXPECT_EQ(dlg->ComboBox3->count(), 3);
    EXPECT_EQ(dlg->Status(), 2);
    EXPECT_EQ(dlg->JvCheckedComboBox1->Count(), 3);
    EXPECT_EQ(dlg->JvCheckedComboBox1->Text(), "10");
    EXPECT_EQ(dlg->Jahrgang(), QStringList{"10"});
    EXPECT_EQ(dlg->JvDirectoryEdit1->Text(), dir);
    EXPECT_FALSE(dlg->Debug());
    EXPECT_EQ(dlg->Memo1->toPlainText().split('\n').value(2), "die zentralen Klausuren) exportiert ");

    // Without a directory from the host the host program's folder is proposed.
    auto noDir = open(100, "");
    // With an empty group folder, the proposal is the application folder with a trailing "/".
    EXPECT_EQ(noDir->JvDirectoryEdit1->Text(), QCoreApplication::applicationDirPath() + "/");
}

TEST_F(FrmEQ10Test, SchoolForm25PresetsLevel04AndOtherLevelsCanBeChecked) {
    Exec(db, {"UPDATE EigeneSchule SET SchulformNr = '25'", "INSERT INTO EigeneSchule_Jahrgaenge VALUES ('04', 100)"});
    auto dlg = open();
    // School form 25 presets level "04" instead of "10". The new level comes last in the list: 05,
    // 10, EF, 04.
    EXPECT_EQ(dlg->JvCheckedComboBox1->Text(), "04");
    TCheckedComboBox* levels = dlg->JvCheckedComboBox1;
    levels->SelectAll();
    EXPECT_EQ(dlg->Jahrgang(), QStringList({"05", "10", "EF", "04"}));
    levels->SetChecked(0, false);
    // Worked example: SelectAll ticks all four levels, unticking index 0 leaves 10, EF and 04, and
    // inverting leaves only 05.
    levels->InvertAll();
    EXPECT_EQ(levels->Text(), "05");
    levels->DeselectAll();
    EXPECT_EQ(dlg->Jahrgang(), QStringList());
    QStringList captions;
    for (QAction* a : levels->ContextMenu()->actions()) captions << a->text();
    EXPECT_EQ(captions, QStringList({"&Alle auswählen", "Alle a&bwählen", "Auswahl &umkehren"}));
}

// The press that opens the grade list and its release over the list's first
// entry are one click on the box: it must not tick "05". Only a click inside
// the open list toggles, and the list stays open for the next one.
TEST_F(FrmEQ10Test, OpeningTheGradeListTicksNothingAndClicksInItToggle) {
    // The first press opens the list, and releasing over row 0 must not tick 05. Two rounds show
    // that reopening the box behaves the same.
    auto dlg = open();
    TCheckedComboBox* levels = dlg->JvCheckedComboBox1;
    QAbstractItemView* view = levels->view();
    auto centre = [view](int row) { return view->visualRect(view->model()->index(row, 0)).center(); };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mousePress(levels, Qt::LeftButton, {}, levels->rect().center());
        ASSERT_TRUE(view->isVisible());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre(0));
        EXPECT_EQ(levels->Text(), "10");
        EXPECT_TRUE(view->isVisible());
        levels->hidePopup();
    }
    QTest::mousePress(levels, Qt::LeftButton, {}, levels->rect().center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre(0));
    // Only this later click inside the open list ticks 05, giving "05,10". The next clicks tick EF
    // at row 2, then untick 05 again.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(levels->Text(), "05,10");
    EXPECT_TRUE(view->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(2));
    EXPECT_EQ(levels->Text(), "05,10,EF");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(levels->Text(), "10,EF");
    levels->hidePopup();
    EXPECT_EQ(dlg->Jahrgang(), QStringList({"10", "EF"}));
}

// The box is narrow; its tooltip names every checked level.
TEST_F(FrmEQ10Test, TheGradeBoxTooltipShowsTheWholeSelection) {
    Exec(db, {"INSERT INTO EigeneSchule_Jahrgaenge VALUES ('06', 100), ('07', 100), ('08', 100), ('09', 100), "
              "('Q1', 100), ('Q2', 100)"});
    auto dlg = open();
    TCheckedComboBox* levels = dlg->JvCheckedComboBox1;
    // The tooltip joins the checked codes with commas in list order, and it is empty when none is
    // checked.
    EXPECT_EQ(levels->toolTip(), "10");
    levels->SelectAll();
    EXPECT_EQ(levels->toolTip(), "05,10,EF,06,07,08,09,Q1,Q2");
    levels->SetChecked(0, false);
    EXPECT_EQ(levels->toolTip(), "10,EF,06,07,08,09,Q1,Q2");
    levels->DeselectAll();
    EXPECT_EQ(levels->toolTip(), "");
}

TEST_F(FrmEQ10Test, ConstructionErrorIsShownAndTheDialogStillOpens) {
    Exec(db, {"DROP TABLE EigeneSchule_Jahrgaenge"});
    auto dlg = open();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, "Fehler beim Erzeugen des Hauptfensters: Fehler beim Lesen aus der Datenbank " + dir +
                                         "/schule.db: no such table: EigeneSchule_Jahrgaenge");
    EXPECT_EQ(dialogs.shown[0].pos, TDlgPosition::ScreenCenter);
    // The sections combo was filled before the failing step and holds 10 entries. The status
    // combo, filled later, stays empty.
    EXPECT_EQ(dlg->ComboBox1->count(), 10);  // filled before the failing step
    EXPECT_EQ(dlg->ComboBox3->count(), 0);   // the steps after it are skipped
}

TEST_F(FrmEQ10Test, ExportButtonChecksDirectoryAsksBeforeOverwritingAndReports) {
    auto dlg = open();
    dlg->JvDirectoryEdit1->SetText(dir + "/fehlt");
    // A missing folder is reported as an error, and no export file is created there.
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "Das Verzeichnis " + dir + "/fehlt existiert nicht!");
    EXPECT_EQ(dialogs.shown.last().type, TMsgDlgType::mtError);
    EXPECT_FALSE(QFile::exists(dir + "/fehlt/EQ10Export.txt"));
    writeFile(dir + "/datei.txt", "x");
    dlg->JvDirectoryEdit1->SetText(dir + "/datei.txt");
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(),
              dir + "/datei.txt ist eine Datei und kein Verzeichnis. Bitte geben Sie ein Ausgabeverzeichnis an.");
    EXPECT_EQ(dialogs.shown.last().type, TMsgDlgType::mtError);
    EXPECT_EQ(readFile(dir + "/datei.txt"), QByteArray("x"));

    dlg->JvDirectoryEdit1->SetText(dir);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "8 Datensätze in die Datei " + file + " exportiert");
    EXPECT_EQ(dialogs.shown.last().pos, TDlgPosition::ScreenCenter);
    EXPECT_EQ(firstLine(), "Erzeugt mit Version 1.1.1.6");
    // Ten CRLFs come from the version line, the header and 8 records. The progress bar is back at
    // 0, and the dialog stays open.
    EXPECT_EQ(readFile(file).count("\r\n"), 10);
    EXPECT_EQ(dlg->ProgressBar1->value(), 0);
    EXPECT_TRUE(dlg->isVisible());

    writeFile(file, "alt\r\n");
    // Answering No keeps the old content, and focus goes to the directory edit's line field for a
    // correction.
    dialogs.answer(mrNo);
    const int before = dialogs.shown.size();
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), before + 1);
    EXPECT_EQ(dialogs.lastText(), "Die Datei " + file + " existiert bereits.\nSoll die Datei überschrieben werden?");
    EXPECT_EQ(readFile(file), QByteArray("alt\r\n"));
    EXPECT_EQ(QApplication::focusWidget(), dlg->JvDirectoryEdit1->Edit());

    dialogs.answer(mrYes);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "8 Datensätze in die Datei " + file + " exportiert");
    EXPECT_EQ(firstLine(), "Erzeugt mit Version 1.1.1.6");
}

TEST_F(FrmEQ10Test, ADanglingLinkAsTheExportFileIsAskedAboutAndReplacedNeverFollowed) {
    auto dlg = open();
    const QString outside = dir + "/ausserhalb.txt";
    // The link points to a file that does not exist. It must still count as an existing export
    // file and trigger the question.
    ASSERT_TRUE(QFile::link(outside, file));
    dlg->JvDirectoryEdit1->SetText(dir);
    dialogs.answer(mrNo);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "Die Datei " + file + " existiert bereits.\nSoll die Datei überschrieben werden?");
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(outside));

    dialogs.answer(mrYes);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(dialogs.lastText(), "8 Datensätze in die Datei " + file + " exportiert");
    // After Yes, a regular file replaces the link, and the link's target is still never created.
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(firstLine(), "Erzeugt mit Version 1.1.1.6");
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(FrmEQ10Test, CtrlAltPressSwitchesTheDiagnosticVariantForTheNextRuns) {
    auto dlg = open();
    // A click with Ctrl+Alt turns Debug on, and this run already writes the diagnostic first line.
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(dlg->Debug());
    EXPECT_EQ(firstLine(), "Tavex, Diagnoseausgabe");

    // The keyboard leaves the switch as it is.
    dialogs.answer(mrYes);
    dlg->btnOk->setFocus();
    // Pressing Space runs the export without touching Debug. The overwrite question is answered
    // Yes first because the file now exists.
    QTest::keyClick(dlg->btnOk, Qt::Key_Space);
    EXPECT_EQ(firstLine(), "Tavex, Diagnoseausgabe");

    dialogs.answer(mrYes);
    // A click with only Ctrl turns Debug off again.
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(dlg->Debug());
    EXPECT_EQ(firstLine(), "Erzeugt mit Version 1.1.1.6");
}

TEST_F(FrmEQ10Test, UnusableChoicesAreRefusedWithoutWritingAFile) {
    auto dlg = open();
    struct Case {
        const char* name;
        std::function<void()> set;
        QString message;
    };
    const Case cases[] = {
        {"typed status", [&] { dlg->ComboBox3->setEditText("Beurlaubt"); }, "Unbekannter Status der Schüler"},
        {"empty section", [&] { dlg->ComboBox1->setEditText(""); }, "Der Abschnitt \"\" kann nicht gelesen werden"},
        {"section without number", [&] { dlg->ComboBox1->setEditText("2023/24"); },
         "Der Abschnitt \"2023/24\" kann nicht gelesen werden. Erlaubt ist"},
        {"section beyond the school's", [&] { dlg->ComboBox1->setEditText("2023/24.3"); },
         "Der Abschnitt \"2023/24.3\" kann nicht gelesen werden. Erlaubt ist"},
        {"no level", [&] { dlg->JvCheckedComboBox1->DeselectAll(); }, "Es ist kein Jahrgang ausgewählt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = open();
        // The lambdas capture dlg by reference, so after the swap c.set() acts on the fresh
        // dialog. The old one is destroyed with fresh at the end of the loop body.
        dlg.swap(fresh);
        c.set();
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        EXPECT_TRUE(dialogs.lastText().startsWith(c.message)) << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.shown.last().type, TMsgDlgType::mtError);
        EXPECT_FALSE(QFile::exists(file));
    }
    // With a file there already, the choices are refused first: no question about replacing it.
    writeFile(file, "alt\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fresh = open();
        dlg.swap(fresh);
        c.set();
        // The list is cleared so the check below sees only this click's messages. That must be
        // exactly one, the refusal, with no overwrite question.
        dialogs.shown.clear();
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.texts().join('\n').toStdString();
        EXPECT_TRUE(dialogs.lastText().startsWith(c.message)) << dialogs.lastText().toStdString();
        EXPECT_EQ(readFile(file), QByteArray("alt\r\n"));
    }
}

TEST_F(FrmEQ10Test, InformationButtonShowsTheLibrarysInformationWindow) {
    auto dlg = open();
    QString caption, name;
    // The watch closes the info window with reject as soon as it appears, after reading its title
    // and program name.
    testing_support::ModalWatch<TInfoDlg> watch([&](TInfoDlg* info) {
        caption = info->windowTitle();
        name = info->Progname();
        info->reject();
    });
    QTest::mouseClick(dlg->JvCaptionButton1, Qt::LeftButton);
    EXPECT_EQ(watch.count(), 1);
    EXPECT_EQ(caption, "Info über ...");
    // The name shown equals ProductName from the running executable's version record.
    EXPECT_EQ(name, ReadVersionRecord(QCoreApplication::applicationFilePath()).value("ProductName"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Not a check: leaves a picture of the dialog for a person to look at.
TEST_F(FrmEQ10Test, GrabToPng) {
    const QString out = qEnvironmentVariable("VELTRA_GRAB_DIR");
    // The test is skipped unless the variable is set. Index 2 (EF) is ticked so that the picture
    // shows two levels.
    if (out.isEmpty()) GTEST_SKIP() << "VELTRA_GRAB_DIR nicht gesetzt";
    auto dlg = open();
    dlg->JvCheckedComboBox1->SetChecked(2, true);
    ASSERT_TRUE(dlg->grab().save(out + "/frmExportEQ10.png"));
}
}  // namespace

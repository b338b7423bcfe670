// The phrase editor and the remark editor, offscreen with real mouse and key
// events, and `veltra conference phrases`: change marks, both exports to the
// byte, the close question, phrase expansion on Enter, the placeholders and
// gender forms, Ctrl+A, OK and Cancel.
#include "Codec1252.h"
#include "Database.h"
#include "FileSizeLimit.h"
#include "DbTestSupport.h"
#include "DemoSchool.h"
#include "FakeDialogs.h"
#include "FloskelExport.h"
#include "Form_VelTRAEditor.h"
#include "KonfFixture.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "TestSupport.h"
#include "ZareduvadPhrasesCommand.h"
#include "frmFloskel.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace testing_support;

namespace {

void screenshot(QWidget& w, const QString& name) { Screenshot(w, name); }

// Builds the editor's input list with every entry's mark set to 0, the mark of an unchanged
// phrase; the tests later read 1 for a changed phrase and 2 for a new one.
TStringList listOf(const QStringList& entries) {
    TStringList l;
    for (const QString& e : entries) l.AddObject(e, 0);
    return l;
}

// Entries with their marks, "entry/mark", as one list to compare.
QStringList withMarks(const TStringList& l) {
    QStringList out;
    // Objects(i) holds the mark as a variant, so toInt gives the number after the slash, e.g.
    // "#a=EINS/1".
    for (int i = 0; i < l.Count(); ++i) out << l.Strings(i) + "/" + QString::number(l.Objects(i).toInt());
    return out;
}

// A fresh folder per test for the files it writes.
QString freshDir() {
    // The counter is static and never reset, so each call in the process gets a new folder
    // (floskeln1, floskeln2, …) and no test sees files that another test wrote.
    static int n = 0;
    const QString dir = tempDir() + QStringLiteral("/floskeln%1").arg(++n);
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(dir);
    return dir;
}

// Files in a folder, to see that a failed write left nothing behind.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

// The demo school's phrase file as its installation writes it.
QString demoPhraseFile() {
    // Each call writes into a fresh folder, so a test that edits or saves the file leaves every
    // other test's copy untouched.
    const QString path = freshDir() + "/floskeln.txt";
    writeFile(path, Codec1252::encode(DemoPhrases().join("\r\n") + "\r\n"));
    return path;
}

using testing_support::FileSizeLimit;

// ---------------------------------------------------------------- phrase editor

class FloskelEditorTest : public ::testing::Test {
protected:
    // The editor shown with five phrases out of order.
    void open(const QStringList& entries = {"#e=Fünf", "#b=Zwei", "#d=Vier", "#a=Eins", "#c=Drei"}) {
        // A new editor for each call; assigning to the unique_ptr destroys any editor from an
        // earlier call.
        frm = std::make_unique<TfrmEditFloskeln>();
        frm->SetStrings(listOf(entries));
        frm->show();
        // An ASSERT inside a void helper returns only from the helper, so a window that is never
        // exposed is reported here while the test itself carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    }
    QStringList gridRows() const {
        QStringList out;
        // Row 0 holds the column titles, so data rows start at 1; each row becomes key=text/mark
        // with the mark from Aenderung(r), e.g. "#d=Vier, und mehr/1" after a post.
        for (int r = 1; r < frm->StringGrid1->RowCount(); ++r)
            out << frm->StringGrid1->Cells(0, r) + "=" + frm->StringGrid1->Cells(1, r) + "/" +
                       QString::number(frm->Aenderung(r));
        return out;
    }
    void clickRow(int row) {
        // Clicks the text column, column 1, of the row; the tests expect this click to load the
        // row into Edit1 and Memo1.
        const QRect cell = frm->StringGrid1->CellRect(1, row);
        QTest::mouseClick(frm->StringGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void post(const QString& key, const QString& text) {
        // Fills both fields directly and then presses post, so no key event reaches the fields and
        // only the post button's handling runs.
        frm->Edit1->setText(key);
        frm->Memo1->setPlainText(text);
        QTest::mouseClick(frm->btnPost, Qt::LeftButton);
    }
    void exportTo(QToolButton* button, const QString& file) {
        // The answer is queued before the click because the file dialog opens inside the click and
        // could not be answered after it.
        dialogs.answerText(file);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Declared before frm, so frm is destroyed first and the fake outlives the editor.
    FakeDialogs dialogs;
    std::unique_ptr<TfrmEditFloskeln> frm;
};

TEST_F(FloskelEditorTest, ThePhrasesAreShownWithTheFirstInTheEditFields) {
    // Both texts hold a placeholder and a gender form, and the grid must show them raw, without
    // any expansion.
    open({"#lob=$Vorname$ ist fleißig.", "#ver=&Er%Sie& wird versetzt."});
    EXPECT_EQ(frm->windowTitle(), "Floskeln bearbeiten");
    EXPECT_EQ(frm->StringGrid1->Cells(0, 0), "Schlüssel");
    EXPECT_EQ(frm->StringGrid1->Cells(1, 0), "Text");
    EXPECT_EQ(gridRows(), QStringList({"#lob=$Vorname$ ist fleißig./0", "#ver=&Er%Sie& wird versetzt./0"}));
    EXPECT_EQ(frm->Edit1->text(), "#lob");
    EXPECT_EQ(frm->Memo1->toPlainText(), "$Vorname$ ist fleißig.");
    // 22 is the length of "$Vorname$ ist fleißig." counted in characters: 9 for the placeholder, 2
    // blanks, 3 for "ist" and 8 for "fleißig.", with ß counted as one.
    EXPECT_EQ(frm->Label3->text(), "22 Zeichen");
    // Each row is as tall as one line of the grid's font plus 2 pixels.
    EXPECT_EQ(frm->StringGrid1->RowHeights(1), frm->StringGrid1->fontMetrics().boundingRect("M").height() + 2);
    // The text column takes the rest of the width.
    EXPECT_EQ(frm->StringGrid1->ColWidths(0) + frm->StringGrid1->ColWidths(1) + 1, frm->StringGrid1->viewport()->width());

    clickRow(2);
    EXPECT_EQ(frm->Edit1->text(), "#ver");
    EXPECT_EQ(frm->Memo1->toPlainText(), "&Er%Sie& wird versetzt.");
    // While a phrase is being inserted a click leaves the fields to it.
    QTest::mouseClick(frm->btnInsert, Qt::LeftButton);
    // Insert clears both fields and seeds the key with "#".
    EXPECT_EQ(frm->Edit1->text(), "#");
    EXPECT_EQ(frm->Memo1->toPlainText(), "");
    // Clicking row 1 while inserting must not overwrite the half-typed new phrase.
    clickRow(1);
    EXPECT_EQ(frm->Edit1->text(), "#");
    // None of the clicks or the insert asked anything.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FloskelEditorTest, AnEmptyListIsReportedAndLeavesOneEmptyRow) {
    frm = std::make_unique<TfrmEditFloskeln>();
    // SetStrings is called before show, so the empty-table message comes straight from loading.
    frm->SetStrings(TStringList());
    EXPECT_EQ(dialogs.texts(), QStringList{"Die Floskeltabelle ist leer"});
    // The message is shown as an error box, not as information.
    EXPECT_EQ(dialogs.shown.value(0).type, TMsgDlgType::mtError);
    EXPECT_EQ(frm->StringGrid1->RowCount(), 2);
    EXPECT_EQ(frm->StringGrid1->Cells(0, 1), "");
    // A phrase added to the empty table comes below that row, marked new.
    frm->show();
    QTest::mouseClick(frm->btnInsert, Qt::LeftButton);
    // Insert then post adds the phrase below the empty row that SetStrings left.
    post("#neu", "Neu");
    TStringList back;
    frm->WriteBack(back);
    // The empty row goes back as "=" with mark 0 and the new phrase with mark 2.
    EXPECT_EQ(withMarks(back), QStringList({"=/0", "#neu=Neu/2"}));
}

TEST_F(FloskelEditorTest, PostingMarksSortsAndKeepsTheKeyAsTyped) {
    open();
    EXPECT_EQ(gridRows(), QStringList({"#e=Fünf/0", "#b=Zwei/0", "#d=Vier/0", "#a=Eins/0", "#c=Drei/0"}));
    // Row 3 is #d because the rows still stand in the given order; loading does not sort.
    clickRow(3);  // #d
    // Posting turns the embedded newline into one blank and re-sorts the whole table by key.
    post("#d", "Vier,\nund mehr");
    // The table is in key order afterwards; the line break became a blank.
    EXPECT_EQ(gridRows(), QStringList({"#a=Eins/0", "#b=Zwei/0", "#c=Drei/0", "#d=Vier, und mehr/1", "#e=Fünf/0"}));
    EXPECT_TRUE(frm->Modified());
    // The selection follows the posted phrase to its new place, the fourth data row.
    EXPECT_EQ(frm->StringGrid1->Row(), 4);

    // New, typed without "#" and in capitals: sorted in without regard to case, marked new.
    QTest::mouseClick(frm->btnInsert, Qt::LeftButton);
    EXPECT_TRUE(frm->Inserting());
    // BB ends up after every "#" key because "#" sorts before any letter.
    post("BB", "Zwei b");
    EXPECT_FALSE(frm->Inserting());
    EXPECT_EQ(gridRows(), QStringList({"#a=Eins/0", "#b=Zwei/0", "#c=Drei/0", "#d=Vier, und mehr/1", "#e=Fünf/0", "BB=Zwei b/2"}));
    // After a post the fields keep the posted phrase, so a second post corrects it in place.
    EXPECT_EQ(frm->Edit1->text(), "BB");
    // The new phrase corrected before closing stays new: it was never stored.
    post("BB", "Zwei bb");
    // Still mark 2, not 1: a new phrase stays new however often it is posted before it is stored.
    EXPECT_EQ(gridRows().last(), "BB=Zwei bb/2");

    // Handed back and exported with "#" in front.
    TStringList back;
    // WriteBack puts "#" in front of keys that lack it, so BB goes back as #BB, and it clears the
    // modified state.
    frm->WriteBack(back);
    EXPECT_EQ(withMarks(back), QStringList({"#a=Eins/0", "#b=Zwei/0", "#c=Drei/0", "#d=Vier, und mehr/1", "#e=Fünf/0",
                                            "#BB=Zwei bb/2"}));
    EXPECT_FALSE(frm->Modified());
}

TEST_F(FloskelEditorTest, DeletingMovesTheRowsBelowUpWithTheirMarks) {
    open({"#a=1", "#b=2", "#c=3", "#d=4", "#e=5"});
    // Marks rows 2 and 4 as changed so the delete can show that the marks move with their rows.
    clickRow(2);
    post("#b", "zwei");
    clickRow(4);
    post("#d", "vier");
    clickRow(3);
    // Deleting row 3 (#c) moves #d and #e up one row, and #d keeps its mark 1 in its new place.
    QTest::mouseClick(frm->btnDelete, Qt::LeftButton);
    EXPECT_EQ(gridRows(), QStringList({"#a=1/0", "#b=zwei/1", "#d=vier/1", "#e=5/0"}));
    // The first row is only emptied; it goes back as an entry without key and text.
    clickRow(1);
    QTest::mouseClick(frm->btnDelete, Qt::LeftButton);
    TStringList back;
    frm->WriteBack(back);
    // The emptied first row goes back as "=" with mark 0, like the empty table, and the rows below
    // keep their marks.
    EXPECT_EQ(withMarks(back), QStringList({"=/0", "#b=zwei/1", "#d=vier/1", "#e=5/0"}));
}

TEST_F(FloskelEditorTest, WithoutModifyTheChangingButtonsAreOff) {
    open();
    // Read-only mode turns off insert, delete, post and also btnSave, although btnSave only
    // exports; the csv export on SpeedButton1 and exit stay on.
    frm->SetCanModify(false);
    for (QToolButton* b : {frm->btnInsert, frm->btnSave, frm->btnDelete, frm->btnPost}) EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(frm->SpeedButton1->isEnabled());
    EXPECT_TRUE(frm->btnExit->isEnabled());
    // Switching back enables all four buttons again, so the setting can be toggled repeatedly.
    frm->SetCanModify(true);
    for (QToolButton* b : {frm->btnInsert, frm->btnSave, frm->btnDelete, frm->btnPost}) EXPECT_TRUE(b->isEnabled());
}

TEST_F(FloskelEditorTest, BothExportsToTheByte) {
    // Three phrases for the escaping rules: a quote with a semicolon inside, a key without "#",
    // and non-ASCII letters.
    open({"#lob=$Vorname$ ist fleißig.", "#zitat=Er sagte: \"Gut; besser\"", "wdh=&Der Schüler%Die Schülerin&"});
    const QString dir = freshDir();

    // The answer has no extension, and the editor appends ".txt" itself.
    exportTo(frm->btnSave, dir + "/export");  // the default extension is added
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, "save");
    EXPECT_EQ(dialogs.shown[0].caption, "Floskeln exportieren");
    // The file dialog proposes floskeln.txt as the name.
    EXPECT_EQ(dialogs.shown[0].text, "floskeln.txt");
    // Text export: one key=text line per phrase with CRLF, "#" added to wdh, quotes left as they
    // are, and non-ASCII letters written as single bytes.
    EXPECT_EQ(readFile(dir + "/export.txt"),
              QByteArray("#lob=$Vorname$ ist flei\xdfig.\r\n#zitat=Er sagte: \"Gut; besser\"\r\n"
                         "#wdh=&Der Sch\xfcler%Die Sch\xfclerin&\r\n"));
    // Exporting does not make the export file the editor's own file, so Filename stays empty.
    EXPECT_EQ(frm->Filename(), "");

    exportTo(frm->SpeedButton1, dir + "/export.csv");
    EXPECT_EQ(dialogs.shown.last().text, "floskeln.csv");
    EXPECT_EQ(dialogs.shown.last().caption, "Floskeln exportieren");
    // Csv export: a header line, ";" as separator, keys as stored (wdh gets no "#"), and each text
    // in double quotes with inner quotes doubled, so the semicolon in the quote stays inside the
    // text field.
    EXPECT_EQ(readFile(dir + "/export.csv"),
              QByteArray("Schl\xfcssel;Text\r\n"
                         "#lob;\"$Vorname$ ist flei\xdfig.\"\r\n"
                         "#zitat;\"Er sagte: \"\"Gut; besser\"\"\"\r\n"
                         "wdh;\"&Der Sch\xfcler%Die Sch\xfclerin&\"\r\n"));
    // A cancelled dialog writes nothing.
    dialogs.answerCancel();
    // With the file dialog cancelled no new file appears; only the two earlier exports are in the
    // folder.
    QTest::mouseClick(frm->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(filesIn(dir), QStringList({"export.csv", "export.txt"}));
}

// A name typed without extension gets it first; the file of that full name is
// replaced only when the user agrees (the file dialog asked about the name typed).
TEST_F(FloskelEditorTest, AnExistingFileOfTheCompletedNameIsReplacedOnlyWhenAgreed) {
    open({"#a=Eins"});
    const QString dir = freshDir();
    struct Case {
        QToolButton* button;
        const char* file;
        int answer;
        bool replaced;
    } cases[] = {
        {frm->btnSave, "export.txt", mrNo, false},
        {frm->btnSave, "export.txt", mrYes, true},
        {frm->SpeedButton1, "export.csv", mrNo, false},
        {frm->SpeedButton1, "export.csv", mrYes, true},
    };
    // Each case first plants an old file under the completed name, then answers the file dialog
    // with "export" and the replace question with the case's answer.
    for (const Case& c : cases) {
        writeFile(dir + "/" + c.file, "alt\r\n");
        dialogs.shown.clear();
        dialogs.answerText(dir + "/export");
        dialogs.answer(c.answer);
        QTest::mouseClick(c.button, Qt::LeftButton);
        // Two boxes: the file dialog and the editor's own replace question, which names the file
        // after the extension was added.
        ASSERT_EQ(dialogs.shown.size(), 2) << c.file;
        EXPECT_EQ(dialogs.shown[1].text, "Die Datei " + dir + "/" + c.file + " besteht bereits.\nSoll sie ersetzt werden?");
        EXPECT_EQ(dialogs.shown[1].buttons, mbYesNo);
        // The file differs from "alt\r\n" exactly when the answer was mrYes.
        EXPECT_EQ(readFile(dir + "/" + c.file) != "alt\r\n", c.replaced) << c.file;
    }
    // Whatever the answers, no temporary or extra file remains beside the two exports.
    EXPECT_EQ(filesIn(dir), QStringList({"export.csv", "export.txt"}));
    dialogs.shown.clear();
}

TEST_F(FloskelEditorTest, AFailedExportIsReportedAndTheOldFileStays) {
    open();
    const QString dir = freshDir();
    writeFile(dir + "/floskeln.txt", "alt\r\n");
    writeFile(dir + "/floskeln.csv", "alt\r\n");
    {
        // Both exports run inside the scope of a FileSizeLimit of 8 and are expected to fail
        // there; the braces end the limit before the files are read back.
        FileSizeLimit limit(8);
        exportTo(frm->btnSave, dir + "/floskeln.txt");
        exportTo(frm->SpeedButton1, dir + "/floskeln.csv");
    }
    const QStringList texts = dialogs.texts();
    // Four texts: each export shows its file dialog and then one error box, so the two errors are
    // texts[1] and texts[3].
    ASSERT_EQ(texts.size(), 4) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts[1].startsWith("Die Floskeln konnten nicht als Textdatei gespeichert werden.\nDie Datei " + dir +
                                    "/floskeln.txt kann nicht geschrieben werden: "))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[3].startsWith("Die Floskeln konnten nicht im csv-Format gespeichert werden.\nDie Datei " + dir +
                                    "/floskeln.csv kann nicht geschrieben werden: "))
        << texts[3].toStdString();
    EXPECT_EQ(dialogs.shown[1].type, TMsgDlgType::mtError);
    // The old contents survive, and no partly written file is left in the folder.
    EXPECT_EQ(readFile(dir + "/floskeln.txt"), "alt\r\n");
    EXPECT_EQ(readFile(dir + "/floskeln.csv"), "alt\r\n");
    EXPECT_EQ(filesIn(dir), QStringList({"floskeln.csv", "floskeln.txt"}));

    // A folder that does not exist is refused before anything is written.
    exportTo(frm->btnSave, dir + "/fehlt/floskeln.txt");
    // The refusal names the missing folder, not the file.
    EXPECT_EQ(dialogs.lastText(), "Der Ordner " + dir + "/fehlt existiert nicht.");
}

// The editor on a phrase file: the close question and what each answer does.
TEST_F(FloskelEditorTest, TheCloseQuestionOnAChangedFile) {
    struct Case {
        int Answer;
        bool Closed;
        bool Saved;
    };
    // Yes saves and closes, No closes without saving, and Cancel keeps the window open; Closed
    // also sets the expected dialog result.
    for (const Case c : {Case{mrYes, true, true}, Case{mrNo, true, false}, Case{mrCancel, false, false}}) {
        SCOPED_TRACE(c.Answer);
        const QString file = freshDir() + "/floskeln.txt";
        // The file is out of key order, so a saved file differs from the original in its order as
        // well as in the changed text.
        writeFile(file, "#b=zwei\r\n#a=eins\r\n");
        frm = std::make_unique<TfrmEditFloskeln>();
        frm->SetFilename(file);
        frm->show();
        // The grid shows the file's lines in the order they were read.
        EXPECT_EQ(gridRows(), QStringList({"#b=zwei/0", "#a=eins/0"}));
        post("#b", "ZWEI");
        dialogs.answer(c.Answer);
        QTest::mouseClick(frm->btnExit, Qt::LeftButton);
        EXPECT_EQ(dialogs.lastText(), "Die Daten wurden verändert. Jetzt sichern?");
        EXPECT_EQ(dialogs.shown.last().buttons, mbYesNoCancel);
        EXPECT_EQ(frm->isVisible(), !c.Closed);
        // Closing with Yes or No counts as accepted; after Cancel the dialog is still open, and a
        // QDialog's result stays Rejected until it is accepted.
        EXPECT_EQ(frm->result(), c.Closed ? QDialog::Accepted : QDialog::Rejected);
        // A save writes the table in key order, #a before #b.
        EXPECT_EQ(readFile(file), c.Saved ? QByteArray("#a=eins\r\n#b=ZWEI\r\n") : QByteArray("#b=zwei\r\n#a=eins\r\n"));
        dialogs.shown.clear();
    }
    // Unchanged: no question.
    frm = std::make_unique<TfrmEditFloskeln>();
    // The demo file is only opened, not edited, so exit closes without a question and still
    // returns Accepted.
    frm->SetFilename(demoPhraseFile());
    frm->show();
    QTest::mouseClick(frm->btnExit, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(frm->result(), QDialog::Accepted);
}

TEST_F(FloskelEditorTest, AFailedSaveOnClosingKeepsTheWindowOpen) {
    const QString dir = freshDir();
    writeFile(dir + "/floskeln.txt", "#a=eins\r\n");
    frm = std::make_unique<TfrmEditFloskeln>();
    frm->SetFilename(dir + "/floskeln.txt");
    frm->show();
    // This text is longer than the 12-byte limit below allows, so the save on closing fails.
    post("#a", "ein langer Text, der nicht mehr passt");
    dialogs.answer(mrYes);
    {
        // The limit covers only the exit click, during which mrYes triggers the save.
        FileSizeLimit limit(12);
        QTest::mouseClick(frm->btnExit, Qt::LeftButton);
    }
    // First the close question, then the save error.
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_TRUE(dialogs.texts()[1].startsWith("Die Floskeln konnten nicht gespeichert werden.\nDie Datei "));
    // After the failed save the window stays open and still modified, the file keeps its old line,
    // and no other file is left.
    EXPECT_TRUE(frm->isVisible());
    EXPECT_TRUE(frm->Modified());
    EXPECT_EQ(readFile(dir + "/floskeln.txt"), "#a=eins\r\n");
    EXPECT_EQ(filesIn(dir), QStringList{"floskeln.txt"});
}

TEST_F(FloskelEditorTest, EditFloskelnHandsBackOnlyWhatWasClosedWithOk) {
    TStringList list = listOf({"#a=eins", "#b=zwei"});
    {
        // ModalWatch runs this handler on the editor that EditFloskeln opens; count tells how many
        // such dialogs were seen.
        ModalWatch<TfrmEditFloskeln> watch([&](TfrmEditFloskeln* d) {
            d->Edit1->setText("#a");
            d->Memo1->setPlainText("EINS");
            QTest::mouseClick(d->btnPost, Qt::LeftButton);
            QTest::mouseClick(d->btnExit, Qt::LeftButton);  // no file: no question
        });
        // A close through the exit button returns true and writes the posted change back into the
        // list, marked 1.
        EXPECT_TRUE(EditFloskeln(list));
        EXPECT_EQ(watch.count(), 1);
    }
    EXPECT_EQ(withMarks(list), QStringList({"#a=EINS/1", "#b=zwei/0"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    {
        // Closed by its frame: the list stays as it was.
        ModalWatch<TfrmEditFloskeln> watch([&](TfrmEditFloskeln* d) {
            QTest::mouseClick(d->btnInsert, Qt::LeftButton);
            d->Edit1->setText("#c");
            QTest::mouseClick(d->btnPost, Qt::LeftButton);
            // Closing through the frame rejects the dialog, so the posted #c is not handed back
            // and the call returns false.
            d->close();
        });
        EXPECT_FALSE(EditFloskeln(list));
        EXPECT_EQ(watch.count(), 1);
    }
    // The list equals the state after the first session; the second left nothing behind, not even
    // the new #c.
    EXPECT_EQ(withMarks(list), QStringList({"#a=EINS/1", "#b=zwei/0"}));
}

TEST_F(FloskelEditorTest, ScreenshotOnTheDemoPhrases) {
    frm = std::make_unique<TfrmEditFloskeln>();
    frm->resize(700, 420);
    TStringList demo;
    // Builds the same kind of list as listOf, from the full demo set, with every mark 0.
    for (const QString& e : DemoPhrases()) demo.AddObject(e, 0);
    frm->SetStrings(demo);
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    clickRow(3);
    // Row 3 shows the third demo entry, index 2, since the grid keeps the given order; its key is
    // the part before the first "=".
    EXPECT_EQ(frm->Edit1->text(), DemoPhrases()[2].section('=', 0, 0));
    screenshot(*frm, "floskeln_bearbeiten");
}

// ---------------------------------------------------------------- remark editor

// A key with "=" would read back from the phrase file as another key and text;
// the spreadsheet table holds it as it is.
TEST(FloskelExport, AKeyWithAnEqualsSignIsRefusedOnlyInThePhraseFile) {
    // The folder is cleared and remade on each run, so the existence check below cannot find a
    // file from an earlier run.
    const QString dir = tempDir() + "/gleich";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QList<TFloskel> phrases{{"#a=b", "Text"}};
    EXPECT_EQ(ThrownMessage<EInOutError>([&] { SaveFloskelnAlsText(phrases, dir + "/f.txt"); }),
              QString::fromUtf8("Der Schlüssel der Floskel #a=b enthält \"=\", das in der Floskeldatei Schlüssel und Text trennt."));
    // The exception comes before anything is written, so no f.txt exists afterwards.
    EXPECT_FALSE(QFile::exists(dir + "/f.txt"));
    SaveFloskelnAlsCsv(phrases, dir + "/f.csv");
    // Unlike the quoted texts of the editor export, Text comes out without quotes, so quoting
    // depends on the text.
    EXPECT_EQ(readFile(dir + "/f.csv"), QByteArray("Schl\xFCssel;Text\r\n#a=b;Text\r\n"));
}

TEST(ReplacePlaceholders, NamesAndGenderForms) {
    struct Case {
        const char* Text;
        int Geschlecht;
        const char* Expected;
    };
    // The first case trims leading blanks and the trailing CRLF and matches names regardless of
    // case; the third shows that a text of only blanks and a line break comes back untouched
    // rather than trimmed.
    const Case cases[] = {
        {"  $Vorname$ $NAME$ lernt.\r\n", 3, "Max Muster lernt."},
        {"$vorname$ und $name$", 0, "Max und Muster"},
        {" \r\n ", 3, " \r\n "},
        // Two forms, masculine and feminine: by the code, unchanged without one.
        {"&Er%Sie& hilft &seinen Mitschülern%ihren Mitschülerinnen& gern.", 3, "Er hilft seinen Mitschülern gern."},
        {"&Er%Sie& hilft &seinen Mitschülern%ihren Mitschülerinnen& gern.", 4, "Sie hilft ihren Mitschülerinnen gern."},
        {"&Er%Sie& hilft &seinen Mitschülern%ihren Mitschülerinnen& gern.", 0, "&Er%Sie& hilft &seinen Mitschülern%ihren Mitschülerinnen& gern."},
        // Codes 1 and 2 and codes beyond the variants give the empty text.
        {"x &Er%Sie& y", 2, "x  y"},
        {"x &Er%Sie& y", 5, "x  y"},
        {"x &Er%Sie%Es& y", 5, "x Es y"},
        // Forms separated by one blank both count.
        {"&Er%Sie& &lernt%lernt&", 4, "Sie lernt"},
        // A digit is no form character: not a form.
        {"&Klasse 5%Klasse 6& bleibt", 4, "&Klasse 5%Klasse 6& bleibt"},
        // Two forms without anything between them: only the first.
        {"&Er%Sie&&er%sie& kommt", 4, "Sie&er%sie& kommt"},
        // Every occurrence of a form is replaced at once; a form without "%" stays.
        {"&Er%Sie& und &Er%Sie& &Hinweis&", 4, "Sie und Sie &Hinweis&"},
        {"Nur ein & Zeichen", 4, "Nur ein & Zeichen"},
        {"&&Er%Sie&", 4, "&Sie"},
    };
    // By these cases, code 3 picks the first form, 4 the second and 5 the third: with 5,
    // "&Er%Sie%Es&" gives "Es", and a two-form group gives the empty text, as code 2 does; code 0
    // leaves every group as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // Muster is the surname and Max the first name, so $NAME$ becomes Muster and $Vorname$
        // becomes Max.
        EXPECT_EQ(ReplacePlaceholdersIn(QString::fromUtf8(c.Text), "Muster", "Max", c.Geschlecht), QString::fromUtf8(c.Expected));
    }
    // RemarkAsOnOk also trims the leading blanks, turns each line break into CRLF and drops the
    // empty last lines, keeping one closing CRLF: the final "\n\n" ends as a single "\r\n".
    EXPECT_EQ(RemarkAsOnOk("  $Vorname$ ist da.\nZweite &Zeile%Reihe&\n\n", "Muster", "Eva", 4),
              "Eva ist da.\r\nZweite Reihe\r\n");
    // With the fifth argument false the placeholder and the leading blank stay; only the line end
    // becomes CRLF.
    EXPECT_EQ(RemarkAsOnOk(" $Vorname$\n", "Muster", "Eva", 4, false), " $Vorname$\r\n");
    // Empty input stays empty; no CRLF is added.
    EXPECT_EQ(RemarkAsOnOk("", "Muster", "Eva", 4), "");
}

class RemarkEditorTest : public ::testing::Test {
protected:
    // The default phrase file is a fresh copy of the demo phrases; gender 4 makes the gender forms
    // come out feminine, as the expected texts show.
    void open(const QString& text = {}, const QString& floskelDatei = demoPhraseFile()) {
        ed = std::make_unique<TFrm_VeltraEditor>();
        ed->SchuelerName = "Muster";
        ed->SchuelerVorName = "Eva";
        ed->SchuelerGeschlecht = 4;
        ed->Text = text;
        ed->FloskelDatei = floskelDatei;
        ed->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ed.get()));
    }
    // Types into the editor at the caret and presses Enter, as a user does.
    void typeEnter(const QString& typed) {
        // keyClicks sends real key events, so the editor's own Enter handling runs, which
        // setPlainText would not trigger.
        QTest::keyClicks(ed->Editor, typed);
        QTest::keyClick(ed->Editor, Qt::Key_Return);
    }
    QString text() const { return ed->Editor->toPlainText(); }
    int caret() const { return ed->Editor->textCursor().position(); }
    void setCaret(int pos) {
        QTextCursor c = ed->Editor->textCursor();
        c.setPosition(pos);
        // textCursor returns a copy, so the moved cursor must be set back for the caret to move.
        ed->Editor->setTextCursor(c);
    }

    // Declared before ed, so the fake outlives the editor, as in the phrase editor fixture.
    FakeDialogs dialogs;
    std::unique_ptr<TFrm_VeltraEditor> ed;
};

TEST_F(RemarkEditorTest, EnterExpandsThePhraseBeforeTheCaret) {
    open();
    EXPECT_EQ(ed->windowTitle(), "VeltraEditor");
    // Every demo phrase is loaded from the file.
    EXPECT_EQ(ed->Floskeln().Count(), DemoPhrases().size());
    EXPECT_TRUE(ed->Editor->hasFocus());
    typeEnter("#LOB");  // keys are found without regard to case
    // The key before the caret is replaced by its phrase with the placeholders filled, Enter still
    // adds its line break, and the caret goes to the end.
    EXPECT_EQ(text(), "Eva hat sich im Unterricht stets engagiert beteiligt.\n");
    EXPECT_EQ(caret(), text().size());
    typeEnter("#sozial");
    EXPECT_EQ(text(), "Eva hat sich im Unterricht stets engagiert beteiligt.\n"
                      "Eva Muster ist im Klassenverband gut integriert und hilft ihren Mitschülerinnen gern.\n");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The phrases of the school's phrase table are expanded too; a key that the
// phrase file holds as well keeps the file's text.
TEST_F(RemarkEditorTest, PhrasesOfThePhraseTableAreExpandedToo) {
    ed = std::make_unique<TFrm_VeltraEditor>();
    ed->SchuelerName = "Muster";
    ed->SchuelerVorName = "Eva";
    ed->SchuelerGeschlecht = 4;
    ed->FloskelDatei = demoPhraseFile();
    // The table's entries come in addition to the file; #lob is in both.
    ed->FloskelTabelle = {"#gruss=Viele Grüße an $Vorname$.", "#lob=Aus der Tabelle"};
    ed->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ed.get()));
    typeEnter("#gruss");
    EXPECT_EQ(text(), "Viele Grüße an Eva.\n");
    typeEnter("#lob");
    // The file's text wins for #lob: "Aus der Tabelle" does not appear.
    EXPECT_EQ(text(), "Viele Grüße an Eva.\nEva hat sich im Unterricht stets engagiert beteiligt.\n");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(RemarkEditorTest, TheFirstOccurrenceOfTheKeyIsReplaced) {
    open();
    // With AutoErsetzen off the placeholders of an expanded phrase stay as they are.
    ed->AutoErsetzen = false;
    ed->Editor->setPlainText("#ag zuerst, dann ");
    ed->Editor->moveCursor(QTextCursor::End);
    typeEnter("#ag");
    // The first "#ag" in the text, at its start, is replaced, while the one just typed before the
    // caret stays; the line break still goes at the caret.
    EXPECT_EQ(text(), "$Vorname$ nahm mit Erfolg an der Arbeitsgemeinschaft teil. zuerst, dann #ag\n");
}

// Enter where no phrase can be expanded: the text and the caret stay, Enter
// makes its line break there; an unknown key is named in an error box.
TEST_F(RemarkEditorTest, WithoutAPhraseEnterActsAsUsual) {
    struct Case {
        const char* Text;
        int Caret;
        const char* Box;  // empty: no box
    };
    // The key runs from a "#" to the caret, blanks included: in "Note #xy und mehr" caret 8 stands
    // right after "y", so the key looked up is "#xy", and "#lob ist hier" with the caret at its
    // end is taken whole.
    const Case cases[] = {
        {"kein Schlüssel", 4, ""},
        {"kein Schlüssel", 0, ""},
        {"#unbekannt", 10, "Floskel #unbekannt nicht gefunden"},  // "#" at the start of the text
        {"#lob ist hier", 13, "Floskel #lob ist hier nicht gefunden"},
        {"Note #xy und mehr", 8, "Floskel #xy nicht gefunden"},
        {"#", 1, "Floskel # nicht gefunden"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        dialogs.shown.clear();
        const QString before = QString::fromUtf8(c.Text);
        ed->Editor->setPlainText(before);
        setCaret(c.Caret);
        QTest::keyClick(ed->Editor, Qt::Key_Return);
        // In every case the text only gains the line break at the caret, and the caret moves one
        // past it.
        EXPECT_EQ(text(), before.left(c.Caret) + "\n" + before.mid(c.Caret));
        EXPECT_EQ(caret(), c.Caret + 1);
        EXPECT_EQ(dialogs.texts(), *c.Box ? QStringList{QString::fromUtf8(c.Box)} : QStringList());
    }
}

TEST_F(RemarkEditorTest, WithoutThePhraseFileEveryKeyIsUnknown) {
    // The path names a file in an empty fresh folder, so there is no phrase file and nothing is
    // loaded.
    open({}, freshDir() + "/floskeln.txt");
    EXPECT_EQ(ed->Floskeln().Count(), 0);
    typeEnter("#lob");
    EXPECT_EQ(dialogs.texts(), QStringList{"Floskel #lob nicht gefunden"});
    // The typed key stays, and Enter still breaks the line after the box.
    EXPECT_EQ(text(), "#lob\n");
}

TEST_F(RemarkEditorTest, CtrlASelectsTheWholeText) {
    open("Erste Zeile\r\nZweite Zeile");
    // The CRLF of the given text shows as a single line break in the editor.
    EXPECT_EQ(text(), "Erste Zeile\nZweite Zeile");
    setCaret(3);
    QTest::keyClick(ed->Editor, Qt::Key_A, Qt::ControlModifier);
    // QTextCursor reports a line break inside a selection as the paragraph separator, not as "\n".
    EXPECT_EQ(ed->Editor->textCursor().selectedText(), QString("Erste Zeile") + QChar::ParagraphSeparator + "Zweite Zeile");
    // Also from the buttons: the action belongs to the window.
    setCaret(0);
    ed->btnCancel->setFocus();
    QTest::keyClick(ed->btnCancel, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(ed->isVisible());
    // Ctrl+A on a button still selects the editor's whole text and does not close the window: 11 +
    // 1 + 12 = 24 characters.
    EXPECT_EQ(ed->Editor->textCursor().selectedText().size(), QString("Erste Zeile\nZweite Zeile").size());
}

TEST_F(RemarkEditorTest, AnRtfRemarkComesBackAsPlainTextOnOkOnly) {
    const QString rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 $Vorname$ ist flei\\'dfig.\\par Zweite Zeile\\par }";
    // RtfToText gives the reference plain text; the assertion only checks that no RTF control word
    // is left in it.
    const QString plain = RtfToText(rtf);
    ASSERT_FALSE(plain.contains("rtf"));
    open(rtf);
    // The editor shows the plain text with each CRLF turned into a single line break.
    EXPECT_EQ(text(), QString(plain).replace("\r\n", "\n"));
    QTest::mouseClick(ed->btnCancel, Qt::LeftButton);
    EXPECT_EQ(ed->result(), QDialog::Rejected);
    // Cancel leaves Text as the original RTF, not converted.
    EXPECT_EQ(ed->Text, rtf);

    open(rtf);
    // The text ends with its last line: no empty line follows it.
    ed->Editor->moveCursor(QTextCursor::End);
    QTest::keyClick(ed->Editor, Qt::Key_Return);
    QTest::keyClicks(ed->Editor, "Ende");
    QTest::mouseClick(ed->btnOk, Qt::LeftButton);
    EXPECT_EQ(ed->result(), QDialog::Accepted);
    // OK hands back the plain text with the placeholders filled, CRLF line ends and one closing
    // CRLF.
    EXPECT_EQ(ed->Text, "Eva ist fleißig.\r\nZweite Zeile\r\nEnde\r\n");
    EXPECT_EQ(text(), "Eva ist fleißig.\nZweite Zeile\nEnde");
}

TEST_F(RemarkEditorTest, ScreenshotOnTheDemoPhrases) {
    open();
    ed->resize(560, 260);
    typeEnter("#lob");
    typeEnter("#ver");
    typeEnter("#wdh");
    // Each phrase comes out feminine and with the first name filled, one line per Enter.
    EXPECT_EQ(text(), "Eva hat sich im Unterricht stets engagiert beteiligt.\nSie wird in die nächste Klasse versetzt.\n"
                      "Die Schülerin wiederholt die Jahrgangsstufe freiwillig.\n");
    screenshot(*ed, "veltra_editor");
}

// ---------------------------------------------------------------- the command and the database

using TRun = testing_support::TCommandRun;

// Puts "phrases" in front, so every argument list below holds only the options after that word.
TRun phrases(const QStringList& args) { return konf_testing::RunConferenceCommand(QStringList{"phrases"} + args); }

class PhrasesCommandTest : public konf_testing::KonfTest {
protected:
    // Filled once for the whole suite: three phrases of school 300 and one of school 301, which
    // must never appear in 300's export.
    static void SetUpTestSuite() {
        KonfTest::SetUpTestSuite();
        // An empty connection string means there is no database to fill, so nothing is inserted.
        if (hostConn.isEmpty()) return;
        TADOConnection(hostConn).Execute(
            "INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) VALUES "
            "(300, '#lob', '$Vorname$ ist fleißig.'), (300, '#zitat', 'Er sagte: \"ja; gern\"'), "
            "(300, '#ver', '&Er%Sie& wird versetzt.'), (301, '#fremd', 'andere Schule')");
    }
    // The common arguments, database, school 300, format and output path, which single tests
    // extend.
    QStringList base(const QString& format, const QString& out) {
        return {"--db", hostConn, "--school", "300", "--format", format, "--out", out};
    }
};

TEST_F(PhrasesCommandTest, TheSchoolsPhrasesAsTheEditorExportsThem) {
    const QString dir = freshDir();
    TRun r = phrases(base("txt", dir + "/f.txt"));
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // Sorted by key (#lob, #ver, #zitat) whatever the insertion order, and the phrase of school
    // 301 is left out.
    EXPECT_EQ(readFile(dir + "/f.txt"),
              QByteArray("#lob=$Vorname$ ist flei\xdfig.\r\n#ver=&Er%Sie& wird versetzt.\r\n#zitat=Er sagte: \"ja; gern\"\r\n"));
    r = phrases(base("csv", dir + "/f.csv"));
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(readFile(dir + "/f.csv"), QByteArray("Schl\xfcssel;Text\r\n#lob;\"$Vorname$ ist flei\xdfig.\"\r\n"
                                                   "#ver;\"&Er%Sie& wird versetzt.\"\r\n"
                                                   "#zitat;\"Er sagte: \"\"ja; gern\"\"\"\r\n"));

    // A school without phrases: empty files and a hint.
    r = phrases({"--db", hostConn, "--school", "999", "--format", "csv", "--out", dir + "/leer.csv"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, "Hinweis: Die Schule 999 hat keine Floskeln.\n");
    EXPECT_EQ(readFile(dir + "/leer.csv"), QByteArray("Schl\xfcssel;Text\r\n"));

    // The editor on the same phrases writes the same bytes.
    FakeDialogs dialogs;
    // The same rows loaded through TKonferenz and exported with the editor's buttons must match
    // the command's files byte for byte.
    TKonferenz k(hostConn, internConn, tempDir(), konf_testing::kSchule);
    k.InitZareduvad();
    k.LoadFloskeln();
    TfrmEditFloskeln frm;
    frm.SetStrings(k.Floskeln());
    dialogs.answerText(dir + "/editor.txt");
    QTest::mouseClick(frm.btnSave, Qt::LeftButton);
    dialogs.answerText(dir + "/editor.csv");
    QTest::mouseClick(frm.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(readFile(dir + "/editor.txt"), readFile(dir + "/f.txt"));
    EXPECT_EQ(readFile(dir + "/editor.csv"), readFile(dir + "/f.csv"));
}

// Keys are read from their column: a "=" in a key stays in the key, so the
// phrase file refuses it by name and the table holds it whole.
TEST_F(PhrasesCommandTest, AKeyWithAnEqualsSignFromTheDatabaseStaysWhole) {
    // Three keys for school 302: one holding "=", one starting with "=", and a plain key whose
    // text holds "=".
    TADOConnection(hostConn).Execute("INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) VALUES "
                                     "(302, '#a=b', 'Text1'), (302, '=k', 'x=y'), (302, '#c', 'd=e')");
    const QString dir = freshDir();
    const QStringList school{"--db", hostConn, "--school", "302", "--format"};
    TRun r = phrases(school + QStringList{"txt", "--out", dir + "/f.txt"});
    // The txt format refuses the whole school with exit 1 and creates no file, not even a partial
    // one.
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, QString::fromUtf8("Die Floskeln der Schule 302 können nicht gespeichert werden.\n"
                                       "Der Schlüssel der Floskel #a=b enthält \"=\", das in der Floskeldatei Schlüssel und Text trennt.\n"));
    EXPECT_FALSE(QFile::exists(dir + "/f.txt"));
    r = phrases(school + QStringList{"csv", "--out", dir + "/f.csv"});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // The rows come in key order, and the key "=k" gets a leading apostrophe so a spreadsheet does
    // not read it as a formula.
    EXPECT_EQ(readFile(dir + "/f.csv"), QByteArray("Schl\xfcssel;Text\r\n#a=b;Text1\r\n#c;d=e\r\n'=k;x=y\r\n"));
}

TEST(FloskelnAusListe, EntriesAreSplitAfterTheirKnownKeyElseAtTheFirstEqualsSign) {
    TStringList list;
    for (const char* e : {"#a=b=Text1", "=k=x", "#c=d=e", "#neu=Text", "ohne"}) list.Add(QString::fromUtf8(e));
    // The third key is not the one of its entry (the list was changed since): the first "=" counts.
    const QList<TFloskel> got = FloskelnAusListe(list, {"#a=b", "=k", "#x"});
    const QList<QStringList> expected{{"#a=b", "Text1"}, {"=k", "x"}, {"#c", "d=e"}, {"#neu", "Text"}, {"ohne", ""}};
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) EXPECT_EQ((QStringList{got[i].Kuerzel, got[i].Text}), expected[i]) << i;
}

TEST_F(PhrasesCommandTest, AnExistingFileIsReplacedOnlyWhenAsked) {
    const QString out = freshDir() + "/f.txt";
    writeFile(out, "alt");
    TRun r = phrases(base("txt", out));
    // Without --overwrite the command refuses the existing file with exit 1 and leaves "alt" in
    // it.
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, "Die Datei " + out + " besteht bereits; --overwrite ersetzt sie.\n");
    EXPECT_EQ(readFile(out), "alt");
    // base returns a temporary list, and << appends --overwrite to it directly.
    r = phrases(base("txt", out) << "--overwrite");
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_TRUE(readFile(out).startsWith("#lob="));
}

TEST_F(PhrasesCommandTest, WrongCallsAndWrongValues) {
    const QString out = freshDir() + "/f.txt";
    struct Case {
        QStringList Args;
        int Exit;
        QString ErrStart;
    };
    // Exit 2 is a wrong call, shown with the usage; exit 1 is a failure of a well-formed call,
    // such as a school number that is no number or an output path that is a folder.
    const QList<Case> cases = {
        {{"--db", hostConn, "--school", "300", "--out", out}, 2, "Die Option --format fehlt."},
        {base("xls", out), 2, "Unbekanntes Format \"xls\" (txt oder csv)."},
        {base("txt", out) << "--class" << "07a", 2, "Unbekannte Option \"--class\"."},
        {base("txt", out) << "--school" << "301", 2, "Die Option --school ist doppelt angegeben."},
        {{"--db", hostConn, "--school", "x", "--format", "txt", "--out", out}, 1, "Die Schulnummer \"x\" ist keine Zahl."},
        {base("txt", tempDir()), 1, tempDir() + " ist ein Verzeichnis, keine Datei."},
        {{"--db", "Provider=SQLite;Data Source=" + freshDir() + "/fehlt.db", "--school", "300", "--format", "txt", "--out", out},
         1, "Die Floskeln der Schule 300 können nicht gelesen werden.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun r = phrases(c.Args);
        EXPECT_EQ(r.Code, c.Exit);
        EXPECT_TRUE(r.Err.startsWith(c.ErrStart)) << r.Err.toStdString();
        // Only wrong calls print the usage text after the error.
        if (c.Exit == 2) {
            EXPECT_TRUE(r.Err.contains("Aufruf: veltra conference phrases"));
        }
        // No case creates the output file.
        EXPECT_FALSE(QFile::exists(out));
    }
    const TRun help = phrases({"--help"});
    EXPECT_EQ(help.Code, 0);
    // --help writes to stdout only, exits 0 and ends with the exit-code legend.
    EXPECT_TRUE(help.Out.endsWith("Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n"));
    EXPECT_TRUE(help.Err.isEmpty());
}

// The conference's phrase table through the editor: what was changed or added reaches the database.
TEST_F(PhrasesCommandTest, EditedPhrasesReachTheDatabase) {
    QString host, intern;
    // A school of its own, apart from the suite's shared database, so the output below holds only
    // #a, #b and #c.
    konf_testing::CreateSchool(host, intern);
    TADOConnection(host).Execute("INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) VALUES (300, '#a', 'eins'), (300, '#b', 'zwei')");
    FakeDialogs dialogs;
    TKonferenz k(host, intern, tempDir(), konf_testing::kSchule);
    k.InitZareduvad();
    k.LoadFloskeln();
    ModalWatch<TfrmEditFloskeln> watch([&](TfrmEditFloskeln* d) {
        // Clicks the text cell of row 2 (#b) and posts ZWEI, then inserts "c" without "#".
        QTest::mouseClick(d->StringGrid1->viewport(), Qt::LeftButton, {}, d->StringGrid1->CellRect(1, 2).center());
        EXPECT_EQ(d->Edit1->text(), "#b");
        d->Memo1->setPlainText("ZWEI");
        QTest::mouseClick(d->btnPost, Qt::LeftButton);
        QTest::mouseClick(d->btnInsert, Qt::LeftButton);
        d->Edit1->setText("c");
        d->Memo1->setPlainText("drei");
        QTest::mouseClick(d->btnPost, Qt::LeftButton);
        QTest::mouseClick(d->btnExit, Qt::LeftButton);
    });
    // EditFloskeln edits the conference's own list in place; the marks show #b changed and #c new,
    // with "#" added.
    ASSERT_TRUE(EditFloskeln(k.Floskeln()));
    EXPECT_EQ(withMarks(k.Floskeln()), QStringList({"#a=eins/0", "#b=ZWEI/1", "#c=drei/2"}));
    // StoreFloskeln writes the marked entries to the database, and the command then reads them
    // back in key order.
    k.StoreFloskeln();
    const QString out = freshDir() + "/f.txt";
    const TRun r = phrases({"--db", host, "--school", "300", "--format", "txt", "--out", out});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(readFile(out), "#a=eins\r\n#b=ZWEI\r\n#c=drei\r\n");
}

}  // namespace

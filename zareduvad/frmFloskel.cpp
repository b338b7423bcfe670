/*
 * Implements the phrase editor. The grid has a heading row and one row per phrase, with the key in
 * column 0 and the text in column 1, and keeps each row's change mark as the object of its key
 * cell; the edit field and the memo show the selected row. Insert clears them and sets FInserting,
 * Post writes them into a new or the current row, marks it and resorts by key, and Delete empties
 * or removes a row. WriteBack hands the rows with their marks to the caller, while SaveToFilename
 * and the two export buttons write them to files.
 */
#include "frmFloskel.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Guards.h"
#include "GridUtils.h"
#include "KvUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {
// Row 0 holds the headings, so grid row r holds phrase r-1.
constexpr int kKeyCol = 0, kTextCol = 1;
// A grid line between the two columns.
constexpr int kGridLineWidth = 1;
}  // namespace

TfrmEditFloskeln::TfrmEditFloskeln(QWidget* Owner) : QDialog(Owner) {
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QStyle* st = style();
    btnInsert->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    btnDelete->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    btnPost->setIcon(st->standardIcon(QStyle::SP_DialogApplyButton));
    btnSave->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton1->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnExit->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    StringGrid1->SetFixedCols(0);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect | goColSizing);
    // Each row is one text line high plus two pixels, as the grid shows every phrase on one line.
    StringGrid1->SetDefaultRowHeight(StringGrid1->fontMetrics().boundingRect(QStringLiteral("M")).height() + 2);
    StringGrid1->SetCells(kKeyCol, 0, QStringLiteral("Schlüssel"));
    StringGrid1->SetCells(kTextCol, 0, QStringLiteral("Text"));
    StringGrid1->SetColWidths(kKeyCol, 120);

    // Every button handler runs through RunAction.
    connect(btnInsert, &QToolButton::clicked, this, [this] { RunAction([this] { btnInsertClick(); }); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { RunAction([this] { btnDeleteClick(); }); });
    connect(btnPost, &QToolButton::clicked, this, [this] { RunAction([this] { btnPostClick(); }); });
    connect(btnSave, &QToolButton::clicked, this, [this] { RunAction([this] { btnSaveClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunAction([this] { SpeedButton1Click(); }); });
    connect(btnExit, &QToolButton::clicked, this, [this] { RunAction([this] { btnExitClick(); }); });
    // A click and a change of the current row both load the row into the edit fields; a move
    // within the same row does not.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int row, int) { StringGrid1SelectRow(row); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
        if (row != oldRow) StringGrid1SelectRow(row);
    });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
}

void TfrmEditFloskeln::SetStrings(const TStringList& aListe) {
    // The grid is first reset to its heading and one empty data row, so an empty list leaves
    // exactly that.
    StringGrid1->SetRowCount(2);
    StringGrid1->SetCells(kKeyCol, 1, QString());
    StringGrid1->SetCells(kTextCol, 1, QString());
    StringGrid1->SetObjects(kKeyCol, 1, QVariant());
    if (aListe.Count() == 0) {
        ErrorDlg(QStringLiteral("Die Floskeltabelle ist leer"));
        return;
    }
    const QList<TFloskel> floskeln = FloskelnAusListe(aListe);
    StringGrid1->SetRowCount(int(floskeln.size()) + 1);
    for (int i = 0; i < floskeln.size(); ++i) {
        StringGrid1->SetCells(kKeyCol, i + 1, floskeln.at(i).Kuerzel);
        StringGrid1->SetCells(kTextCol, i + 1, floskeln.at(i).Text);
        // Entries read in start unchanged, so only later edits mark them.
        StringGrid1->SetObjects(kKeyCol, i + 1, int(Unveraendert));
    }
    fitTextColumn();
    StringGrid1->SetRow(1);
    StringGrid1SelectRow(1);
}

void TfrmEditFloskeln::SetFilename(const QString& aFilename) {
    FFilename = aFilename;
    // Without an existing file only the name is kept, and the grid stays as it is.
    if (aFilename.isEmpty() || !QFileInfo::exists(aFilename)) return;
    TStringList liste;
    liste.LoadFromFile(aFilename);
    SetStrings(liste);
}

void TfrmEditFloskeln::SetCanModify(bool aValue) {
    FCanModify = aValue;
    // Only the buttons that change the grid or write the phrase file are switched; the csv export
    // and Close stay enabled.
    for (QToolButton* b : {btnInsert, btnSave, btnDelete, btnPost}) b->setEnabled(aValue);
}

QList<TFloskel> TfrmEditFloskeln::Floskeln() const {
    QList<TFloskel> result;
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        result.append({StringGrid1->Cells(kKeyCol, r), StringGrid1->Cells(kTextCol, r)});
    return result;
}

int TfrmEditFloskeln::Aenderung(int ARow) const { return StringGrid1->Objects(kKeyCol, ARow).toInt(); }

void TfrmEditFloskeln::SaveToFilename() {
    SaveFloskelnAlsText(Floskeln(), FFilename);
    FModified = false;
}

void TfrmEditFloskeln::WriteBack(TStringList& aListe) {
    aListe.Clear();
    const QList<TFloskel> floskeln = Floskeln();
    // Entry i lives in grid row i+1, so its mark is read from that row.
    for (int i = 0; i < floskeln.size(); ++i) aListe.AddObject(FloskelEintrag(floskeln.at(i)), Aenderung(i + 1));
    FModified = false;
}

void TfrmEditFloskeln::StringGrid1SelectRow(int ARow) {
    // While a new phrase is being typed, a row change must not overwrite the edit fields; the
    // heading row and rows past the end are ignored.
    if (FInserting || ARow < 1 || ARow >= StringGrid1->RowCount()) return;
    Edit1->setText(StringGrid1->Cells(kKeyCol, ARow));
    Memo1->setPlainText(StringGrid1->Cells(kTextCol, ARow));
}

void TfrmEditFloskeln::Memo1Change() {
    Label3->setText(QStringLiteral("%1 Zeichen").arg(Memo1->toPlainText().size()));
}

void TfrmEditFloskeln::btnInsertClick() {
    Edit1->setText(QStringLiteral("#"));
    Memo1->clear();
    // No row exists until Post; until then FInserting keeps row changes from overwriting the
    // fields.
    FInserting = true;
    Edit1->setFocus();
}

void TfrmEditFloskeln::btnPostClick() {
    int row = StringGrid1->Row();
    if (FInserting) {
        // The new phrase is appended as the last row and sorted into place below.
        StringGrid1->SetRowCount(StringGrid1->RowCount() + 1);
        row = StringGrid1->RowCount() - 1;
        FInserting = false;
        StringGrid1->SetObjects(kKeyCol, row, int(Neu));
    } else {
        // Without a current data row there is nothing to change.
        if (row < 1) return;
        // A phrase not yet stored stays new however often it is corrected.
        if (StringGrid1->Objects(kKeyCol, row).toInt() != int(Neu)) StringGrid1->SetObjects(kKeyCol, row, int(Geaendert));
    }
    // The grid holds one line per phrase; a line break typed in the memo becomes a blank.
    QString text = Memo1->toPlainText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString key = Edit1->text();
    StringGrid1->SetCells(kKeyCol, row, key);
    StringGrid1->SetCells(kTextCol, row, text);
    FModified = true;
    SortStringGrid(StringGrid1, kKeyCol, QLatin1Char('C'));
    // The cursor follows the posted phrase (marked, so never an unchanged twin) to its sorted place.
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        if (StringGrid1->Cells(kKeyCol, r) == key && StringGrid1->Cells(kTextCol, r) == text && Aenderung(r) != Unveraendert) {
            // Blocking the grid's signals keeps currentCellChanged from reloading the edit fields
            // from the row, whose text has its line breaks turned into blanks.
            const QSignalBlocker block(StringGrid1);
            StringGrid1->SetRow(r);
            break;
        }
}

void TfrmEditFloskeln::btnDeleteClick() {
    const int row = StringGrid1->Row();
    if (row < 1 || row >= StringGrid1->RowCount()) return;
    // The first data row is only emptied, so the grid always keeps one data row; its change mark
    // stays as it was.
    if (row == 1) {
        StringGrid1->SetCells(kKeyCol, 1, QString());
        StringGrid1->SetCells(kTextCol, 1, QString());
    } else {
        // The rows below move up together with their change marks.
        StringGrid1->removeRow(row);
        // The cursor keeps its index, or moves to the new last row: with data rows 1 to 4,
        // deleting row 4 leaves row 3 current.
        StringGrid1->SetRow(qMin(row, StringGrid1->RowCount() - 1));
    }
    FModified = true;
    // The edit fields then show the row that is now current.
    StringGrid1SelectRow(StringGrid1->Row());
}

QString TfrmEditFloskeln::askExportFile(const QString& aProposal, const QString& aFilter, const QString& aSuffix) {
    const QString name = AskSaveFileName(QStringLiteral("Floskeln exportieren"), aProposal, aFilter, aSuffix);
    // A cancelled dialog gives an empty name.
    if (name.isEmpty()) return {};
    const QDir folder = QFileInfo(name).absoluteDir();
    if (!folder.exists()) {
        ErrorDlg(QStringLiteral("Der Ordner %1 existiert nicht.").arg(QDir::toNativeSeparators(folder.path())));
        return {};
    }
    return name;
}

void TfrmEditFloskeln::btnSaveClick() {
    const QString name = askExportFile(QStringLiteral("floskeln.txt"),
                                       QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"), QStringLiteral("txt"));
    if (name.isEmpty()) return;
    // SaveToFilename writes to FFilename, so the chosen name is put there for the call and cleared
    // afterwards on either outcome; a successful export also resets FModified.
    FFilename = name;
    try {
        SaveToFilename();
    } catch (const EInOutError& e) {
        FFilename.clear();
        ErrorDlg(QStringLiteral("Die Floskeln konnten nicht als Textdatei gespeichert werden.\n") + e.Message());
        return;
    }
    FFilename.clear();
}

void TfrmEditFloskeln::SpeedButton1Click() {
    const QString name = askExportFile(QStringLiteral("floskeln.csv"),
                                       QStringLiteral("Exceldateien (*.csv);;Alle Dateien (*)"), QStringLiteral("csv"));
    if (name.isEmpty()) return;
    try {
        // The csv export leaves FFilename and FModified as they are.
        SaveFloskelnAlsCsv(Floskeln(), name);
    } catch (const EInOutError& e) {
        ErrorDlg(QStringLiteral("Die Floskeln konnten nicht im csv-Format gespeichert werden.\n") + e.Message());
    }
}

void TfrmEditFloskeln::btnExitClick() {
    // A save is offered only for changes that may be kept and a file to keep them in; otherwise
    // Close accepts at once.
    if (FModified && FCanModify && !FFilename.isEmpty()) {
        switch (Dialogs::instance().MessageDlg(QStringLiteral("Die Daten wurden verändert. Jetzt sichern?"),
                                               TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
        case mrYes:
            try {
                SaveToFilename();
            } catch (const EInOutError& e) {
                // The changes are still only here: the window stays open.
                ErrorDlg(QStringLiteral("Die Floskeln konnten nicht gespeichert werden.\n") + e.Message());
                return;
            }
            break;
        // No closes without writing the file; through EditFloskeln the caller still gets the
        // changes by WriteBack.
        case mrNo: break;
        // Cancel, or a closed message box, keeps the window open.
        default: return;
        }
    }
    accept();
}

void TfrmEditFloskeln::fitTextColumn() {
    // The text column takes what the viewport leaves: a viewport of 600 pixels and a key column of
    // 120 give 479.
    const int width = StringGrid1->viewport()->width() - StringGrid1->ColWidths(kKeyCol) - kGridLineWidth;
    // Before the grid is laid out the width can be zero or less, and the column then keeps its
    // width.
    if (width > 0) StringGrid1->SetColWidths(kTextCol, width);
}

void TfrmEditFloskeln::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The text column is refitted on every resize and again on show, when the viewport's real
    // width is known.
    fitTextColumn();
}

void TfrmEditFloskeln::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    fitTextColumn();
}

bool EditFloskeln(TStringList& aList, bool aCanModify) {
    // The editor lives on the stack, owned by the window active at the call, and is gone when the
    // function returns.
    TfrmEditFloskeln frm(QApplication::activeWindow());
    frm.SetStrings(aList);
    frm.SetCanModify(aCanModify);
    // Any close but OK leaves aList untouched.
    if (frm.exec() != QDialog::Accepted) return false;
    frm.WriteBack(aList);
    return true;
}

#pragma once
// The editor of the school's phrase table: the conference window hands it the
// phrases it read ("key=text"), the user adds, changes and deletes them, and
// gets them back with a change mark per entry in the object slot (0 unchanged,
// 1 changed, 2 new). The phrases can also be written to a phrase file or a
// ";"-separated file. Reading and writing the database stays with the conference.
#include "FloskelExport.h"
#include "StringList.h"
#include "ui_frmFloskel.h"

#include <QDialog>

class TfrmEditFloskeln : public QDialog, public Ui_TfrmEditFloskeln {
    Q_OBJECT
public:
    // Change marks in the object slot of column 0 of each grid row.
    enum TAenderung { Unveraendert = 0, Geaendert = 1, Neu = 2 };

    explicit TfrmEditFloskeln(QWidget* Owner = nullptr);

    // One row per entry, each marked unchanged; an empty list shows an error
    // box and leaves one empty row.
    void SetStrings(const TStringList& aListe);
    // Stores the name; an existing file fills the grid as SetStrings does.
    void SetFilename(const QString& aFilename);
    const QString& Filename() const { return FFilename; }
    void SetCanModify(bool aValue);
    bool CanModify() const { return FCanModify; }
    bool Modified() const { return FModified; }
    bool Inserting() const { return FInserting; }

    // The rows in grid order as phrase-file lines into Filename; raises
    // EInOutError when the file cannot be written (an existing one stays as it was).
    void SaveToFilename();
    // Refills the caller's list from the rows with their change marks.
    void WriteBack(TStringList& aListe);
    // The phrases of the data rows as the grid shows them.
    QList<TFloskel> Floskeln() const;
    int Aenderung(int ARow) const;

    void btnInsertClick();
    void btnPostClick();
    void btnDeleteClick();
    void btnSaveClick();
    void SpeedButton1Click();
    void btnExitClick();
    // A row was chosen in the grid: its key and text go to the edit fields.
    void StringGrid1SelectRow(int ARow);
    void Memo1Change();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void fitTextColumn();
    // The save dialog of both exports; empty when cancelled or the folder is missing.
    QString askExportFile(const QString& aProposal, const QString& aFilter, const QString& aSuffix);

    bool FInserting = false;
    bool FModified = false;
    bool FCanModify = true;
    QString FFilename;
};

// Opens the phrase editor modally over the application's main window with the
// list; closed with OK, the list is rebuilt from the editor with the change
// marks. Returns whether it was closed with OK.
bool EditFloskeln(TStringList& aList, bool aCanModify = true);

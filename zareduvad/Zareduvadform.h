#pragma once
// The conference window: one class in one school-year section as a table of
// pupils by subjects, with the class and section choice, the view commands and
// the settings kept between calls. The data and its loading live in TKonferenz.
#include "Konferenz.h"
#include "ui_Zareduvadform.h"

#include <QDialog>
#include <QPoint>
#include <memory>

class TKonfReport;
class TDrawCommandRegistry;
class TLoadInfo;
class TfrmSchueler;
class TfrmStatistik;

class TfrmZareduvad : public QDialog, public Ui_TfrmZareduvad {
    Q_OBJECT
public:
    // Reads the school, its classes and sections and the user's settings; a
    // connection that cannot be opened is raised to the caller. The overview
    // prints with aDrawCommands, which must outlive the window.
    TfrmZareduvad(QWidget* Owner, const QString& aDBConnStr, const QString& aInternConnStr, const QString& aGroupDir,
                  const QString& aPluginName, const QString& aRegPath, int aSchulnr,
                  const TDrawCommandRegistry& aDrawCommands);
    ~TfrmZareduvad() override;

    TKonferenz& Konferenz() { return *FKonf; }
    const TKonferenz& Konferenz() const { return *FKonf; }
    QString RegBasis() const { return FKonf->RegBasis(); }
    QColor clMarkierung() const;
    void SetclMarkierung(const QColor& aColor);
    bool PunkteStattNoten() const { return FKonf->PunkteStattNoten; }
    void SetPunkteStattNoten(bool aValue);

    void PrepareQueries(const QString& aKlasse, int aJahr, int aAbschnitt) { FKonf->Loader().PrepareQueries(aKlasse, aJahr, aAbschnitt); }
    // False when the user chose "Abbrechen" at the save question: nothing loaded.
    bool LoadKlasse(const QString& aKlasse, int aJahr, int aAbschnitt);
    // Shows the conference table of the last load in the grid.
    void FillGrid();
    int GridZeile(int aSchuelerID) const { return FKonf->GridZeile(aSchuelerID); }
    QString LoadFaecherliste(const QString& aKlasse) const { return FKonf->LoadFaecherliste(aKlasse); }
    void SaveFaecherListe(const QString& aKlasse, const QString& aListe) const { FKonf->SaveFaecherListe(aKlasse, aListe); }
    void RefreshNames();

    void AdjustNameColumn();
    void ApplyViewOptions();
    void SetColumnWidths(int w);
    void ShowKursSpalten();
    void HideEmptyKursSpalten();
    void HideKopfnoten();
    // "Kopfnoten anzeigen": shows or hides the conduct-mark columns and keeps the choice.
    void SetKopfnotenSichtbar(bool aVisible);
    QColor FachFarbe(const QString& aName, const QColor& aDefault) const;
    void SaveSettings();
    void SaveKlassenSettings();

    int CurrentRow() const { return FCurrentRow; }
    int CurrentCol() const { return FCurrentCol; }
    // The hint the grid shows over a column.
    QString ColumnHint(int aCol) const;

    void btnAusfuehrenClick();
    void btnZeichensatzClick();
    void btnFarbenClick();
    void btnSpaltenbreiteClick();
    void btnKursspaltenClick();
    void btnInfoClick();
    void btnSpeichernClick();
    void btnFloskelnClick();
    // "Übersicht als Excel-Datei speichern": the grid as it stands, asked for a file name.
    void btnExcelClick();
    // "Übersicht drucken": the overview of the grid as it is, in the preview.
    void btnDruckenClick();
    // "Formular bearbeiten": the designer, modal, on the overview's report.
    void btnFormularClick();
    TKonfReport& KonfReport() { return *FReport; }
    // The single-pupil window for a row: opened (or brought forward), or only
    // re-filled when it is open; freed when it asks for it or the conference ends.
    void ShowSchuelerWin(int aRow);
    void UpdateSchuelerWin(int aRow);
    void CloseSchuelerWin();
    TfrmSchueler* SchuelerWin() const { return FSchuelerWin.get(); }
    void EditOptions();
    // "Statistik": the statistics window beside the table, opened or brought forward.
    void btnStatistikClick();
    TfrmStatistik* StatistikWin() const { return FStatistikWin.get(); }
    void btnFaecherwahlClick();
    void mnMahnungClick();
    void DataGrid1GetEditText(int c, int r, QString& v);
    void DataGrid1SelectCell(int c, int r, bool& can);
    void DataGrid1EditButtonClick();
    void DataGrid1DrawCell(TkvDataGrid* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    void DataGrid1KeyDown(TkvDataGrid* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void DataGrid1MouseDown(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void DataGrid1MouseMove(TkvDataGrid* Sender, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    // Escape never closes the conference; in a cell's editor it takes back what was typed.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void applyFontSettings();
    void setupColumns();
    bool isGradeColumn(int c) const;
    void gradeDropDownWidths();
    // Ends the entry being typed: checked (with messages when aMessages) and in
    // the table; false when it was refused and its editor stays open.
    bool commitEntry(bool aMessages);
    // "Änderungen in die DB übernehmen?" when the table holds unsaved values;
    // false when the user chose "Abbrechen" or the save left values unsaved
    // (stay: the class and every value are kept).
    bool askToSave();
    // Title and save button after a change of the table.
    void showModified();
    // The class and year boxes show the class that is loaded.
    void showLoadedClass();
    // The class again from the database; what was not saved is dropped.
    void reloadDiscarding();
    // The narrowest a column may be: its heading's shortest word.
    int minColumnWidth(int c) const;
    // A column's width, never below minColumnWidth; -1 hides it.
    void setColumnWidth(int c, int w);
    // The cell's menu (warning mark) at a point of the screen.
    void openCellMenu(const QPoint& aGlobal);
    // Column widths after a rebuild: every column visible at its width, conduct
    // marks as the user chose.
    void restoreColumnLayout();
    // The grade list in every grade column (learning areas keep the grade scale)
    // and in the pupil window.
    void handOutGradeLists();
    // Saves the table: what failed comes in one message, a conflict offers to
    // reload the class, a complete save is confirmed briefly. False when
    // something was not saved.
    bool saveTable();
public:
    // The confirmation of the last complete save ("Gespeichert: …"), empty after a failed one.
    QString LastSaveSummary() const { return FLastSaveSummary; }
private:
    QString FLastSaveSummary;
    void drawTwoLines(const QRect& r, const QString& s, bool heading);
    // A remark: word-wrapped on the cell's lines, cut with "…".
    void drawWrapped(const QRect& r, const QString& s);
    void storePlacement() const;
    void restorePlacement();

    std::unique_ptr<TKonferenz> FKonf;
    std::unique_ptr<TKonfReport> FReport;
    std::unique_ptr<TLoadInfo> FLoadInfo;
    std::unique_ptr<TfrmSchueler> FSchuelerWin;
    std::unique_ptr<TfrmStatistik> FStatistikWin;
    int FMouseCol = -1;
    int FCurrentRow = 1;
    int FCurrentCol = 1;
    QPoint FMenuPos;
    QIcon FSaveIcon;
    bool FModifiedCheckQueued = false;
    bool FShown = false;
};

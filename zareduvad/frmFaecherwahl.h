#pragma once
// The subject choice: a matrix of the school's classes (columns) by its
// subjects (rows) with a check box per cell, in which the user chooses which
// subjects the conference table shows for each class. The choice is the
// class's subject filter ("#D#E#M#"), stored per class by the conference.
#include "ui_frmFaecherwahl.h"

#include <QDialog>

class QMenu;
class TKonferenz;

class TfrmCheckGrid : public QDialog, public Ui_TfrmCheckGrid {
    Q_OBJECT
public:
    // Reads the classes and subjects from the conference's data module and
    // each class's stored list (FillChoice).
    explicit TfrmCheckGrid(TKonferenz& aKonf, QWidget* Owner = nullptr);

    QMenu* PopupActionBar1 = nullptr;

    void FillChoice();
    // Stores the list of every class column; a failure is raised with the class
    // it concerns, and the lists stored before it stay stored.
    void SaveChoice();
    // "1" and "0" swap; any other content stays as it is.
    void ToggleCell(int ACol, int ARow);
    void ToggleColumn(int ACol);
    void ToggleRow(int ARow);
    // "#" followed by the abbreviation and "#" of every row of the column marked "1".
    QString FaecherListe(int ACol) const;
    // The data cells of the grid's current selection (range or current cell).
    QRect Selection() const;
    // Writes aValue into every cell of the selection ("Wählen": "1", "Abwählen": "0").
    void SetSelection(const QString& aValue);

    void btnOkClick();
    void mdWahlClick() { SetSelection(QStringLiteral("1")); }
    void mnAbwahlClick() { SetSelection(QStringLiteral("0")); }
    void StringGrid1DrawCell(TkvDataGrid* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    void StringGrid1MouseDown(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void StringGrid1MouseUp(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

private:
    bool isDataCell(int ACol, int ARow) const;

    TKonferenz& FKonf;
};

// Shows the subject choice modally, without owner, for the conference's school;
// true when it was closed with OK (the lists are then stored and the
// conference table needs rebuilding).
bool ShowFaecherwahl(TKonferenz& aKonf);

#pragma once
// Page 1 of the single-pupil window as a model: the results of the pupil's
// section as the window shows them, editable where the conference itself takes
// an entry (grade, absences; the current section only), checked by the
// conference's rules with their messages. What was changed here goes back into
// the conference's table and, at once, through the conference's save.
#include "KonfSaver.h"
#include "KonfTable.h"

#include <QAbstractTableModel>

class TEinzelSchueler;
class TKonferenz;

class TSchuelerAbschnittModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int NoteCol = 3, FehlCol = 4, UFehlCol = 5;

    TSchuelerAbschnittModel(TEinzelSchueler& aDaten, TKonferenz& aKonf);

    // Page 1 was read anew (another pupil or section): shown in the conference's
    // display, and nothing counts as changed.
    void Reload();
    // The conference switched between grades and points: grades typed here follow.
    void ConvertDisplay(bool aToPoints);

    // Whether a text may enter a cell; refusals are told when aMessages.
    bool Check(int aCol, int aRow, const QString& aText, bool aMessages) const;
    // Whether a value of the page differs from what was read.
    bool Changed() const;
    // The changed values into the conference's table and the database, in one
    // save over the values that were read. Afterwards what the database holds
    // counts as read; what it did not take stays changed here. A result without
    // anything to write is complete.
    TKonfSaveResult HandBack();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    // The pupil's row of the conference table, 0 when it is not shown there.
    int konfRow() const;
    // The conference column of the grade of the result in page row aRow; -1 when the table has none.
    int konfGradeCol(int aRow) const;
    bool editable(int aCol, int aRow) const;
    // Page 1 read from the database in the conference's display; the page's
    // own texts are replaced when aKeepTyped is false.
    void read(bool aKeepTyped);

    TEinzelSchueler& FDaten;
    TKonferenz& FKonf;
    TKonfTable FRead;
};

#pragma once
// The conference table as the one store of the conference: the table of texts
// and record keys, readable and changeable only through this model, so that the
// grid, the pupil window, the statistics and every writer see the same cells and
// are told of every change. Which cell takes an entry, what an entry leaves in
// the cell and how a cell looks are the conference's rules; the model asks them.
#include "KonfTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QRect>

class TKonferenz;

class TKonfModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TRole {
        // The cell's record key: a result, a section, a pupil; 0 where there is none.
        TagRole = Qt::UserRole,
        // A grade cell with a result but without a grade, while missing grades are marked.
        MissingRole,
    };
    // The looks a cell can take, shared by the window and the Excel export.
    static inline const QColor kTinted = QColor(0xC0, 0xDC, 0xC0);  // every other subject
    static inline const QColor kNoResult = QColor(0x80, 0x80, 0x80);  // a subject the pupil does not take
    static inline const QColor kDeficit = QColor(0xFF, 0x00, 0x00);

    explicit TKonfModel(TKonferenz& aKonf);

    const TKonfTable& Table() const { return FTable; }

    // A whole new table (a load): the views read it once, when the rebuild ends.
    class TRebuild {
    public:
        ~TRebuild();
        TRebuild(const TRebuild&) = delete;
        TRebuild& operator=(const TRebuild&) = delete;
        TKonfCell& Cell(int col, int row) { return FModel.FTable.Cell(col, row); }

    private:
        friend class TKonfModel;
        TRebuild(TKonfModel& model, int cols, int rows);
        TKonfModel& FModel;
    };
    TRebuild Rebuild(int aCols, int aRows);

    // Many cells changed at once (a display switch): the views are told once, at
    // the end of the outermost batch, of the rectangle that holds every change.
    class TBatch {
    public:
        explicit TBatch(TKonfModel& model);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TKonfModel& FModel;
    };

    // One cell changed; outside a cell the call does nothing.
    void SetText(int aCol, int aRow, const QString& aText);
    void SetTag(int aCol, int aRow, int aTag);
    void SetCell(int aCol, int aRow, const TKonfCell& aCell);
    // Something the looks depend on changed (a setting, the display): views redraw.
    void LooksChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An entry: the conference's rules decide what the cell keeps.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void changed(int aCol, int aRow);
    TKonferenz& FKonf;
    TKonfTable FTable;
    int FBatch = 0;
    QRect FDirty;
};

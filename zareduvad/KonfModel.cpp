/*
 * Keeps the conference table and serves it to Qt views, turning every cell change into a
 * dataChanged signal. Writes go through SetText and SetTag, which ignore cells outside the table
 * and values that did not change. Inside a TBatch, changes only widen a dirty rectangle, which is
 * announced once when the outermost batch ends. A TRebuild wraps a whole reload between
 * beginResetModel and endResetModel. The conference's rules decide looks, edit permission and what
 * an entry leaves in a cell, so setData passes text entries on to them instead of storing them.
 */
#include "KonfModel.h"

#include "Konferenz.h"

TKonfModel::TKonfModel(TKonferenz& aKonf) : FKonf(aKonf) {}

// The reset begins before the resize, so views never read the table while its size changes; it
// ends only when the TRebuild is destroyed.
TKonfModel::TRebuild::TRebuild(TKonfModel& model, int cols, int rows) : FModel(model) {
    FModel.beginResetModel();
    FModel.FTable.Resize(cols, rows);
}

TKonfModel::TRebuild::~TRebuild() { FModel.endResetModel(); }

// TRebuild cannot be copied, so this return relies on guaranteed copy elision: only one object,
// and so only one endResetModel, results.
TKonfModel::TRebuild TKonfModel::Rebuild(int aCols, int aRows) { return TRebuild(*this, aCols, aRows); }

TKonfModel::TBatch::TBatch(TKonfModel& model) : FModel(model) { ++FModel.FBatch; }

TKonfModel::TBatch::~TBatch() {
    // Nested batches only count down; the outermost one emits, and only if a change was recorded.
    // The rectangle is cleared before the emit, so a slot that writes again starts a new one.
    if (--FModel.FBatch > 0 || FModel.FDirty.isNull()) return;
    const QRect dirty = FModel.FDirty;
    FModel.FDirty = QRect();
    emit FModel.dataChanged(FModel.index(dirty.top(), dirty.left()), FModel.index(dirty.bottom(), dirty.right()));
}

void TKonfModel::changed(int aCol, int aRow) {
    if (FBatch > 0) {
        // Changes at (col 2, row 3) and (col 5, row 1) unite to columns 2 to 5 and rows 1 to 3, so
        // unchanged cells inside that rectangle are reported too.
        FDirty |= QRect(aCol, aRow, 1, 1);
        return;
    }
    const QModelIndex i = index(aRow, aCol);
    emit dataChanged(i, i);
}

void TKonfModel::SetText(int aCol, int aRow, const QString& aText) {
    if (!FTable.Contains(aCol, aRow)) return;
    QString& text = FTable.Cell(aCol, aRow).Text;
    if (text == aText) return;
    text = aText;
    changed(aCol, aRow);
}

void TKonfModel::SetTag(int aCol, int aRow, int aTag) {
    if (!FTable.Contains(aCol, aRow)) return;
    int& tag = FTable.Cell(aCol, aRow).Tag;
    if (tag == aTag) return;
    tag = aTag;
    changed(aCol, aRow);
}

void TKonfModel::SetCell(int aCol, int aRow, const TKonfCell& aCell) {
    // A change of both text and tag gives one signal instead of two.
    const TBatch batch(*this);
    SetText(aCol, aRow, aCell.Text);
    SetTag(aCol, aRow, aCell.Tag);
}

void TKonfModel::LooksChanged() {
    if (FTable.RowCount() == 0 || FTable.ColCount() == 0) return;
    emit dataChanged(index(0, 0), index(FTable.RowCount() - 1, FTable.ColCount() - 1),
                     {Qt::BackgroundRole, Qt::ForegroundRole, MissingRole});
}

int TKonfModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FTable.RowCount(); }

int TKonfModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FTable.ColCount(); }

QVariant TKonfModel::data(const QModelIndex& index, int role) const {
    const int c = index.column(), r = index.row();
    if (!index.isValid() || !FTable.Contains(c, r)) return {};
    const TKonfCell& cell = FTable.Cell(c, r);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return cell.Text;
    case TagRole: return cell.Tag;
    default: break;
    }
    // Only grade cells of pupils have a look of their own.
    if (r < 1 || !FKonf.Rules().IsGradeColumn(c)) return {};
    switch (role) {
    case Qt::BackgroundRole:
        // Tag 0 means no result record, so such a cell is greyed and is never shown as a deficit
        // or as missing.
        if (cell.Tag == 0) return kNoResult;
        if (FKonf.Settings.SpaltenFaerben && TKonfColumns::IsTinted(c)) return kTinted;
        return {};
    case Qt::ForegroundRole:
        if (cell.Tag == 0) return {};
        return FKonf.Rules().IsDeficitText(cell.Text, c) ? QVariant(kDeficit) : QVariant();
    case MissingRole: return cell.Tag != 0 && FKonf.Settings.FehlendeNoten && cell.Text.isEmpty();
    default: return {};
    }
}

Qt::ItemFlags TKonfModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A past section is shown, not edited: its results can never be saved.
    const bool current = FKonf.Jahr() == FKonf.AktJahr() && FKonf.Abschnitt() == FKonf.AktAbschnitt();
    if (current && FKonf.Rules().CellEditable(index.column(), index.row())) f |= Qt::ItemIsEditable;
    return f;
}

bool TKonfModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int c = index.column(), r = index.row();
    if (!index.isValid() || !FTable.Contains(c, r)) return false;
    if (role == TagRole) {
        SetTag(c, r, value.toInt());
        return true;
    }
    if (role != Qt::EditRole && role != Qt::DisplayRole) return false;
    // The text is not stored here; the rules decide what reaches the cell, and the call reports
    // success whatever they decide.
    FKonf.Rules().TextChanged(c, r, value.toString());
    return true;
}

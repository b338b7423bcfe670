/*
 * Implements the grid's column model. Each TColumn stores its values together with a bit set,
 * FAssignedValues, that records which values were set explicitly. A getter returns the stored
 * value only when its bit is set, otherwise a default taken from the grid, or from the application
 * when there is none, at the time of the call. Setters set the bit and call Changed, which
 * forwards to the collection's Update unless the column's own counter is raised. The collection
 * batches calls with BeginUpdate and EndUpdate, then repaints one column's strip or the whole
 * viewport. TColumnTitle keeps its bits in the owning column's FAssignedValues.
 */
#include "DataGridColumns.h"

#include "DataGridkv.h"
#include "Exceptions.h"

#include <QApplication>

// ---------------------------------------------------------------------------
// TColumnTitle

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column) {}

TAlignment TColumnTitle::Alignment() const {
    // The title's assigned bits live in the owning column, so an assigned title value is part of
    // what the column's Assign and RestoreDefaults handle.
    return FColumn->FAssignedValues & cvTitleAlignment ? FAlignment : DefaultAlignment();
}

void TColumnTitle::SetAlignment(TAlignment value) {
    FAlignment = value;
    FColumn->FAssignedValues |= cvTitleAlignment;
    FColumn->Changed();
}

QString TColumnTitle::Caption() const {
    return FColumn->FAssignedValues & cvTitleCaption ? FCaption : DefaultCaption();
}

void TColumnTitle::SetCaption(const QString& value) {
    FCaption = value;
    FColumn->FAssignedValues |= cvTitleCaption;
    FColumn->Changed();
}

QFont TColumnTitle::Font() const {
    return FColumn->FAssignedValues & cvTitleFont ? FFont : DefaultFont();
}

void TColumnTitle::SetFont(const QFont& value) {
    FFont = value;
    FColumn->FAssignedValues |= cvTitleFont;
    FColumn->Changed();
}

QColor TColumnTitle::DefaultColor() const {
    // Without a grid the title falls back to the application palette's button colour.
    if (TkvDataGrid* g = FColumn->Grid()) return g->FixedColor();
    return QApplication::palette().color(QPalette::Button);
}

QFont TColumnTitle::DefaultFont() const {
    if (TkvDataGrid* g = FColumn->Grid()) return g->font();
    // Without a grid the title follows the column's font, assigned or default.
    return FColumn->Font();
}

void TColumnTitle::Assign(const TColumnTitle& source) {
    // Only values assigned in the source are set here; values the source leaves unassigned keep
    // whatever this title has.
    const TColumnValues src = source.FColumn->FAssignedValues;
    if (src & cvTitleAlignment) SetAlignment(source.FAlignment);
    if (src & cvTitleCaption) SetCaption(source.FCaption);
    if (src & cvTitleFont) SetFont(source.FFont);
}

void TColumnTitle::RestoreDefaults() {
    // This does not call Changed; TColumn::RestoreDefaults, which calls it, notifies afterwards.
    FColumn->FAssignedValues &= ~(cvTitleAlignment | cvTitleCaption | cvTitleFont | cvTitleColor);
    FAlignment = taLeftJustify;
    FCaption.clear();
    FFont = DefaultFont();
}

// ---------------------------------------------------------------------------
// TColumn

TColumn::TColumn(TDataGridColumns* collection) : FCollection(collection) {
    // During construction the virtual call resolves to TColumn::CreateTitle.
    FTitle.reset(CreateTitle());
    FFont = DefaultFont();
}

TColumn::~TColumn() = default;

TkvDataGrid* TColumn::Grid() const { return FCollection ? FCollection->Grid() : nullptr; }

// A linear search; -1 without a collection or when the column is not in it.
int TColumn::Index() const {
    if (!FCollection) return -1;
    for (int i = 0; i < FCollection->Count(); ++i)
        if (FCollection->GetColumn(i) == this) return i;
    return -1;
}

void TColumn::Changed() {
    // While RestoreDefaults or Assign has raised FUpdateCount, the setters they call stay silent
    // and a single Changed follows at the end.
    if (FUpdateCount == 0 && FCollection) FCollection->Update(this);
}

void TColumn::SetEditMask(const QString& value) { FEditMask = value; Changed(); }
// A negative length is clamped to 0.
void TColumn::SetMaxLength(int value) { FMaxLength = qMax(0, value); Changed(); }
void TColumn::SetLimitToList(bool value) { FLimitToList = value; Changed(); }

TAlignment TColumn::Alignment() const { return FAssignedValues & cvAlignment ? FAlignment : DefaultAlignment(); }

void TColumn::SetAlignment(TAlignment value) {
    FAlignment = value;
    FAssignedValues |= cvAlignment;
    Changed();
}

void TColumn::SetButtonStyle(TColumnButtonStyle value) { FButtonStyle = value; Changed(); }

void TColumn::SetFormat(TColumnFormat value) {
    // Setting the same format keeps the display mask; any real change clears it.
    if (FFormat == value) return;
    FFormat = value;
    FDisplayMask.clear();
    Changed();
}

QColor TColumn::Color() const { return FAssignedValues & cvColor ? FColor : DefaultColor(); }

void TColumn::SetColor(const QColor& value) {
    FColor = value;
    FAssignedValues |= cvColor;
    Changed();
}

void TColumn::SetDropDownRows(unsigned value) { FDropDownRows = value; Changed(); }

QFont TColumn::Font() const { return FAssignedValues & cvFont ? FFont : DefaultFont(); }

void TColumn::SetFont(const QFont& value) {
    FFont = value;
    FAssignedValues |= cvFont;
    Changed();
}

QColor TColumn::FontColor() const {
    // The stored colour counts only while a font is assigned; otherwise the grid's text colour is
    // used, or the application's without a grid.
    if ((FAssignedValues & cvFont) && FFontColor.isValid()) return FFontColor;
    if (TkvDataGrid* g = Grid()) return g->palette().color(QPalette::Text);
    return QApplication::palette().color(QPalette::Text);
}

void TColumn::SetFontColor(const QColor& value) {
    // A font colour is part of the font, so the current default font is fixed as the assigned
    // font, and Font() keeps returning the same face.
    if (!(FAssignedValues & cvFont)) FFont = DefaultFont();
    FFontColor = value;
    FAssignedValues |= cvFont;
    Changed();
}

QStringList& TColumn::PickList() {
    // Created on first use, so reading an absent list through this call makes HasPickList true.
    if (!FPickList) FPickList = std::make_unique<QStringList>();
    return *FPickList;
}

void TColumn::SetPickList(const QStringList& value) {
    PickList() = value;
    Changed();
}

void TColumn::SetPopupMenu(QMenu* value) { FPopupMenu = value; }

bool TColumn::ReadOnly() const { return FAssignedValues & cvReadOnly ? FReadOnly : DefaultReadOnly(); }

void TColumn::SetReadOnly(bool value) {
    FReadOnly = value;
    FAssignedValues |= cvReadOnly;
    Changed();
}

void TColumn::SetDisplayMask(const QString& value) { FDisplayMask = value; Changed(); }
void TColumn::SetDropdownWidth(int value) { FDropdownWidth = qMax(0, value); }

QColor TColumn::DefaultColor() const {
    if (TkvDataGrid* g = Grid()) return g->Color();
    return QApplication::palette().color(QPalette::Base);
}

QFont TColumn::DefaultFont() const {
    if (TkvDataGrid* g = Grid()) return g->font();
    return QApplication::font();
}

bool TColumn::DefaultReadOnly() const {
    // Without goEditing in the grid's options, every column defaults to read-only.
    if (TkvDataGrid* g = Grid()) return !(g->Options() & goEditing);
    return false;
}

int TColumn::DefaultWidth() const {
    if (TkvDataGrid* g = Grid()) return g->DefaultColWidth();
    return 64;
}

// Assigned values equal to the default are not stored; for example, an assigned taLeftJustify is
// not written and reads back unassigned, following the default again.
bool TColumn::IsAlignmentStored() const { return (FAssignedValues & cvAlignment) && FAlignment != DefaultAlignment(); }
bool TColumn::IsColorStored() const { return (FAssignedValues & cvColor) && FColor != DefaultColor(); }
bool TColumn::IsReadOnlyStored() const { return (FAssignedValues & cvReadOnly) && FReadOnly != DefaultReadOnly(); }

void TColumn::RestoreDefaults() {
    // The counter silences the steps below, so a single Changed follows at the end.
    ++FUpdateCount;
    FTitle->RestoreDefaults();
    // Clears every bit, including the title's, which were already cleared above. The mask, length,
    // list limit, format, display mask, drop-down rows, drop-down width and popup menu are not
    // reset.
    FAssignedValues = 0;
    FFont = DefaultFont();
    FFontColor = QColor();
    FPickList.reset();
    FButtonStyle = cbsAuto;
    --FUpdateCount;
    Changed();
}

void TColumn::Assign(const TColumn& source) {
    // Without this check, RestoreDefaults would wipe the source before anything is copied.
    if (&source == this) return;
    ++FUpdateCount;
    // Values the source leaves unassigned become unassigned here too. The Changed inside
    // RestoreDefaults is silenced, because the counter is still 1 when it runs.
    RestoreDefaults();
    const TColumnValues src = source.FAssignedValues;
    if (src & cvColor) SetColor(source.FColor);
    if (src & cvFont) {
        SetFont(source.FFont);
        FFontColor = source.FFontColor;
    }
    if (src & cvAlignment) SetAlignment(source.FAlignment);
    if (src & cvReadOnly) SetReadOnly(source.FReadOnly);
    FTitle->Assign(*source.FTitle);
    // The editing settings (mask, length, list limit, format, display mask, drop-down width) are
    // not copied; LoadFromStream copies them separately.
    FDropDownRows = source.FDropDownRows;
    FButtonStyle = source.FButtonStyle;
    // After RestoreDefaults there is no list, so the copy keeps a list only if the source has one.
    if (source.FPickList) PickList() = *source.FPickList;
    FPopupMenu = source.FPopupMenu;
    --FUpdateCount;
    Changed();
}

// ---------------------------------------------------------------------------
// TDataGridColumns

TDataGridColumns::TDataGridColumns(TkvDataGrid* grid) : FGrid(grid) {}

TDataGridColumns::~TDataGridColumns() = default;

TColumn* TDataGridColumns::Add() {
    FItems.push_back(std::make_unique<TColumn>(this));
    TColumn* column = FItems.back().get();
    // The grid's column count grows first; FInternalCol then records the position at creation,
    // which GetColIndex maps back after moves.
    if (FGrid) FGrid->SetColCountGuarded(Count());
    column->FInternalCol = Count() - 1;
    Update(nullptr);
    return column;
}

TColumn* TDataGridColumns::GetColumn(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
    return FItems[size_t(index)].get();
}

int TDataGridColumns::GetColIndex(int aIntCol) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->FInternalCol == aIntCol) return i;
    return -1;
}

void TDataGridColumns::RestoreDefaults() {
    BeginUpdate();
    for (auto& c : FItems) c->RestoreDefaults();
    EndUpdate();
}

void TDataGridColumns::Assign(const TDataGridColumns& source) {
    if (&source == this) return;
    BeginUpdate();
    // Reuse the columns that exist so the grid keeps the cells of those columns.
    while (Count() > source.Count()) Delete(Count() - 1);
    while (Count() < source.Count()) Add();
    // The positions are renumbered, so after Assign each column's FInternalCol equals its index.
    for (int i = 0; i < Count(); ++i) {
        FItems[size_t(i)]->Assign(*source.FItems[size_t(i)]);
        FItems[size_t(i)]->FInternalCol = i;
    }
    EndUpdate();
}

void TDataGridColumns::Delete(int index) {
    GetColumn(index);  // range check
    // Erasing destroys the column; any TColumn pointer to it no longer refers to a live object.
    FItems.erase(FItems.begin() + index);
    if (FGrid) FGrid->RemoveColumnGuarded(index);
    Update(nullptr);
}

void TDataGridColumns::Clear() {
    BeginUpdate();
    while (Count() > 0) Delete(Count() - 1);
    EndUpdate();
}

void TDataGridColumns::Move(int fromIndex, int toIndex) {
    // Both indexes must be valid. toIndex is the position after removal: with A B C, Move(0, 2)
    // gives B C A, and GetColIndex(0) then returns 2.
    GetColumn(fromIndex);
    GetColumn(toIndex);
    auto item = std::move(FItems[size_t(fromIndex)]);
    FItems.erase(FItems.begin() + fromIndex);
    FItems.insert(FItems.begin() + toIndex, std::move(item));
    Update(nullptr);
}

void TDataGridColumns::EndUpdate() {
    // Extra calls at zero do nothing. Only the outermost EndUpdate repaints, and only if an Update
    // arrived in the meantime.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPendingUpdate) {
        FPendingUpdate = false;
        Update(nullptr);
    }
}

void TDataGridColumns::Update(TColumn* column) {
    if (FUpdateCount > 0) {
        FPendingUpdate = true;
        return;
    }
    // A missing grid or one being destroyed gets no repaint.
    if (!FGrid || FGrid->FDestroying) return;
    if (column) {
        // A column not in the collection, or outside the grid's columns, falls through to a
        // repaint of the whole viewport.
        const int c = column->Index();
        if (c >= 0 && c < FGrid->columnCount()) {
            FGrid->viewport()->update(QRect(FGrid->columnViewportPosition(c), 0, FGrid->columnWidth(c),
                                            FGrid->viewport()->height()));
            FGrid->InvalidateEditor();
            return;
        }
    }
    FGrid->viewport()->update();
    FGrid->InvalidateEditor();
}

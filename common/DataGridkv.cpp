/*
 * Provides a spreadsheet-like grid on QTableWidget, with fixed rows and columns, per-column
 * settings and an in-place line editor that can carry a pick list or an ellipsis button. Column
 * settings live in TColumn objects whose FAssignedValues bits decide whether a stored value or the
 * grid's default applies. The collection is kept at the view's column count, and FLayoutLock stops
 * each side from echoing the other's change. Cells are painted through the delegate into
 * PaintCell, DrawCell and WriteCellText, which share FCanvas. Typing writes to the cell at once;
 * conversion and OnUserChanged run when the cell is left.
 */
#include "DataGridkv.h"

#include "DebugOutput.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "GridConversions.h"
#include "Guards.h"
#include "SafeFile.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextOption>

using namespace gridconv;

// ---------------------------------------------------------------------------
// TGridCanvas

void TGridCanvas::FillRect(const QRect& r) const {
    // This does nothing without a painter or with an invalid brush. DrawCell clears the brush to
    // QColor() so that a background picture stays visible.
    if (Painter && Brush.isValid()) Painter->fillRect(r, Brush);
}

// Fills the rect, then draws the text with (x, y) as its top-left corner, so the baseline sits at
// y plus the ascent. The save/restore pair keeps the clip, font and pen from leaking into later
// cells.
void TGridCanvas::TextRect(const QRect& r, int x, int y, const QString& s) const {
    if (!Painter) return;
    FillRect(r);
    Painter->save();
    Painter->setClipRect(r, Qt::IntersectClip);
    Painter->setFont(Font);
    Painter->setPen(FontColor);
    const QFontMetrics fm(Font);
    Painter->drawText(x, y + fm.ascent(), s);
    Painter->restore();
}

int TGridCanvas::TextWidth(const QString& s) const { return QFontMetrics(Font).horizontalAdvance(s); }
int TGridCanvas::TextHeight(const QString& s) const { return QFontMetrics(Font).boundingRect(s).height(); }

// ---------------------------------------------------------------------------
// TColumnTitle

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column) {}

// The stored title value counts only while its bit is set in the owning column's FAssignedValues.
// Otherwise the default is used, so an unset title follows later changes to the grid or column.
TAlignment TColumnTitle::Alignment() const {
    return FColumn->FAssignedValues & cvTitleAlignment ? FAlignment : DefaultAlignment();
}

void TColumnTitle::SetAlignment(TAlignment value) {
    // Setting a value marks it as assigned and asks the column to repaint through Changed.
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

// The title colour falls back to the grid's fixed colour. Outside a grid it is the application's
// button colour.
QColor TColumnTitle::DefaultColor() const {
    if (TkvDataGrid* g = FColumn->Grid()) return g->FixedColor();
    return QApplication::palette().color(QPalette::Button);
}

// Inside a grid the title font is the grid's font. Outside one it is the column's own font.
QFont TColumnTitle::DefaultFont() const {
    if (TkvDataGrid* g = FColumn->Grid()) return g->font();
    return FColumn->Font();
}

// Only the values the source has assigned are copied, and through the setters, so the bits are set
// here too. Unassigned values keep following the defaults.
void TColumnTitle::Assign(const TColumnTitle& source) {
    const TColumnValues src = source.FColumn->FAssignedValues;
    if (src & cvTitleAlignment) SetAlignment(source.FAlignment);
    if (src & cvTitleCaption) SetCaption(source.FCaption);
    if (src & cvTitleFont) SetFont(source.FFont);
}

// Clears all four title bits, including cvTitleColor, without calling Changed.
// TColumn::RestoreDefaults calls this under its own update count and repaints once at its end.
void TColumnTitle::RestoreDefaults() {
    FColumn->FAssignedValues &= ~(cvTitleAlignment | cvTitleCaption | cvTitleFont | cvTitleColor);
    FAlignment = taLeftJustify;
    FCaption.clear();
    FFont = DefaultFont();
}

// ---------------------------------------------------------------------------
// TColumn

TColumn::TColumn(TDataGridColumns* collection) : FCollection(collection) {
    // The title comes from CreateTitle, which a derived column can replace. The font starts as the
    // default known at construction.
    FTitle.reset(CreateTitle());
    FFont = DefaultFont();
}

TColumn::~TColumn() = default;

TkvDataGrid* TColumn::Grid() const { return FCollection ? FCollection->Grid() : nullptr; }

// Returns the column's current place in the collection by a linear search, so it follows Move. It
// returns -1 when the column has no collection.
int TColumn::Index() const {
    if (!FCollection) return -1;
    for (int i = 0; i < FCollection->Count(); ++i)
        if (FCollection->GetColumn(i) == this) return i;
    return -1;
}

void TColumn::Changed() {
    // Repaints are held back while FUpdateCount is above zero, so Assign and RestoreDefaults
    // report once at their end.
    if (FUpdateCount == 0 && FCollection) FCollection->Update(this);
}

void TColumn::SetEditMask(const QString& value) { FEditMask = value; Changed(); }
// Negative lengths become 0, which UpdateContents treats as no limit.
void TColumn::SetMaxLength(int value) { FMaxLength = qMax(0, value); Changed(); }
void TColumn::SetLimitToList(bool value) { FLimitToList = value; Changed(); }

TAlignment TColumn::Alignment() const { return FAssignedValues & cvAlignment ? FAlignment : DefaultAlignment(); }

void TColumn::SetAlignment(TAlignment value) {
    FAlignment = value;
    FAssignedValues |= cvAlignment;
    Changed();
}

void TColumn::SetButtonStyle(TColumnButtonStyle value) { FButtonStyle = value; Changed(); }

// Setting the same format keeps the display mask. A new format drops it, because a mask written
// for one format does not fit another.
void TColumn::SetFormat(TColumnFormat value) {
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

// The own font colour counts only when cvFont is set and the colour is valid. Otherwise the grid's
// text colour is used, or the application's outside a grid.
QColor TColumn::FontColor() const {
    if ((FAssignedValues & cvFont) && FFontColor.isValid()) return FFontColor;
    if (TkvDataGrid* g = Grid()) return g->palette().color(QPalette::Text);
    return QApplication::palette().color(QPalette::Text);
}

// The font and its colour share the cvFont bit. An unassigned font is therefore fixed to the
// current default before the bit is set, so the font that then counts as assigned is a real one.
void TColumn::SetFontColor(const QColor& value) {
    if (!(FAssignedValues & cvFont)) FFont = DefaultFont();
    FFontColor = value;
    FAssignedValues |= cvFont;
    Changed();
}

// The pick list is created on first access. FPickList stays null until then, and SaveToStream and
// Assign test for that null to leave the list out.
QStringList& TColumn::PickList() {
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
// There is no Changed call here; the width is only read when the list drops down.
void TColumn::SetDropdownWidth(int value) { FDropdownWidth = qMax(0, value); }

QColor TColumn::DefaultColor() const {
    if (TkvDataGrid* g = Grid()) return g->Color();
    return QApplication::palette().color(QPalette::Base);
}

QFont TColumn::DefaultFont() const {
    if (TkvDataGrid* g = Grid()) return g->font();
    return QApplication::font();
}

// A column defaults to read-only when the grid lacks goEditing. Outside a grid it is editable.
bool TColumn::DefaultReadOnly() const {
    if (TkvDataGrid* g = Grid()) return !(g->Options() & goEditing);
    return false;
}

int TColumn::DefaultWidth() const {
    if (TkvDataGrid* g = Grid()) return g->DefaultColWidth();
    return 64;
}

// A value counts as stored only when it is assigned and differs from the current default, so
// SaveToStream leaves out values that match the grid.
bool TColumn::IsAlignmentStored() const { return (FAssignedValues & cvAlignment) && FAlignment != DefaultAlignment(); }
bool TColumn::IsColorStored() const { return (FAssignedValues & cvColor) && FColor != DefaultColor(); }
bool TColumn::IsReadOnlyStored() const { return (FAssignedValues & cvReadOnly) && FReadOnly != DefaultReadOnly(); }

// The raised update count holds back the repaints of the title and the column resets, so one
// Changed reports them all. Format, edit mask, max length, display mask and dropdown width are not
// reset here.
void TColumn::RestoreDefaults() {
    ++FUpdateCount;
    FTitle->RestoreDefaults();
    FAssignedValues = 0;
    FFont = DefaultFont();
    FFontColor = QColor();
    FPickList.reset();
    FButtonStyle = cbsAuto;
    --FUpdateCount;
    Changed();
}

// RestoreDefaults runs first, so values the source has not assigned fall back to defaults instead
// of keeping this column's. Edit mask, max length, LimitToList, format, display mask and dropdown
// width are not copied; LoadFromStream copies them afterwards.
void TColumn::Assign(const TColumn& source) {
    if (&source == this) return;
    ++FUpdateCount;
    RestoreDefaults();
    const TColumnValues src = source.FAssignedValues;
    if (src & cvColor) SetColor(source.FColor);
    if (src & cvFont) {
        SetFont(source.FFont);
        // The font colour is copied directly, since SetFont has just set cvFont and FontColor
        // honours it from now on.
        FFontColor = source.FFontColor;
    }
    if (src & cvAlignment) SetAlignment(source.FAlignment);
    if (src & cvReadOnly) SetReadOnly(source.FReadOnly);
    FTitle->Assign(*source.FTitle);
    FDropDownRows = source.FDropDownRows;
    FButtonStyle = source.FButtonStyle;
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
    // The view grows through the guarded setter. Its FLayoutLock keeps the grid's columnsInserted
    // handler from adding a second TColumn for the same view column.
    if (FGrid) FGrid->SetColCountGuarded(Count());
    // The internal number is the position at creation. It stays with the column through Move, and
    // GetColIndex and GetIntCell find the column by it.
    column->FInternalCol = Count() - 1;
    Update(nullptr);
    return column;
}

// The index is checked and EListError is thrown when it is out of range, so callers never receive
// null.
TColumn* TDataGridColumns::GetColumn(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
    return FItems[size_t(index)].get();
}

// Maps an internal number to the column's current position, or returns -1 when no column has that
// number.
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
    for (int i = 0; i < Count(); ++i) {
        FItems[size_t(i)]->Assign(*source.FItems[size_t(i)]);
        // After Assign, each column's internal number equals its position, whatever it was before.
        FItems[size_t(i)]->FInternalCol = i;
    }
    EndUpdate();
}

void TDataGridColumns::Delete(int index) {
    // GetColumn throws for an out-of-range index before anything changes. The view loses the
    // matching column through the guarded call.
    GetColumn(index);  // range check
    FItems.erase(FItems.begin() + index);
    if (FGrid) FGrid->RemoveColumnGuarded(index);
    Update(nullptr);
}

void TDataGridColumns::Clear() {
    BeginUpdate();
    while (Count() > 0) Delete(Count() - 1);
    EndUpdate();
}

// Both indexes are checked first. The item is taken out and inserted at toIndex in the shortened
// vector: moving 0 to 2 in [A,B,C] gives [B,C,A]. Only the column objects move; ColumnMoved moves
// cells, widths and the hidden flags.
void TDataGridColumns::Move(int fromIndex, int toIndex) {
    GetColumn(fromIndex);
    GetColumn(toIndex);
    auto item = std::move(FItems[size_t(fromIndex)]);
    FItems.erase(FItems.begin() + fromIndex);
    FItems.insert(FItems.begin() + toIndex, std::move(item));
    Update(nullptr);
}

void TDataGridColumns::EndUpdate() {
    // Only the outermost EndUpdate repaints, and only if an Update arrived meanwhile. An EndUpdate
    // without a matching BeginUpdate does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FPendingUpdate) {
        FPendingUpdate = false;
        Update(nullptr);
    }
}

void TDataGridColumns::Update(TColumn* column) {
    // While updates are held, a request only sets the pending flag.
    if (FUpdateCount > 0) {
        FPendingUpdate = true;
        return;
    }
    // During destruction the grid is partly torn down, so nothing is repainted.
    if (!FGrid || FGrid->FDestroying) return;
    // A known column repaints only its strip of the viewport. A null column, or one outside the
    // view's columns, repaints the whole viewport. Either way the open editor reloads the column's
    // settings.
    if (column) {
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

namespace {

// Enum values are streamed as names. enumIndex turns the table position back into the enum, so
// each table must list names in the enum's order.
const char* const kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const kButtonStyleNames[] = {"cbsAuto", "cbsEllipsis", "cbsNone"};
const char* const kFormatNames[] = {"cfString", "cfNumber", "cfDate"};
// The value of the "Class" key, which LoadFromStream requires before it reads anything.
const QString kStreamSignature = QStringLiteral("TColumnsWrapper");

template <size_t N>
int enumIndex(const char* const (&names)[N], const QJsonValue& v) {
    for (size_t i = 0; i < N; ++i)
        if (v.toString() == QLatin1String(names[i])) return int(i);
    throw EReadError(QStringLiteral("Ungültiger Wert \"%1\" im Spaltenstrom").arg(v.toString()));
}

QFont fontFromJson(const QJsonValue& v) {
    // The font is read in the QFont::toString form that SaveToStream writes; a string that does
    // not parse throws.
    QFont f;
    if (!f.fromString(v.toString())) throw EReadError(QStringLiteral("Ungültige Schrift im Spaltenstrom"));
    return f;
}

}  // namespace

// Writes {"Class", "Columns"} as JSON with one object per column. Alignment, colour and ReadOnly
// are written only when they differ from the defaults, title values only when assigned, and
// colours as #AARRGGBB.
void TDataGridColumns::SaveToStream(QIODevice& S) const {
    QJsonArray columns;
    for (const auto& c : FItems) {
        QJsonObject o;
        o[QStringLiteral("EditMask")] = c->FEditMask;
        o[QStringLiteral("MaxLength")] = c->FMaxLength;
        o[QStringLiteral("LimitToList")] = c->FLimitToList;
        if (c->IsAlignmentStored()) o[QStringLiteral("Alignment")] = QLatin1String(kAlignmentNames[c->FAlignment]);
        o[QStringLiteral("ButtonStyle")] = QLatin1String(kButtonStyleNames[c->FButtonStyle]);
        o[QStringLiteral("Format")] = QLatin1String(kFormatNames[c->FFormat]);
        if (c->IsColorStored()) o[QStringLiteral("Color")] = c->FColor.name(QColor::HexArgb);
        o[QStringLiteral("DropDownRows")] = int(c->FDropDownRows);
        if (c->IsFontStored()) {
            o[QStringLiteral("Font")] = c->FFont.toString();
            // The font colour is written only together with a stored font, which matches the
            // shared cvFont bit on loading.
            if (c->FFontColor.isValid()) o[QStringLiteral("FontColor")] = c->FFontColor.name(QColor::HexArgb);
        }
        if (c->FPickList) o[QStringLiteral("PickList")] = QJsonArray::fromStringList(*c->FPickList);
        if (c->IsReadOnlyStored()) o[QStringLiteral("ReadOnly")] = c->FReadOnly;
        QJsonObject t;
        const TColumnValues a = c->FAssignedValues;
        if (a & cvTitleAlignment) t[QStringLiteral("Alignment")] = QLatin1String(kAlignmentNames[c->FTitle->FAlignment]);
        if (a & cvTitleCaption) t[QStringLiteral("Caption")] = c->FTitle->FCaption;
        if (a & cvTitleFont) t[QStringLiteral("Font")] = c->FTitle->FFont.toString();
        o[QStringLiteral("Title")] = t;
        o[QStringLiteral("DisplayMask")] = c->FDisplayMask;
        o[QStringLiteral("DropdownWidth")] = c->FDropdownWidth;
        columns.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("Class")] = kStreamSignature;
    root[QStringLiteral("Columns")] = columns;
    const QByteArray bytes = QJsonDocument(root).toJson();
    // A short write throws with the device's error text.
    if (S.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Fehler beim Schreiben der Spalten: %1").arg(S.errorString()));
}

void TDataGridColumns::LoadFromStream(QIODevice& S) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(S.readAll(), &err);
    const QJsonObject root = doc.object();
    // A parse error, a wrong signature or a missing column array throws before anything is read.
    if (err.error != QJsonParseError::NoError || root.value(QStringLiteral("Class")).toString() != kStreamSignature ||
        !root.value(QStringLiteral("Columns")).isArray())
        throw EReadError(QStringLiteral("Ungültiges Format des Spaltenstroms"));
    // Read into a fresh collection first: a broken stream leaves the columns as they were.
    TDataGridColumns fresh(nullptr);
    for (const QJsonValue& v : root.value(QStringLiteral("Columns")).toArray()) {
        const QJsonObject o = v.toObject();
        // The fresh collection has no grid, so Add changes no view and Update returns early.
        TColumn* c = fresh.Add();
        c->FEditMask = o.value(QStringLiteral("EditMask")).toString();
        // Missing numbers read as 0, and negative ones are raised to 0.
        c->FMaxLength = qMax(0, o.value(QStringLiteral("MaxLength")).toInt());
        c->FLimitToList = o.value(QStringLiteral("LimitToList")).toBool();
        if (o.contains(QStringLiteral("Alignment")))
            c->SetAlignment(TAlignment(enumIndex(kAlignmentNames, o.value(QStringLiteral("Alignment")))));
        if (o.contains(QStringLiteral("ButtonStyle")))
            c->FButtonStyle = TColumnButtonStyle(enumIndex(kButtonStyleNames, o.value(QStringLiteral("ButtonStyle"))));
        if (o.contains(QStringLiteral("Format")))
            c->FFormat = TColumnFormat(enumIndex(kFormatNames, o.value(QStringLiteral("Format"))));
        if (o.contains(QStringLiteral("Color"))) {
            const QColor col = QColor::fromString(o.value(QStringLiteral("Color")).toString());
            if (!col.isValid()) throw EReadError(QStringLiteral("Ungültige Farbe im Spaltenstrom"));
            c->SetColor(col);
        }
        // A missing DropDownRows gives 7, and a negative one becomes 0.
        c->FDropDownRows = unsigned(qMax(0, o.value(QStringLiteral("DropDownRows")).toInt(7)));
        if (o.contains(QStringLiteral("Font"))) c->SetFont(fontFromJson(o.value(QStringLiteral("Font"))));
        // The font colour is set without touching cvFont. It takes effect only when a "Font" key
        // has set that bit, which is how SaveToStream writes it.
        if (o.contains(QStringLiteral("FontColor")))
            c->FFontColor = QColor::fromString(o.value(QStringLiteral("FontColor")).toString());
        if (o.contains(QStringLiteral("PickList"))) {
            QStringList l;
            for (const QJsonValue& e : o.value(QStringLiteral("PickList")).toArray()) l << e.toString();
            c->PickList() = l;
        }
        if (o.contains(QStringLiteral("ReadOnly"))) c->SetReadOnly(o.value(QStringLiteral("ReadOnly")).toBool());
        // A missing Title gives an empty object, so no title values are assigned.
        const QJsonObject t = o.value(QStringLiteral("Title")).toObject();
        if (t.contains(QStringLiteral("Alignment")))
            c->Title()->SetAlignment(TAlignment(enumIndex(kAlignmentNames, t.value(QStringLiteral("Alignment")))));
        if (t.contains(QStringLiteral("Caption"))) c->Title()->SetCaption(t.value(QStringLiteral("Caption")).toString());
        if (t.contains(QStringLiteral("Font"))) c->Title()->SetFont(fontFromJson(t.value(QStringLiteral("Font"))));
        c->FDisplayMask = o.value(QStringLiteral("DisplayMask")).toString();
        c->FDropdownWidth = qMax(0, o.value(QStringLiteral("DropdownWidth")).toInt());
    }
    // BeginUpdate spans Assign and the copy loop, so the grid repaints once, at EndUpdate.
    BeginUpdate();
    Assign(fresh);
    // Assign leaves out the editing settings; a stream carries them, so they are kept.
    for (int i = 0; i < Count(); ++i) {
        TColumn* dst = FItems[size_t(i)].get();
        const TColumn* src = fresh.FItems[size_t(i)].get();
        dst->FEditMask = src->FEditMask;
        dst->FMaxLength = src->FMaxLength;
        dst->FLimitToList = src->FLimitToList;
        dst->FFormat = src->FFormat;
        dst->FDisplayMask = src->FDisplayMask;
        dst->FDropdownWidth = src->FDropdownWidth;
    }
    EndUpdate();
}

void TDataGridColumns::SaveToFile(const QString& Filename) const {
    // The columns are written through SafeFile and then committed. A failure to open or to commit
    // throws EInOutError with the file's error text.
    SafeFile f(Filename);
    if (!f.open(QIODevice::WriteOnly)) throw EInOutError(f.errorString());
    SaveToStream(f);
    if (!f.commit()) throw EInOutError(f.errorString());
}

void TDataGridColumns::LoadFromFile(const QString& Filename) {
    // Failing to open throws with the file name. Errors from LoadFromStream pass through
    // unchanged.
    QFile f(Filename);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2").arg(Filename, f.errorString()));
    LoadFromStream(f);
}

// ---------------------------------------------------------------------------
// TDropListbox

namespace {

// Hands the painting of each row to TDropListbox::DrawItem. Every row is as wide as the list's
// viewport and ItemHeight tall.
class TDropListDelegate : public QAbstractItemDelegate {
public:
    explicit TDropListDelegate(TDropListbox* list) : QAbstractItemDelegate(list), FList(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        FList->DrawItem(painter, index.row(), option.rect, option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {FList->viewport()->width(), FList->ItemHeight()};
    }

private:
    TDropListbox* FList;
};

// Splits at the first separator. For separator ';', the entry "M;Mathe" gives "M" here and "Mathe"
// from valuePart. Without a separator the whole entry is the name and the value is empty.
QString namePart(const QString& entry, QChar sep) {
    const int p = entry.indexOf(sep);
    return p < 0 ? entry : entry.left(p);
}

QString valuePart(const QString& entry, QChar sep) {
    const int p = entry.indexOf(sep);
    return p < 0 ? QString() : entry.mid(p + 1);
}

}  // namespace

// The list stays hidden until DropDown gives it a place and shows it.
TDropListbox::TDropListbox(QWidget* parent) : QListWidget(parent) {
    // A top-level pop-up that never takes the focus from the editor.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new TDropListDelegate(this));
    setAutoScroll(false);
    hide();
}

// Returns milliseconds since the first call and is used for the type-ahead timeout. Being returned
// by reference, it can be replaced by another time source.
std::function<qint64()>& TDropListbox::Clock() {
    static std::function<qint64()> clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid()) timer.start();
        return timer.elapsed();
    };
    return clock;
}

void TDropListbox::SetColumnLine(bool value) { FColumnLine = value; viewport()->update(); }

// Widths of 0 or less are ignored and leave the line as it was.
void TDropListbox::SetColumnLineWidh(int value) {
    if (value > 0) {
        FColumnLineWidh = value;
        viewport()->update();
    }
}

void TDropListbox::SetColumnLineColor(const QColor& value) { FColumnLineColor = value; viewport()->update(); }

// The height is at least 1. doItemsLayout makes the view take the new height, since uniform item
// sizes let it keep the old one.
void TDropListbox::SetItemHeight(int value) {
    FItemHeight = qMax(1, value);
    doItemsLayout();
}

// In a two-column list, only the name part is the value. With no current row the result is empty.
QString TDropListbox::SelectedValue() const {
    const QListWidgetItem* it = currentItem();
    if (!it || currentRow() < 0) return {};
    return FColumnCount == 2 ? namePart(it->text(), FSeparator) : it->text();
}

// Returns the width of the widest entry plus 10 px; a null list returns 0 and leaves the items
// alone. There are two columns only if the first entry holds the separator. Example: widest entry
// 90 px and widest name 30 px give needed 100, with columns of 40 and 60.
int TDropListbox::SetItems(const QStringList* aListe) {
    if (!aListe) return 0;
    clear();
    addItems(*aListe);
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& s : *aListe) widest = qMax(widest, fm.horizontalAdvance(s));
    const int needed = widest + 10;
    if (!aListe->isEmpty() && aListe->first().contains(FSeparator)) {
        FColumnCount = 2;
        int widestName = 0;
        for (const QString& s : *aListe) widestName = qMax(widestName, fm.horizontalAdvance(namePart(s, FSeparator)));
        FColWidths[0] = widestName + 10;
        FColWidths[1] = needed - FColWidths[0];
    } else {
        FColumnCount = 1;
        // A single column spans the whole list width.
        FColWidths[0] = width();
        FColWidths[1] = 0;
    }
    return needed;
}

// Each column is clipped to its own rect; the second column, or the only one, reaches the right
// edge. OnNewcolor is asked only for unselected rows. A failure there is logged and drawing goes
// on, since a paint must not raise a message.
void TDropListbox::DrawItem(QPainter* painter, int Index, const QRect& rect, bool selected) {
    const QPalette& pal = palette();
    const QString entry = item(Index) ? item(Index)->text() : QString();
    painter->fillRect(rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    painter->setFont(font());
    const QFontMetrics fm(font());
    for (int col = 0; col < FColumnCount; ++col) {
        const int left = rect.left() + (col == 1 ? FColWidths[0] : 0);
        const QString text = FColumnCount == 1 ? entry : col == 0 ? namePart(entry, FSeparator) : valuePart(entry, FSeparator);
        const QRect colRect(left, rect.top(), (FColumnCount == 2 && col == 0) ? FColWidths[0] : rect.right() - left + 1,
                            rect.height());
        if (!selected && OnNewcolor) {
            QColor c;
            try {
                c = OnNewcolor(Index, col);
            } catch (...) {
                OutputDebugString(ExceptionMessage(std::current_exception()));
            }
            // Only this column's part, so the first column keeps its text.
            if (c.isValid()) painter->fillRect(QRect(left, rect.top(), rect.right() - left + 1, rect.height()), c);
        }
        painter->save();
        painter->setClipRect(colRect);
        painter->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        // The text is centred vertically: top + (row height - font height) / 2 + ascent.
        painter->drawText(left + 2, rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent(), text);
        painter->restore();
        if (col == 0 && FColumnCount == 2 && FColumnLine) {
            // The dividing line lies inside the first column and ends one pixel before the second
            // column starts.
            const int x = rect.left() + FColWidths[0] - 1 - FColumnLineWidh;
            painter->fillRect(QRect(x, rect.top(), FColumnLineWidh, rect.height()), FColumnLineColor);
        }
    }
}

void TDropListbox::PaintItem(int Index) {
    if (QListWidgetItem* it = item(Index)) viewport()->update(visualItemRect(it));
}

// Finds the first entry that starts with the text, ignoring case, makes it current and scrolls it
// to the top. Without a match a message is shown and the selection stays.
void TDropListbox::FindEntry(const QString& text) {
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            scrollToItem(item(i), QAbstractItemView::PositionAtTop);
            return;
        }
    }
    Dialogs::instance().ShowMessage(QStringLiteral("Einen Eintrag, der mit \"%1\" beginnt, gibt es nicht").arg(text));
}

// Backspace and Escape reset the search. A printable Latin-1 character without Ctrl or Alt extends
// the search within 2000 ms of the last one, or starts a new one. Example: "m" then "a" one second
// later searches "ma"; "a" three seconds later searches only "a". The search holds at most 32
// characters.
void TDropListbox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Escape) {
        FSearchText.clear();
        e->accept();
        return;
    }
    const QString text = e->text();
    if (!text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() <= 255 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const qint64 now = Clock()();
        if (now - FLastSearchTime > 2000) FSearchText.clear();
        FLastSearchTime = now;
        if (FSearchText.size() < 32) FSearchText += text[0];
        FindEntry(FSearchText);
        e->accept();
        return;
    }
    // All other keys get the list's own navigation.
    QListWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------------------
// TDataGridInplaceEdit

TDataGridInplaceEdit::TDataGridInplaceEdit(TkvDataGrid* grid, QWidget* parent)
    : QLineEdit(parent), FGrid(grid), FButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent)) {
    // Frameless, so the editor fills the cell. The button width, taken from the scroll bar extent,
    // is fixed at construction.
    setFrame(false);
    setMouseTracking(true);
    // The cell follows every keystroke; the commit rules run when the cell is left.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        // FCol stays below zero until the first UpdateContents, so nothing is written before the
        // editor has a cell. RunAction ends the action if the owner's handler fails.
        if (FCol >= 0 && !FGrid->FDestroying) RunAction([&] { FGrid->SetEditText(FCol, FRow, t); });
    });
}

// The button sits at the right edge, full height. Plain editors get an empty rect, so no click can
// hit a button.
QRect TDataGridInplaceEdit::ButtonRect() const {
    if (FEditStyle == TEditStyle::Plain) return {};
    return {width() - FButtonWidth, 0, FButtonWidth, height()};
}

// The pick list is created once, as a child of the editor. Its viewport is filtered so that a
// mouse release reaches ListMouseUp. The right text margin keeps text out from under the button.
void TDataGridInplaceEdit::SetEditStyle(TEditStyle style) {
    FEditStyle = style;
    if (style == TEditStyle::PickList) {
        if (!FPickList) {
            FPickList = new TDropListbox(this);
            const QFontMetrics fm(FGrid->font());
            // The row height comes from the font's box for a sample with an accent above and a
            // descender below, plus 2 px.
            FPickList->SetItemHeight(fm.boundingRect(QStringLiteral("Ägy")).height() + 2);
            FPickList->viewport()->installEventFilter(this);
        }
        FActiveList = FPickList;
    } else {
        FActiveList = nullptr;
    }
    setTextMargins(0, 0, style == TEditStyle::Plain ? 0 : FButtonWidth, 0);
    update();
}

// Called when the editor moves to a cell. It closes an open list without taking its entry, then
// chooses the style from the column. Auto gives a pick list only when the column has a non-empty
// list and is not read-only. Then it sets read-only, font, colours, alignment, mask, text and
// maximum length.
void TDataGridInplaceEdit::UpdateContents(int ACol, int ARow) {
    if (FListVisible) CloseUp(false);
    FCol = ACol;
    FRow = ARow;
    TDataGridColumns* cols = FGrid->Columns();
    TColumn* column = ACol >= 0 && ACol < cols->Count() ? cols->GetColumn(ACol) : nullptr;
    TEditStyle style = TEditStyle::Plain;
    if (column) {
        switch (column->ButtonStyle()) {
        case cbsEllipsis: style = TEditStyle::Ellipsis; break;
        case cbsNone: style = TEditStyle::Plain; break;
        case cbsAuto:
            style = column->HasPickList() && !column->PickList().isEmpty() && !column->ReadOnly() ? TEditStyle::PickList
                                                                                                 : TEditStyle::Plain;
            break;
        }
    }
    SetEditStyle(style);
    // The editor is read-only for a read-only column, for a LimitToList pick list, or when
    // CellEditable refuses. With LimitToList, typed letters pick entries through KeyPress instead.
    setReadOnly((column && (column->ReadOnly() || (style == TEditStyle::PickList && column->LimitToList()))) ||
                !FGrid->CellEditable(ACol, ARow));
    QFont f = column ? column->Font() : FGrid->font();
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, column ? column->Color() : FGrid->Color());
    pal.setColor(QPalette::Text, column ? column->FontColor() : FGrid->palette().color(QPalette::Text));
    setPalette(pal);
    if (column) {
        switch (column->Alignment()) {
        case taLeftJustify: setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
        case taRightJustify: setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
        case taCenter: setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
        }
    }
    setInputMask(FGrid->GetEditMask(ACol, ARow));
    setText(FGrid->GetEditText(ACol, ARow));
    // A limit of 0 means none. 32767 is QLineEdit's default maximum length.
    setMaxLength(column && column->MaxLength() > 0 ? column->MaxLength() : 32767);
    // FLastText is the fallback for Escape and for a failed conversion; it is taken after the new
    // text is set.
    FLastText = text();
    setModified(false);
    selectAll();
}

// Sets both the editor and the cell. SetEditText also notifies the owner through OnSetEditText.
void TDataGridInplaceEdit::SetCellText(const QString& t) {
    setText(t);
    if (FCol >= 0) FGrid->SetEditText(FCol, FRow, t);
}

void TDataGridInplaceEdit::UpdateCellValue() {
    // Commits only text changed since the last commit. The checks run on the cell's text, which
    // typing has already updated.
    if (!FGrid || FGrid->FDestroying || !isModified()) return;
    TDataGridColumns* cols = FGrid->Columns();
    TColumn* column = FCol >= 0 && FCol < cols->Count() ? cols->GetColumn(FCol) : nullptr;
    const QString cell = FGrid->Cells(FCol, FRow);
    // An empty cell is accepted as it is in every format.
    if (column && !cell.isEmpty()) {
        bool ok = true;
        switch (column->Format()) {
        case cfString: break;
        case cfNumber: {
            double v = 0;
            ok = TryStrToFloat(cell, v);
            // A valid number is written back in FloatToStr form, so equal values always look the
            // same.
            if (ok) SetCellText(FloatToStr(v));
            break;
        }
        case cfDate: {
            // N(ow), T(oday), H(eute), J(etzt), D(atum): today.
            const QChar first = cell.at(0).toUpper();
            QDate d;
            // Any other date text is parsed and written back in DateToStr form.
            if (QStringLiteral("NTHJD").contains(first)) SetCellText(DateToStr(QDate::currentDate()));
            else if ((ok = TryStrToDate(cell, d))) SetCellText(DateToStr(d));
            break;
        }
        }
        // A failed conversion beeps and puts FLastText back into both the cell and the editor.
        // OnUserChanged is still called afterwards.
        if (!ok) {
            QApplication::beep();
            FGrid->SetEditText(FCol, FRow, FLastText);
            setText(FLastText);
            setModified(false);
        }
    }
    if (FGrid->OnUserChanged) FGrid->OnUserChanged(this);
    // Committed: a later failure falls back to this text, and leaving the
    // cell does not report the same change twice.
    FLastText = text();
    setModified(false);
}

// Works only with an active list and a valid column. List height = rows shown x item height + 4.
// Example: 12 entries, 7 rows, 16 px give 116; 3 entries give 52.
void TDataGridInplaceEdit::DropDown() {
    if (FListVisible || !FActiveList) return;
    TDataGridColumns* cols = FGrid->Columns();
    if (FCol < 0 || FCol >= cols->Count()) return;
    TColumn* column = cols->GetColumn(FCol);
    TDropListbox* list = FActiveList;
    list->resize(width(), list->height());
    list->setFont(font());
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    list->setPalette(pal);
    const int needed = list->SetItems(&column->PickList());
    // The first drop fixes the column's dropdown width to the needed width, and later drops keep
    // it.
    if (column->DropdownWidth() == 0) column->SetDropdownWidth(needed);
    const int n = list->count();
    const int rows = int(column->DropDownRows());
    const int h = (n >= rows ? list->ItemHeight() * rows : n * list->ItemHeight()) + 4;
    // The first entry that starts with the editor's text, ignoring case, is preselected.
    for (int i = 0; i < n; ++i) {
        if (list->item(i)->text().startsWith(text(), Qt::CaseInsensitive)) {
            list->setCurrentRow(i);
            break;
        }
    }
    int w = column->DropdownWidth();
    if (w == 0) w = qMax(list->viewport()->width(), needed);
    // The list is never narrower than the column.
    w = qMax(w, FGrid->columnWidth(FCol));
    QPoint pos = mapToGlobal(QPoint(0, height()));
    const QScreen* scr = screen();
    // The list opens below the editor, or above it when it would pass the bottom of the available
    // screen area.
    if (scr && pos.y() + h > scr->availableGeometry().bottom()) pos = mapToGlobal(QPoint(0, 0)) - QPoint(0, h);
    list->setGeometry(pos.x(), pos.y(), w, h);
    if (list->currentItem()) list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtTop);
    list->show();
    FListVisible = true;
    update();
    // Focus stays with the editor, so keys still arrive here and DoDropDownKeys forwards them to
    // the list.
    setFocus();
}

// Hides the list and resets the button state. An entry is taken only when one is current, Accept
// is set, and the grid allows modifying or the editor is not read-only. The chosen value is marked
// modified, so UpdateCellValue commits it later.
void TDataGridInplaceEdit::CloseUp(bool Accept) {
    if (!FListVisible) return;
    if (QWidget::mouseGrabber() == this) releaseMouse();
    QString value;
    const bool taken = FActiveList && FActiveList->currentRow() >= 0;
    if (taken) value = FActiveList->SelectedValue();
    if (FActiveList) FActiveList->hide();
    FListVisible = false;
    FTracking = false;
    FPressed = false;
    update();
    if (Accept && taken && (FGrid->CanEditModify() || !isReadOnly())) {
        SetCellText(value);
        setModified(true);
        selectAll();
    }
}

// Enter takes the entry and Escape closes without it, each without Alt. Alt+Up or Alt+Down toggles
// the list. While the list is open, every other key goes to it, so arrows move its selection. With
// the list closed, false lets the editor handle the key.
bool TDataGridInplaceEdit::DoDropDownKeys(QKeyEvent* e) {
    const int key = e->key();
    const bool alt = e->modifiers() & Qt::AltModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && FListVisible && !alt) {
        CloseUp(key != Qt::Key_Escape);
        return true;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
        if (FListVisible) CloseUp(true);
        else DropDown();
        return true;
    }
    if (FListVisible && FActiveList) {
        QCoreApplication::sendEvent(FActiveList, e);
        return true;
    }
    return false;
}

bool TDataGridInplaceEdit::event(QEvent* e) {
    // Tab and Shift+Tab belong to the grid's cell navigation, not the focus chain.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TDataGridInplaceEdit::keyPressEvent(QKeyEvent* e) {
    // Wrapped in RunAction, so a failing handler ends only this key.
    RunAction([&] { keyPressEventImpl(e); });
}

void TDataGridInplaceEdit::keyPressEventImpl(QKeyEvent* e) {
    if (!FGrid || FGrid->FDestroying) return;
    // Pick-list keys are handled first; a key they consume goes no further.
    if (FEditStyle == TEditStyle::PickList && DoDropDownKeys(e)) return;
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Ctrl+Enter in an ellipsis cell works like clicking the button.
    if (FEditStyle == TEditStyle::Ellipsis && (key == Qt::Key_Return || key == Qt::Key_Enter) && (mods & Qt::ControlModifier)) {
        FGrid->EditButtonClick();
        return;
    }
    const bool navigation = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                            key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Home || key == Qt::Key_Left ||
                            key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Navigation keys commit first, even Left and Right inside the text, because the grid may move
    // the cursor next.
    if (navigation) UpdateCellValue();
    // Row keys (append, insert, delete) go straight to the grid.
    if (FGrid->IsRowKey(key, mods)) {
        FGrid->KeyDown(e);
        return;
    }
    // Keys that leave the cell go to the grid.
    const bool leaves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Up || key == Qt::Key_Down ||
                        key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
                        ((key == Qt::Key_Home || key == Qt::Key_End) && (mods & Qt::ControlModifier)) ||
                        (key == Qt::Key_Left && cursorPosition() == 0 && !hasSelectedText()) ||
                        (key == Qt::Key_Right && cursorPosition() == text().size() && !hasSelectedText());
    if (leaves) {
        FGrid->KeyDown(e);
        return;
    }
    if (key == Qt::Key_Escape) {
        // Back to the last committed text.
        if (isModified() || text() != FLastText) {
            SetCellText(FLastText);
            setModified(false);
        }
        // Without goAlwaysShowEditor, Escape closes the editor; with it, the editor stays open
        // with the text selected.
        if (!(FGrid->Options() & goAlwaysShowEditor)) FGrid->HideEditor();
        else selectAll();
        return;
    }
    const QString t = e->text();
    if (!t.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier) && t[0].isPrint())) {
        QChar c = t[0];
        const QChar original = c;
        if (!KeyPress(c)) return;
        // A character that KeyPress changed is inserted here in place of the typed one, and the
        // cell follows. An unchanged character goes to QLineEdit below.
        if (c != original) {
            insert(QString(c));
            if (FCol >= 0) FGrid->SetEditText(FCol, FRow, text());
            setModified(true);
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

// The grid's OnKeyPress runs first, and a null character cancels the key. A printable character
// refused by CanEditAcceptKey beeps. Tab and Escape are swallowed here. Enter switches between
// selecting all and putting the cursor after the end.
bool TDataGridInplaceEdit::KeyPress(QChar& key) {
    FGrid->KeyPress(key);
    if (key.isNull()) return false;
    const ushort k = key.unicode();
    if (key.isPrint() && !FGrid->CanEditAcceptKey(key)) {
        QApplication::beep();
        return false;
    }
    if (k == 9 || k == 27) return false;
    if (k == 13 || k == 10) {
        if (!text().isEmpty() && selectedText() == text()) {
            deselect();
            end(false);
        } else {
            selectAll();
        }
        return false;
    }
    // Control characters other than backspace (8), 22 and 24 pass before the modify check. For
    // example, Ctrl+C (3) still copies in a read-only cell.
    if (k < 32 && k != 8 && k != 22 && k != 24) return true;
    if (!FGrid->CanEditModify()) return false;
    // Backspace, 22 and 24 pass once modifying is allowed.
    if (k < 32) return true;  // backspace, paste and cut work on the selection as usual
    // In a read-only pick list, a typed letter picks the first entry starting with it, ignoring
    // case. With no match, true hands the key to the read-only line edit, which ignores typing.
    if (FEditStyle == TEditStyle::PickList && isReadOnly()) {
        TColumn* column = FGrid->Columns()->GetColumn(FCol);
        // Items are loaded here only when the list is closed, since an open list already holds
        // them.
        if (!FListVisible) FPickList->SetItems(&column->PickList());
        for (int i = 0; i < FPickList->count(); ++i) {
            const QString entry = FPickList->item(i)->text();
            if (!entry.isEmpty() && entry[0].toUpper() == key.toUpper()) {
                FPickList->setCurrentRow(i);
                // The cell takes what choosing the entry from the list would give.
                SetCellText(FPickList->SelectedValue());
                setModified(true);
                selectAll();
                return false;
            }
        }
        return true;
    }
    // Typed characters are appended to the cell text.
    if (hasSelectedText()) del();
    // The cursor goes to the end after any selection is deleted, so the typed character is added
    // there.
    end(false);
    return true;
}

void TDataGridInplaceEdit::focusOutEvent(QFocusEvent* e) {
    RunAction([&] { focusOutEventImpl(e); });
}

// Closes the list without taking its entry and commits. Switching windows or opening a pop-up
// keeps the editor. Focus moving to a widget outside the grid hides the editor, but only while it
// is still the grid's editor.
void TDataGridInplaceEdit::focusOutEventImpl(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (!FGrid || FGrid->FDestroying) return;
    if (FListVisible) CloseUp(false);
    UpdateCellValue();
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    QWidget* to = QApplication::focusWidget();
    if (to && to != FGrid && !FGrid->isAncestorOf(to) && FGrid->InplaceEditor() == this) FGrid->HideEditor();
}

void TDataGridInplaceEdit::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    if (FEditStyle == TEditStyle::Plain) return;
    QPainter p(this);
    const QRect r = ButtonRect();
    const QPalette& pal = palette();
    // The button looks sunken while pressed, and while the pick list is open.
    const bool sunken = FPressed || (FEditStyle == TEditStyle::PickList && FListVisible);
    // A small push button of its own: the style's bevels add margins that do
    // not fit a button as narrow as a scroll bar.
    p.fillRect(r, pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(sunken ? pal.color(QPalette::Mid) : pal.color(QPalette::Light));
    p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
    p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    const int shift = sunken ? 1 : 0;
    if (FEditStyle == TEditStyle::Ellipsis) {
        // Three dots two dot sides apart across the middle.
        const int side = qMax(1, height() / 8);
        // Dots have side height / 8, at least 1, with gaps of two sides, so total = 7 sides.
        // Example: height 24 gives side 3 and total 21, with dots at x, x + 9 and x + 18.
        const int total = 3 * side + 2 * 2 * side;
        int x = r.left() + (r.width() - total + 1) / 2 + shift;
        const int y = r.top() + (r.height() - side) / 2 + shift;
        for (int i = 0; i < 3; ++i, x += 3 * side) p.fillRect(QRect(x, y, side, side), Qt::black);
    } else {
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow is greyed when there is no list to open.
        if (!FActiveList) arrow.state &= ~QStyle::State_Enabled;
        // The arrow is half the smaller button side, and at least 5 px.
        const int a = qMax(5, qMin(r.width(), r.height()) / 2);
        arrow.rect = QRect(r.left() + (r.width() - a) / 2 + shift, r.top() + (r.height() - a) / 2 + shift, a, a);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
    }
}

void TDataGridInplaceEdit::mousePressEvent(QMouseEvent* e) {
    RunAction([&] { mousePressEventImpl(e); });
}

void TDataGridInplaceEdit::mousePressEventImpl(QMouseEvent* e) {
    // A left click on the button closes an open list without taking its entry. Otherwise it
    // presses the button, starts tracking and opens the list, so a drag can follow into it.
    if (e->button() == Qt::LeftButton && FEditStyle != TEditStyle::Plain && ButtonRect().contains(e->position().toPoint())) {
        if (FListVisible) {
            CloseUp(false);
        } else {
            FTracking = true;
            FPressed = true;
            update();
            if (FActiveList) DropDown();
        }
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TDataGridInplaceEdit::mouseMoveEvent(QMouseEvent* e) {
    RunAction([&] { mouseMoveEventImpl(e); });
}

// The cursor is an arrow over the button and an I-beam over the text. While tracking, entering the
// list stops tracking and selects the entry under the pointer; otherwise the button's pressed look
// follows the pointer. Without tracking, holding the left button over the open list moves its
// selection.
void TDataGridInplaceEdit::mouseMoveEventImpl(QMouseEvent* e) {
    const bool overButton = FEditStyle != TEditStyle::Plain && ButtonRect().contains(e->position().toPoint());
    if (overButton) setCursor(Qt::ArrowCursor);
    else setCursor(Qt::IBeamCursor);
    if (FTracking) {
        if (FListVisible && FActiveList) {
            const QPoint g = e->globalPosition().toPoint();
            if (FActiveList->geometry().contains(g)) {
                // Dragging from the button into the list picks entries as it moves.
                FTracking = false;
                FPressed = false;
                update();
                const QPoint lp = FActiveList->viewport()->mapFromGlobal(g);
                const QModelIndex idx = FActiveList->indexAt(lp);
                if (idx.isValid()) FActiveList->setCurrentIndex(idx);
                return;
            }
        }
        const bool pressed = overButton;
        if (pressed != FPressed) {
            FPressed = pressed;
            update();
        }
        return;
    }
    if (FListVisible && FActiveList && (e->buttons() & Qt::LeftButton)) {
        const QPoint g = e->globalPosition().toPoint();
        const QModelIndex idx = FActiveList->indexAt(FActiveList->viewport()->mapFromGlobal(g));
        if (idx.isValid()) FActiveList->setCurrentIndex(idx);
        return;
    }
    QLineEdit::mouseMoveEvent(e);
}

void TDataGridInplaceEdit::mouseReleaseEvent(QMouseEvent* e) {
    RunAction([&] { mouseReleaseEventImpl(e); });
}

// A release on the ellipsis button after a press on it clicks the button. With the list open and
// no tracking, a release inside the list takes the entry under the pointer. A release right after
// clicking the pick-list button is still tracking, so the list stays open.
void TDataGridInplaceEdit::mouseReleaseEventImpl(QMouseEvent* e) {
    const bool wasPressed = FPressed;
    const bool wasTracking = FTracking;
    if (FTracking || FPressed) {
        FTracking = false;
        FPressed = false;
        update();
    }
    if (e->button() == Qt::LeftButton && FEditStyle == TEditStyle::Ellipsis && wasPressed && ButtonRect().contains(e->position().toPoint())) {
        FGrid->EditButtonClick();
        return;
    }
    if (FListVisible && FActiveList && !wasTracking) {
        // A drag that ended in the list chooses the entry under the pointer.
        const QPoint g = e->globalPosition().toPoint();
        if (FActiveList->geometry().contains(g)) {
            const QModelIndex idx = FActiveList->indexAt(FActiveList->viewport()->mapFromGlobal(g));
            if (idx.isValid()) FActiveList->setCurrentIndex(idx);
            CloseUp(true);
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TDataGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    RunAction([&] { mouseDoubleClickEventImpl(e); });
}

void TDataGridInplaceEdit::mouseDoubleClickEventImpl(QMouseEvent* e) {
    // A double click on the button acts only in a read-only editor: the ellipsis clicks, and a
    // pick list toggles. In an editable editor the double click on the button is swallowed.
    if (FEditStyle != TEditStyle::Plain && ButtonRect().contains(e->position().toPoint())) {
        if (isReadOnly() && e->button() == Qt::LeftButton) {
            if (FEditStyle == TEditStyle::Ellipsis) FGrid->EditButtonClick();
            else if (FListVisible) CloseUp(false);
            else DropDown();
        }
        return;
    }
    QLineEdit::mouseDoubleClickEvent(e);
}

bool TDataGridInplaceEdit::eventFilter(QObject* watched, QEvent* e) {
    // A mouse release on the list's viewport is taken here and not passed on to the list.
    if (FPickList && watched == FPickList->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) {
            ListMouseUp(static_cast<QMouseEvent*>(e));
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, e);
}

// A release inside the list takes the entry under the pointer; a release outside closes the list
// without taking one.
void TDataGridInplaceEdit::ListMouseUp(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const bool inside = FPickList->viewport()->rect().contains(p);
    if (inside) {
        const QModelIndex idx = FPickList->indexAt(p);
        if (idx.isValid()) FPickList->setCurrentIndex(idx);
    }
    CloseUp(inside);
}

// ---------------------------------------------------------------------------
// The delegate: the grid draws, the editor edits.

class TkvGridDelegate : public QAbstractItemDelegate {
public:
    explicit TkvGridDelegate(TkvDataGrid* grid) : QAbstractItemDelegate(grid), FGrid(grid) {}

    // Every cell, fixed or not, is drawn by the grid's PaintCell.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        FGrid->PaintCell(painter, option.rect, index.column(), index.row(), option.state & QStyle::State_Selected);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {FGrid->DefaultColWidth(), FGrid->DefaultRowHeight()};
    }
    // Each editor the view creates is handed to RegisterEditor, the grid's way of tracking the
    // editor that HideEditor and InvalidateEditor use.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        TDataGridInplaceEdit* e = FGrid->CreateEditor(parent);
        FGrid->RegisterEditor(e);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        RunAction([&] { fill(editor, index); });
    }
    // A new cell reloads every column setting through UpdateContents. For the same cell, only
    // changed text is set, so the user's selection and cursor are not disturbed needlessly.
    void fill(QWidget* editor, const QModelIndex& index) const {
        auto* e = static_cast<TDataGridInplaceEdit*>(editor);
        if (e->Col() != index.column() || e->Row() != index.row()) {
            e->UpdateContents(index.column(), index.row());
        } else {
            // The cell changed under the open editor (not by typing).
            const QString t = FGrid->Cells(index.column(), index.row());
            if (t != e->text()) e->setText(t);
        }
    }
    // Only changed text is written, so OnSetEditText does not fire for an unchanged cell.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* e = static_cast<TDataGridInplaceEdit*>(editor);
        RunAction([&] {
            if (FGrid->Cells(index.column(), index.row()) != e->text())
                FGrid->SetEditText(index.column(), index.row(), e->text());
        });
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The editor covers exactly the cell; updateEditorGeometries then masks the part under the
        // fixed cells.
        editor->setGeometry(option.rect);
    }

private:
    TkvDataGrid* FGrid;
};

// ---------------------------------------------------------------------------
// TkvDataGrid

TkvDataGrid::TkvDataGrid(QWidget* parent) : QTableWidget(parent) {
    // The lock is held during construction, so the setup calls do not sync columns. After it is
    // released, SizeChanged creates one TColumn for each of the 5 default columns.
    FLayoutLock = 2;
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new TkvGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FFixedColor = palette().color(QPalette::Button);
    setColumnCount(5);
    setRowCount(5);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing);
    CreateColumns();
    FLayoutLock = 0;
    SizeChanged();
    // Columns the view gains from elsewhere get a TColumn at the same position. The lock keeps Add
    // from resizing the view back. Example: inserting at 2 among 5 columns appends a TColumn as
    // number 5, then moves it from 5 to 2.
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (FLayoutLock > 0 || FDestroying) return;
        ++FLayoutLock;
        for (int i = first; i <= last; ++i) {
            TColumn* c = FColumns->Add();  // appended, then moved to its place
            FColumns->Move(FColumns->Count() - 1, qMin(i, FColumns->Count() - 1));
            (void)c;
        }
        --FLayoutLock;
        SizeChanged();
    });
    connect(model(), &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (FLayoutLock > 0 || FDestroying) return;
        ++FLayoutLock;
        // Removal runs from last to first, so the lower indexes stay valid.
        for (int i = last; i >= first; --i)
            if (i < FColumns->Count()) FColumns->Delete(i);
        --FLayoutLock;
        SizeChanged();
    });
    setMouseTracking(true);
    viewport()->setMouseTracking(true);  // sizing cursor and the owners' hints
    setFocusPolicy(Qt::StrongFocus);
    // The cursor starts on the first non-fixed cell.
    SetCurrentCell(FFixedCols, FFixedRows);
}

TkvDataGrid::~TkvDataGrid() {
    // The flag and the lock make Update, the column handlers and the editor return early while
    // members are torn down.
    FDestroying = true;
    FLayoutLock = 2;
    // The editor dies with the viewport, after this body: it must not reach back.
    if (FEditor) FEditor->FGrid = nullptr;
    // The model is disconnected so its column signals cannot reach this partly destroyed grid.
    disconnect(model(), nullptr, this, nullptr);
    FColumns.reset();
}

void TkvDataGrid::CreateColumns() { FColumns = std::make_unique<TDataGridColumns>(this); }

TDataGridInplaceEdit* TkvDataGrid::CreateEditor(QWidget* parent) { return new TDataGridInplaceEdit(this, parent); }

// Brings the collection to the view's column count by deleting from the end or appending. The lock
// stops Delete and Add from changing the view in turn.
void TkvDataGrid::SizeChanged() {
    if (FLayoutLock > 0 || !FColumns) return;
    ++FLayoutLock;
    while (FColumns->Count() > columnCount()) FColumns->Delete(FColumns->Count() - 1);
    while (FColumns->Count() < columnCount()) FColumns->Add();
    --FLayoutLock;
}

// When the lock is held, the change came from the view, so nothing is done. Otherwise the view is
// changed under the lock, so its handlers ignore the change.
void TkvDataGrid::SetColCountGuarded(int value) {
    if (FLayoutLock != 0) return;
    ++FLayoutLock;
    setColumnCount(value);
    --FLayoutLock;
}

void TkvDataGrid::RemoveColumnGuarded(int index) {
    if (FLayoutLock != 0) return;
    ++FLayoutLock;
    removeColumn(index);
    --FLayoutLock;
}

void TkvDataGrid::SetColCount(int value) { setColumnCount(qMax(0, value)); }

// A negative count becomes 0. A grid that gains rows with no current cell puts the cursor on the
// first non-fixed cell.
void TkvDataGrid::SetRowCount(int value) {
    setRowCount(qMax(0, value));
    if (!currentIndex().isValid() && RowCount() > FFixedRows && ColCount() > FFixedCols)
        SetCurrentCell(FFixedCols, FFixedRows);
}

void TkvDataGrid::SetFixedCols(int value) {
    FFixedCols = qMax(0, value);
    // A cursor that now lies inside the fixed area moves to its edge.
    if (Col() < FFixedCols && ColCount() > FFixedCols) SetCurrentCell(FFixedCols, Row());
    viewport()->update();
}

void TkvDataGrid::SetFixedRows(int value) {
    FFixedRows = qMax(0, value);
    if (Row() < FFixedRows && RowCount() > FFixedRows) SetCurrentCell(Col(), FFixedRows);
    viewport()->update();
}

QString TkvDataGrid::Cells(int ACol, int ARow) const {
    // A missing item reads as empty; no item is created.
    const QTableWidgetItem* it = item(ARow, ACol);
    return it ? it->text() : QString();
}

void TkvDataGrid::SetCells(int ACol, int ARow, const QString& value) {
    // Writes out of range are ignored. Empty text in an empty cell creates no item.
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
    if (QTableWidgetItem* it = item(ARow, ACol)) {
        it->setText(value);
    } else if (!value.isEmpty()) {
        setItem(ARow, ACol, new QTableWidgetItem(value));
    }
}

QVariant TkvDataGrid::Objects(int ACol, int ARow) const {
    const QTableWidgetItem* it = item(ARow, ACol);
    return it ? it->data(Qt::UserRole) : QVariant();
}

// Objects live in the UserRole of the same item as the text. An invalid value in an empty cell
// creates nothing.
void TkvDataGrid::SetObjects(int ACol, int ARow, const QVariant& value) {
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
    QTableWidgetItem* it = item(ARow, ACol);
    if (!it) {
        if (!value.isValid()) return;
        it = new QTableWidgetItem();
        setItem(ARow, ACol, it);
    }
    it->setData(Qt::UserRole, value);
}

// Hidden columns report -1. Setting a negative width hides the column and keeps its width for when
// it is shown again.
int TkvDataGrid::ColWidths(int ACol) const { return isColumnHidden(ACol) ? -1 : columnWidth(ACol); }

void TkvDataGrid::SetColWidths(int ACol, int value) {
    if (value < 0) {
        setColumnHidden(ACol, true);
    } else {
        setColumnHidden(ACol, false);
        setColumnWidth(ACol, value);
    }
}

int TkvDataGrid::RowHeights(int ARow) const { return isRowHidden(ARow) ? -1 : rowHeight(ARow); }

void TkvDataGrid::SetRowHeights(int ARow, int value) {
    if (value < 0) {
        setRowHidden(ARow, true);
    } else {
        setRowHidden(ARow, false);
        setRowHeight(ARow, value);
    }
}

// Every visible column is reset to the new default; hidden columns keep their width.
void TkvDataGrid::SetDefaultColWidth(int value) {
    FDefaultColWidth = qMax(0, value);
    horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
    for (int c = 0; c < ColCount(); ++c)
        if (!isColumnHidden(c)) setColumnWidth(c, FDefaultColWidth);
}

void TkvDataGrid::SetDefaultRowHeight(int value) {
    FDefaultRowHeight = qMax(0, value);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    for (int r = 0; r < RowCount(); ++r)
        if (!isRowHidden(r)) setRowHeight(r, FDefaultRowHeight);
}

// Without a current index, the first non-fixed cell is reported.
int TkvDataGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : FFixedCols; }
int TkvDataGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() : FFixedRows; }
void TkvDataGrid::SetCol(int value) { SetCurrentCell(value, Row()); }
void TkvDataGrid::SetRow(int value) { SetCurrentCell(Col(), value); }

void TkvDataGrid::SetCurrentCell(int ACol, int ARow) {
    // Coordinates outside the model are ignored.
    const QModelIndex idx = model()->index(ARow, ACol);
    if (!idx.isValid()) return;
    setCurrentIndex(idx);
}

// Maps the option bits to view settings. Turning off editing closes the editor. The columns
// repaint because DefaultReadOnly depends on goEditing.
void TkvDataGrid::SetOptions(TGridOptions value) {
    FOptions = value;
    setShowGrid(value & (goVertLine | goHorzLine));
    setSelectionBehavior(value & goRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    setSelectionMode(value & goRangeSelect ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
    setTabKeyNavigation(value & goTabs);
    if (!(value & goEditing) && FEditor) HideEditor();
    UpdateEditTriggers();
    if (FColumns) FColumns->Update(nullptr);
}

// Editing opens on double click, the edit key, any key, or a click on a selected cell.
// goAlwaysShowEditor adds opening on every change of the current cell.
void TkvDataGrid::UpdateEditTriggers() {
    if (!(FOptions & goEditing)) {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        return;
    }
    EditTriggers t = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;
    if (FOptions & goAlwaysShowEditor) t |= QAbstractItemView::CurrentChanged;
    setEditTriggers(t);
}

// Read from the viewport's palette, which SetColor reaches by setting the widget's palette.
QColor TkvDataGrid::Color() const { return viewport()->palette().color(QPalette::Base); }

void TkvDataGrid::SetColor(const QColor& value) {
    QPalette p = palette();
    p.setColor(QPalette::Base, value);
    setPalette(p);
    viewport()->update();
}

void TkvDataGrid::SetFixedColor(const QColor& value) {
    FFixedColor = value;
    viewport()->update();
}

void TkvDataGrid::SetEditorMode(bool value) {
    if (value) ShowEditor();
    else HideEditor();
}

QRect TkvDataGrid::CellRect(int ACol, int ARow) const {
    const QModelIndex idx = model()->index(ARow, ACol);
    return idx.isValid() ? visualRect(idx) : QRect();
}

void TkvDataGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    ACol = ColumnAtPos(X);
    ARow = RowAtPos(Y);
}

// Adds the widths of the visible fixed columns. A fixed count larger than the column count is
// capped.
int TkvDataGrid::FixedWidth() const {
    int w = 0;
    for (int c = 0; c < qMin(FFixedCols, ColCount()); ++c)
        if (!isColumnHidden(c)) w += columnWidth(c);
    return w;
}

int TkvDataGrid::FixedHeight() const {
    int h = 0;
    for (int r = 0; r < qMin(FFixedRows, RowCount()); ++r)
        if (!isRowHidden(r)) h += rowHeight(r);
    return h;
}

// Fixed columns are placed from the left edge without scrolling; the other columns come from the
// view.
int TkvDataGrid::CellX(int ACol) const {
    if (ACol >= FFixedCols) return columnViewportPosition(ACol);
    int x = 0;
    for (int c = 0; c < ACol; ++c)
        if (!isColumnHidden(c)) x += columnWidth(c);
    return x;
}

int TkvDataGrid::CellY(int ARow) const {
    if (ARow >= FFixedRows) return rowViewportPosition(ARow);
    int y = 0;
    for (int r = 0; r < ARow; ++r)
        if (!isRowHidden(r)) y += rowHeight(r);
    return y;
}

// Inside the fixed band, x hits the fixed column drawn there whatever the scroll position.
// Example: fixed widths 40 and 30 give column 1 at x = 50. Beyond the band, the view's columnAt
// decides.
int TkvDataGrid::ColumnAtPos(int x) const {
    if (x >= 0 && x < FixedWidth()) {
        for (int c = 0, left = 0; c < qMin(FFixedCols, ColCount()); ++c) {
            if (isColumnHidden(c)) continue;
            if (x < left + columnWidth(c)) return c;
            left += columnWidth(c);
        }
    }
    return columnAt(x);
}

int TkvDataGrid::RowAtPos(int y) const {
    if (y >= 0 && y < FixedHeight()) {
        for (int r = 0, top = 0; r < qMin(FFixedRows, RowCount()); ++r) {
            if (isRowHidden(r)) continue;
            if (y < top + rowHeight(r)) return r;
            top += rowHeight(r);
        }
    }
    return rowAt(y);
}

QModelIndex TkvDataGrid::indexAt(const QPoint& p) const {
    // Hit testing uses this mapping, so clicks on the fixed band reach fixed cells instead of the
    // content scrolled beneath.
    return model()->index(RowAtPos(p.y()), ColumnAtPos(p.x()));
}

QRect TkvDataGrid::visualRect(const QModelIndex& index) const {
    QRect r = QTableWidget::visualRect(index);
    if (!index.isValid() || r.isNull()) return r;
    // Fixed cells are reported where PaintFixedBands draws them, so update rects and editors match
    // the picture.
    if (index.column() < FFixedCols) r.moveLeft(CellX(index.column()));
    if (index.row() < FFixedRows) r.moveTop(CellY(index.row()));
    return r;
}

void TkvDataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableWidget::scrollTo(index, hint);
    if (!index.isValid()) return;
    // A cell that ended up under the fixed cells moves out from under them.
    const QRect r = QTableWidget::visualRect(index);
    const int fw = FixedWidth(), fh = FixedHeight();
    // A cell left partly under the fixed band is scrolled back by the overlap. Example: fixed
    // width 60 and cell left 20 scroll back 40 px.
    if (index.column() >= FFixedCols && r.left() < fw)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (fw - r.left()));
    if (index.row() >= FFixedRows && r.top() < fh)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (fh - r.top()));
}

void TkvDataGrid::updateEditorGeometries() {
    QTableWidget::updateEditorGeometries();
    if (!FEditor) return;
    // The part of the editor scrolled under the fixed cells is cut away.
    const QRect g = FEditor->geometry();
    QRegion visible(FEditor->rect());
    const int fw = FixedWidth(), fh = FixedHeight();
    // The region is in editor coordinates; the strips that lie under the fixed columns and rows
    // are cut away.
    if (g.left() < fw) visible -= QRegion(0, 0, fw - g.left(), g.height());
    if (g.top() < fh) visible -= QRegion(0, 0, g.width(), fh - g.top());
    // A fully visible editor drops its mask altogether.
    if (visible == QRegion(FEditor->rect())) FEditor->clearMask();
    else FEditor->setMask(visible);
}

// Paints the fixed cells over the scrolled content only when scrolled. The top band follows
// horizontal scrolling only, the left band vertical scrolling only, and the corner stays put. Each
// cell goes through PaintCell, with grid lines on its right and bottom.
void TkvDataGrid::PaintFixedBands(QPainter& p) {
    const bool hScrolled = horizontalOffset() > 0 && FFixedCols > 0;
    const bool vScrolled = verticalOffset() > 0 && FFixedRows > 0;
    if (!hScrolled && !vScrolled) return;
    const int fw = FixedWidth(), fh = FixedHeight();
    const int vw = viewport()->width(), vh = viewport()->height();
    const int gs = showGrid() ? 1 : 0;
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const QColor gridColor = QColor::fromRgba(uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, this)));
    auto paintOne = [&](int c, int r, int x, int y) {
        const int w = columnWidth(c), h = rowHeight(r);
        p.save();
        PaintCell(&p, QRect(x, y, w - gs, h - gs), c, r, false);
        p.restore();
        if (gs) {
            p.setPen(gridColor);
            p.drawLine(x + w - 1, y, x + w - 1, y + h - 1);
            p.drawLine(x, y + h - 1, x + w - 1, y + h - 1);
        }
    };
    // Starting at the column under the band's inner edge skips columns that lie wholly under the
    // fixed columns.
    const int firstCol = qMax(FFixedCols, columnAt(fw));
    const int firstRow = qMax(FFixedRows, rowAt(fh));
    if (vScrolled && firstCol >= 0) {
        p.setClipRect(QRect(fw, 0, vw - fw, fh));
        for (int r = 0; r < qMin(FFixedRows, RowCount()); ++r) {
            if (isRowHidden(r)) continue;
            for (int c = firstCol; c < ColCount() && columnViewportPosition(c) < vw; ++c)
                if (!isColumnHidden(c)) paintOne(c, r, columnViewportPosition(c), CellY(r));
        }
    }
    if (hScrolled && firstRow >= 0) {
        p.setClipRect(QRect(0, fh, fw, vh - fh));
        for (int c = 0; c < qMin(FFixedCols, ColCount()); ++c) {
            if (isColumnHidden(c)) continue;
            for (int r = firstRow; r < RowCount() && rowViewportPosition(r) < vh; ++r)
                if (!isRowHidden(r)) paintOne(c, r, CellX(c), rowViewportPosition(r));
        }
    }
    p.setClipRect(QRect(0, 0, fw, fh));
    for (int r = 0; r < qMin(FFixedRows, RowCount()); ++r)
        for (int c = 0; c < qMin(FFixedCols, ColCount()); ++c)
            if (!isRowHidden(r) && !isColumnHidden(c)) paintOne(c, r, CellX(c), CellY(r));
    p.setClipping(false);
}

void TkvDataGrid::InvalidateCell(int ACol, int ARow) { viewport()->update(CellRect(ACol, ARow)); }

// Raises the row count to the minimum. At that minimum, DeleteRow clears a row instead of removing
// it.
void TkvDataGrid::SetRowCountMin(int value) {
    FRowCountMin = qMax(0, value);
    if (RowCount() < FRowCountMin) SetRowCount(FRowCountMin);
    RowCountMinChanged();
}

void TkvDataGrid::SetBGImage(const QPixmap& value) {
    FBGImage = value;
    viewport()->update();
}

bool TkvDataGrid::SelectCell(int ACol, int ARow) {
    bool can = true;
    // The owner can refuse the cell by clearing the flag; without a handler every cell is allowed.
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
    return can;
}

QString TkvDataGrid::GetEditMask(int ACol, int ARow) {
    // The column's mask comes first; OnGetEditMask can replace it.
    QString mask = ACol >= 0 && ACol < FColumns->Count() ? FColumns->GetColumn(ACol)->EditMask() : QString();
    if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, mask);
    return mask;
}

QString TkvDataGrid::GetEditText(int ACol, int ARow) {
    // The editor's text comes from the cell, and OnGetEditText can replace it.
    QString text = Cells(ACol, ARow);
    if (OnGetEditText) OnGetEditText(this, ACol, ARow, text);
    return text;
}

void TkvDataGrid::SetEditText(int ACol, int ARow, const QString& Value) {
    // The cell is written first, then the owner is told the same value.
    SetCells(ACol, ARow, Value);
    if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

// The current cell can be changed only with goEditing, a column that is not read-only, and
// CellEditable's consent.
bool TkvDataGrid::CanEditModify() const {
    if (!(FOptions & goEditing)) return false;
    const int c = Col();
    return !(c >= 0 && c < FColumns->Count() && FColumns->GetColumn(c)->ReadOnly()) && CellEditable(c, Row());
}

void TkvDataGrid::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

void TkvDataGrid::HideEditor() {
    TDataGridInplaceEdit* e = FEditor;
    if (!e) return;
    // FEditor is cleared before the commit, so a nested HideEditor, for example from focusOut,
    // returns at once. The order is conversion first, then the delegate's setModelData, then
    // closing.
    FEditor = nullptr;
    e->UpdateCellValue();
    commitData(e);
    closeEditor(e, QAbstractItemDelegate::NoHint);
}

void TkvDataGrid::ShowEditor() {
    if (!(FOptions & goEditing)) return;
    const QModelIndex idx = currentIndex();
    // AllEditTriggers opens the editor whatever the configured triggers; edit still refuses fixed
    // cells.
    if (idx.isValid()) edit(idx, QAbstractItemView::AllEditTriggers, nullptr);
}

void TkvDataGrid::InvalidateEditor() {
    // Reloads the open editor at the current cell, after rows or columns change under it.
    if (FEditor && FEditor->Col() >= 0) {
        const QModelIndex idx = currentIndex();
        if (idx.isValid()) FEditor->UpdateContents(idx.column(), idx.row());
    }
}

void TkvDataGrid::UnregisterEditor(TDataGridInplaceEdit* editor) {
    if (FEditor == editor) FEditor = nullptr;
}

bool TkvDataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!index.isValid() || !(FOptions & goEditing)) return false;
    // Fixed cells never open an editor.
    if (index.row() < FFixedRows || index.column() < FFixedCols) return false;
    bool opened = false;
    RunAction([&] { opened = QTableWidget::edit(index, trigger, event); });
    return opened;
}

void TkvDataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == FEditor) FEditor = nullptr;
    QTableWidget::closeEditor(editor, hint);
}

void TkvDataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The editor's value for the old cell is committed before the view moves the editor on.
    if (FEditor && previous.isValid()) RunAction([&] { FEditor->UpdateCellValue(); });
    QTableWidget::currentChanged(current, previous);
}

// Tab on the last cell of the last row appends a row, as does Down on the last row without Alt.
// Ctrl+Insert inserts and Ctrl+Delete deletes, each only with its dgo option set.
bool TkvDataGrid::IsRowKey(int key, Qt::KeyboardModifiers mods) const {
    const bool lastRow = Row() == RowCount() - 1;
    switch (key) {
    case Qt::Key_Tab:
        return (FDataGridOptions & dgoAppendRow) && !(mods & Qt::ShiftModifier) && lastRow && Col() == ColCount() - 1;
    case Qt::Key_Down: return (FDataGridOptions & dgoAppendRow) && lastRow && !(mods & Qt::AltModifier);
    case Qt::Key_Insert: return (FDataGridOptions & dgoInsertRow) && (mods & Qt::ControlModifier);
    case Qt::Key_Delete: return (FDataGridOptions & dgoDeleteRow) && (mods & Qt::ControlModifier);
    default: return false;
    }
}

void TkvDataGrid::KeyDown(QKeyEvent* e) {
    int key = e->key();
    // OnKeyDown can set the key to 0 to consume it.
    if (OnKeyDown) {
        OnKeyDown(this, key, e->modifiers());
        if (key == 0) return;
    }
    if (IsRowKey(key, e->modifiers())) {
        switch (key) {
        case Qt::Key_Tab:
        // After appending, Tab and Down go on to the view, which moves the cursor onto the new
        // row. Insert and Delete stop here.
        case Qt::Key_Down: AppendRow(); break;
        case Qt::Key_Insert: InsertRow(Row()); return;
        case Qt::Key_Delete: DeleteRow(Row()); return;
        }
    }
    // Enter toggles the editor, unless the editor is always shown.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (FOptions & goEditing) && !(FOptions & goAlwaysShowEditor)) {
        if (FEditor) HideEditor();
        else ShowEditor();
        return;
    }
    // Without goTabs, Tab leaves the grid for the next widget, and the editor is closed first.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(FOptions & goTabs)) {
        if (FEditor) HideEditor();
        focusNextPrevChild(key == Qt::Key_Tab);
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void TkvDataGrid::KeyPress(QChar& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
    // An Enter that closes the editor becomes a null character, so the editor's KeyPress drops it.
    if ((Key == QLatin1Char('\r') || Key == QLatin1Char('\n')) && (FOptions & goEditing) && !(FOptions & goAlwaysShowEditor)) {
        if (FEditor) HideEditor();
        Key = QChar();
    }
}

bool TkvDataGrid::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // With goTabs, Tab moves between cells instead of leaving the grid.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (FOptions & goTabs) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QTableWidget::event(e);
}

// Every user action on the grid runs inside the action guard: an owner's
// handler that fails shows its message and ends the action.
void TkvDataGrid::keyPressEvent(QKeyEvent* e) {
    RunAction([&] { KeyDown(e); });
}

// Keeps the cursor out of the fixed cells. A row inside the band becomes the first non-fixed row,
// or keeps the old row when moving back. A column inside the band becomes the first non-fixed
// column. With no non-fixed rows or columns, the cursor stays.
QModelIndex TkvDataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex cur = currentIndex();
    QModelIndex idx = QTableWidget::moveCursor(cursorAction, modifiers);
    if (!idx.isValid()) return cur;
    int r = idx.row(), c = idx.column();
    // The cursor never enters the fixed cells.
    if (r < FFixedRows) {
        if (RowCount() <= FFixedRows) return cur;
        r = cursorAction == MovePrevious && cur.isValid() ? cur.row() : FFixedRows;
        if (cursorAction == MovePrevious && cur.isValid()) c = cur.column();
    }
    if (c < FFixedCols) {
        if (ColCount() <= FFixedCols) return cur;
        if (cursorAction == MoveNext && cur.isValid()) r = idx.row();
        c = FFixedCols;
    }
    idx = model()->index(r, c);
    bool can = true;
    // A move the owner refuses, or whose handler fails so RunAction returns false, keeps the
    // current cell.
    if (idx != cur && (!RunAction([&] { can = SelectCell(c, r); }) || !can)) return cur;
    return idx;
}

// Returns the column whose right border lies within 3 px of the pointer inside the fixed rows.
// Needs goColSizing and at least one fixed row. Borders hidden under the fixed columns are
// skipped.
int TkvDataGrid::ColSizingEdge(const QPoint& pos) const {
    if (!(FOptions & goColSizing) || FFixedRows == 0) return -1;
    const int fixedBottom = FixedHeight();
    if (pos.y() >= fixedBottom || pos.y() < 0) return -1;
    const int fw = FixedWidth();
    for (int c = 0; c < ColCount(); ++c) {
        if (isColumnHidden(c)) continue;
        const int right = CellX(c) + columnWidth(c);
        if (c >= FFixedCols && right <= fw) continue;  // under the fixed columns
        if (qAbs(pos.x() - right) <= 3) return c;
    }
    return -1;
}

void TkvDataGrid::mousePressEvent(QMouseEvent* e) {
    RunAction([&] { mousePressEventImpl(e); });
}

void TkvDataGrid::mousePressEventImpl(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    int c = -1, r = -1;
    MouseToCell(p.x(), p.y(), c, r);
    if (e->button() == Qt::LeftButton) {
        const int edge = ColSizingEdge(p);
        // A press on a sizing edge only starts sizing; no cell changes and OnMouseDown is not
        // called.
        if (edge >= 0) {
            FSizingCol = edge;
            FSizingStartX = p.x();
            FSizingStartWidth = columnWidth(edge);
            return;
        }
    }
    const bool fixed = r < FFixedRows || c < FFixedCols;
    if (e->button() != Qt::LeftButton || fixed || c < 0 || r < 0 ||
        (model()->index(r, c) != currentIndex() && !SelectCell(c, r))) {
        // No selection change: a click on a fixed cell, with the right button, or refused by the owner.
        setFocus(Qt::MouseFocusReason);
    } else {
        QTableWidget::mousePressEvent(e);
    }
    // Every press except one that starts sizing reaches OnMouseDown, whether or not the cell
    // changed.
    if (OnMouseDown) OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y());
}

void TkvDataGrid::mouseMoveEvent(QMouseEvent* e) {
    RunAction([&] { mouseMoveEventImpl(e); });
}

void TkvDataGrid::mouseMoveEventImpl(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (FSizingCol >= 0) {
        // Width = start width + drag distance, never below 0. Example: start 64 with the pointer
        // moving from x = 100 to 80 gives 44.
        setColumnWidth(FSizingCol, qMax(0, FSizingStartWidth + p.x() - FSizingStartX));
        return;
    }
    if (ColSizingEdge(p) >= 0) viewport()->setCursor(Qt::SplitHCursor);
    else viewport()->unsetCursor();
    if (OnMouseMove) OnMouseMove(this, e->modifiers(), p.x(), p.y());
    if (e->buttons() == Qt::NoButton) return;
    // Dragging selects a range only with range selection, and only cells the owner allows.
    if (!(FOptions & goRangeSelect) || !(e->buttons() & Qt::LeftButton)) return;
    int c = -1, r = -1;
    MouseToCell(p.x(), p.y(), c, r);
    if (r < FFixedRows || c < FFixedCols) return;
    if (model()->index(r, c) != currentIndex() && !SelectCell(c, r)) return;
    QTableWidget::mouseMoveEvent(e);
}

void TkvDataGrid::mouseReleaseEvent(QMouseEvent* e) {
    RunAction([&] { mouseReleaseEventImpl(e); });
}

void TkvDataGrid::mouseReleaseEventImpl(QMouseEvent* e) {
    // Releasing ends sizing without passing the release on.
    if (FSizingCol >= 0) {
        FSizingCol = -1;
        return;
    }
    QTableWidget::mouseReleaseEvent(e);
    if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
    // A right click on a cell whose column has a popup menu opens that menu at the pointer. The
    // menu's "PopupComponent" property is set to the grid.
    if (e->button() == Qt::RightButton) {
        const QPoint p = e->position().toPoint();
        int c = -1, r = -1;
        MouseToCell(p.x(), p.y(), c, r);
        if (c >= 0 && r >= 0 && c < FColumns->Count()) {
            if (QMenu* menu = FColumns->GetColumn(c)->PopupMenu()) {
                menu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(this));
                menu->popup(viewport()->mapToGlobal(p));
                e->accept();
            }
        }
    }
}

void TkvDataGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    RunAction([&] { mouseDoubleClickEventImpl(e); });
}

void TkvDataGrid::mouseDoubleClickEventImpl(QMouseEvent* e) {
    // A double click on a sizing edge is ignored.
    if (ColSizingEdge(e->position().toPoint()) >= 0) return;
    if (OnDblClick) OnDblClick(this);
    QTableWidget::mouseDoubleClickEvent(e);
}

void TkvDataGrid::focusInEvent(QFocusEvent* e) {
    RunAction([&] { focusInEventImpl(e); });
}

void TkvDataGrid::focusInEventImpl(QFocusEvent* e) {
    QTableWidget::focusInEvent(e);
    // With goAlwaysShowEditor, gaining focus opens the editor.
    if ((FOptions & goEditing) && (FOptions & goAlwaysShowEditor) && !FEditor) ShowEditor();
}

void TkvDataGrid::AppendRow() {
    if (BeforeInsert) BeforeInsert(this);
    setRowCount(RowCount() + 1);
    const int r = RowCount() - 1;
    viewport()->update(QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r)));
    // SelectCell here only consults the owner's handler; it does not move the cursor.
    SelectCell(Col(), r);
}

void TkvDataGrid::InsertRow(int ARow) {
    if (BeforeInsert) BeforeInsert(this);
    // The position is clamped to 0 through RowCount, so inserting past the end appends.
    ARow = qBound(0, ARow, RowCount());
    const int row = Row(), col = Col();
    insertRow(ARow);
    setRowHeight(ARow, FDefaultRowHeight);
    // The cursor keeps its row number: it stands on the new empty row.
    SetCurrentCell(col, row);
    InvalidateEditor();
}

void TkvDataGrid::DeleteRow(int ARow) {
    if (BeforeDelete) BeforeDelete(this);
    // BeforeDelete runs before these checks. Fixed rows and out-of-range rows are then left alone.
    if (ARow < FFixedRows || ARow >= RowCount()) return;  // fixed rows stay
    const int row = Row(), col = Col();
    // On the last non-fixed row, or at the row minimum, the non-fixed cells of the row are cleared
    // instead, so the row count stays.
    if (RowCount() - FFixedRows <= 1 || (FRowCountMin > 0 && RowCount() <= FRowCountMin)) {
        for (int c = FFixedCols; c < ColCount(); ++c) delete takeItem(ARow, c);
    } else {
        removeRow(ARow);
        // The cursor keeps its row number where that row still exists.
        SetCurrentCell(col, qMin(row, RowCount() - 1));
    }
    InvalidateEditor();
}

void TkvDataGrid::ExchangeRows(int aRow1, int aRow2) {
    // Items are swapped column by column; a cell empty in one row becomes empty in the other.
    if (aRow1 == aRow2 || aRow1 < 0 || aRow2 < 0 || aRow1 >= RowCount() || aRow2 >= RowCount()) return;
    for (int c = 0; c < ColCount(); ++c) {
        QTableWidgetItem* a = takeItem(aRow1, c);
        QTableWidgetItem* b = takeItem(aRow2, c);
        if (b) setItem(aRow1, c, b);
        if (a) setItem(aRow2, c, a);
    }
    InvalidateEditor();
}

void TkvDataGrid::MoveColumn(int FromIndex, int ToIndex) {
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= ColCount() || ToIndex >= ColCount()) return;
    ColumnMoved(FromIndex, ToIndex);
}

// Shifts the column objects, cells, widths and hidden flags one step toward FromIndex, then puts
// the moved column at ToIndex. Example: moving 1 to 3 in A B C D gives A C D B, the same order
// that Move gives the column objects.
void TkvDataGrid::ColumnMoved(int FromIndex, int ToIndex) {
    if (FromIndex < FColumns->Count() && ToIndex < FColumns->Count()) FColumns->Move(FromIndex, ToIndex);
    const int rows = RowCount();
    const int step = FromIndex < ToIndex ? 1 : -1;
    const int movedWidth = columnWidth(FromIndex);
    const bool movedHidden = isColumnHidden(FromIndex);
    std::vector<QTableWidgetItem*> moved(size_t(rows), nullptr);
    for (int r = 0; r < rows; ++r) moved[size_t(r)] = takeItem(r, FromIndex);
    for (int c = FromIndex; c != ToIndex; c += step) {
        for (int r = 0; r < rows; ++r)
            if (QTableWidgetItem* it = takeItem(r, c + step)) setItem(r, c, it);
        setColumnHidden(c, isColumnHidden(c + step));
        setColumnWidth(c, columnWidth(c + step));
    }
    for (int r = 0; r < rows; ++r)
        if (moved[size_t(r)]) setItem(r, ToIndex, moved[size_t(r)]);
    setColumnWidth(ToIndex, movedWidth);
    setColumnHidden(ToIndex, movedHidden);
    viewport()->update();
    InvalidateEditor();
}

// Internal numbers let callers reach a column after it has moved.
QString TkvDataGrid::GetIntCell(int aIntCol, int aRow) const {
    const int c = FColumns->GetColIndex(aIntCol);
    return c < 0 ? QString() : Cells(c, aRow);
}

void TkvDataGrid::SetIntCell(int aIntCol, int aRow, const QString& Value) {
    const int c = FColumns->GetColIndex(aIntCol);
    if (c >= 0) SetCells(c, aRow, Value);
}

int TkvDataGrid::GetIntValue(int ACol, int ARow) const {
    int v = 0;
    // The text is trimmed and parsed; anything that does not parse reads as 0. GetNumValue does
    // not trim.
    return TryStrToInt(Cells(ACol, ARow).trimmed(), v) ? v : 0;
}

void TkvDataGrid::SetIntValue(int ACol, int ARow, int Value) { SetCells(ACol, ARow, QString::number(Value)); }

double TkvDataGrid::GetNumValue(int ACol, int ARow) const {
    double v = 0;
    return TryStrToFloat(Cells(ACol, ARow), v) ? v : 0;
}

void TkvDataGrid::SetNumValue(int ACol, int ARow, double Value) { SetCells(ACol, ARow, FloatToStr(Value)); }

// --- drawing ---

QString TkvDataGrid::DisplayText(int ACol, int, const QString& text) const {
    // Only columns with a display mask and the number or date format change the text. Text that
    // does not parse is shown raw.
    if (ACol < 0 || ACol >= FColumns->Count()) return text;
    const TColumn* c = FColumns->GetColumn(ACol);
    if (c->DisplayMask().isEmpty() || text.isEmpty()) return text;
    if (c->Format() == cfNumber) {
        double v = 0;
        if (TryStrToFloat(text, v)) return FormatFloat(c->DisplayMask(), v);
    } else if (c->Format() == cfDate) {
        QDateTime dt;
        if (TryStrToDateTime(text, dt)) return FormatDateTime(c->DisplayMask(), dt);
    }
    return text;
}

// Decides the state and colours, then calls DrawCell. A selected cell is highlighted, except the
// focused cell unless goDrawFocusSelected or goRowSelect is set. The fixed brush overrides all.
// With default drawing, fixed cells then get a raised edge, and the focused cell a frame.
void TkvDataGrid::PaintCell(QPainter* painter, const QRect& rect, int ACol, int ARow, bool selected) {
    TGridDrawState st;
    st.Fixed = ACol < FFixedCols || ARow < FFixedRows;
    const bool current = ACol == Col() && ARow == Row();
    const bool rowSelected = (FOptions & goRowSelect) && ARow == Row();
    st.Selected = !st.Fixed && (selected || current || rowSelected);
    st.Focused = !st.Fixed && current && (hasFocus() || (FEditor && FEditor->hasFocus()));
    const QPalette& pal = palette();
    FCanvas.Painter = painter;
    FCanvas.Font = font();
    FCanvas.FontColor = pal.color(QPalette::Text);
    FCanvas.Brush = Color();
    if (st.Selected && (!st.Focused || (FOptions & (goDrawFocusSelected | goRowSelect)))) {
        FCanvas.Brush = pal.color(QPalette::Highlight);
        FCanvas.FontColor = pal.color(QPalette::HighlightedText);
    }
    if (st.Fixed) FCanvas.Brush = FFixedColor;
    DrawCell(ACol, ARow, rect, st);
    if (FDefaultDrawing) {
        if (st.Fixed) {
            // Raised edge of the fixed cells.
            painter->setPen(pal.color(QPalette::Light));
            painter->drawLine(rect.topLeft(), rect.topRight());
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
            painter->setPen(pal.color(QPalette::Mid));
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
            painter->drawLine(rect.topRight(), rect.bottomRight());
        } else if (st.Focused && !(FOptions & goRowSelect)) {
            QPen pen(pal.color(QPalette::Highlight));
            pen.setWidth(1);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    // The painter is cleared, so canvas calls outside a paint do nothing.
    FCanvas.Painter = nullptr;
}

// The column's font and colours apply, unless the cell is focused or in a selected row. The
// display mask applies too. Fixed rows show the title caption, and an empty caption keeps the cell
// text. Default drawing fills the cell and writes the text 2 px in; OnDrawCell then draws on top.
void TkvDataGrid::DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState) {
    QString text = Cells(ACol, ARow);
    TAlignment align = taLeftJustify;
    if (ACol < FColumns->Count()) {
        const TColumn* c = FColumns->GetColumn(ACol);
        align = c->Alignment();
        FCanvas.Font = c->Font();
        // The focused cell and a selected row keep the colours the grid chose.
        if (!(AState.Focused || (AState.Selected && (FOptions & goRowSelect)))) {
            FCanvas.FontColor = c->FontColor();
            FCanvas.Brush = c->Color();
        }
        if (!c->DisplayMask().isEmpty()) text = DisplayText(ACol, ARow, text);
        if (ARow < FFixedRows) {
            const TColumnTitle* t = c->Title();
            const QString caption = t->Caption();
            if (!caption.isEmpty()) text = caption;
            align = t->Alignment();
            FCanvas.Font = t->Font();
            FCanvas.FontColor = palette().color(QPalette::ButtonText);
        }
    }
    if (AState.Fixed) {
        FCanvas.Brush = FFixedColor;
        FCanvas.FontColor = palette().color(QPalette::ButtonText);
    }
    if (FDefaultDrawing) {
        // With a background picture the brush is cleared, so the later FillRect leaves the tiles
        // visible.
        if (BGImageActive() && !AState.Fixed) {
            DrawBGImage(*FCanvas.Painter, ARect, AState.Selected);
            FCanvas.Brush = QColor();
            if (AState.Selected || AState.Focused) FCanvas.FontColor = palette().color(QPalette::HighlightedText);
        }
        WriteCellText(ARect, 2, 2, text, align);
    }
    if (OnDrawCell) {
        // No message box from inside a paint: a failing handler is reported as a debug string.
        try {
            OnDrawCell(this, ACol, ARow, ARect, AState);
        } catch (...) {
            OutputDebugString(QStringLiteral("DrawCell %1/%2: %3").arg(ACol).arg(ARow).arg(ExceptionMessage(std::current_exception())));
        }
    }
}

void TkvDataGrid::WriteCellText(const QRect& ARect, int DX, int DY, const QString& Text, TAlignment Alignment) {
    QPainter* p = FCanvas.Painter;
    if (!p) return;
    FCanvas.FillRect(ARect);
    if (Text.isEmpty()) return;
    p->setFont(FCanvas.Font);
    p->setPen(FCanvas.FontColor);
    const QFontMetrics fm = p->fontMetrics();
    int x = ARect.left() + DX;
    // Right-aligned text ends 3 px before the right edge; centred text sits on the middle.
    // Example: rect 0..99 and text 40 px wide give x = 57 right-aligned and x = 30 centred.
    if (Alignment != taLeftJustify) {
        const int w = fm.horizontalAdvance(Text);
        x = Alignment == taRightJustify ? ARect.right() + 1 - w - 3 : ARect.left() + ARect.width() / 2 - w / 2;
    }
    p->save();
    p->setClipRect(ARect, Qt::IntersectClip);
    p->drawText(x, ARect.top() + DY + fm.ascent(), Text);
    p->restore();
}

// Wraps the text at words inside the rect, inset 2 px. Right-to-left layout swaps left and right.
void TkvDataGrid::DrawMultiline(const QRect& ARect, const QString& S, TAlignment Align) {
    QPainter* p = FCanvas.Painter;
    if (!p) return;
    Qt::Alignment h = Qt::AlignLeft;
    if (Align == taRightJustify) h = Qt::AlignRight;
    else if (Align == taCenter) h = Qt::AlignHCenter;
    if (layoutDirection() == Qt::RightToLeft && h != Qt::AlignHCenter)
        h = h == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft;
    p->save();
    p->setFont(FCanvas.Font);
    p->setPen(FCanvas.FontColor);
    p->setClipRect(ARect, Qt::IntersectClip);
    p->drawText(ARect.adjusted(2, 2, -2, -2), int(h | Qt::AlignTop | Qt::TextWordWrap), S);
    p->restore();
}

void TkvDataGrid::DrawBGImage(QPainter& p, const QRect& rect, bool inverted) {
    if (!BGImageActive() || rect.isEmpty()) return;
    const int w = FBGImage.width(), h = FBGImage.height();
    // Tiles are anchored at the top-left corner of the visible area.
    const QPoint offset(((rect.left() % w) + w) % w, ((rect.top() % h) + h) % h);
    if (!inverted) {
        p.drawTiledPixmap(rect, FBGImage, offset);
        return;
    }
    QImage img = FBGImage.toImage();
    img.invertPixels();
    p.drawTiledPixmap(rect, QPixmap::fromImage(img), offset);
}

void TkvDataGrid::paintEvent(QPaintEvent* e) {
    QTableWidget::paintEvent(e);
    {
        // The scope ends this painter before the second one opens on the same viewport, since a
        // device takes one active painter at a time.
        QPainter p(viewport());
        PaintFixedBands(p);
    }
    if (!BGImageActive()) return;
    // The area beyond the last column and below the last row shows the picture too.
    int right = 0, bottom = 0;
    if (ColCount() > 0) right = columnViewportPosition(ColCount() - 1) + columnWidth(ColCount() - 1);
    if (RowCount() > 0) bottom = rowViewportPosition(RowCount() - 1) + rowHeight(RowCount() - 1);
    // Trailing hidden columns pull the right edge back to the last visible column.
    for (int c = ColCount() - 1; c >= 0 && isColumnHidden(c); --c)
        right = c > 0 ? columnViewportPosition(c - 1) + columnWidth(c - 1) : 0;
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    // The areas to the right of the last column and below the last row are tiled without
    // inversion.
    if (right + 1 < client.width()) DrawBGImage(p, QRect(right + 1, 0, client.width() - right - 1, bottom), false);
    if (bottom + 1 < client.height()) DrawBGImage(p, QRect(0, bottom + 1, client.width(), client.height() - bottom - 1), false);
}

void TkvDataGrid::scrollContentsBy(int dx, int dy) {
    QTableWidget::scrollContentsBy(dx, dy);
    // The fixed cells and the anchored picture do not move with the content.
    if (BGImageActive() || FFixedCols > 0 || FFixedRows > 0) viewport()->update();
}

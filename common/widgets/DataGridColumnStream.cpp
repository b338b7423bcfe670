// The columns' stream: a JSON document that carries the assigned settings of
// every column and its title.
#include "DataGridColumns.h"

#include "Exceptions.h"
#include "SafeFile.h"
#include "SysErrors.h"

#include <QFile>
#include <cerrno>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The array positions match the enum values: saving indexes with the value, and loading turns a
// name back into its position, so reordering an array changes what every stored stream means.
const char* const kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
const char* const kButtonStyleNames[] = {"cbsAuto", "cbsEllipsis", "cbsNone"};
const char* const kFormatNames[] = {"cfString", "cfNumber", "cfDate"};
const QString kStreamSignature = QStringLiteral("TColumnsWrapper");

template <size_t N>
int enumIndex(const char* const (&names)[N], const QJsonValue& v) {
    for (size_t i = 0; i < N; ++i)
        if (v.toString() == QLatin1String(names[i])) return int(i);
    throw EReadError(QStringLiteral("Ungültiger Wert \"%1\" im Spaltenstrom").arg(v.toString()));
}

QFont fontFromJson(const QJsonValue& v) {
    // The text must be in QFont::toString form, as SaveToStream writes it; an unparsable text
    // throws.
    QFont f;
    if (!f.fromString(v.toString())) throw EReadError(QStringLiteral("Ungültige Schrift im Spaltenstrom"));
    return f;
}

}  // namespace

// One object per column goes under "Columns", next to the signature under "Class". Alignment,
// Color and ReadOnly are written only when assigned and different from the current default, and
// Font only when assigned. PickList is written only if it was created, and title keys only for
// assigned title values. The editing settings are always written.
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
        // HexArgb keeps the alpha channel, for example "#ff1020a0".
        if (c->IsColorStored()) o[QStringLiteral("Color")] = c->FColor.name(QColor::HexArgb);
        o[QStringLiteral("DropDownRows")] = int(c->FDropDownRows);
        if (c->IsFontStored()) {
            o[QStringLiteral("Font")] = c->FFont.toString();
            // FontColor is written only together with the font and only when valid; otherwise it
            // is left out and reads back as invalid.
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
    // A short write throws, so SaveToFile never reaches its commit with partial content.
    if (S.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Fehler beim Schreiben der Spalten: %1").arg(S.errorString()));
}

void TDataGridColumns::LoadFromStream(QIODevice& S) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(S.readAll(), &err);
    // After a parse error the object is empty, so the signature test fails as well and one
    // exception covers both cases.
    const QJsonObject root = doc.object();
    if (err.error != QJsonParseError::NoError || root.value(QStringLiteral("Class")).toString() != kStreamSignature ||
        !root.value(QStringLiteral("Columns")).isArray())
        throw EReadError(QStringLiteral("Ungültiges Format des Spaltenstroms"));
    // Read into a fresh collection first: a broken stream leaves the columns as they were.
    TDataGridColumns fresh(nullptr);
    for (const QJsonValue& v : root.value(QStringLiteral("Columns")).toArray()) {
        // An element that is not an object reads as an empty object and becomes a column with all
        // defaults.
        const QJsonObject o = v.toObject();
        TColumn* c = fresh.Add();
        c->FEditMask = o.value(QStringLiteral("EditMask")).toString();
        // A missing value gives 0; a negative one is clamped to 0.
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
            // An unparsable colour rejects the whole stream, while an unparsable FontColor below
            // is kept as invalid, which means the grid's text colour.
            if (!col.isValid()) throw EReadError(QStringLiteral("Ungültige Farbe im Spaltenstrom"));
            c->SetColor(col);
        }
        // A missing value gives 7, the field's own default; a negative one gives 0.
        c->FDropDownRows = unsigned(qMax(0, o.value(QStringLiteral("DropDownRows")).toInt(7)));
        if (o.contains(QStringLiteral("Font"))) c->SetFont(fontFromJson(o.value(QStringLiteral("Font"))));
        if (o.contains(QStringLiteral("FontColor")))
            c->FFontColor = QColor::fromString(o.value(QStringLiteral("FontColor")).toString());
        if (o.contains(QStringLiteral("PickList"))) {
            QStringList l;
            for (const QJsonValue& e : o.value(QStringLiteral("PickList")).toArray()) l << e.toString();
            // PickList() creates the list, so even an empty array makes HasPickList true.
            c->PickList() = l;
        }
        if (o.contains(QStringLiteral("ReadOnly"))) c->SetReadOnly(o.value(QStringLiteral("ReadOnly")).toBool());
        // A missing Title reads as an empty object and assigns no title values.
        const QJsonObject t = o.value(QStringLiteral("Title")).toObject();
        if (t.contains(QStringLiteral("Alignment")))
            c->Title()->SetAlignment(TAlignment(enumIndex(kAlignmentNames, t.value(QStringLiteral("Alignment")))));
        if (t.contains(QStringLiteral("Caption"))) c->Title()->SetCaption(t.value(QStringLiteral("Caption")).toString());
        if (t.contains(QStringLiteral("Font"))) c->Title()->SetFont(fontFromJson(t.value(QStringLiteral("Font"))));
        c->FDisplayMask = o.value(QStringLiteral("DisplayMask")).toString();
        c->FDropdownWidth = qMax(0, o.value(QStringLiteral("DropdownWidth")).toInt());
    }
    // The batch makes Assign and the copy loop end in a single repaint at EndUpdate.
    BeginUpdate();
    // After Assign, Count() equals fresh.Count() and the positions match, which the loop below
    // relies on.
    Assign(fresh);
    // Assign leaves out the editing settings; a stream carries them, so they are kept.
    for (int i = 0; i < Count(); ++i) {
        // Here the editing settings are copied field by field from the column at the same
        // position.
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
    // Opening and committing both report failure through errorString; an exception from
    // SaveToStream leaves the commit uncalled.
    SafeFile f(Filename);
    if (!f.open(QIODevice::WriteOnly)) throw EInOutError(f.errorString());
    SaveToStream(f);
    if (!f.commit()) throw EInOutError(f.errorString());
}

void TDataGridColumns::LoadFromFile(const QString& Filename) {
    QFile f(Filename);
    // errno is cleared first so that a value left over from earlier calls is not reported; if open
    // sets no errno, Qt's own message is used instead.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int error = errno;
        throw EInOutError(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2")
                              .arg(Filename, error != 0 ? SysErrorMessage(error) : f.errorString()));
    }
    // Format errors arrive as EReadError from LoadFromStream and leave the columns unchanged.
    LoadFromStream(f);
}

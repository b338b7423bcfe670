// Fields of a query's current row.
#include "Database.h"
#include "DatabaseInternal.h"

#include "FormatSettings.h"

// ---------------------------------------------------------------------------
// TField

namespace dbinternal {

// Integer and floating types count as numeric; text, bool, dates and byte arrays do not.
bool isNumericType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString variantText(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    if (isFloatType(v)) {
        const double d = v.toDouble();
        // Floats are written with up to 15 significant digits in the configured locale, with any
        // group separators removed, so the text can be read back by AsFloat's locale parse.
        return FormatSettings().Locale.toString(d, 'g', 15).remove(FormatSettings().Locale.groupSeparator());
    }
    // Byte arrays are read as UTF-8 text.
    if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

}  // namespace dbinternal

using namespace dbinternal;

QString TField::FieldName() const {
    // An invalid field gives an empty name here, while Value throws for it.
    if (!IsValid()) return {};
    return FDataSet->FieldNames().value(FIndex);
}

QVariant TField::Value() const {
    if (!IsValid()) throw EDatabaseError(QStringLiteral("Ungültiges Feld"));
    return FDataSet->currentValue(FIndex);
}

bool TField::IsNull() const {
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const { return variantText(Value()); }

// A null value gives 0 and floats are rounded half away from zero (2.5 gives 3). Other numbers go
// through long long. Anything else is parsed as text, and text that is not an integer throws
// EConvertError.
int TField::AsInteger() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0;
    if (isFloatType(v)) return int(qRound64(v.toDouble()));
    if (isNumericType(v)) return int(v.toLongLong());
    const QString text = variantText(v).trimmed();
    bool ok = false;
    const int result = text.toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return result;
}

double TField::AsFloat() const {
    const QVariant v = Value();
    if (!v.isValid() || v.isNull()) return 0.0;
    if (isNumericType(v)) return v.toDouble();
    const QString text = variantText(v).trimmed();
    bool ok = false;
    // The text is parsed in the configured locale first and then in C format, so both "1,5" and
    // "1.5" can succeed; if both parses fail, it throws.
    double result = FormatSettings().Locale.toDouble(text, &ok);
    if (!ok) result = text.toDouble(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return result;
}

void TField::SetValue(const QVariant& value) const {
    if (!IsValid()) throw EDatabaseError(QStringLiteral("Ungültiges Feld"));
    // The value goes into the edit buffer; setCurrentValue throws unless the data set is in edit
    // mode and the field is a data field.
    FDataSet->setCurrentValue(FIndex, value);
}



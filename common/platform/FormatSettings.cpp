/*
 * Builds the process-wide German format settings once, on first use, with day and month names from
 * the locale and the list separator from the registry when present. ReloadFormatSettings rebuilds
 * them in place, so references already taken stay valid and see the new values. The boolean
 * conversions match the caller's texts case-insensitively.
 */
#include "FormatSettings.h"

#include "Exceptions.h"
#include "Registry.h"
#include "RegistryPaths.h"

namespace {
TFormatSettings make() {
    TFormatSettings fs;
    // QLocale numbers the days from 1 for Monday to 7 for Sunday, so both lists start with Monday.
    for (int d = 1; d <= 7; ++d) {
        fs.LongDayNames << fs.Locale.dayName(d, QLocale::LongFormat);
        fs.ShortDayNames << fs.Locale.dayName(d, QLocale::ShortFormat);
    }
    for (int m = 1; m <= 12; ++m) {
        fs.LongMonthNames << fs.Locale.monthName(m, QLocale::LongFormat);
        fs.ShortMonthNames << fs.Locale.monthName(m, QLocale::ShortFormat);
    }
    // A failing registry read keeps the default ';' instead of stopping the settings from being
    // built.
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(RegistryPaths::InternationalKey())) {
            const QString s = reg.ReadString(QStringLiteral("sList"));
            if (!s.isEmpty()) fs.ListSeparator = s.at(0);
        }
    } catch (const ERegistryException&) {
    }
    return fs;
}

TFormatSettings& settings() {
    static TFormatSettings fs = make();
    return fs;
}
}  // namespace

const TFormatSettings& FormatSettings() { return settings(); }
void ReloadFormatSettings() { settings() = make(); }

QString BoolToStr(bool value, const TBoolTexts& aTexts) {
    const QStringList& l = value ? aTexts.TrueTexts : aTexts.FalseTexts;
    return l.isEmpty() ? (value ? QStringLiteral("True") : QStringLiteral("False")) : l.first();
}

bool StrToBool(const QString& text, const TBoolTexts& aTexts) {
    for (const QString& s : aTexts.TrueTexts)
        if (s.compare(text, Qt::CaseInsensitive) == 0) return true;
    for (const QString& s : aTexts.FalseTexts)
        if (s.compare(text, Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Any number decides after trimming: " 0 " gives false, "2.5" true.
    if (ok) return v != 0;
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Boolescher Wert").arg(text));
}

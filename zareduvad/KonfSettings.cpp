/*
 * Maps the conference's per-user options to registry values under a base key, and back again.
 * Tables of name and pointer-to-member pairs tie each stored name to its field, so loading, saving
 * and lookup by name walk the same lists in the same order. Loading stops at the first missing or
 * unreadable value of the ordered part, then reads the statistics values one by one. Saving writes
 * everything in that same order. Helpers build the per-class and report keys, read and write the
 * report file name, and apply the stored font to a designed one.
 */
#include "KonfSettings.h"

#include "Exceptions.h"
#include "Registry.h"

#include <QStringList>

#include <algorithm>

namespace {
// Links a stored value name to the Boolean field it fills, so one loop can read, write or look up
// every option of a table.
struct TFlagDef {
    const char* Name;
    bool TKonfSettings::*Member;
};
// The Boolean values after the colours and widths, in their stored order.
const TFlagDef kLateFlags[] = {
    {"MitAbgeschlFaechern", &TKonfSettings::OhneAbgFaecher},
    {"NurAufsZeugnis", &TKonfSettings::AufsZeugnis},
    {"Lernbereichsnoten", &TKonfSettings::LernbereichsNoten},
    {"Fachfarben", &TKonfSettings::UseFachfarben},
    {"LeereSpaltenAusblenden", &TKonfSettings::LeereSpaltenAusblenden},
    {"MitPseudonoten", &TKonfSettings::MitPseudoNoten},
    {"SchuelerNumerieren", &TKonfSettings::SchuelerNumerieren},
};
// The values of the statistics, added after the ordered ones: an older store
// lacks them, so each is read on its own.
struct TIntDef {
    // The same pairing for integer fields.
    const char* Name;
    int TKonfSettings::*Member;
};
const TIntDef kStatistikZahlen[] = {
    {"VersetzungDefizite", &TKonfSettings::VersetzungDefizite},
    {"VersetzungHauptfachDefizite", &TKonfSettings::VersetzungHauptfachDefizite},
};
const TFlagDef kStatistikFlags[] = {
    {"StatistikDrucken", &TKonfSettings::StatistikDrucken},
};
// Read and written right after "LetzteKlasse" and before "KopfnotenZeigen", the marking colour and
// the column width; the late flags come after those.
const TFlagDef kEarlyFlags[] = {
    {"SpaltenFaerben", &TKonfSettings::SpaltenFaerben},
    {"FehlendeNoten", &TKonfSettings::FehlendeNoten},
};

// Converts the tables' Latin-1 names to QString for the registry calls and the name comparisons.
QString name(const char* n) { return QString::fromLatin1(n); }

// Ends the reading: the value is missing or of another kind.
struct TStop {};

// A missing value and a value the registry cannot read as an integer end the ordered reading in
// the same way: TStop is thrown up to LoadKonfSettings.
int readInteger(const TRegistry& reg, const char* n) {
    if (!reg.ValueExists(name(n))) throw TStop{};
    try {
        return reg.ReadInteger(name(n));
    } catch (const ERegistryException&) {
        throw TStop{};
    }
}
}  // namespace

// Searches the early, late and statistics flag tables in that order, ignoring case, so
// "fachfarben" finds UseFachfarben. The pointer refers into this object and is only valid while it
// lives.
bool* TKonfSettings::FlagByValueName(const QString& valueName) {
    for (const TFlagDef& f : kEarlyFlags)
        if (valueName.compare(name(f.Name), Qt::CaseInsensitive) == 0) return &(this->*f.Member);
    for (const TFlagDef& f : kLateFlags)
        if (valueName.compare(name(f.Name), Qt::CaseInsensitive) == 0) return &(this->*f.Member);
    for (const TFlagDef& f : kStatistikFlags)
        if (valueName.compare(name(f.Name), Qt::CaseInsensitive) == 0) return &(this->*f.Member);
    return nullptr;
}

// Early, late, then statistics flags. KopfnotenAusblenden is in no table, so it is never listed
// here or found by FlagByValueName.
QStringList TKonfSettings::FlagValueNames() {
    QStringList names;
    for (const TFlagDef& f : kEarlyFlags) names << name(f.Name);
    for (const TFlagDef& f : kLateFlags) names << name(f.Name);
    for (const TFlagDef& f : kStatistikFlags) names << name(f.Name);
    return names;
}

// When the key cannot be opened, returns 0 and leaves settings as they are.
int LoadKonfSettings(const QString& regBasis, TKonfSettings& s) {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(regBasis)) return 0;
    // Counts the values read before the first stop. For example, with "FontColor" missing,
    // FontName and FontSize were read and 2 is returned.
    int read = 0;
    try {
        try {
            const QString font = reg.ReadString(QStringLiteral("FontName"));
            // An empty name leaves FontName unset, so the designed font keeps its family.
            if (!font.isEmpty()) s.FontName = font;
        } catch (const ERegistryException&) {
            throw TStop{};
        }
        ++read;
        s.FontSize = readInteger(reg, "FontSize");
        ++read;
        s.FontColor = readInteger(reg, "FontColor");
        ++read;
        try {
            // A missing value reads as no data, as the registry class does.
            const QByteArray style = reg.ReadBinaryData(QStringLiteral("FontStyle"));
            // Only a single byte is a valid style. No bytes at all keeps the style unset but does
            // not stop the reading.
            if (style.size() > 1) throw TStop{};
            if (style.size() == 1) s.FontStyle = quint8(style.at(0));
        } catch (const ERegistryException&) {
            throw TStop{};
        }
        ++read;
        try {
            s.LetzteKlasse = reg.ReadString(QStringLiteral("LetzteKlasse"));
        } catch (const ERegistryException&) {
            throw TStop{};
        }
        ++read;
        for (const TFlagDef& f : kEarlyFlags) {
            // Any nonzero integer counts as set.
            s.*f.Member = readInteger(reg, f.Name) != 0;
            ++read;
        }
        // Stored under its old name with the meaning "hidden"; read back, so that
        // conduct marks shown yesterday are shown today (they used to start hidden
        // from the second start on, whatever was stored).
        try {
            // Not counted in read. A missing or unreadable value gives false instead of stopping
            // the reading.
            s.KopfnotenAusblenden =
                reg.ValueExists(QStringLiteral("KopfnotenZeigen")) && reg.ReadBool(QStringLiteral("KopfnotenZeigen"));
        } catch (const ERegistryException&) {
            s.KopfnotenAusblenden = false;
        }
        s.Markierungsfarbe = readInteger(reg, "Markierungsfarbe");
        ++read;
        s.Spaltenbreite = readInteger(reg, "Spaltenbreite");
        ++read;
        for (const TFlagDef& f : kLateFlags) {
            s.*f.Member = readInteger(reg, f.Name) != 0;
            ++read;
        }
    } catch (const TStop&) {
    }
    // These loops sit outside the stopping try, so they run even after the ordered part ended
    // early. A negative threshold becomes 0, which switches that check off.
    for (const TIntDef& d : kStatistikZahlen) {
        try {
            if (reg.ValueExists(name(d.Name))) s.*d.Member = std::max(0, reg.ReadInteger(name(d.Name)));
        } catch (const ERegistryException&) {
        }
    }
    for (const TFlagDef& f : kStatistikFlags) {
        try {
            if (reg.ValueExists(name(f.Name))) s.*f.Member = reg.ReadInteger(name(f.Name)) != 0;
        } catch (const ERegistryException&) {
        }
    }
    return read;
}

// Writes in the order LoadKonfSettings reads, so a store written here reads back completely.
void SaveKonfSettings(const QString& regBasis, const TKonfSettings& s) {
    try {
        TRegistry reg;
        if (!reg.OpenKey(regBasis, true)) return;
        // Unset font parts are written as defaults: an empty name, size 8, colour 0 and style 0.
        reg.WriteString(QStringLiteral("FontName"), s.FontName.value_or(QString()));
        reg.WriteInteger(QStringLiteral("FontSize"), s.FontSize.value_or(8));
        reg.WriteInteger(QStringLiteral("FontColor"), s.FontColor.value_or(0));
        // One byte, matching the one-byte check when loading.
        reg.WriteBinaryData(QStringLiteral("FontStyle"), QByteArray(1, char(s.FontStyle.value_or(0))));
        reg.WriteString(QStringLiteral("LetzteKlasse"), s.LetzteKlasse);
        for (const TFlagDef& f : kEarlyFlags) reg.WriteBool(name(f.Name), s.*f.Member);
        // KopfnotenAusblenden is stored under the old name "KopfnotenZeigen".
        reg.WriteBool(QStringLiteral("KopfnotenZeigen"), s.KopfnotenAusblenden);
        reg.WriteInteger(QStringLiteral("Markierungsfarbe"), s.Markierungsfarbe);
        reg.WriteInteger(QStringLiteral("Spaltenbreite"), s.Spaltenbreite);
        for (const TFlagDef& f : kLateFlags) reg.WriteBool(name(f.Name), s.*f.Member);
        for (const TIntDef& d : kStatistikZahlen) reg.WriteInteger(name(d.Name), s.*d.Member);
        for (const TFlagDef& f : kStatistikFlags) reg.WriteBool(name(f.Name), s.*f.Member);
    } catch (...) {
        // Settings are a convenience; a conference never fails over them.
    }
}

// For example, base "X" and class "5a" give "X\Klassen\5a".
QString KlassenKey(const QString& regBasis, const QString& klasse) {
    return regBasis + QStringLiteral("\\Klassen\\") + klasse;
}

// A stored size of zero or less keeps the designed size. Style 5 sets bold and underline and
// clears italic and strike-out.
QFont KonfGridFont(const TKonfSettings& s, QFont f) {
    if (s.FontName) f.setFamily(*s.FontName);
    if (s.FontSize && *s.FontSize > 0) f.setPointSize(*s.FontSize);
    if (s.FontStyle) {
        f.setBold(*s.FontStyle & 1);
        f.setItalic(*s.FontStyle & 2);
        f.setUnderline(*s.FontStyle & 4);
        f.setStrikeOut(*s.FontStyle & 8);
    }
    return f;
}

QString ReportsKey(const QString& regBasis) { return regBasis + QStringLiteral("\\Reports"); }

// Gives "" when the key cannot be opened or when reading raises ERegistryException.
QString LoadReportName(const QString& regBasis) {
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(ReportsKey(regBasis))) return {};
        return reg.ReadString(QStringLiteral("Reportname"));
    } catch (const ERegistryException&) {
        return {};
    }
}

// Opens or creates the key. Unlike SaveKonfSettings, a failure here reaches the caller as
// ERegistryException.
void SaveReportName(const QString& regBasis, const QString& fileName) {
    TRegistry reg;
    if (!reg.OpenKey(ReportsKey(regBasis), true))
        throw ERegistryException(QStringLiteral("Der Schlüssel %1 kann nicht angelegt werden.").arg(ReportsKey(regBasis)));
    reg.WriteString(QStringLiteral("Reportname"), fileName);
}

/*
 * Keeps an INI file in memory in a SimpleIni object and offers typed reads and writes on it. The
 * constructor decodes the file once and hands the text to SetText. The file is UTF-8 when it
 * starts with a byte-order mark and code page 1252 otherwise. Every read and write then works on
 * memory only, through UTF-8 strings. Nothing reaches the disk until UpdateFile, which rebuilds
 * the text from sections and keys in load order and writes it back as code page 1252 through
 * SafeFile.
 */
#include "IniFile.h"

#include "Codec1252.h"
#include "Exceptions.h"
#include "SafeFile.h"

#include <QFile>
#include <QLocale>
// Text reaches SimpleIni as UTF-8 already; it needs no converter of its own.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

// Keeps SimpleIni out of the header; the parser takes its input as UTF-8, with one value per key
// and no multi-line values.
struct IniFile::Impl {
    CSimpleIniA ini{true, false, false};
    Impl() { ini.SetSpaces(false); }
};

namespace {
// UTF-8 bytes, the only form in which this class feeds and reads SimpleIni.
std::string u8(const QString& s) { return s.toStdString(); }
// A null pointer from SimpleIni becomes an empty string.
QString q8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
}  // namespace

IniFile::IniFile(const QString& fileName) : d(std::make_unique<Impl>()), FFileName(fileName) {
    // An empty name or an unreadable file leaves the object empty; a named but unreadable file is
    // still written by UpdateFile.
    if (fileName.isEmpty()) return;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return;
    QByteArray raw = f.readAll();
    // A UTF-8 byte-order mark marks a UTF-8 file; everything else is the ANSI code page.
    const QString text = raw.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(raw.mid(3)) : Codec1252::decode(raw);
    SetText(text);
}

IniFile::~IniFile() = default;

QString IniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
    // The null default tells a missing key from an empty one, so a line 'k=' reads as an empty
    // string, not as def.
    const char* v = d->ini.GetValue(u8(section).c_str(), u8(ident).c_str(), nullptr);
    return v ? QString::fromUtf8(v) : def;
}

void IniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    d->ini.SetValue(u8(section).c_str(), u8(ident).c_str(), u8(value).c_str());
}

int IniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
    QString s = ReadString(section, ident, QString()).trimmed();
    bool ok = false;
    int v = 0;
    // '$1F' and '0x1F' both read as 31 and '12' reads as 12; anything else, an empty or missing
    // value included, gives def.
    if (s.startsWith(QLatin1Char('$'))) v = s.mid(1).toInt(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) v = s.mid(2).toInt(&ok, 16);
    else v = s.toInt(&ok, 10);
    return ok ? v : def;
}

void IniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

bool IniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
    // '0' reads false and any other number true; text that is no number keeps def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void IniFile::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double IniFile::ReadFloat(const QString& section, const QString& ident, double def) const {
    const QString s = ReadString(section, ident, QString()).trimmed();
    bool ok = false;
    // The German form is tried first, so '1,5' reads as 1.5; only text it rejects is tried in the
    // C form with a dot.
    const double v = QLocale(QLocale::German, QLocale::Germany).toDouble(s, &ok);
    if (ok) return v;
    const double c = s.toDouble(&ok);
    return ok ? c : def;
}

void IniFile::WriteFloat(const QString& section, const QString& ident, double value) {
    // German formatting writes a comma as decimal point and may put dots between thousands; the
    // dots are stripped, so 1234.5 is stored as '1234,5', which ReadFloat reads back.
    WriteString(section, ident, QLocale(QLocale::German, QLocale::Germany).toString(value, 'g', 15).remove(QLatin1Char('.')));
}

bool IniFile::SectionExists(const QString& section) const {
    return d->ini.GetSection(u8(section).c_str()) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& ident) const {
    return d->ini.GetValue(u8(section).c_str(), u8(ident).c_str(), nullptr) != nullptr;
}

QStringList IniFile::ReadSections() const {
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllSections(names);
    // SimpleIni hands names over in no fixed order; sorting by load order gives the order in which
    // they were read.
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto& e : names) out << q8(e.pItem);
    return out;
}

QStringList IniFile::ReadSection(const QString& section) const {
    CSimpleIniA::TNamesDepend names;
    d->ini.GetAllKeys(u8(section).c_str(), names);
    names.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList out;
    for (const auto& e : names) out << q8(e.pItem);
    return out;
}

// Each key as 'key=value', in load order.
QStringList IniFile::ReadSectionValues(const QString& section) const {
    QStringList out;
    for (const QString& key : ReadSection(section))
        out << key + QLatin1Char('=') + ReadString(section, key, QString());
    return out;
}

// A null key makes SimpleIni delete the whole section with its keys.
void IniFile::EraseSection(const QString& section) { d->ini.Delete(u8(section).c_str(), nullptr); }

void IniFile::DeleteKey(const QString& section, const QString& ident) {
    d->ini.Delete(u8(section).c_str(), u8(ident).c_str());
}

// Empties memory only; the file changes at the next UpdateFile.
void IniFile::Clear() { d->ini.Reset(); }

// A '[section]' line followed by its 'key=value' lines, for each section in load order; comment
// lines of the loaded file are not rebuilt.
QStringList IniFile::GetStrings() const {
    QStringList lines;
    for (const QString& section : ReadSections()) {
        lines << QLatin1Char('[') + section + QLatin1Char(']');
        lines << ReadSectionValues(section);
    }
    return lines;
}

QString IniFile::Text() const {
    QString text;
    // Every line, the last included, ends in CR LF.
    for (const QString& line : GetStrings()) text += line + QStringLiteral("\r\n");
    return text;
}

void IniFile::SetStrings(const QStringList& lines) { SetText(lines.join(QStringLiteral("\r\n"))); }

void IniFile::SetText(const QString& text) {
    // The old contents go first, so afterwards the object holds only what text defines.
    d->ini.Reset();
    const std::string s = u8(text);
    d->ini.LoadData(s.data(), s.size());
}

void IniFile::UpdateFile() const {
    // An object made without a file name never writes.
    if (FFileName.isEmpty()) return;
    SafeFile out(FFileName);
    // SafeFile writes beside the file and renames only at commit, so a failure at any step leaves
    // the old file in place and ends in EInOutError with the system's reason.
    if (!out.open(QIODevice::WriteOnly) || out.write(Codec1252::encode(Text())) < 0 || !out.commit())
        throw EInOutError(out.errorString());
}

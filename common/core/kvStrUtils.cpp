/*
 * Implements the extended string list, the token and field readers, an RTF-to-text reader, the
 * length-prefixed stream string format and the field writer for delimited text files.
 * TStringListEx keeps entries as name, separator, value and looks them up by value. Its stream I/O
 * uses the stream string functions, and its zip I/O reads or writes one archive entry named after
 * the file. RtfToText first runs cleanRtf, which drops line ends and checks brace balance and
 * depth, and only then hands the cleaned copy to RtfReader, whose recursion relies on that depth
 * limit. WriteField writes one value followed by the list separator or a line end.
 */
#include "kvStrUtils.h"

#include "Codec1252.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "SysUtils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <type_traits>

TStringListEx::TStringListEx(const QString& aUsername)
    : Username(aUsername.isEmpty() ? QStringLiteral("TStringListEx") : aUsername) {}

// Returns the index of the first entry whose text after its first separator equals aValue exactly,
// or -1 when none does. Only the first separator splits, so in "a=b=c" the value is "b=c". An
// entry with no separator matches only an empty aValue.
int TStringListEx::IndexOfValue(const QString& aValue) const {
    // Compared in place: the grade conversions call this for every grid cell.
    const QStringList& l = List();
    for (int i = 0; i < l.size(); ++i) {
        const QString& s = l.at(i);
        const qsizetype p = s.indexOf(NameValueSeparator);
        if (p < 0 ? aValue.isEmpty() : QStringView(s).mid(p + 1) == aValue) return i;
    }
    return -1;
}

// Reverse lookup: the name of the first entry holding aValue, or an empty string when none does.
QString TStringListEx::GetNameValues(const QString& aValue) const {
    const int i = IndexOfValue(aValue);
    return i < 0 ? QString() : Names(i);
}

// Stores Value as the name for aValue. The first entry holding aValue is replaced by name,
// separator and aValue; otherwise the entry is added. An empty aValue is ignored, so entries
// without a separator are never rewritten here.
void TStringListEx::SetNameValues(const QString& aValue, const QString& Value) {
    if (aValue.isEmpty()) return;
    const QString entry = Value + NameValueSeparator + aValue;
    const int i = IndexOfValue(aValue);
    if (i < 0) Add(entry);
    else SetStrings(i, entry);
}

// Appends by joining both texts and parsing the result again, so aListe's entries go through
// SetText like any loaded text.
void TStringListEx::Append(const TStringList& aListe) { SetText(Text() + aListe.Text()); }

// Text before the first occurrence of aDelimiter in the whole list text, which may span entries.
// The result is empty when the delimiter is empty or absent.
QString TStringListEx::LeftText(const QString& aDelimiter) const {
    const QString text = Text();
    if (aDelimiter.isEmpty() || !text.contains(aDelimiter)) return {};
    return text.left(text.indexOf(aDelimiter));
}

// Text between the first and second occurrence of aDelimiter, or to the end when there is no
// second one. Both "a|b|c" and "a|b" with "|" give "b".
QString TStringListEx::RightText(const QString& aDelimiter) const {
    const QString text = Text();
    if (aDelimiter.isEmpty() || !text.contains(aDelimiter)) return {};
    const qsizetype start = text.indexOf(aDelimiter) + aDelimiter.size();
    const qsizetype end = text.indexOf(aDelimiter, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// Reads aFilename itself. With an archive it reads the entry named by the file-name part only,
// directories dropped, matched case-sensitively.
void TStringListEx::ReadFromFile(const QString& aFilename, QuaZip* aZipFile) {
    if (!aZipFile) {
        LoadFromFile(aFilename);
        return;
    }
    const QString entry = QFileInfo(aFilename).fileName();
    if (!aZipFile->setCurrentFile(entry, QuaZip::csSensitive)) return;  // not in the archive: list unchanged
    QuaZipFile file(aZipFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Der Eintrag %1 kann nicht gelesen werden (Fehler %2)").arg(entry, QString::number(file.getZipError())));
    const QByteArray bytes = file.readAll();
    // The entry's error state is checked after closing as well, so a failure reported only at the
    // end raises before LoadFromBytes and the list keeps its contents.
    file.close();
    if (file.getZipError() != UNZ_OK)
        throw EInOutError(QStringLiteral("Der Eintrag %1 ist beschädigt (Fehler %2)").arg(entry, QString::number(file.getZipError())));
    LoadFromBytes(bytes);
}

// Writes aFilename itself, or a new entry named by its file-name part, stamped with the current
// time and deflated at default compression. A failed open, a short write or an error on closing
// raises EInOutError.
void TStringListEx::WriteToFile(const QString& aFilename, QuaZip* aZipFile) const {
    if (!aZipFile) {
        SaveToFile(aFilename);
        return;
    }
    const QString entry = QFileInfo(aFilename).fileName();
    QuaZipFile file(aZipFile);
    QuaZipNewInfo info(entry);
    info.dateTime = QDateTime::currentDateTime();
    const QByteArray bytes = SaveToBytes();
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION) ||
        file.write(bytes) != bytes.size()) {
        throw EInOutError(QStringLiteral("Der Eintrag %1 kann nicht ins Archiv geschrieben werden (Fehler %2)")
                              .arg(entry, QString::number(file.getZipError())));
    }
    file.close();
    if (file.getZipError() != ZIP_OK)
        throw EInOutError(QStringLiteral("Der Eintrag %1 kann nicht ins Archiv geschrieben werden (Fehler %2)")
                              .arg(entry, QString::number(file.getZipError())));
}

// Both strings are read before anything is assigned, so a read error on either leaves Username and
// the entries unchanged; each string comes back trimmed by ReadStreamString.
void TStringListEx::ReadFromStream(QIODevice& aStream) {
    const QString user = ReadStreamString(aStream);
    const QString text = ReadStreamString(aStream);
    Username = user;
    SetText(text);
}

// Username first, then the text, in the order ReadFromStream reads them.
void TStringListEx::WriteToStream(QIODevice& aStream) const {
    WriteStreamString(aStream, Username);
    WriteStreamString(aStream, Text());
}

// aPos is 1-based. For "ab;cd" from 1 this returns "ab" and sets aPos to 4; from 4 it returns "cd"
// and sets aPos to 7, after which every call returns empty. A position below 1 or past the end
// returns empty and leaves aPos unchanged.
QString ExtractToken(const QString& aText, int& aPos, QChar aSeparator) {
    if (aPos < 1 || aPos > aText.size()) return {};
    const qsizetype start = aPos - 1;
    qsizetype p = aText.indexOf(aSeparator, start);
    if (p < 0) p = aText.size();
    aPos = int(p) + 2;
    return aText.mid(start, p - start);
}

// aField is 1-based. A separator is appended when the last character differs from it, so the last
// field also ends in one. "a.b.c" with "." and field 2 gives "b"; field 4 or 0 gives empty, as do
// an empty text or separator.
QString GetField(const QString& aText, const QString& aSeparator, int aField) {
    QString copy = aText;
    if (copy.isEmpty() || aField < 1 || aSeparator.isEmpty()) return {};
    if (QString(copy.back()) != aSeparator) copy += aSeparator;
    for (int pass = 1; !copy.isEmpty(); ++pass) {
        const qsizetype p = copy.indexOf(aSeparator);
        if (p < 0) break;
        const QString field = copy.left(p);
        copy.remove(0, p + 1);
        if (pass == aField) return field;
    }
    return {};
}

// ---- RTF ------------------------------------------------------------------

namespace {

// Recursive reader that turns one RTF group into plain text. It keeps a reference to its input,
// which must outlive it; i is the read position.
class RtfReader {
public:
    explicit RtfReader(const QString& text) : s(text) {}

    // Reads only the group opened by the first "{" and ignores anything after its matching brace;
    // text without a brace gives an empty result.
    QString document() {
        const qsizetype start = s.indexOf(QLatin1Char('{'));
        if (start < 0) return {};
        i = start;
        return group();
    }

private:
    // A null QChar past the end lets look-ahead run off the text without a bounds check in each
    // caller.
    QChar at(qsizetype k) const { return k < s.size() ? s.at(k) : QChar(); }
    static bool isLower(QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); }
    static bool isLetter(QChar c) { return isLower(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static bool endsText(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'); }

    // i stands on "{"; reads to the matching "}" and moves past it.
    QString group() {
        QString out;
        ++i;
        while (i < s.size()) {
            const QChar c = s.at(i);
            if (c == QLatin1Char('{')) {
                // Inner groups contribute their text in place; their depth is bounded by cleanRtf
                // before the reader runs.
                out += group();
            } else if (c == QLatin1Char('}')) {
                ++i;
                return out;
            } else if (c == QLatin1Char('\\')) {
                controlSequence(out);
            } else {
                out += c;
                ++i;
            }
        }
        // An unclosed group ends at the end of the text with what it has gathered.
        return out;
    }

    void controlSequence(QString& out) {
        const QChar n = at(i + 1);
        if (n == QLatin1Char('\'')) {
            bool ok = false;
            const QString hex = s.mid(i + 2, 2);
            // Both characters must be hex digits. Otherwise EConvertError is raised, for example
            // on \'g1, and it leaves RtfToText.
            const int code = hex.size() == 2 && isHex(hex) ? hex.toInt(&ok, 16) : -1;
            if (!ok) throw EConvertError(QStringLiteral("'%1' ist kein gültiger Hexadezimalwert").arg(hex));
            // The code becomes that Unicode code point directly, so \'e4 gives U+00E4.
            out += QChar(code);
            i += 4;
        } else if (n == QLatin1Char('*')) {
            // Skip the rest of this destination; stop on its closing brace.
            qsizetype k = i + 2;
            int depth = 1;
            bool escaped = false;
            while (k < s.size()) {
                const QChar c = s.at(k);
                if (c == QLatin1Char('\\')) escaped = !escaped;
                else {
                    if (!escaped && c == QLatin1Char('{')) ++depth;
                    else if (!escaped && c == QLatin1Char('}') && --depth == 0) break;
                    escaped = false;
                }
                ++k;
            }
            // i now stands on the brace closing the destination's group, so group() ends that
            // group there and drops all of it; without such a brace, reading stops at the end.
            i = k;
        } else if (n == QLatin1Char('~')) {
            out += QLatin1Char(' ');
            i += 2;
        } else if (isLetter(n)) {
            controlWord(out);
        } else if (n.isNull()) {
            i += 1;
        } else {
            out += n;
            i += 2;
        }
    }

    static bool isHex(const QString& h) {
        for (QChar c : h)
            if (!(isDigit(c) || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))) return false;
        return true;
    }

    // Reads the word, a first letter of either case followed by lower-case letters, then an
    // optional signed number, then a directly following group, which is parsed and discarded.
    // After that, one character is consumed as the delimiter unless it is a backslash, brace or
    // lower-case letter. The plain text after it, up to the next backslash or brace, is collected
    // as trailing text.
    void controlWord(QString& out) {
        ++i;  // the backslash; the first letter may be upper case
        QString name(s.at(i++));
        while (i < s.size() && isLower(s.at(i))) name += s.at(i++);
        QString param;
        if (at(i) == QLatin1Char('-')) param += s.at(i++);
        while (i < s.size() && isDigit(s.at(i))) param += s.at(i++);
        if (at(i) == QLatin1Char('{')) group();  // destination group: dropped
        QString trailing;
        bool hasTrailing = false;
        if (i < s.size() && !endsText(s.at(i)) && !isLower(s.at(i))) {
            ++i;  // the delimiter
            const qsizetype start = i;
            while (i < s.size() && !endsText(s.at(i))) ++i;
            trailing = s.mid(start, i - start);
            hasTrailing = true;
        }
        name = name.toLower();
        if (name == QLatin1String("line") || name == QLatin1String("par")) out += QStringLiteral("\r\n");
        else if (name == QLatin1String("tab")) out += QLatin1Char('\t');
        else if (name == QLatin1String("u")) {
            bool ok = false;
            const int v = param.toInt(&ok);
            out += ok && v >= 1040 && v <= 1103 ? QChar(0xC0 + (v - 1040)) : QChar(QLatin1Char('?'));
        } else if (name == QLatin1String("colortbl")) {
            // Trailing text directly after \colortbl is dropped.
            hasTrailing = false;
        }
        // Trailing text ending in ";" right before a closing brace is dropped: "{\f0 Arial;}"
        // yields nothing, while "{\b Bold}" yields "Bold".
        if (hasTrailing && !trailing.isEmpty() &&
            !(trailing.back() == QLatin1Char(';') && at(i) == QLatin1Char('}')))
            out += trailing;
    }

    const QString& s;
    qsizetype i = 0;
};

// Real documents nest a few dozen groups; deeper nesting is refused so that the
// recursive reader cannot exhaust the stack on hostile input.
constexpr int kMaxRtfDepth = 512;

// Step 1: line ends out, braces balanced; null when the text is not clean RTF.
bool cleanRtf(const QString& in, QString& out) {
    // Copies in to out, replacing each CR with a space, dropping LF, and counting braces that no
    // backslash precedes. Returns false as soon as the depth passes kMaxRtfDepth or a "}" closes
    // nothing, and at the end unless every brace is closed; out is then partly filled and goes
    // unused.
    out.reserve(in.size());
    int depth = 0;
    bool escaped = false;
    for (qsizetype k = 0; k < in.size(); ++k) {
        QChar c = in.at(k);
        if (c == QLatin1Char('\r')) {
            out += QLatin1Char(' ');
            ++k;  // the character after CR (normally its LF) goes too
            continue;
        }
        if (c == QLatin1Char('\n')) continue;
        out += c;
        // A backslash marks only the next character as escaped, so the brace in "\{" is not
        // counted.
        if (c == QLatin1Char('\\')) {
            escaped = true;
            continue;
        }
        if (!escaped) {
            if (c == QLatin1Char('{') && ++depth > kMaxRtfDepth) return false;
            else if (c == QLatin1Char('}') && --depth < 0) return false;
        }
        escaped = false;
    }
    return depth == 0;
}

}  // namespace

// For example, "Straße" gives "strasse" and "Äpfel" gives "apfel".
QString GermanSortKey(const QString& aText) {
    // Compatibility decomposition splits "ä" into "a" and its diaeresis, which is dropped.
    const QString decomposed = aText.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const QChar folded = c.toCaseFolded();
        if (folded == QChar(0x00DF))
            key += QStringLiteral("ss");
        else
            key += folded;
    }
    return key;
}

// Only text beginning exactly with "{\rtf" is parsed. Other text, and RTF whose braces do not
// balance or nest deeper than kMaxRtfDepth, comes back as given. An invalid \' escape raises
// EConvertError from here.
QString RtfToText(const QString& aRtf) {
    if (!aRtf.startsWith(QLatin1String("{\\rtf"))) return aRtf;
    QString work;
    if (!cleanRtf(aRtf, work)) return aRtf;
    // A document ends its last paragraph with \par: that break ends the text,
    // it is no empty line after it. Inner breaks stay.
    return DropTrailingBreaks(RtfReader(work).document());
}

// Strips any run of CR and LF at the end, so "a\r\n\r\n" gives "a".
QString DropTrailingBreaks(const QString& aText) {
    qsizetype n = aText.size();
    while (n > 0 && (aText.at(n - 1) == QLatin1Char('\r') || aText.at(n - 1) == QLatin1Char('\n'))) --n;
    return aText.left(n);
}

// ---- stream strings ---------------------------------------------------------

namespace {
// For a sequential device only the bytes already available count, so a string that has not fully
// arrived is refused rather than waited for.
qint64 remaining(QIODevice& s) {
    return s.isSequential() ? s.bytesAvailable() : s.size() - s.pos();
}
}  // namespace

// Format: a little-endian 32-bit character count, then that many little-endian UTF-16 code units.
// The count is checked against the remaining bytes even when aMaxLen cuts it: with count 5 and
// aMaxLen 3, six bytes are read and four stay unread. The result is trimmed, so blanks written at
// either end do not come back.
QString ReadStreamString(QIODevice& aStream, int aMaxLen) {
    char buf[4];
    if (aStream.read(buf, 4) != 4)
        throw EReadError(QStringLiteral("Fehler beim Lesen aus dem Datenstrom: Zeichenanzahl fehlt"));
    const qint32 count = qFromLittleEndian<qint32>(buf);
    // The stored count is outside input: never allocate or read past what is there.
    if (count < 0 || qint64(count) * 2 > remaining(aStream))
        throw EReadError(QStringLiteral("Ungültige Zeichenanzahl %1 im Datenstrom").arg(count));
    const int take = aMaxLen > 0 && count > aMaxLen ? aMaxLen : count;
    const QByteArray bytes = aStream.read(qint64(take) * 2);
    if (bytes.size() != qint64(take) * 2)
        throw EReadError(QStringLiteral("Fehler beim Lesen aus dem Datenstrom: Zeichen fehlen"));
    QString out(take, Qt::Uninitialized);
    for (int k = 0; k < take; ++k) out[k] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * k));
    return Trim(out);
}

// Writes the untrimmed text in the format ReadStreamString reads, as one buffer of 4 bytes plus
// two per code unit; a short write raises EInOutError.
void WriteStreamString(QIODevice& aStream, const QString& aText) {
    QByteArray bytes(4 + aText.size() * 2, Qt::Uninitialized);
    qToLittleEndian<qint32>(qint32(aText.size()), bytes.data());
    for (qsizetype k = 0; k < aText.size(); ++k) qToLittleEndian<quint16>(aText.at(k).unicode(), bytes.data() + 4 + 2 * k);
    if (aStream.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Fehler beim Schreiben in den Datenstrom: %1").arg(aStream.errorString()));
}

namespace {
// Trim as SysUtils does it (blanks and control characters), without a copy.
QStringView trimmedView(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.sliced(b, e - b);
}

// Decimal digits of an integer into buf (at least 21 characters); the text's view.
template <typename Int>
QStringView integerView(Int value, char16_t* buf, qsizetype size) {
    // Digits are written backwards from the end of buf. For -123 the last four slots hold "-123"
    // and the view covers just those; zero gives "0" through the do-while. 24 slots hold the 20
    // digits of the largest 64-bit value plus a sign.
    char16_t* end = buf + size;
    char16_t* p = end;
    const bool negative = value < 0;
    // Negated in the unsigned type, so the smallest value has a magnitude too.
    auto magnitude = negative ? 0 - std::make_unsigned_t<Int>(value) : std::make_unsigned_t<Int>(value);
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = u'-';
    return QStringView(p, end - p);
}
}  // namespace

// Writes one value, then the list separator from FormatSettings, or a line end when aLastField is
// set. A null or invalid value writes only that separator or line end.
void WriteField(TTextFile& aFile, const QVariant& aValue, bool aLastField) {
    // The common types are written straight from the value; the file encodes
    // into its own buffer, so a field costs no temporary strings.
    char16_t digits[24];
    if (aValue.isNull() || !aValue.isValid()) {
        // nothing but the separator
    } else {
        switch (aValue.userType()) {
        case QMetaType::QString:
            // Strings are written trimmed at both ends.
            aFile.Write(trimmedView(*static_cast<const QString*>(aValue.constData())));
            break;
        case QMetaType::Int:
            // Integers are written as plain decimal digits with no grouping.
            aFile.Write(integerView(*static_cast<const int*>(aValue.constData()), digits, 24));
            break;
        case QMetaType::LongLong:
            aFile.Write(integerView(*static_cast<const qlonglong*>(aValue.constData()), digits, 24));
            break;
        case QMetaType::UInt:
            aFile.Write(integerView(*static_cast<const uint*>(aValue.constData()), digits, 24));
            break;
        case QMetaType::ULongLong:
            aFile.Write(integerView(*static_cast<const qulonglong*>(aValue.constData()), digits, 24));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            aFile.Write(FloatToStr(aValue.toDouble()));
            break;
        case QMetaType::Bool:
            // Both start-ups produce "True"/"False": only the accepted texts differ.
            aFile.Write(BoolToStr(aValue.toBool()));
            break;
        case QMetaType::QDate:
            aFile.Write(aValue.toDate().toString(FormatSettings().ShortDateFormat));
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = aValue.toDateTime();
            aFile.Write(dt.date().toString(FormatSettings().ShortDateFormat));
            // The time, in LongTimeFormat after a blank, is added only when it is not midnight, so
            // 00:00 values look like plain dates in ShortDateFormat.
            if (dt.time() != QTime(0, 0)) {
                aFile.Write(QLatin1Char(' '));
                aFile.Write(dt.time().toString(FormatSettings().LongTimeFormat));
            }
            break;
        }
        default:
            // Any other type goes through QVariant::toString, untrimmed.
            aFile.Write(aValue.toString());
        }
    }
    if (aLastField) aFile.WriteLn();
    else aFile.Write(FormatSettings().ListSeparator);
}

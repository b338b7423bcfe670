/*
 * Implements TStringList as two parallel lists, FStrings and FObjects, which Add, AddObject,
 * Insert, Delete, Exchange and Clear always change together so they keep the same length; checked
 * index access throws EListError. The text, delimited-text and byte conversions are built on Clear
 * and Add. Files are read whole with QFile and decoded by their byte-order mark, and written
 * through SafeFile, so the target changes only on commit(). TTextFile encodes into a buffer that
 * goes to its SafeFile in 64 KiB blocks: CloseFile flushes and commits, while destroying an
 * unclosed TTextFile gives the bytes up.
 */
#include "StringList.h"

#include "Codec1252.h"
#include "Exceptions.h"
#include "SafeFile.h"
#include "SysErrors.h"

#include <cerrno>

#include <QFile>
#include <QStringDecoder>

const QString& TStringList::Strings(int i) const {
    check(i);
    return FStrings.at(i);
}

void TStringList::SetStrings(int i, const QString& s) {
    check(i);
    FStrings[i] = s;
}

QVariant TStringList::Objects(int i) const {
    check(i);
    return FObjects.at(i);
}

void TStringList::SetObjects(int i, const QVariant& o) {
    check(i);
    FObjects[i] = o;
}

// Valid indexes run from 0 to Count()-1, so an empty list refuses every index; the message carries
// the index that was asked for.
void TStringList::check(int i) const {
    if (i < 0 || i >= FStrings.size())
        throw EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(i));
}

int TStringList::Add(const QString& s) { return AddObject(s, QVariant()); }

int TStringList::AddObject(const QString& s, const QVariant& o) {
    FStrings.append(s);
    FObjects.append(o);
    return int(FStrings.size()) - 1;
}

void TStringList::Insert(int i, const QString& s) {
    // Unlike check(), this accepts i == Count(), which appends; the new entry gets an empty
    // object.
    if (i < 0 || i > FStrings.size())
        throw EListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(i));
    FStrings.insert(i, s);
    FObjects.insert(i, QVariant());
}

void TStringList::Delete(int i) {
    check(i);
    FStrings.removeAt(i);
    FObjects.removeAt(i);
}

void TStringList::Clear() {
    FStrings.clear();
    FObjects.clear();
}

void TStringList::Exchange(int a, int b) {
    check(a);
    check(b);
    FStrings.swapItemsAt(a, b);
    FObjects.swapItemsAt(a, b);
}

// Linear search in which the first match wins, so with duplicates the lowest index comes back;
// with CaseSensitive false (the default) case is ignored.
int TStringList::IndexOf(const QString& s) const {
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < FStrings.size(); ++i)
        if (FStrings.at(i).compare(s, cs) == 0) return i;
    return -1;
}

void TStringList::AddStrings(const TStringList& other) {
    for (int i = 0; i < other.Count(); ++i) AddObject(other.FStrings.at(i), other.FObjects.at(i));
}

// The defaulted copy assignment also copies the separator, delimiter, quote character and case
// flag, not just the entries.
void TStringList::Assign(const TStringList& other) { *this = other; }

QString TStringList::Names(int i) const {
    const QString& s = Strings(i);
    // Splits at the first separator, so "a=b=c" gives the name "a" and the value "b=c".
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p < 0 ? QString() : s.left(p);
}

QString TStringList::ValueFromIndex(int i) const {
    const QString& s = Strings(i);
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p < 0 ? QString() : s.mid(p + 1);
}

int TStringList::IndexOfName(const QString& name) const {
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < FStrings.size(); ++i) {
        const QString& s = FStrings.at(i);
        const qsizetype p = s.indexOf(NameValueSeparator);
        // Only the part before the first separator is compared, so an entry without a separator
        // never matches, even when it equals name.
        if (p >= 0 && QStringView(s).left(p).compare(name, cs) == 0) return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    // Only the first entry with that name is removed or replaced, because IndexOfName returns the
    // lowest match.
    if (value.isEmpty()) {
        if (i >= 0) Delete(i);
        return;
    }
    const QString entry = name + NameValueSeparator + value;
    if (i < 0) Add(entry);
    else FStrings[i] = entry;
}

// Every entry, the last included, gets CR LF: ["a","b"] gives "a\r\nb\r\n", and an empty list
// gives an empty string.
QString TStringList::Text() const {
    QString out;
    for (const QString& s : FStrings) {
        out += s;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TStringList::SetText(const QString& text) {
    Clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype p = start;
        while (p < n && text.at(p) != QLatin1Char('\r') && text.at(p) != QLatin1Char('\n')) ++p;
        Add(text.mid(start, p - start));
        // CR is tested before LF so that CR LF ends one line, not two. A final break adds no empty
        // entry, which lets SetText(Text()) give back the same entries.
        if (p < n && text.at(p) == QLatin1Char('\r')) ++p;
        if (p < n && text.at(p) == QLatin1Char('\n')) ++p;
        start = p;
    }
}

QString TStringList::CommaText() const {
    // Works on a copy, so this list keeps its own Delimiter and QuoteChar while the result always
    // uses a comma and a double quote.
    TStringList copy(*this);
    copy.Delimiter = QLatin1Char(',');
    copy.QuoteChar = QLatin1Char('"');
    return copy.DelimitedText();
}

QString TStringList::DelimitedText() const {
    // A single empty entry becomes two quote characters so that it differs from an empty list,
    // which gives an empty string.
    if (FStrings.size() == 1 && FStrings.first().isEmpty()) return QString(2, QuoteChar);
    QString out;
    for (qsizetype i = 0; i < FStrings.size(); ++i) {
        const QString& s = FStrings.at(i);
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == QuoteChar || c == Delimiter) {
                quote = true;
                break;
            }
        if (i) out += Delimiter;
        if (quote) {
            QString q = s;
            q.replace(QuoteChar, QString(2, QuoteChar));
            out += QuoteChar + q + QuoteChar;
        } else {
            out += s;
        }
    }
    return out;
}

void TStringList::SetDelimitedText(const QString& text) {
    Clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Blanks (codes 1 to 32) are skipped before and after each item and after each delimiter.
    auto skipBlanks = [&] { while (i < n && text.at(i).unicode() > 0 && text.at(i).unicode() <= ' ') ++i; };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QuoteChar) {
            ++i;
            while (i < n) {
                if (text.at(i) == QuoteChar) {
                    if (i + 1 < n && text.at(i + 1) == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i).unicode() > ' ' && text.at(i) != Delimiter) item += text.at(i++);
        }
        Add(item);
        skipBlanks();
        if (i < n && text.at(i) == Delimiter) {
            ++i;
            skipBlanks();
            // A delimiter followed only by blanks adds a final empty entry, so "a," gives "a" and
            // "".
            if (i >= n) Add(QString());
        }
    }
}

// The UTF-8 mark (three bytes) or the UTF-16 little-endian mark (two bytes) is dropped before
// decoding; anything else is read as Windows-1252.
void TStringList::LoadFromBytes(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) SetText(QString::fromUtf8(bytes.mid(3)));
    else if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        SetText(dec(bytes.mid(2)));
    } else SetText(Codec1252::decode(bytes));
}

// Always writes Windows-1252 without a mark, so a list loaded from UTF-8 or UTF-16 is saved in
// another encoding.
QByteArray TStringList::SaveToBytes() const { return Codec1252::encode(Text()); }

void TStringList::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    // errno is cleared so that a failure the system did not report leaves 0 and QFile's own text
    // is shown instead of an old code.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int error = errno;
        throw EInOutError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2")
                              .arg(fileName, error != 0 ? SysErrorMessage(error) : f.errorString()));
    }
    LoadFromBytes(f.readAll());
}

void TStringList::SaveToFile(const QString& fileName) const {
    SafeFile f(fileName);
    // The checks stop at the first failure, and the uncommitted SafeFile is then given up when f
    // goes out of scope.
    if (!f.open(QIODevice::WriteOnly) || f.write(SaveToBytes()) < 0 || !f.commit()) throw EInOutError(f.errorString());
}

// Text is encoded into one reused buffer and handed to the file in large
// blocks, not one small array per call.
namespace {
constexpr qsizetype kTextFileBlock = 64 * 1024;
}

struct TTextFile::Impl {
    SafeFile file;
    QByteArray buffer;
    Impl(const QString& name, SafeFileBatch* batch) : file(name) {
        file.setBatch(batch);
        // The extra 1 KiB avoids a reallocation when a short write pushes the buffer past the
        // block size.
        buffer.reserve(kTextFileBlock + 1024);
    }
    bool flush() {
        if (buffer.isEmpty()) return true;
        // A short write counts as failure. The buffer is emptied either way, so bytes that were
        // not written are not sent again.
        const bool ok = file.write(buffer) == buffer.size();
        buffer.resize(0);
        return ok;
    }
};

TTextFile::TTextFile(const QString& fileName, SafeFileBatch* batch) : d(new Impl(fileName, batch)), FFileName(fileName) {
    if (!d->file.open(QIODevice::WriteOnly)) {
        const QString err = d->file.errorString();
        // The destructor does not run when a constructor throws, so Impl is deleted here; the
        // message is copied first because it lives in the file being deleted.
        delete d;
        throw EInOutError(err);
    }
}

TTextFile::~TTextFile() {
    // d is null after CloseFile; otherwise the file was never closed, and its bytes are given up
    // with the target left as it was.
    if (d) d->file.cancelWriting();
    delete d;
}

void TTextFile::Write(QStringView text) {
    if (!d) throw EInOutError(QStringLiteral("Die Datei %1 ist nicht geöffnet").arg(FFileName));
    Codec1252::encodeAppend(text, d->buffer);
    // Bytes reach the file only in 64 KiB blocks, so a write error may show up on a later Write or
    // only in CloseFile.
    if (d->buffer.size() >= kTextFileBlock && !d->flush())
        throw EInOutError(d->file.errorString());
}

void TTextFile::WriteLn(QStringView text) {
    Write(text);
    Write(QStringView(u"\r\n"));
}

void TTextFile::CloseFile() {
    if (!d) return;
    // The flush has to come first, or the last partial block would be lost; the error text is read
    // before d is deleted.
    const bool ok = d->flush() && d->file.commit();
    const QString err = d->file.errorString();
    delete d;  // an uncommitted file is removed with it
    d = nullptr;
    // d is already null, so the destructor does nothing more, and a second CloseFile returns
    // without effect.
    if (!ok) throw EInOutError(err);
}

/*
 * Converts between QString and Windows-1252 bytes through two look-up tables that a function-local
 * static builds once, on first use, from glibc's iconv. encode and encodeAppend write one byte for
 * each UTF-16 unit or surrogate pair. decode writes one character for each byte. firstForeign runs
 * an encode/decode round trip to find the text the code page cannot carry.
 */
#include "Codec1252.h"

#include <array>
#include <iconv.h>
#include <mutex>
#include <unordered_map>

namespace {
// The table is built once from iconv, so the mapping is glibc's; conversions
// afterwards are table look-ups (the plan exports convert many small strings).
struct Tables {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;

    Tables() {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
        for (int b = 0; b < 256; ++b) {
            char16_t out = char16_t(b);  // undefined bytes keep their own code
            if (cd != iconv_t(-1)) {
                char in = char(b);
                char* inp = &in;
                size_t inLeft = 1;
                char buf[4];
                char* outp = buf;
                size_t outLeft = sizeof buf;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // outLeft == 2 means exactly one UTF-16 unit came out of the four-byte buffer; any
                // other result leaves the byte mapped to its own code.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == 2)
                    out = char16_t(uint8_t(buf[0]) | (uint8_t(buf[1]) << 8));
            }
            toUnicode[b] = out;
        }
        if (cd != iconv_t(-1)) iconv_close(cd);
        // Filling from 255 down to 0 means that, if two bytes ever map to the same character, the
        // lowest byte is the one encode writes.
        for (int b = 255; b >= 0; --b) fromUnicode[toUnicode[b]] = uchar(b);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}
}  // namespace

namespace Codec1252 {

QByteArray encode(const QString& text) {
    QByteArray out;
    encodeAppend(text, out);
    return out;
}

void encodeAppend(QStringView text, QByteArray& out) {
    // Every character gives at most one byte: write into the grown array directly.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* d = out.data() + start;
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    const Tables* t = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            *d++ = char(c);
            continue;
        }
        // Pure ASCII text never touches the tables, so it never triggers their construction.
        if (!t) t = &tables();
        // A surrogate pair consumes both units, but only the high surrogate is looked up. No byte
        // maps to a surrogate, so the pair becomes a single '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) ++i;
        auto it = t->fromUnicode.find(c);
        *d++ = it == t->fromUnicode.end() ? '?' : char(it->second);
    }
    out.resize(d - out.constData());
}

QString decode(const QByteArray& bytes) {
    const Tables& t = tables();
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = QChar(t.toUnicode[uchar(bytes[i])]);
    return out;
}

QString firstForeign(const QString& text) {
    // The whole text is checked in one round trip first. Only text that does not survive it is
    // walked character by character, so "x→y" returns "→".
    if (decode(encode(text)) == text) return QString();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (decode(encode(ch)) != ch) return ch;
        i += n - 1;
    }
    return QString();
}

}  // namespace Codec1252

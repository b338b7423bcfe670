/*
 * Keeps a case-insensitively sorted, duplicate-free list of lines and moves it to and from the
 * plan file as a 4-byte length followed by Codec1252 text. Every edit rebuilds the list through
 * replaceLines, and Load reads the whole text before it touches the lines.
 */
#include "TFileStringList.h"

#include "Codec1252.h"
#include "PlanFileIO.h"
#include "uPlanUtils.h"

#include <algorithm>

using namespace PlanUtils;

// Until Load runs, the list shows one placeholder line and counts as unmodified.
TFileStringList::TFileStringList() { FLines << QStringLiteral("Nicht geladen"); }

QString TFileStringList::Text() const {
    QString t;
    for (const QString& l : FLines) t += l + QStringLiteral("\r\n");
    return t;
}

void TFileStringList::replaceLines(const QStringList& lines) {
    FLines.clear();
    for (const QString& l : lines) {
        auto it = std::lower_bound(FLines.begin(), FLines.end(), l, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        // Insertion keeps the order and drops any variant that differs only in case: b, A, a gives
        // A, b.
        if (it != FLines.end() && QString::compare(*it, l, Qt::CaseInsensitive) == 0) continue;  // duplicates ignored
        FLines.insert(it, l);
    }
}

static QStringList splitTextLines(const QString& text) {
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << cur;
            cur.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            cur += c;
        }
    }
    // A final CR LF leaves cur empty, so Text() output splits back without an extra empty line,
    // while empty lines between breaks are kept.
    if (!cur.isEmpty()) lines << cur;
    return lines;
}

void TFileStringList::SetText(const QString& text) { replaceLines(splitTextLines(text)); FModified = true; }
// A duplicate line is dropped, yet the list still counts as modified.
void TFileStringList::Add(const QString& line) { QStringList l = FLines; l << line; replaceLines(l); FModified = true; }
void TFileStringList::Clear() { FLines.clear(); FModified = true; }

void TFileStringList::Load(PlanFileIO& f) {
    uint8_t n[4];
    f.read(n, 4);
    const qint64 len = getI32(n, 0);
    // A length that points past the end of the file is damage, not a list.
    if (len < 0 || len > f.size() - f.pos()) throw EPlanIOError(EPlanIOError::TKind::EndOfFile);
    QByteArray text(len, Qt::Uninitialized);
    if (len > 0) f.read(text.data(), len);
    replaceLines(splitTextLines(Codec1252::decode(text)));
    FModified = false;
}

QByteArray TFileStringList::block() const {
    const QByteArray text = Codec1252::encode(Text());
    QByteArray b(4, '\0');
    // The prefix counts the encoded bytes, not the characters.
    putI32(reinterpret_cast<uint8_t*>(b.data()), 0, int32_t(text.size()));
    return b + text;
}

void TFileStringList::Store(PlanFileIO& f) const {
    const QByteArray b = block();
    f.write(b.constData(), b.size());
}

#include "Wpdb.h"

#include "Codec1252.h"
#include "uPlanUtils.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <vector>

using namespace PlanUtils;

TKueart KueArtOf(int i) {
    for (int k = 0; k < StoredKueArten; ++k)
        if (KueFirst[size_t(k)] <= i && i <= KueLast[size_t(k)]) return TKueart(k);
    return num0;
}

static bool isAnyFirst(int i) {
    return std::find(KueFirst.begin(), KueFirst.end(), i) != KueFirst.end();
}

static bool isAnyLast(int i) {
    return std::find(KueLast.begin(), KueLast.end(), i) != KueLast.end();
}

bool IsFreeKuerzel(int i) {
    if (isAnyFirst(i)) return true;
    if (i < 0 || i > KueLastChecked) return false;
    const tKueStr& n = PlanContext().KueNames[size_t(i)];
    if (n.startsWith('.')) return true;
    return trimBytes(n.bytes()).isEmpty();
}

bool IsBlockKuerzel(int i) {
    if (isAnyLast(i)) return true;
    if (i < 0 || i > KueLastChecked) return false;
    return PlanContext().KueNames[size_t(i)].startsWith('_');
}

bool IsRealKuerzel(TKueart k, int i) { return k < StoredKueArten && KueFirst[k] < i && i <= KueLast[k]; }
bool InIndexRange(int i) { return KueFirst[leh] <= i && i <= KueLast[raq]; }
bool IsFreeOrBlockKuerzel(int i) { return IsFreeKuerzel(i) || IsBlockKuerzel(i); }
bool IsMarkerIndex(int i) { return i == KueMarkerFirst || (i >= 1332 && i <= 1336); }

int NextKuerzel(int i) {
    const TKueart k = KueArtOf(i);
    if (k >= StoredKueArten) return i;
    const TPlanContext& ctx = PlanContext();
    const int b = KueFirst[k], c = ctx.KueCount[k];
    for (int p = b; p <= b + c - 1; ++p)
        if (ctx.KueOrder[size_t(p)] == i) return ctx.KueOrder[size_t(p + 1)];
    return b;
}

int PrevKuerzel(int i) {
    const TKueart k = KueArtOf(i);
    if (k >= StoredKueArten) return i;
    const TPlanContext& ctx = PlanContext();
    const int b = KueFirst[k], c = ctx.KueCount[k];
    for (int p = b; p <= b + c - 1; ++p)
        if (ctx.KueOrder[size_t(p)] == i) return p > b ? ctx.KueOrder[size_t(p - 1)] : ctx.KueOrder[size_t(b + c)];
    return ctx.KueOrder[size_t(std::max(b, b + c - 1))];
}

int FirstKuerzel(TKueart k) { return NextKuerzel(KueFirst[k]); }
int LastKuerzel(TKueart k) { return PrevKuerzel(KueFirst[k]); }

QString KuerzelName(int i) {
    if (i == KueMarkerFirst) return VeltraplanOptions().MerkerStr[0];
    if (i >= 1332 && i <= 1336) return VeltraplanOptions().MerkerStr[size_t(i - 1331)];
    if (i == KueFreiIndex) return PlanContext().KueNames[size_t(i)].toString();
    if (InIndexRange(i)) return IsFreeKuerzel(i) ? QStringLiteral("...") : Codec1252::decode(trimBytes(PlanContext().KueNames[size_t(i)].bytes()));
    return QStringLiteral("...");
}

QString QuotedKuerzelName(int i) {
    QString s = IsFreeKuerzel(i) ? QString() : KuerzelName(i);
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

int FindKuerzel(TKueart k, const QString& s) {
    const TPlanContext& ctx = PlanContext();
    if (k >= StoredKueArten) return 0;
    const QByteArray wanted = Codec1252::encode(s).left(10);
    for (int i = KueFirst[k]; i <= KueLast[k]; ++i)
        if (ctx.KueNames[size_t(i)].bytes() == wanted) return i;
    return KueFirst[k];
}

TKueart KueArtOfName(const QString& s) {
    const TPlanContext& ctx = PlanContext();
    const QByteArray wanted = Codec1252::encode(s).left(10);
    for (int k = 0; k < StoredKueArten; ++k)
        for (int i = KueFirst[size_t(k)]; i <= KueLast[size_t(k)]; ++i)
            if (ctx.KueNames[size_t(i)].bytes() == wanted) return TKueart(k);
    return err;
}

bool KuerzelExists(TKueart k, const QString& s) {
    const TPlanContext& ctx = PlanContext();
    if (k >= StoredKueArten) return false;
    const QByteArray wanted = trimBytes(Codec1252::encode(s).left(10));
    for (int i = KueFirst[k] + 1; i <= KueLast[k]; ++i)
        if (trimBytes(ctx.KueNames[size_t(i)].bytes()) == wanted) return true;
    return false;
}

namespace {
// A blank name counts as free like the dots: one malformed entry must not
// hide its whole kind from navigation.
bool isFreeName(const tKueStr& n) { return n.startsWith('.') || trimBytes(n.bytes()).isEmpty(); }

// Sort key: the name's bytes; free entries get byte 255 in front so that they follow every name.
struct TSortKey {
    std::array<uint8_t, 10> b{};
    int n = 0;
};
TSortKey sortKey(const tKueStr& name) {
    TSortKey k;
    k.n = std::min<int>(name.len, 10);
    std::copy_n(name.ch.begin(), k.n, k.b.begin());
    if (isFreeName(name)) {
        if (k.n == 0) k.n = 1;
        k.b[0] = 0xFF;
    }
    return k;
}

bool keyLess(const TSortKey& a, const TSortKey& b) {
    const int n = std::min(a.n, b.n);
    for (int i = 0; i < n; ++i)
        if (a.b[size_t(i)] != b.b[size_t(i)]) return a.b[size_t(i)] < b.b[size_t(i)];
    return a.n < b.n;
}

// Whether a byte of the code page is a letter or a digit, for every byte once.
const std::array<bool, 256>& letterOrNumber() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        QByteArray all(256, '\0');
        for (int c = 0; c < 256; ++c) all[c] = char(c);
        const QString decoded = Codec1252::decode(all);
        for (int c = 0; c < 256 && c < decoded.size(); ++c) t[size_t(c)] = decoded[c].isLetterOrNumber();
        return t;
    }();
    return table;
}

void setPseudo(int index, const char* text) {
    tKueStr& n = PlanContext().KueNames[size_t(index)];
    const QByteArray t(text);
    for (qsizetype c = 0; c < t.size() && c < 10; ++c) n.ch[size_t(c)] = uint8_t(t[c]);
    // Length 10: the last characters are those the entry held before.
    n.len = 10;
}
}  // namespace

void LoadAllKuerzel() {
    TPlanContext& ctx = PlanContext();
    TWplFile* file = ctx.File();
    const int width = std::clamp(ctx.KueWidth, 0, 10);
    for (int i = 0; i <= KueLastChecked; ++i) {
        tKueStr& n = ctx.KueNames[size_t(i)];
        n.len = uint8_t(width);
        for (int c = 0; c < width; ++c) n.ch[size_t(c)] = '.';
    }
    for (int k = 0; k < StoredKueArten; ++k) {
        const int first = KueFirst[size_t(k)], last = KueLast[size_t(k)];
        for (int i = first; i < last; ++i) ctx.KueOrder[size_t(i)] = int16_t(first);
        ctx.KueOrder[size_t(last)] = int16_t(last);
        int count = 0;
        // The kind's whole table in one read; its first and last records are the kind's own entries.
        const std::vector<tKueStr> table = file ? file->ReadKuerzelTable(TKueart(k)) : std::vector<tKueStr>();
        std::array<TSortKey, KueIndexCount> keys;
        for (int n = 1; n <= last - first - 1; ++n) {
            const int i = first + n;
            tKueStr name = size_t(n) < table.size() ? table[size_t(n)] : tKueStr::dots();
            ctx.KueOrder[size_t(i)] = int16_t(i);
            if (!isFreeName(name)) {
                ++count;
                if (!letterOrNumber()[name.ch[0]]) name.ch[0] = 'X';
            }
            ctx.KueNames[size_t(i)] = name;
            keys[size_t(i)] = sortKey(name);
        }
        ctx.KueNames[size_t(first)] = tKueStr::dots();
        ctx.KueNames[size_t(last)] = tKueStr::dashes();
        ctx.KueCount[size_t(k)] = count;
        std::stable_sort(ctx.KueOrder.begin() + first + 1, ctx.KueOrder.begin() + last,
                         [&keys](int16_t a, int16_t b) { return keyLess(keys[size_t(a)], keys[size_t(b)]); });
    }
    // The widest name of the kinds, walked in the order FirstKuerzel and NextKuerzel give: the
    // sorted positions from the first on, up to the first free entry.
    int widest = 0;
    for (int k = 0; k < StoredKueArten; ++k) {
        const int b = KueFirst[size_t(k)];
        for (int p = b + 1; p <= b + ctx.KueCount[size_t(k)]; ++p) {
            const int i = ctx.KueOrder[size_t(p)];
            if (IsFreeKuerzel(i)) break;
            widest = std::max<int>(widest, int(trimBytes(ctx.KueNames[size_t(i)].bytes()).size()));
        }
    }
    ctx.KueWidth = std::min(widest, 10);
    setPseudo(1329, "Ber.  ");
    setPseudo(1330, "frei  ");
    setPseudo(1331, "xxxxxx");
}

#include "uAbteilung.h"
#include "uFach.h"
#include "uKlasse.h"
#include "uKopplung.h"
#include "uLehrer.h"
#include "uRaum.h"
#include "uRaumgruppe.h"

void LoadKuerzelData(TKueart k, uint8_t* Data, int i) {
    switch (k) {
    case leh: Lehrer::Load(Data, i); break;
    case kla: Klasse::Load(Data, i); break;
    case rau: Raum::Load(Data, i); break;
    case fac: Fach::Load(Data, i); break;
    case kop: Kopplung::Load(Data, i); break;
    case abt: Abteilung::Load(Data, i); break;
    case raq: Raumgruppe::Load(Data, i); break;
    default: break;
    }
}

void NewKuerzelData(TKueart k, uint8_t* Data, int i) {
    switch (k) {
    case leh: Lehrer::NewRecord(Data, i); break;
    case kla: Klasse::NewRecord(Data, i); break;
    case rau: Raum::NewRecord(Data, i); break;
    case fac: Fach::NewRecord(Data, i); break;
    case kop: Kopplung::NewRecord(Data, i); break;
    case abt: Abteilung::NewRecord(Data, i); break;
    case raq: Raumgruppe::NewRecord(Data, i); break;
    default: break;
    }
}

/*
 * Keeps the abbreviation index of a plan context: the kind each global index belongs to, whether
 * an entry is free or a block, display names, lookups by name, and alphabetical stepping within a
 * kind. LoadAllKuerzel fills KueNames, KueCount and KueOrder from the plan file, and the stepping
 * and lookup functions read only those arrays, so it must run first. Each kind owns the range
 * KueFirst..KueLast; its first entry holds dots and its last dashes. In KueOrder the first
 * position holds the kind's own first index, followed by the named entries in sorted order and
 * then the free ones.
 */
#include "Wpdb.h"

#include "Codec1252.h"
#include "uPlanUtils.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <vector>

using namespace PlanUtils;

// Linear search over the kinds' ranges; the first range holding i wins, and an index in none of
// them gives num0.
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

// The first index of any kind is always free. Outside 0..KueLastChecked no index is free, and
// inside that range a name is free if it starts with a dot or trims to nothing.
bool IsFreeKuerzel(const TPlanContext& ctx, int i) {
    if (isAnyFirst(i)) return true;
    if (i < 0 || i > KueLastChecked) return false;
    const tKueStr& n = ctx.KueNames[size_t(i)];
    if (n.startsWith('.')) return true;
    return trimBytes(n.bytes()).isEmpty();
}

// Mirror of IsFreeKuerzel: the last index of any kind, or a name starting with an underscore.
bool IsBlockKuerzel(const TPlanContext& ctx, int i) {
    if (isAnyLast(i)) return true;
    if (i < 0 || i > KueLastChecked) return false;
    return ctx.KueNames[size_t(i)].startsWith('_');
}

// Excludes the kind's first index (its dots entry) but includes its last one.
bool IsRealKuerzel(TKueart k, int i) { return k < StoredKueArten && KueFirst[k] < i && i <= KueLast[k]; }
// Spans from KueFirst[leh] to KueLast[raq], which covers every kind numbered between those two.
bool InIndexRange(int i) { return KueFirst[leh] <= i && i <= KueLast[raq]; }
bool IsFreeOrBlockKuerzel(const TPlanContext& ctx, int i) { return IsFreeKuerzel(ctx, i) || IsBlockKuerzel(ctx, i); }
bool IsMarkerIndex(int i) { return i == KueMarkerFirst || (i >= 1332 && i <= 1336); }

// Searches positions b..b+c-1 only. So the last name, at b+c, is never found and wraps to b, and
// so does any free or unknown index. Example: with b = 100 and c = 3, NextKuerzel(100) gives
// KueOrder[101], the first name, and NextKuerzel(KueOrder[103]) gives 100.
int NextKuerzel(const TPlanContext& ctx, int i) {
    const TKueart k = KueArtOf(i);
    if (k >= StoredKueArten) return i;
    const int b = KueFirst[k], c = ctx.KueCount[k];
    for (int p = b; p <= b + c - 1; ++p)
        if (ctx.KueOrder[size_t(p)] == i) return ctx.KueOrder[size_t(p + 1)];
    return b;
}

// If i is found at b, the kind's first index, it wraps to KueOrder[b + c], the last name. If i is
// not found, as with the last name itself or a free index, it returns KueOrder[b + c - 1]. With c
// = 0 both paths give KueOrder[b], which is b.
int PrevKuerzel(const TPlanContext& ctx, int i) {
    const TKueart k = KueArtOf(i);
    if (k >= StoredKueArten) return i;
    const int b = KueFirst[k], c = ctx.KueCount[k];
    for (int p = b; p <= b + c - 1; ++p)
        if (ctx.KueOrder[size_t(p)] == i) return p > b ? ctx.KueOrder[size_t(p - 1)] : ctx.KueOrder[size_t(b + c)];
    return ctx.KueOrder[size_t(std::max(b, b + c - 1))];
}

// Both start from the kind's first index: Next gives the first name and Prev the last, or
// KueFirst[k] itself when the kind has no names.
int FirstKuerzel(const TPlanContext& ctx, TKueart k) { return NextKuerzel(ctx, KueFirst[k]); }
int LastKuerzel(const TPlanContext& ctx, TKueart k) { return PrevKuerzel(ctx, KueFirst[k]); }

// Marker indices take their text from the options, 1332 to 1336 mapping to MerkerStr[1] to [5].
// KueFreiIndex returns its stored bytes untrimmed. A free entry, like any index outside the range,
// shows as three dots.
QString KuerzelName(const TPlanContext& ctx, int i) {
    if (i == KueMarkerFirst) return ctx.Options().MerkerStr[0];
    if (i >= 1332 && i <= 1336) return ctx.Options().MerkerStr[size_t(i - 1331)];
    if (i == KueFreiIndex) return ctx.KueNames[size_t(i)].toString();
    if (InIndexRange(i)) return IsFreeKuerzel(ctx, i) ? QStringLiteral("...") : Codec1252::decode(trimBytes(ctx.KueNames[size_t(i)].bytes()));
    return QStringLiteral("...");
}

// A free entry gives ''; apostrophes are doubled, so A'B becomes 'A''B'.
QString QuotedKuerzelName(const TPlanContext& ctx, int i) {
    QString s = IsFreeKuerzel(ctx, i) ? QString() : KuerzelName(ctx, i);
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Compares the stored bytes untrimmed with the first ten encoded bytes, so padding must match
// exactly. No match returns the kind's own first index, and a kind outside the stored ones returns
// 0.
int FindKuerzel(const TPlanContext& ctx, TKueart k, const QString& s) {
    if (k >= StoredKueArten) return 0;
    const QByteArray wanted = Codec1252::encode(s).left(10);
    for (int i = KueFirst[k]; i <= KueLast[k]; ++i)
        if (ctx.KueNames[size_t(i)].bytes() == wanted) return i;
    return KueFirst[k];
}

// Checks every kind in turn, its first and last entries included, and returns err when no entry
// matches exactly.
TKueart KueArtOfName(const TPlanContext& ctx, const QString& s) {
    const QByteArray wanted = Codec1252::encode(s).left(10);
    for (int k = 0; k < StoredKueArten; ++k)
        for (int i = KueFirst[size_t(k)]; i <= KueLast[size_t(k)]; ++i)
            if (ctx.KueNames[size_t(i)].bytes() == wanted) return TKueart(k);
    return err;
}

// Unlike FindKuerzel, this trims both sides and skips the kind's first index while still checking
// its last.
bool KuerzelExists(const TPlanContext& ctx, TKueart k, const QString& s) {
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
// Example: a free name of length 0 gets n = 1 and b[0] = 255, so it still sorts after the named
// entries.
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

// Unsigned byte order; on a common prefix the shorter key comes first, so "AB" sorts before "ABC".
bool keyLess(const TSortKey& a, const TSortKey& b) {
    const int n = std::min(a.n, b.n);
    for (int i = 0; i < n; ++i)
        if (a.b[size_t(i)] != b.b[size_t(i)]) return a.b[size_t(i)] < b.b[size_t(i)];
    return a.n < b.n;
}

// Whether a byte of the code page is a letter or a digit, for every byte once.
const std::array<bool, 256>& letterOrNumber() {
    // Built once, on the first call, by decoding all 256 bytes through Codec1252 and testing each
    // resulting character.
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

void setPseudo(TPlanContext& ctx, int index, const char* text) {
    tKueStr& n = ctx.KueNames[size_t(index)];
    const QByteArray t(text);
    for (qsizetype c = 0; c < t.size() && c < 10; ++c) n.ch[size_t(c)] = uint8_t(t[c]);
    // Length 10: the last characters are those the entry held before.
    n.len = 10;
}
}  // namespace

void LoadAllKuerzel(TPlanContext& ctx) {
    TWplFile* file = ctx.File();
    // The previous KueWidth, clamped to 0..10, sets how many dots each entry gets before the file
    // is read.
    const int width = std::clamp(ctx.KueWidth, 0, 10);
    for (int i = 0; i <= KueLastChecked; ++i) {
        tKueStr& n = ctx.KueNames[size_t(i)];
        n.len = uint8_t(width);
        for (int c = 0; c < width; ++c) n.ch[size_t(c)] = '.';
    }
    for (int k = 0; k < StoredKueArten; ++k) {
        const int first = KueFirst[size_t(k)], last = KueLast[size_t(k)];
        // Every position first..last-1 first points at the kind's first index, and the loop below
        // then gives each inner position its own index. Position first thus keeps first and
        // position last keeps last, which the stepping functions rely on.
        for (int i = first; i < last; ++i) ctx.KueOrder[size_t(i)] = int16_t(first);
        ctx.KueOrder[size_t(last)] = int16_t(last);
        int count = 0;
        // The kind's whole table in one read; its first and last records are the kind's own entries.
        const std::vector<tKueStr> table = file ? file->ReadKuerzelTable(TKueart(k)) : std::vector<tKueStr>();
        std::array<TSortKey, KueIndexCount> keys;
        // n runs over the inner records 1..last-first-1; if the table is shorter, the missing
        // records become dots and so count as free.
        for (int n = 1; n <= last - first - 1; ++n) {
            const int i = first + n;
            tKueStr name = size_t(n) < table.size() ? table[size_t(n)] : tKueStr::dots();
            ctx.KueOrder[size_t(i)] = int16_t(i);
            if (!isFreeName(name)) {
                ++count;
                // A named entry whose first byte is no letter or digit gets 'X' there, which also
                // moves it in the sort.
                if (!letterOrNumber()[name.ch[0]]) name.ch[0] = 'X';
            }
            ctx.KueNames[size_t(i)] = name;
            keys[size_t(i)] = sortKey(name);
        }
        ctx.KueNames[size_t(first)] = tKueStr::dots();
        ctx.KueNames[size_t(last)] = tKueStr::dashes();
        ctx.KueCount[size_t(k)] = count;
        // Sorts only the inner positions: free entries carry the 255 key and go behind the named
        // ones, and stable_sort keeps equal keys in index order. keys is indexed by global index,
        // and only entries set above are read.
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
            // The walk stops at the first free entry, as stepping does.
            if (IsFreeKuerzel(ctx, i)) break;
            widest = std::max<int>(widest, int(trimBytes(ctx.KueNames[size_t(i)].bytes()).size()));
        }
    }
    // The width is capped at ten, and the pseudo entries are written afterwards, so they never
    // widen it.
    ctx.KueWidth = std::min(widest, 10);
    setPseudo(ctx, 1329, "Ber.  ");
    setPseudo(ctx, 1330, "frei  ");
    setPseudo(ctx, 1331, "xxxxxx");
}

#include "uAbteilung.h"
#include "uFach.h"
#include "uKlasse.h"
#include "uKopplung.h"
#include "uLehrer.h"
#include "uRaum.h"
#include "uRaumgruppe.h"

// Kinds without a unit fall to default and leave Data untouched.
void LoadKuerzelData(const TPlanContext& ctx, TKueart k, uint8_t* Data, int i) {
    switch (k) {
    case leh: Lehrer::Load(ctx, Data, i); break;
    case kla: Klasse::Load(ctx, Data, i); break;
    case rau: Raum::Load(ctx, Data, i); break;
    case fac: Fach::Load(ctx, Data, i); break;
    case kop: Kopplung::Load(ctx, Data, i); break;
    case abt: Abteilung::Load(ctx, Data, i); break;
    case raq: Raumgruppe::Load(ctx, Data, i); break;
    default: break;
    }
}

// Same dispatch as LoadKuerzelData; other kinds leave Data as it is.
void NewKuerzelData(const TPlanContext& ctx, TKueart k, uint8_t* Data, int i) {
    switch (k) {
    case leh: Lehrer::NewRecord(ctx, Data, i); break;
    case kla: Klasse::NewRecord(ctx, Data, i); break;
    case rau: Raum::NewRecord(ctx, Data, i); break;
    case fac: Fach::NewRecord(ctx, Data, i); break;
    case kop: Kopplung::NewRecord(ctx, Data, i); break;
    case abt: Abteilung::NewRecord(ctx, Data, i); break;
    case raq: Raumgruppe::NewRecord(ctx, Data, i); break;
    default: break;
    }
}

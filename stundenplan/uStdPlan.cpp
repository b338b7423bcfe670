/*
 * Holds weekly timetables of teachers, classes and rooms, moves them through the open plan file,
 * and writes them out. A TStdPlan is a grid of cells addressed by period and day; each cell has
 * four partner indices plus marked and blocked flags. Load and Store read and write it through the
 * context's file and variant, and PackTo/UnpackFrom translate it to and from raw buffer entries.
 * The older layout keeps three partners per cell and blocked periods in a separate area, and
 * CopyFrom_20/CopyTo_20 convert between the two. Counting helpers visit every variant and restore
 * the grid; the exports render it as HTML, XML, semicolon lines or a dump.
 */
#include "uStdPlan.h"

#include "Codec1252.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "PlanRecordCodec.h"
#include "Wpdb.h"
#include "uKopplung.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"

#include <QIODevice>
#include <algorithm>
#include <functional>

using namespace PlanUtils;

// Reads a small-integer reserved field, two single-byte flags and four little-endian partner
// indices at the PlanCellLayout offsets; encodePlanCell writes the same offsets, so a round trip
// keeps every field.
void decodePlanCell(const uint8_t* p, TPlanCell& cell) {
    cell.reserved = getI16(p, PlanCellLayout::Reserved);
    cell.marked = p[PlanCellLayout::Marked];
    cell.blocked = p[PlanCellLayout::Blocked];
    for (int i = 0; i < 4; ++i) cell.partner[size_t(i)] = getI16(p, PlanCellLayout::Partner + 2 * i);
}

void encodePlanCell(const TPlanCell& cell, uint8_t* p) {
    putI16(p, PlanCellLayout::Reserved, cell.reserved);
    p[PlanCellLayout::Marked] = cell.marked;
    p[PlanCellLayout::Blocked] = cell.blocked;
    for (int i = 0; i < 4; ++i) putI16(p, PlanCellLayout::Partner + 2 * i, cell.partner[size_t(i)]);
}

// ---------------------------------------------------------------- cells

bool IsFreeCell(const TPlanContext& ctx, const TPlanCell& c) { return IsFreeKuerzel(ctx, c.partner[0]) && !c.blocked; }
// Both the first and the second partner are checked because room plans keep the coupling index in
// the second position (see MaxLines).
bool IsCouplingCell(const TPlanCell& c) { return KueArtOf(c.partner[0]) == kop || KueArtOf(c.partner[1]) == kop; }
// The fourth partner holds the second teacher in every layout EmptyPlanCell builds.
bool HasSecondTeacher(const TPlanContext& ctx, const TPlanCell& c) { return !IsFreeKuerzel(ctx, c.partner[3]); }

bool IsValidCell(const TPlanCell& c) {
    // A cell is valid only when all four indices lie between the first teacher index and
    // KueMarkerFirst, both included.
    return std::all_of(c.partner.begin(), c.partner.end(), [](int16_t i) { return i >= KueFirst[leh] && i <= KueMarkerFirst; });
}

QString CellKey(const TPlanCell& c) {
    // Partners 5, 12, 30 and 1 give "5-12-30-1".
    return QStringLiteral("%1-%2-%3-%4").arg(c.partner[0]).arg(c.partner[1]).arg(c.partner[2]).arg(c.partner[3]);
}

TPlanCell EmptyPlanCell(TKueart Art) {
    TPlanCell c;
    switch (Art) {
    // Partner order depends on the plan kind. Teacher plan: class, subject, room, second teacher.
    // Class plan: teacher, subject, room, second teacher. Room plan: teacher, class, subject,
    // second teacher. Each slot gets the first index of its kind.
    case leh: c.partner = {KueFirst[kla], KueFirst[fac], KueFirst[rau], KueFirst[leh]}; break;
    case kla: c.partner = {KueFirst[leh], KueFirst[fac], KueFirst[rau], KueFirst[leh]}; break;
    case rau: c.partner = {KueFirst[leh], KueFirst[kla], KueFirst[fac], KueFirst[leh]}; break;
    // Other kinds return a default-constructed cell.
    default: break;
    }
    return c;
}

namespace {
bool isPlanKind(TKueart k) { return k == leh || k == kla || k == rau; }

// Settings clamped to the grid, so a damaged settings file cannot address cells outside it.
int periodsPerDay(const TPlanContext& ctx) { return std::clamp<int>(ctx.Options().StundenProTag, 1, MaxPlanPeriods); }
// A setting of 0 becomes 1 and a setting above the grid becomes its maximum, so loops over days
// and periods stay inside the cell array.
int daysPerWeek(const TPlanContext& ctx) { return std::clamp<int>(ctx.Options().TageProWoche, 1, MaxPlanDays); }


// The name of an index as the abbreviation table holds it; outside the table "...".
QString storedName(const TPlanContext& ctx, int i) {
    // Negative indices and indices past the table give "..." instead of reading outside KueNames.
    if (i < 0 || i >= KueIndexCount) return QStringLiteral("...");
    return ctx.KueNames[size_t(i)].toString();
}

QString padLeft(const QString& s, int width) { return s.rightJustified(width, QLatin1Char(' ')); }
QString padNum(int n, int width) { return padLeft(QString::number(n), width); }

QString dayName(int d) {
    // Configured long day names come first (day 1 is names[0]); days past that list fall back to
    // the locale's day name.
    const QStringList& names = FormatSettings().LongDayNames;
    if (d >= 1 && d <= names.size()) return names[d - 1];
    return FormatSettings().Locale.dayName(d, QLocale::LongFormat);
}
}  // namespace

// ---------------------------------------------------------------- stored records

void TPlanBuf::Init() { raw.fill(0); }

void TPlanBuf::init(int aLevel, int aMaxPlStd) {
    // Only variant levels 1 and 2 exist; any other level is ignored without a change.
    if (aLevel < 1 || aLevel > 2) return;
    // Only the first aMaxPlStd entries of the level are cleared, clamped to 0..Entries; the rest
    // keep their bytes.
    const int n = std::clamp(aMaxPlStd, 0, PlanBufLayout::Entries);
    for (int e = 0; e < n; ++e) std::fill_n(entry(aLevel, e), PlanBufLayout::EntrySize, uint8_t(0));
}

int16_t TPlanBuf::kuerzel() const { return getI16(raw.data(), PlanBufLayout::Kuerzel); }

void TPlanBuf::Dump(const TPlanContext& ctx) const {
    if (TTextFile* f = ctx.DiagnosticFile) Dump(ctx, *f);
}

void TPlanBuf::Dump(const TPlanContext& ctx, TTextFile& f) const {
    f.WriteLn(QStringLiteral("Buffer: ") + KuerzelName(ctx, kuerzel()));
    for (int v = 1; v <= 2; ++v) {
        f.WriteLn(QStringLiteral("Variante: ") + QString::number(v));
        for (int d = 1; d <= MaxPlanDays; ++d) {
            QString line = QStringLiteral("Tag: ") + padNum(d, 2) + QLatin1Char('|');
            for (int e = 0; e < PlanBufLayout::Entries; ++e) {
                const uint8_t* p = entry(v, e);
                // Byte 0 of an entry is its slot number, and the cell follows at byte 1. Entries
                // with slot 0, a slot past PlanSlots or another day are skipped.
                if (p[0] == 0 || p[0] > PlanSlots || SlotDay(p[0]) != d) continue;
                TPlanCell c;
                decodePlanCell(p + 1, c);
                line += QStringLiteral(" %1:%2,%3,%4,%5%6|")
                            .arg(padNum(SlotPeriod(p[0]), 2))
                            .arg(c.partner[0]).arg(c.partner[1]).arg(c.partner[2]).arg(c.partner[3])
                            .arg(c.blocked ? QStringLiteral(",G") : QString());
            }
            f.WriteLn(line);
        }
    }
}

void TPlanBuf_20::Init(TKueart Art, int aLevel, int aMaxPlStd) {
    if (aLevel < 1 || aLevel > 2) return;
    // Kinds outside the stored ones get index 0.
    putI16(raw.data(), PlanBuf20Layout::Kuerzel, Art < StoredKueArten ? KueFirst[Art] : 0);
    std::fill_n(sperr(aLevel), PlanBuf20Layout::SperrSize, uint8_t(0));
    const int n = std::clamp(aMaxPlStd, 0, PlanBuf20Layout::Entries);
    for (int e = 0; e < n; ++e) std::fill_n(entry(aLevel, e), PlanBuf20Layout::EntrySize, uint8_t(0));
}

void TStdplan_20::Init(int aKuerzel) {
    kuerzel = int16_t(aKuerzel);
    LastMod = 0;
    Woche = 0;
    for (auto& period : plan) for (auto& c : period) c = {0, 0, 0};
    for (auto& period : beton) period.fill(0);
}

void TStdplan_20::PackTo(const TPlanContext& ctx, TPlanBuf_20& aBuf, int aLevel) const {
    if (aLevel < 1 || aLevel > 2) return;
    uint8_t* r = aBuf.raw.data();
    putU32(r, PlanBuf20Layout::LastMod, LastMod);
    putI16(r, PlanBuf20Layout::Kuerzel, kuerzel);
    putU64(r, PlanBuf20Layout::Periode, Woche);
    uint8_t* sp = aBuf.sperr(aLevel);
    // The blocked area and the whole variant are cleared first, so entries from an earlier pack
    // with more occupied cells cannot survive.
    std::fill_n(sp, PlanBuf20Layout::SperrSize, uint8_t(0));
    std::fill_n(aBuf.entry(aLevel, 0), PlanBuf20Layout::VariantSize, uint8_t(0));
    int n = 0;
    // Entries are appended day by day, then period by period, and only for occupied cells, so n
    // ends as the number of entries used.
    for (int d = 1; d <= MaxPlanDays; ++d)
        for (int p = 1; p <= MaxPlanPeriods; ++p) {
            const auto& c = plan[size_t(p - 1)][size_t(d - 1)];
            const int s = PlanSlot(p, d);
            // A blocked cell, in either form, sets its slot in the blocked area and gets no entry.
            if (c[0] == OldBlockedMarker || IsBlockKuerzel(ctx, c[0])) {
                BlockOldSlot(TOldBlockedBytes(sp, PlanBuf20Layout::SperrSize), s);
            } else if (!IsFreeKuerzel(ctx, c[0])) {
                WriteOldPlanEntry(TOldPlanEntryBytes(aBuf.entry(aLevel, n++), PlanBuf20Layout::EntrySize),
                                  {s, beton[size_t(p - 1)][size_t(d - 1)] != 0, {c[0], c[1], c[2]}});
            }
        }
}

void TStdplan_20::UnpackFrom(TPlanBuf_20& aBuf, int aLevel, int aMaxPlStd) {
    if (aLevel < 1 || aLevel > 2) return;
    // The assertion runs before any field is read, so an oversized count leaves the plan
    // untouched.
    VELTRA_ASSERT(aMaxPlStd <= PlanBuf20Layout::MaxPlStd, QStringLiteral("Zu viele Unterrichtseinheiten!"));
    const uint8_t* r = aBuf.raw.data();
    LastMod = getU32(r, PlanBuf20Layout::LastMod);
    kuerzel = getI16(r, PlanBuf20Layout::Kuerzel);
    Woche = getU64(r, PlanBuf20Layout::Periode);
    const TPlanCell empty = EmptyPlanCell(KueArtOf(kuerzel));
    // Every cell first gets the empty partners of the owner's kind, so slots without an entry read
    // as free.
    for (auto& period : plan) for (auto& c : period) c = {empty.partner[0], empty.partner[1], empty.partner[2]};
    for (auto& period : beton) period.fill(0);
    // A negative count reads no entries.
    for (int e = 0; e < std::max(aMaxPlStd, 0); ++e) {
        const TOldPlanEntry entry = ReadOldPlanEntry(TConstOldPlanEntryBytes(aBuf.entry(aLevel, e), PlanBuf20Layout::EntrySize));
        // Entries with an invalid slot, such as the zeroed tail left by PackTo, are skipped.
        if (!IsPlanSlot(entry.Slot)) continue;
        const size_t period = size_t(SlotPeriod(entry.Slot) - 1), day = size_t(SlotDay(entry.Slot) - 1);
        plan[period][day] = entry.Partner;
        beton[period][day] = entry.Marked ? 1 : 0;
    }
    // The blocked area is applied after the entries, so a slot that has both an entry and a block
    // ends up with the blocked marker as its first partner.
    const TConstOldBlockedBytes sp(aBuf.sperr(aLevel), PlanBuf20Layout::SperrSize);
    for (int s = 1; s <= PlanSlots; ++s)
        if (IsOldSlotBlocked(sp, s)) plan[size_t(SlotPeriod(s) - 1)][size_t(SlotDay(s) - 1)][0] = OldBlockedMarker;
}

// ---------------------------------------------------------------- TStdPlan

void TStdPlan::Init() { Init(PlanTyp(), true); }

// Passing AuchSperrung as false keeps blocked periods while the lessons are cleared. Kinds other
// than teacher, class and room keep their partners, because EmptyPlanCell gives no layout for
// them.
void TStdPlan::Init(TKueart aKueArt, bool AuchSperrung) {
    const TPlanCell empty = EmptyPlanCell(aKueArt);
    for (TPlanCell& c : Plan) {
        c.reserved = 0;
        c.marked = 0;
        if (AuchSperrung) c.blocked = 0;
        if (isPlanKind(aKueArt)) c.partner = empty.partner;
    }
    Woche = 0;
}

int TStdPlan::Load(const TPlanContext& ctx, TKueart Art, int aKuerzel) {
    TWplFile* f = ctx.File();
    // Without an open file or with a kind that is not stored, the grid is left as it was and 0 is
    // returned.
    if (!f || Art >= StoredKueArten) return 0;
    // The record number is the index relative to the first index of the kind: the first teacher
    // index plus 3 reads teacher record 3.
    const int count = f->GetPlan(Art, aKuerzel - KueFirst[Art], this, ctx.Options().AutoAnzeige);
    // Kuerzel changes only for indices strictly above the first of the kind and at most the last;
    // passing the first index itself leaves Kuerzel as it was.
    if (KueFirst[Art] < aKuerzel && aKuerzel <= KueLast[Art]) Kuerzel = int16_t(aKuerzel);
    return count;
}

int TStdPlan::Load(const TPlanContext& ctx, int aKuerzel) { return Load(ctx, KueArtOf(aKuerzel), aKuerzel); }

int TStdPlan::Load(const TPlanContext& ctx, int aKuerzel, int aVariante) {
    TWplFile* f = ctx.File();
    const TKueart Art = KueArtOf(aKuerzel);
    if (!f || Art >= StoredKueArten) return 0;
    // The variant is passed explicitly instead of the automatic week choice used by the other
    // overload.
    const int count = f->GetPlanVar(Art, aKuerzel - KueFirst[Art], *this, aVariante);
    if (KueFirst[Art] < aKuerzel && aKuerzel <= KueLast[Art]) Kuerzel = int16_t(aKuerzel);
    return count;
}

void TStdPlan::Store(const TPlanContext& ctx, TKueart Art, int aKuerzel) {
    // LastMod is stamped before the file check, so it changes even when nothing is written.
    LastMod = dateTimeToTDateTime(now());
    // Writes into ctx.CurrentVariant, which overAllVariants and ExportToXML change while they run.
    if (TWplFile* f = ctx.File(); f && Art < StoredKueArten)
        f->PutPlanVar(Art, aKuerzel - KueFirst[Art], *this, ctx.CurrentVariant);
}

void TStdPlan::Store(const TPlanContext& ctx, int aKuerzel) { Store(ctx, KueArtOf(aKuerzel), aKuerzel); }

void TStdPlan::Clear(const TPlanContext& ctx) {
    // Init() clears blocked periods too, and the cleared grid is written under the plan's own
    // index.
    Init();
    Store(ctx, Kuerzel);
}

TKueart TStdPlan::PlanTyp() const { return KueArtOf(Kuerzel); }
QString TStdPlan::KuerzelStr(const TPlanContext& ctx) const { return KuerzelName(ctx, Kuerzel); }

bool TStdPlan::IstFreieStunde(const TPlanContext& ctx, int aStd, int aTag) const {
    // Periods and days outside the grid count as free, so callers may probe one step past either
    // end.
    if (aStd < 1 || aStd > MaxPlanPeriods || aTag < 1 || aTag > MaxPlanDays) return true;
    return IsFreeCell(ctx, cell(aStd, aTag));
}

// With 8 periods per day and lessons in periods 3 and 5, start stops at 3 and end at 5. A day
// without lessons leaves start at 8 and end at 1; both then become 9, so any loop from start to
// end runs zero times.
void TStdPlan::BerechneBelegteStunden(const TPlanContext& ctx, int aTag, int& aStartStd, int& aEndStd) const {
    const int spt = periodsPerDay(ctx);
    int start = 1;
    while (IstFreieStunde(ctx, start, aTag) && start < spt) ++start;
    int end = spt;
    while (IstFreieStunde(ctx, end, aTag) && end > 1) --end;
    // A day without lessons: the loops meet on a free period.
    if (end < start || (start == end && IstFreieStunde(ctx, start, aTag))) start = end = spt + 1;
    aStartStd = start;
    aEndStd = end;
}

namespace {
// Counts over the grid held and then over every other variant of the file,
// restoring the variant and the grid afterwards.
int overAllVariants(TPlanContext& ctx, TStdPlan& plan, const std::function<int(const TStdPlan&)>& count) {
    // The grid and variant are copied first, because loading the other variants overwrites both.
    const int v = ctx.CurrentVariant;
    const TStdPlan held = plan;
    int sum = count(plan);
    TWplFile* f = ctx.File();
    if (!f) return sum;
    // The file header's MaxVersion gives the number of variants, clamped to 1 or 2.
    const int variants = std::clamp<int>(f->Header().MaxVersion, 1, 2);
    for (int i = 1; i <= variants; ++i) {
        // The variant the grid came from was already counted before the loop, so it is skipped
        // here.
        if (i == held.PlanVariante) continue;
        ctx.CurrentVariant = i;
        // The variant is asked for by number: the automatic week choice must not pick another one.
        if (plan.Load(ctx, plan.Kuerzel, i) > 0) sum += count(plan);
    }
    ctx.CurrentVariant = v;
    // The grid held comes back as it was, unsaved changes included.
    plan = held;
    // ctx.CurrentVariant and the grid are back to their values on entry.
    return sum;
}
}  // namespace

int TStdPlan::Springstunden(TPlanContext& ctx) {
    return overAllVariants(ctx, *this, [&ctx](const TStdPlan& p) {
        int n = 0;
        for (int d = 1; d <= daysPerWeek(ctx); ++d) {
            int s = 0, e = 0;
            p.BerechneBelegteStunden(ctx, d, s, e);
            // Only free periods strictly between the first and last lesson count. Lessons in 2 and
            // 5, with 4 occupied, give one gap. A day without lessons gives start and end past the
            // day, so the loop does not run.
            for (int std = s + 1; std <= e - 1; ++std)
                if (p.IstFreieStunde(ctx, std, d)) ++n;
        }
        return n;
    });
}

int TStdPlan::FachStunden(TPlanContext& ctx, const QString& aFaecherListe) {
    QString list = aFaecherListe;
    // The list is copied before replace() changes it. "D,E" becomes "#D##E#", and names are
    // matched as "#E#", so "D" never matches inside "DE".
    const QString pattern = QLatin1Char('#') + list.replace(QLatin1Char(','), QStringLiteral("##")) + QLatin1Char('#');
    return overAllVariants(ctx, *this, [&ctx, &pattern](const TStdPlan& p) {
        // The subject sits at partner 1 in teacher and class plans and at partner 2 in room plans.
        const int offset = p.PlanTyp() == rau ? 2 : 1;
        int n = 0;
        for (int d = 1; d <= daysPerWeek(ctx); ++d) {
            int s = 0, e = 0;
            p.BerechneBelegteStunden(ctx, d, s, e);
            // The upper bound is capped at MaxPlanPeriods because a day without lessons reports
            // periods past the grid, and cell() must not be reached with them.
            for (int std = s; std <= std::min(e, MaxPlanPeriods); ++std) {
                const QString name = QLatin1Char('#') + KuerzelName(ctx, p.cell(std, d).partner[size_t(offset)]) + QLatin1Char('#');
                if (pattern.contains(name)) ++n;
            }
        }
        return n;
    });
}

// The number of lines a period needs in a printed plan: the largest class count (teacher plans) or
// teacher count (other kinds) of the couplings in that period across the week, and at least 1.
int TStdPlan::MaxLines(const TPlanContext& ctx, int aStunde) const {
    if (aStunde < 1 || aStunde > MaxPlanPeriods) return 1;
    int lines = 1;
    const TKueart kind = PlanTyp();
    for (int d = 1; d <= daysPerWeek(ctx); ++d) {
        const TPlanCell& c = cell(aStunde, d);
        if (!IsCouplingCell(c) || !isPlanKind(kind)) continue;
        // The coupling index is partner 1 in room plans and partner 0 otherwise.
        const int k = kind == rau ? c.partner[1] : c.partner[0];
        if (KueArtOf(k) != kop || !ctx.File()) continue;
        // The buffer is zero-initialised and sized for the largest record, so every kind of record
        // fits.
        std::array<uint8_t, MaxRecSize> buf{};
        LoadKuerzelData(ctx, kop, buf.data(), k);
        const int n = kind == leh ? CouplingClassCount(ctx, buf.data()) : CouplingTeacherCount(ctx, buf.data());
        lines = std::max(lines, n);
    }
    return lines;
}

void TStdPlan::PackTo(const TPlanContext& ctx, TPlanBuf& aBuf, int aLevel) const {
    if (aLevel < 1 || aLevel > 2) return;
    uint8_t* r = aBuf.raw.data();
    putI16(r, PlanBufLayout::Kuerzel, Kuerzel);
    putDouble(r, PlanBufLayout::LastMod, LastMod);
    putU64(r, PlanBufLayout::Periode, Woche);
    // Entries beyond the settings' days and periods keep what they held.
    int n = 0;
    // Every cell inside the configured days and periods is written, free ones included, period by
    // period. With 6 periods and 5 days this fills entries 0 to 29, each carrying its slot number.
    for (int p = 1; p <= periodsPerDay(ctx); ++p)
        for (int d = 1; d <= daysPerWeek(ctx); ++d) {
            WritePlanEntry(TPlanEntryBytes(aBuf.entry(aLevel, n++), PlanBufLayout::EntrySize), PlanSlot(p, d), cell(p, d));
        }
}

void TStdPlan::UnpackFrom(const TPlanBuf& aBuf, int aLevel, int aMaxPlStd) {
    if (aLevel < 1 || aLevel > 2) return;
    const uint8_t* r = aBuf.raw.data();
    Kuerzel = getI16(r, PlanBufLayout::Kuerzel);
    LastMod = getDouble(r, PlanBufLayout::LastMod);
    Woche = getU64(r, PlanBufLayout::Periode);
    // Cells without an entry get the empty layout of the owner's kind, as in the older layout.
    Plan.fill(EmptyPlanCell(KueArtOf(Kuerzel)));
    // The entry count is clamped to 0..Entries before reading, so a damaged count cannot run past
    // the buffer.
    for (int e = 0; e < std::clamp(aMaxPlStd, 0, PlanBufLayout::Entries); ++e) {
        TPlanCell c;
        const int s = ReadPlanEntry(TConstPlanEntryBytes(aBuf.entry(aLevel, e), PlanBufLayout::EntrySize), c);
        if (IsPlanSlot(s)) cell(SlotPeriod(s), SlotDay(s)) = c;
    }
}

void TStdPlan::CopyFrom_20(const TPlanContext& ctx, const TStdplan_20& aPlan) {
    Kuerzel = aPlan.kuerzel;
    // The old layout stores a DOS date; an invalid one gives 0.
    LastMod = dosDateToTDateTime(aPlan.LastMod);
    Woche = aPlan.Woche;
    const TPlanCell empty = EmptyPlanCell(KueArtOf(Kuerzel));
    for (int p = 1; p <= MaxPlanPeriods; ++p)
        for (int d = 1; d <= MaxPlanDays; ++d) {
            const auto& src = aPlan.plan[size_t(p - 1)][size_t(d - 1)];
            TPlanCell& c = cell(p, d);
            c = empty;
            // CopyTo_20 marks a blocked period with the kind's end marker; accept both forms.
            if (src[0] == OldBlockedMarker || IsBlockKuerzel(ctx, src[0])) {
                c.blocked = 1;
            } else {
                // The older layout has no second teacher, so the fourth partner gets the first
                // teacher index.
                c.partner = {src[0], src[1], src[2], KueFirst[leh]};
                c.marked = aPlan.beton[size_t(p - 1)][size_t(d - 1)];
            }
        }
}

void TStdPlan::CopyTo_20(TStdplan_20& aPlan) const {
    const TKueart kind = PlanTyp();
    for (int p = 1; p <= MaxPlanPeriods; ++p)
        for (int d = 1; d <= MaxPlanDays; ++d) {
            const TPlanCell& c = cell(p, d);
            auto& dst = aPlan.plan[size_t(p - 1)][size_t(d - 1)];
            dst = {c.partner[0], c.partner[1], c.partner[2]};
            aPlan.beton[size_t(p - 1)][size_t(d - 1)] = c.marked;
            // A blocked cell keeps partners 1 and 2 as copied, but its first partner becomes the
            // kind's last index. Kinds that are not stored keep the copied partner.
            if (c.blocked && kind < StoredKueArten) dst[0] = KueLast[kind];
        }
    // A LastMod outside 1980 to 2107, or one that does not convert, is stored as 0.
    aPlan.LastMod = dateTimeToDosDate(tDateTimeToDateTime(LastMod));
    aPlan.kuerzel = Kuerzel;
    aPlan.Woche = Woche;
}

// ---------------------------------------------------------------- exports

namespace {
QString heading(TKueart k) {
    switch (k) {
    case leh: return QStringLiteral("Lehrerplan: ");
    case kla: return QStringLiteral("Klassenplan: ");
    case rau: return QStringLiteral("Raumplan: ");
    default: return QString();
    }
}

QString xmlElement(TKueart k) {
    switch (k) {
    case leh: return QStringLiteral("LEHRER");
    case kla: return QStringLiteral("KLASSE");
    case rau: return QStringLiteral("RAUM");
    default: return QString();
    }
}

QString xmlLesson(TKueart k) {
    switch (k) {
    case leh: return QStringLiteral("<STUNDE Stunde='%1' Klasse=%2 Fach=%3 Raum=%4 />");
    case kla: return QStringLiteral("<STUNDE Stunde='%1' Lehrer=%2 Fach=%3 Raum=%4 />");
    case rau: return QStringLiteral("<STUNDE Stunde='%1' Lehrer=%2 Klasse=%3 Fach=%4 />");
    default: return QString();
    }
}

// Texts from the plan file and the settings enter the pages as text, never as markup.
QString html(const QString& s) { return s.toHtmlEscaped(); }
// An XML attribute value in single quotes.
QString xmlAttribute(const QString& s) {
    // toHtmlEscaped leaves the single quote alone, so it is replaced separately: O'Neil becomes
    // 'O&apos;Neil'.
    return QLatin1Char('\'') + s.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")) + QLatin1Char('\'');
}
// A free index is written as '' instead of its name.
QString xmlKuerzel(const TPlanContext& ctx, int i) { return xmlAttribute(IsFreeKuerzel(ctx, i) ? QString() : KuerzelName(ctx, i)); }

// Level 0 or below gives one space; level 1 gives two and level 3 gives six.
QString indent(int level) { return 2 * level >= 2 ? QString(2 * level, QLatin1Char(' ')) : QStringLiteral(" "); }

// "%2.2d": at least two digits, a minus sign in front.
QString twoDigits(int n) { return numberText(n); }
}  // namespace

QString PlanFileName(const QString& aKuerzel) {
    QString s = trimText(aKuerzel);
    // Comma, dot and both slashes become underscores: "5a/b" gives "5a_b".
    for (QChar c : {QLatin1Char(','), QLatin1Char('.'), QLatin1Char('/'), QLatin1Char('\\')}) s.replace(c, QLatin1Char('_'));
    s.replace(QStringLiteral("ö"), QStringLiteral("oe;"));
    s.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    s.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    s.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
    s.replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
    s.replace(QStringLiteral("Ä"), QStringLiteral("Ae;"));
    s.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    return s;
}

QString TStdPlan::HtmlFileName(const TPlanContext& ctx, const QString& aDirectory) const {
    QString dir = aDirectory;
    // A directory without a trailing slash gets one, so the name is not glued onto the last
    // directory part.
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + PlanFileName(KuerzelStr(ctx)) + QStringLiteral(".html");
}

void TStdPlan::ExportToHTML(const TPlanContext& ctx, const QString& aDirectory, SafeFileBatch* aBatch) {
    const TVeltraplanOptions& o = ctx.Options();
    // Written beside and renamed: a failing export leaves the previous page, not half of one.
    TTextFile f(HtmlFileName(ctx, aDirectory), aBatch);
    // The same table opening is used twice, for the plan and for the legend below it.
    const QString table = QStringLiteral("<table border=\"%1\" Cellspacing=\"%2\">").arg(o.optPlanBorderWidth).arg(o.optPlanCellSpacing);
    f.WriteLn(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"));
    f.WriteLn(QStringLiteral("<html>"));
    f.WriteLn(QStringLiteral("<head>"));
    f.WriteLn(QStringLiteral("<title>VelTRAPlan - Stundenplan für Windows</title>"));
    f.WriteLn(QStringLiteral("</head>"));
    // The settings hold the colour without '#', which is added here.
    f.WriteLn(QStringLiteral("<body bgcolor=\"#") + html(o.optBGFarbe) + QStringLiteral("\">"));
    f.WriteLn(QStringLiteral("<h1>") + heading(PlanTyp()) + html(KuerzelStr(ctx)) + QStringLiteral("</h1>"));
    f.WriteLn(table);
    f.WriteLn(QStringLiteral("<thead>"));
    f.WriteLn(QStringLiteral("<td bgcolor=silver> * </td>"));
    for (int d = 1; d <= daysPerWeek(ctx); ++d)
        f.WriteLn(QStringLiteral("<td  width=\"150\" bgcolor=\"silver\"> ") + html(dayName(d)) + QStringLiteral(" </td>"));
    f.WriteLn(QStringLiteral("</thead>"));
    for (int p = 1; p <= periodsPerDay(ctx); ++p) {
        f.WriteLn(QStringLiteral("<tr>"));
        f.WriteLn(QStringLiteral("<td bgcolor=\"silver\">") + padNum(p, 2) + QStringLiteral("</td>"));
        for (int d = 1; d <= daysPerWeek(ctx); ++d) {
            const TPlanCell& c = cell(p, d);
            // Blocked takes precedence over a coupling when a cell is both.
            const QStringView attr = c.blocked ? QStringView(u"bgcolor=\"silver\"")
                                     : IsCouplingCell(c) ? QStringView(u"bgcolor=yellow")
                                                         : QStringView();
            // Written piece by piece: formatting every cell with arg() cost more than writing it.
            f.Write(QStringView(u"<td "));
            f.Write(attr);
            f.Write(QStringView(u">"));
            // Only the first three partners are shown; storedName gives "..." for an index outside
            // the table.
            for (int i = 0; i < 3; ++i) {
                f.Write(QChar(u' '));
                f.Write(html(storedName(ctx, c.partner[i])));
            }
            f.WriteLn(QStringView(u" </td>"));
        }
        f.WriteLn(QStringLiteral("</tr>"));
    }
    for (const char* line : {"</table>", "<p>"}) f.WriteLn(QString::fromLatin1(line));
    f.WriteLn(table);
    for (const char* line : {"<tr>", "<td width=120 bgcolor=yellow>Kopplung</td>", "<td width=120 bgcolor=silver>gesperrte Stunde</td>",
                             "</tr>", "</table>", "</p>", "</body>", "</html>"})
        f.WriteLn(QString::fromLatin1(line));
    f.CloseFile();
}

// Writes one PLAN element per variant with entries, loading each variant into this grid.
// Afterwards the grid holds the last variant loaded and ctx.CurrentVariant stays at 2.
void TStdPlan::ExportToXML(TPlanContext& ctx, TTextFile& F, int L) {
    const TKueart kind = PlanTyp();
    const QString element = xmlElement(kind);
    const QString lesson = xmlLesson(kind);
    F.WriteLn(indent(L) + QLatin1Char('<') + element + QStringLiteral(" Kuerzel=") + xmlKuerzel(ctx, Kuerzel) + QLatin1Char('>'));
    // The owner index is kept aside and put back after each load, so later loads and the closing
    // tag use the same index.
    const int owner = Kuerzel;
    for (int i = 1; i <= 2; ++i) {
        ctx.CurrentVariant = i;
        TWplFile* file = ctx.File();
        if (!file || !isPlanKind(kind)) continue;
        const int count = file->GetPlanVar(kind, owner - KueFirst[kind], *this, i);
        Kuerzel = int16_t(owner);
        // Variants that load no entries write no PLAN element.
        if (count <= 0) continue;
        F.WriteLn(indent(L + 1) + QStringLiteral("<PLAN Variante='%1'>").arg(i));
        for (int d = 1; d <= daysPerWeek(ctx); ++d) {
            F.WriteLn(indent(L + 2) + QStringLiteral("<TAG Tag=") + xmlAttribute(dayName(d)) + QStringLiteral(">"));
            for (int p = 1; p <= periodsPerDay(ctx); ++p) {
                const TPlanCell& c = cell(p, d);
                // Period numbers are shifted by the configured first period: with ErsteStd 0,
                // period 1 is written as "00".
                const QString nr = twoDigits(ctx.Options().ErsteStd + p - 1);
                // A blocked period names 'Gesperrt' in the first attribute and leaves the other
                // two empty.
                if (c.blocked)
                    F.WriteLn(indent(L + 3) + lesson.arg(nr, QStringLiteral("'Gesperrt'"), QStringLiteral("''"), QStringLiteral("''")));
                else
                    F.WriteLn(indent(L + 3) + lesson.arg(nr, xmlKuerzel(ctx, c.partner[0]), xmlKuerzel(ctx, c.partner[1]), xmlKuerzel(ctx, c.partner[2])));
            }
            F.WriteLn(indent(L + 2) + QStringLiteral("</TAG>"));
        }
        F.WriteLn(indent(L + 1) + QStringLiteral("</PLAN>"));
    }
    F.WriteLn(indent(L) + QStringLiteral("</") + element + QLatin1Char('>'));
}

// Writes one line per occupied cell over the whole grid, not just the configured days:
// owner;day;period;partner0;partner1;partner2;partner3;n.
void TStdPlan::SaveToFile(const TPlanContext& ctx, TTextFile& F, int n) const {
    const QString owner = KuerzelName(ctx, Kuerzel);
    for (int d = 1; d <= MaxPlanDays; ++d)
        for (int p = 1; p <= MaxPlanPeriods; ++p) {
            const TPlanCell& c = cell(p, d);
            if (IsFreeKuerzel(ctx, c.partner[0])) continue;
            // Joined, not substituted: an abbreviation such as "X%1" stays as it is.
            F.WriteLn(QStringList{owner, QString::number(d), QString::number(p), KuerzelName(ctx, c.partner[0]),
                                  KuerzelName(ctx, c.partner[1]), KuerzelName(ctx, c.partner[2]), KuerzelName(ctx, c.partner[3]),
                                  QString::number(n)}
                          .join(QLatin1Char(';')));
        }
}

void TStdPlan::Dump(const TPlanContext& ctx) const {
    if (TTextFile* f = ctx.DiagnosticFile) Dump(ctx, *f);
}

void TStdPlan::Dump(const TPlanContext& ctx, TTextFile& F) const {
    F.WriteLn(QStringLiteral("Stundenplan: ") + KuerzelStr(ctx));
    QString head = QStringLiteral("Std:    ");
    // Each day column is 34 characters wide: four partners of 7 characters plus 6 for the blocked
    // flag.
    for (int d = 1; d <= daysPerWeek(ctx); ++d) head += padNum(d, 34);
    F.WriteLn(head + QLatin1Char('|'));
    F.WriteLn(QStringLiteral("---------") + QString(34 * daysPerWeek(ctx), QLatin1Char('-')));
    for (int p = 1; p <= periodsPerDay(ctx); ++p) {
        QString line = QStringLiteral("Std: ") + padNum(p, 2) + QLatin1Char('|');
        for (int d = 1; d <= daysPerWeek(ctx); ++d) {
            const TPlanCell& c = cell(p, d);
            for (int16_t i : c.partner) line += padNum(i, 7);
            line += padLeft(c.blocked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), 6) + QLatin1Char('|');
        }
        F.WriteLn(line);
    }
}

// ---------------------------------------------------------------- companions

const std::array<const char*, 23> JahrgangTexts{"EP", "E1", "E2", "E3", "1E", "2E", "01", "02", "03", "04", "05", "06",
                                                "07", "08", "09", "10", "11", "12", "13", "14", "EF", "Q1", "Q2"};

int JahrgangIndex(const QString& s) {
    // The first three characters must equal an entry exactly, so "05" gives 11 (entries count from
    // 1) while "05a" gives 0.
    const QString cut = s.left(3);
    for (size_t i = 0; i < JahrgangTexts.size(); ++i)
        if (cut == QLatin1String(JahrgangTexts[i])) return int(i) + 1;
    return 0;
}

namespace {
int compareText(const QString& a, const QString& b) {
    // Both sides are upper-cased with the configured locale before the locale-aware comparison, so
    // case does not affect the order.
    return FormatSettings().Locale.toUpper(a).localeAwareCompare(FormatSettings().Locale.toUpper(b));
}
QString jahrgangText(int i) {
    // Indices outside 1..23 give an empty text, which is compared like any other text.
    return i >= 1 && i <= int(JahrgangTexts.size()) ? QString::fromLatin1(JahrgangTexts[size_t(i - 1)]) : QString();
}
}  // namespace

// Returns -1, 0 or 1 by plain integer order.
int TValueComparer::Compare(int Left, int Right) const { return Left < Right ? -1 : Left > Right ? 1 : 0; }
// Indices are ordered by their stored names; out-of-range ones compare as "...".
int TKuerzelComparer::Compare(int Left, int Right) const { return compareText(storedName(FContext, Left), storedName(FContext, Right)); }
int TJahrgangComparer::Compare(int Left, int Right) const { return compareText(jahrgangText(Left), jahrgangText(Right)); }

// Each comparer is a function-local static built once, on first use.
const TValueComparer& ValueComparer() { static const TValueComparer c; return c; }
const TJahrgangComparer& JahrgangComparer() { static const TJahrgangComparer c; return c; }

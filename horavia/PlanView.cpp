/*
 * Works out everything the plan window shows as free functions of the options, one cell and the
 * abbreviation index in the plan context, with no state of its own. The window calls these for
 * every grid cell and every navigator step, and printing calls them for every page. CellText
 * builds the ";"-joined text that SubFieldRects and SubFieldTexts later split back into the
 * rectangles a cell is drawn in.
 */
#include "PlanView.h"

#include "WinColor.h"
#include "Wpdb.h"
#include "kvStrUtils.h"
#include "uKopplung.h"
#include "uPlanUtils.h"

#include <algorithm>
#include <array>

namespace PlanView {

TSettings Settings(const TVeltraplanOptions& o) {
    TSettings s;
    // Out-of-range options are pulled into range, so TageProWoche 0 gives 1 day and a value above
    // MaxPlanDays gives MaxPlanDays.
    s.Days = std::clamp<int>(o.TageProWoche, 1, MaxPlanDays);
    s.Periods = std::clamp<int>(o.StundenProTag, 1, MaxPlanPeriods);
    s.Feldzahl = o.Feldzahl;
    s.TwoLines = o.PlanZweizeilig;
    s.MenuRows = std::max(1, o.optZeilenImKuerzelMenu);
    return s;
}

// For example, Feldzahl 3 with KueWidth 5 gives 3 × 5 + 3 = 18 characters.
int FieldWidth(const TPlanContext& ctx, const TSettings& s) { return s.Feldzahl * ctx.KueWidth + 3; }

// A cell counts as a coupling when its first or its second partner lies in the coupling range.
bool IsCoupling(const TPlanCell& cell) { return KueArtOf(cell.partner[0]) == kop || KueArtOf(cell.partner[1]) == kop; }

// A non-free fourth partner marks a team-taught period.
bool HasTeam(const TPlanContext& ctx, const TPlanCell& cell) { return !IsFreeKuerzel(ctx, cell.partner[3]); }

QString CellText(const TPlanContext& ctx, TKueart aArt, const TPlanCell& cell, const TSettings& s, const TVeltraplanOptions& o) {
    const QString blanks(13, QLatin1Char(' '));
    const int first = cell.partner[0];
    // Marker texts are shown only in teacher plans; KueMarkerFirst maps to the first marker text.
    if (aArt == leh && IsMarkerIndex(first)) return o.MerkerStr[size_t(first == KueMarkerFirst ? 0 : first - 1331)];
    // Free and block periods show 13 blanks, as an unknown Feldzahl does.
    if (IsFreeKuerzel(ctx, first) || IsBlockKuerzel(ctx, first)) return blanks;
    // The first character is always a mark: » for a coupling, & for a team, a blank otherwise. The
    // coupling mark wins when both apply.
    const QString mark = IsCoupling(cell) ? QStringLiteral("\u00BB") : HasTeam(ctx, cell) ? QStringLiteral("&") : QStringLiteral(" ");
    // If any partner lies outside the index range, the four raw numbers are shown joined by "-"
    // and no name is looked up.
    for (int16_t p : cell.partner)
        if (p < 0 || p > KueMarkerFirst)
            return QStringLiteral("%1-%2-%3-%4").arg(cell.partner[0]).arg(cell.partner[1]).arg(cell.partner[2]).arg(cell.partner[3]);
    auto name = [&](int k) { return KuerzelName(ctx, cell.partner[size_t(k - 1)]); };
    const QString semi = QStringLiteral(";");
    switch (s.Feldzahl) {
    case 1: return mark + name(1);
    case 2: return mark + name(1) + semi + name(2);
    // With a team, the team teacher (partner 4) comes third and partner 3 fourth. This gives the
    // four fields that SubFieldRects provides for Feldzahl + 1.
    case 3: return mark + name(1) + semi + name(2) + (HasTeam(ctx, cell) ? semi + name(4) + semi + name(3) : semi + name(3));
    default: return blanks;
    }
}

QColor CellColor(const TPlanCell& cell, const TVeltraplanOptions& o) {
    // Coupling colour takes precedence over blocked and marked; a marked coupling uses the
    // fixed-coupling colour instead.
    if (IsCoupling(cell)) return ColorFromTColor(int(cell.marked ? o.optFixKoppColor : o.WpColor[6]));
    if (cell.blocked) return ColorFromTColor(int(o.WpColor[2]));
    if (cell.marked) return ColorFromTColor(int(o.WpColor[4]));
    return {};
}

QColor HeaderColor(const TVeltraplanOptions& o) { return ColorFromTColor(o.optPlanRahmenColor); }

QString PeriodLabel(int p) { return QString::number(p); }

QString KindHeading(TKueart aArt) {
    switch (aArt) {
    case leh: return QStringLiteral("Lehrerplan:");
    case kla: return QStringLiteral("Klassenplan:");
    case rau: return QStringLiteral("Raumplan:");
    default: return QString();
    }
}

QList<QRect> SubFieldRects(const TPlanContext& ctx, const QRect& r, const TPlanCell& cell, const TSettings& s) {
    const int n = HasTeam(ctx, cell) ? s.Feldzahl + 1 : s.Feldzahl;
    QList<QRect> rects;
    if (n <= 0) return rects;
    // Two-line mode puts two fields per line, each half the width. For example, a 100-pixel cell
    // with a team and Feldzahl 3 (n = 4) gives four 50-pixel fields, 1 and 2 on top and 3 and 4
    // below. One-line mode divides the width by n.
    const int w = s.TwoLines ? r.width() / 2 : r.width() / n;
    const int h = r.height() / 2;
    int left = r.left(), top = r.top();
    for (int i = 1; i <= n; ++i) {
        rects << QRect(left, top, w, s.TwoLines ? h : r.height());
        left += w;
        // The line wraps only after the second field, so fields 3 and up share the lower line.
        if (s.TwoLines && i == 2) {
            left = r.left();
            top += h;
        }
    }
    return rects;
}

QStringList SubFieldTexts(const QString& cellText, int count) {
    // Trimming drops the blank mark of a plain cell; a » or & mark stays at the front of field 1.
    const QString text = cellText.trimmed();
    QStringList fields;
    for (int i = 1; i <= count; ++i) fields << GetField(text, QStringLiteral(";"), i);
    return fields;
}

int Step(const TPlanContext& ctx, TKueart aArt, int aKue, TStep aStep) {
    switch (aStep) {
    case TStep::First: return FirstKuerzel(ctx, aArt);
    // Last is taken as the predecessor of the kind's first index, the same index IsFirst compares
    // against.
    case TStep::Last: return PrevKuerzel(ctx, KueFirst[aArt]);
    case TStep::Prior: {
        const int p = PrevKuerzel(ctx, aKue);
        // At either end the neighbour is free, so Prior and Next return aKue unchanged, which the
        // window treats as no move.
        return IsFreeKuerzel(ctx, p) ? aKue : p;
    }
    case TStep::Next: {
        const int n = NextKuerzel(ctx, aKue);
        return IsFreeKuerzel(ctx, n) ? aKue : n;
    }
    }
    return aKue;
}

bool IsFirst(const TPlanContext& ctx, TKueart aArt, int aKue) { return PrevKuerzel(ctx, aKue) == KueFirst[aArt]; }
bool IsLast(const TPlanContext& ctx, int aKue) { return IsFreeKuerzel(ctx, NextKuerzel(ctx, aKue)); }

QList<int> KindOrder(const TPlanContext& ctx, TKueart aArt) {
    QList<int> order;
    if (aArt >= StoredKueArten) return order;
    // Stops at the first free index, or after KueRecords(aArt) entries at most, so a broken chain
    // cannot loop forever; kinds beyond the stored ones give an empty list.
    for (int i = FirstKuerzel(ctx, aArt); !IsFreeKuerzel(ctx, i) && order.size() < KueRecords(aArt); i = NextKuerzel(ctx, i)) order << i;
    return order;
}

// With MenuRows 20, items 20, 40, 60 and so on return true; with MenuRows 1, every item does.
bool StartsMenuColumn(int k, const TSettings& s) { return k % s.MenuRows == 0; }

int LocateKuerzel(const TPlanContext& ctx, TKueart aArt, const QString& aName) {
    if (aArt >= StoredKueArten) return 0;
    const int exact = FindKuerzel(ctx, aArt, aName);
    // A result other than the kind's first index means the stored name matched as given.
    if (exact != KueFirst[aArt]) return exact;
    // Only the first 10 characters of aName, trimmed, are compared, against every non-free entry
    // between the kind's first and last index.
    const QString wanted = aName.left(10).trimmed();
    for (int i = KueFirst[aArt] + 1; i < KueLast[aArt]; ++i)
        if (!IsFreeKuerzel(ctx, i) && KuerzelName(ctx, i) == wanted) return i;
    return KueFirst[aArt];
}

QStringList CouplingPartners(const TPlanContext& ctx, TKueart aPlanArt, int aCoupling) {
    QStringList names;
    if (KueArtOf(aCoupling) != kop) return names;
    // The coupling record is read into a zeroed buffer of MaxRecSize bytes; the member slots are
    // read from fixed offsets in it.
    std::array<uint8_t, MaxRecSize> data{};
    Kopplung::Load(ctx, data.data(), aCoupling);
    // A teacher plan offers each member's class; class and room plans offer each member's teacher.
    const int field = aPlanArt == leh ? KopMitgliedLayout::Klasse : KopMitgliedLayout::Lehrer;
    for (int m = 0; m < KopplungLayout::MitgliedCount; ++m) {
        const int i = PlanUtils::getI16(data.data() + KopplungLayout::Mitglieder + m * KopMitgliedLayout::Size, field);
        // Slots holding an out-of-range or free index are skipped, so the list can be shorter than
        // MitgliedCount, or empty.
        if (!InIndexRange(i) || IsFreeKuerzel(ctx, i)) continue;
        names << ctx.KueNames[size_t(i)].toString();
    }
    return names;
}

QString CouplingTitle(const TPlanContext& ctx, TKueart aPlanArt, int aCoupling) {
    // An out-of-range coupling index gives a title with no name after the prefix.
    const QString name = InIndexRange(aCoupling) ? ctx.KueNames[size_t(aCoupling)].toString() : QString();
    return (aPlanArt == leh ? QStringLiteral("Kopplungsklassen: ") : QStringLiteral("Kopplungslehrer: ")) + name;
}

// The second partner is returned without a check, so callers pass only cells for which IsCoupling
// is true.
int CouplingOf(const TPlanCell& cell) { return KueArtOf(cell.partner[0]) == kop ? cell.partner[0] : cell.partner[1]; }

QString LongDayName(int i) {
    static const QStringList days{QStringLiteral("Sonntag"),    QStringLiteral("Montag"),  QStringLiteral("Dienstag"),
                                  QStringLiteral("Mittwoch"),   QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                                  QStringLiteral("Samstag"),    QStringLiteral("<<Fehler>>")};
    // The index is clamped, so -1 gives Sonntag and 9 gives the error entry; 1 to 6 are Montag to
    // Samstag.
    return days.value(std::clamp(i, 0, 7));
}

}  // namespace PlanView

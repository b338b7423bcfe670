/*
 * Checks the catalogue layer on files built by the test writer. It covers how the abbreviation
 * index counts, sorts, names and finds entries, including the pseudo-entries. It also checks that
 * teacher assignments and coupling members are packed and sorted, and that a room group over its
 * limit is rejected. The last test clones a version-24 file into a new one. Global indices follow
 * the record numbers, for example class record 1 is 515, coupling 1 is 258 and subject 1 is 772.
 */
#include "PlanFileWriter.h"
#include "PlanTestSupport.h"
#include "uKlasse.h"
#include "uKopplung.h"
#include "uLehrer.h"
#include "uRaumgruppe.h"

using namespace testing_support;
using namespace planwriter;

namespace {
// Follows NextKuerzel from the first index and stops at the first one IsFreeKuerzel accepts.
QList<int> alphabetical(const TPlanContext& context, TKueart k) {
    QList<int> order;
    for (int i = FirstKuerzel(context, k); !IsFreeKuerzel(context, i); i = NextKuerzel(context, i)) order << i;
    return order;
}
}  // namespace

TEST_F(PlanTest, AbbreviationIndexSortsCountsAndNames) {
    Writer w(30);
    w.setKue(Le, 1, "MUE");
    // A name that starts with a dot counts as free.
    w.setKue(Le, 2, ".alt");
    w.setKue(Le, 3, "#12");
    w.setKue(Le, 4, "ABC");
    w.setKue(Le, 5, "   ");        // blank: free, not counted
    w.setKue(Le, 6, "AB");
    w.setKue(Le, 7, "\xc4RZ");     // "ÄRZ" sorts by its byte value behind the ASCII letters
    w.setKue(Ab, 1, "Deutsch");
    w.save(path());
    openCurrent(path());
    // Entries 1, 3, 4, 6 and 7 count; 2 and 5 are free.
    EXPECT_EQ(context.KueCount[leh], 5);
    // The stored "#12" comes back with its first byte changed.
    EXPECT_EQ(context.KueNames[3].bytes(), "X12");
    // Byte order: "AB" (6) < "ABC" (4) < "MUE" (1) < "X12" (3) < 0xC4 "RZ" (7).
    EXPECT_EQ(alphabetical(context, leh), (QList<int>{6, 4, 1, 3, 7}));
    EXPECT_TRUE(IsFreeKuerzel(context, 2));
    EXPECT_TRUE(IsFreeKuerzel(context, 5));
    EXPECT_EQ(NextKuerzel(context, 7), 0);                  // after the last: the none entry
    EXPECT_EQ(PrevKuerzel(context, 0), 7);                  // from the none entry: the last
    EXPECT_EQ(PrevKuerzel(context, 6), 0);
    EXPECT_EQ(LastKuerzel(context, leh), 7);
    EXPECT_EQ(FirstKuerzel(context, kla), KueFirst[kla]);   // an empty kind ends at once
    EXPECT_EQ(context.KueWidth, 7);                        // "Deutsch"
    // A free entry is shown as dots, and quoting it gives an empty quoted name.
    EXPECT_EQ(KuerzelName(context, 2), "...");
    EXPECT_EQ(KuerzelName(context, 7), "ÄRZ");
    EXPECT_EQ(QuotedKuerzelName(context, 2), "''");
    context.KueNames[8] = tKueStr::fromBytes("O'Neil");
    // An inner quote is doubled.
    EXPECT_EQ(QuotedKuerzelName(context, 8), "'O''Neil'");
    EXPECT_EQ(FindKuerzel(context, leh, "ABC"), 4);
    EXPECT_EQ(FindKuerzel(context, leh, "ABCD"), 0);
    EXPECT_EQ(KueArtOfName(context, "Deutsch"), abt);
    EXPECT_EQ(KueArtOfName(context, "nix"), err);
    // Surrounding blanks are ignored by the lookup.
    EXPECT_TRUE(KuerzelExists(context, leh, " MUE "));
    EXPECT_FALSE(KuerzelExists(context, kla, "MUE"));
    // Kinds, markers and the pseudo-entries.
    EXPECT_EQ(KueArtOf(513), kop);
    EXPECT_EQ(KueArtOf(1329), num0);
    EXPECT_TRUE(IsBlockKuerzel(context, 256));
    EXPECT_FALSE(IsFreeKuerzel(context, 1331));
    EXPECT_FALSE(IsFreeKuerzel(context, -1));
    // Pseudo-entries keep a 10-byte short form while KuerzelName gives the long form.
    EXPECT_EQ(context.KueNames[1329].len, 10);
    EXPECT_EQ(context.KueNames[1329].bytes().left(6), "Ber.  ");
    EXPECT_EQ(context.KueNames[1330].bytes(), "frei  ....");
    EXPECT_EQ(KuerzelName(context, 1329), "Bereitschaft");
    EXPECT_EQ(KuerzelName(context, 1333), "Merker_2");
    EXPECT_EQ(context.KueNames[1333].bytes(), "M2");
    EXPECT_TRUE(IsMarkerIndex(1336));
    EXPECT_FALSE(IsMarkerIndex(1331));
}

namespace {
// A teacher record with assignments (class or coupling, subject, hours) at the given positions.
QByteArray teacherWith(const TPlanContext& context, const std::vector<std::tuple<int, int, int, int>>& entries) {
    QByteArray r(LehrerLayout::Size, '\0');
    auto* p = reinterpret_cast<uint8_t*>(r.data());
    // NewRecord fills the defaults first, so positions not listed keep them; pos is 1-based.
    Lehrer::NewRecord(context, p, 3);
    for (auto [pos, klass, subject, hours] : entries) {
        uint8_t* e = p + LehrerLayout::Deputat + (pos - 1) * DeputatLayout::Size;
        put16(e, DeputatLayout::Klasse, klass);
        put16(e, DeputatLayout::Fach, subject);
        e[DeputatLayout::Stunden] = uint8_t(hours);
    }
    return r;
}
int classAt(const QByteArray& r, int pos) {
    return get16(reinterpret_cast<const uint8_t*>(r.constData()) + LehrerLayout::Deputat + (pos - 1) * DeputatLayout::Size, 0);
}
}  // namespace

TEST_F(PlanTest, TeacherAssignmentsArePackedAndSorted) {
    Writer w(30);
    w.setKue(Kl, 1, "7A"); w.setKue(Kl, 2, "5B"); w.setKue(Ko, 1, "REL");
    w.setKue(Fa, 1, "M"); w.setKue(Fa, 2, "D");
    const QByteArray rec = teacherWith(context, {{3, 515, 772, 4}, {7, 258, 773, 2}, {9, 516, 773, 3}});
    memcpy(w.data(Le, 3), rec.constData(), size_t(rec.size()));
    w.save(path());
    openCurrent(path());
    QByteArray t(LehrerLayout::Size, '\0');
    auto* p = reinterpret_cast<uint8_t*>(t.data());

    Lehrer::Load(context, p, 3);  // without sorting: packed in their order, defaults behind
    // Positions 3, 7 and 9 move to 1, 2 and 3; position 4 keeps the default class 514.
    EXPECT_EQ((QList<int>{classAt(t, 1), classAt(t, 2), classAt(t, 3), classAt(t, 4)}), (QList<int>{515, 258, 516, 514}));
    // Position 2 holds coupling 258, so its flag is 1; default entries have 0.
    EXPECT_EQ(p[LehrerLayout::Deputat + 35 * DeputatLayout::Size + DeputatLayout::IstKopplung], 0);
    EXPECT_EQ(p[LehrerLayout::Deputat + 1 * DeputatLayout::Size + DeputatLayout::IstKopplung], 1);

    // With subject sorting the classes still come before the coupling; among them 516 with "D"
    // leads 515 with "M".
    struct { bool koppFirst, fachSort; QList<int> order; } cases[] = {
        {false, false, {516, 515, 258}},  // classes first, "5B" before "7A"
        {true, false, {258, 516, 515}},   // couplings first
        {false, true, {516, 515, 258}},   // by subject: "D" (773) before "M" (772)
    };
    for (const auto& c : cases) {
        context.Options().SortDepu = true;
        context.Options().KoppFirst = c.koppFirst;
        context.Options().FachSort = c.fachSort;
        Lehrer::Load(context, p, 3);
        EXPECT_EQ((QList<int>{classAt(t, 1), classAt(t, 2), classAt(t, 3)}), c.order) << c.koppFirst << c.fachSort;
    }
    // 300 is not a teacher index.
    EXPECT_THROW(Lehrer::Load(context, p, 300), EAssertionFailed);
    // What the user reads: the text, then where it was found.
    EXPECT_TRUE(testing_support::ThrownMessage<EAssertionFailed>([&] { Klasse::Load(context, p, 3); })
                    .startsWith("Klasse Load: Unzulässiges Kürzel! (Stundenplan\\Common\\uKlasse, Zeile "));
}

// Member 1 has only a teacher, member 2 only a class. After loading, classes and teachers are each
// packed to the front, so member 1 gets class 515 and teacher 1, and member 2 gets the default
// class 514.
TEST_F(PlanTest, CouplingClassesAndTeachersArePackedIndependently) {
    Writer w(30);
    w.setKue(Kl, 1, "5A");
    w.setKue(Le, 1, "MUE");
    uint8_t* r = w.data(Ko, 1);
    Kopplung::NewRecord(context, r, 258);
    uint8_t* m1 = r + KopplungLayout::Mitglieder;
    uint8_t* m2 = m1 + KopMitgliedLayout::Size;
    put16(m1, KopMitgliedLayout::Lehrer, 1);     // member 1: teacher, no class
    put16(m2, KopMitgliedLayout::Klasse, 515);   // member 2: class, no teacher
    w.save(path());
    openCurrent(path());
    uint8_t k[KopplungLayout::Size];
    Kopplung::Load(context, k, 258);
    m1 = k + KopplungLayout::Mitglieder;
    m2 = m1 + KopMitgliedLayout::Size;
    EXPECT_EQ(get16(m1, KopMitgliedLayout::Klasse), 515);
    EXPECT_EQ(get16(m1, KopMitgliedLayout::Lehrer), 1);
    EXPECT_EQ(get16(m2, KopMitgliedLayout::Klasse), 514);
    EXPECT_EQ(get16(m2, KopMitgliedLayout::Lehrer), 0);
    EXPECT_EQ(CouplingClassCount(context, k), 1);
}

TEST_F(PlanTest, RoomGroupWithTooManyRoomsRaises) {
    Writer w(30);
    // Room record 2 (index 1309) holds 21 at offset 27, record 3 (index 1310) holds 20: 20 loads,
    // 21 raises with the value in its text.
    put16(w.data(Rq, 2), 27, 21);
    put16(w.data(Rq, 3), 27, 20);
    w.save(path());
    openCurrent(path());
    uint8_t g[RaumgruppeLayout::Size];
    EXPECT_NO_THROW(Raumgruppe::Load(context, g, 1310));
    try { Raumgruppe::Load(context, g, 1309); FAIL(); } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Text(), "Bereichsüberschreitung 21");
    }
}

TEST_F(PlanTest, ClonePlanCopiesCataloguesAndPlansIntoANewFile) {
    Writer w(24);
    w.setKue(Le, 1, "MUE");
    w.setKue(Kl, 1, "5A");
    uint8_t* t = w.data(Le, 1);
    put16(t, 4, 1);
    // Version 24 keeps "surname, first name" in one field; the copy has the part behind the comma
    // as Vorname.
    putStr(t, 8, "Schmidt, Eva");
    uint8_t* plan = w.plan(Le, 1);
    put16(plan, 4, 1);
    plan[78] = 3;  // day 1, period 3
    put16(plan, 79, 515);
    w.save(path());
    TWplFile* src = openCurrent(path());
    const QString copy = path() + ".neu";
    {
        TWplFile dest(context, copy, 2);
        ASSERT_EQ(dest.Status(), 0);
        src->ClonePlan(dest);
    }
    context.SetFile(nullptr);
    TWplFile* f = openCurrent(copy);
    // The copy is written in version 30 whatever the source version.
    ASSERT_EQ(f->FileVersion(), 30);
    EXPECT_EQ(FindKuerzel(context, leh, "MUE"), 1);
    uint8_t rec[LehrerLayout::Size];
    Lehrer::Load(context, rec, 1);
    EXPECT_EQ(getStr(rec, LehrerLayout::Vorname), "Eva");
    TStdPlan p;
    f->GetPlanVar(leh, 1, p, 1);
    EXPECT_EQ(p.cell(3, 1).partner[0], 515);
    EXPECT_EQ(p.cell(3, 1).partner[3], 0);
}

/*
 * Exercises the plan file layer, TWplFile, bound to a TPlanContext. It checks the byte layout of a
 * new file, the abbreviation tables, plan variants per kind and record, the layouts of older file
 * versions, refusal of damaged files, and failed writes. The fixture supplies context, the
 * messages list that the context's reports land in, path(), setClock and openCurrent. planwriter's
 * Writer builds files of a chosen version byte by byte, so reads can be checked against known
 * bytes. Constructing TWplFile with 2 makes a new file and with 1 opens one; changes reach the
 * disk when the file is closed or destroyed.
 */
#include "SysErrors.h"
#include "FileSizeLimit.h"
#include "PlanFileIO.h"
#include "PlanFileWriter.h"
#include "PlanTestSupport.h"
#include "uStdPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;
using namespace planwriter;

namespace {
// Returns a byte pointer into a loaded file at off, so get16 and get32 can read header and record
// fields in place.
const uint8_t* raw(const QByteArray& b, int off = 0) { return reinterpret_cast<const uint8_t*>(b.constData()) + off; }
}  // namespace

TEST_F(PlanTest, NewFileIsByteExactToTheFileMap) {
    { TWplFile f(context, path(), 2); ASSERT_EQ(f.Status(), 0); EXPECT_EQ(f.FileVersion(), 30); }
    const QByteArray b = readFile(path());
    // Each of the two trailing lists is a 4-byte length of 15 followed by "Nicht geladen\r\n" (13
    // letters plus CRLF). That makes the file 2,951,675 + 2 × 19 = 2,951,713 bytes long.
    const QByteArray list = QByteArray("\x0f\0\0\0", 4) + "Nicht geladen\r\n";
    ASSERT_EQ(b.size(), 2951675 + 2 * list.size());
    EXPECT_EQ(b.mid(2951675), list + list);
    EXPECT_EQ(b.mid(0, 2), QByteArray("\x1a\0", 2));
    EXPECT_EQ(b.mid(127, 7), QByteArray("KV1115\0", 7));
    struct { int off, size; int64_t value; } fields[] = {
        {32, 1, 128}, {33, 2, 256}, {134, 2, 573}, {136, 2, 768}, {138, 2, 257}, {140, 1, 11},
        {141, 2, 907}, {143, 2, 414}, {145, 2, 582}, {147, 2, 69}, {149, 2, 3144}, {151, 2, 3144}, {153, 2, 3144},
        {155, 4, 768}, {159, 4, 3595}, {163, 4, 6422}, {167, 4, 9249}, {171, 4, 12076}, {175, 4, 14903},
        {179, 4, 15145}, {183, 4, 15387}, {187, 4, 248486}, {191, 4, 398060}, {195, 4, 504458},
        {199, 4, 525331}, {203, 4, 1333339}, {207, 4, 2141347}, {211, 2, 42}, {213, 2, 31}, {215, 4, 513943},
        {219, 4, 505976}, {223, 2, 27}, {225, 4, 524737}, {229, 1, 2}, {230, 1, 120}, {231, 1, 1},
        {232, 1, 10}, {233, 1, 10}};
    for (const auto& f : fields) {
        // Fields of width 1 and 2 are read unsigned; fields of width 4 are taken as get32 returns
        // them.
        const int64_t v = f.size == 1 ? raw(b)[f.off] : f.size == 2 ? uint16_t(get16(raw(b), f.off)) : get32(raw(b), f.off);
        EXPECT_EQ(v, f.value) << "header offset " << f.off;
    }
    // Created: 05.03.2015 14:07:08 as DOS date.
    EXPECT_EQ(uint32_t(get32(raw(b), 35)), (uint32_t((35 << 9) | (3 << 5) | 5) << 16) | ((14 << 11) | (7 << 5) | 4));
    // Abbreviations: ten dots, the end markers ten dashes.
    EXPECT_EQ(b.mid(768, 11), QByteArray("\x0a..........", 11));
    // Record 256 of the first table is its end marker, so that table has 257 records. The table at
    // 14903 ends at record 21.
    EXPECT_EQ(b.mid(768 + 256 * 11, 11), QByteArray("\x0a----------", 11));
    EXPECT_EQ(b.mid(14903 + 21 * 11, 11), QByteArray("\x0a----------", 11));
    // A new room record: global index, name empty, 99 at offset 27.
    const uint8_t* room = raw(b, 505976 + 5 * 31);
    EXPECT_EQ(get16(room, 4), 1033);
    EXPECT_EQ(get16(room, 27), 99);
    // School data: number 0, two sections, year and section from the date (March: section 2 of the previous year).
    EXPECT_EQ(get32(raw(b), 2949355), 0);
    EXPECT_EQ(get32(raw(b), 2949355 + 4), 2014);
    EXPECT_EQ(get32(raw(b), 2949355 + 8), 2);
    EXPECT_EQ(get32(raw(b), 2949355 + 12), 2);
    // The plan tables read as zero bytes.
    EXPECT_EQ(b.mid(525331, 3144 * 3), QByteArray(3144 * 3, '\0'));
}

TEST_F(PlanTest, NewFileReadsBackEmpty) {
    { TWplFile f(context, path(), 2); }
    TWplFile* f = openCurrent(path());
    ASSERT_EQ(f->Status(), 0);
    for (int k = 0; k < StoredKueArten; ++k) {
        const TKueart art = TKueart(k);
        const int last = KueRecords(art) - 1;
        for (int n = 0; n <= last; ++n)
            ASSERT_EQ(f->ReadKuerzel(art, int16_t(n)).bytes(), QByteArray(10, n == last ? '-' : '.')) << k << "/" << n;
        EXPECT_EQ(context.KueCount[size_t(k)], 0);
        EXPECT_TRUE(IsFreeKuerzel(context, FirstKuerzel(context, art)));
    }
    TStdPlan plan;
    for (TKueart art : {leh, kla, rau})
        for (int n = 0; n < 257; ++n)
            for (int v = 1; v <= 2; ++v) {
                // Cells are filled with nonzero values first, so a read that skipped a cell would
                // leave them in place and fail the checks below.
                plan.Plan.fill(TPlanCell{7, 1, 1, {9, 9, 9, 9}});
                // An empty plan yields 0 entries but still clears every cell.
                ASSERT_EQ(f->GetPlanVar(art, n, plan, v), 0);
                for (const TPlanCell& c : plan.Plan) {
                    ASSERT_EQ(c.blocked, 0);
                    ASSERT_EQ(c.marked, 0);
                    ASSERT_TRUE(IsFreeKuerzel(context, c.partner[0]));
                }
            }
    EXPECT_EQ(f->Kursarten().Strings(), QStringList{"Nicht geladen"});
    EXPECT_EQ(f->GetFileDate(), "23. Nov. 2015");
    EXPECT_EQ(f->GetCreateTime(), "05.03. 2015 um 14:07:08 Uhr");
    // Reading a fresh file reports nothing.
    EXPECT_TRUE(messages.isEmpty());
}

// Two holders of the layer (a window and a command, say) never see each other's
// file, index, settings or messages.
TEST_F(PlanTest, ContextsKeepTheirOwnFileIndexSettingsAndMessages) {
    {
        TWplFile f(context, path(), 2);
        f.WriteKuerzel(leh, 1, tKueStr::fromBytes("MUE"));
    }
    openCurrent(path());
    ASSERT_EQ(KuerzelName(context, FirstKuerzel(context, leh)), "MUE");
    {
        TPlanContext other;
        QStringList otherMessages;
        // The other context collects its own messages. One message here and none in the fixture's
        // list shows that reports stay apart.
        other.OnMessage = [&](const QString& text) { otherMessages << text; };
        // The other context has not loaded any names, so its index shows the record as free even
        // though the file holds "MUE".
        EXPECT_TRUE(IsFreeKuerzel(other, FirstKuerzel(other, leh)));
        EXPECT_EQ(other.Options().TageProWoche, 5);
        other.Options().TageProWoche = 3;
        // The other context opens the same path with 3 under its own settings, which now have 3
        // days.
        other.SetFile(std::make_unique<TWplFile>(other, path(), 3));
        TStdPlan plan;
        other.File()->GetPlanVar(leh, 1, plan, 3);  // no such variant
        EXPECT_EQ(otherMessages.size(), 1);
        EXPECT_EQ(&other.File()->Context(), &other);
    }
    // After the other context is gone, the fixture's file is still bound to the fixture's context.
    EXPECT_EQ(&context.File()->Context(), &context);
    EXPECT_EQ(KuerzelName(context, FirstKuerzel(context, leh)), "MUE");
    EXPECT_EQ(context.Options().TageProWoche, 5);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(PlanTest, WeekCounterCountsCalendarWeeksOfOpening) {
    { TWplFile f(context, path(), 2); }
    // Reads header byte 231, which counts the calendar weeks in which the file was opened.
    auto aktWeek = [&] { return uint8_t(readFile(path())[231]); };
    EXPECT_EQ(aktWeek(), 1);
    { TWplFile f(context, path(), 1); EXPECT_EQ(context.CurrentWeek, 10); }
    { TWplFile f(context, path(), 1); }
    EXPECT_EQ(aktWeek(), 1);  // created and opened twice in the same week
    // 12 March is in week 11. The first open that week raises the counter to 2 and the second adds
    // nothing; byte 232 records week 11.
    setClock(QDateTime(QDate(2015, 3, 12), QTime(8, 0)));
    { TWplFile f(context, path(), 1); }
    { TWplFile f(context, path(), 1); }
    EXPECT_EQ(aktWeek(), 2);
    EXPECT_EQ(uint8_t(readFile(path())[232]), 11);
}

TEST_F(PlanTest, AbbreviationsAreNormalisedOnWriteAndRead) {
    { TWplFile f(context, path(), 2); }
    TWplFile f(context, path(), 1);
    // A leading dot writes a free record (all dots) and a leading dash an end marker (all dashes).
    // Surrounding blanks are trimmed, and ten characters are kept whole.
    struct { const char* written; QByteArray read; } cases[] = {
        {".abc", QByteArray(10, '.')}, {"-x", QByteArray(10, '-')}, {"  MUE ", "MUE"}, {"ABCDEFGHIJ", "ABCDEFGHIJ"}};
    int n = 1;
    for (const auto& c : cases) {
        f.WriteKuerzel(leh, int16_t(n), tKueStr::fromBytes(c.written));
        EXPECT_EQ(f.ReadKuerzel(leh, int16_t(n)).bytes(), c.read) << c.written;
        ++n;
    }
    // Stored padded with blanks up to the widest name: "MUE" and seven blanks.
    EXPECT_EQ(readFile(path()).mid(768 + 3 * 11, 11), QByteArray("\x0aMUE       ", 11));
    // A stored name with blanks on both sides reads trimmed.
    { QFile w(path()); ASSERT_TRUE(w.open(QIODevice::ReadWrite)); w.seek(768 + 9 * 11); w.write(QByteArray("\x06  AB  ", 7)); }
    EXPECT_EQ(f.ReadKuerzel(leh, 9).bytes(), "AB");
    // The whole table, read in one piece, gives every record as the single reads do.
    { QFile w(path()); ASSERT_TRUE(w.open(QIODevice::ReadWrite)); w.seek(768 + 10 * 11); w.write(QByteArray("\x0c\x01" "AB\x1f      ", 11)); }
    // The table read returns KueRecords(leh) entries, which are compared one by one with the
    // single reads.
    const std::vector<tKueStr> table = f.ReadKuerzelTable(leh);
    ASSERT_EQ(int(table.size()), KueRecords(leh));
    for (int i = 0; i < KueRecords(leh); ++i) EXPECT_EQ(table[size_t(i)].bytes(), f.ReadKuerzel(leh, int16_t(i)).bytes()) << i;
    EXPECT_EQ(table[10].bytes(), "AB");
    EXPECT_EQ(table[0].bytes(), QByteArray(10, '.'));
    EXPECT_EQ(table.back().bytes(), QByteArray(10, '-'));
}

TEST_F(PlanTest, PlanVariantsAreStoredIndependently) {
    { TWplFile f(context, path(), 2); }
    TWplFile* f = openCurrent(path());
    f->WriteKuerzel(kla, 3, tKueStr::fromBytes("5A"));
    f->WriteKuerzel(leh, 4, tKueStr::fromBytes("MUE"));
    // The names just written are loaded into the context before plans that refer to them are
    // stored.
    LoadAllKuerzel(context);
    TStdPlan plan;
    ASSERT_EQ(f->GetPlanVar(kla, 3, plan, 1), 0);
    plan.Kuerzel = 517;
    // As the checks below show, a cell's second field is the mark, the third the block flag, and
    // then come the four partners.
    plan.cell(2, 3) = TPlanCell{0, 1, 0, {4, 775, 1030, 0}};
    plan.cell(1, 1).blocked = 1;
    // PutPlanVar returns 3144, the plan record size that the new file's header holds at 149 to
    // 153.
    ASSERT_EQ(f->PutPlanVar(kla, 3, plan, 1), 3144);
    TStdPlan second = plan;
    // The second variant is cleared by copying the first cell into every cell, and then one cell
    // is changed.
    second.Plan.fill(plan.Plan[0]);
    second.cell(1, 1) = TPlanCell{0, 0, 0, {4, 780, 1030, 0}};
    second.cell(1, 1).blocked = 0;
    // Only bit 0 is set, so variant 2 applies in week 1 alone.
    second.Woche = 0b1;
    ASSERT_EQ(f->PutPlanVar(kla, 3, second, 2), 3144);

    TStdPlan back;
    // The count is 5 × 8 = 40 because the default settings have 5 days and 8 periods. cell takes
    // the period first and the day second.
    EXPECT_EQ(f->GetPlanVar(kla, 3, back, 1), 40);  // 5 days x 8 periods written
    EXPECT_EQ(back.Kuerzel, 517);
    EXPECT_EQ(back.cell(2, 3).partner, (std::array<int16_t, 4>{4, 775, 1030, 0}));
    EXPECT_EQ(back.cell(2, 3).marked, 1);
    EXPECT_EQ(back.cell(1, 1).blocked, 1);
    EXPECT_EQ(back.cell(9, 1).partner[0], 0);  // beyond the periods of the settings: empty
    f->GetPlanVar(kla, 3, back, 2);
    EXPECT_EQ(back.cell(1, 1).partner[1], 780);

    // Auto choice in week 1: variant 2 exactly when bit 0 of the week set is set.
    setClock(QDateTime(QDate(2015, 1, 2), QTime(8, 0)));
    context.CurrentWeek = 1;
    context.CurrentVariant = 1;
    // With true, GetPlan picks the variant from variant 2's week set and also updates
    // context.CurrentVariant.
    f->GetPlan(kla, 3, &back, true);
    EXPECT_EQ(context.CurrentVariant, 2);
    EXPECT_EQ(back.PlanVariante, 2);
    EXPECT_EQ(back.cell(1, 1).partner[1], 780);
    // Only bit 1 is now set (week 2), so week 1 falls back to variant 1, whose cell(1, 1) is
    // blocked.
    second.Woche = 0b10;
    f->PutPlanVar(kla, 3, second, 2);
    f->GetPlan(kla, 3, &back, true);
    EXPECT_EQ(back.PlanVariante, 1);
    EXPECT_EQ(back.cell(1, 1).blocked, 1);
}

TEST_F(PlanTest, CurrentLayoutSlotsOutsideTheGridChangeNoCell) {
    Writer w(30);
    uint8_t* rec = w.plan(Le, 2);
    // Offset 8 of a plan record in this layout holds the plan's abbreviation number, which is
    // checked as such at 392.
    put16(rec, 8, 2);
    // A slot is (day − 1) × 20 + period, so 21 is day 2 period 1 and 1 is day 1 period 1. Slot 0
    // marks no entry, and 121 and 255 lie beyond the grid.
    const int entries[][2] = {{0, 1}, {121, 1}, {255, 1}, {21, 5}, {1, 6}};  // slot, class record number
    for (int e = 0; e < 5; ++e) {
        // Entries are 13 bytes starting at offset 20. The class is stored at entry offset 5 as 514
        // plus its record number.
        uint8_t* entry = rec + 20 + e * 13;
        entry[0] = uint8_t(entries[e][0]);
        put16(entry, 1 + 4, 514 + entries[e][1]);
    }
    w.save(path());
    TWplFile f(context, path(), 1);
    ASSERT_EQ(f.Status(), 0);
    TStdPlan plan;
    // The four entries with a nonzero slot are counted, even though two of them change no cell.
    EXPECT_EQ(f.GetPlanVar(leh, 2, plan, 1), 4);  // every entry with a slot counts
    EXPECT_EQ(plan.cell(1, 2).partner[0], 519);   // slot 21: period 1 of day 2
    EXPECT_EQ(plan.cell(1, 1).partner[0], 520);
    int occupied = 0;
    // Untouched cells of this plan read 514 in partner[0], so counting other values counts the
    // cells that entries filled.
    for (const TPlanCell& c : plan.Plan) occupied += c.partner[0] != 514;
    EXPECT_EQ(occupied, 2);
}

TEST_F(PlanTest, PlanLayoutFollowsTheFileVersion) {
    // Each version gets a fresh file, which is removed at the end of the pass.
    for (int version : {24, 22, 23, 21}) {
        SCOPED_TRACE(version);
        Writer w(version);
        w.setKue(Kl, 7, "7B");
        w.setKue(Le, 1, "ABC");
        w.save(path());
        TWplFile* f = openCurrent(path());
        ASSERT_EQ(f->Status(), 0);
        // The name is set in the context directly, because loading would replace the "_".
        context.KueNames[2] = tKueStr::fromBytes("_BLOCK");  // loading would turn the "_" into "X"
        TStdPlan plan;
        f->GetPlanVar(kla, 7, plan, 1);
        plan.Kuerzel = 521;
        plan.cell(3, 2) = TPlanCell{0, 1, 0, {1, 780, 1040, 0}};   // marked lesson
        plan.cell(4, 2) = TPlanCell{0, 0, 1, {0, 771, 1028, 0}};   // blocked
        plan.cell(5, 2) = TPlanCell{0, 0, 0, {2, 771, 1028, 0}};   // block-marker teacher
        f->PutPlanVar(kla, 7, plan, 2);
        const QByteArray b = readFile(path());
        // The record sits at the version's class plan offset plus 7 times its record size, both
        // taken from the Writer.
        const uint8_t* rec = raw(b, w.planOffset(Kl) + 7 * w.planSize());
        if (w.oldPlans()) {
            EXPECT_EQ(get16(rec, 4), 521);
            const uint8_t* sperr = rec + 14 + 32;
            // The bit index is (day − 1) × 20 + period: day 2 period 4 gives 24, which is byte 3,
            // bit 0.
            EXPECT_TRUE(sperr[24 / 8] & (1 << (24 % 8)));  // day 2 period 4
            EXPECT_TRUE(sperr[25 / 8] & (1 << (25 % 8)));  // day 2 period 5
            // Here the second variant's entries start 840 bytes after offset 78, and each entry is
            // 7 bytes. The expected slot byte is 23 (day 2 period 3) plus 128 for the mark.
            const uint8_t* e = rec + 78 + 840;
            EXPECT_EQ(e[0], 23 + 128);
            EXPECT_EQ(get16(e, 1), 1);
            EXPECT_EQ(get16(e, 3), 780);
            EXPECT_EQ(e[7], 0);  // only occupied cells are stored
        } else {
            EXPECT_EQ(get16(rec, 8), 521);
            // In the newer layout entries are 13 bytes from offset 20, and the second variant
            // starts 1560 bytes further on.
            const uint8_t* e = rec + 20 + 1560 + 1 * 13;  // period 1 day 2
            EXPECT_EQ(e[0], 21);
        }
        TStdPlan back;
        f->GetPlanVar(kla, 7, back, 2);
        EXPECT_EQ(back.cell(3, 2).partner, (std::array<int16_t, 4>{1, 780, 1040, 0}));
        EXPECT_EQ(back.cell(3, 2).marked, 1);
        EXPECT_EQ(back.cell(4, 2).blocked, 1);
        // The older layout stores the block-marker teacher as a block bit, so the cell reads back
        // as blocked. The newer layout keeps it as a lesson.
        EXPECT_EQ(back.cell(5, 2).blocked, w.oldPlans() ? 1 : 0);
        // The file is dropped from the context before it is removed, so the next version starts
        // with a fresh file.
        context.SetFile(nullptr);
        QFile::remove(path());
    }
}

TEST_F(PlanTest, OlderLayoutIgnoresSlotsOutsideTheGrid) {
    Writer w(24);
    uint8_t* rec = w.plan(Ra, 1);
    // The top bit of the slot byte is the mark. 128 gives slot 0 and 255 gives slot 127, which
    // together with 127 lie outside the grid; only 5 lands, at day 1 period 5.
    const int slotValues[] = {128, 128 + 127, 127, 5};
    for (int e = 0; e < 4; ++e) {
        rec[78 + e * 7] = uint8_t(slotValues[e]);
        put16(rec, 78 + e * 7 + 1, 3);
    }
    w.save(path());
    TWplFile f(context, path(), 1);
    TStdPlan plan;
    // All four entries are counted, though only one fills a cell.
    EXPECT_EQ(f.GetPlanVar(rau, 1, plan, 1), 4);
    int occupied = 0;
    for (const TPlanCell& c : plan.Plan) occupied += c.partner[0] == 3;
    EXPECT_EQ(occupied, 1);
    EXPECT_EQ(plan.cell(5, 1).partner[0], 3);
    // More than 60 entries per variant in this layout is refused with a message.
    w.setHeaderByte(230, 61);
    w.save(path());
    TWplFile g(context, path(), 1);
    EXPECT_EQ(g.GetPlanVar(rau, 1, plan, 1), 1758);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.last().startsWith("Die Plandatei " + path() + " kann nicht vollständig gelesen werden: Zu viele Unterrichtseinheiten!"))
        << messages.last().toStdString();
}

TEST_F(PlanTest, WrongKindsAndNumbersAreRefused) {
    { TWplFile f(context, path(), 2); }
    TWplFile f(context, path(), 1);
    TStdPlan plan;
    // The thrown message names the bad number and the source unit.
    EXPECT_TRUE(testing_support::ThrownMessage<EAssertionFailed>([&] { f.GetPlan(leh, -3, &plan, false); })
                    .startsWith("Fehlerhaftes Kürzel: -3 (Stundenplan\\Common\\uPlandatei, Zeile "));
    // Plans of kinds fac and kop are refused with an assertion.
    EXPECT_THROW(f.GetPlanVar(fac, 1, plan, 1), EAssertionFailed);
    EXPECT_THROW(f.PutPlanVar(kop, 1, plan, 1), EAssertionFailed);
    uint8_t buf[MaxRecSize];
    // A negative record number reads 0 bytes instead of throwing.
    EXPECT_EQ(f.ReadData(leh, -1, buf), 0);
    // A snapshot taken to show at the end that the refused calls wrote nothing.
    const QByteArray before = readFile(path());
    // A record outside its table is refused before anything is written.
    EXPECT_TRUE(testing_support::ThrownMessage<EAssertionFailed>([&] { f.PutPlanVar(leh, 300, plan, 1); }).startsWith("Fehlerhaftes Kürzel: 300 ("));
    // The department table has records 0 to 21, so 22 is refused.
    EXPECT_THROW(f.WriteData(abt, 22, buf), EAssertionFailed);  // one past the department table
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(readFile(path()), before);
}

TEST_F(PlanTest, RoomFieldAt29ReadsAsZeroBeforeVersion30) {
    for (int version : {29, 30}) {
        Writer w(version);
        put16(w.data(Ra, 4), 29, 77);
        w.save(path());
        TWplFile f(context, path(), 1);
        uint8_t buf[MaxRecSize] = {};
        EXPECT_EQ(f.ReadData(rau, 4, buf), 31);
        // Files before version 30 read this field as 0, even though the bytes hold 77.
        EXPECT_EQ(get16(buf, 29), version == 30 ? 77 : 0);
    }
}

TEST_F(PlanTest, FileWithoutSchoolNumberKeepsItsSchoolDataAndLists) {
    Writer w(30);
    uint8_t* sd = w.at(2949355);
    put32(sd, 4, 2011);
    putStr(sd, 16, "Eigene Schule");
    w.save(path());
    context.Options().SchuleBez1 = "Aus den Einstellungen";
    // With school number "0" in the options, Schuldaten shows the name from the options. On
    // closing, the file keeps its own school data bytes and lists.
    context.Options().Schulnummer = "0";
    {
        TWplFile f(context, path(), 1);
        ASSERT_EQ(f.Status(), 0);
        EXPECT_EQ(f.Schuldaten().SchulBez1, "Aus den Einstellungen");
        EXPECT_EQ(f.Kursarten().Strings(), QStringList{"Nicht geladen"});
    }
    const QByteArray b = readFile(path());
    EXPECT_EQ(getStr(raw(b), 2949355 + 16), "Eigene Schule");
    // Everything from 2949355 + 2320 to the end must equal the Writer's bytes.
    EXPECT_EQ(b.mid(2949355 + 2320), w.bytes().mid(2949355 + 2320));
}

TEST_F(PlanTest, SchoolDataAndListsOfTheFileAreTakenAndWrittenBack) {
    Writer w(27);
    uint8_t* sd = w.at(2949355);
    put32(sd, 0, 123456);
    put32(sd, 4, 2014);
    put32(sd, 8, 1);
    put32(sd, 12, 2);
    putStr(sd, 16 + 4 * 256, "12345");
    putStr(sd, 16 + 5 * 256, "Bad Homburg");
    // Keeps the fixed part of the Writer's file and appends the test's own two lists.
    QByteArray b = w.bytes().left(2951675);
    // The first list has 10 bytes, "GK\r\nLK\r\n\r\n", giving GK, LK and an empty line. The second
    // has 5 bytes, "BI\r\nX", whose last line has no CRLF.
    b += QByteArray("\x0a\0\0\0", 4) + "GK\r\nLK\r\n\r\n" + QByteArray("\x05\0\0\0", 4) + "BI\r\nX";
    writeFile(path(), b);
    {
        TWplFile f(context, path(), 1);
        // The empty line sorts first.
        EXPECT_EQ(f.Kursarten().Strings(), (QStringList{"", "GK", "LK"}));
        EXPECT_EQ(f.FachStatkue().Strings(), (QStringList{"BI", "X"}));
        EXPECT_EQ(context.Options().Schulnummer, "123456");
        // Postal code and place are two 256-byte strings at 16 + 4 × 256 and 16 + 5 × 256, joined
        // with a blank. The next line shows the place is split back out.
        EXPECT_EQ(context.Options().SchulePlzOrt, "12345 Bad Homburg");
        EXPECT_EQ(context.Options().OptionsToSchuldaten().Ort, "Bad Homburg");
        f.FachStatkue().Add("AB");
    }
    const QByteArray after = readFile(path());
    // Lists are written back sorted, with CRLF after each line. The first is "\r\nGK\r\nLK\r\n",
    // still 10 bytes. The second, with "AB" added, is "AB\r\nBI\r\nX\r\n", 11 bytes (0x0b).
    EXPECT_EQ(after.mid(2951675, 4 + 10 + 4 + 12), QByteArray("\x0a\0\0\0", 4) + "\r\nGK\r\nLK\r\n" + QByteArray("\x0b\0\0\0", 4) + "AB\r\nBI\r\nX\r\n");
    EXPECT_EQ(get32(raw(after), 2949355), 123456);
}

TEST_F(PlanTest, DamagedFilesAreRefusedAndLeftAlone) {
    Writer good(30);
    struct Case { const char* name; QByteArray bytes; };
    std::vector<Case> cases;
    cases.push_back({"short", good.bytes().left(700)});
    cases.push_back({"truncated", good.bytes().left(2000000)});
    QByteArray random(5000, '\0');
    // Fixed bytes, (i × 7919 + 13) modulo 251, so every run checks the same content.
    for (int i = 0; i < random.size(); ++i) random[i] = char((i * 7919 + 13) % 251);
    cases.push_back({"random", random});
    // Copies the good file and overwrites one 2- or 4-byte field at off with v.
    auto patched = [&](int off, int32_t v, int size) {
        QByteArray b = good.bytes();
        if (size == 4) put32(reinterpret_cast<uint8_t*>(b.data()), off, v);
        else put16(reinterpret_cast<uint8_t*>(b.data()), off, v);
        return b;
    };
    cases.push_back({"plan offset outside", patched(207, 2949000, 4)});
    cases.push_back({"negative offset", patched(155, -5000, 4)});
    cases.push_back({"record size too big", patched(141, 60000, 2)});
    cases.push_back({"abbreviation size", patched(140, 200, 2)});
    cases.push_back({"unknown signature", patched(127, 0x3939, 2)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.bytes);
        {
            TWplFile f(context, path(), 1);
            // Every damaged case gives status 1 and UnknownVersion, and the check after the block
            // shows the bytes were left unchanged.
            EXPECT_EQ(f.Status(), 1);
            EXPECT_EQ(f.OpenError(), TWplFile::TOpenError::UnknownVersion);
            EXPECT_EQ(f.ErrorText(), "Konnte den Plan nicht laden (Unbekannte Dateiversion)");
        }
        EXPECT_EQ(readFile(path()), c.bytes);
    }
    // A known signature of a version too old to open.
    QByteArray old = good.bytes();
    // A known older signature gives OldVersion, and the text names version 18 and the readable
    // range 19 to 30.
    memcpy(old.data() + 127, "kv0898", 6);
    writeFile(path(), old);
    {
        TWplFile f(context, path(), 1);
        EXPECT_EQ(f.Status(), 1);
        EXPECT_EQ(f.OpenError(), TWplFile::TOpenError::OldVersion);
        EXPECT_EQ(f.ErrorText(), "Die Plandatei hat die Version 18; gelesen werden die Versionen 19 bis 30.");
    }
    // Refusing a file is the caller's to report, never a message of the layer.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // A file that cannot be opened at all.
    TWplFile missing(context, path() + ".fehlt", 1);
    // For a file that cannot be opened at all, the status is the errno value and the kind is
    // System.
    EXPECT_EQ(missing.Status(), ENOENT);
    EXPECT_EQ(missing.OpenError(), TWplFile::TOpenError::System);
}

TEST_F(PlanTest, FailingWriteBackLeavesThePreviousContent) {
    { TWplFile f(context, path(), 2); }
    const QByteArray before = readFile(path());
    // 20 April 2015 is a new week, so opening changes the header and closing has to write.
    setClock(QDateTime(QDate(2015, 4, 20), QTime(8, 0)));  // a new week: the header changes
    const QString prefix = "Die Plandatei " + path() + " kann nicht gespeichert werden: ";
    {
        // Closing on purpose raises the error; the destructor then has nothing left to do.
        TWplFile f(context, path(), 1);
        ASSERT_EQ(f.Status(), 0);
        // The file is now read-only, so write-back fails with EACCES and Close throws EInOutError
        // with the file prefix and the system text.
        QFile::setPermissions(path(), QFileDevice::ReadOwner);
        EXPECT_EQ(testing_support::ThrownMessage<EInOutError>([&] { f.Close(); }), prefix + SysErrorMessage(EACCES));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(readFile(path()), before);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Disk full, found while the file is destroyed: reported through the context.
    {
        auto f = std::make_unique<TWplFile>(context, path(), 1);
        ASSERT_EQ(f->Status(), 0);
        // A 1 MiB size limit is below the file's size, so the write during destruction fails with
        // EFBIG. The failure shows up in messages, not as an exception.
        testing_support::FileSizeLimit limit(1 << 20);
        f.reset();
    }
    EXPECT_EQ(messages, QStringList{prefix + SysErrorMessage(EFBIG)});
    EXPECT_EQ(readFile(path()), before);
    { TWplFile f(context, path(), 1); EXPECT_EQ(f.Status(), 0); }
    // Both write-backs failed, so the file still counted one week. The next open in the new week
    // raises the counter to 2.
    EXPECT_EQ(uint8_t(readFile(path())[231]), 2);
}

TEST_F(PlanTest, HeaderComparisonNamesEveryField) {
    TWplHeader a = TWplHeader::newFileHeader(context.PrintOutText), b = a;
    b.KlDataOffset = 5;
    b.AktWeek = 9;
    // CompareHeaders gives one line per field, in order from PrintOut to StartWeek. Equal fields
    // read "TRUE"; the changed KlDataOffset shows both values, and the changed AktWeek reads
    // "FALSE".
    const QStringList lines = CompareHeaders(a, b);
    EXPECT_EQ(lines.first(), "PrintOut: TRUE");
    EXPECT_TRUE(lines.contains("KlDataOffset: 398060 = 5"));
    EXPECT_TRUE(lines.contains("AktWeek: FALSE"));
    EXPECT_EQ(lines.last(), "StartWeek: TRUE");
}

// Failures the system reports and those the plan layer finds keep apart, even
// where an errno value equals one of the layer's own numbers.
TEST(PlanIOErrorTest, SystemFailuresAndOwnFailuresAreToldApart) {
    using K = EPlanIOError::TKind;
    // The layer's own kinds carry the codes 100, 101, 103 and 131 with German texts. System(n)
    // keeps the code n but takes its text from SysErrorMessage, so System(100) and EndOfFile share
    // a code but not a kind or text.
    const struct {
        EPlanIOError error;
        K kind;
        int code, systemError;
        QString text;
    } cases[] = {
        {EPlanIOError(K::EndOfFile), K::EndOfFile, 100, 0, "Die Datei endet vorzeitig."},
        {EPlanIOError(K::WriteIncomplete), K::WriteIncomplete, 101, 0, "Die Datei wurde nicht vollständig geschrieben."},
        {EPlanIOError(K::NotOpen), K::NotOpen, 103, 0, "Die Datei ist nicht geöffnet."},
        {EPlanIOError(K::BeforeStart), K::BeforeStart, 131, 0, "Die Position liegt vor dem Anfang der Datei."},
        {EPlanIOError::System(100), K::System, 100, 100, SysErrorMessage(100)},
        {EPlanIOError::System(131), K::System, 131, 131, SysErrorMessage(131)},
        {EPlanIOError::System(EACCES), K::System, EACCES, EACCES, SysErrorMessage(EACCES)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.Kind(), c.kind) << c.code;
        EXPECT_EQ(c.error.ErrorCode(), c.code);
        EXPECT_EQ(c.error.SystemError(), c.systemError);
        EXPECT_EQ(c.error.Text(), c.text);
        // Message always has the form "E/A-Fehler code (text)".
        EXPECT_EQ(c.error.Message(), QStringLiteral("E/A-Fehler %1 (%2)").arg(c.code).arg(c.text));
    }
    EXPECT_NE(EPlanIOError::System(100).Text(), EPlanIOError(K::EndOfFile).Text());
}

namespace {
// Every plan of every kind, both variants, each with one lesson: what a writer
// like the demo puts into a new file.
void writeEveryPlan(TWplFile& f) {
    for (TKueart art : {leh, kla, rau})
        for (int n = 1; n <= KueRecords(art) - 2; ++n)
            for (int v = 1; v <= 2; ++v) {
                TStdPlan plan;
                plan.Init();
                // The plan's abbreviation is the global number: the kind's KueFirst plus the
                // record number.
                plan.Kuerzel = int16_t(KueFirst[art] + n);
                // One lesson in cell(1, 1) with record 1 of the teachers, subjects and rooms, and
                // KueFirst[leh] as the last partner.
                plan.cell(1, 1).partner = {int16_t(KueFirst[leh] + 1), int16_t(KueFirst[fac] + 1), int16_t(KueFirst[rau] + 1), KueFirst[leh]};
                f.PutPlanVar(art, n, plan, v);
            }
}

QStringList folderEntries(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }

// Runs body in a child process that sees a tmpfs of the given size on dir
// (a disk that fills up, in its own mount namespace); returns what body returned.
QString onSmallDisk(const QString& dir, const QByteArray& size, const std::function<QString()>& body) {
    int fds[2];
    // If the pipe cannot be made, "pipe" is returned as the result.
    if (::pipe(fds) != 0) return QStringLiteral("pipe");
    const pid_t child = ::fork();
    // Child branch: it runs body on the small disk and sends back body's text.
    if (child == 0) {
        ::close(fds[0]);
        // "mount" stays the result if any of the three calls below fails.
        QByteArray result = "mount";
        // unshare gives the child its own mount namespace. Making "/" private recursively keeps
        // the tmpfs mount from reaching the parent's namespace.
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, ("size=" + size).constData()) == 0)
            result = body().toUtf8();
        // _exit skips atexit handlers and the test framework's teardown in the child.
        if (::write(fds[1], result.constData(), size_t(result.size())) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    // Reads until end of file, which comes once the child has exited and its end of the pipe is
    // closed.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, qsizetype(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(got);
}
}  // namespace

// A disk that fills up while the file is made, at any point: one message naming
// the file and the reason, nothing under the file's name, nothing left beside it.
TEST_F(PlanTest, AFullDiskWhileAPlanFileIsMadeLeavesNothingAndSaysSoOnce) {
    // Mounting a tmpfs needs root, so other users skip this test.
    if (::geteuid() != 0) GTEST_SKIP() << "needs a small tmpfs, which only root can mount";
    const QString dir = testing_support::tempDir() + "/voll";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString file = dir + "/plan.wpl";
    const QString expected = "Die Plandatei " + file + " konnte nicht erstellt werden: " + SysErrorMessage(ENOSPC);
    // 300k: the empty file does not fit; 1500k: it does, its plans do not; 2000k: nearly all of them do.
    for (const QByteArray& size : {QByteArray("300k"), QByteArray("1500k"), QByteArray("2000k")}) {
        SCOPED_TRACE(size.toStdString());
        const QString got = onSmallDisk(dir, size, [&] {
            QString result;
            try {
                CreatePlanFile(context, file, writeEveryPlan);
                result = QStringLiteral("geschrieben");
            } catch (const EInOutError& e) {
                result = e.Message();
            }
            // The result, the folder listing and the messages are joined with newlines. Success is
            // expected + "\n\n": the message, no file in the folder and no report.
            return QStringList{result, folderEntries(dir).join(','), messages.join('|')}.join('\n');
        });
        EXPECT_EQ(got, expected + "\n\n");
    }
    // With room enough the same file is written whole.
    const QString got = onSmallDisk(dir, "8m", [&] {
        try {
            CreatePlanFile(context, file, writeEveryPlan);
        } catch (const EInOutError& e) {
            return e.Message();
        }
        return folderEntries(dir).join(',');
    });
    // With room enough, the folder holds only the finished file.
    EXPECT_EQ(got, "plan.wpl");
}

// The last write of a new file is the lists on closing; they grow the file.
TEST_F(PlanTest, AFailingCloseOfANewFileNamesTheFileAskedFor) {
    const QString dir = testing_support::tempDir() + "/schluss";
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString file = dir + "/plan.wpl";
    // A probe file made with nothing added gives the size of an empty new file.
    CreatePlanFile(context, dir + "/probe.wpl");
    const qint64 size = QFileInfo(dir + "/probe.wpl").size();
    QFile::remove(dir + "/probe.wpl");
    QString message;
    {
        // A limit of size + 8 lets the fixed part fit, but the twenty Kursart lines written on
        // closing push the file past it, so closing fails with EFBIG.
        testing_support::FileSizeLimit limit(rlim_t(size + 8));
        try {
            CreatePlanFile(context, file, [](TWplFile& f) {
                for (int i = 0; i < 20; ++i) f.Kursarten().Add(QStringLiteral("Kursart %1").arg(i));
            });
        } catch (const EInOutError& e) {
            message = e.Message();
        }
    }
    // The message names plan.wpl, the file asked for.
    EXPECT_EQ(message, "Die Plandatei " + file + " konnte nicht erstellt werden: " + SysErrorMessage(EFBIG));
    EXPECT_EQ(folderEntries(dir), QStringList{});
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // Any other failure of the filling ends the file the same way and is passed on as it is.
    EXPECT_THROW(CreatePlanFile(context, file, [](TWplFile&) { throw EConvertError(QStringLiteral("abgebrochen")); }), EConvertError);
    EXPECT_EQ(folderEntries(dir), QStringList{});
}

// A file cut short under a reader: every plan behind the cut reads empty, and
// the reader hears once why, not once per plan.
TEST_F(PlanTest, AFileCutShortWhileOpenIsReportedOnce) {
    { TWplFile f(context, path(), 2); }
    TWplFile* f = openCurrent(path());
    ASSERT_EQ(f->Status(), 0);
    // The file is cut to 600,000 bytes while it is open.
    ASSERT_TRUE(QFile::resize(path(), 600000));
    TStdPlan plan;
    // Each class plan here reads 0 entries.
    for (int n = 1; n < 50; ++n) EXPECT_EQ(f->GetPlanVar(kla, n, plan, 1), 0);
    uint8_t buf[MaxRecSize];
    // Room record 3 lies before the cut and still reads its full 31 bytes.
    EXPECT_EQ(f->ReadData(rau, 3, buf), 31);  // before the cut
    // The cut is reported in a single message, not once per plan.
    EXPECT_EQ(messages, QStringList{"Die Plandatei " + path() + " kann nicht vollständig gelesen werden: Die Datei endet vorzeitig."});
    // Write-back is switched off so that closing does not write into the shortened file.
    f->WriteBackOnClose = false;
}

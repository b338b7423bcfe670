// The entry bytes of stored plan records, checked against the layout written
// out byte by byte here, not against the codec's own constants.
#include "PlanRecordCodec.h"

#include <gtest/gtest.h>
#include <vector>

// Slot numbers run day by day with twenty periods per day: period 8 of day 3 is 2 × 20 + 8 = 48,
// and period 20 of day 6 is 120, the last slot the grid accepts.
TEST(PlanRecordCodec, SlotsCountDayByDayWithTwentyPeriodsEach) {
    const struct {
        int period, day, slot;
    } cases[] = {{1, 1, 1}, {20, 1, 20}, {1, 2, 21}, {8, 3, 48}, {20, 6, 120}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlanSlot(c.period, c.day), c.slot);
        EXPECT_EQ(SlotPeriod(c.slot), c.period) << c.slot;
        EXPECT_EQ(SlotDay(c.slot), c.day) << c.slot;
    }
    // Zero and everything past 120 is rejected, including 128 and 255, which a slot byte can still
    // hold.
    for (int s : {0, 121, 128, 255}) EXPECT_FALSE(IsPlanSlot(s)) << s;
    // Converting every valid slot to period and day and back must give the same slot.
    for (int s = 1; s <= PlanSlots; ++s) ASSERT_EQ(PlanSlot(SlotPeriod(s), SlotDay(s)), s);
}

TEST(PlanRecordCodec, CurrentEntryIsTheSlotByteAndTheCell) {
    TPlanCell cell;
    cell.reserved = 0x0304;
    cell.marked = 1;
    cell.blocked = 0;
    cell.partner = {0x0102, -2, 7, 300};
    // The 0xAA fill shows that the writer sets each of the 13 bytes, because a skipped byte would
    // keep 0xAA and fail the comparison.
    std::vector<uint8_t> bytes(13, 0xAA);
    WritePlanEntry(TPlanEntryBytes(bytes.data(), 13), 48, cell);
    // Byte 0 is the slot. Then come reserved as a little-endian 16-bit value (0x0304 → 04 03),
    // marked, blocked, and the four partners as little-endian 16-bit values: 0x0102 → 02 01, -2 →
    // FE FF, 7 → 07 00, 300 = 0x012C → 2C 01.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{48, 0x04, 0x03, 1, 0, 0x02, 0x01, 0xFE, 0xFF, 7, 0, 0x2C, 0x01}));

    TPlanCell back;
    EXPECT_EQ(ReadPlanEntry(TConstPlanEntryBytes(bytes.data(), 13), back), 48);
    EXPECT_EQ(back.reserved, cell.reserved);
    EXPECT_EQ(back.marked, 1);
    EXPECT_EQ(back.partner, cell.partner);

    // A slot outside the grid is reported and leaves the cell alone.
    for (uint8_t slot : {uint8_t(0), uint8_t(121)}) {
        bytes[0] = slot;
        TPlanCell untouched;
        untouched.partner = {9, 9, 9, 9};
        EXPECT_EQ(ReadPlanEntry(TConstPlanEntryBytes(bytes.data(), 13), untouched), slot);
        EXPECT_EQ(untouched.partner, (std::array<int16_t, 4>{9, 9, 9, 9}));
        // Byte 3, the marked byte written above, still holds 1, so marked staying 0 shows the cell
        // was not filled.
        EXPECT_EQ(untouched.marked, 0);
    }
}

// An older entry is seven bytes: the slot with the mark in bit 7, then three little-endian 16-bit
// partners; slot 5 marked is written as 5 + 128 = 133, and slot 120 marked as 248.
TEST(PlanRecordCodec, OlderEntryCarriesTheMarkInTheSlotByte) {
    const struct {
        TOldPlanEntry entry;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{5, true, {0x0102, -2, 7}}, {133, 0x02, 0x01, 0xFE, 0xFF, 7, 0}},
        {{120, false, {1, 2, 3}}, {120, 1, 0, 2, 0, 3, 0}},
        {{120, true, {0, 0, 0}}, {248, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes(7, 0xAA);
        WriteOldPlanEntry(TOldPlanEntryBytes(bytes.data(), 7), c.entry);
        EXPECT_EQ(bytes, c.bytes) << c.entry.Slot;
        const TOldPlanEntry back = ReadOldPlanEntry(TConstOldPlanEntryBytes(bytes.data(), 7));
        EXPECT_EQ(back.Slot, c.entry.Slot);
        EXPECT_EQ(back.Marked, c.entry.Marked);
        EXPECT_EQ(back.Partner, c.entry.Partner);
    }
    // 0 is an unused entry; 128 itself is an unmarked slot outside the grid.
    const struct {
        uint8_t byte;
        int slot;
        bool marked;
    } reads[] = {{0, 0, false}, {128, 128, false}, {129, 1, true}, {255, 127, true}};
    // Reading splits off bit 7 as the mark and keeps the low seven bits as the slot without a
    // range check, so 255 gives slot 127; 128 is the exception noted above.
    for (const auto& r : reads) {
        const std::vector<uint8_t> bytes{r.byte, 0, 0, 0, 0, 0, 0};
        const TOldPlanEntry e = ReadOldPlanEntry(TConstOldPlanEntryBytes(bytes.data(), 7));
        EXPECT_EQ(e.Slot, r.slot) << int(r.byte);
        EXPECT_EQ(e.Marked, r.marked) << int(r.byte);
    }
}

TEST(PlanRecordCodec, OlderBlockedSlotsAreBitsBySlotNumber) {
    // Thirty-two bytes give one bit for each of the 256 values a slot byte can take.
    std::vector<uint8_t> set(32, 0);
    BlockOldSlot(TOldBlockedBytes(set.data(), 32), 9);
    BlockOldSlot(TOldBlockedBytes(set.data(), 32), 120);
    std::vector<uint8_t> want(32, 0);
    want[1] = 0x02;   // slot 9: byte 1, bit 1
    want[15] = 0x01;  // slot 120: byte 15, bit 0
    EXPECT_EQ(set, want);
    // Every other slot reads as unblocked, so each call set exactly one bit.
    for (int s = 1; s <= PlanSlots; ++s)
        EXPECT_EQ(IsOldSlotBlocked(TConstOldBlockedBytes(set.data(), 32), s), s == 9 || s == 120) << s;
}

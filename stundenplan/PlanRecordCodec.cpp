/*
 * Converts plan entries between their byte form and values in both layouts; the spans are passed
 * by value but write into the caller's buffer.
 */
#include "PlanRecordCodec.h"

#include "uPlanUtils.h"

using namespace PlanUtils;

void WritePlanEntry(TPlanEntryBytes aEntry, int aSlot, const TPlanCell& aCell) {
    aEntry[0] = uint8_t(aSlot);
    encodePlanCell(aCell, aEntry.data() + 1);
}

int ReadPlanEntry(TConstPlanEntryBytes aEntry, TPlanCell& aCell) {
    const int slot = aEntry[0];
    if (IsPlanSlot(slot)) decodePlanCell(aEntry.data() + 1, aCell);
    return slot;
}

void WriteOldPlanEntry(TOldPlanEntryBytes aEntry, const TOldPlanEntry& aValue) {
    // A marked entry adds 128 to the slot byte; the three partners follow as 16-bit values at
    // offsets 1, 3 and 5.
    aEntry[0] = uint8_t(aValue.Slot + (aValue.Marked ? 128 : 0));
    for (int i = 0; i < 3; ++i) putI16(aEntry.data(), 1 + 2 * i, aValue.Partner[size_t(i)]);
}

TOldPlanEntry ReadOldPlanEntry(TConstOldPlanEntryBytes aEntry) {
    TOldPlanEntry e;
    e.Slot = aEntry[0];
    e.Marked = e.Slot > 128;
    if (e.Marked) e.Slot -= 128;
    for (int i = 0; i < 3; ++i) e.Partner[size_t(i)] = getI16(aEntry.data(), 1 + 2 * i);
    return e;
}

void BlockOldSlot(TOldBlockedBytes aBlocked, int aSlot) {
    // Slot 13, for example, is bit 5 of byte 1.
    aBlocked[size_t(aSlot / 8)] = uint8_t(aBlocked[size_t(aSlot / 8)] | (1u << (aSlot % 8)));
}

bool IsOldSlotBlocked(TConstOldBlockedBytes aBlocked, int aSlot) { return aBlocked[size_t(aSlot / 8)] & (1u << (aSlot % 8)); }

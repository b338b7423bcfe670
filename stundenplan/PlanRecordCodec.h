#pragma once
// The bytes of one entry of a stored plan record, in both layouts, and the
// numbering of the slots they name. Pure functions over fixed-size byte spans:
// the plan file and the in-memory plans encode and decode through them alone.
#include "uStdPlan.h"

#include <array>
#include <cstdint>
#include <span>

// Slots count day by day, MaxPlanPeriods to a day: period 1 of day 1 is slot 1,
// period 1 of day 2 is slot MaxPlanPeriods + 1.
constexpr int PlanSlot(int aPeriod, int aDay) { return (aDay - 1) * MaxPlanPeriods + aPeriod; }
constexpr int SlotPeriod(int aSlot) { return (aSlot - 1) % MaxPlanPeriods + 1; }
constexpr int SlotDay(int aSlot) { return (aSlot - 1) / MaxPlanPeriods + 1; }
// A slot inside the grid; stored records may name others, which readers skip.
constexpr bool IsPlanSlot(int aSlot) { return aSlot >= 1 && aSlot <= PlanSlots; }

// Current layout: the slot byte, then the cell.
using TPlanEntryBytes = std::span<uint8_t, PlanBufLayout::EntrySize>;
using TConstPlanEntryBytes = std::span<const uint8_t, PlanBufLayout::EntrySize>;
void WritePlanEntry(TPlanEntryBytes aEntry, int aSlot, const TPlanCell& aCell);
// Returns the slot byte (0 for an unused entry); aCell is filled only when the
// slot lies inside the grid.
int ReadPlanEntry(TConstPlanEntryBytes aEntry, TPlanCell& aCell);

// Older layout: the slot plus 128 when the lesson is marked, three partners;
// blocked slots are bits of a separate set per variant.
struct TOldPlanEntry {
    int Slot = 0;  // 0: unused entry
    bool Marked = false;
    std::array<int16_t, 3> Partner{};
};
using TOldPlanEntryBytes = std::span<uint8_t, PlanBuf20Layout::EntrySize>;
using TConstOldPlanEntryBytes = std::span<const uint8_t, PlanBuf20Layout::EntrySize>;
using TOldBlockedBytes = std::span<uint8_t, PlanBuf20Layout::SperrSize>;
using TConstOldBlockedBytes = std::span<const uint8_t, PlanBuf20Layout::SperrSize>;
void WriteOldPlanEntry(TOldPlanEntryBytes aEntry, const TOldPlanEntry& aValue);
TOldPlanEntry ReadOldPlanEntry(TConstOldPlanEntryBytes aEntry);
void BlockOldSlot(TOldBlockedBytes aBlocked, int aSlot);
bool IsOldSlotBlocked(TConstOldBlockedBytes aBlocked, int aSlot);

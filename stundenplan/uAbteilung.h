/*
 * Byte offsets of a department record: the change date, the global index, then the name as a
 * length byte followed by 20 characters, hence Name + 21.
 */
#pragma once
// Department records (27 bytes).
#include <cstdint>

class TPlanContext;

namespace AbteilungLayout {
constexpr int Datum = 0;
constexpr int Kuerzel = 4;
constexpr int Name = 6;  // SS[20]
constexpr int Size = 27;
static_assert(Name + 21 == Size);
}  // namespace AbteilungLayout

namespace Abteilung {
void NewRecord(const TPlanContext& ctx, uint8_t* Data, int i);
void Load(const TPlanContext& ctx, uint8_t* Data, int i);
}

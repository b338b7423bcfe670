#pragma once
// Plan entries for files made by the test writer: the current record layout
// written byte by byte from its offsets, shared by every plan test.
#include "PlanFileWriter.h"

#include <array>
#include <cstdint>

namespace planwriter {

// Entry n of a variant in a current-layout plan record: the slot of (period,
// day) and the cell's four global indices, with the blocked and marked flags.
inline void putEntry(uint8_t* rec, int variant, int n, int period, int day, std::array<int, 4> idx, bool blocked = false,
                     bool marked = false) {
    uint8_t* e = rec + 20 + (variant - 1) * 1560 + n * 13;
    e[0] = uint8_t((day - 1) * 20 + period);
    e[1 + 2] = marked ? 1 : 0;
    e[1 + 3] = blocked ? 1 : 0;
    for (int i = 0; i < 4; ++i) put16(e + 1, 4 + 2 * i, idx[size_t(i)]);
}

// The owner (global index) of a current-layout plan record.
inline void putOwner(uint8_t* rec, int owner) { put16(rec, 8, owner); }

}  // namespace planwriter

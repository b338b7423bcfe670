#pragma once
#include <array>
#include <cstdint>

// Options record of the timetabling module (229 bytes at offset 256); only the
// comment and the school form are used here, the rest is carried as stored.
namespace WplOptionsLayout {
constexpr int TpW = 0, SpT = 2, BdS = 4, DSt = 6, SPo = 7, KiP = 8, KuP = 9, mFF = 10,
              Kom = 11,        // SS[60]
              Font = 72,       // LOGFONTW, 92 bytes
              FontSize = 164, Auto = 166, LMargin = 167, TMargin = 168, BMargin = 169, VSortL1 = 170,
              VSortL2 = 171, VSortK = 172, VEckStdFlag = 173,
              EdF = 174,       // 13 bytes
              VGanzTag = 187, SaveOnNext = 188, Upper = 189, Lower = 190, OnScreen = 191,
              WpColor = 192,   // 7 x Cardinal
              OptKlBew = 220, OptLeBew = 221, OptIter = 222, OptMaxIter = 224,
              Schulform = 226; // SS[2]
constexpr int Size = 229;
constexpr int FilePos = 256;
static_assert(Schulform + 3 == Size);
}  // namespace WplOptionsLayout

struct TWplOptions {
    std::array<uint8_t, WplOptionsLayout::Size> raw{};
};


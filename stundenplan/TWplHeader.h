#pragma once
// The header block at the start of a plan file, field by field and byte by byte.
#include <QByteArray>
#include <QStringList>
#include <array>
#include <cstdint>

// Header of a plan file (234 bytes at offset 0).
struct TWplHeader {
    std::array<uint8_t, 32> PrintOut{};
    uint8_t StartPos = 0;
    uint16_t OptPos = 0;
    int32_t Created = 0;
    std::array<uint8_t, 88> Fill{};
    std::array<uint8_t, 7> Signatur{};
    uint16_t Version = 0, HeaderSize = 0, MaxRec = 0;
    uint8_t KueSize = 0;
    uint16_t LeDataSize = 0, KlDataSize = 0, KoDataSize = 0, RqDataSize = 0;
    uint16_t LePlanSize = 0, KlPlanSize = 0, RaPlanSize = 0;
    int32_t LeKueOffset = 0, KoKueOffset = 0, KlKueOffset = 0, FaKueOffset = 0, RaKueOffset = 0,
            AbKueOffset = 0, RqKueOffset = 0;
    int32_t LeDataOffset = 0, KoDataOffset = 0, KlDataOffset = 0, RqDataOffset = 0;
    int32_t LePlanOffset = 0, KlPlanOffset = 0, RaplanOffset = 0;
    uint16_t FaDataSize = 0, RaDataSize = 0;
    int32_t FaDataOffset = 0, RaDataOffset = 0;
    uint16_t AbDataSize = 0;
    int32_t AbDataOffset = 0;
    uint8_t MaxVersion = 0, MaxPlStd = 0, AktWeek = 0, LastWeek = 0, StartWeek = 0;

    void decode(const uint8_t* p);
    void encode(uint8_t* p) const;
    QByteArray signature() const;  // up to the first zero byte
    // The header of a new version-30 file, created now.
    static TWplHeader newFileHeader(const QByteArray& printOutText);
};

namespace WplHeaderLayout {
constexpr int PrintOut = 0, StartPos = 32, OptPos = 33, Created = 35, Fill = 39, Signatur = 127,
              Version = 134, HeaderSize = 136, MaxRec = 138, KueSize = 140, LeDataSize = 141,
              KlDataSize = 143, KoDataSize = 145, RqDataSize = 147, LePlanSize = 149, KlPlanSize = 151,
              RaPlanSize = 153, LeKueOffset = 155, KoKueOffset = 159, KlKueOffset = 163,
              FaKueOffset = 167, RaKueOffset = 171, AbKueOffset = 175, RqKueOffset = 179,
              LeDataOffset = 183, KoDataOffset = 187, KlDataOffset = 191, RqDataOffset = 195,
              LePlanOffset = 199, KlPlanOffset = 203, RaplanOffset = 207, FaDataSize = 211,
              RaDataSize = 213, FaDataOffset = 215, RaDataOffset = 219, AbDataSize = 223,
              AbDataOffset = 225, MaxVersion = 229, MaxPlStd = 230, AktWeek = 231, LastWeek = 232,
              StartWeek = 233;
constexpr int Size = 234;
static_assert(StartWeek + 1 == Size);
// Smallest file whose header can be trusted to be there at all.
constexpr int MinFileSize = 768;
}  // namespace WplHeaderLayout

// Writes the field-by-field comparison of two headers, one line per field.
QStringList CompareHeaders(const TWplHeader& a, const TWplHeader& b);

// The ISO week of today, as the header counts weeks.
int IsoWeekOfToday();

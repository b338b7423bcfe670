#pragma once
// The in-memory weekly plan and its cell as the plan file stores it, the
// stored plan records, and the small companions of the plan model: grade-level
// table, integer list with comparers, collision scan list and undo stacks.
#include "StringList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum TKueart : uint8_t;
class QIODevice;
class TPlanContext;

// A set of calendar weeks: bit w - 1 set when week w uses the second variant.
using TPeriode = uint64_t;

constexpr int MaxPlanDays = 6;
constexpr int MaxPlanPeriods = 20;
constexpr int PlanSlots = MaxPlanDays * MaxPlanPeriods;  // 120

// One period of one day (12 bytes in the file).
struct TPlanCell {
    int16_t reserved = 0;  // carried unchanged; 0 in cells this library builds
    uint8_t marked = 0;
    uint8_t blocked = 0;   // "gesperrt": the partners are then not used
    // Global indices at cell offsets 4, 6, 8 and 10; their kinds depend on the plan's kind.
    std::array<int16_t, 4> partner{};
};

namespace PlanCellLayout {
constexpr int Reserved = 0;   // SmallInt, carried
constexpr int Marked = 2;     // Byte 0/1
constexpr int Blocked = 3;    // Byte 0/1
constexpr int Partner = 4;    // 4 x SmallInt global index
constexpr int Size = 12;
static_assert(Partner + 4 * 2 == Size);
}  // namespace PlanCellLayout

void decodePlanCell(const uint8_t* p, TPlanCell& cell);
void encodePlanCell(const TPlanCell& cell, uint8_t* p);

// Cell tests of the plan window; those that read names take the context.
bool IsFreeCell(const TPlanContext& ctx, const TPlanCell& c);
bool IsCouplingCell(const TPlanCell& c);
bool HasSecondTeacher(const TPlanContext& ctx, const TPlanCell& c);
bool IsValidCell(const TPlanCell& c);
QString CellKey(const TPlanCell& c);
// The cell a plan of kind Art holds where nothing is planned (zeros for other kinds).
TPlanCell EmptyPlanCell(TKueart Art);

// Current plan record (3144 bytes).
namespace PlanBufLayout {
constexpr int LastMod = 0;    // TDateTime
constexpr int Kuerzel = 8;    // SmallInt owner
constexpr int Periode = 12;   // TPeriode
constexpr int Buf = 20;       // 2 variants
constexpr int EntrySize = 13; // slot byte + TPlanCell
constexpr int Entries = 120;
constexpr int VariantSize = Entries * EntrySize;
constexpr int Size = 3144;
static_assert(VariantSize == 1560 && Buf + 2 * VariantSize + 4 == Size);
}  // namespace PlanBufLayout

// Older plan record (1758 bytes), versions 19-21 and 24.
namespace PlanBuf20Layout {
constexpr int LastMod = 0;    // DOS date
constexpr int Kuerzel = 4;    // SmallInt owner
constexpr int Periode = 6;    // TPeriode
constexpr int Sperr = 14;     // 2 x 256-bit set of blocked slots
constexpr int SperrSize = 32;
constexpr int Buf = 78;       // 2 variants
constexpr int EntrySize = 7;  // slot (+128 marked), three SmallInts
constexpr int Entries = 120;
constexpr int VariantSize = Entries * EntrySize;
constexpr int MaxPlStd = 60;
constexpr int Size = 1758;
static_assert(Sperr + 2 * SperrSize == Buf && Buf + 2 * VariantSize == Size);
}  // namespace PlanBuf20Layout

struct TPlanBuf {
    std::array<uint8_t, PlanBufLayout::Size> raw{};

    void Init();                          // every byte 0
    void init(int aLevel, int aMaxPlStd); // empties the first aMaxPlStd entries of variant aLevel
    uint8_t* entry(int aLevel, int n) { return raw.data() + PlanBufLayout::Buf + (aLevel - 1) * PlanBufLayout::VariantSize + n * PlanBufLayout::EntrySize; }
    const uint8_t* entry(int aLevel, int n) const { return const_cast<TPlanBuf*>(this)->entry(aLevel, n); }
    int16_t kuerzel() const;
    void Dump(const TPlanContext& ctx) const;  // to the context's diagnostic text file
    void Dump(const TPlanContext& ctx, TTextFile& f) const;
};

struct TPlanBuf_20 {
    std::array<uint8_t, PlanBuf20Layout::Size> raw{};

    // Empties the blocked set and the first aMaxPlStd entries of variant aLevel
    // and sets the owner to the none entry of kind Art.
    void Init(TKueart Art, int aLevel, int aMaxPlStd);
    uint8_t* entry(int aLevel, int n) { return raw.data() + PlanBuf20Layout::Buf + (aLevel - 1) * PlanBuf20Layout::VariantSize + n * PlanBuf20Layout::EntrySize; }
    uint8_t* sperr(int aLevel) { return raw.data() + PlanBuf20Layout::Sperr + (aLevel - 1) * PlanBuf20Layout::SperrSize; }
};

// The older in-memory plan, used only to convert older stored plans.
struct TStdplan_20 {
    uint32_t LastMod = 0;  // DOS date
    int16_t kuerzel = 0;
    std::array<std::array<std::array<int16_t, 3>, MaxPlanDays>, MaxPlanPeriods> plan{};
    std::array<std::array<uint8_t, MaxPlanDays>, MaxPlanPeriods> beton{};
    TPeriode Woche = 0;

    void Init(int aKuerzel);
    void PackTo(const TPlanContext& ctx, TPlanBuf_20& aBuf, int aLevel) const;
    void UnpackFrom(TPlanBuf_20& aBuf, int aLevel, int aMaxPlStd);
};

// First SmallInt of a blocked period in the older in-memory plan.
constexpr int16_t OldBlockedMarker = -4;

struct TStdPlan {
    int16_t Kuerzel = 0;       // global index of the owner
    double LastMod = 0;        // TDateTime
    TPeriode Woche = 0;
    // Period-major: cell (p, d) is element (p - 1) * 6 + (d - 1).
    std::array<TPlanCell, PlanSlots> Plan{};
    int32_t PlanVariante = 1;

    TPlanCell& cell(int period, int day) { return Plan[size_t((period - 1) * MaxPlanDays + (day - 1))]; }
    const TPlanCell& cell(int period, int day) const { return Plan[size_t((period - 1) * MaxPlanDays + (day - 1))]; }

    // What reads the plan file, the names or the settings is handed the plan
    // context to use; counting over the variants changes its current variant
    // and sets it back.
    void Init();
    void Init(TKueart aKueArt, bool AuchSperrung);
    int Load(const TPlanContext& ctx, TKueart Art, int aKuerzel);
    int Load(const TPlanContext& ctx, int aKuerzel);
    int Load(const TPlanContext& ctx, int aKuerzel, int aVariante);
    void Store(const TPlanContext& ctx, TKueart Art, int aKuerzel);
    void Store(const TPlanContext& ctx, int aKuerzel);
    void Clear(const TPlanContext& ctx);
    TKueart PlanTyp() const;
    QString KuerzelStr(const TPlanContext& ctx) const;
    bool IstFreieStunde(const TPlanContext& ctx, int aStd, int aTag) const;
    void BerechneBelegteStunden(const TPlanContext& ctx, int aTag, int& aStartStd, int& aEndStd) const;
    int Springstunden(TPlanContext& ctx);
    int FachStunden(TPlanContext& ctx, const QString& aFaecherListe);
    int MaxLines(const TPlanContext& ctx, int aStunde) const;
    void PackTo(const TPlanContext& ctx, TPlanBuf& aBuf, int aLevel) const;
    void UnpackFrom(const TPlanBuf& aBuf, int aLevel, int aMaxPlStd);
    void CopyFrom_20(const TPlanContext& ctx, const TStdplan_20& aPlan);
    void CopyTo_20(TStdplan_20& aPlan) const;

    // Exports.
    QString HtmlFileName(const TPlanContext& ctx, const QString& aDirectory) const;
    // With a batch the page takes its name when the batch is committed.
    void ExportToHTML(const TPlanContext& ctx, const QString& aDirectory, SafeFileBatch* aBatch = nullptr);
    void ExportToXML(TPlanContext& ctx, TTextFile& F, int L);
    void SaveToFile(const TPlanContext& ctx, TTextFile& F, int n) const;
    void Dump(const TPlanContext& ctx) const;  // to the context's diagnostic text file
    void Dump(const TPlanContext& ctx, TTextFile& F) const;
};
using PStdPlan = TStdPlan*;

// A file name made safe from an abbreviation.
QString PlanFileName(const QString& aKuerzel);

// Grade levels, numbered 1 to 23.
extern const std::array<const char*, 23> JahrgangTexts;
int JahrgangIndex(const QString& s);

class TIntegerComparer {
public:
    virtual ~TIntegerComparer() = default;
    virtual int Compare(int Left, int Right) const = 0;
};
class TValueComparer : public TIntegerComparer {
public:
    int Compare(int Left, int Right) const override;
};
// Compares the names of two global indices in a plan context.
class TKuerzelComparer : public TIntegerComparer {
public:
    explicit TKuerzelComparer(const TPlanContext& context) : FContext(context) {}
    int Compare(int Left, int Right) const override;

private:
    const TPlanContext& FContext;
};
class TJahrgangComparer : public TIntegerComparer {
public:
    int Compare(int Left, int Right) const override;
};
// The process-wide instances of the comparers that need no plan context.
const TValueComparer& ValueComparer();
const TJahrgangComparer& JahrgangComparer();

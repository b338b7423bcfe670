/*
 * Creates or loads subject records. A new record gets blank two-character codes, and its room is
 * set to KueFirst[rau], the room kind's first index, which counts as free.
 */
#include "uFach.h"

#include "uKatalogSupport.h"

using namespace PlanUtils;

namespace Fach {
void NewRecord(const TPlanContext&, uint8_t* Data, int i) {
    using namespace FachLayout;
    std::memset(Data, 0, Size);
    KatalogSupport::stampRecord(Data, i);
    putSSBytes(Data, Name, 19, {});
    putI16(Data, Raum, KueFirst[rau]);
    putSSBytes(Data, Code1, 2, "  ");
    putSSBytes(Data, Code2, 2, "  ");
    Data[Byte39] = 1;
    Data[Byte40] = 20;
    Data[Byte41] = 0;
}

void Load(const TPlanContext& ctx, uint8_t* Data, int i) {
    KatalogSupport::checkKind(fac, i, "Fach Load: Unzulässiges Kürzel!", "Stundenplan\\Common\\uFach", __LINE__);
    KatalogSupport::readRecord(ctx, fac, Data, i);
}
}  // namespace Fach

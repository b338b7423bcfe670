/*
 * Creates room records (zeroed, stamped for index i, empty name, 99 and 0 in the trailing small
 * integers) and loads them after checking that i is of the room kind.
 */
#include "uRaum.h"

#include "uKatalogSupport.h"

using namespace PlanUtils;

namespace Raum {
void NewRecord(const TPlanContext&, uint8_t* Data, int i) {
    std::memset(Data, 0, RaumLayout::Size);
    KatalogSupport::stampRecord(Data, i);
    putSSBytes(Data, RaumLayout::Name, 20, {});
    putI16(Data, RaumLayout::Feld27, 99);
    putI16(Data, RaumLayout::Feld29, 0);
}

void Load(const TPlanContext& ctx, uint8_t* Data, int i) {
    KatalogSupport::checkKind(rau, i, "Raum Load: Unzulässiges Kürzel!", "Stundenplan\\Common\\uRaum", __LINE__);
    KatalogSupport::readRecord(ctx, rau, Data, i);
}
}  // namespace Raum

/*
 * Fills a new department record, or loads one from the plan file after checking that the index
 * lies in the abt range; a mismatch throws EAssertionFailed.
 */
#include "uAbteilung.h"

#include "uKatalogSupport.h"

using namespace PlanUtils;

namespace Abteilung {
void NewRecord(const TPlanContext&, uint8_t* Data, int i) {
    std::memset(Data, 0, AbteilungLayout::Size);
    KatalogSupport::stampRecord(Data, i);
    putSSBytes(Data, AbteilungLayout::Name, 20, {});
}

void Load(const TPlanContext& ctx, uint8_t* Data, int i) {
    KatalogSupport::checkKind(abt, i, "Abteilung Load: Unzulässiges Kürzel!", "Stundenplan\\Common\\uAbteilung", __LINE__);
    KatalogSupport::readRecord(ctx, abt, Data, i);
}
}  // namespace Abteilung

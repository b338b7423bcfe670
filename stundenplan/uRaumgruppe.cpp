/*
 * Creates room-group records with an empty name, a count of zero and every one of the 20 slots set
 * to the first room index. Loads them after a kind check and rejects a stored count above 20.
 */
#include "uRaumgruppe.h"

#include "DebugOutput.h"
#include "uKatalogSupport.h"

using namespace PlanUtils;

namespace Raumgruppe {
void NewRecord(const TPlanContext&, uint8_t* Data, int i) {
    using namespace RaumgruppeLayout;
    std::memset(Data, 0, Size);
    KatalogSupport::stampRecord(Data, i);
    putSSBytes(Data, Name, 20, {});
    putI16(Data, Anzahl, 0);
    for (int r = 0; r < MaxRaeume; ++r) putI16(Data, Raeume + 2 * r, KueFirst[rau]);
}

void Load(const TPlanContext& ctx, uint8_t* Data, int i) {
    using namespace RaumgruppeLayout;
    KatalogSupport::checkKind(raq, i, "Raumgruppe Load: Unzulässiges Kürzel!", "Stundenplan\\Common\\uRaumgruppe", __LINE__);
    KatalogSupport::readRecord(ctx, raq, Data, i);
    // The two bytes of the little-endian count are logged separately before getI16 combines them.
    OutputDebugString(QStringLiteral("Low: %1").arg(Data[Anzahl]));
    OutputDebugString(QStringLiteral("High: %1").arg(Data[Anzahl + 1]));
    const int count = getI16(Data, Anzahl);
    // Only counts above MaxRaeume are rejected; a negative count passes this check.
    if (count > MaxRaeume)
        throw EAssertionFailed(QStringLiteral("Bereichsüberschreitung %1").arg(count),
                               QStringLiteral("Stundenplan\\Common\\uRaumgruppe"), __LINE__);
}
}  // namespace Raumgruppe

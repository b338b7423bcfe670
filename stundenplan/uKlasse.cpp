/*
 * Builds, loads and tidies class records laid out by KlasseLayout, each of which holds 36 ten-byte
 * lesson entries. NewRecord zeroes a record, fills its reference fields with the first index of
 * the matching kind, and resets every lesson through NewUnterricht. Load checks that the index is
 * a class, reads the record, and recomputes each lesson's IstKopplung flag from the kind of its
 * teacher-or-coupling index. It then hands the lesson list to TidyUnterricht.
 */
#include "uKlasse.h"

#include "uKatalogSupport.h"

using namespace PlanUtils;
using namespace KatalogSupport;

namespace Klasse {

void NewUnterricht(uint8_t* e) {
    using namespace KlUnterrichtLayout;
    // Zeroing first leaves every byte the lines below do not set at 0, including Byte4, Byte5 and
    // IstKopplung.
    std::memset(e, 0, Size);
    putI16(e, Fach, KueFirst[fac]);
    putI16(e, LehrerOderKopplung, KueFirst[leh]);
    e[Byte6] = 1;
    putI16(e, Lehrer, KueFirst[leh]);
}

void NewRecord(const TPlanContext&, uint8_t* Data, int i) {
    using namespace KlasseLayout;
    std::memset(Data, 0, Size);
    stampRecord(Data, i);
    putI16(Data, Abteilung, KueFirst[abt]);
    putI16(Data, Raum, KueFirst[rau]);
    // Lesson p starts at Unterricht + p * 10, so lesson 35 ends at 374, which is Byte374.
    for (int p = 0; p < UnterrichtCount; ++p) NewUnterricht(Data + Unterricht + p * KlUnterrichtLayout::Size);
    putSSBytes(Data, Text375, 10, "    ");
    putSSBytes(Data, Text386, 20, {});
    Data[Byte407] = 126;
    putSSBytes(Data, Nummer, 3, {});
    putI16(Data, Lehrer, KueFirst[leh]);
}

void TidyUnterricht(const TPlanContext& ctx, uint8_t* Data) {
    using namespace KlUnterrichtLayout;
    tidyList(ctx, Data + KlasseLayout::Unterricht, KlasseLayout::UnterrichtCount, Size, LehrerOderKopplung, Fach,
             [&ctx](const uint8_t* e) {
                 // A lesson counts as empty only when its subject and its teacher-or-coupling are
                 // both free and Byte4 is zero.
                 return IsFreeKuerzel(ctx, getI16(e, Fach)) && IsFreeKuerzel(ctx, getI16(e, LehrerOderKopplung)) && e[Byte4] == 0;
             },
             [](uint8_t* e) { NewUnterricht(e); });
}

void Load(const TPlanContext& ctx, uint8_t* Data, int i) {
    checkKind(kla, i, "Klasse Load: Unzulässiges Kürzel!", "Stundenplan\\Common\\uKlasse", __LINE__);
    readRecord(ctx, kla, Data, i);
    for (int p = 0; p < KlasseLayout::UnterrichtCount; ++p) {
        uint8_t* e = Data + KlasseLayout::Unterricht + p * KlUnterrichtLayout::Size;
        // The flag read from the file is overwritten: it becomes 1 exactly when the index at
        // LehrerOderKopplung is of kind kop.
        e[KlUnterrichtLayout::IstKopplung] = KueArtOf(getI16(e, KlUnterrichtLayout::LehrerOderKopplung)) == kop ? 1 : 0;
    }
    TidyUnterricht(ctx, Data);
}

}  // namespace Klasse

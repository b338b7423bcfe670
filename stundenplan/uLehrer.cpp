/*
 * Builds, loads and tidies teacher records laid out by LehrerLayout, each with 36 nineteen-byte
 * assignments, six subject slots and three supervision limits. NewRecord takes those limits from
 * the context's options. Load checks that the index is a teacher, reads the record, derives each
 * assignment's IstKopplung flag from the kind of its Klasse index, and then tidies the list.
 * SplitName turns one "surname, first name" text into its two parts.
 */
#include "uLehrer.h"

#include "uKatalogSupport.h"

using namespace PlanUtils;
using namespace KatalogSupport;

namespace Lehrer {

void NewDeputat(uint8_t* e) {
    std::memset(e, 0, DeputatLayout::Size);
    putI16(e, DeputatLayout::Klasse, KueFirst[kla]);
    putI16(e, DeputatLayout::Fach, KueFirst[fac]);
    e[DeputatLayout::Stunden] = 0;
    // The factor starts at 1.0, while the other numeric fields of a fresh assignment stay zero.
    putSingle(e, DeputatLayout::Faktor, 1.0f);
    putI16(e, DeputatLayout::Raum, KueFirst[rau]);
    putSSBytes(e, DeputatLayout::Code, 2, "  ");
    e[DeputatLayout::IstKopplung] = 0;
    putSSBytes(e, DeputatLayout::Nummer, 3, {});
}

void NewRecord(const TPlanContext& ctx, uint8_t* Data, int i) {
    using namespace LehrerLayout;
    std::memset(Data, 0, Size);
    stampRecord(Data, i);
    putI16(Data, Abteilung, KueFirst[abt]);
    putSingle(Data, Wert1, 0);
    putSingle(Data, Wert2, 0);
    for (int p = 0; p < DeputatCount; ++p) NewDeputat(Data + Deputat + p * DeputatLayout::Size);
    // Six two-byte slots from 731 to 742 end just before MaxAufsicht at 743.
    for (int f = 0; f < 6; ++f) putI16(Data, Faecher + 2 * f, KueFirst[fac]);
    const TVeltraplanOptions& o = ctx.Options();
    // The limits are truncated to one byte, so an option value of 300 is stored as 44.
    Data[MaxAufsicht] = uint8_t(o.MaxAufsicht);
    Data[MaxAufsichtVert] = uint8_t(o.Maxaufsichtvert);
    Data[MaxVertretung] = uint8_t(o.Maxvertretung);
}

void TidyDeputat(const TPlanContext& ctx, uint8_t* Data) {
    tidyList(ctx, Data + LehrerLayout::Deputat, LehrerLayout::DeputatCount, DeputatLayout::Size, DeputatLayout::Klasse,
             DeputatLayout::Fach,
             [&ctx](const uint8_t* e) {
                 // An assignment counts as empty only with a free class, a free subject and zero
                 // hours.
                 return IsFreeKuerzel(ctx, getI16(e, DeputatLayout::Klasse)) && IsFreeKuerzel(ctx, getI16(e, DeputatLayout::Fach)) &&
                        e[DeputatLayout::Stunden] == 0;
             },
             [](uint8_t* e) { NewDeputat(e); });
}

void Load(const TPlanContext& ctx, uint8_t* Data, int i) {
    checkKind(leh, i, "Lehrer Load: Unzulässiges Kürzel!", "Stundenplan\\Common\\uLehrer", __LINE__);
    readRecord(ctx, leh, Data, i);
    for (int p = 0; p < LehrerLayout::DeputatCount; ++p) {
        uint8_t* e = Data + LehrerLayout::Deputat + p * DeputatLayout::Size;
        // The Klasse field may hold a coupling index; the flag becomes 1 exactly in that case.
        e[DeputatLayout::IstKopplung] = KueArtOf(getI16(e, DeputatLayout::Klasse)) == kop ? 1 : 0;
    }
    TidyDeputat(ctx, Data);
}

void SplitName(const QString& name, QString& surname, QString& firstName) {
    // Only the first comma splits. "Meier, Anna, Dr." gives the surname "Meier" and the first name
    // "Anna, Dr.".
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    if (comma < 0) {
        // Without a comma the whole text is the surname and the first name is emptied.
        surname = trimText(name);
        firstName.clear();
        return;
    }
    surname = trimText(name.left(comma));
    // The 30-character cut applies after trimming and only to the first name; the surname is not
    // cut.
    firstName = trimText(name.mid(comma + 1)).left(30);
}

}  // namespace Lehrer

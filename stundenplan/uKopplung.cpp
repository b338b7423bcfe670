/*
 * Handles coupling records, each with 18 thirty-byte members that hold a teacher, a class and a
 * subject. The anonymous helpers address member p and partition the members with adjacent swaps.
 * packByClass moves whole members, while packByTeacher moves teachers but keeps each class at its
 * position. TidyMitglieder runs both packs and then resets the default-valued tail.
 * CouplingClassCount and CouplingTeacherCount rearrange the record in place before counting.
 */
#include "uKopplung.h"

#include "uKatalogSupport.h"

using namespace PlanUtils;
using namespace KatalogSupport;

namespace {
// Member p starts at 42 + p * 30; member 17 spans 552 to 581, ending at Size 582.
uint8_t* member(uint8_t* Data, int p) { return Data + KopplungLayout::Mitglieder + p * KopMitgliedLayout::Size; }
int memberClass(uint8_t* Data, int p) { return getI16(member(Data, p), KopMitgliedLayout::Klasse); }
int memberTeacher(uint8_t* Data, int p) { return getI16(member(Data, p), KopMitgliedLayout::Lehrer); }

// Packs the members with a class to the front, moving whole members.
void packByClass(const TPlanContext& ctx, uint8_t* Data) {
    // The pass repeats until it makes no swap. Only a free entry followed by a filled one is
    // swapped, so filled members keep their relative order.
    bool swapped;
    do {
        swapped = false;
        for (int p = 0; p + 1 < KopplungLayout::MitgliedCount; ++p)
            if (IsFreeKuerzel(ctx, memberClass(Data, p)) && !IsFreeKuerzel(ctx, memberClass(Data, p + 1))) {
                swapBytes(member(Data, p), member(Data, p + 1), KopMitgliedLayout::Size);
                swapped = true;
            }
    } while (swapped);
}

// Packs the members with a teacher to the front; the class fields stay in place,
// so classes and teachers form two independent lists.
void packByTeacher(const TPlanContext& ctx, uint8_t* Data) {
    bool swapped;
    do {
        swapped = false;
        for (int p = 0; p + 1 < KopplungLayout::MitgliedCount; ++p)
            if (IsFreeKuerzel(ctx, memberTeacher(Data, p)) && !IsFreeKuerzel(ctx, memberTeacher(Data, p + 1))) {
                uint8_t* a = member(Data, p);
                uint8_t* b = member(Data, p + 1);
                // Both class values are saved and written back after the swap. For example, member
                // 0 (teacher free, class K1) and member 1 (teacher T, class K2) become (T, K1) and
                // (free, K2).
                const int16_t classA = getI16(a, KopMitgliedLayout::Klasse), classB = getI16(b, KopMitgliedLayout::Klasse);
                swapBytes(a, b, KopMitgliedLayout::Size);
                putI16(a, KopMitgliedLayout::Klasse, classA);
                putI16(b, KopMitgliedLayout::Klasse, classB);
                swapped = true;
            }
    } while (swapped);
}
}  // namespace

namespace Kopplung {

void NewMitglied(uint8_t* m) {
    using namespace KopMitgliedLayout;
    std::memset(m, 0, Size);
    putI16(m, Lehrer, KueFirst[leh]);
    putI16(m, Klasse, KueFirst[kla]);
    putI16(m, Fach, KueFirst[fac]);
    m[Zeichen] = ' ';
    putSSBytes(m, Text, 20, {});
}

void NewRecord(const TPlanContext&, uint8_t* Data, int i) {
    using namespace KopplungLayout;
    std::memset(Data, 0, Size);
    stampRecord(Data, i);
    putSSBytes(Data, Name, 20, {});
    putI16(Data, Feld27, 0);
    putI16(Data, Fach, KueFirst[fac]);
    putSSBytes(Data, Kurztext, 6, {});
    putSSBytes(Data, Nummer, 3, {});
    for (int p = 0; p < MitgliedCount; ++p) NewMitglied(member(Data, p));
}

void TidyMitglieder(const TPlanContext& ctx, uint8_t* Data) {
    // The class pack must run first: it moves whole members, and the teacher pack that follows
    // then leaves the packed classes where they are.
    packByClass(ctx, Data);
    packByTeacher(ctx, Data);
    // Walks from the last member backwards and stops at the first one whose teacher, class or
    // subject differs from the first index of its kind. The members passed are fully reset, which
    // also clears Zeichen, Text, Byte6 and Byte7.
    for (int p = KopplungLayout::MitgliedCount - 1; p >= 0; --p) {
        uint8_t* m = member(Data, p);
        if (getI16(m, KopMitgliedLayout::Lehrer) != KueFirst[leh] || getI16(m, KopMitgliedLayout::Klasse) != KueFirst[kla] ||
            getI16(m, KopMitgliedLayout::Fach) != KueFirst[fac])
            break;
        NewMitglied(m);
    }
}

void Load(const TPlanContext& ctx, uint8_t* Data, int i) {
    checkKind(kop, i, "Kopplung Load: Unzulässiges Kürzel!", "Stundenplan\\Common\\uKopplung", __LINE__);
    readRecord(ctx, kop, Data, i);
    TidyMitglieder(ctx, Data);
}

}  // namespace Kopplung

// Packs Data as a side effect, then returns p + 1 for the last member whose class differs from
// KueFirst[kla]. For example, classes at positions 0 to 2 give 3, and no class gives 0.
int CouplingClassCount(const TPlanContext& ctx, uint8_t* Data) {
    packByClass(ctx, Data);
    for (int p = KopplungLayout::MitgliedCount - 1; p >= 0; --p)
        if (memberClass(Data, p) != KueFirst[kla]) return p + 1;
    return 0;
}

int CouplingTeacherCount(const TPlanContext& ctx, uint8_t* Data) {
    // Packs and counts the same way on the teacher field, leaving classes at their positions.
    packByTeacher(ctx, Data);
    for (int p = KopplungLayout::MitgliedCount - 1; p >= 0; --p)
        if (memberTeacher(Data, p) != KueFirst[leh]) return p + 1;
    return 0;
}

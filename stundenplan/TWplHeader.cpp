/*
 * Converts the fixed header block at the start of a plan file between its byte form and
 * TWplHeader, builds the header of a new file, and compares two headers field by field. decode and
 * encode read and write the same fields at the same WplHeaderLayout offsets. newFileHeader places
 * every table back to back after the header block and stores each offset and record size.
 */
#include "TWplHeader.h"

#include "TWplOptions.h"
#include "uPlandatei.h"
#include "uPlanUtils.h"
#include "uStdPlan.h"

#include <cstring>

using namespace PlanUtils;

// Uses the ISO week of the current date, 1 to 53, so a date early in January can give 52 or 53.
int IsoWeekOfToday() { return now().date().weekNumber(); }

// p must hold at least WplHeaderLayout::Size (234) bytes; each field is read at its layout
// constant, so the order of members in the struct does not matter.
void TWplHeader::decode(const uint8_t* p) {
    using namespace WplHeaderLayout;
    // The 32 PrintOut bytes are copied raw, including whatever follows the end-of-file character.
    std::memcpy(this->PrintOut.data(), p + WplHeaderLayout::PrintOut, 32);
    this->StartPos = p[WplHeaderLayout::StartPos];
    this->OptPos = getU16(p, WplHeaderLayout::OptPos);
    this->Created = getI32(p, WplHeaderLayout::Created);
    // The 88 fill bytes are kept as read so that encode writes them back unchanged.
    std::memcpy(this->Fill.data(), p + WplHeaderLayout::Fill, 88);
    // Signatur is copied as 7 raw bytes; signature() cuts it at the first zero.
    std::memcpy(this->Signatur.data(), p + WplHeaderLayout::Signatur, 7);
    this->Version = getU16(p, WplHeaderLayout::Version);
    this->HeaderSize = getU16(p, WplHeaderLayout::HeaderSize);
    this->MaxRec = getU16(p, WplHeaderLayout::MaxRec);
    this->KueSize = p[WplHeaderLayout::KueSize];
    this->LeDataSize = getU16(p, WplHeaderLayout::LeDataSize);
    this->KlDataSize = getU16(p, WplHeaderLayout::KlDataSize);
    this->KoDataSize = getU16(p, WplHeaderLayout::KoDataSize);
    this->RqDataSize = getU16(p, WplHeaderLayout::RqDataSize);
    this->LePlanSize = getU16(p, WplHeaderLayout::LePlanSize);
    this->KlPlanSize = getU16(p, WplHeaderLayout::KlPlanSize);
    this->RaPlanSize = getU16(p, WplHeaderLayout::RaPlanSize);
    this->LeKueOffset = getI32(p, WplHeaderLayout::LeKueOffset);
    this->KoKueOffset = getI32(p, WplHeaderLayout::KoKueOffset);
    this->KlKueOffset = getI32(p, WplHeaderLayout::KlKueOffset);
    this->FaKueOffset = getI32(p, WplHeaderLayout::FaKueOffset);
    this->RaKueOffset = getI32(p, WplHeaderLayout::RaKueOffset);
    this->AbKueOffset = getI32(p, WplHeaderLayout::AbKueOffset);
    this->RqKueOffset = getI32(p, WplHeaderLayout::RqKueOffset);
    this->LeDataOffset = getI32(p, WplHeaderLayout::LeDataOffset);
    this->KoDataOffset = getI32(p, WplHeaderLayout::KoDataOffset);
    this->KlDataOffset = getI32(p, WplHeaderLayout::KlDataOffset);
    this->RqDataOffset = getI32(p, WplHeaderLayout::RqDataOffset);
    this->LePlanOffset = getI32(p, WplHeaderLayout::LePlanOffset);
    this->KlPlanOffset = getI32(p, WplHeaderLayout::KlPlanOffset);
    this->RaplanOffset = getI32(p, WplHeaderLayout::RaplanOffset);
    this->FaDataSize = getU16(p, WplHeaderLayout::FaDataSize);
    this->RaDataSize = getU16(p, WplHeaderLayout::RaDataSize);
    this->FaDataOffset = getI32(p, WplHeaderLayout::FaDataOffset);
    this->RaDataOffset = getI32(p, WplHeaderLayout::RaDataOffset);
    this->AbDataSize = getU16(p, WplHeaderLayout::AbDataSize);
    this->AbDataOffset = getI32(p, WplHeaderLayout::AbDataOffset);
    this->MaxVersion = p[WplHeaderLayout::MaxVersion];
    this->MaxPlStd = p[WplHeaderLayout::MaxPlStd];
    this->AktWeek = p[WplHeaderLayout::AktWeek];
    this->LastWeek = p[WplHeaderLayout::LastWeek];
    this->StartWeek = p[WplHeaderLayout::StartWeek];
}

// Mirror of decode. p needs 234 writable bytes, and bytes past the layout are left as they were.
void TWplHeader::encode(uint8_t* p) const {
    std::memcpy(p + WplHeaderLayout::PrintOut, PrintOut.data(), 32);
    p[WplHeaderLayout::StartPos] = StartPos;
    putU16(p, WplHeaderLayout::OptPos, OptPos);
    putI32(p, WplHeaderLayout::Created, Created);
    std::memcpy(p + WplHeaderLayout::Fill, Fill.data(), 88);
    std::memcpy(p + WplHeaderLayout::Signatur, Signatur.data(), 7);
    putU16(p, WplHeaderLayout::Version, Version);
    putU16(p, WplHeaderLayout::HeaderSize, HeaderSize);
    putU16(p, WplHeaderLayout::MaxRec, MaxRec);
    p[WplHeaderLayout::KueSize] = KueSize;
    putU16(p, WplHeaderLayout::LeDataSize, LeDataSize);
    putU16(p, WplHeaderLayout::KlDataSize, KlDataSize);
    putU16(p, WplHeaderLayout::KoDataSize, KoDataSize);
    putU16(p, WplHeaderLayout::RqDataSize, RqDataSize);
    putU16(p, WplHeaderLayout::LePlanSize, LePlanSize);
    putU16(p, WplHeaderLayout::KlPlanSize, KlPlanSize);
    putU16(p, WplHeaderLayout::RaPlanSize, RaPlanSize);
    putI32(p, WplHeaderLayout::LeKueOffset, LeKueOffset);
    putI32(p, WplHeaderLayout::KoKueOffset, KoKueOffset);
    putI32(p, WplHeaderLayout::KlKueOffset, KlKueOffset);
    putI32(p, WplHeaderLayout::FaKueOffset, FaKueOffset);
    putI32(p, WplHeaderLayout::RaKueOffset, RaKueOffset);
    putI32(p, WplHeaderLayout::AbKueOffset, AbKueOffset);
    putI32(p, WplHeaderLayout::RqKueOffset, RqKueOffset);
    putI32(p, WplHeaderLayout::LeDataOffset, LeDataOffset);
    putI32(p, WplHeaderLayout::KoDataOffset, KoDataOffset);
    putI32(p, WplHeaderLayout::KlDataOffset, KlDataOffset);
    putI32(p, WplHeaderLayout::RqDataOffset, RqDataOffset);
    putI32(p, WplHeaderLayout::LePlanOffset, LePlanOffset);
    putI32(p, WplHeaderLayout::KlPlanOffset, KlPlanOffset);
    putI32(p, WplHeaderLayout::RaplanOffset, RaplanOffset);
    putU16(p, WplHeaderLayout::FaDataSize, FaDataSize);
    putU16(p, WplHeaderLayout::RaDataSize, RaDataSize);
    putI32(p, WplHeaderLayout::FaDataOffset, FaDataOffset);
    putI32(p, WplHeaderLayout::RaDataOffset, RaDataOffset);
    putU16(p, WplHeaderLayout::AbDataSize, AbDataSize);
    putI32(p, WplHeaderLayout::AbDataOffset, AbDataOffset);
    p[WplHeaderLayout::MaxVersion] = MaxVersion;
    p[WplHeaderLayout::MaxPlStd] = MaxPlStd;
    p[WplHeaderLayout::AktWeek] = AktWeek;
    p[WplHeaderLayout::LastWeek] = LastWeek;
    p[WplHeaderLayout::StartWeek] = StartWeek;
}

QByteArray TWplHeader::signature() const {
    const char* s = reinterpret_cast<const char*>(Signatur.data());
    // strnlen stops at the first zero or after all 7 bytes, so a field with no zero gives 7 bytes;
    // for a new header, 6 copied characters and a zero give 6.
    return QByteArray(s, qsizetype(strnlen(s, Signatur.size())));
}

TWplHeader TWplHeader::newFileHeader(const QByteArray& printOutText) {
    TWplHeader h;
    // Text shown when the file is typed on a console, ended by the end-of-file character.
    QByteArray po = printOutText.left(30) + char(0x1A);
    // po holds at most 31 bytes, so it fits the 32-byte PrintOut; the bytes after it stay zero
    // from the member initialisers.
    std::memcpy(h.PrintOut.data(), po.constData(), size_t(po.size()));
    h.StartPos = 128;
    // The options record at 256 is 229 bytes long and so ends at 485, inside the 768-byte header
    // block set below.
    h.OptPos = uint16_t(WplOptionsLayout::FilePos);
    h.Created = int32_t(dateTimeToDosDate(now()));
    std::memcpy(h.Signatur.data(), "KV1115", 6);
    h.Version = 573;
    h.HeaderSize = 768;
    h.MaxRec = 257;
    // The abbreviation tables laid out below use this same stride, KueStrSize.
    h.KueSize = KueStrSize;
    h.LeDataSize = uint16_t(RecSize[leh]);
    h.KlDataSize = uint16_t(RecSize[kla]);
    h.KoDataSize = uint16_t(RecSize[kop]);
    h.RqDataSize = uint16_t(RecSize[raq]);
    h.FaDataSize = uint16_t(RecSize[fac]);
    h.RaDataSize = uint16_t(RecSize[rau]);
    h.AbDataSize = uint16_t(RecSize[abt]);
    // All three plan tables share one record size.
    h.LePlanSize = h.KlPlanSize = h.RaPlanSize = PlanBufLayout::Size;
    // The tables follow each other from the end of the header block.
    int32_t pos = h.HeaderSize;
    // next returns the current position and then advances it by the kind's record count times the
    // record size, so the order of the calls below fixes the file layout. For example, LeKueOffset
    // is 768 and KoKueOffset is 768 + KueRecords(leh) * KueStrSize.
    auto next = [&pos](TKueart k, int size) { int32_t at = pos; pos += KueRecords(k) * size; return at; };
    h.LeKueOffset = next(leh, KueStrSize);
    h.KoKueOffset = next(kop, KueStrSize);
    h.KlKueOffset = next(kla, KueStrSize);
    h.FaKueOffset = next(fac, KueStrSize);
    h.RaKueOffset = next(rau, KueStrSize);
    h.AbKueOffset = next(abt, KueStrSize);
    h.RqKueOffset = next(raq, KueStrSize);
    // The record tables follow the abbreviation tables, in an order that differs from the field
    // order: Rq, then Ra, then Fa.
    h.LeDataOffset = next(leh, h.LeDataSize);
    h.KoDataOffset = next(kop, h.KoDataSize);
    h.KlDataOffset = next(kla, h.KlDataSize);
    h.RqDataOffset = next(raq, h.RqDataSize);
    h.RaDataOffset = next(rau, h.RaDataSize);
    h.FaDataOffset = next(fac, h.FaDataSize);
    h.AbDataOffset = next(abt, h.AbDataSize);
    // Only the leh, kla and rau kinds get a plan table, and these come last.
    h.LePlanOffset = next(leh, h.LePlanSize);
    h.KlPlanOffset = next(kla, h.KlPlanSize);
    h.RaplanOffset = next(rau, h.RaPlanSize);
    h.MaxVersion = PlanVariants;
    h.MaxPlStd = PlanBufLayout::Entries;
    h.AktWeek = 1;
    // Both weeks start at today's ISO week, at most 53, so it fits a byte; AktWeek starts at 1.
    h.LastWeek = h.StartWeek = uint8_t(IsoWeekOfToday());
    return h;
}

// Compares fields with ==, which for PrintOut and Signatur means the whole arrays, bytes after the
// text included. It returns one line per field in header order, and Fill is not among the fields
// compared.
QStringList CompareHeaders(const TWplHeader& a, const TWplHeader& b) {
    QStringList lines;
    auto line = [&lines](const char* name, bool same) {
        lines << QString::fromLatin1(name) + QStringLiteral(": ") + (same ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    };
// #f turns the member name into the label, so each line carries the exact field name.
#define CMP(f) line(#f, a.f == b.f)
    CMP(PrintOut); CMP(StartPos); CMP(OptPos); CMP(Created); CMP(Signatur); CMP(Version); CMP(HeaderSize);
    CMP(MaxRec); CMP(KueSize); CMP(LeDataSize); CMP(KlDataSize); CMP(KoDataSize); CMP(RqDataSize);
    CMP(LePlanSize); CMP(KlPlanSize); CMP(RaPlanSize); CMP(LeKueOffset); CMP(KoKueOffset); CMP(KlKueOffset);
    CMP(FaKueOffset); CMP(RaKueOffset); CMP(AbKueOffset); CMP(RqKueOffset); CMP(LeDataOffset); CMP(KoDataOffset);
    // KlDataOffset alone is reported with both values rather than TRUE or FALSE, e.g.
    // "KlDataOffset: 4096 = 4096".
    lines << QStringLiteral("KlDataOffset: %1 = %2").arg(a.KlDataOffset).arg(b.KlDataOffset);
    CMP(RqDataOffset); CMP(LePlanOffset); CMP(KlPlanOffset); CMP(RaplanOffset); CMP(FaDataOffset);
    CMP(RaDataOffset); CMP(AbDataOffset); CMP(MaxVersion); CMP(MaxPlStd); CMP(AktWeek); CMP(LastWeek); CMP(StartWeek);
#undef CMP
    return lines;
}

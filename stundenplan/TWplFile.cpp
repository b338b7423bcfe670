/*
 * Opens, creates and maintains a timetable plan file through a PlanFileIO handle, finding every
 * table (abbreviations, data records, plans, options, school data, string lists) from the decoded
 * header FHeader and the version number FTyp. The constructor opens or creates the file,
 * identifies the version by its signature, checks that the header's tables fit the file, and then
 * loads the header, school data and lists; failures go into FOpenError, FStatus and FErrorText
 * instead of being thrown. Record reads convert older stored layouts to the in-memory one and
 * report only the first failure through the context, while record writes go straight to the open
 * file and raise. Close writes header, school data and lists back, does nothing when the bytes on
 * disk already match, and otherwise writes a full copy that replaces the file.
 */
#include "TWplFile.h"

#include "KvUtils.h"
#include "Oldtype.h"
#include "PlanFileIO.h"
#include "PlanRecordCodec.h"
#include "SafeFile.h"
#include "Wpdb.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace PlanUtils;

// Raises EAssertionFailed with the given text and the current source line when cond is false; used
// where a bad record number or variant would address bytes of another table.
#define PLAN_ASSERT(cond, text) \
    do { if (!(cond)) throw EAssertionFailed((text), QStringLiteral("Stundenplan\\Common\\uPlandatei"), __LINE__); } while (0)

namespace {
// Error text for a file whose signature is unknown or whose header does not fit the file;
// GetFileVersion returns -1 in both cases.
const QString kUnknownVersion = QStringLiteral("Konnte den Plan nicht laden (Unbekannte Dateiversion)");

// Prefers the message of the program's own Exception type; any other std::exception gives its
// what() text, decoded in the local 8-bit encoding.
QString exceptionText(const std::exception& e) {
    if (auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
    return QString::fromLocal8Bit(e.what());
}
}  // namespace

TWplFile::TWplFile(TPlanContext& Context, const QString& Filename, uint16_t Mode) : FContext(Context), Ffile(std::make_unique<PlanFileIO>()) {
    FDataFileName = Filename;
    FRefresh = 5;
    FLastTime = 0;
    FModified = false;
    FStatus = 0;
    // Starts from initialised school data, so a file without a school-data block, or one whose
    // block cannot be read, ends up with Schulnummer below 1 at the check further down.
    FSchulDaten.Init();
    // The creator of the file reports a failure, with ErrorText().
    if (Mode == CreateNew) {
        // FIsCreated stays false until CreatePlan has finished; PutPlanVar only builds real
        // records once it is true.
        FIsCreated = false;
        // Makes writeBack patch this file in place instead of writing a renamed copy.
        FCreatedHere = true;
        // Only EPlanIOError is turned into an open error here; an EAssertionFailed raised while
        // CreatePlan writes records leaves the constructor.
        const int e = Ffile->open(Filename, PlanFileIO::Access::Create);
        if (e != 0) {
            setOpenError(TOpenError::System, e, SystemErrorText(e));
        } else {
            try {
                CreatePlan();
            } catch (const EPlanIOError& x) {
                setOpenError(TOpenError::System, x.ErrorCode(), x.Text());
            }
        }
    } else {
        FReadOnly = Mode == OpenForReading;
        // A file opened only for reading is never written back, so opening it does not require
        // write permission and Close leaves it untouched.
        if (FReadOnly) WriteBackOnClose = false;
        const int e = Ffile->open(Filename, FReadOnly ? PlanFileIO::Access::Read : PlanFileIO::Access::ReadWrite);
        if (e != 0) {
            setOpenError(TOpenError::System, e, SystemErrorText(e));
        } else {
            FIsCreated = true;
        }
    }
    // Any open or create failure closes the handle at once; the object keeps existing, with
    // Status() nonzero and ErrorText() set.
    if (FStatus != 0) {
        Ffile->close();
        return;
    }
    // Applies to created files as well: the version is always taken from the signature on disk,
    // not from what CreatePlan assigned.
    FTyp = GetFileVersion();
    if (FTyp < FirstOpenableVersion) {
        // GetFileVersion returns -1 when the file is too short, cannot be read, has no known
        // signature or has a header that does not fit; a positive version below
        // FirstOpenableVersion is reported with its number instead.
        if (FTyp < 1) setOpenError(TOpenError::UnknownVersion, 1, kUnknownVersion);
        else setOpenError(TOpenError::OldVersion, 1, QStringLiteral("Die Plandatei hat die Version %1; gelesen werden die Versionen %2 bis %3.")
                                                         .arg(FTyp).arg(FirstOpenableVersion).arg(CurrentPlanVersion));
        Ffile->close();
        return;
    }
    try {
        // Decodes the header again from disk, so the week step that GetFileVersion's read already
        // applied is replaced, not doubled: AktWeek goes up by at most one per open.
        ReadFileHeader();
    } catch (const EPlanIOError& x) {
        setOpenError(TOpenError::System, x.ErrorCode(), x.Text());
        Ffile->close();
        return;
    }
    ReadSchuldaten();
    TVeltraplanOptions& options = FContext.Options();
    // Schulnummer below 1 is read as "no school data in this file".
    if (FSchulDaten.Schulnummer < 1) {
        // The file has no school data: show the settings' and leave the file's alone.
        FSchulDaten = options.OptionsToSchuldaten();
    } else {
        // Only data read from the file is marked as owned, so writeBack writes it back and never
        // stores the settings' values into a file that had none.
        FSchulDatenOwned = true;
        // The string lists are loaded only when the file carries school data; otherwise
        // FListsOwned stays false and writeBack skips the list block unless a list was changed.
        ReadStringlists();
        options.SchuldatenToOptions(FSchulDaten);
    }
    // Variant 1 is the default until GetPlan with Auto selects one from a class's week mask.
    FContext.CurrentVariant = 1;
}

TWplFile::~TWplFile() {
    try {
        // Close can only fail once, because it marks itself closed before writing; a failure of
        // the Exception type is sent to the context's messages.
        Close();
    } catch (const Exception& x) {
        FContext.Message(x.Message());
    }
}

void TWplFile::Close() {
    // A second call, for example from the destructor after an explicit Close, returns here and
    // does not write again.
    if (FClosed) return;
    FClosed = true;
    try {
        // Nothing is written back after a failed open (FStatus nonzero) or when write-back was
        // switched off.
        if (FStatus == 0 && WriteBackOnClose) writeBack();
    } catch (...) {
        // The handle is closed before the error is rethrown, so a failed write-back does not leave
        // the file open.
        Ffile->close();
        throw;
    }
    Ffile->close();
}

// One message per file, whatever number of records fails after it: the first
// failure says what is wrong, the rest would only repeat it.
void TWplFile::reportReadFailure(const std::exception& e) {
    if (FReadFailureReported) return;
    FReadFailureReported = true;
    // An EPlanIOError is described by its own Text(); anything else goes through exceptionText.
    const auto* io = dynamic_cast<const EPlanIOError*>(&e);
    FContext.Message(QStringLiteral("Die Plandatei %1 kann nicht vollständig gelesen werden: %2")
                         .arg(FDataFileName, io ? io->Text() : exceptionText(e)));
}

void TWplFile::setOpenError(TOpenError kind, int code, const QString& text) {
    FOpenError = kind;
    // A system error number is stored in FStatus narrowed to 16 bits; the version errors store 1.
    FStatus = int16_t(code);
    FErrorText = text;
}

// Closing writes header, school data and lists into a copy beside the file and
// renames it into place, so a failing disk or a file made read-only meanwhile
// leaves the previous content readable.
void TWplFile::writeBack() {
    // Each patch is a byte block and the file position it belongs at; the same list is used to
    // compare against the disk, to patch in place and to patch the copy.
    struct Patch { qint64 pos; QByteArray bytes; };
    std::vector<Patch> patches;
    QByteArray header(WplHeaderLayout::Size, '\0');
    FHeader.encode(reinterpret_cast<uint8_t*>(header.data()));
    // The header is always written back, because opening in a new week changes AktWeek and
    // LastWeek.
    patches.push_back({0, header});
    // Files older than SchulDatenVersion have no school-data or list block, so only the header is
    // written for them.
    if (FTyp >= SchulDatenVersion) {
        if (FSchulDatenOwned) {
            QByteArray sd(SchulDatenLayout::Size, '\0');
            FSchulDaten.encode(reinterpret_cast<uint8_t*>(sd.data()));
            patches.push_back({SchulDatenPos, sd});
        }
        // Both lists are written as one block at StringListsPos, Kursarten first, in the same
        // order ReadStringlists loads them.
        if (FListsOwned || FKursarten.Modified() || FFachStatkue.Modified())
            patches.push_back({StringListsPos, FKursarten.block() + FFachStatkue.block()});
    }
    if (FCreatedHere) {
        // A file this object created is still the writer's own (not yet under its name):
        // written in place, and a failure is the writer's to name.
        for (const Patch& p : patches) {
            Ffile->seek(p.pos);
            Ffile->write(p.bytes.constData(), p.bytes.size());
        }
        return;
    }
    // When every patch already matches the disk, the file is not touched at all; a patch that
    // would reach past the end counts as a difference.
    try {
        const qint64 size = Ffile->size();
        bool same = true;
        for (const Patch& p : patches) {
            if (p.pos + p.bytes.size() > size) { same = false; break; }
            QByteArray onDisk(p.bytes.size(), Qt::Uninitialized);
            Ffile->seek(p.pos);
            Ffile->read(onDisk.data(), onDisk.size());
            if (onDisk != p.bytes) { same = false; break; }
        }
        if (same) return;
        // Checks the owner's write permission first, so a file made read-only fails with EACCES
        // before any copy is started.
        if (!(QFileInfo(FDataFileName).permissions() & QFileDevice::WriteOwner)) throw EPlanIOError::System(EACCES);
        SafeFile out(FDataFileName);
        if (!out.open(QIODevice::WriteOnly)) throw EInOutError(out.systemErrorText());
        // Copies the current content in 1 MiB chunks, including every record written directly
        // since opening; for example a 2.5 MiB file takes reads of 1 MiB, 1 MiB and 0.5 MiB.
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        Ffile->seek(0);
        for (qint64 done = 0; done < size;) {
            const qint64 n = std::min<qint64>(chunk.size(), size - done);
            Ffile->read(chunk.data(), n);
            if (out.write(chunk.constData(), n) != n) throw EInOutError(out.systemErrorText());
            done += n;
        }
        // The patches are applied over the copy, so the file under its name keeps its previous
        // bytes until commit.
        for (const Patch& p : patches) {
            if (!out.seek(p.pos) || out.write(p.bytes) != p.bytes.size()) throw EInOutError(out.systemErrorText());
        }
        if (!out.commit()) throw EInOutError(out.systemErrorText());
    } catch (const EPlanIOError& x) {
        throw EInOutError(QStringLiteral("Die Plandatei %1 kann nicht gespeichert werden: %2").arg(FDataFileName, x.Text()));
    } catch (const EInOutError& x) {
        throw EInOutError(QStringLiteral("Die Plandatei %1 kann nicht gespeichert werden: %2").arg(FDataFileName, x.Message()));
    }
}

// Reopens in the mode chosen at construction, never with Create, so an existing file is not
// emptied; a failure is stored in FStatus as the system's error number, while FOpenError is left
// as it was.
void TWplFile::reopen() {
    Ffile->close();
    const int e = Ffile->open(FDataFileName, FReadOnly ? PlanFileIO::Access::Read : PlanFileIO::Access::ReadWrite);
    if (e != 0) FStatus = int16_t(e);
}

// Offsets, sizes and plan positions come only from the decoded header; a kind without a table
// gives offset -1 or size 0, which the fits check in layoutFits rejects.
qint64 TWplFile::kueOffset(TKueart Art) const {
    switch (Art) {
    case leh: return FHeader.LeKueOffset;
    case kla: return FHeader.KlKueOffset;
    case rau: return FHeader.RaKueOffset;
    case fac: return FHeader.FaKueOffset;
    case kop: return FHeader.KoKueOffset;
    case abt: return FHeader.AbKueOffset;
    case raq: return FHeader.RqKueOffset;
    default: return -1;
    }
}

qint64 TWplFile::dataOffset(TKueart Art) const {
    switch (Art) {
    case leh: return FHeader.LeDataOffset;
    case kla: return FHeader.KlDataOffset;
    case rau: return FHeader.RaDataOffset;
    case fac: return FHeader.FaDataOffset;
    case kop: return FHeader.KoDataOffset;
    case abt: return FHeader.AbDataOffset;
    case raq: return FHeader.RqDataOffset;
    default: return -1;
    }
}

int TWplFile::dataSize(TKueart Art) const {
    switch (Art) {
    case leh: return FHeader.LeDataSize;
    case kla: return FHeader.KlDataSize;
    case rau: return FHeader.RaDataSize;
    case fac: return FHeader.FaDataSize;
    case kop: return FHeader.KoDataSize;
    case abt: return FHeader.AbDataSize;
    case raq: return FHeader.RqDataSize;
    default: return 0;
    }
}

// Only teachers, classes and rooms (leh, kla, rau) have stored plans.
qint64 TWplFile::planOffset(TKueart Art) const {
    switch (Art) {
    case leh: return FHeader.LePlanOffset;
    case kla: return FHeader.KlPlanOffset;
    case rau: return FHeader.RaplanOffset;
    default: return -1;
    }
}

int TWplFile::planSize(TKueart Art) const {
    switch (Art) {
    case leh: return FHeader.LePlanSize;
    case kla: return FHeader.KlPlanSize;
    case rau: return FHeader.RaPlanSize;
    default: return 0;
    }
}

// Every table the header describes must lie inside the file and have the record
// size this version stores; otherwise the header cannot be trusted at all.
bool TWplFile::layoutFits(qint64 fileSize) const {
    // KueSize is the stride between stored abbreviations and must be between 1 and KueStrSize
    // bytes.
    if (FHeader.KueSize < 1 || FHeader.KueSize > KueStrSize) return false;
    if (FHeader.MaxPlStd > PlanBufLayout::Entries) return false;
    // The check passes for a table that starts at a non-negative offset, has a positive record
    // size and ends within the file; for example offset 1000 with 50 records of 12 bytes ends at
    // 1600, so a file of 1599 bytes fails.
    auto fits = [fileSize](qint64 offset, int count, int size) {
        return offset >= 0 && size > 0 && offset + qint64(count) * size <= fileSize;
    };
    for (int k = 0; k < StoredKueArten; ++k) {
        const TKueart art = TKueart(k);
        // Checked against FTyp, which GetFileVersion temporarily sets to the candidate version
        // before calling this.
        if (dataSize(art) != StoredDataSize(art, FTyp)) return false;
        if (!fits(kueOffset(art), KueRecords(art), FHeader.KueSize)) return false;
        if (!fits(dataOffset(art), KueRecords(art), dataSize(art))) return false;
    }
    const int layoutSize = UsesOldPlanLayout(FTyp) ? PlanBuf20Layout::Size : PlanBufLayout::Size;
    for (TKueart art : {leh, kla, rau}) {
        // A plan stride may be larger than the layout for this version, but not smaller, because a
        // plan record is read with planLayoutSize() bytes.
        if (planSize(art) < layoutSize) return false;
        if (!fits(planOffset(art), KueRecords(art), planSize(art))) return false;
    }
    if (FTyp >= SchulDatenVersion && SchulDatenPos + SchulDatenLayout::Size > fileSize) return false;
    return true;
}

int TWplFile::ReadFileHeader() {
    uint8_t b[WplHeaderLayout::Size];
    Ffile->seek(0);
    Ffile->read(b, sizeof b);
    FHeader.decode(b);
    // Any change of calendar week advances AktWeek by exactly one, however many weeks have passed;
    // for example LastWeek 10 and today's week 13 gives AktWeek + 1 and LastWeek 13. As a uint8_t,
    // 255 wraps to 0.
    const int w = IsoWeekOfToday();
    if (w != FHeader.LastWeek) {
        FHeader.AktWeek = uint8_t(FHeader.AktWeek + 1);
        FHeader.LastWeek = uint8_t(w);
    }
    // The context's current week is what GetPlan's Auto choice of variant uses.
    FContext.CurrentWeek = w;
    return WplHeaderLayout::Size;
}

int16_t TWplFile::GetFileVersion() {
    // The constructor has just opened the file; opening it again only costs time.
    if (!Ffile->isOpen()) reopen();
    if (!Ffile->isOpen()) return -1;
    try {
        const qint64 size = Ffile->size();
        // A file shorter than the minimum is treated as unknown without reading it.
        if (size >= WplHeaderLayout::MinFileSize) {
            ReadFileHeader();
            const QString sig = QString::fromLatin1(FHeader.signature());
            int found = -1;
            for (int i = 0; i < PlanSignatures().size(); ++i)
                if (PlanSignatures()[i].compare(sig, Qt::CaseInsensitive) == 0) { found = i; break; }
            if (found >= 0) {
                // The version number is the position of the matching signature plus one; the first
                // signature in the list is version 1.
                const int16_t v = int16_t(found + 1);
                // layoutFits reads FTyp through dataSize checks and the plan layout, so the
                // candidate version is set for the check and the previous value is restored
                // afterwards.
                const int16_t saved = FTyp;
                FTyp = v;
                // Versions too old to open are returned without a layout check, so the constructor
                // can report their number.
                const bool ok = v < FirstOpenableVersion || layoutFits(size);
                FTyp = saved;
                if (ok) return v;
            }
        }
    } catch (const EPlanIOError&) {
    }
    // Every -1 result closes the handle; the constructor then reports the error without reading
    // anything further.
    Ffile->close();
    return -1;
}

QString TWplFile::GetFileDate() const {
    const QString sig = QString::fromLatin1(FHeader.signature());
    for (int i = 0; i < PlanSignatures().size(); ++i)
        if (PlanSignatures()[i].compare(sig, Qt::CaseInsensitive) == 0) return PlanSignatureDates()[i];
    return QStringLiteral("Unbekannt");
}

QString TWplFile::GetCreateTime() const {
    uint32_t created = uint32_t(FHeader.Created);
    // Headers of versions below 7 have no usable creation stamp; the file's modification time is
    // used in its place.
    if (FTyp < 7) created = dateTimeToDosDate(QFileInfo(FDataFileName).lastModified());
    const QDateTime dt = dosDateToDateTime(created);
    if (!dt.isValid()) return QString();
    return dt.toString(QStringLiteral("dd.MM. yyyy 'um' hh:mm:ss 'Uhr'"));
}

namespace {
// An abbreviation from its stored bytes (size of them; the rest as the dots
// leave them): free and end entries in their full form, names trimmed.
tKueStr storedKuerzel(const uint8_t* stored, int size) {
    // Starts from the all-dots value, so bytes beyond the stored size keep what dots() gives them.
    tKueStr result = tKueStr::dots();
    uint8_t raw[KueStrSize];
    std::memcpy(raw, &result, KueStrSize);
    std::memcpy(raw, stored, size_t(size));
    std::memcpy(&result, raw, KueStrSize);
    // A stored entry starting with '.' (free) or '-' (end of table) is returned in its full
    // constant form, without trimming.
    if (result.startsWith('.')) return tKueStr::dots();
    if (result.startsWith('-')) return tKueStr::dashes();
    // Trimmed as trimBytes does (characters up to the blank go at both ends), without a detour through QByteArray.
    int from = 0, to = std::min<int>(result.len, 10);
    while (from < to && result.ch[size_t(from)] <= ' ') ++from;
    while (to > from && result.ch[size_t(to - 1)] <= ' ') --to;
    // For example, stored "  AB      " becomes "AB" with len 2.
    tKueStr trimmed;
    trimmed.len = uint8_t(to - from);
    std::memcpy(trimmed.ch.data(), result.ch.data() + from, size_t(to - from));
    return trimmed;
}
}  // namespace

tKueStr TWplFile::ReadKuerzel(TKueart Art, int16_t Kuerzel) {
    // A kind without a table, a negative number or a number past the table gives the free entry,
    // as does a failed read.
    if (Art >= StoredKueArten || Kuerzel < 0 || Kuerzel >= KueRecords(Art)) return tKueStr::dots();
    // Reads at most KueStrSize bytes, even though records lie KueSize bytes apart.
    const int size = std::clamp<int>(FHeader.KueSize, 0, KueStrSize);
    uint8_t raw[KueStrSize];
    try {
        Ffile->readAt(kueOffset(Art) + qint64(Kuerzel) * FHeader.KueSize, raw, size);
    } catch (const EPlanIOError&) {
        return tKueStr::dots();
    }
    return storedKuerzel(raw, size);
}

std::vector<tKueStr> TWplFile::ReadKuerzelTable(TKueart Art) {
    std::vector<tKueStr> names;
    if (Art >= StoredKueArten) return names;
    const int records = KueRecords(Art);
    const int size = std::clamp<int>(FHeader.KueSize, 0, KueStrSize);
    // One read covers the whole table, records times KueSize bytes; a negative KueSize gives an
    // empty buffer.
    std::vector<uint8_t> table(size_t(records) * size_t(std::max<int>(FHeader.KueSize, 0)));
    try {
        Ffile->readAt(kueOffset(Art), table.data(), qint64(table.size()));
    } catch (const EPlanIOError&) {
        // A table cut short: record by record, as far as each one reads.
        for (int n = 0; n < records; ++n) names.push_back(ReadKuerzel(Art, int16_t(n)));
        return names;
    }
    names.reserve(size_t(records));
    // Each entry is decoded from the same bytes and in the same way as ReadKuerzel decodes it.
    for (int n = 0; n < records; ++n) names.push_back(storedKuerzel(table.data() + size_t(n) * size_t(FHeader.KueSize), size));
    return names;
}

void TWplFile::WriteKuerzel(TKueart Art, int16_t Kuerzel, const tKueStr& KueStr) {
    // Unlike WriteData, an out-of-range record number is silently ignored.
    if (Art >= StoredKueArten || Kuerzel < 0 || Kuerzel >= KueRecords(Art)) return;
    Ffile->seek(kueOffset(Art) + qint64(Kuerzel) * FHeader.KueSize);
    QByteArray s = KueStr.bytes();
    // Free and end-of-table entries are always written as ten dots or ten dashes.
    if (s.startsWith('.')) s = QByteArray(10, '.');
    else if (s.startsWith('-')) s = QByteArray(10, '-');
    // The name is trimmed, padded with KueWidth blanks (0 to 10) and then cut to KueSize and to 10
    // bytes; for example, with KueSize 6 and KueWidth 10, "AB" is stored as "AB" followed by four
    // blanks.
    s = (trimBytes(s) + QByteArray(std::clamp(FContext.KueWidth, 0, 10), ' ')).left(FHeader.KueSize).left(10);
    const tKueStr stored = tKueStr::fromBytes(s);
    uint8_t raw[KueStrSize];
    std::memcpy(raw, &stored, KueStrSize);
    Ffile->write(raw, std::clamp<int>(FHeader.KueSize, 0, KueStrSize));
    FModified = true;
}

int TWplFile::ReadData(TKueart Art, int16_t Kuerzel, uint8_t* Data) {
    if (Kuerzel < 0 || Art >= StoredKueArten) return 0;
    try {
        // A number past the table is treated like a read past the end, so it goes through the same
        // reporting path as a short file.
        if (Kuerzel >= KueRecords(Art)) throw EPlanIOError(EPlanIOError::TKind::EndOfFile);
        const int size = dataSize(Art);
        // The buffer holds at least MaxRecSize bytes and is zero-filled, so converting a shorter,
        // older record reads zeros beyond the stored bytes.
        std::vector<uint8_t> buf(size_t(std::max(size, MaxRecSize)), 0);
        Ffile->seek(dataOffset(Art) + qint64(Kuerzel) * size);
        Ffile->read(buf.data(), size);
        if (NeedsConversion(Art, FTyp)) ConvertFromStored(FContext, Art, FTyp, buf.data(), Data);
        else std::memcpy(Data, buf.data(), size_t(RecSize[Art]));
        // For rooms from files older than CurrentPlanVersion, the 16-bit value at offset 29 of the
        // in-memory record is set to 0.
        if (Art == rau && FTyp < CurrentPlanVersion) putI16(Data, 29, 0);
        // Returns the stored record size, not the size of the in-memory record.
        return size;
    } catch (const EInOutError& e) {
        reportReadFailure(e);
        return 0;
    }
}

int TWplFile::ReadDataHeader(TKueart Art, int16_t Kuerzel, uint8_t* Data) {
    if (Kuerzel < 0 || Art >= StoredKueArten) return 0;
    try {
        if (Kuerzel >= KueRecords(Art)) throw EPlanIOError(EPlanIOError::TKind::EndOfFile);
        Ffile->seek(dataOffset(Art) + qint64(Kuerzel) * dataSize(Art));
        // Reads only the first 8 stored bytes of the record, with no version conversion.
        Ffile->read(Data, 8);
        return 8;
    } catch (const EInOutError& e) {
        reportReadFailure(e);
        return 0;
    }
}

void TWplFile::WriteData(TKueart Art, int16_t Kuerzel, const uint8_t* Data) {
    if (Art >= StoredKueArten) return;
    // A record number outside the table would overwrite the neighbouring table.
    PLAN_ASSERT(Kuerzel >= 0 && Kuerzel < KueRecords(Art), QStringLiteral("Fehlerhaftes Kürzel: %1").arg(Kuerzel));
    FModified = true;
    const int size = dataSize(Art);
    // The zero-filled buffer means stored bytes that neither the conversion nor the copy fills are
    // written as zeros.
    std::vector<uint8_t> buf(size_t(std::max(size, MaxRecSize)), 0);
    if (NeedsConversion(Art, FTyp)) ConvertToStored(Art, FTyp, Data, buf.data());
    else std::memcpy(buf.data(), Data, size_t(RecSize[Art]));
    Ffile->seek(dataOffset(Art) + qint64(Kuerzel) * size);
    Ffile->write(buf.data(), size);
}

int TWplFile::planLayoutSize() const { return UsesOldPlanLayout(FTyp) ? PlanBuf20Layout::Size : PlanBufLayout::Size; }

void TWplFile::checkPlanRecord(TKueart Art, int Kuerzel, int variant) const {
    PLAN_ASSERT(Kuerzel >= 0 && Kuerzel < KueRecords(Art), QStringLiteral("Fehlerhaftes Kürzel: %1").arg(Kuerzel));
    // A record holds two variants; any other number would address bytes outside it.
    PLAN_ASSERT(variant >= 1 && variant <= PlanVariants, QStringLiteral("Unzulässige Planvariante: %1").arg(variant));
}

// Fills Data from one variant of a stored plan record; returns the number of
// occupied entries among the first MaxPlStd.
int TWplFile::unpackPlan(TKueart Art, const uint8_t* rec, TStdPlan& Data, int variant) const {
    const int maxPlStd = FHeader.MaxPlStd;
    // Every cell starts as this kind's empty cell; only the slots found in the record are filled
    // in.
    const TPlanCell empty = EmptyPlanCell(Art);
    int count = 0;
    if (!UsesOldPlanLayout(FTyp)) {
        Data.Kuerzel = getI16(rec, PlanBufLayout::Kuerzel);
        Data.LastMod = getDouble(rec, PlanBufLayout::LastMod);
        Data.Plan.fill(empty);
        Data.Woche = getU64(rec, PlanBufLayout::Periode);
        const uint8_t* v = rec + PlanBufLayout::Buf + (variant - 1) * PlanBufLayout::VariantSize;
        // Reads no more than MaxPlStd entries and never more than the layout holds; layoutFits has
        // already rejected a MaxPlStd larger than that.
        for (int e = 0; e < std::min(maxPlStd, PlanBufLayout::Entries); ++e) {
            TPlanCell cell;
            const int s = ReadPlanEntry(TConstPlanEntryBytes(v + e * PlanBufLayout::EntrySize, PlanBufLayout::EntrySize), cell);
            // Every entry with a nonzero slot is counted, including one whose slot lies outside
            // the grid and is therefore not stored.
            if (s != 0) ++count;
            if (IsPlanSlot(s)) Data.cell(SlotPeriod(s), SlotDay(s)) = cell;
        }
        return count;
    }
    PLAN_ASSERT(maxPlStd <= PlanBuf20Layout::MaxPlStd, QStringLiteral("Zu viele Unterrichtseinheiten!"));
    Data.Kuerzel = getI16(rec, PlanBuf20Layout::Kuerzel);
    Data.LastMod = dosDateToTDateTime(getU32(rec, PlanBuf20Layout::LastMod));
    Data.Woche = getU64(rec, PlanBuf20Layout::Periode);
    Data.Plan.fill(empty);
    const uint8_t* v = rec + PlanBuf20Layout::Buf + (variant - 1) * PlanBuf20Layout::VariantSize;
    for (int e = 0; e < maxPlStd; ++e) {
        const TOldPlanEntry entry =
            ReadOldPlanEntry(TConstOldPlanEntryBytes(v + e * PlanBuf20Layout::EntrySize, PlanBuf20Layout::EntrySize));
        if (entry.Slot == 0) continue;
        ++count;
        // A slot outside the grid is ignored, as in the current layout.
        if (!IsPlanSlot(entry.Slot)) continue;
        TPlanCell& cell = Data.cell(SlotPeriod(entry.Slot), SlotDay(entry.Slot));
        // The old layout stores three partners; the fourth is set to the first teacher number.
        cell.partner = {entry.Partner[0], entry.Partner[1], entry.Partner[2], KueFirst[leh]};
        cell.marked = entry.Marked ? 1 : 0;
    }
    const TConstOldBlockedBytes sperr(rec + PlanBuf20Layout::Sperr + (variant - 1) * PlanBuf20Layout::SperrSize,
                                      PlanBuf20Layout::SperrSize);
    // Blocked slots are applied after the entries, so a blocked slot replaces any entry at the
    // same place with an empty cell that has blocked set.
    for (int s = 1; s <= PlanSlots; ++s) {
        if (IsOldSlotBlocked(sperr, s)) {
            TPlanCell& cell = Data.cell(SlotPeriod(s), SlotDay(s));
            cell = empty;
            cell.blocked = 1;
        }
    }
    return count;
}

void TWplFile::readPlanRecord(TKueart Art, int Kuerzel, uint8_t* rec) {
    // Reads planLayoutSize() bytes from the start of the record; any bytes beyond that within the
    // stride are skipped.
    Ffile->readAt(planOffset(Art) + qint64(Kuerzel) * planSize(Art), rec, planLayoutSize());
}

int TWplFile::GetPlan(TKueart Art, int Kuerzel, PStdPlan Data, bool Auto) {
    PLAN_ASSERT(Kuerzel >= 0, QStringLiteral("Fehlerhaftes Kürzel: %1").arg(Kuerzel));
    PLAN_ASSERT(Art <= rau, QStringLiteral("Unzulässige Kürzelart"));
    int bytes = 0;
    try {
        checkPlanRecord(Art, Kuerzel, 1);
        std::array<uint8_t, PlanBufLayout::Size> rec;
        readPlanRecord(Art, Kuerzel, rec.data());
        bytes = planLayoutSize();
        // For classes with Auto set, bit CurrentWeek-1 of the week mask selects the variant: week
        // 5 tests bit 4, so a mask of 0x10 gives variant 2. Weeks outside 1 to 64 give variant 1.
        if (Art == kla && Auto) {
            const TPeriode weeks = getU64(rec.data(), UsesOldPlanLayout(FTyp) ? PlanBuf20Layout::Periode : PlanBufLayout::Periode);
            const int bit = FContext.CurrentWeek - 1;
            FContext.CurrentVariant = (bit >= 0 && bit < 64 && (weeks >> bit) & 1u) ? 2 : 1;
        }
        checkPlanRecord(Art, Kuerzel, FContext.CurrentVariant);
        const int count = unpackPlan(Art, rec.data(), *Data, FContext.CurrentVariant);
        Data->PlanVariante = FContext.CurrentVariant;
        return count;
    } catch (const std::exception& e) {
        reportReadFailure(e);
        // On failure, returns 0 if the record could not be read, and the layout size if the
        // failure came after reading.
        return bytes;
    }
}

int TWplFile::GetPlanVar(TKueart Art, int Kuerzel, TStdPlan& Data, int AVariante) {
    PLAN_ASSERT(Art <= rau, QStringLiteral("Unzulässige Kürzelart"));
    int bytes = 0;
    try {
        checkPlanRecord(Art, Kuerzel, AVariante);
        std::array<uint8_t, PlanBufLayout::Size> rec;
        readPlanRecord(Art, Kuerzel, rec.data());
        bytes = planLayoutSize();
        const int count = unpackPlan(Art, rec.data(), Data, AVariante);
        // PlanVariante is set from the context's current variant, not from AVariante.
        Data.PlanVariante = FContext.CurrentVariant;
        return count;
    } catch (const std::exception& e) {
        reportReadFailure(e);
        return bytes;
    }
}

// Write errors are raised, never reported and passed over: a plan file that
// misses a record must not be taken for a whole one.
int TWplFile::PutPlanVar(TKueart Art, int Kuerzel, TStdPlan& Data, int AVariante) {
    PLAN_ASSERT(Art <= rau, QStringLiteral("Unzulässige Kürzelart"));
    checkPlanRecord(Art, Kuerzel, AVariante);
    const bool old = UsesOldPlanLayout(FTyp);
    const int size = planLayoutSize();
    const qint64 pos = planOffset(Art) + qint64(Kuerzel) * planSize(Art);
    std::vector<uint8_t> rec(size_t(size), 0);
    // The existing record is read first so that the other variant and any fields not written here
    // keep their values; a record beyond the end of the file starts from zeros.
    if (FIsCreated && pos + size <= Ffile->size()) {
        Ffile->seek(pos);
        Ffile->read(rec.data(), size);
    }
    // Before CreatePlan has finished, neither branch applies and the record is written as zeros.
    if (FIsCreated && !old) {
        putI16(rec.data(), PlanBufLayout::Kuerzel, Data.Kuerzel);
        putDouble(rec.data(), PlanBufLayout::LastMod, Data.LastMod);
        putU64(rec.data(), PlanBufLayout::Periode, Data.Woche);
        const TVeltraplanOptions& o = FContext.Options();
        const int periods = std::clamp<int>(o.StundenProTag, 0, MaxPlanPeriods);
        const int days = std::clamp<int>(o.TageProWoche, 0, MaxPlanDays);
        uint8_t* entry = rec.data() + PlanBufLayout::Buf + (AVariante - 1) * PlanBufLayout::VariantSize;
        // Current layout: entries are written period by period and, within a period, day by day,
        // for the periods and days set in the options; entries outside that range keep their
        // earlier bytes.
        for (int p = 1; p <= periods; ++p)
            for (int d = 1; d <= days; ++d) {
                WritePlanEntry(TPlanEntryBytes(entry, PlanBufLayout::EntrySize), PlanSlot(p, d), Data.cell(p, d));
                entry += PlanBufLayout::EntrySize;
            }
        Data.PlanVariante = FContext.CurrentVariant;
    } else if (FIsCreated) {
        putU32(rec.data(), PlanBuf20Layout::LastMod, dateTimeToDosDate(tDateTimeToDateTime(Data.LastMod)));
        putI16(rec.data(), PlanBuf20Layout::Kuerzel, Data.Kuerzel);
        putU64(rec.data(), PlanBuf20Layout::Periode, Data.Woche);
        uint8_t* sperr = rec.data() + PlanBuf20Layout::Sperr + (AVariante - 1) * PlanBuf20Layout::SperrSize;
        uint8_t* entries = rec.data() + PlanBuf20Layout::Buf + (AVariante - 1) * PlanBuf20Layout::VariantSize;
        // Old layout: this variant's block bits and entries are cleared first, so cells that are
        // now free disappear from the record.
        std::memset(sperr, 0, PlanBuf20Layout::SperrSize);
        std::memset(entries, 0, PlanBuf20Layout::VariantSize);
        uint8_t* entry = entries;
        for (int d = 1; d <= MaxPlanDays; ++d)
            for (int p = 1; p <= MaxPlanPeriods; ++p) {
                const TPlanCell& cell = Data.cell(p, d);
                const int s = PlanSlot(p, d);
                const int x = cell.partner[0];
                // Blocked cells and block abbreviations set only a block bit; free cells take no
                // entry; all others are packed one after another in day-major order.
                if (cell.blocked || IsBlockKuerzel(FContext, x)) {
                    BlockOldSlot(TOldBlockedBytes(sperr, PlanBuf20Layout::SperrSize), s);
                } else if (!IsFreeKuerzel(FContext, x)) {
                    WriteOldPlanEntry(TOldPlanEntryBytes(entry, PlanBuf20Layout::EntrySize),
                                      {s, cell.marked != 0, {cell.partner[0], cell.partner[1], cell.partner[2]}});
                    entry += PlanBuf20Layout::EntrySize;
                }
            }
    }
    Ffile->seek(pos);
    Ffile->write(rec.data(), size);
    FModified = true;
    return size;
}

void TWplFile::ReadOptions() {
    try {
        Ffile->seek(WplOptionsLayout::FilePos);
        Ffile->read(FOptions.raw.data(), WplOptionsLayout::Size);
    } catch (const EPlanIOError&) {
        // On a failed read, the context's comment and school type are left as they were.
        return;
    }
    TVeltraplanOptions& o = FContext.Options();
    // Only the comment (60) and school type (2) fields reach the context; the remaining raw bytes
    // stay in FOptions for WriteOptions.
    o.kommentar = getSS(FOptions.raw.data(), WplOptionsLayout::Kom, 60);
    o.Schulform = getSS(FOptions.raw.data(), WplOptionsLayout::Schulform, 2);
}

void TWplFile::WriteOptions() {
    // The other fields belong to the timetabling module: keep them as stored.
    try {
        Ffile->seek(WplOptionsLayout::FilePos);
        Ffile->read(FOptions.raw.data(), WplOptionsLayout::Size);
    } catch (const EPlanIOError&) {
    }
    const TVeltraplanOptions& o = FContext.Options();
    putSS(FOptions.raw.data(), WplOptionsLayout::Kom, 60, o.kommentar);
    putSS(FOptions.raw.data(), WplOptionsLayout::Schulform, 2, o.Schulform);
    Ffile->seek(WplOptionsLayout::FilePos);
    Ffile->write(FOptions.raw.data(), WplOptionsLayout::Size);
    FModified = true;
}

void TWplFile::ReadSchuldaten() {
    if (FTyp < SchulDatenVersion) return;
    try {
        uint8_t b[SchulDatenLayout::Size];
        Ffile->seek(SchulDatenPos);
        Ffile->read(b, sizeof b);
        // On a failed read, FSchulDaten keeps the values it had before.
        FSchulDaten.decode(b);
    } catch (const EPlanIOError&) {
    }
}

void TWplFile::WriteSchuldaten() {
    if (FTyp < SchulDatenVersion) return;
    uint8_t b[SchulDatenLayout::Size];
    FSchulDaten.encode(b);
    Ffile->seek(SchulDatenPos);
    // Writes directly to the open file; Close also writes it back, but only when the school data
    // is owned.
    Ffile->write(b, sizeof b);
    FModified = true;
}

void TWplFile::ReadStringlists() {
    if (FTyp < SchulDatenVersion) return;
    // Loading into temporaries means a block that fails partway does not replace either member
    // list.
    TFileStringList kursarten, fachStatkue;
    try {
        Ffile->seek(StringListsPos);
        kursarten.Load(*Ffile);
        fachStatkue.Load(*Ffile);
    } catch (const EPlanIOError&) {
        return;  // a damaged block leaves both lists unloaded, and closing leaves it alone
    }
    FKursarten = kursarten;
    FFachStatkue = fachStatkue;
    FListsOwned = true;
}

void TWplFile::WriteStringLists() {
    if (FTyp < SchulDatenVersion) return;
    // Same position and order that ReadStringlists reads.
    Ffile->seek(StringListsPos);
    FKursarten.Store(*Ffile);
    FFachStatkue.Store(*Ffile);
}

void TWplFile::WriteHeader() {
    uint8_t b[WplHeaderLayout::Size];
    FHeader.encode(b);
    Ffile->seek(0);
    Ffile->write(b, sizeof b);
}

void TWplFile::RestoreHeader() {
    // Replaces the header with a fresh one built from the context's PrintOutText and writes it at
    // position 0.
    FHeader = TWplHeader::newFileHeader(FContext.PrintOutText);
    WriteHeader();
}

void TWplFile::SetSchuldaten(const TSchulDaten& Value) {
    FSchulDaten = Value;
    // Marked as owned, so Close writes it back even to a file that had no school data when it was
    // opened.
    FSchulDatenOwned = true;
    WriteSchuldaten();
}

void TWplFile::CreatePlan() {
    FHeader = TWplHeader::newFileHeader(FContext.PrintOutText);
    FTyp = CurrentPlanVersion;
    WriteHeader();
    const QByteArray dots(KueStrSize - 1, '.'), dashes(KueStrSize - 1, '-');
    // Every abbreviation table starts with all records free and the last record as the
    // end-of-table marker.
    for (int k = 0; k < StoredKueArten; ++k) {
        const TKueart art = TKueart(k);
        const int last = KueRecords(art) - 1;
        for (int n = 0; n < last; ++n) WriteKuerzel(art, int16_t(n), tKueStr::fromBytes(dots));
        WriteKuerzel(art, int16_t(last), tKueStr::fromBytes(dashes));
    }
    std::array<uint8_t, MaxRecSize> buf{};
    // Each number from KueFirst to KueLast gets default data, stored at record i - KueFirst.
    for (TKueart art : {leh, kop, kla, raq, rau, fac, abt})
        for (int i = KueFirst[art]; i <= KueLast[art]; ++i) {
            buf.fill(0);
            NewKuerzelData(FContext, art, buf.data(), i);
            WriteData(art, int16_t(i - KueFirst[art]), buf.data());
        }
    WriteSchuldaten();
    WriteStringLists();
    // Set last, so PutPlanVar only reads and builds real records once the whole file has been laid
    // out.
    FIsCreated = true;
}

void TWplFile::ClonePlan(TWplFile& aDest) {
    aDest.FTyp = CurrentPlanVersion;
    for (int k = 0; k < StoredKueArten; ++k) {
        const TKueart art = TKueart(k);
        // Copies records 1 through records-2, leaving out record 0 and the end marker that the
        // destination already holds from CreatePlan.
        for (int n = 1; n <= KueRecords(art) - 2; ++n) aDest.WriteKuerzel(art, int16_t(n), ReadKuerzel(art, int16_t(n)));
    }
    std::array<uint8_t, MaxRecSize> buf{};
    for (TKueart art : {leh, kop, kla, raq, rau, fac, abt})
        for (int i = KueFirst[art]; i <= KueLast[art]; ++i) {
            buf.fill(0);
            // The data records come from the context through LoadKuerzelData, not from this file's
            // stored records.
            LoadKuerzelData(FContext, art, buf.data(), i);
            aDest.WriteData(art, int16_t(i - KueFirst[art]), buf.data());
        }
    TStdPlan plan;
    // Copies as many variants as the header's MaxVersion, limited to the PlanVariants a record
    // holds.
    const int variants = std::clamp<int>(FHeader.MaxVersion, 0, PlanVariants);
    for (TKueart art : {leh, kla, rau})
        for (int n = 1; n <= KueRecords(art) - 2; ++n) {
            // Free abbreviations have no plan to copy.
            if (IsFreeKuerzel(FContext, KueFirst[art] + n)) continue;
            for (int v = 1; v <= variants; ++v) {
                GetPlanVar(art, n, plan, v);
                aDest.PutPlanVar(art, n, plan, v);
                // Reads the written record back from the destination into plan; a failed read
                // there is reported through the destination's first-failure message.
                aDest.GetPlanVar(art, n, plan, v);
            }
        }
}

void TWplFile::Save() {
    // Only closes and reopens the handle and clears the modified flag; header, school data and
    // lists are written only by Close.
    reopen();
    FModified = false;
}

void TWplFile::Flush() {
    reopen();
    FModified = false;
}

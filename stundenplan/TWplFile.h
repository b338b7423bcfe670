#pragma once
// The plan file: the one class that knows where each table lies and how a
// file of each version stores it.
#include "PlanContext.h"
#include "PlanVersions.h"
#include "TFileStringList.h"
#include "TWplHeader.h"
#include "TWplOptions.h"
#include "tKueStr.h"
#include "uOptions.h"
#include "uStdPlan.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class PlanFileIO;

class TWplFile {
public:
    // Modes: open an existing file to change it, create a new one (an existing
    // file of that name is emptied), open an existing file only to read it
    // (it is never written, so a file the user may only read opens too).
    static constexpr uint16_t OpenForWriting = 1, CreateNew = 2, OpenForReading = 3;
    // Works with the given plan context (PlanContext.h) for the whole of its
    // life: its options, its variant and week, its messages.
    TWplFile(TPlanContext& Context, const QString& Filename, uint16_t Mode);
    // Closes; a failure to write back is reported through the context's messages.
    ~TWplFile();
    // Writes header, school data and string lists back and closes; raises
    // EInOutError (with the file's name) when writing back fails.
    void Close();
    TWplFile(const TWplFile&) = delete;
    TWplFile& operator=(const TWplFile&) = delete;

    // False for jobs that only read: closing then leaves the file exactly as it was
    // (opening counts the week on, which would otherwise be written back).
    // OpenForReading sets it false.
    bool WriteBackOnClose = true;

    TPlanContext& Context() const { return FContext; }
    const TWplHeader& Header() const { return FHeader; }
    int16_t FileVersion() const { return FTyp; }
    QString FileDate() const { return GetFileDate(); }
    QString CreateTime() const { return GetCreateTime(); }
    // Why the file could not be opened or created: Status() is then nonzero
    // (the system's error number for System, else 1) and ErrorText() says why.
    enum class TOpenError { None, System, UnknownVersion, OldVersion };
    TOpenError OpenError() const { return FOpenError; }
    int16_t Status() const { return FStatus; }
    const QString& ErrorText() const { return FErrorText; }
    const QString& DataFilename() const { return FDataFileName; }
    const TWplOptions& Options() const { return FOptions; }
    TFileStringList& Kursarten() { return FKursarten; }
    TFileStringList& FachStatkue() { return FFachStatkue; }
    const TSchulDaten& Schuldaten() const { return FSchulDaten; }
    void SetSchuldaten(const TSchulDaten& Value);
    bool Modified() const { return FModified; }
    bool IsCreated() const { return FIsCreated; }

    int ReadFileHeader();
    int16_t GetFileVersion();
    QString GetFileDate() const;
    QString GetCreateTime() const;

    // Reading: a record that cannot be read comes back empty (0 bytes or
    // entries) and the first such failure of the file goes to the context's
    // messages, naming the file. Writing: every failure raises EPlanIOError (the
    // system's reason) or, for a record outside its table (WriteData,
    // PutPlanVar), EAssertionFailed.
    tKueStr ReadKuerzel(TKueart Art, int16_t Kuerzel);
    // Every abbreviation of a kind, record 0 first, read in one piece; each
    // entry as ReadKuerzel gives it.
    std::vector<tKueStr> ReadKuerzelTable(TKueart Art);
    void WriteKuerzel(TKueart Art, int16_t Kuerzel, const tKueStr& KueStr);
    int ReadData(TKueart Art, int16_t Kuerzel, uint8_t* Data);
    int ReadDataHeader(TKueart Art, int16_t Kuerzel, uint8_t* Data);
    void WriteData(TKueart Art, int16_t Kuerzel, const uint8_t* Data);

    int GetPlan(TKueart Art, int Kuerzel, PStdPlan Data, bool Auto);
    int GetPlanVar(TKueart Art, int Kuerzel, TStdPlan& Data, int AVariante);
    int PutPlanVar(TKueart Art, int Kuerzel, TStdPlan& Data, int AVariante);

    void ReadOptions();
    void WriteOptions();
    void ReadSchuldaten();
    void WriteSchuldaten();
    void ReadStringlists();
    void WriteStringLists();
    void WriteHeader();
    void RestoreHeader();
    void CreatePlan();
    void ClonePlan(TWplFile& aDest);
    void Save();
    void Flush();

    // Table positions of this file, from its header.
    qint64 kueOffset(TKueart Art) const;
    qint64 dataOffset(TKueart Art) const;
    int dataSize(TKueart Art) const;
    qint64 planOffset(TKueart Art) const;
    int planSize(TKueart Art) const;

private:
    bool layoutFits(qint64 fileSize) const;
    int planLayoutSize() const;
    void checkPlanRecord(TKueart Art, int Kuerzel, int variant) const;
    int unpackPlan(TKueart Art, const uint8_t* rec, TStdPlan& Data, int variant) const;
    // The stored record of one plan, both variants, in the file's layout, into rec (planLayoutSize() bytes).
    void readPlanRecord(TKueart Art, int Kuerzel, uint8_t* rec);
    void writeBack();
    void reportReadFailure(const std::exception& e);
    void setOpenError(TOpenError kind, int code, const QString& text);
    void reopen();

    TPlanContext& FContext;
    TWplHeader FHeader;
    std::unique_ptr<PlanFileIO> Ffile;
    TOpenError FOpenError = TOpenError::None;
    bool FClosed = false;
    int16_t FStatus = 0;
    QString FErrorText;
    bool FReadOnly = false;
    int16_t FTyp = 0;
    QString FDataFileName;
    int32_t FLastTime = 0;
    uint8_t FRefresh = 5;
    bool FModified = false;
    bool FIsCreated = false;
    bool FCreatedHere = false;
    bool FReadFailureReported = false;
    TWplOptions FOptions;
    TSchulDaten FSchulDaten;
    TFileStringList FKursarten;
    TFileStringList FFachStatkue;
    // What closing may write back: only data that came from this file or was set.
    bool FSchulDatenOwned = false;
    bool FListsOwned = false;
};


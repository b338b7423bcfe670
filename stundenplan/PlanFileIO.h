#pragma once
// The open plan file as an untyped file of record size 1: positioned block
// reads and writes that fail with an I/O error, never with a short transfer.
#include "Exceptions.h"

#include <QString>
#include <cstdint>

// An I/O error with the operating system's code (100 = read past the end,
// 101 = incomplete write, as the runtime numbers them).
class EPlanIOError : public EInOutError {
public:
    // What went wrong: a failure the system reported (with its errno), or one
    // this layer found itself. The two are never mixed in one number.
    enum class TKind { System, EndOfFile, WriteIncomplete, NotOpen, BeforeStart };

    explicit EPlanIOError(TKind kind);
    // A failure the system reported, with its errno value.
    static EPlanIOError System(int systemError);

    TKind Kind() const { return FKind; }
    // The errno value of a System failure, 0 for the others.
    int SystemError() const { return FSystemError; }
    // The number shown to users and kept as the file's status: the errno value
    // of a System failure, the run-time library's numbers for the others
    // (100 end of file, 101 incomplete write, 103 not open, 131 before the start).
    int ErrorCode() const;
    QString Text() const;

private:
    EPlanIOError(TKind kind, int systemError);
    TKind FKind;
    int FSystemError;
};

// The system's text for an errno value.
QString SystemErrorText(int systemError);

class PlanFileIO {
public:
    PlanFileIO() = default;
    ~PlanFileIO();
    PlanFileIO(const PlanFileIO&) = delete;
    PlanFileIO& operator=(const PlanFileIO&) = delete;

    enum class Access { Read, ReadWrite, Create };
    // Create makes the file or empties it. Returns 0 or the system's error number.
    int open(const QString& fileName, Access access);
    void close();
    bool isOpen() const { return FFd >= 0; }
    qint64 size() const;
    void seek(qint64 pos);
    qint64 pos() const;
    // Reads exactly n bytes at the current position.
    void read(void* buf, qint64 n);
    // Reads exactly n bytes at pos in one call, without moving the current position.
    void readAt(qint64 pos, void* buf, qint64 n);
    void write(const void* buf, qint64 n);

private:
    int FFd = -1;
};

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
    explicit EPlanIOError(int code);
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

// The text for such a code: the system's text, or what 100, 101 and 103 mean.
QString PlanIOErrorText(int code);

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
    void write(const void* buf, qint64 n);

private:
    int FFd = -1;
};

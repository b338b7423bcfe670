/*
 * Wraps a POSIX file descriptor for plan files and reports every failure as an EPlanIOError. The
 * error turns its kind into a numeric code and a German message. System errors keep the errno
 * value and its system text, while end of file, incomplete write, not open and before start get
 * the fixed codes 100, 101, 103 and 131. Reads and writes loop until all bytes are transferred and
 * retry on EINTR. readAt uses pread, so it leaves alone the position that seek and pos work with.
 */
#include "PlanFileIO.h"
#include "SysErrors.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The return after the switch covers a kind value outside the enumerators.
int codeOf(EPlanIOError::TKind kind, int systemError) {
    switch (kind) {
    case EPlanIOError::TKind::System: return systemError;
    case EPlanIOError::TKind::EndOfFile: return 100;
    case EPlanIOError::TKind::WriteIncomplete: return 101;
    case EPlanIOError::TKind::NotOpen: return 103;
    case EPlanIOError::TKind::BeforeStart: return 131;
    }
    return systemError;
}

QString textOf(EPlanIOError::TKind kind, int systemError) {
    switch (kind) {
    case EPlanIOError::TKind::System: return SystemErrorText(systemError);
    case EPlanIOError::TKind::EndOfFile: return QStringLiteral("Die Datei endet vorzeitig.");
    case EPlanIOError::TKind::WriteIncomplete: return QStringLiteral("Die Datei wurde nicht vollständig geschrieben.");
    case EPlanIOError::TKind::NotOpen: return QStringLiteral("Die Datei ist nicht geöffnet.");
    case EPlanIOError::TKind::BeforeStart: return QStringLiteral("Die Position liegt vor dem Anfang der Datei.");
    }
    return {};
}
}  // namespace

QString SystemErrorText(int systemError) { return SysErrorMessage(systemError); }

EPlanIOError::EPlanIOError(TKind kind) : EPlanIOError(kind, 0) {}

// The message reads "E/A-Fehler 100 (Die Datei endet vorzeitig.)" for EndOfFile, for example.
EPlanIOError::EPlanIOError(TKind kind, int systemError)
    : EInOutError(QStringLiteral("E/A-Fehler %1 (%2)").arg(codeOf(kind, systemError)).arg(textOf(kind, systemError))),
      FKind(kind), FSystemError(systemError) {}

EPlanIOError EPlanIOError::System(int systemError) { return EPlanIOError(TKind::System, systemError); }

int EPlanIOError::ErrorCode() const { return codeOf(FKind, FSystemError); }

QString EPlanIOError::Text() const { return textOf(FKind, FSystemError); }

PlanFileIO::~PlanFileIO() { close(); }

// Any open descriptor is closed first, so a failed open leaves the object closed. Read opens
// read-only and the other modes read-write; Create also creates or empties the file with mode
// 0666, less the umask. Returns 0 or the errno value, or EIO if errno is 0.
int PlanFileIO::open(const QString& fileName, Access access) {
    close();
    const QByteArray name = QFile::encodeName(fileName);
    int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (access == Access::Create) flags |= O_CREAT | O_TRUNC;
    FFd = ::open(name.constData(), flags, 0666);
    return FFd < 0 ? (errno ? errno : EIO) : 0;
}

void PlanFileIO::close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
}

qint64 PlanFileIO::size() const {
    struct stat st{};
    // Not being open is checked first; errno is read only when fstat itself failed.
    if (FFd < 0 || ::fstat(FFd, &st) != 0) throw FFd < 0 ? EPlanIOError(EPlanIOError::TKind::NotOpen) : EPlanIOError::System(errno);
    return qint64(st.st_size);
}

void PlanFileIO::seek(qint64 pos) {
    if (FFd < 0) throw EPlanIOError(EPlanIOError::TKind::NotOpen);
    // A negative position is refused with BeforeStart before lseek is called.
    if (pos < 0 || ::lseek(FFd, off_t(pos), SEEK_SET) < 0) throw pos < 0 ? EPlanIOError(EPlanIOError::TKind::BeforeStart) : EPlanIOError::System(errno);
}

qint64 PlanFileIO::pos() const {
    if (FFd < 0) throw EPlanIOError(EPlanIOError::TKind::NotOpen);
    const off_t p = ::lseek(FFd, 0, SEEK_CUR);
    if (p < 0) throw EPlanIOError::System(errno);
    return qint64(p);
}

void PlanFileIO::read(void* buf, qint64 n) {
    if (FFd < 0) throw EPlanIOError(EPlanIOError::TKind::NotOpen);
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::read(FFd, p, size_t(n));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EPlanIOError::System(errno);
        }
        // A zero-byte read before all n bytes arrived means the file ended early.
        if (r == 0) throw EPlanIOError(EPlanIOError::TKind::EndOfFile);
        p += r;
        n -= r;
    }
}

void PlanFileIO::readAt(qint64 pos, void* buf, qint64 n) {
    if (FFd < 0) throw EPlanIOError(EPlanIOError::TKind::NotOpen);
    if (pos < 0) throw EPlanIOError(EPlanIOError::TKind::BeforeStart);
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::pread(FFd, p, size_t(n), off_t(pos));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EPlanIOError::System(errno);
        }
        if (r == 0) throw EPlanIOError(EPlanIOError::TKind::EndOfFile);
        p += r;
        n -= r;
        pos += r;
    }
}

void PlanFileIO::write(const void* buf, qint64 n) {
    if (FFd < 0) throw EPlanIOError(EPlanIOError::TKind::NotOpen);
    auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t r = ::write(FFd, p, size_t(n));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EPlanIOError::System(errno);
        }
        // A write that transfers nothing counts as incomplete instead of being retried without
        // end.
        if (r == 0) throw EPlanIOError(EPlanIOError::TKind::WriteIncomplete);
        p += r;
        n -= r;
    }
}

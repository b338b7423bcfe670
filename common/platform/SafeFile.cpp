#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kNameAttempts = 100;

QString randomPart() {
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 8; ++i) s += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]);
    return s;
}

// The folder is synced after the rename so that the new name survives a crash too.
void syncFolderOf(const QByteArray& path) {
    const int slash = path.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

SafeFile::SafeFile(const QString& fileName, QObject* parent) : QIODevice(parent), FFileName(fileName) {}

SafeFile::~SafeFile() { discard(); }

bool SafeFile::open(OpenMode mode) {
    if (isOpen()) return false;
    if ((mode & ReadOnly) || (mode & Append) || !(mode & WriteOnly)) {
        FSystemText = QStringLiteral("Die Datei kann nur neu geschrieben werden.");
        setErrorString(QStringLiteral("Die Datei %1 kann nur neu geschrieben werden.").arg(FFileName));
        return false;
    }
    FFailed = false;
    const QByteArray target = QFile::encodeName(FFileName);
    // The mode of a file being replaced is kept; a new file gets what the umask allows.
    struct stat old{};
    const bool replacesFile = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    int error = EEXIST;
    for (int i = 0; i < kNameAttempts && error == EEXIST; ++i) {
        const QString temp = FFileName + QLatin1Char('.') + randomPart() + QStringLiteral(".neu");
        FFd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (FFd >= 0) {
            FTempName = temp;
            error = 0;
        } else {
            error = errno;
        }
    }
    if (error != 0) {
        fail(error);
        return false;
    }
    if (replacesFile && ::fchmod(FFd, old.st_mode & 07777) != 0) {
        fail(errno);
        discard();
        return false;
    }
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFile::readData(char*, qint64) { return -1; }

qint64 SafeFile::writeData(const char* data, qint64 len) {
    if (FFd < 0 || FFailed) return -1;
    const char* p = data;
    qint64 left = len;
    while (left > 0) {
        const ssize_t n = ::write(FFd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
            return -1;
        }
        p += n;
        left -= n;
    }
    return len;
}

bool SafeFile::seek(qint64 pos) {
    if (FFd < 0 || FFailed || pos < 0) return false;
    if (::lseek(FFd, off_t(pos), SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    return QIODevice::seek(pos);
}

qint64 SafeFile::size() const {
    struct stat st{};
    if (FFd < 0 || ::fstat(FFd, &st) != 0) return 0;
    return qint64(st.st_size);
}

bool SafeFile::commit() {
    if (FFd < 0) {
        if (errorString().isEmpty() || !FFailed) fail(EBADF);
        return false;
    }
    if (!FFailed && ::fsync(FFd) != 0) fail(errno);
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 && !FFailed) fail(errno);
    const QByteArray temp = QFile::encodeName(FTempName);
    const QByteArray target = QFile::encodeName(FFileName);
    if (!FFailed && ::rename(temp.constData(), target.constData()) != 0) fail(errno);
    if (FFailed) {
        discard();
        return false;
    }
    FTempName.clear();
    syncFolderOf(target);
    QIODevice::close();
    return true;
}

void SafeFile::cancelWriting() { discard(); }

void SafeFile::discard() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (!FTempName.isEmpty()) ::unlink(QFile::encodeName(FTempName).constData());
    FTempName.clear();
    if (isOpen()) QIODevice::close();
}

void SafeFile::fail(int error) {
    FFailed = true;
    FSystemText = QString::fromLocal8Bit(std::strerror(error));
    setErrorString(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(FFileName, FSystemText));
}

bool SafeFile::entryExists(const QString& path) {
    struct stat st{};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool SafeFile::sameFile(const QString& a, const QString& b) {
    struct stat sa{}, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

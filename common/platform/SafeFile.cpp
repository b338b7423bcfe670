#include "SafeFile.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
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
    if (isStandardOutput(FFileName)) {
        // What the program printed before comes first.
        std::fflush(stdout);
        FFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (FFd < 0) {
            fail(errno);
            return false;
        }
        FStandardOutput = true;
        return QIODevice::open(WriteOnly | Unbuffered);
    }
    // A folder is left to the rename, which refuses it with the system's reason.
    const QString refusal = QFileInfo(FFileName).isDir() ? QString() : replaceRefusal(FFileName);
    if (!refusal.isEmpty()) {
        FFailed = true;
        FSystemText = refusal;
        setErrorString(refusal);
        return false;
    }
    const QByteArray target = QFile::encodeName(FFileName);
    // The mode of a file being replaced is kept; a new file gets what the umask allows.
    struct stat old{};
    const bool replacesFile = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    int error = EEXIST;
    // Where the file system allows it the bytes go into a file without a name,
    // which a killed process cannot leave behind; it gets its name at commit().
    if (!FNamedTemporary) {
        const int slash = target.lastIndexOf('/');
        const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
        FFd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (FFd >= 0) {
            FUnnamed = true;
            error = 0;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = errno;
        }
    }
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
    if ((FMode >= 0 || replacesFile) && ::fchmod(FFd, FMode >= 0 ? mode_t(FMode) : (old.st_mode & 07777)) != 0) {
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
    if (FStandardOutput) {
        const int fd = FFd;
        FFd = -1;
        FStandardOutput = false;
        if (::close(fd) != 0 && !FFailed) fail(errno);
        QIODevice::close();
        return !FFailed;
    }
    if (!FFailed && ::fsync(FFd) != 0) fail(errno);
    // The unnamed file gets a unique name beside the target, like the named one.
    if (FUnnamed && !FFailed) {
        const QByteArray self = QByteArray("/proc/self/fd/") + QByteArray::number(FFd);
        int error = EEXIST;
        for (int i = 0; i < kNameAttempts && error == EEXIST; ++i) {
            const QString temp = FFileName + QLatin1Char('.') + randomPart() + QStringLiteral(".neu");
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(temp).constData(), AT_SYMLINK_FOLLOW) == 0) {
                FTempName = temp;
                error = 0;
            } else {
                error = errno;
            }
        }
        if (error != 0) fail(error);
    }
    FUnnamed = false;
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
    FStandardOutput = false;
    FUnnamed = false;
    if (!FTempName.isEmpty()) ::unlink(QFile::encodeName(FTempName).constData());
    FTempName.clear();
    if (isOpen()) QIODevice::close();
}

void SafeFile::fail(int error) {
    FFailed = true;
    FSystemText = SysErrorMessage(error);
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

bool SafeFile::makePrivatePath(const QString& dir) {
    const QString path = QDir::cleanPath(QDir(dir).absolutePath());
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makePrivatePath(parent)) return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

QString SafeFile::replaceRefusal(const QString& path) {
    struct stat st{};
    // A dangling link or a missing entry: nothing is there to keep.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return QStringLiteral("%1 ist ein Verzeichnis, keine Datei.").arg(path);
    const QString kind = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("ein Gerät")
                         : S_ISFIFO(st.st_mode)                     ? QStringLiteral("eine benannte Pipe")
                                                                    : QStringLiteral("ein Socket");
    return QStringLiteral("%1 ist %2, keine gewöhnliche Datei, und wird nicht ersetzt.").arg(path, kind);
}

QString SafeFile::outputRefusal(const QString& path, bool overwrite, bool textOutput) {
    if (isStandardOutput(path))
        return textOutput ? QString() : QStringLiteral("Die Standardausgabe (-) nimmt nur Textformate auf; bitte eine Datei angeben.");
    const QString refusal = replaceRefusal(path);
    if (!refusal.isEmpty()) return refusal;
    if (!overwrite && entryExists(path)) return QStringLiteral("Die Datei %1 besteht bereits; --overwrite ersetzt sie.").arg(path);
    return {};
}

/*
 * Writes files so that a target holds either its old or its complete new contents. SafeFile is a
 * write-only QIODevice: open() creates a temporary file beside the target, unnamed through
 * O_TMPFILE where supported and otherwise under a random '.neu' name, and writes go straight to
 * its descriptor. commit() syncs the file, names it, renames it over the target and syncs the
 * folder, while discard(), the destructor and any failure remove it. With a batch attached, commit
 * hands the file to SafeFileBatch, whose commit syncs each file system once and renames all files
 * together. removeLeftovers deletes such temporaries left by processes that ended before this one
 * started.
 */
#include "SafeFile.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Number of random names tried before EEXIST is given up on.
constexpr int kNameAttempts = 100;

// Eight characters out of 62, the form that removeLeftovers looks for.
QString randomPart() {
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < 8; ++i) s += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]);
    return s;
}

// The folder is synced after the rename so that the new name survives a crash too.
void syncFolderOf(const QByteArray& path) {
    // 'a.txt' gives '.', '/a' gives '/' and '/x/a' gives '/x'; a folder that cannot be opened is
    // passed over without error.
    const int slash = path.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Links an unnamed file under a unique name beside the target: 0 or the errno.
int linkUnnamed(int fd, const QString& target, QString& temp) {
    // linkat on the /proc/self/fd entry with AT_SYMLINK_FOLLOW gives the inode behind the
    // descriptor a name. Only EEXIST leads to another name; on success temp holds the name used.
    const QByteArray self = QByteArray("/proc/self/fd/") + QByteArray::number(fd);
    int error = EEXIST;
    for (int i = 0; i < kNameAttempts && error == EEXIST; ++i) {
        const QString name = target + QLatin1Char('.') + randomPart() + QStringLiteral(".neu");
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(name).constData(), AT_SYMLINK_FOLLOW) == 0) {
            temp = name;
            error = 0;
        } else {
            error = errno;
        }
    }
    return error;
}

// When this process started, on the wall clock; {0, 0} when the system does not say.
timespec processStart() {
    timespec none{0, 0};
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return none;
    const QByteArray line = stat.readAll();
    // The fields after the command name (which may hold blanks) start with field 3; starttime is field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // starttime counts clock ticks after boot, and CLOCK_BOOTTIME counts the same time including
    // suspend.
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (fields.size() < 20 || ticksPerSecond <= 0) return none;
    bool ok = false;
    // Index 19 is field 22, because the list starts at field 3.
    const qulonglong ticks = fields[19].toULongLong(&ok);
    timespec boot{}, real{};
    if (!ok || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || ::clock_gettime(CLOCK_REALTIME, &real) != 0) return none;
    // With 1000.5 s since boot and 50000 ticks at 100 per second, the process started 500.5 s ago,
    // and that is taken off the wall clock.
    const long double sinceStart = (boot.tv_sec + boot.tv_nsec / 1e9L) - (long double)(ticks) / ticksPerSecond;
    const long double start = (real.tv_sec + real.tv_nsec / 1e9L) - sinceStart;
    timespec result{};
    result.tv_sec = time_t(start);
    result.tv_nsec = long((start - (long double)(result.tv_sec)) * 1e9L);
    return result;
}

// Compares seconds first, then nanoseconds.
bool before(const timespec& a, const timespec& b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec); }

QString writeError(const QString& target, const QString& systemText) {
    return QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(target, systemText);
}
}  // namespace

SafeFile::SafeFile(const QString& fileName, QObject* parent) : QIODevice(parent), FFileName(fileName) {}

SafeFile::~SafeFile() { discard(); }

bool SafeFile::open(OpenMode mode) {
    // A second open is refused without an error text.
    if (isOpen()) return false;
    // Only a fresh write is supported: reading, appending or a mode without WriteOnly is refused
    // before anything is touched.
    if ((mode & ReadOnly) || (mode & Append) || !(mode & WriteOnly)) {
        FSystemText = QStringLiteral("Die Datei kann nur neu geschrieben werden.");
        setErrorString(QStringLiteral("Die Datei %1 kann nur neu geschrieben werden.").arg(FFileName));
        return false;
    }
    FFailed = false;
    if (isStandardOutput(FFileName)) {
        // What the program printed before comes first.
        std::fflush(stdout);
        // A duplicate of standard output, so the close in commit leaves the process's own standard
        // output open.
        FFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (FFd < 0) {
            fail(errno);
            return false;
        }
        FStandardOutput = true;
        return QIODevice::open(WriteOnly | Unbuffered);
    }
    const QByteArray target = QFile::encodeName(FFileName);
    // The mode of a file being replaced is kept; a new file gets what the umask allows.
    struct stat old{};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    // Only a regular file passes its mode on; a link is not followed, so the rename replaces the
    // link itself.
    const bool replacesFile = exists && S_ISREG(old.st_mode);
    // A folder (or a link to one) is left to the rename, which refuses it with the system's reason.
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
        struct stat to{};
        // A dangling link gets no refusal either, as replaceRefusal finds nothing there; a device,
        // pipe or socket, directly or behind a link, is refused here.
        const bool toFolder = S_ISLNK(old.st_mode) && ::stat(target.constData(), &to) == 0 && S_ISDIR(to.st_mode);
        const QString refusal = toFolder ? QString() : replaceRefusal(FFileName);
        if (!refusal.isEmpty()) {
            FFailed = true;
            FSystemText = refusal;
            setErrorString(refusal);
            return false;
        }
    }
    // EEXIST doubles as the signal to try a named file, so the loop below runs when the unnamed
    // file is skipped or not supported.
    int error = EEXIST;
    // Where the file system allows it the bytes go into a file without a name,
    // which a killed process cannot leave behind; it gets its name at commit().
    if (!FNamedTemporary) {
        const int slash = target.lastIndexOf('/');
        const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
        // O_TMPFILE is opened on the folder. EOPNOTSUPP, EISDIR or EINVAL mean no support and fall
        // back to a named file; any other error ends open().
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
        // O_EXCL and O_NOFOLLOW never open an existing file or a link; the umask narrows 0666.
        FFd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (FFd >= 0) {
            FTempName = temp;
            error = 0;
        } else {
            error = errno;
        }
    }
    // After 100 taken names the reported error is EEXIST.
    if (error != 0) {
        fail(error);
        return false;
    }
    // Held while the file is written: removeLeftovers() leaves a locked file alone.
    ::flock(FFd, LOCK_EX | LOCK_NB);
    // An explicit mode wins; otherwise the replaced file's permission and special bits are copied,
    // and a new file keeps what the umask gave.
    if ((FMode >= 0 || replacesFile) && ::fchmod(FFd, FMode >= 0 ? mode_t(FMode) : (old.st_mode & 07777)) != 0) {
        fail(errno);
        discard();
        return false;
    }
    // Index of the batch's descriptor for this file system; -1 without a batch or when none can be
    // had.
    FWatcher = FBatch ? FBatch->watch(FFd) : -1;
    // Unbuffered, so every write reaches writeData at once.
    return QIODevice::open(WriteOnly | Unbuffered);
}

// The device cannot be read.
qint64 SafeFile::readData(char*, qint64) { return -1; }

// Loops over short writes and retries on EINTR. After one failure every later write fails too, and
// commit then gives up.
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

// Moves the descriptor and QIODevice's own position together.
bool SafeFile::seek(qint64 pos) {
    if (FFd < 0 || FFailed || pos < 0) return false;
    if (::lseek(FFd, off_t(pos), SEEK_SET) < 0) {
        fail(errno);
        return false;
    }
    return QIODevice::seek(pos);
}

// The bytes written so far; 0 before open and after close.
qint64 SafeFile::size() const {
    struct stat st{};
    if (FFd < 0 || ::fstat(FFd, &st) != 0) return 0;
    return qint64(st.st_size);
}

bool SafeFile::commit() {
    if (FFd < 0) {
        // Without a descriptor commit fails; an earlier error text is kept, and otherwise EBADF
        // explains the failure.
        if (errorString().isEmpty() || !FFailed) fail(EBADF);
        return false;
    }
    // Standard output is only closed, as there is nothing to rename.
    if (FStandardOutput) {
        const int fd = FFd;
        FFd = -1;
        FStandardOutput = false;
        if (::close(fd) != 0 && !FFailed) fail(errno);
        QIODevice::close();
        return !FFailed;
    }
    // The descriptor goes to the batch unsynced and, for an unnamed file, still without a name;
    // the batch syncs and names it.
    if (FBatch && !FFailed && FBatch->keepsOpen()) {
        // The batch syncs, names and renames it with the others.
        FBatch->add({FFileName, FTempName, FFd, FWatcher});
        FFd = -1;
        FTempName.clear();
        FUnnamed = false;
        QIODevice::close();
        return true;
    }
    // The data must be on disk before the rename makes it the target.
    if (!FFailed && ::fsync(FFd) != 0) fail(errno);
    nameUnnamed();
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0 && !FFailed) fail(errno);
    // A batch that does not keep files open gets them synced and closed and only renames them.
    if (FBatch && !FFailed) {
        FBatch->add({FFileName, FTempName, -1, -1});
        FTempName.clear();
        QIODevice::close();
        return true;
    }
    const QByteArray temp = QFile::encodeName(FTempName);
    const QByteArray target = QFile::encodeName(FFileName);
    // The rename replaces the target in one step. If it fails, the target keeps its old contents
    // and discard removes the temporary.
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

// The unnamed file gets a unique name beside the target, like the named one.
void SafeFile::nameUnnamed() {
    // Cleared even on failure, so discard only closes the descriptor and the unnamed file vanishes
    // with it.
    if (FUnnamed && !FFailed) {
        const int error = linkUnnamed(FFd, FFileName, FTempName);
        if (error != 0) fail(error);
    }
    FUnnamed = false;
}

void SafeFile::cancelWriting() { discard(); }

// The target is never touched: the descriptor is closed and a named temporary removed, while an
// unnamed one disappears on close.
void SafeFile::discard() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FStandardOutput = false;
    FUnnamed = false;
    if (!FTempName.isEmpty()) ::unlink(QFile::encodeName(FTempName).constData());
    FTempName.clear();
    if (isOpen()) QIODevice::close();
}

// The latest failure replaces any earlier text; FFailed stays set until the next open.
void SafeFile::fail(int error) {
    FFailed = true;
    FSystemText = SysErrorMessage(error);
    setErrorString(writeError(FFileName, FSystemText));
}

// Uses lstat, so a dangling link counts as an existing entry.
bool SafeFile::entryExists(const QString& path) {
    struct stat st{};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Follows links, and equal device and inode mean one file; false when either path cannot be
// stat'ed.
bool SafeFile::sameFile(const QString& a, const QString& b) {
    struct stat sa{}, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Removes temporaries of the given targets, with their '-journal' companions, left by earlier
// processes, and returns how many it removed. Only names of the form '<target>.<8
// alphanumerics>.neu' in the target's own folder count, so '/d/plan.txt.aB3dE5fG.neu' belongs to
// '/d/plan.txt'.
int SafeFile::removeLeftovers(const QStringList& targets) {
    static const QRegularExpression temporary(QStringLiteral("^(.+)\\.[A-Za-z0-9]{8}\\.neu(-journal)?$"));
    QHash<QString, QSet<QString>> namesByFolder;
    for (const QString& target : targets) {
        // Empty names and standard output have no folder to search.
        if (target.isEmpty() || isStandardOutput(target)) continue;
        const QFileInfo info(target);
        namesByFolder[info.path()].insert(info.fileName());
    }
    const timespec started = processStart();
    if (started.tv_sec == 0) return 0;  // without the start time no file is known to be old
    const uid_t self = ::geteuid();
    int removed = 0;
    for (auto it = namesByFolder.cbegin(); it != namesByFolder.cend(); ++it) {
        const QByteArray folder = QFile::encodeName(it.key());
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) continue;
        DIR* dir = ::fdopendir(dirFd);
        if (!dir) {
            ::close(dirFd);
            continue;
        }
        QList<QByteArray> files, journals;
        while (const dirent* e = ::readdir(dir)) {
            const QRegularExpressionMatch m = temporary.match(QFile::decodeName(e->d_name));
            if (m.hasMatch() && it.value().contains(m.captured(1))) (m.capturedLength(2) ? journals : files) << QByteArray(e->d_name);
        }
        // Only regular files of this effective user, last changed before this process started, are
        // old, so the process's own files in progress are left alone.
        auto old = [&](const QByteArray& name) {
            struct stat st{};
            return ::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == self &&
                   before(st.st_mtim, started);
        };
        for (const QByteArray& name : files) {
            if (!old(name)) continue;
            // O_NONBLOCK keeps the open from waiting should the name have turned into a pipe since
            // the check.
            const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) continue;
            // A writer still holding it is not gone; the lock is kept until the name is.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, name.constData(), 0) == 0) ++removed;
            ::close(fd);
        }
        for (const QByteArray& name : journals) {
            // 'x.neu-journal' belongs to 'x.neu'.
            const QByteArray owner = name.left(name.size() - int(qstrlen("-journal")));
            struct stat st{};
            if (::fstatat(dirFd, owner.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;  // its file is still there
            if (old(name) && ::unlinkat(dirFd, name.constData(), 0) == 0) ++removed;
        }
        ::closedir(dir);
    }
    return removed;
}

// Creates dir and its missing parents with mode 0700, outermost first. An existing folder is
// accepted as it is; a non-folder in the way gives false with ENOTDIR; EEXIST counts as success,
// for a folder made in the meantime.
bool SafeFile::makePrivatePath(const QString& dir) {
    const QString path = QDir::cleanPath(QDir(dir).absolutePath());
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const QString parent = QFileInfo(path).path();
    // The recursion stops at '/', whose parent is itself.
    if (parent != path && !makePrivatePath(parent)) return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST;
}

// Empty when the path may be replaced, otherwise the reason why not. Links are followed, so a link
// to a folder is refused as a folder.
QString SafeFile::replaceRefusal(const QString& path) {
    struct stat st{};
    // A dangling link or a missing entry: nothing is there to keep.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return QStringLiteral("%1 ist ein Verzeichnis, keine Datei.").arg(path);
    // Whatever is neither a device nor a pipe is named a socket.
    const QString kind = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("ein Gerät")
                         : S_ISFIFO(st.st_mode)                     ? QStringLiteral("eine benannte Pipe")
                                                                    : QStringLiteral("ein Socket");
    return QStringLiteral("%1 ist %2, keine gewöhnliche Datei, und wird nicht ersetzt.").arg(path, kind);
}

// Checks standard output first (text formats only), then the kind of entry, then an existing entry
// without overwrite; an empty result means writing may go ahead.
QString SafeFile::outputRefusal(const QString& path, bool overwrite, bool textOutput) {
    if (isStandardOutput(path))
        return textOutput ? QString() : QStringLiteral("Die Standardausgabe (-) nimmt nur Textformate auf; bitte eine Datei angeben.");
    const QString refusal = replaceRefusal(path);
    if (!refusal.isEmpty()) return refusal;
    if (!overwrite && entryExists(path)) return QStringLiteral("Die Datei %1 besteht bereits; --overwrite ersetzt sie.").arg(path);
    return {};
}

// ---------------------------------------------------------------- batch

int SafeFileBatch::watch(int fd) {
    // Returns an index into FWatch. There is one duplicate descriptor per file system, shared by
    // every later file on the same device, because syncfs needs a descriptor on it.
    struct stat st{};
    if (::fstat(fd, &st) != 0) return -1;  // the file is then synced on its own at commit()
    for (size_t i = 0; i < FWatch.size(); ++i)
        if (FWatch[i].first == st.st_dev) return int(i);
    const int watcher = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (watcher < 0) return -1;
    FWatch.emplace_back(st.st_dev, watcher);
    return int(FWatch.size()) - 1;
}

// FOpen counts the descriptors the batch now holds.
void SafeFileBatch::add(Entry e) {
    if (e.Fd >= 0) ++FOpen;
    FEntries.push_back(std::move(e));
}

// Syncs, names and closes every held file, checks all targets, and only then renames. A failure
// before the renames leaves every target as it was and removes all temporaries.
bool SafeFileBatch::commit() {
    FErrorString.clear();
    FSystemText.clear();
    // One sync per file system writes out every file of the batch. Where it
    // fails (the error may be another program's file) or is missing, each file
    // is synced on its own and names its own failure.
    bool each = std::any_of(FEntries.begin(), FEntries.end(), [](const Entry& e) { return e.Fd >= 0 && e.Watcher < 0; });
    // A file system whose syncfs fails switches the whole batch to one fsync per file.
    for (const auto& w : FWatch)
        if (!each && ::syncfs(w.second) != 0) each = true;
    // Files handed over already closed were synced by SafeFile::commit.
    for (Entry& e : FEntries)
        if (each && e.Fd >= 0 && ::fsync(e.Fd) != 0) return fail(e.Target, errno);
    for (Entry& e : FEntries) {
        if (e.Fd < 0) continue;
        // An unnamed file gets its name here, after its data is synced.
        if (e.Temp.isEmpty()) {
            const int error = linkUnnamed(e.Fd, e.Target, e.Temp);
            if (error != 0) return fail(e.Target, error);
        }
        const int fd = e.Fd;
        e.Fd = -1;
        --FOpen;
        if (::close(fd) != 0) return fail(e.Target, errno);
    }
    // A folder in a target's place would stop the renames halfway: it is found before the first.
    for (const Entry& e : FEntries) {
        struct stat st{};
        if (::lstat(QFile::encodeName(e.Target).constData(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(e.Target, EISDIR);
    }
    // synced holds folder prefixes such as '/a/' for '/a/b.txt'. folders holds one target per
    // prefix, because syncFolderOf derives the folder from a file path.
    QList<QByteArray> folders, synced;  // a target in each folder; the folders
    for (Entry& e : FEntries) {
        const QByteArray target = QFile::encodeName(e.Target);
        if (::rename(QFile::encodeName(e.Temp).constData(), target.constData()) != 0) {
            const int error = errno;
            for (const QByteArray& renamed : folders) syncFolderOf(renamed);  // the pages replaced so far stay replaced
            // cancel then removes the temporaries of the entries not yet renamed; renamed entries
            // have an empty Temp and are skipped.
            return fail(e.Target, error);
        }
        e.Temp.clear();
        const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
        if (!synced.contains(folder)) {
            synced << folder;
            folders << target;
        }
    }
    for (const QByteArray& target : folders) syncFolderOf(target);
    cancel();  // nothing is left to give up: closes the watchers
    return true;
}

// Records the message, gives up the rest of the batch and returns false for the caller to pass on.
bool SafeFileBatch::fail(const QString& target, int error) {
    FSystemText = SysErrorMessage(error);
    FErrorString = writeError(target, FSystemText);
    cancel();
    return false;
}

// Closes the held descriptors and watchers and removes temporaries not yet renamed; afterwards the
// batch is empty and can be used again.
void SafeFileBatch::cancel() {
    for (Entry& e : FEntries) {
        if (e.Fd >= 0) ::close(e.Fd);
        if (!e.Temp.isEmpty()) ::unlink(QFile::encodeName(e.Temp).constData());
    }
    FEntries.clear();
    FOpen = 0;
    for (const auto& w : FWatch) ::close(w.second);
    FWatch.clear();
}

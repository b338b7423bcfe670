/*
 * Creates a private folder with a random name of a fixed form beside a setup command's targets,
 * keeps it under an exclusive flock for the object's lifetime, moves finished entries onto their
 * targets by rename, and lets later runs remove such folders that no live run holds. The
 * constructor takes a shared lock on the parent folder while it creates and locks its stage, and
 * removeLeftovers takes an exclusive one while it sweeps. A stage is therefore never seen by a
 * sweep between its mkdir and its flock. The stage's own descriptor FLock carries its lock, and
 * the destructor removes the folder tree before closing that descriptor.
 */
#include "SetupStage.h"

#include "Exceptions.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".veltra-bau-");
const QString kSuffix = QStringLiteral(".neu");

// The glob in removeLeftovers also matches names with any middle part, such as
// ".veltra-bau-x.neu"; only names of exactly this form are removed.
bool isStageName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\.veltra-bau-[A-Za-z0-9]{8}\\.neu$"));
    return pattern.match(name).hasMatch();
}

QString randomPart() {
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    // The size minus one leaves out the terminating null, so the index lies in 0..61.
    for (int i = 0; i < 8; ++i) s += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))]);
    return s;
}

// With followLink false, O_NOFOLLOW makes the open fail on a symlink that carries a stage's name.
int openFolder(const QString& dir, bool followLink) {
    return ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// The lock on the folder around creating a stage (shared: runs may create
// theirs at once) and around looking for leftovers (exclusive). Released with
// the descriptor.
class FolderLock {
public:
    // If the folder cannot be opened, no lock is taken and the guarded work still runs; flock is
    // retried only when a signal interrupts it.
    FolderLock(const QString& dir, int operation) : FFd(openFolder(dir, true)) {
        if (FFd < 0) return;
        while (::flock(FFd, operation) != 0 && errno == EINTR) {}
    }
    ~FolderLock() {
        if (FFd >= 0) ::close(FFd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int FFd;
};

// Makes a finished rename survive a crash; failures to open or sync are ignored.
void syncFolder(const QString& dir) {
    const int fd = openFolder(dir, true);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

TSetupStage::TSetupStage(const QString& folder) {
    const QString base = QDir(folder).absolutePath();
    const FolderLock creating(base, LOCK_SH);
    // error starts as EEXIST so the loop runs at all; it retries with a new name only while mkdir
    // reports a taken name, at most 100 times, and any other error ends it.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QString dir = QDir(base).filePath(kPrefix + randomPart() + kSuffix);
        // mkdir fails if the name exists, so two runs never share a stage, and mode 0700 keeps it
        // to this user.
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0) {
            error = errno;
            continue;
        }
        // If the new folder cannot be opened, it is removed while still empty, and the loop ends
        // with that error.
        FLock = openFolder(dir, false);
        if (FLock < 0) {
            error = errno;
            ::rmdir(QFile::encodeName(dir).constData());
            break;
        }
        // Where the file system has no locks the stage is only never taken
        // for a leftover: looking for leftovers cannot lock it either.
        ::flock(FLock, LOCK_EX | LOCK_NB);
        FDir = dir;
        error = 0;
    }
    if (error != 0)
        throw EInOutError(QStringLiteral("Im Ordner %1 kann kein Arbeitsordner angelegt werden: %2")
                              .arg(QDir::toNativeSeparators(base), SysErrorMessage(error)));
}

// The folder is removed while the lock is still held, so a sweep cannot take it while it is half
// removed.
TSetupStage::~TSetupStage() {
    if (!FDir.isEmpty()) QDir(FDir).removeRecursively();
    if (FLock >= 0) ::close(FLock);
}

QString TSetupStage::path(const QString& name) const { return QDir(FDir).filePath(name); }

// rename fails across file systems (EXDEV), and the failure is raised naming the target; the
// target's folder is synced afterwards so the new name is durable.
void TSetupStage::place(const QString& staged, const QString& target) const {
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0)
        throw EInOutError(QStringLiteral("%1 kann nicht an seinen Platz gebracht werden: %2")
                              .arg(QDir::toNativeSeparators(target), SysErrorMessage(errno)));
    syncFolder(QFileInfo(target).absolutePath());
}

QString TSetupStage::targetText(const QString& text) {
    // The lookahead removes a stage part only when a path goes on below it:
    // "/srv/a/.veltra-bau-Ab12Cd34.neu/plan.db" becomes "/srv/a/plan.db".
    static const QRegularExpression stagePart(QStringLiteral("/\\.veltra-bau-[A-Za-z0-9]{8}\\.neu(?=/)"));
    return QString(text).remove(stagePart);
}

void TSetupStage::removeLeftovers(const QString& folder) {
    const QString base = QDir(folder).absolutePath();
    // A missing folder has no leftovers.
    if (!QFileInfo(base).isDir()) return;
    // Waits until no constructor holds the shared lock, so every stage found here is already
    // locked by its run or abandoned.
    const FolderLock looking(base, LOCK_EX);
    const QStringList names =
        QDir(base).entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isStageName(name)) continue;
        const QString dir = QDir(base).filePath(name);
        struct stat st {};
        // lstat skips symlinks, entries that are not folders and folders of other users.
        if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // If this lock can be taken, no living run holds the stage.
        const int fd = openFolder(dir, false);
        if (fd < 0) continue;
        // Held: a run of this moment builds in it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) QDir(dir).removeRecursively();
        ::close(fd);
    }
}

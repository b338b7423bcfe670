#pragma once
// Every file the programs write goes through this device: the bytes go into a
// new file beside the target — unnamed (O_TMPFILE) where the file system
// allows it, so a killed writer leaves nothing behind, else of a unique name
// created exclusively, so no file that was there before is ever reused or
// deleted — are flushed to the disk, and the new file is linked under a unique
// name and renamed onto the target's name. The rename
// replaces the directory entry itself: a symbolic link of that name is
// replaced, its target never written. A device given up before commit()
// leaves nothing behind and the target as it was.
//
// Only a regular file (or a symbolic link to one) is ever replaced: a folder,
// device, pipe or socket in the target's place is refused by open(), so
// "/dev/null" or a FIFO keeps being what it is.
//
// The name "-" stands for standard output, as on command lines: the bytes go
// straight there, commit() only says whether they all went out.
//
// errorString() is the whole message for the user: German context with the
// target's name, then the system's text.
//
// Many files written in one go share the cost of making them durable through
// a SafeFileBatch: see below.
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <vector>

class SafeFileBatch;

class SafeFile : public QIODevice {
public:
    explicit SafeFile(const QString& fileName, QObject* parent = nullptr);
    ~SafeFile() override;

    const QString& fileName() const { return FFileName; }
    // For a writer that opens the file by its name (a database, a library): the
    // bytes go into a named file beside the target instead of an unnamed one,
    // and tempFileName() names it. Set before open().
    void setNamedTemporary() { FNamedTemporary = true; }
    // The file being written, empty before open() and after commit() or
    // cancelWriting(), and while the bytes go into an unnamed file.
    const QString& tempFileName() const { return FTempName; }

    // The system's text of the failure alone, for callers that give their own context.
    const QString& systemErrorText() const { return FSystemText; }

    // The new file gets exactly these permission bits (e.g. 0600 for a file that
    // holds secrets or pupil data), whatever the umask or the replaced file had.
    // Set before open().
    void setPermissions(unsigned mode) { FMode = int(mode); }

    // Joins the file to a batch; set before open(). commit() then hands the
    // written file over instead of syncing and renaming it: it takes the
    // target's name with the batch's commit(), or never.
    void setBatch(SafeFileBatch* batch) { FBatch = batch; }

    // Only WriteOnly is supported; Text and Truncate are accepted and change nothing.
    bool open(OpenMode mode) override;
    // Writes out, renames onto the target and closes; false (with errorString())
    // when anything failed on the way, the target then being untouched.
    bool commit();
    // Gives the written bytes up: the temporary file is removed, the target untouched.
    void cancelWriting();
    // Closing without commit() gives the bytes up as cancelWriting() does.
    void close() override { discard(); }

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;

    // Whether the directory holds an entry of that name, without following a
    // symbolic link: a dangling link counts as an existing file.
    static bool entryExists(const QString& path);
    // Whether both names lead to the same file (after links, by device and inode).
    static bool sameFile(const QString& a, const QString& b);

    // Removes what writers of these targets left behind when they were killed:
    // the temporary files beside each target ("<name>.XXXXXXXX.neu", as open()
    // names them) and their "-journal" files, but only regular files of this
    // user that were last written before this process started and that no
    // writer holds (open() locks its temporary file). Anything else — another
    // program's "<name>.neu", a file of a run still going — stays. Returns how
    // many files were removed.
    static int removeLeftovers(const QStringList& targets);

    // Creates the folder and every missing folder above it as private (0700);
    // folders that exist are left as they are. False with errno set on failure.
    static bool makePrivatePath(const QString& dir);

    // The name that stands for standard output.
    static bool isStandardOutput(const QString& path) { return path == QLatin1String("-"); }
    // Why a new file may not take the entry's place, empty when it may: the entry
    // (or what its link leads to) is a folder, device, pipe or socket.
    static QString replaceRefusal(const QString& path);
    // The checks of every command on an output file, before anything is read:
    // standard output only where the output is text, never something that is not
    // a regular file, an existing file only with --overwrite. Empty when the
    // output may be written.
    static QString outputRefusal(const QString& path, bool overwrite, bool textOutput);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    void fail(int error);
    void discard();
    void nameUnnamed();

    QString FFileName;
    QString FTempName;
    QString FSystemText;
    int FFd = -1;
    bool FFailed = false;
    bool FStandardOutput = false;
    int FMode = -1;
    bool FNamedTemporary = false;
    bool FUnnamed = false;
    SafeFileBatch* FBatch = nullptr;
    int FWatcher = -1;
};

// Many files written in one go (every plan page of an export): each is written
// through its own SafeFile joined with setBatch() into its unnamed or named new
// file beside its target, and commit() of the batch then makes all of them
// durable with one syncfs() per file system, renames each onto its target and
// syncs each folder once. Per file that is what SafeFile::commit() does, in
// the same order: no target is replaced before every new file is on the disk.
// A failure before the renames (a page that cannot be written, a folder in a
// target's place, a sync that fails) leaves every target as it was and no new
// file behind; so does a batch given up (destroyed) before commit(). A failing
// rename, which only a race or a full folder brings, leaves the targets before
// it replaced, each whole, and the rest as they were. The checks
// whether the targets may be replaced stay with the caller, before the first
// file is written.
class SafeFileBatch {
public:
    SafeFileBatch() = default;
    ~SafeFileBatch() { cancel(); }
    SafeFileBatch(const SafeFileBatch&) = delete;
    SafeFileBatch& operator=(const SafeFileBatch&) = delete;

    // False with errorString() (SafeFile's message, naming the file) when
    // anything failed; the batch is empty afterwards either way.
    bool commit();
    // Gives every handed-over file up: the new files are removed, the targets untouched.
    void cancel();
    // Files handed over and not yet committed.
    int count() const { return int(FEntries.size()); }
    const QString& errorString() const { return FErrorString; }
    const QString& systemErrorText() const { return FSystemText; }

private:
    friend class SafeFile;
    struct Entry {
        QString Target;
        QString Temp;  // empty while the file has no name yet
        int Fd = -1;   // closed once the file was synced on its own
        int Watcher = -1;  // in FWatch, or none: synced on its own
    };
    // Files kept open until commit(); past that a file is synced and closed at
    // once, so a large batch never runs out of descriptors.
    static constexpr int kMaxOpen = 256;
    int watch(int fd);
    bool keepsOpen() const { return FOpen < kMaxOpen; }
    void add(Entry e);
    bool fail(const QString& target, int error);

    std::vector<Entry> FEntries;
    // One descriptor per file system, a duplicate of the first file opened
    // there: syncfs() reports the write errors since it was opened.
    std::vector<std::pair<unsigned long long, int>> FWatch;
    int FOpen = 0;
    QString FErrorString;
    QString FSystemText;
};

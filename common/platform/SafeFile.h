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
#include <QIODevice>
#include <QString>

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

    QString FFileName;
    QString FTempName;
    QString FSystemText;
    int FFd = -1;
    bool FFailed = false;
    bool FStandardOutput = false;
    int FMode = -1;
    bool FNamedTemporary = false;
    bool FUnnamed = false;
};

#pragma once
// Every file the programs write goes through this device: the bytes go into a
// new file of a unique name beside the target (created exclusively, so no
// file that was there before is ever reused or deleted), are flushed to the
// disk, and the new file is renamed onto the target's name. The rename
// replaces the directory entry itself: a symbolic link of that name is
// replaced, its target never written. A device given up before commit()
// leaves nothing behind and the target as it was.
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
    // The file being written, empty before open() and after commit() or cancelWriting().
    const QString& tempFileName() const { return FTempName; }

    // The system's text of the failure alone, for callers that give their own context.
    const QString& systemErrorText() const { return FSystemText; }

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
};

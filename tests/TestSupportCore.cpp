/*
 * File and process helpers for tests that use no widgets. All of them share one temporary folder
 * per test binary. RunInProcess hands a job temporary files for standard output and error, then
 * reads them back into strings.
 */
#include "TestSupportCore.h"

#include <QFile>
#include <QUuid>
#include <stdexcept>
#include <vector>

namespace testing_support {

QString tempDir() {
    // Created on first call and shared by every later call; the folder is removed when the process
    // exits.
    static QTemporaryDir dir;
    return dir.path();
}

void freshRegistry() {
    // A new UUID per call gives each test its own store file, so no settings leak between tests.
    const QString file = tempDir() + "/registry-" + QUuid::createUuid().toString(QUuid::Id128) + ".json";
    qputenv("VELTRA_REGISTRY", QFile::encodeName(file));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

namespace {
QString readAndClose(std::FILE* f) {
    // The job leaves the file position at the end of its output, so the position is rewound before
    // reading.
    std::rewind(f);
    QByteArray bytes;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, qsizetype(n));
    std::fclose(f);
    return QString::fromLocal8Bit(bytes);
}
}  // namespace

TCommandRun RunInProcess(const char* name, const QStringList& args,
                         const std::function<int(int, char**, std::FILE*, std::FILE*)>& job) {
    // The byte arrays own the argument strings; they must outlive the call because argv only
    // points into them.
    std::vector<QByteArray> bytes{QByteArray(name)};
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    TCommandRun r;
    r.Code = job(int(argv.size()), argv.data(), out, err);
    r.Out = readAndClose(out);
    r.Err = readAndClose(err);
    return r;
}

}  // namespace testing_support

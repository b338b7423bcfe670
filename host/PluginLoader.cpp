#include "PluginLoader.h"

#include "Exceptions.h"
#include "HostDirectory.h"
#include "PluginImage.h"
#include "PluginTrust.h"
#include "RuntimeDir.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VELTRA_PLUGIN_DIR_FROM_HOST
#error "The build names the installed plug-in folder relative to the host's folder."
#endif

QString InstalledPluginDirectory() {
    return QDir::cleanPath(HostDirectory() + QLatin1Char('/') + QStringLiteral(VELTRA_PLUGIN_DIR_FROM_HOST));
}

QStringList PluginDirectories() {
    const QString chosen = qEnvironmentVariable("VELTRA_PLUGIN_DIR");
    if (!chosen.isEmpty()) return {QDir::cleanPath(chosen)};
    QStringList dirs{HostDirectory()};
    const QString installed = InstalledPluginDirectory();
    if (installed != dirs.front()) dirs << installed;
    return dirs;
}

TPluginLoader::TPluginLoader(const QString& aLibraryFile, const QString& aDirectory)
    : FSearched(aDirectory.isEmpty() ? PluginDirectories() : QStringList{aDirectory}) {
    FPath = QDir(FSearched.front()).filePath(aLibraryFile);
    for (const QString& dir : FSearched) {
        const QString candidate = QDir(dir).filePath(aLibraryFile);
        if (QFileInfo::exists(candidate)) {
            FPath = candidate;
            break;
        }
    }
}

TPluginLoader::~TPluginLoader() = default;  // the library stays loaded: its windows may still be open

namespace {
// The libraries this process loaded, by the path of their original without
// symbolic links: every loader of one library shares its one copy and start-up.
QHash<QString, void*>& loadedLibraries() {
    static QHash<QString, void*> loaded;
    return loaded;
}

// The copies go when the process ends; those of a process that was killed go
// when the next one loads a plug-in.
void removeOwnCopies() { QDir(PluginCopyDir()).removeRecursively(); }

void removeCopiesOfEndedProcesses() {
    static bool done = false;
    if (done) return;
    done = true;
    const QString base = PrivateRuntimeDir();
    if (base.isEmpty()) return;
    static const QRegularExpression name(QStringLiteral("^erweiterungen-([0-9]+)$"));
    for (const QString& entry : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (!m.hasMatch()) continue;
        const pid_t pid = pid_t(m.captured(1).toLongLong());
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) QDir(base + QLatin1Char('/') + entry).removeRecursively();
    }
}

// Copies the library into this process's private folder, under the
// original's path, and checks the copy: what is checked is what is loaded, and
// nobody can change it under the running program. The plug-in's file name
// (ModuleFileName) still ends the same. Returns the copy's path.
QString checkedPrivateCopy(int in, const QString& original, const QString& shown) {
    const QString root = PluginCopyDir();
    if (root.isEmpty())
        throw Exception(QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: es gibt keinen privaten Ordner für "
                                       "laufende Programme (XDG_RUNTIME_DIR).")
                            .arg(shown));
    removeCopiesOfEndedProcesses();
    const QString copy = root + original;
    static const bool removedAtExit = std::atexit(removeOwnCopies) == 0;
    Q_UNUSED(removedAtExit);
    ::mkdir(QFile::encodeName(root).constData(), 0700);
    if (!QDir().mkpath(QFileInfo(copy).absolutePath()))
        throw Exception(QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: der Ordner %2 lässt sich nicht anlegen.")
                            .arg(shown, QDir::toNativeSeparators(QFileInfo(copy).absolutePath())));
    const QByteArray copyName = QFile::encodeName(copy);
    ::unlink(copyName.constData());  // an earlier try of this process that failed
    const int out = ::open(copyName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0500);
    if (out < 0)
        throw Exception(QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: ihre Kopie in %2 lässt sich nicht "
                                       "anlegen (%3).")
                            .arg(shown, QDir::toNativeSeparators(root), SysErrorMessage(errno)));
    const auto closeOut = qScopeGuard([out] { ::close(out); });
    auto removeCopy = qScopeGuard([&copyName] { ::unlink(copyName.constData()); });
    CopyPluginFile(in, out, shown);
    struct stat st {};
    if (::fstat(out, &st) != 0)
        throw Exception(QStringLiteral("Die Bibliothek %1 kann nicht gelesen werden: %2.").arg(shown, SysErrorMessage(errno)));
    // Only this process can change its copy, so reading it through a mapping is safe.
    void* mapped = st.st_size > 0 ? ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, out, 0) : MAP_FAILED;
    const auto unmap = qScopeGuard([mapped, &st] {
        if (mapped != MAP_FAILED) ::munmap(mapped, size_t(st.st_size));
    });
    CheckPluginImage(mapped == MAP_FAILED ? QByteArray()
                                          : QByteArray::fromRawData(static_cast<const char*>(mapped), qsizetype(st.st_size)),
                     shown);
    removeCopy.dismiss();
    return copy;
}

// The system loader's reason, in the user's words and without its own text.
QString loaderFailure(const QString& shown) {
    const char* raw = ::dlerror();
    const QString text = raw ? QString::fromLocal8Bit(raw) : QString();
    static const QRegularExpression undefinedSymbol(QStringLiteral("undefined symbol: ([^ ,]+)"));
    static const QRegularExpression missingLibrary(QStringLiteral("^([^:]+): cannot open shared object file"));
    QRegularExpressionMatch m = undefinedSymbol.match(text);
    if (m.hasMatch())
        return QStringLiteral("Die Bibliothek %1 passt nicht zu den installierten Bibliotheken: das Symbol %2 fehlt.")
            .arg(shown, m.captured(1));
    m = missingLibrary.match(text);
    if (m.hasMatch())
        return QStringLiteral("Die Bibliothek %1 braucht die Bibliothek %2, die nicht installiert ist.").arg(shown, m.captured(1));
    return QStringLiteral("Die Bibliothek %1 ist beschädigt oder unvollständig.").arg(shown);
}
}  // namespace

void TPluginLoader::Load() {
    if (FHandle) return;
    const QString chosen = qEnvironmentVariable("VELTRA_PLUGIN_DIR");
    if (!chosen.isEmpty() && !QDir::isAbsolutePath(chosen))
        throw Exception(QStringLiteral("VELTRA_PLUGIN_DIR nennt den Ordner \"%1\" ohne absoluten Pfad; veltra lädt "
                                       "Erweiterungen nur aus einem Ordner, der mit / beginnt.")
                            .arg(chosen));
    if (!QFileInfo::exists(FPath)) {
        if (FSearched.size() == 1)
            throw Exception(QStringLiteral("Die Bibliothek %1 wurde nicht gefunden.").arg(QDir::toNativeSeparators(FPath)));
        QStringList where;
        for (const QString& dir : FSearched) where << QDir::toNativeSeparators(dir);
        throw Exception(QStringLiteral("Die Bibliothek %1 wurde weder in %2 noch in %3 gefunden.")
                            .arg(QFileInfo(FPath).fileName(), where.mid(0, where.size() - 1).join(QStringLiteral(", ")),
                                 where.back()));
    }
    const QString shown = QDir::toNativeSeparators(FPath);
    const QString original = QFileInfo(FPath).canonicalFilePath();
    if (void* loaded = loadedLibraries().value(original)) {
        FHandle = loaded;
        return;
    }
    // Opened without waiting, so a named pipe in its place cannot hold the program.
    const int in = ::open(QFile::encodeName(original).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        throw Exception(QStringLiteral("Die Bibliothek %1 kann nicht gelesen werden: %2.").arg(shown, SysErrorMessage(errno)));
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat st {};
    if (::fstat(in, &st) != 0)
        throw Exception(QStringLiteral("Die Bibliothek %1 kann nicht gelesen werden: %2.").arg(shown, SysErrorMessage(errno)));
    CheckPluginTrust(original, st, shown);
    const QString copy = checkedPrivateCopy(in, original, shown);
    // Every symbol is bound now: one the installed libraries lack is a message
    // here, not the system loader ending the program at the first call.
    void* handle = ::dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const QString message = loaderFailure(shown);
        ::unlink(QFile::encodeName(copy).constData());
        throw Exception(message);
    }
    loadedLibraries().insert(original, handle);
    FHandle = handle;
}

void* TPluginLoader::Resolve(const char* aEntry) {
    Load();
    void* fn = ::dlsym(FHandle, aEntry);
    if (!fn)
        throw Exception(QStringLiteral("Die Funktion %1 fehlt in der Bibliothek %2.")
                            .arg(QString::fromLatin1(aEntry), QFileInfo(FPath).fileName()));
    return fn;
}

namespace {
// The caller's strings stay alive for the whole call; the library copies what it keeps.
const char16_t* utf16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }
}  // namespace

void TPluginLoader::CallZareduvadDialog(const QString& aDBConnStr, const QString& aInternConnStr,
                                        const QString& aGroupDir, int32_t aSchulnr) {
    auto fn = reinterpret_cast<ZareduvadDialogFn>(Resolve("ZareduvadDialog"));
    fn(utf16(aDBConnStr), utf16(aInternConnStr), utf16(aGroupDir), aSchulnr);
}

void TPluginLoader::CallKlassenPlanZeigen(const QString& aPlanDatei, const QString& aKlasse, bool aShow) {
    auto fn = reinterpret_cast<KlassenPlanZeigenFn>(Resolve("KlassenPlanZeigen"));
    fn(utf16(aPlanDatei), utf16(aKlasse), aShow);
}

void TPluginLoader::CallExportEQ10(const QString& aConnStr, const QString& aGroupDir, int32_t aSchulnr) {
    auto fn = reinterpret_cast<ExportEQ10Fn>(Resolve("ExportEQ10"));
    fn(utf16(aConnStr), utf16(aGroupDir), aSchulnr);
}

int TPluginLoader::CallPluginCommand(int argc, char** argv) {
    auto fn = reinterpret_cast<PluginCommandFn>(Resolve("PluginCommand"));
    return fn(argc, argv);
}

/*
 * Reads the version record that is built into an ELF binary, straight from the file on disk.
 * ReadVersionRecord checks the ELF identity and requires little-endian data, then picks the 32- or
 * 64-bit header types. sectionContents walks the section header table to the section named
 * kSectionName and returns its bytes. Those bytes are NUL-separated "key=value" entries, and they
 * become the record's fields. ModuleFileName finds the binary that contains this code through
 * dladdr and maps a plug-in's private copy back to its original path. VersionDisplayText builds
 * the version text a window shows from two fields of the record.
 */
#include "VersionInfo.h"

#include "RuntimeDir.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>

namespace {
constexpr const char kSectionName[] = ".veltra_version";

template <typename T>
bool readAt(QFile& f, qint64 pos, T& out) {
    // Returns false on a failed seek or a short read; callers then give up on the whole file.
    return f.seek(pos) && f.read(reinterpret_cast<char*>(&out), sizeof(T)) == qint64(sizeof(T));
}

// Finds the named section through the ELF section headers; sizes are checked
// against the file before anything is trusted.
template <typename Ehdr, typename Shdr>
QByteArray sectionContents(QFile& f) {
    Ehdr eh{};
    // The header's entry size must match the chosen class's Shdr, and e_shstrndx must name an
    // existing header, or the table of section names cannot be found.
    if (!readAt(f, 0, eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
        return {};
    const qint64 size = f.size();
    // The whole header table must lie inside the file, computed in qint64 so the product cannot
    // overflow; for example, 30 headers of 64 bytes need 1920 bytes after e_shoff.
    if (qint64(eh.e_shoff) <= 0 || qint64(eh.e_shoff) + qint64(eh.e_shnum) * qint64(sizeof(Shdr)) > size) return {};
    Shdr strtab{};
    if (!readAt(f, qint64(eh.e_shoff) + qint64(eh.e_shstrndx) * sizeof(Shdr), strtab)) return {};
    if (qint64(strtab.sh_offset) + qint64(strtab.sh_size) > size) return {};
    f.seek(qint64(strtab.sh_offset));
    const QByteArray names = f.read(qint64(strtab.sh_size));
    for (int i = 0; i < eh.e_shnum; ++i) {
        Shdr sh{};
        if (!readAt(f, qint64(eh.e_shoff) + qint64(i) * sizeof(Shdr), sh)) return {};
        // A name offset outside the names table is skipped rather than read.
        if (sh.sh_name >= unsigned(names.size())) continue;
        if (std::strcmp(names.constData() + sh.sh_name, kSectionName) != 0) continue;
        // The first section with the wanted name decides. If it has no file bytes, runs past the
        // end or exceeds 64 KiB, the result is empty and no later section is tried.
        if (sh.sh_type == SHT_NOBITS || qint64(sh.sh_offset) + qint64(sh.sh_size) > size || sh.sh_size > 65536)
            return {};
        f.seek(qint64(sh.sh_offset));
        return f.read(qint64(sh.sh_size));
    }
    return {};
}
}  // namespace

TVersionRecord ReadVersionRecord(const QString& fileName) {
    TVersionRecord rec;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return rec;
    unsigned char ident[EI_NIDENT] = {};
    // Anything that is not little-endian ELF yields the empty record.
    if (f.read(reinterpret_cast<char*>(ident), EI_NIDENT) != EI_NIDENT || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return rec;
    // Every class other than ELFCLASS64 is read with the 32-bit layouts.
    const QByteArray data = ident[EI_CLASS] == ELFCLASS64 ? sectionContents<Elf64_Ehdr, Elf64_Shdr>(f)
                                                          : sectionContents<Elf32_Ehdr, Elf32_Shdr>(f);
    for (const QByteArray& entry : data.split('\0')) {
        const int eq = entry.indexOf('=');
        if (eq > 0) rec.Fields.insert(QString::fromUtf8(entry.left(eq)), QString::fromUtf8(entry.mid(eq + 1)));
    }
    return rec;
}

QString ModuleFileName() {
    Dl_info info{};
    // Passing this function's own address makes dladdr name the object this code is linked into,
    // not necessarily the executable.
    if (dladdr(reinterpret_cast<void*>(&ModuleFileName), &info) && info.dli_fname) {
        QString name = QFile::decodeName(info.dli_fname);
        // The host runs a plug-in from a private copy under the original's path:
        // the library's file is the one it was copied from.
        const QString copies = PluginCopyDir();
        // With copies "/run/c" and name "/run/c/opt/p.so", mid keeps the slash and gives
        // "/opt/p.so".
        if (!copies.isEmpty() && name.startsWith(copies + QLatin1Char('/'))) name = name.mid(copies.size());
        // The main program reports its name as given on the command line.
        if (!name.isEmpty()) return QFile(name).exists() ? QFileInfo(name).absoluteFilePath() : name;
    }
    return {};
}

QString VersionDisplayText(const TVersionRecord& record) {
    const QString file = record.value(QStringLiteral("FileVersion"));
    const QString product = record.value(QStringLiteral("ProductVersion"));
    if (product.isEmpty() || file == product || file == product + QStringLiteral(".0")) return file;
    return QStringLiteral("%1 (Veltra %2)").arg(file, product);
}

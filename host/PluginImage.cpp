/*
 * Checks a plug-in library before it is loaded. CopyPluginFile copies the regular file open on one
 * descriptor into another and refuses files that are irregular, too large or changing during the
 * copy. CheckPluginImage reads the copied bytes as an ELF shared object: it checks the identity
 * bytes, then the header, then the program and section headers, keeping every read inside the
 * image through readAt and inside. Finally it finds the exported VeltraPluginAbi record through
 * the dynamic symbol table and compares it with this build's kVeltraPluginAbi. Every refusal
 * throws an Exception naming the library by its shown name.
 */
#include "PluginImage.h"

#include "Exceptions.h"
#include "SysErrors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
[[noreturn]] void refuse(const QString& shown, const QString& cause) {
    throw Exception(QStringLiteral("Die Bibliothek %1 %2.").arg(shown, cause));
}
[[noreturn]] void damaged(const QString& shown) { refuse(shown, QStringLiteral("ist beschädigt oder unvollständig")); }
[[noreturn]] void foreignMachine(const QString& shown) {
    refuse(shown, QStringLiteral("ist für eine andere Rechnerarchitektur gebaut"));
}

// What a library of this program must be: the class and byte order of this
// build, and the machine of the running program (0: unknown, not checked).
struct TElfKind {
    // A 64-bit build expects ELFCLASS64 libraries and a 32-bit build ELFCLASS32; the byte order
    // follows Qt's compile-time Q_BYTE_ORDER.
    unsigned char Class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    unsigned char Data = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;
    quint16 Machine = 0;
};

const TElfKind& ownKind() {
    // A function-local static is initialised once, so the running program's own file is read at
    // most once per process.
    static const TElfKind kind = [] {
        TElfKind k;
        ElfW(Ehdr) header{};
        QFile self(QStringLiteral("/proc/self/exe"));
        // If reading fails or the magic bytes differ, Machine stays 0 and the machine check is
        // skipped later.
        if (self.open(QIODevice::ReadOnly) && self.read(reinterpret_cast<char*>(&header), sizeof header) == sizeof header &&
            std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0)
            k.Machine = header.e_machine;
        return k;
    }();
    return kind;
}

// A record of the image at aOffset, when it lies wholly inside.
template <class T>
bool readAt(const QByteArray& image, quint64 offset, T& out) {
    const quint64 size = quint64(image.size());
    // The bounds test is written as a subtraction so that offset plus the record size cannot
    // overflow: a size of 100, an offset of 96 and an 8-byte record give 8 > 4, which is refused.
    if (offset > size || sizeof(T) > size - offset) return false;
    std::memcpy(&out, image.constData() + offset, sizeof(T));
    return true;
}

bool inside(const QByteArray& image, quint64 offset, quint64 length) {
    const quint64 size = quint64(image.size());
    // An empty range that ends exactly at the image's end still counts as inside, for example
    // offset 100 and length 0 in a 100-byte image.
    return offset <= size && length <= size - offset;
}

// The file offset of aLength bytes at the address aAddress, when a loadable
// part of the file holds them.
bool fileOffsetOf(const QByteArray& image, const ElfW(Ehdr)& header, quint64 address, quint64 length, quint64& offset) {
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) ph{};
        // The result is not checked here; CheckPluginImage has already confirmed that the whole
        // program header table lies inside the image.
        readAt(image, header.e_phoff + quint64(i) * sizeof ph, ph);
        if (ph.p_type != PT_LOAD || address < ph.p_vaddr) continue;
        const quint64 from = address - ph.p_vaddr;
        // Only bytes that are backed by the file count: with vaddr 0x1000, filesz 0x200 and 16
        // bytes at 0x11F0, from = 0x1F0 and 16 > 0x10, so that segment is skipped.
        if (from > ph.p_filesz || length > ph.p_filesz - from) continue;
        offset = ph.p_offset + from;
        return true;
    }
    return false;
}

// The record the library exports, found in its dynamic symbol table.
bool findAbiRecord(const QByteArray& image, const ElfW(Ehdr)& header, TVeltraPluginAbi& record) {
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        ElfW(Shdr) symbols{}, names{};
        readAt(image, header.e_shoff + quint64(i) * sizeof symbols, symbols);
        // Only a dynamic symbol table with the standard entry size and a valid string-table link
        // is searched.
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(ElfW(Sym)) || symbols.sh_link >= header.e_shnum)
            continue;
        readAt(image, header.e_shoff + quint64(symbols.sh_link) * sizeof names, names);
        const QByteArray wanted("VeltraPluginAbi");
        for (quint64 n = 0; n < symbols.sh_size / sizeof(ElfW(Sym)); ++n) {
            ElfW(Sym) sym{};
            // Stops at the first symbol entry that lies outside the image.
            if (!readAt(image, symbols.sh_offset + n * sizeof sym, sym)) break;
            // The name is compared together with its terminating NUL, so a longer name that merely
            // starts with the wanted one does not match.
            if (sym.st_name >= names.sh_size || !inside(image, names.sh_offset + sym.st_name, quint64(wanted.size()) + 1))
                continue;
            if (std::memcmp(image.constData() + names.sh_offset + sym.st_name, wanted.constData(), size_t(wanted.size()) + 1) != 0)
                continue;
            quint64 offset = 0;
            // The first symbol with this name decides the result: it must be a defined data object
            // of exactly the record's size, and its bytes must be backed by the file.
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(sym.st_info) != STT_OBJECT || sym.st_size != sizeof record ||
                !fileOffsetOf(image, header, sym.st_value, sizeof record, offset))
                return false;
            return readAt(image, offset, record);
        }
    }
    return false;
}
}  // namespace

void CopyPluginFile(int aIn, int aOut, const QString& aShownName) {
    struct stat st {};
    if (::fstat(aIn, &st) != 0) refuse(aShownName, QStringLiteral("kann nicht gelesen werden: %1").arg(SysErrorMessage(errno)));
    if (!S_ISREG(st.st_mode)) refuse(aShownName, QStringLiteral("ist keine gewöhnliche Datei"));
    if (st.st_size > kMaxPluginFileSize)
        refuse(aShownName, QStringLiteral("ist mit %1 MB zu groß für eine Erweiterung (höchstens %2 MB)")
                               .arg((st.st_size + (1 << 20) - 1) >> 20)
                               .arg(kMaxPluginFileSize >> 20));
    off_t done = 0;
    while (done < st.st_size) {
        // sendfile advances done by itself, so after a partial copy the loop goes on with the
        // remainder.
        const ssize_t n = ::sendfile(aOut, aIn, &done, size_t(st.st_size - done));
        if (n < 0 && errno == EINTR) continue;
        // A full disk or an exhausted quota gets its own message because the target is the private
        // folder.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
            refuse(aShownName, QStringLiteral("lässt sich nicht in den privaten Ordner für laufende Programme kopieren: %1")
                                   .arg(SysErrorMessage(errno)));
        if (n < 0) refuse(aShownName, QStringLiteral("kann nicht gelesen werden: %1").arg(SysErrorMessage(errno)));
        // Zero bytes before the recorded size is reached means the file shrank.
        if (n == 0) damaged(aShownName);  // cut short while it was copied
    }
    char more = 0;
    struct stat after {};
    // A read at the old end must return nothing, and the size must be unchanged; otherwise the
    // file grew during the copy.
    if (::pread(aIn, &more, 1, done) != 0 || ::fstat(aIn, &after) != 0 || after.st_size != st.st_size)
        damaged(aShownName);  // still being written
}

TVeltraPluginAbi CheckPluginImage(const QByteArray& aImage, const QString& aShownName) {
    const TElfKind& own = ownKind();
    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(aImage, 0, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_VERSION] != EV_CURRENT)
        damaged(aShownName);
    if ((ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) ||
        (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
        damaged(aShownName);
    // A well-formed file of the other class or byte order is reported as built for a foreign
    // architecture, not as damaged.
    if (ident[EI_CLASS] != own.Class || ident[EI_DATA] != own.Data) foreignMachine(aShownName);

    ElfW(Ehdr) header{};
    if (!readAt(aImage, 0, header)) damaged(aShownName);
    if (own.Machine && header.e_machine != own.Machine) foreignMachine(aShownName);
    // Only shared objects are accepted, and the entry size must match the struct because readAt
    // copies exactly sizeof(ElfW(Phdr)).
    if (header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
        !inside(aImage, header.e_phoff, quint64(header.e_phnum) * sizeof(ElfW(Phdr))))
        damaged(aShownName);
    // Every part the loader maps must be in the file: a part beyond its end
    // would be mapped all the same and end the program when first touched.
    bool loadable = false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) ph{};
        readAt(aImage, header.e_phoff + quint64(i) * sizeof ph, ph);
        // Only PT_LOAD and PT_DYNAMIC segments are checked; a file size larger than the memory
        // size counts as damaged.
        if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC) continue;
        if (!inside(aImage, ph.p_offset, ph.p_filesz) || ph.p_filesz > ph.p_memsz) damaged(aShownName);
        loadable = loadable || ph.p_type == PT_LOAD;
    }
    // The section table stands at the end of the file: a file cut anywhere loses it.
    if (!loadable || header.e_shnum == 0 || header.e_shentsize != sizeof(ElfW(Shdr)) ||
        !inside(aImage, header.e_shoff, quint64(header.e_shnum) * sizeof(ElfW(Shdr))))
        damaged(aShownName);
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        ElfW(Shdr) sh{};
        readAt(aImage, header.e_shoff + quint64(i) * sizeof sh, sh);
        // SHT_NOBITS and SHT_NULL sections take up no bytes in the file, so they are skipped.
        if (sh.sh_type != SHT_NOBITS && sh.sh_type != SHT_NULL && !inside(aImage, sh.sh_offset, sh.sh_size)) damaged(aShownName);
    }

    TVeltraPluginAbi record{};
    // A missing record and a wrong version get separate messages.
    if (!findAbiRecord(aImage, header, record))
        refuse(aShownName, QStringLiteral("passt nicht zu dieser Version von veltra (ohne Schnittstellenangabe, erwartet "
                                          "Schnittstelle %1)")
                               .arg(kVeltraPluginAbi.Version));
    if (record.Version != kVeltraPluginAbi.Version)
        refuse(aShownName, QStringLiteral("passt nicht zu dieser Version von veltra (Schnittstelle %1, erwartet %2)")
                               .arg(record.Version)
                               .arg(kVeltraPluginAbi.Version));
    // Even with a matching version, a different CommandInterfaceSize is refused.
    if (record.CommandInterfaceSize != kVeltraPluginAbi.CommandInterfaceSize)
        refuse(aShownName, QStringLiteral("passt nicht zu dieser Version von veltra (Schnittstelle %1 mit %2 Byte, "
                                          "erwartet %3 Byte)")
                               .arg(record.Version)
                               .arg(record.CommandInterfaceSize)
                               .arg(kVeltraPluginAbi.CommandInterfaceSize));
    return record;
}

#include "PluginTrust.h"

#include "Exceptions.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {
QString userName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd pw {}, *found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found) return QString::fromLocal8Bit(pw.pw_name);
    return QString::number(uid);
}

// A group-writable entry is safe only in the owner's own group (a user private
// group: named like the owner, nobody else listed in it), as a umask of 002 makes them.
bool ownersPrivateGroup(const struct stat& st) {
    std::vector<char> pwBuffer(16384), grBuffer(16384);
    struct passwd pw {}, *owner = nullptr;
    struct group gr {}, *group = nullptr;
    if (::getpwuid_r(st.st_uid, &pw, pwBuffer.data(), pwBuffer.size(), &owner) != 0 || !owner) return false;
    if (::getgrgid_r(st.st_gid, &gr, grBuffer.data(), grBuffer.size(), &group) != 0 || !group) return false;
    return owner->pw_gid == st.st_gid && qstrcmp(group->gr_name, owner->pw_name) == 0 &&
           (!group->gr_mem[0] || (qstrcmp(group->gr_mem[0], owner->pw_name) == 0 && !group->gr_mem[1]));
}

bool ownedByCallerOrRoot(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

bool othersCanWrite(const struct stat& st) {
    return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !ownersPrivateGroup(st));
}

[[noreturn]] void refuse(const QString& shown, const QString& cause) {
    throw Exception(QStringLiteral("Die Bibliothek %1 wird nicht geladen: %2.").arg(shown, cause));
}
}  // namespace

void CheckPluginTrust(const QString& aCanonicalFile, const struct stat& aFile, const QString& aShownName) {
    if (!ownedByCallerOrRoot(aFile))
        refuse(aShownName, QStringLiteral("sie gehört dem Benutzer %1, weder Ihnen noch root").arg(userName(aFile.st_uid)));
    if (othersCanWrite(aFile)) refuse(aShownName, QStringLiteral("andere Benutzer können sie ändern"));
    // The plug-in folder may not let others add a file, even with the sticky
    // bit; a folder above it may (/tmp), when others cannot rename what we use.
    QString folder = QFileInfo(aCanonicalFile).absolutePath();
    for (bool own = true;; own = false) {
        struct stat st {};
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
            refuse(aShownName, QStringLiteral("der Ordner %1 lässt sich nicht prüfen (%2)")
                                   .arg(QDir::toNativeSeparators(folder), SysErrorMessage(errno)));
        if (!ownedByCallerOrRoot(st))
            refuse(aShownName, QStringLiteral("der Ordner %1 gehört dem Benutzer %2, weder Ihnen noch root")
                                   .arg(QDir::toNativeSeparators(folder), userName(st.st_uid)));
        if (othersCanWrite(st) && (own || !(st.st_mode & S_ISVTX)))
            refuse(aShownName, QStringLiteral("andere Benutzer können den Ordner %1 ändern").arg(QDir::toNativeSeparators(folder)));
        if (folder == QLatin1String("/")) break;
        folder = QFileInfo(folder).absolutePath();
    }
}

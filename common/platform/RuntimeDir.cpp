/*
 * Finds per-user private folders for runtime files and checks who is at the other end of a local
 * socket. A folder counts as private only when lstat shows a real folder of the real user id with
 * no group or other rights. PrivateRuntimeDir prefers the session folder and otherwise uses one in
 * the temp folder, and PluginCopyDir adds a per-process subfolder below it.
 */
#include "RuntimeDir.h"

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsPrivateDir(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

QString PrivateRuntimeDir() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateDir(xdg)) return QDir::cleanPath(xdg);
    const QString own = QDir::tempPath() + QStringLiteral("/veltra-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    // The result of mkdir is not needed: an existing folder, whoever made it, is used only if this
    // check passes.
    return IsPrivateDir(own) ? own : QString();
}

QString PluginCopyDir() {
    const QString base = PrivateRuntimeDir();
    return base.isEmpty() ? QString() : base + QStringLiteral("/erweiterungen-%1").arg(::getpid());
}

bool PeerIsCurrentUser(qintptr fd) {
    if (fd < 0) return false;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the peer's credentials as of connecting; any failure counts as another
    // user.
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::getuid();
}

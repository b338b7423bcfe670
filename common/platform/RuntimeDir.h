#pragma once
// Per-user places for sockets and other files of a running session that no other
// local user may reach.
#include <QString>
#include <QtGlobal>

// True when path is a real folder (not a link) owned by the current user that
// nobody else may enter or list.
bool IsPrivateDir(const QString& path);

// $XDG_RUNTIME_DIR when it is private; otherwise <temp>/veltra-<uid>, created with
// mode 0700 and checked after creation (another user may have made it first).
// Empty when no private folder can be had.
QString PrivateRuntimeDir();

// Where this process keeps the private copies of the plug-ins it loaded:
// <PrivateRuntimeDir>/erweiterungen-<pid>, a copy under the path of its
// original (the folder need not exist yet). Empty without a private folder.
QString PluginCopyDir();

// True when the other end of the connected local socket fd runs as the current user.
bool PeerIsCurrentUser(qintptr fd);

#pragma once
// A plug-in file as the host reads it before the system loader sees it: read
// whole from one open file, checked as a library of this machine, with the
// interface record the host expects. Every refusal is an Exception with one
// German sentence that names the file (aShownName) and the cause.
#include "PluginAbi.h"

#include <QByteArray>
#include <QString>

// No plug-in comes near this; a larger file is not read into memory.
constexpr qint64 kMaxPluginFileSize = qint64(1) << 30;

// Reads the regular file open as aFd whole. A file that shrinks or grows while
// it is read is refused as incomplete; a named pipe, device or folder is never read.
QByteArray ReadPluginFile(int aFd, const QString& aShownName);

// Checks the image: an ELF library of this machine's class, byte order and
// architecture whose loadable parts lie inside the file, exporting
// VeltraPluginAbi equal to the host's. Returns the record.
TVeltraPluginAbi CheckPluginImage(const QByteArray& aImage, const QString& aShownName);

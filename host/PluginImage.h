#pragma once
// A plug-in file as the host takes it before the system loader sees it:
// copied whole from one open file, then checked as a library of this machine
// with the interface record the host expects. Every refusal is an Exception
// with one German sentence that names the file (aShownName) and the cause.
#include "PluginAbi.h"

#include <QByteArray>
#include <QString>

// No plug-in comes near this; a larger file is not copied.
constexpr qint64 kMaxPluginFileSize = qint64(1) << 30;

// Copies the regular file open as aIn whole into the empty file aOut, in the
// kernel. A named pipe, device or folder is never read; a file that shrinks or
// grows while it is copied is refused as incomplete.
void CopyPluginFile(int aIn, int aOut, const QString& aShownName);

// Checks the image: an ELF library of this machine's class, byte order and
// architecture whose loadable parts lie inside the file, exporting
// VeltraPluginAbi equal to the host's. Returns the record.
TVeltraPluginAbi CheckPluginImage(const QByteArray& aImage, const QString& aShownName);

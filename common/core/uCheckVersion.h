#pragma once
// Version comparison for the update check.
#include "KvUtilsFlavor.h"

#include <QString>

// The export library (Tavex) runs its own variant of the comparison: the
// caller names its library's flavour.
// True when aServer (four numbers joined by ".") is newer than the file
// version of this library, which is returned in aOwn. A server text that is
// not four integers raises EConvertError (16-bit numbers outside Tavex).
bool IsNewerVersion(const QString& aServer, QString& aOwn, TKvUtilsFlavor aFlavor);
// The comparison itself, against an explicit own version text.
bool IsNewerVersionThan(const QString& aServer, const QString& aOwn, TKvUtilsFlavor aFlavor);
// The file version of the library (or program) this code is linked into.
QString OwnFileVersion();

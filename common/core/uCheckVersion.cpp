/*
 * Decides whether a version text from a server is newer than the module's own FileVersion by
 * splitting both at dots into four numbers and comparing major, minor, release and build in turn.
 */
#include "uCheckVersion.h"

#include "Exceptions.h"
#include "SysUtils.h"
#include "VersionInfo.h"
#include "kvStrUtils.h"

#include <array>

namespace {
using TVersionNumbers = std::array<int, 4>;  // major, minor, release, build

// Our own record is trusted loosely: a part that is not a number counts as 0.
TVersionNumbers ownNumbers(const QString& aVersion) {
    TVersionNumbers n{};
    for (int i = 0; i < 4; ++i) n[i] = StrToIntDef(GetField(aVersion, QStringLiteral("."), i + 1), 0);
    return n;
}

// Server parts go through StrToInt. Outside the Tavex flavour, each part must also lie between 0
// and 65535, else EConvertError is raised.
TVersionNumbers serverNumbers(const QString& aServer, bool aTavex) {
    const QString text = Trim(aServer);
    TVersionNumbers n{};
    for (int i = 0; i < 4; ++i) {
        const QString part = GetField(text, QStringLiteral("."), i + 1);
        n[i] = StrToInt(part);
        if (!aTavex && (n[i] < 0 || n[i] > 0xFFFF))
            throw EConvertError(QStringLiteral("'%1' ist kein gültiger Wert für eine Versionsnummer").arg(part));
    }
    return n;
}
}  // namespace

QString OwnFileVersion() { return ReadVersionRecord(ModuleFileName()).value(QStringLiteral("FileVersion")); }

bool IsNewerVersionThan(const QString& aServer, const QString& aOwn, TKvUtilsFlavor aFlavor) {
    const bool tavex = aFlavor == TKvUtilsFlavor::Tavex;
    if (tavex && aServer.isEmpty()) return false;
    const TVersionNumbers server = serverNumbers(aServer, tavex);
    const TVersionNumbers own = ownNumbers(aOwn);
    for (int i = 0; i < 4; ++i)
        if (server[i] != own[i]) return server[i] > own[i];
    return false;
}

// aOwn is filled before comparing, so it holds the own version even when the server text raises.
bool IsNewerVersion(const QString& aServer, QString& aOwn, TKvUtilsFlavor aFlavor) {
    aOwn = OwnFileVersion();
    return IsNewerVersionThan(aServer, aOwn, aFlavor);
}

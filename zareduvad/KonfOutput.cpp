#include "KonfOutput.h"

#include "Database.h"
#include "SafeFile.h"

#include <QFileInfo>

QString OutputRefusal(const QString& aOut, const QStringList& aConnectionStrings, bool aOverwrite) {
    if (QFileInfo(aOut).isDir()) return QStringLiteral("%1 ist ein Verzeichnis, keine Datei.").arg(aOut);
    for (const QString& conn : aConnectionStrings) {
        TConnectionParams params;
        try {
            params = ParseConnectionString(conn);
        } catch (const EDatabaseError&) {
            continue;  // said when the connection is opened
        }
        if (params.Engine == TDbEngine::SQLite && SafeFile::sameFile(aOut, params.FileName))
            return QStringLiteral("Die Ausgabedatei %1 ist die Datenbank %2.").arg(aOut, params.FileName);
    }
    if (SafeFile::entryExists(aOut) && !aOverwrite)
        return QStringLiteral("Die Datei %1 besteht bereits; --overwrite ersetzt sie.").arg(aOut);
    return {};
}

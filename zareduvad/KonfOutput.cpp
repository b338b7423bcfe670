#include "KonfOutput.h"

#include "Database.h"
#include "SafeFile.h"

#include <QFileInfo>

QString OutputRefusal(const QString& aOut, const QStringList& aConnectionStrings, bool aOverwrite, bool aTextOutput) {
    if (QFileInfo(aOut).isDir()) return SafeFile::replaceRefusal(aOut);
    for (const QString& conn : aConnectionStrings) {
        TConnectionParams params;
        try {
            params = ParseConnectionString(conn);
        } catch (const EDatabaseError&) {
            continue;  // said when the connection is opened
        }
        if (params.Engine == TDbEngine::SQLite && !SafeFile::isStandardOutput(aOut) && SafeFile::sameFile(aOut, params.FileName))
            return QStringLiteral("Die Ausgabedatei %1 ist die Datenbank %2.").arg(aOut, params.FileName);
    }
    return SafeFile::outputRefusal(aOut, aOverwrite, aTextOutput);
}

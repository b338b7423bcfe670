#include "HostSettings.h"

#include "Database.h"

#include "Codec1252.h"
#include "Exceptions.h"
#include "HostDirectory.h"
#include "IniFile.h"
#include "Registry.h"
#include "RegistryPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Any 13 characters do; changing them makes stored passwords unreadable.
constexpr char kScrambleKey[] = "Vt9#kLq2Zr7xW";
static_assert(sizeof(kScrambleKey) - 1 == 13);

constexpr char kPasswordValue[] = "DBPWD";
constexpr char kDefaultPassword[] = "mirtol";

QString withSlash(const QString& dir) {
    if (dir.isEmpty()) return dir;
    QString d = QDir::fromNativeSeparators(dir);
    return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

QString adminDirFromIni(const QString& hostDir) {
    const IniFile ini(hostDir + QStringLiteral("Admin.ini"));
    return withSlash(ini.ReadString(QStringLiteral("Administration"), QStringLiteral("AdminDir"), QString()));
}
}  // namespace

QString JetConnectionString(const QString& aFile) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;") +
           QStringLiteral("Data Source=%1;").arg(ConnectionStringValue(aFile)) + QStringLiteral("Persist Security Info=False;");
}

QString ScrambleText(const QString& aText) {
    QByteArray bytes = Codec1252::encode(aText).left(255);
    // Beyond 13 characters the key repeats, so long passwords still round-trip.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(uchar(bytes[i]) ^ uchar(kScrambleKey[i % 13]));
    return Codec1252::decode(bytes);
}

QString GetDBPassword() {
    // Read only: the conference library reads it at load, and a store that is
    // read-only or full must not stop a command that saves nothing.
    QString value;
    try {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (reg.OpenKeyReadOnly(RegistryPaths::DatabasePasswordKey()))
            value = ScrambleText(reg.ReadString(QString::fromLatin1(kPasswordValue)));
    } catch (const ERegistryException&) {
        value.clear();
    }
    return value.isEmpty() ? QString::fromLatin1(kDefaultPassword) : value;
}

THostSettings ReadHostSettings() {
    THostSettings s;
    s.HostDir = withSlash(HostDirectory());
    const QString adminDir = adminDirFromIni(s.HostDir);
    s.AdminDir = adminDir.isEmpty() ? s.HostDir : adminDir;
    QString docs = withSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (docs.isEmpty()) {
        const QString again = adminDirFromIni(s.HostDir);
        docs = again.isEmpty() ? s.HostDir : again;
    }
    s.DataDir = docs;
    s.ReportRegBase = RegistryPaths::ApplicationKey(QStringLiteral("Reporting_Neu\\"));
    s.ReportsConn = JetConnectionString(s.DataDir + QStringLiteral("keytabs/reports.mdb"));
    s.ImpExpConn = JetConnectionString(s.AdminDir + QStringLiteral("keytabs/impexp.mdb"));
    s.StatKueConn = JetConnectionString(s.AdminDir + QStringLiteral("keytabs/statkue.mdb"));
    s.InternConn = JetConnectionString(s.AdminDir + QStringLiteral("keytabs/veltraintern.mdb")) +
                   QStringLiteral("Jet OLEDB:Database Password=") + ConnectionStringValue(GetDBPassword());
    return s;
}

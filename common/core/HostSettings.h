#pragma once
// What plug-in code may need of the host installation without asking the
// host: its directories, the connection strings of its side databases and the
// host database password kept scrambled in the user's registry.
#include <QString>

struct THostSettings {
    QString HostDir;            // all directories end with "/"
    QString AdminDir;
    QString DataDir;
    QString ReportRegBase;      // "Software\<application>\Reporting_Neu\"
    QString ReportsConn;
    QString ImpExpConn;
    QString StatKueConn;
    QString InternConn;
};

// The installation record as it stands: read by the conference library's
// start-up object, which keeps it. Reads the store only.
THostSettings ReadHostSettings();
// The plain host database password; the default when the store has none
// (which is not written: the store is only written when the user saves settings).
QString GetDBPassword();
// Symmetric: the same call unscrambles.
QString ScrambleText(const QString& aText);
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Persist Security Info=False;"
QString JetConnectionString(const QString& aFile);

// The host's own commands around its databases.
#include "Database.h"
#include "DemoSchool.h"
#include "HostCommands.h"
#include "HostDbCommands.h"
#include "HostWindow.h"
#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
// Points the host window's fields at an installation, so `./run demo` opens
// the host ready to use.
void fillHostFields(const TDemoInstallation& inst) {
    TRegistry reg;
    if (!reg.OpenKey(THostWindow::RegistryKey(), true)) return;
    reg.WriteString(QStringLiteral("Datenbank"), inst.HostConnectionString);
    reg.WriteString(QStringLiteral("InterneDatenbank"), inst.InternConnectionString);
    reg.WriteString(QStringLiteral("Gruppenverzeichnis"), QDir::toNativeSeparators(inst.GroupDir));
    reg.WriteInteger(QStringLiteral("Schulnummer"), inst.Schulnr);
    if (QFileInfo::exists(inst.PlanFile)) reg.WriteString(QStringLiteral("Plandatei"), QDir::toNativeSeparators(inst.PlanFile));
    if (reg.ReadString(QStringLiteral("Klasse")).isEmpty()) {
        // The first visible class of the school, as the conference would offer it.
        TADOConnection con(inst.HostConnectionString);
        con.Open();
        TADOQuery q(&con);
        q.SetSQL(QStringLiteral("SELECT Klasse FROM Versetzung WHERE SchulnrEigner = :Schulnr ORDER BY Klasse"));
        q.ParamByName(QStringLiteral("Schulnr")).SetValue(inst.Schulnr);
        q.Open();
        if (!q.Eof()) reg.WriteString(QStringLiteral("Klasse"), q.FieldByName(QStringLiteral("Klasse")).AsString());
    }
}

int runDemo(int argc, char** argv) { return RunDemoCommand(argc, argv, stdout, stderr, fillHostFields); }

int runDb(int argc, char** argv) { return RunDbCommand(argc, argv); }
}  // namespace

VELTRA_HOST_COMMAND(db, "db", "Datenbanken anlegen (db init) und kopieren, etwa nach PostgreSQL (db copy)", runDb);
VELTRA_HOST_COMMAND(demo, "demo", "Demo-Installation (Gesamtschule) schreiben und den Host darauf einstellen", runDemo);

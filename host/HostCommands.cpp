/*
 * Keeps the one table of veltra's commands and derives from it the usage text, the plug-in library
 * lookup and the command-line dispatch. Each row either names a host function in Run or a plug-in
 * library in Library. RunHostCommandLine registers one forwarding per row with a TCommandRunner;
 * that forwarding calls the host function directly, or loads the library through TPluginLoader and
 * passes the arguments with the command name first. PluginLibraryForCommand, PluginLibraries and
 * HostUsage read the same table, so a new row appears in all of them.
 */
#include "HostCommands.h"

#include "CommandLine.h"
#include "Console.h"
#include "Database.h"
#include "DemoSchool.h"
#include "HostDbCommands.h"
#include "HostWindow.h"
#include "PluginLoader.h"
#include "Registry.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
// Points the host window's fields at an installation, so `./run demo` opens
// the host ready to use.
void fillHostFields(const TDemoInstallation& inst) {
    TRegistry reg;
    // If the key cannot be opened, nothing is written and the demo goes on without error.
    if (!reg.OpenKey(THostWindow::RegistryKey(), true)) return;
    reg.WriteString(QStringLiteral("Datenbank"), inst.HostConnectionString);
    reg.WriteString(QStringLiteral("InterneDatenbank"), inst.InternConnectionString);
    reg.WriteString(QStringLiteral("Gruppenverzeichnis"), QDir::toNativeSeparators(inst.GroupDir));
    reg.WriteInteger(QStringLiteral("Schulnummer"), inst.Schulnr);
    // The plan file is recorded only if it exists on disk; otherwise the earlier value stays.
    if (QFileInfo::exists(inst.PlanFile)) reg.WriteString(QStringLiteral("Plandatei"), QDir::toNativeSeparators(inst.PlanFile));
    // A class the user already chose is kept; only an empty value is filled from the database.
    if (reg.ReadString(QStringLiteral("Klasse")).isEmpty()) {
        // The first visible class of the school, as the conference would offer it.
        TADOConnection con(inst.HostConnectionString);
        con.Open();
        TADOQuery q(&con);
        // ORDER BY makes the first row the alphabetically first class; with no rows, Klasse stays
        // empty.
        q.SetSQL(QStringLiteral("SELECT Klasse FROM Versetzung WHERE SchulnrEigner = :Schulnr ORDER BY Klasse"));
        q.ParamByName(QStringLiteral("Schulnr")).SetValue(inst.Schulnr);
        q.Open();
        if (!q.Eof()) reg.WriteString(QStringLiteral("Klasse"), q.FieldByName(QStringLiteral("Klasse")).AsString());
    }
}

// Passes fillHostFields so the demo command can point the host window at the installation it
// wrote.
int runDemo(int argc, char** argv) { return RunDemoCommand(argc, argv, stdout, stderr, fillHostFields); }

int runDb(int argc, char** argv) { return RunDbCommand(argc, argv); }

// A command runs in the host (Run) or in the plug-in library that owns it.
struct TCommandInfo {
    const char* Name;
    // Null for the host's own commands, which use Run instead.
    const char* Library;
    const char* Summary;
    // Null for plug-in commands; they are dispatched through Library.
    int (*Run)(int argc, char** argv);  // argv[0] is the command name
};

// The row order sets the order of the usage lines and of PluginLibraries.
const TCommandInfo kCommands[] = {
    {"conference", "libzareduvad.so", "Zeugniskonferenz (Zareduvad)", nullptr},
    {"plan", "libhoravia.so", "Stundenpläne: Plandateien anlegen, ansehen, exportieren (Horavia)", nullptr},
    {"eq10", "libtavex.so", "EQ10-Exportdatei für die zentralen Prüfungen schreiben (Tavex)", nullptr},
    {"db", nullptr, "Datenbanken anlegen (db init) und kopieren, etwa nach PostgreSQL (db copy)", runDb},
    {"demo", nullptr, "Demo-Installation (Gesamtschule) schreiben und den Host darauf einstellen", runDemo},
};

}  // namespace

QString PluginLibraryForCommand(const QString& command) {
    for (const auto& c : kCommands)
        if (c.Library && command == QLatin1String(c.Name)) return QString::fromLatin1(c.Library);
    return {};
}

QStringList PluginLibraries() {
    QStringList libraries;
    for (const auto& c : kCommands)
        if (c.Library) libraries << QString::fromLatin1(c.Library);
    return libraries;
}

QString HostVersion() {
    return ReadVersionRecord(QCoreApplication::applicationFilePath()).value(QStringLiteral("ProductVersion"));
}

QString HostUsage() {
    QString s = QStringLiteral(
        "Aufruf: veltra                     öffnet das Hauptfenster\n"
        "        veltra BEFEHL [ARGUMENTE]  führt einen Befehl aus\n"
        "        veltra BEFEHL --help       Hilfe zu einem Befehl\n"
        "        veltra --version           zeigt die Version\n\nBefehle:\n");
    for (const auto& c : kCommands)
        s += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(c.Name).leftJustified(12), QString::fromUtf8(c.Summary));
    s += QStringLiteral("\nExit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n");
    QStringList libraries = PluginLibraries();
    // The last library is split off so that the text reads as a list ending in "und": with the
    // three rows here, "libzareduvad.so, libhoravia.so und libtavex.so".
    const QString last = libraries.takeLast();
    s += QStringLiteral(
             "\nDie Erweiterungen (%1 und %2) sucht veltra\n"
             "in seinem eigenen Ordner, dann in %3 daneben\n"
             "(installiert: %4). Die Umgebungsvariable\n"
             "VELTRA_PLUGIN_DIR nennt stattdessen den einen Ordner, in dem sie liegen\n"
             "(ein absoluter Pfad). Eine Erweiterung, die ein anderer Benutzer ändern\n"
             "kann, lädt veltra nicht.\n")
             .arg(libraries.join(QStringLiteral(", ")), last, QStringLiteral(VELTRA_PLUGIN_DIR_FROM_HOST),
                  QStringLiteral(VELTRA_INSTALLED_PLUGIN_DIR));
    return s;
}

int RunHostCommandLine(int argc, char** argv) {
    // With no command given, the exit code is 2, which the usage text lists as a wrong call.
    if (argc < 2) return 2;
    TCommandRunner runner(HostUsage(), TCommandRunner::TLevel::Program);
    runner.AddForwarding(QStringLiteral("--version"), [](int n, char** args, const TCommandStreams& io) {
        // n counts the program name and "--version", so a third argument is one too many.
        if (n > 2) throw EUsageError(QStringLiteral("Überzähliges Argument \"%1\".").arg(QString::fromLocal8Bit(args[2])));
        PrintLine(io.Out, QStringLiteral("veltra %1").arg(HostVersion()));
        return 0;
    });
    for (const auto& c : kCommands) {
        const QString library = c.Library ? QString::fromLatin1(c.Library) : QString();
        // library and run are copied into the lambda by value because the loop variable does not
        // outlive the loop.
        auto run = c.Run;
        // Every command answers "--help" itself; the library is loaded only to run it.
        runner.AddForwarding(QLatin1String(c.Name), [library, run](int n, char** args, const TCommandStreams&) {
            // Dropping argv[0] makes the command name the first argument, as the Run field
            // expects.
            if (run) return run(n - 1, args + 1);
            TPluginLoader loader(library);
            return loader.CallPluginCommand(n - 1, args + 1);
        });
    }
    return runner.Run(argc, argv);
}

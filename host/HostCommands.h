#pragma once
// Commands of the `veltra` program: one table of every command, the host's own
// (`db`, `demo`) and those of the plug-in libraries.
#include <QString>

// Which plug-in library owns a command ("plan" → "libhoravia.so"); empty if none.
QString PluginLibraryForCommand(const QString& command);
// Every plug-in library of the host, in the order of its buttons.
QStringList PluginLibraries();
// The installation's version (the version record's ProductVersion), as `veltra --version` shows it.
QString HostVersion();

// Runs `veltra ARGS…`; returns the exit code.
int RunHostCommandLine(int argc, char** argv);
QString HostUsage();

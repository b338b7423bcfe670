#pragma once
// `veltra conference …`: the conference's jobs without a window.
#include <QString>
#include <cstdio>

class TDrawCommandRegistry;

QString ZareduvadCommandUsage();
// argv[0] is the command name ("conference"). Exit code 0, 1 or 2. The report of
// "print" lays out with aDrawCommands.
int RunZareduvadCommand(const TDrawCommandRegistry& aDrawCommands, int argc, char** argv, std::FILE* out = stdout,
                        std::FILE* err = stderr);

#pragma once
// `veltra conference …`: the conference's jobs without a window.
#include <QString>
#include <cstdio>

QString ZareduvadCommandUsage();
// argv[0] is the command name ("conference"). Exit code 0, 1 or 2.
int RunZareduvadCommand(int argc, char** argv, std::FILE* out = stdout, std::FILE* err = stderr);

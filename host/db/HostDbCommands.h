#pragma once
// Command-line jobs of the host around its databases:
//   veltra db init --db CONN [--intern CONN]
//   veltra db copy --from CONN --to CONN
//   veltra demo [--dir DIR] [--db CONN] [--intern CONN] [--seed N] [--pupils N] [--force] [--install]
// argv[0] is the command name ("db", "demo"). Exit codes: 0 success, 1 failure
// or a wrong value (German message on err), 2 a wrong call (unknown or
// incomplete option, unknown subcommand).
#include <cstdio>
#include <functional>

struct TDemoInstallation;

int RunDbCommand(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunDbCommand(int argc, char** argv);

// afterInstall, when given, makes the option --host known: it is called with the
// installation (new or kept) when --host was given.
using TDemoHostHook = std::function<void(const TDemoInstallation&)>;
int RunDemoCommand(int argc, char** argv, std::FILE* out, std::FILE* err, const TDemoHostHook& afterInstall = {});
int RunDemoCommand(int argc, char** argv);

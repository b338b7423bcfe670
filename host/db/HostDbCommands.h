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

#include <QString>

struct TDemoInstallation;

// The work of "db init": creates the tables of the host database and, when
// intern is not empty, of the internal one, all or nothing (see
// TSetupDatabase); a run killed in the middle leaves nothing that stops the
// same call. onStep is called after each step, for tests that stop the run
// there. Raises Exception; failing then names the database concerned.
void InitDatabases(const QString& host, const QString& intern, QString& failing, const std::function<void()>& onStep = {});

int RunDbCommand(int argc, char** argv, std::FILE* out, std::FILE* err);
int RunDbCommand(int argc, char** argv);

// afterInstall, when given, makes the option --host known: it is called with the
// installation (new or kept) when --host was given.
using TDemoHostHook = std::function<void(const TDemoInstallation&)>;
int RunDemoCommand(int argc, char** argv, std::FILE* out, std::FILE* err, const TDemoHostHook& afterInstall = {});
int RunDemoCommand(int argc, char** argv);

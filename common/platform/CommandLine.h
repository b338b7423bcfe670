#pragma once
// The options of a command-line job: "--name value" and "--name=value" for an
// option with a value, "--name" for a flag, any number of "--name value" for a
// repeatable option, and plain arguments in between. Every command reads its
// arguments through this class, so wrong calls are reported the same way.
#include "Exceptions.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <vector>

class TCommandLine {
public:
    // An option that takes one value and may appear once.
    TCommandLine& AddOption(const QString& name);
    // An option that takes a value and may appear any number of times.
    TCommandLine& AddRepeatable(const QString& name);
    // An option without a value.
    TCommandLine& AddFlag(const QString& name);
    // How many plain arguments the job takes (default none).
    TCommandLine& AllowArguments(int count);

    // Reads argv[first] to argv[argc - 1]. "--help" or "-h" anywhere asks for
    // the help and ends the reading: Help() is true and nothing is raised.
    // Otherwise a wrong call raises EUsageError: an unknown option, an option
    // without its value, a flag with a value, an option given twice, one plain
    // argument too many.
    void Parse(int argc, char** argv, int first);
    // Raises EUsageError naming the first of these options that was not given.
    void Require(const QStringList& names) const;

    bool Help() const { return FHelp; }
    // A flag or an option was given.
    bool Has(const QString& name) const;
    QString Value(const QString& name, const QString& fallback = {}) const;
    // Every value of a repeatable option, in the order given.
    QStringList Values(const QString& name) const;
    const QStringList& Arguments() const { return FArguments; }
    // The repeatable options' values as (name, value) in the order given, for
    // jobs whose steps mix several of them.
    const QList<QPair<QString, QString>>& Repeated() const { return FRepeated; }

private:
    enum class TKind { Single, Repeatable, Flag };
    QMap<QString, TKind> FKinds;
    int FMaxArguments = 0;
    bool FHelp = false;
    QMap<QString, QStringList> FValues;
    QSet<QString> FFlags;
    QStringList FArguments;
    QList<QPair<QString, QString>> FRepeated;
};

// Where a command writes: standard output and standard error, or what a caller
// (a test running the command in its own process) hands in.
struct TCommandStreams {
    std::FILE* Out = stdout;
    std::FILE* Err = stderr;
};

// Ends a command with its message and an exit code but without the usage text:
// 1 for a value that cannot be used, 2 for a call that cannot run here.
class ECommandFailed : public Exception {
public:
    explicit ECommandFailed(const QString& message, int exitCode = 1) : Exception(message), FExitCode(exitCode) {}
    int ExitCode() const { return FExitCode; }

private:
    int FExitCode;
};

// The front end of every command line: the table of sub-commands, the help and
// the exit codes. "--help", "-h" (anywhere) or "help" (as the sub-command)
// print the usage to the output stream: 0. A missing or unknown sub-command, and
// EUsageError from a job, print the message and the usage to the error stream: 2.
// ECommandFailed prints its message: its code. Any other failure prints its
// message: 1. argv[0] is the command's own name.
class TCommandRunner {
public:
    using TJob = std::function<int(int argc, char** argv, const TCommandStreams& io)>;
    // Whether argv[1] names a command of the program or a sub-command of a command.
    enum class TLevel { Command, Program };
    explicit TCommandRunner(QString usage, TLevel level = TLevel::Command) : FUsage(std::move(usage)), FLevel(level) {}
    // A sub-command named by argv[1]; the job reads argv from index 2. A usage of
    // its own, when given, is the help of this sub-command.
    TCommandRunner& Add(const QString& name, TJob job, const QString& usage = {});
    // A sub-command that answers "--help" itself (another runner behind it).
    TCommandRunner& AddForwarding(const QString& name, TJob job);
    // A command without sub-commands: the job reads argv from index 1.
    TCommandRunner& Single(TJob job);
    int Run(int argc, char** argv, const TCommandStreams& io = {}) const;

private:
    struct TEntry {
        QString Name;
        TJob Job;
        QString Usage;
        bool Forwarding = false;
    };
    QString FUsage;
    TLevel FLevel;
    std::vector<TEntry> FEntries;
    TJob FSingle;
};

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

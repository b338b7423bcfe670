/*
 * Implements the option parser and the sub-command dispatcher. TCommandLine is set up with
 * AddOption, AddRepeatable, AddFlag and AllowArguments. Parse then refills its value, flag and
 * argument stores, and the getters read them; every misuse surfaces as EUsageError. TCommandRunner
 * picks its job from argv[1], or uses its single job, and answers the help itself unless the entry
 * forwards. It turns the exceptions a job raises into messages on the given streams and into exit
 * codes.
 */
#include "CommandLine.h"

#include "Console.h"

TCommandLine& TCommandLine::AddOption(const QString& name) {
    // QMap::insert replaces an earlier entry, so for a name declared twice the kind of the last
    // Add call holds.
    FKinds.insert(name, TKind::Single);
    return *this;
}

TCommandLine& TCommandLine::AddRepeatable(const QString& name) {
    FKinds.insert(name, TKind::Repeatable);
    return *this;
}

TCommandLine& TCommandLine::AddFlag(const QString& name) {
    FKinds.insert(name, TKind::Flag);
    return *this;
}

TCommandLine& TCommandLine::AllowArguments(int count) {
    FMaxArguments = count;
    return *this;
}

void TCommandLine::Parse(int argc, char** argv, int first) {
    // Every store is emptied first, so a second Parse on the same object keeps nothing from the
    // previous call; the declared kinds and the argument limit stay.
    FHelp = false;
    FValues.clear();
    FFlags.clear();
    FArguments.clear();
    FRepeated.clear();
    QStringList args;
    for (int i = first; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // The help wins over every fault of the call: it explains how to mend it.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        FHelp = true;
        return;
    }
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Any word not starting with "--" is a plain argument, including a single-dash word such
        // as "-v" or a lone "-". With the default limit of zero, the first such word already
        // raises.
        if (!arg.startsWith(QStringLiteral("--"))) {
            if (FArguments.size() >= FMaxArguments) throw EUsageError(QStringLiteral("Überzähliges Argument \"%1\".").arg(arg));
            FArguments << arg;
            continue;
        }
        // Every option starts with "--", so a found '=' is never at index 0. "--out=a=b" gives the
        // name "--out" and the value "a=b", and "--out=" gives an empty value.
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? arg.left(eq) : arg;
        const auto kind = FKinds.constFind(name);
        if (kind == FKinds.constEnd()) throw EUsageError(QStringLiteral("Unbekannte Option \"%1\".").arg(name));
        if (*kind == TKind::Flag) {
            if (eq > 0) throw EUsageError(QStringLiteral("Die Option %1 erwartet keinen Wert.").arg(name));
            FFlags.insert(name);
            continue;
        }
        QString value;
        if (eq > 0) {
            value = arg.mid(eq + 1);
        } else {
            // Without '=', the next word is taken as the value whatever it looks like: "--out
            // --force" gives --out the value "--force".
            if (i + 1 >= args.size()) throw EUsageError(QStringLiteral("Zur Option %1 fehlt der Wert.").arg(name));
            value = args[++i];
        }
        if (*kind == TKind::Single && FValues.contains(name))
            throw EUsageError(QStringLiteral("Die Option %1 ist doppelt angegeben.").arg(name));
        // A repeatable option is stored twice: per name here, and in FRepeated in the order given
        // across all names.
        FValues[name] << value;
        if (*kind == TKind::Repeatable) FRepeated.append({name, value});
    }
}

void TCommandLine::Require(const QStringList& names) const {
    for (const QString& name : names)
        if (!Has(name)) throw EUsageError(QStringLiteral("Die Option %1 fehlt.").arg(name));
}

bool TCommandLine::Has(const QString& name) const { return FFlags.contains(name) || FValues.contains(name); }

QString TCommandLine::Value(const QString& name, const QString& fallback) const {
    const auto it = FValues.constFind(name);
    // For an option given more than once, the last value wins. A flag never gets an entry in
    // FValues, so Value of a flag returns the fallback.
    return it == FValues.constEnd() ? fallback : it->constLast();
}

QStringList TCommandLine::Values(const QString& name) const { return FValues.value(name); }

TCommandRunner& TCommandRunner::Add(const QString& name, TJob job, const QString& usage) {
    FEntries.push_back({name, std::move(job), usage});
    return *this;
}

TCommandRunner& TCommandRunner::AddForwarding(const QString& name, TJob job) {
    FEntries.push_back({name, std::move(job), {}, true});
    return *this;
}

TCommandRunner& TCommandRunner::Single(TJob job) {
    FSingle = std::move(job);
    return *this;
}

namespace {
bool isHelp(const char* arg) { return !qstrcmp(arg, "--help") || !qstrcmp(arg, "-h"); }
}  // namespace

int TCommandRunner::Run(int argc, char** argv, const TCommandStreams& io) const {
    auto printUsage = [&](const QString& usage) {
        std::fputs(usage.toLocal8Bit().constData(), io.Out);
        std::fflush(io.Out);
        return 0;
    };
    auto usageError = [&](const QString& text, const QString& usage) {
        PrintLine(io.Err, text + QStringLiteral("\n\n") + usage.trimmed());
        return 2;
    };
    const TEntry* entry = nullptr;
    int first = 1;
    if (!FSingle) {
        const QString sub = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
        // Only argv[1] is tested for the word "help"; further down only "--help" and "-h" count.
        if (argc >= 2 && (isHelp(argv[1]) || sub == QStringLiteral("help"))) return printUsage(FUsage);
        // The loop does not stop at a match, so of two entries with the same name the one added
        // later runs.
        for (const TEntry& e : FEntries)
            if (e.Name == sub) entry = &e;
        const bool program = FLevel == TLevel::Program;
        if (!entry)
            return usageError(sub.isEmpty() ? (program ? QStringLiteral("Es fehlt der Befehl.") : QStringLiteral("Es fehlt der Unterbefehl."))
                                            : (program ? QStringLiteral("Unbekannter Befehl \"%1\".") : QStringLiteral("Unbekannter Unterbefehl \"%1\"."))
                                                  .arg(sub),
                              FUsage);
        first = 2;
    }
    const QString& usage = entry && !entry->Usage.isEmpty() ? entry->Usage : FUsage;
    // A forwarding entry is handed every argument unchanged, so the runner behind it can print the
    // help of its own level.
    for (int i = first; i < argc && !(entry && entry->Forwarding); ++i)
        if (isHelp(argv[i])) return printUsage(usage);
    try {
        // A job's return value is the exit code. The handlers below cover only exceptions;
        // ECommandFailed keeps its own code, and any other exception gives 1.
        return entry ? entry->Job(argc, argv, io) : FSingle(argc, argv, io);
    } catch (const EUsageError& e) {
        return usageError(e.Message(), usage);
    } catch (const ECommandFailed& e) {
        PrintLine(io.Err, e.Message());
        return e.ExitCode();
    } catch (...) {
        PrintLine(io.Err, ExceptionMessage(std::current_exception()));
        return 1;
    }
}

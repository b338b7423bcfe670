/*
 * Implements the "db" and "demo" commands of the command line: "db init" creates the empty schema
 * tables of a host database and optionally an internal one, "db copy" moves every table from one
 * database into another, and "demo" writes a demo installation. RunDbCommand and RunDemoCommand
 * hand their options and streams to a TCommandRunner, whose handlers parse the options and call
 * runInit, runCopy or runDemo. Each of these catches any std::exception, turns it into a user
 * message with failureText, prints it to the error stream and returns 1; otherwise it returns 0.
 * InitDatabases first recovers what a killed run left, builds every target, and only then commits
 * them.
 */
#include "HostDbCommands.h"

#include "CommandLine.h"
#include "Console.h"
#include "Database.h"
#include "DatabaseCopy.h"
#include "DemoSchool.h"
#include "HostSchema.h"
#include "SetupDatabase.h"
#include "SetupStage.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <exception>
#include <new>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Appended to both usage texts; the 0 and 1 cases match what runInit, runCopy and runDemo return.
const char* const kExitCodes = "Exit-Code: 0 Erfolg, 1 Fehler (Meldung auf stderr), 2 falscher Aufruf.\n";

const char* const kDbUsage =
    "Aufruf: veltra db init --db VERBINDUNG [--intern VERBINDUNG]\n"
    "        veltra db copy --from VERBINDUNG --to VERBINDUNG\n"
    "\n"
    "  init  legt die Tabellen der Host-Datenbank (und mit --intern die der\n"
    "        internen Datenbank) in einer leeren Datenbank an.\n"
    "  copy  kopiert alle Tabellen einer Datenbank in eine andere, etwa wenn eine\n"
    "        Schule von der SQLite-Datei auf einen PostgreSQL-Server umzieht (und\n"
    "        zurück). Alles geschieht in einer Transaktion: Die Zieldatenbank muss\n"
    "        leer sein, ohne Tabellen (sie werden angelegt) oder mit den leeren\n"
    "        Tabellen von \"db init\". Vor dem Übernehmen werden die Zeilenzahlen\n"
    "        jeder Tabelle verglichen; bei einem Fehler bleibt das Ziel unverändert.\n"
    "        Der Fortschritt (Tabelle und Zeilen) erscheint auf stderr.\n"
    "\n"
    "VERBINDUNG ist eine Verbindungszeichenfolge:\n"
    "  \"Data Source=DATEI\"   SQLite-Datei (als Ziel angelegt, wenn sie fehlt)\n"
    "  \"Provider=PostgreSQL;Host=...;Port=...;Database=...;User ID=...;Password=...\"\n"
    "\n";

// demoUsage fills %1 and %2: the "--host" flag in the synopsis and its description line when a
// host hook exists, otherwise nothing.
const char* const kDemoUsage =
    "Aufruf: veltra demo [--dir ORDNER] [--db VERBINDUNG] [--intern VERBINDUNG]\n"
    "                    [--seed N] [--pupils N] [--force] [--install]%1\n"
    "\n"
    "Schreibt eine vollständige Demo-Installation (Gesamtschule) nach ORDNER\n"
    "(Vorgabe: demo/ im aktuellen Ordner): Host-Datenbank, interne Datenbank,\n"
    "ein Gruppenverzeichnis mit \"floskeln.txt\" und eine Plandatei. Gleicher\n"
    "Seed, gleicher Inhalt (auch die Plandatei, Byte für Byte).\n"
    "\n"
    "  --db VERBINDUNG      die Schule in diese Datenbank schreiben statt in\n"
    "                       ORDNER/veltra.db, auch auf einen PostgreSQL-Server; sie\n"
    "                       muss leer sein (ihre Tabellen werden angelegt, wenn sie\n"
    "                       keine hat; eine fehlende SQLite-Datei wird angelegt)\n"
    "  --intern VERBINDUNG  ebenso für die interne Datenbank statt ORDNER/intern.db\n"
    "  --seed N             Startwert des Zufallsgenerators, 0 bis 4294967295 (Vorgabe 1)\n"
    "  --pupils N           Zahl der Schüler, 9 bis 200000 (Vorgabe 600; 5000 für Messungen)\n"
    "  --force              vorhandene Datenbankdateien in ORDNER ersetzen\n"
    "  --install            nur anlegen, wenn noch keine Installation vorhanden ist\n"
    "%2"
    "\n"
    "Gruppenverzeichnis und Plandatei kommen immer nach ORDNER. Die Datenbanken\n"
    "erhalten gleich ihre Statistik (ANALYZE), damit Abfragen von Anfang an schnell sind.\n"
    "Alles oder nichts: Scheitert der Lauf, bleibt nichts Neues zurück; was ein\n"
    "abgebrochener Lauf hinterließ, räumt der nächste Aufruf weg.\n"
    "\n";

QString dbUsage() { return QString::fromUtf8(kDbUsage) + QString::fromUtf8(kExitCodes); }

QString demoUsage(bool withHost) {
    return QString::fromUtf8(kDemoUsage)
               .arg(withHost ? QStringLiteral(" [--host]") : QString(),
                    withHost ? QStringLiteral("  --host               die Felder des Host-Fensters auf die Installation setzen\n")
                             : QString()) +
           QString::fromUtf8(kExitCodes);
}

// The message of a failure, also of one that is not ours (memory, the library).
QString failureText(const std::exception& e) {
    // A file being built is named by its place: the stage is no name the user knows.
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return TSetupStage::targetText(own->Message());
    // Running out of memory gets a fixed message instead of the library's what() text.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("Der Arbeitsspeicher reicht nicht aus.");
    // Any other std::exception shows its what() text, read in the local 8-bit encoding.
    return QStringLiteral("Unerwarteter Fehler: %1").arg(QString::fromLocal8Bit(e.what()));
}

// Two connection strings name the same database only when their engines match. For SQLite both
// files must exist and have the same canonical path: "Data Source=a.db" and "Data Source=./a.db"
// match once a.db exists, but while it is missing they never match. Other engines compare host,
// port and database name, so a different user or password is still the same database.
bool sameDatabase(const QString& a, const QString& b) {
    const TConnectionParams pa = ParseConnectionString(a), pb = ParseConnectionString(b);
    if (pa.Engine != pb.Engine) return false;
    if (pa.Engine == TDbEngine::SQLite) {
        const QFileInfo fa(pa.FileName), fb(pb.FileName);
        return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
    }
    return pa.Host == pb.Host && pa.Port == pb.Port && pa.Database == pb.Database;
}

// "--db" is required by the handler in RunDbCommand; "--intern" is optional and empty when absent.
int runInit(const TCommandLine& opts, std::FILE* out, std::FILE* err) {
    const QString host = opts.Value(QStringLiteral("--db"));
    const QString intern = opts.Value(QStringLiteral("--intern"));
    // Updated by InitDatabases to the connection string it is working on, so a failure names the
    // database it happened in.
    QString current = host;
    try {
        InitDatabases(host, intern, current);
        PrintLine(out, QStringLiteral("Tabellen der Host-Datenbank angelegt."));
        if (!intern.isEmpty()) PrintLine(out, QStringLiteral("Tabellen der internen Datenbank angelegt."));
    } catch (const std::exception& e) {
        QString where;
        // DatabaseDisplayName may itself throw on a connection string that cannot be parsed; the
        // message then names no database.
        try {
            where = QStringLiteral(" in %1").arg(DatabaseDisplayName(current));
        } catch (const Exception&) {
            // An unusable connection string: its own message says so.
        }
        PrintLine(err, QStringLiteral("Anlegen der Tabellen%1: %2").arg(where, failureText(e)));
        return 1;
    }
    return 0;
}

int runCopy(const TCommandLine& opts, std::FILE* out, std::FILE* err) {
    const QString from = opts.Value(QStringLiteral("--from"));
    const QString to = opts.Value(QStringLiteral("--to"));
    // A generic context is set first, so a failure inside DatabaseDisplayName still gets a prefix.
    QString context = QStringLiteral("Kopieren der Datenbank");
    try {
        context = QStringLiteral("Kopieren von %1 nach %2").arg(DatabaseDisplayName(from), DatabaseDisplayName(to));
        // Copying a database onto itself is refused before either side is opened.
        if (sameDatabase(from, to)) throw EDatabaseError(QStringLiteral("Quelle und Ziel sind dieselbe Datenbank."));
        TADOConnection source(from);
        source.Open();
        // A missing SQLite target is built beside and renamed into place at the end.
        RemoveSetupLeftoversBeside(to);
        // The target's work stays uncommitted until commit, so a throw anywhere before it leaves
        // the target as it was, which the error message states.
        TSetupDatabase target(to);
        target.open();
        const std::vector<TCopiedTable> tables =
            CopyDatabase(source, target.connection(), [err](const QString& table, qint64 copied, qint64 total) {
                PrintLine(err, QStringLiteral("%1: %2 von %3 Zeilen").arg(table).arg(copied).arg(total));
            });
        // Reached only after CopyDatabase returns, which per the usage text includes the
        // comparison of row counts.
        target.commit();
        qint64 rows = 0;
        for (const TCopiedTable& t : tables) rows += t.Rows;
        PrintLine(out, QStringLiteral("%1 Tabellen mit %2 Zeilen kopiert und geprüft: von %3 nach %4.")
                           .arg(tables.size()).arg(rows).arg(DatabaseDisplayName(from), DatabaseDisplayName(to)));
    } catch (const std::exception& e) {
        PrintLine(err, QStringLiteral("%1: %2\nDie Zieldatenbank wurde nicht verändert.").arg(context, failureText(e)));
        return 1;
    }
    return 0;
}

// A number option: true when it is absent or a number in range.
bool numberOption(const TCommandLine& opts, const QString& name, quint64 min, quint64 max, quint64& value) {
    if (!opts.Has(name)) return true;
    bool ok = false;
    const QString text = opts.Value(name).trimmed();
    value = text.toULongLong(&ok);
    return ok && !text.startsWith(QLatin1Char('+')) && value >= min && value <= max;
}

}  // namespace

// failing is reassigned before each stage, so a throw leaves it on the database that was being
// handled.
void InitDatabases(const QString& host, const QString& intern, QString& failing, const std::function<void()>& onStep) {
    failing = host;
    const auto step = [&onStep] {
        if (onStep) onStep();
    };
    // Checked before anything is opened, so a shared database is never touched.
    if (!intern.isEmpty() && sameDatabase(host, intern)) throw EDatabaseError(QStringLiteral("--db und --intern nennen dieselbe Datenbank."));
    // What a killed run left: its stages, and the internal database it committed and marked.
    failing = intern.isEmpty() ? host : intern;
    // The predicate tells recovery that a host database counts as complete only when it holds
    // every host schema table.
    RecoverInterruptedSetup(host, intern, [](TADOConnection& conn) {
        return ExistingSchemaTables(conn, TSchemaKind::Host).size() == qsizetype(SchemaTables(TSchemaKind::Host).size());
    });
    // Both databases are checked and their tables created before either is
    // committed, the internal one first and the host database last.
    std::vector<std::pair<QString, TSchemaKind>> targets{{host, TSchemaKind::Host}};
    if (!intern.isEmpty()) targets.push_back({intern, TSchemaKind::Intern});
    std::vector<std::unique_ptr<TSetupDatabase>> databases;
    for (const auto& [connectionString, kind] : targets) {
        failing = connectionString;
        auto db = std::make_unique<TSetupDatabase>(connectionString);
        db->open();
        const QStringList existing = ExistingSchemaTables(db->connection(), kind);
        // init refuses a database holding any schema table, even an empty one, and names the first
        // table it finds.
        if (!existing.isEmpty()) throw EDatabaseError(QStringLiteral("Die Datenbank enthält bereits die Tabelle %1.").arg(existing.first()));
        PrepareEmptySchema(db->connection(), kind);
        // Only the internal database carries a mark, tied to its host's connection string;
        // FinishSetupMark removes it after both commits.
        if (kind == TSchemaKind::Intern) db->markInProgress(host, true);
        databases.push_back(std::move(db));
    }
    // Every target is built but none is committed yet; a test hook stopping here leaves only
    // uncommitted work.
    step();
    // Counts down: with two targets i is 1 and then 0, so the internal database is committed first
    // and the host database last.
    for (size_t i = databases.size(); i-- > 0;) {
        failing = targets[i].first;
        databases[i]->commit();
        step();
    }
    if (!intern.isEmpty()) {
        try {
            // Failing to remove the mark is ignored.
            FinishSetupMark(intern);
        } catch (const Exception&) {
            // Both databases are complete; the next run with them removes the mark.
        }
    }
}

int RunDbCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
    // job(true) builds the "init" handler and job(false) the "copy" handler; both parse options
    // starting at argument 2, after "db" and the subcommand.
    auto job = [](bool init) {
        return [init](int n, char** args, const TCommandStreams& io) {
            const QStringList withValue = init ? QStringList{QStringLiteral("--db"), QStringLiteral("--intern")}
                                               : QStringList{QStringLiteral("--from"), QStringLiteral("--to")};
            TCommandLine opts;
            for (const QString& name : withValue) opts.AddOption(name);
            opts.Parse(n, args, 2);
            // init needs only "--db"; copy needs both "--from" and "--to".
            opts.Require(init ? QStringList{QStringLiteral("--db")} : withValue);
            return init ? runInit(opts, io.Out, io.Err) : runCopy(opts, io.Out, io.Err);
        };
    };
    return TCommandRunner(dbUsage()).Add(QStringLiteral("init"), job(true)).Add(QStringLiteral("copy"), job(false)).Run(argc, argv, {out, err});
}

// Same command writing to the process's standard streams.
int RunDbCommand(int argc, char** argv) { return RunDbCommand(argc, argv, stdout, stderr); }

namespace {
int runDemo(int argc, char** argv, std::FILE* out, std::FILE* err, const TDemoHostHook& afterInstall) {
    TCommandLine opts;
    for (const char* name : {"--dir", "--db", "--intern", "--seed", "--pupils"}) opts.AddOption(QLatin1String(name));
    opts.AddFlag(QStringLiteral("--force")).AddFlag(QStringLiteral("--install"));
    // "--host" is accepted only when a hook is given, matching the usage text demoUsage builds.
    if (afterInstall) opts.AddFlag(QStringLiteral("--host"));
    // Options start at argument 1, after "demo".
    opts.Parse(argc, argv, 1);

    TDemoOptions options;
    quint64 n = 0;
    // The range is the full quint32 range, so the cast in the next step loses nothing.
    if (!numberOption(opts, QStringLiteral("--seed"), 0, 4294967295u, n)) {
        PrintLine(err, QStringLiteral("--seed erwartet eine Zahl von 0 bis 4294967295."));
        return 1;
    }
    // Applied only when given, because n still holds whatever an earlier call left in it.
    if (opts.Has(QStringLiteral("--seed"))) options.Seed = quint32(n);
    if (!numberOption(opts, QStringLiteral("--pupils"), DemoMinPupils, DemoMaxPupils, n)) {
        PrintLine(err, QStringLiteral("--pupils erwartet eine Zahl von %1 bis %2 (in jedem der neun Jahrgänge mindestens einen Schüler).")
                           .arg(DemoMinPupils).arg(DemoMaxPupils));
        return 1;
    }
    if (opts.Has(QStringLiteral("--pupils"))) options.Pupils = int(n);
    options.HostDatabase = opts.Value(QStringLiteral("--db"));
    options.InternDatabase = opts.Value(QStringLiteral("--intern"));
    // Defaults to "demo" in the current folder; an explicitly empty value is rejected below.
    const QString dir = opts.Value(QStringLiteral("--dir"), QStringLiteral("demo"));
    const bool force = opts.Has(QStringLiteral("--force"));
    const bool installOnly = opts.Has(QStringLiteral("--install"));

    if (dir.isEmpty()) {
        PrintLine(err, QStringLiteral("--dir erwartet einen Ordner; ein leerer Wert ist keiner (für den aktuellen Ordner: --dir .)."));
        return 1;
    }

    try {
        TDemoInstallation inst = DemoInstallationIn(dir);
        // Connection strings the user named replace the installation's default ones for the lines
        // printed below.
        if (!options.HostDatabase.isEmpty()) inst.HostConnectionString = options.HostDatabase;
        if (!options.InternDatabase.isEmpty()) inst.InternConnectionString = options.InternDatabase;
        // What a killed run left is finished or taken back before anything is judged by it.
        RecoverInterruptedDemo(dir, options);
        // With a named host database, its contents decide; otherwise the files in dir decide.
        const bool exists = options.HostDatabase.isEmpty() ? DemoInstallationExists(dir) : DemoSchoolExistsIn(options.HostDatabase);
        // "--install" skips the work only when an installation exists and "--force" is absent;
        // with "--force" it installs anyway.
        if (installOnly && !force && exists) {
            PrintLine(out, QStringLiteral("Demo-Installation vorhanden in %1").arg(QDir::toNativeSeparators(inst.Dir)));
        } else {
            // Without force, existing installation files make InstallDemo throw, which is reported
            // through the catch below.
            inst = InstallDemo(dir, options, force);
            PrintLine(out, QStringLiteral("Demo-Installation geschrieben nach %1 (%2 Schüler, %3 Klassen)")
                               .arg(QDir::toNativeSeparators(inst.Dir), QString::number(inst.Summary.Pupils),
                                    QString::number(inst.Summary.Classes.size())));
        }
        // A database the user named is shown by its label: the string may hold a password.
        PrintLine(out, QStringLiteral("Datenbank:          %1")
                           .arg(options.HostDatabase.isEmpty() ? MaskedConnectionString(inst.HostConnectionString) : DatabaseDisplayName(options.HostDatabase)));
        PrintLine(out, QStringLiteral("Interne Datenbank:  %1")
                           .arg(options.InternDatabase.isEmpty() ? MaskedConnectionString(inst.InternConnectionString) : DatabaseDisplayName(options.InternDatabase)));
        PrintLine(out, QStringLiteral("Gruppenverzeichnis: %1").arg(QDir::toNativeSeparators(inst.GroupDir)));
        PrintLine(out, QStringLiteral("Schulnummer:        %1").arg(inst.Schulnr));
        PrintLine(out, QStringLiteral("Plandatei:          %1").arg(QDir::toNativeSeparators(inst.PlanFile)));
        // The hook runs only after the summary lines are printed, and only when both the hook and
        // the "--host" flag are present.
        if (afterInstall && opts.Has(QStringLiteral("--host"))) afterInstall(inst);
    } catch (const std::exception& e) {
        // The folder is shown as an absolute path even when a relative "--dir" was given.
        PrintLine(err, QStringLiteral("Demo-Installation in %1: %2").arg(QDir::toNativeSeparators(QDir(dir).absolutePath()), failureText(e)));
        return 1;
    }
    return 0;
}

}  // namespace

int RunDemoCommand(int argc, char** argv, std::FILE* out, std::FILE* err, const TDemoHostHook& afterInstall) {
    // The usage text lists "--host" only when a hook is present.
    return TCommandRunner(demoUsage(bool(afterInstall)))
        .Single([&afterInstall](int n, char** args, const TCommandStreams& io) { return runDemo(n, args, io.Out, io.Err, afterInstall); })
        .Run(argc, argv, {out, err});
}

// Same command writing to standard streams, without a host hook, so "--host" is not accepted.
int RunDemoCommand(int argc, char** argv) { return RunDemoCommand(argc, argv, stdout, stderr); }

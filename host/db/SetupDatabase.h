#pragma once
// One database that a setup command (demo, db init, db copy) fills, so that
// the run is all or nothing. A SQLite file that does not exist yet (or that
// the run replaces) is built in a stage beside it and renamed into place by
// commit(); any other database is filled in one transaction that commit()
// ends. Before commit() nothing of the run is visible; destroyed without it,
// the transaction is rolled back and the stage removed.
//
// A run with two databases commits the internal one first and the host
// database last. Until the host database is committed the internal one
// carries a mark (a table of its own naming the host database and how the
// run made it), so that a run killed between the two leaves a database that
// the next run recognises as its own half-made one: RecoverInterruptedSetup()
// finishes it (the host database was committed) or takes back what the
// killed run made.
#include "Database.h"
#include "HostSchema.h"
#include "SetupStage.h"

#include <QString>
#include <functional>
#include <memory>

class TSetupDatabase {
public:
    // replaceFile: the SQLite file the string names is built anew even when it
    // exists (the demo's own files with --force).
    TSetupDatabase(const QString& connectionString, bool replaceFile = false);
    ~TSetupDatabase();
    TSetupDatabase(const TSetupDatabase&) = delete;
    TSetupDatabase& operator=(const TSetupDatabase&) = delete;

    // Opens the database (a new file in its stage, created private) and begins
    // the run's transaction. Raises EDatabaseError or EInOutError.
    void open();
    TADOConnection& connection() { return *FConn; }
    // Whether the database is a new file of this run.
    bool isNewFile() const { return bool(FStage); }

    // Marks the database as half-made by a run for the host database
    // hostConnectionString, inside the open transaction. createdTables: the
    // run created the schema's tables (else it filled empty ones).
    void markInProgress(const QString& hostConnectionString, bool createdTables);

    // Gathers the statistics, commits and, for a new file, closes it and
    // renames it into place. Raises on failure; nothing is visible then.
    void commit();

private:
    QString FConnectionString;
    QString FFile;  // SQLite target file built in a stage, else empty
    bool FReplaceFile;
    std::unique_ptr<TSetupStage> FStage;
    std::unique_ptr<TADOConnection> FConn;
};

// Removes the mark of a database once its run's host database is committed.
void FinishSetupMark(const QString& connectionString);

// Removes the stages of killed runs beside the SQLite file the string names.
void RemoveSetupLeftoversBeside(const QString& connectionString);

// Before a setup of the host database (and the internal one): the stages of
// killed runs beside their files are removed, and an internal
// database that a killed run of ours left marked is finished, when hostDone
// says the host database it names was committed, or else its run is taken
// back (the file it placed removed, the tables it created dropped, the rows
// it wrote deleted), so the run can start again. Raises EDatabaseError when
// the mark names another host database: that installation is not ours to undo.
void RecoverInterruptedSetup(const QString& hostConnectionString, const QString& internConnectionString,
                             const std::function<bool(TADOConnection& host)>& hostDone);

// Whether a SQLite connection string names a file that is not there (nothing
// to open, and opening must not make one).
bool IsMissingSqliteFile(const QString& connectionString);

#pragma once
// Helpers of the host database tests: commands run in the test process with
// their output caught, the veltra program run as a user would, and a
// deterministic dump of a database.
#include "Database.h"
#include "HostSchema.h"
#include "TestSupportCore.h"

#include <QString>
#include <QStringList>

namespace hostdb_testing {

using testing_support::TCommandRun;

// `veltra db ARGS` and `veltra demo ARGS` in this process (args without the command name).
TCommandRun runDb(const QStringList& args);
TCommandRun runDemo(const QStringList& args);
// The veltra program of the build, with the plug-ins beside it.
TCommandRun runVeltra(const QStringList& args);

// Every row of every table of the schema, rows in primary-key order, each value
// as text (NULL as "<null>"): equal dumps mean equal contents on any engine.
QStringList dump(TADOConnection& conn, TSchemaKind kind);
QStringList dump(const QString& connectionString, TSchemaKind kind);

// The number of rows of a table.
qint64 rowCount(const QString& connectionString, const QString& table);

}  // namespace hostdb_testing

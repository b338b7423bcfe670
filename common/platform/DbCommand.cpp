// Statements that return no rows.
#include "Database.h"
#include "DatabaseInternal.h"

using namespace dbinternal;

// ---------------------------------------------------------------------------
// TADOCommand

TADOCommand::TADOCommand(QObject* parent) : QObject(parent) {}

TADOCommand::TADOCommand(TADOConnection* connection, QObject* parent) : QObject(parent), FConnection(connection) {}

void TADOCommand::SetCommandText(const QString& sql) {
    FSQL = sql;
    // Parameter names that recur in the new text keep the values already set; names the text no
    // longer has are dropped.
    FParams = paramsFor(sql, FParams);
}

TParameter& TADOCommand::ParamByName(const QString& name) { return paramByName(FParams, name); }

int TADOCommand::Execute() {
    // FConnection is a QPointer, so it also reads null once the connection object has been
    // destroyed; the failure names the command text.
    if (!FConnection) throw EDatabaseError(QStringLiteral("Keine Verbindung für den Befehl"), FSQL);
    return RunStatement(*FConnection, FSQL, FParams).RowsAffected;
}


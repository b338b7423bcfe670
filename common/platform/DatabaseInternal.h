#pragma once
// The pieces the data layer's files share; not for code outside the data layer.
#include "Database.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlQuery;
class QSqlRecord;

// The running statement of a forward-only query and its current row.
class TRowStream {
public:
    virtual ~TRowStream() = default;
    // Moves to the next row; false at the end. Raises EDatabaseError on failure.
    virtual bool next() = 0;
    // A field of the current row (valid after next() returned true).
    virtual QVariant value(int index) = 0;
    QStringList FieldNames;
};

namespace dbinternal {

// The engine's own text of an error.
QString engineMessage(const QSqlError& error);
// How a message names a database: its file, or host/database on a server; never
// anything that could hold the password.
QString databaseLabel(const TConnectionParams& p);
// The German context of a failed statement, then the engine's own text.
QString statementError(const QString& label, const QString& sql, const QString& engineText);

const TParameter* findParam(const std::vector<TParameter>& params, const QString& name);
// Parameter list of a statement text, keeping the values of names that stay.
std::vector<TParameter> paramsFor(const QString& sql, const std::vector<TParameter>& old);
TParameter& paramByName(std::vector<TParameter>& params, const QString& name);
// The SQLSTATE of an engine error (EDatabaseError::SqlState): PostgreSQL's own,
// for SQLite the codes of namespace sqlstate its failures stand for.
QString sqlState(const QSqlError& error, bool postgres);
// Whether an engine error took the open transaction with it.
bool endsTransaction(const QSqlError& error, bool postgres);
// Prepares and runs the statement on q, binding the parameters by name.
void execStatement(QSqlQuery& q, const QString& sql, const std::vector<TParameter>& params, const QString& label);
// The field names of a result; the second of two equal names gets "_1".
QStringList uniqueFieldNames(const QStringList& names);
QStringList uniqueFieldNames(const QSqlRecord& rec);

bool isNumericType(const QVariant& v);
bool isFloatType(const QVariant& v);
// A value as text, numbers in the German format without grouping.
QString variantText(const QVariant& v);
bool sameValue(const QVariant& a, const QVariant& b);
// "A;B" as field names.
QStringList splitFieldList(const QString& fields);

// The forward-only cursor of a statement: straight on SQLite's handle where the
// connection has one, else through Qt's driver.
std::unique_ptr<TRowStream> OpenRowStream(TADOConnection& connection, const QString& sql,
                                          const std::vector<TParameter>& params);

}  // namespace dbinternal

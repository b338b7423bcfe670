// Editing the current row of a query and writing it back.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace dbinternal;

// Copies the current row into FEditBuffer; reads see the buffer until Post or Cancel. Calling Edit
// while already editing keeps the buffer, and streams and empty results cannot be edited.
void TADOQuery::Edit() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    if (FState == TDataSetState::dsEdit) return;
    requireRandomAccess();
    if (FVisible.empty()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist leer; es gibt keinen Datensatz zum Ändern."), FSQL);
    FEditBuffer = FRows.at(FVisible[FCursor]);
    FState = TDataSetState::dsEdit;
}

void TADOQuery::Cancel() {
    // Every move and every Locate calls this, so a change that is not posted is lost when the
    // cursor moves.
    if (FState != TDataSetState::dsEdit) return;
    FEditBuffer.clear();
    FState = TDataSetState::dsBrowse;
}

void TADOQuery::Post() {
    if (FState != TDataSetState::dsEdit) throw EDatabaseError(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungsmodus."), FSQL);
    const int row = FVisible[FCursor];
    const QVector<QVariant>& original = FRows.at(row);
    QVector<int> changed;
    for (int i = 0; i < FFieldNames.size(); ++i) {
        const QVariant& a = original.at(i);
        const QVariant& b = FEditBuffer.at(i);
        // A field counts as changed when its nullness differs or its text forms differ. Example:
        // int 1 and double 1.0 both read "1", so that field is not changed.
        if (a.isNull() != b.isNull() || (!a.isNull() && variantText(a) != variantText(b))) changed.append(i);
    }
    // With no changed field, no statement is sent and the query simply leaves edit mode.
    if (changed.isEmpty()) {
        Cancel();
        return;
    }
    TADOConnection* conn = connectionOrThrow();
    const QString table = baseTable();
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList keys = conn->PrimaryKeyColumns(table);
    // Each key column must be a data field of the query, because the WHERE clause takes its values
    // from the row as read.
    for (const QString& k : keys)
        if (fieldIndex(k) < 0 || fieldIndex(k) >= FFieldNames.size())
            throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden: das Schlüsselfeld %1 fehlt.").arg(k), FSQL);
    if (keys.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden: die Tabelle %1 hat keinen Primärschlüssel.").arg(table), FSQL);
    QStringList sets, where;
    std::vector<TParameter> params;
    for (int i : changed) {
        // Column names go into the SQL text, so only plain identifiers are accepted; the values
        // travel as bound parameters v0, v1 and so on.
        if (!ident.match(FFieldNames.at(i)).hasMatch())
            throw EDatabaseError(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(FFieldNames.at(i)), FSQL);
        const QString p = QStringLiteral("v%1").arg(params.size());
        sets.append(FFieldNames.at(i) + QStringLiteral("=:") + p);
        params.push_back({p, FEditBuffer.at(i)});
    }
    // The key values come from the row as read, so the row is found even when the edit changed a
    // key. Example: a new Name in kunden with key Id gives "UPDATE kunden SET Name=:v0 WHERE
    // Id=:v1".
    for (const QString& k : keys) {
        const QString p = QStringLiteral("v%1").arg(params.size());
        where.append(k + QStringLiteral("=:") + p);
        params.push_back({p, original.at(fieldIndex(k))});
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QLatin1Char(',')), where.join(QStringLiteral(" AND ")));
    const int affected = RunStatement(*conn, sql, params).RowsAffected;
    // On this error the query stays in edit mode with its buffer, and the cached row is unchanged.
    if (affected != 1)
        throw EDatabaseError(QStringLiteral("Der Datensatz wurde nicht gefunden oder von einem anderen Benutzer geändert."), sql);
    // The cached row is replaced only after the database reported exactly one changed row.
    FRows[row] = FEditBuffer;
    Cancel();
}


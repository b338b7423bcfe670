// Queries: opening, moving, fields, look-ups and master-detail links.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

using namespace dbinternal;

// ---------------------------------------------------------------------------
// TADOQuery

TADOQuery::TADOQuery(QObject* parent) : QObject(parent) {}

TADOQuery::TADOQuery(TADOConnection* connection, QObject* parent) : QObject(parent), FConnection(connection) {}

TADOQuery::~TADOQuery() {
    // The query unlinks from both sides, so no master keeps a pointer to this detail and no detail
    // keeps this query as its master.
    if (FMaster) FMaster->detach(this);
    for (const auto& d : std::as_const(FDetails))
        if (d) d->FMaster = nullptr;
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    // Closes first, because an open result belongs to the previous connection.
    Close();
    FConnection = connection;
}

void TADOQuery::SetConnectionString(const QString& connectionString) {
    Close();
    // The private connection is created once and owned by the query through its QObject parent;
    // later calls give it a new string and reuse it.
    if (!FOwnConnection) FOwnConnection = new TADOConnection(this);
    FOwnConnection->SetConnectionString(connectionString);
    FConnection = FOwnConnection;
}

TADOConnection* TADOQuery::connectionOrThrow() const {
    if (!FConnection) throw EDatabaseError(QStringLiteral("Keine Verbindung für die Abfrage %1").arg(objectName()), FSQL);
    return FConnection.data();
}

void TADOQuery::SetSQL(const QString& sql) {
    Close();
    FSQL = sql;
    // The parameter list is rebuilt for the new text, and paramsFor receives the previous list as
    // well.
    FParams = paramsFor(sql, FParams);
}

TParameter& TADOQuery::ParamByName(const QString& name) { return paramByName(FParams, name); }

QStringList TADOQuery::ParamNames() const {
    QStringList names;
    for (const auto& p : FParams) names.append(p.Name);
    return names;
}

void TADOQuery::takeMasterParameters() {
    // Without an active master the parameters keep their values. Parameters named after a master
    // field take that field's value on the current row; an empty master gives null.
    if (!FMaster || !FMaster->Active()) return;
    for (auto& p : FParams) {
        const TField f = FMaster->FindField(p.Name);
        if (f.IsValid()) p.Value = FMaster->IsEmpty() ? QVariant() : f.Value();
    }
}

void TADOQuery::Open() {
    // An open query is left as it is, and its parameters are not read again; Requery re-runs it.
    if (Active()) return;
    takeMasterParameters();
    if (FForwardOnly) {
        openStream();
        return;
    }
    TStatementResult result = RunStatement(*connectionOrThrow(), FSQL, FParams);
    // A statement that reports affected rows but returns no columns is a command, not a query, so
    // it cannot be opened.
    if (result.RowsAffected >= 0 && result.FieldNames.isEmpty())
        throw EDatabaseError(QStringLiteral("Die Abfrage liefert keine Datenmenge."), FSQL);
    FFieldNames = result.FieldNames;
    FRows = std::move(result.Rows);
    FState = TDataSetState::dsBrowse;
    FVisible.clear();
    // FVisible maps each cursor position to a row index in FRows. It starts with every row in
    // order, and a filter can shrink it.
    for (int i = 0; i < FRows.size(); ++i) FVisible.push_back(i);
    if (FFiltered && !FFilter.trimmed().isEmpty()) {
        try {
            applyFilter();
        } catch (...) {
            FFiltered = false;
            throw;
        }
    }
    FCursor = 0;
    FBof = true;
    FEof = FVisible.empty();
    emit AfterOpen();
    // The first row is now current, so the details re-run against it.
    scrolled(true);
}

void TADOQuery::openStream() {
    // A filter is evaluated over all rows, which this cursor never holds.
    if (FFiltered && !FFilter.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Ein Filter ist bei einer nur vorwärts lesbaren Datenmenge nicht möglich."), FSQL);
    TADOConnection* connection = connectionOrThrow();
    std::unique_ptr<TRowStream> stream = OpenRowStream(*connection, FSQL, FParams);
    FFieldNames = stream->FieldNames;
    FStream = std::move(stream);
    // When the connection closes, the streaming query closes with it. UniqueConnection keeps a
    // re-open from connecting the slot twice.
    connect(connection, &TADOConnection::Closing, this, &TADOQuery::connectionClosing, Qt::UniqueConnection);
    FStreamRecNo = 0;
    FState = TDataSetState::dsBrowse;
    try {
        // The first row is read at once; an empty result sets FEof. If the read fails, the query
        // closes without notifying its details and rethrows.
        FEof = !fetchStreamRow();
    } catch (...) {
        closeInternal(false);
        throw;
    }
    FCursor = 0;
    FBof = true;
    emit AfterOpen();
    scrolled(true);
}

// Moves to the next row; false at the end of the result.
bool TADOQuery::fetchStreamRow() {
    if (!FStream->next()) return false;
    // FStreamRecNo counts the rows read so far; 0 means none yet, and currentValue then returns
    // null.
    ++FStreamRecNo;
    return true;
}

void TADOQuery::connectionClosing() {
    if (FStream) closeInternal(true);
}

void TADOQuery::requireRandomAccess() const {
    if (FStream)
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nur vorwärts gelesen werden."), FSQL);
}

void TADOQuery::Close() { closeInternal(true); }

// The field names are saved before they are cleared, so the details can blank the parameters they
// took from this query. Callers that re-open at once pass false.
void TADOQuery::closeInternal(bool notifyDetails) {
    if (!Active()) return;
    const QStringList names = FieldNames();
    FState = TDataSetState::dsInactive;
    FFieldNames.clear();
    FRows.clear();
    FVisible.clear();
    FEditBuffer.clear();
    FStream.reset();
    FStreamRecNo = 0;
    FCursor = 0;
    FBof = FEof = true;
    emit AfterClose();
    if (!notifyDetails) return;
    // A closed master has no current row: its details show nothing.
    for (const auto& d : std::as_const(FDetails))
        if (d && d->Active()) d->masterClosed(names);
}

void TADOQuery::masterClosed(const QStringList& masterFields) {
    // Only parameters named after one of the master's fields become null; the others keep their
    // values. The detail then re-runs, so it stays active.
    for (auto& p : FParams)
        if (masterFields.contains(p.Name, Qt::CaseInsensitive)) p.Value = QVariant();
    closeInternal(false);
    Open();
}

void TADOQuery::Requery() {
    // The position is kept by index: if it was 7 and the new result has 5 rows, the cursor goes to
    // 4. At position 0, or with no rows, the query stays where Open left it.
    const int recNo = FCursor;
    closeInternal(false);
    Open();
    if (!FVisible.empty() && recNo > 0) {
        FCursor = std::min(recNo, int(FVisible.size()) - 1);
        FBof = FEof = false;
        scrolled(true);
    }
}

void TADOQuery::scrolled(bool moved) {
    // A call that stays on the same row passes false, so neither AfterScroll nor a re-run of the
    // details happens.
    if (!moved) return;
    emit AfterScroll();
    for (const auto& d : std::as_const(FDetails))
        if (d) d->masterChanged();
}

void TADOQuery::masterChanged() {
    // Inactive details are left closed; they take the master's fields when they are opened.
    if (!Active()) return;
    // The detail follows its master: re-run with the master's current fields.
    // Its own details follow once, when it has re-opened.
    closeInternal(false);
    Open();
}

void TADOQuery::First() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    // Every move first drops an edit that has not been posted.
    Cancel();
    if (FStream) {
        // Still on the first row: nothing to do; anything later cannot be read again.
        if (FStreamRecNo > 1) requireRandomAccess();
        return;
    }
    const bool moved = FCursor != 0;
    FCursor = 0;
    FBof = true;
    FEof = FVisible.empty();
    scrolled(moved);
}

void TADOQuery::Next() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    Cancel();
    if (FStream) {
        // Once the stream is exhausted, Next does nothing more; the step that finds the end sets
        // FEof without a scroll event.
        if (FEof) return;
        if (fetchStreamRow()) {
            FBof = false;
            scrolled(true);
        } else {
            FEof = true;
        }
        return;
    }
    if (FCursor + 1 < int(FVisible.size())) {
        ++FCursor;
        FBof = FEof = false;
        scrolled(true);
    } else {
        // On the last row, Next sets FEof and the cursor stays on that row.
        FEof = true;
    }
}

void TADOQuery::Prior() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    requireRandomAccess();
    Cancel();
    if (FCursor > 0) {
        --FCursor;
        FBof = FEof = false;
        scrolled(true);
    } else {
        FBof = true;
    }
}

void TADOQuery::Last() {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    requireRandomAccess();
    Cancel();
    // With no rows the cursor stays at 0, and both FBof and FEof are true.
    const int last = std::max(0, int(FVisible.size()) - 1);
    const bool moved = FCursor != last;
    FCursor = last;
    FEof = true;
    FBof = FVisible.empty();
    scrolled(moved);
}

QStringList TADOQuery::FieldNames() const {
    // Lookup fields follow the data fields, so an index at or past FFieldNames.size() names lookup
    // number (index - FFieldNames.size()).
    QStringList names = FFieldNames;
    for (const auto& l : FLookups) names.append(l.Name);
    return names;
}

int TADOQuery::fieldIndex(const QString& name) const {
    // Lookup fields are declared on purpose, so they win over a data field of the same name.
    for (int i = 0; i < int(FLookups.size()); ++i)
        if (FLookups[i].Name.compare(name, Qt::CaseInsensitive) == 0) return FFieldNames.size() + i;
    // Names are compared case-insensitively, and of two columns with the same name the first one
    // wins.
    for (int i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

TField TADOQuery::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Feldindex %1 außerhalb des gültigen Bereichs").arg(index), FSQL);
    return TField(this, index);
}

TField TADOQuery::FindField(const QString& name) const {
    const int i = fieldIndex(name);
    // An unknown name gives an invalid TField here, where FieldByName throws.
    return i < 0 ? TField() : TField(this, i);
}

TField TADOQuery::FieldByName(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) {
        const QString owner = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
        throw EDatabaseError(QStringLiteral("%1Feld '%2' nicht gefunden").arg(owner, name), FSQL);
    }
    return TField(this, i);
}

// Takes this row's key values and returns the result field of the first row in the other query
// whose keys all match: numbers are compared as doubles, anything else as text, and a null key
// never matches. The search runs over all of the other query's rows in FRows, not only its visible
// ones. An unknown field or an inactive query gives null.
QVariant TADOQuery::lookupValue(const Lookup& lookup, int row) const {
    const TADOQuery* other = lookup.DataSet.data();
    if (!other || !other->Active()) return {};
    QVector<QVariant> keys;
    for (const QString& k : lookup.KeyFields) {
        const int idx = fieldIndex(k);
        if (idx < 0) return {};
        keys.append(valueAt(row, idx));
    }
    QVector<int> otherKeys;
    for (const QString& k : lookup.LookupKeyFields) otherKeys.append(other->fieldIndex(k));
    const int result = other->fieldIndex(lookup.ResultField);
    if (result < 0 || otherKeys.contains(-1)) return {};
    for (int r = 0; r < other->FRows.size(); ++r) {
        bool all = true;
        for (int k = 0; k < keys.size() && all; ++k) {
            const QVariant a = keys[k];
            const QVariant b = other->valueAt(r, otherKeys[k]);
            if (a.isNull() || b.isNull()) all = false;
            else if (isNumericType(a) && isNumericType(b)) all = a.toDouble() == b.toDouble();
            else all = variantText(a) == variantText(b);
        }
        if (all) return other->valueAt(r, result);
    }
    return {};
}

QVariant TADOQuery::valueAt(int row, int index) const {
    // The row argument is ignored for a stream, because only its current row exists. In edit mode
    // the current row is read from the buffer, so reads and lookups see values that are not yet
    // posted.
    if (index >= FFieldNames.size()) return lookupValue(FLookups[index - FFieldNames.size()], row);
    if (FStream) return FStream->value(index);  // the current row is the only one
    if (FState == TDataSetState::dsEdit && !FVisible.empty() && row == FVisible[FCursor])
        return FEditBuffer.value(index);
    return FRows.at(row).value(index);
}

QVariant TADOQuery::currentValue(int index) const {
    if (FStream) return FStreamRecNo > 0 ? valueAt(0, index) : QVariant();
    if (!Active() || FVisible.empty()) return {};
    return valueAt(FVisible[FCursor], index);
}

void TADOQuery::setCurrentValue(int index, const QVariant& value) const {
    if (FState != TDataSetState::dsEdit)
        throw EDatabaseError(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungsmodus."), FSQL);
    // A lookup field has no cell in the edit buffer and cannot be written.
    if (index >= FFieldNames.size())
        throw EDatabaseError(QStringLiteral("Das Feld '%1' kann nicht geändert werden.").arg(FieldNames().value(index)), FSQL);
    FEditBuffer[index] = value;
}

void TADOQuery::SetMasterSource(TADOQuery* master) {
    if (FMaster == master) return;
    // Walks up the chain from the new master: if this query appears in it, the link would close a
    // loop. Example: if A is B's master, then A.SetMasterSource(B) finds A in B's chain and
    // throws.
    for (TADOQuery* m = master; m; m = m->FMaster)
        if (m == this) throw EDatabaseError(QStringLiteral("Zirkuläre Master-Detail-Verknüpfung"));
    if (FMaster) FMaster->detach(this);
    FMaster = master;
    // Linking neither opens nor re-runs the detail; it follows on the master's next scroll or
    // close.
    if (master) master->FDetails.append(QPointer<TADOQuery>(this));
}

void TADOQuery::detach(TADOQuery* detail) {
    // Removes the given detail and, at the same time, any detail pointers that have become null.
    FDetails.removeIf([detail](const QPointer<TADOQuery>& p) { return p.isNull() || p.data() == detail; });
}

void TADOQuery::AddLookupField(const QString& name, TADOQuery* lookupDataSet, const QString& keyFields,
                               const QString& lookupKeyFields, const QString& lookupResultField) {
    Lookup l{name, lookupDataSet, splitFieldList(keyFields), splitFieldList(lookupKeyFields), lookupResultField};
    // Both field lists are ';'-separated and must have the same, non-zero length: "Id;Typ" against
    // "Id" throws.
    if (l.KeyFields.isEmpty() || l.KeyFields.size() != l.LookupKeyFields.size())
        throw EDatabaseError(QStringLiteral("Lookup-Feld %1: Schlüsselfelder passen nicht zusammen").arg(name));
    FLookups.push_back(std::move(l));
}

QString TADOQuery::baseTable() const {
    // Only a plain "SELECT ... FROM table [alias] [WHERE ...]" can be written back.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+(?:(?!\bfrom\b).)*\bfrom\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s+(?:as\s+)?(?!where\b|order\b|group\b)[A-Za-z_][A-Za-z0-9_]*)?\s*(?:$|\bwhere\b|\border\b))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // Group 1 is the table after FROM. An optional alias may follow, but no keyword such as where,
    // order or group. After that, only the end of the text, WHERE or ORDER may come, so "from a,
    // b" and GROUP BY are refused. JOIN is refused separately.
    const auto m = re.match(FSQL);
    if (!m.hasMatch() || FSQL.contains(QStringLiteral(" join "), Qt::CaseInsensitive))
        throw EDatabaseError(QStringLiteral("Die Datenmenge kann nicht geändert werden (keine einzelne Tabelle)."), FSQL);
    return m.captured(1);
}


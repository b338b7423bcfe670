// Locating rows and filtering the rows a query read.
#include "Database.h"
#include "DatabaseInternal.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace dbinternal;

namespace dbinternal {

bool sameValue(const QVariant& a, const QVariant& b) {
    // Nulls are equal only to nulls. Two numbers are compared as doubles, so 2 equals 2.0.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (isNumericType(a) && isNumericType(b)) return a.toDouble() == b.toDouble();
    if (isNumericType(a) || isNumericType(b)) {
        // A text against a number: compare as numbers when the text is one.
        bool ok = false;
        // The text is parsed in C format after trimming, so "42 " matches 42 but "4,2" never
        // matches 4.2.
        const double other = variantText(isNumericType(a) ? b : a).trimmed().toDouble(&ok);
        return ok && other == (isNumericType(a) ? a : b).toDouble();
    }
    return variantText(a) == variantText(b);
}

QStringList splitFieldList(const QString& fields) {
    // Splits on ';', trims each part and drops parts that are empty or blank: "Id; ;Typ" gives Id
    // and Typ.
    QStringList names;
    for (const QString& part : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty()) names.append(part.trimmed());
    return names;
}

}  // namespace dbinternal

bool TADOQuery::Locate(const QString& keyFields, const QVariant& value) {
    return Locate(keyFields, QVariantList{value});
}

bool TADOQuery::Locate(const QString& keyFields, const QVariantList& values) {
    if (!Active()) throw EDatabaseError(QStringLiteral("Die Datenmenge ist geschlossen."), FSQL);
    const QStringList names = splitFieldList(keyFields);
    if (names.isEmpty() || names.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate: %1 Felder, aber %2 Werte").arg(names.size()).arg(values.size()), FSQL);
    QVector<int> idx;
    for (const QString& n : names) {
        // FieldByName throws with the field's name for an unknown field; fieldIndex then gives the
        // index, lookup fields included.
        FieldByName(n);  // raises for an unknown field
        idx.append(fieldIndex(n));
    }
    // This check follows the field check, so a bad field name is reported before a forward-only
    // result.
    requireRandomAccess();
    Cancel();
    // Searches the visible rows from the first and stops at the first row where every field
    // matches. If none matches, the cursor stays where it was and false is returned.
    for (int i = 0; i < int(FVisible.size()); ++i) {
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) all = sameValue(valueAt(FVisible[i], idx[k]), values.at(k));
        if (all) {
            const bool moved = i != FCursor;
            FCursor = i;
            FBof = FEof = false;
            scrolled(moved);
            return true;
        }
    }
    return false;
}

void TADOQuery::SetFilter(const QString& filter) {
    FFilter = filter;
    // While filtered, a new text takes effect at once; otherwise it is only stored for later.
    if (Active() && FFiltered) SetFiltered(true);
}

void TADOQuery::SetFiltered(bool filtered) {
    if (filtered && Active() && !FFilter.trimmed().isEmpty()) requireRandomAccess();
    FFiltered = filtered;
    if (!Active()) return;
    // A stream never holds all its rows, so there is nothing to filter.
    if (FStream) return;  // unfiltered already
    Cancel();
    FVisible.clear();
    // The visible list is rebuilt from all rows and then filtered, so a new filter replaces the
    // old one instead of narrowing it.
    for (int i = 0; i < FRows.size(); ++i) FVisible.push_back(i);
    if (filtered && !FFilter.trimmed().isEmpty()) {
        try {
            applyFilter();
        } catch (...) {
            // A failing filter is switched off and every row stays visible, with the cursor on the
            // first row, before the error is rethrown.
            FFiltered = false;
            FCursor = 0;
            FBof = true;
            FEof = FVisible.empty();
            scrolled(true);
            throw;
        }
    }
    FCursor = 0;
    FBof = true;
    FEof = FVisible.empty();
    // The cursor moves to the first row and the details re-run, even when the visible rows did not
    // change.
    scrolled(true);
}

void TADOQuery::applyFilter() {
    // The rows go into a private in-memory SQLite table and the expression selects
    // from it: SQL syntax, and the cursor's order stays as the statement gave it.
    static QAtomicInt counter;
    // QSqlDatabase connection names are global, so each call uses a new name from the atomic
    // counter, and two filters never share a connection.
    const QString name = QStringLiteral("veltra_filter_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    std::vector<int> visible;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open()) {
            error = engineMessage(db.lastError());
        } else {
            const QStringList names = FieldNames();
            QStringList columns, marks;
            QStringList used;
            QVector<int> indexes;
            for (int i = 0; i < names.size(); ++i) {
                // SQLite column names must be unique: of names that differ only in case, only the
                // first column is copied.
                if (used.contains(names[i], Qt::CaseInsensitive)) continue;
                used.append(names[i]);
                indexes.append(i);
                // Each name is quoted as an SQL identifier with inner double quotes doubled, so a
                // filter can refer to "Menge netto" in quotes.
                columns.append(QLatin1Char('"') + QString(names[i]).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
                marks.append(QStringLiteral("?"));
            }
            QSqlQuery q(db);
            auto fail = [&]() { error = engineMessage(q.lastError()); };
            // veltra_rn holds the index of the row in FRows and leads each match back to its row.
            // The other columns have no declared type, so SQLite keeps the type of each bound
            // value.
            if (!q.exec(QStringLiteral("CREATE TABLE f (veltra_rn INTEGER, %1)").arg(columns.join(QLatin1Char(','))))) {
                fail();
            } else {
                db.transaction();
                if (!q.prepare(QStringLiteral("INSERT INTO f VALUES (?, %1)").arg(marks.join(QLatin1Char(','))))) fail();
                // Every row in FRows is copied, with lookup values included, so the filter can
                // test lookup fields too.
                for (int r = 0; r < FRows.size() && error.isEmpty(); ++r) {
                    q.bindValue(0, r);
                    for (int k = 0; k < indexes.size(); ++k) {
                        QVariant v = valueAt(r, indexes[k]);
                        // A float value is bound as a double.
                        if (isFloatType(v)) v = v.toDouble();
                        q.bindValue(k + 1, v);
                    }
                    if (!q.exec()) fail();
                }
                db.commit();
                if (error.isEmpty()) {
                    // FFilter becomes the WHERE clause exactly as written, for example "Menge > 5
                    // AND Typ = 'A'".
                    if (!q.exec(QStringLiteral("SELECT veltra_rn FROM f WHERE %1 ORDER BY veltra_rn").arg(FFilter))) fail();
                    while (error.isEmpty() && q.next()) visible.push_back(q.value(0).toInt());
                }
            }
        }
        // The connection is closed, and its handle goes out of scope, before removeDatabase, which
        // expects no live QSqlDatabase for that name.
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // On any error FVisible is left as it was, and the message names both the filter and the
    // engine's error.
    if (!error.isEmpty())
        throw EDatabaseError(QStringLiteral("Der Filter \"%1\" kann nicht angewendet werden: ").arg(FFilter) + error, FFilter);
    FVisible = std::move(visible);
}


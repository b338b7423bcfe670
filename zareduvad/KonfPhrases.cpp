/*
 * Keeps the school's remark phrases from the Floskeln table in a string list of
 * "Kuerzel=FloskelText" entries and writes edits back. Load refills the list, the loaded key
 * column and the keys the table holds. Store first deletes keys that left the list, then updates
 * or inserts entries marked changed or new and clears their mark. Each database failure goes to
 * the message function, and the remaining work carries on.
 */
#include "KonfPhrases.h"

#include "Database.h"
#include "dmZareduvad.h"

#include <QSet>
#include <optional>

TKonfPhrases::TKonfPhrases(TADOConnection& aConnection, int aSchulnr, std::function<void(const QString&)> aMessage)
    : FConnection(aConnection), FSchulnr(aSchulnr), FMessage(std::move(aMessage)) {}

// All three lists are emptied before the query, so a failed read leaves no loaded keys and a
// following Store deletes nothing.
void TKonfPhrases::Load() {
    FList.Clear();
    FKeys.clear();
    FLoadedKeys.clear();
    TADOQuery q(&FConnection);
    q.setObjectName(QStringLiteral("qryFloskeln"));
    q.SetSQL(QStringLiteral("SELECT Kuerzel, FloskelText FROM Floskeln WHERE SchulnrEigner=:schule ORDER BY Kuerzel"));
    q.ParamByName(QStringLiteral("schule")).SetValue(FSchulnr);
    try {
        q.Open();
    } catch (const Exception& e) {
        // A failure while closing is swallowed, so the message reports the error from opening.
        try {
            q.Close();
        } catch (...) {
        }
        FMessage(TdmKonf::NameOf(q) + QStringLiteral(": ") + e.Message());
        return;
    }
    for (; !q.Eof(); q.Next()) {
        FKeys << q.Fields(0).AsString();
        // Each entry starts with mark 0. FKeys keeps the key column so Phrases() can split an
        // entry after its real key, even when the key holds "=".
        FList.AddObject(FKeys.last() + QLatin1Char('=') + q.Fields(1).AsString(), 0);
    }
    FLoadedKeys = FKeys;
}

void TKonfPhrases::Store() {
    // Returns the affected row count, or nullopt once the error has been reported.
    const auto run = [this](const QString& sql, const std::vector<TParameter>& params) -> std::optional<int> {
        try {
            return RunStatement(FConnection, sql, params).RowsAffected;
        } catch (const Exception& e) {
            FMessage(QStringLiteral("Fehler beim Aktualisieren.\n") + e.Message());
            return std::nullopt;
        }
    };
    const QList<TFloskel> phrases = Phrases();
    // A phrase taken out of the list (or renamed) leaves the table too.
    QSet<QString> kept;
    for (const TFloskel& p : phrases) kept.insert(p.Kuerzel);
    QStringList stillThere;
    // A key whose DELETE fails stays in FLoadedKeys, so the next Store tries to delete it again.
    for (const QString& key : std::as_const(FLoadedKeys)) {
        if (kept.contains(key)) {
            stillThere << key;
            continue;
        }
        if (!run(QStringLiteral("DELETE FROM Floskeln WHERE Kuerzel=:key AND SchulnrEigner=:schule"),
                 {{QStringLiteral("key"), key}, {QStringLiteral("schule"), FSchulnr}}))
            stillThere << key;
    }
    FLoadedKeys = stillThere;
    // The list index i is used unchanged as the index into phrases.
    for (int i = 0; i < FList.Count(); ++i) {
        const int flag = FList.Objects(i).toInt();
        if (flag != 1 && flag != 2) continue;
        const QString key = phrases.at(i).Kuerzel, value = phrases.at(i).Text;
        const std::vector<TParameter> params{
            {QStringLiteral("text"), value}, {QStringLiteral("key"), key}, {QStringLiteral("schule"), FSchulnr}};
        std::optional<int> done;
        // A changed phrase whose key is new here (renamed, or removed meanwhile) is added.
        if (flag == 1) done = run(QStringLiteral("UPDATE Floskeln SET FloskelText=:text WHERE Kuerzel=:key AND SchulnrEigner=:schule"), params);
        // An UPDATE that touches 0 rows falls through to INSERT. For example, "ab" renamed to "ac"
        // (mark 1) finds no "ac" row and is inserted.
        if (flag == 2 || (done && *done == 0))
            done = run(QStringLiteral("INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) Values(:schule,:key,:text)"), params);
        // A failed write keeps its mark, so the next Store writes it again.
        if (!done) continue;
        // Stored: a later store does not write it again.
        FList.SetObjects(i, 0);
        if (!FLoadedKeys.contains(key)) FLoadedKeys << key;
    }
}

#include "KonfPhrases.h"

#include "Database.h"
#include "dmZareduvad.h"

TKonfPhrases::TKonfPhrases(TADOConnection& aConnection, int aSchulnr, std::function<void(const QString&)> aMessage)
    : FConnection(aConnection), FSchulnr(aSchulnr), FMessage(std::move(aMessage)) {}

void TKonfPhrases::Load() {
    FList.Clear();
    FKeys.clear();
    TADOQuery q(&FConnection);
    q.setObjectName(QStringLiteral("qryFloskeln"));
    q.SetSQL(QStringLiteral("SELECT Kuerzel, FloskelText FROM Floskeln WHERE SchulnrEigner=:schule ORDER BY Kuerzel"));
    q.ParamByName(QStringLiteral("schule")).SetValue(FSchulnr);
    try {
        q.Open();
    } catch (const Exception& e) {
        try {
            q.Close();
        } catch (...) {
        }
        FMessage(TdmKonf::NameOf(q) + QStringLiteral(": ") + e.Message());
        return;
    }
    for (; !q.Eof(); q.Next()) {
        FKeys << q.Fields(0).AsString();
        FList.AddObject(FKeys.last() + QLatin1Char('=') + q.Fields(1).AsString(), 0);
    }
}

void TKonfPhrases::Store() {
    const QList<TFloskel> phrases = Phrases();
    for (int i = 0; i < FList.Count(); ++i) {
        const int flag = FList.Objects(i).toInt();
        if (flag != 1 && flag != 2) continue;
        const QString key = phrases.at(i).Kuerzel, value = phrases.at(i).Text;
        const QString sql =
            flag == 1 ? QStringLiteral("UPDATE Floskeln SET FloskelText=:text WHERE Kuerzel=:key AND SchulnrEigner=:schule")
                      : QStringLiteral("INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) Values(:schule,:key,:text)");
        try {
            RunStatement(FConnection, sql,
                         {{QStringLiteral("text"), value}, {QStringLiteral("key"), key}, {QStringLiteral("schule"), FSchulnr}});
            // Stored: a later store does not write it again.
            FList.SetObjects(i, 0);
        } catch (const Exception& e) {
            FMessage(QStringLiteral("Fehler beim Aktualisieren.\n") + e.Message());
        }
    }
}

#include "FloskelExport.h"

QString FloskelEintrag(const TFloskel& aFloskel) {
    QString key = aFloskel.Kuerzel;
    if (!key.isEmpty() && !key.startsWith(QLatin1Char('#'))) key.prepend(QLatin1Char('#'));
    return key + QLatin1Char('=') + aFloskel.Text;
}

QList<TFloskel> FloskelnAusListe(const TStringList& aListe) {
    QList<TFloskel> result;
    result.reserve(aListe.Count());
    for (int i = 0; i < aListe.Count(); ++i) {
        const QString& entry = aListe.Strings(i);
        const qsizetype eq = entry.indexOf(aListe.NameValueSeparator);
        result.append(eq < 0 ? TFloskel{entry, QString()} : TFloskel{entry.left(eq), entry.mid(eq + 1)});
    }
    return result;
}

void SaveFloskelnAlsText(const QList<TFloskel>& aFloskeln, const QString& aFileName) {
    TStringList lines;
    for (const TFloskel& f : aFloskeln) lines.Add(FloskelEintrag(f));
    lines.SaveToFile(aFileName);
}

void SaveFloskelnAlsCsv(const QList<TFloskel>& aFloskeln, const QString& aFileName) {
    auto row = [](const QString& a, const QString& b) {
        TStringList cells;
        cells.Delimiter = QLatin1Char(';');
        cells.QuoteChar = QLatin1Char('"');
        cells.Add(a);
        cells.Add(b);
        return cells.DelimitedText();
    };
    TStringList lines;
    lines.Add(row(QStringLiteral("Schlüssel"), QStringLiteral("Text")));
    for (const TFloskel& f : aFloskeln) lines.Add(row(f.Kuerzel, f.Text));
    lines.SaveToFile(aFileName);
}

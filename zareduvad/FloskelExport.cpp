#include "FloskelExport.h"

#include "Codec1252.h"
#include "CsvCell.h"
#include "Exceptions.h"

namespace {
// What the file cannot hold is refused, naming the phrase, instead of being
// written so that it reads back as something else: a character outside the
// code page (it would become "?"), a line break (the phrase file has one line
// per phrase) and, in the phrase file, a "=" in the key (it ends the key).
void checkFloskeln(const QList<TFloskel>& aFloskeln, bool aPhraseFile) {
    for (const TFloskel& f : aFloskeln) {
        const QString name = f.Kuerzel.isEmpty() ? QStringLiteral("ohne Schlüssel") : f.Kuerzel;
        for (const QString& part : {f.Kuerzel, f.Text}) {
            if (part.contains(QLatin1Char('\n')) || part.contains(QLatin1Char('\r')))
                throw EInOutError(QStringLiteral("Die Floskel %1 enthält einen Zeilenumbruch; die Datei hat eine Zeile je Floskel.").arg(name));
            if (const QString ch = Codec1252::firstForeign(part); !ch.isEmpty())
                throw EInOutError(QStringLiteral("Die Floskel %1 enthält das Zeichen \"%2\" (U+%3), das Windows-1252 nicht kennt.")
                                      .arg(name, ch)
                                      .arg(ch.toUcs4().value(0), 4, 16, QLatin1Char('0')));
        }
        if (aPhraseFile && f.Kuerzel.contains(QLatin1Char('=')))
            throw EInOutError(QStringLiteral("Der Schlüssel der Floskel %1 enthält \"=\", das in der Floskeldatei Schlüssel und Text trennt.").arg(name));
    }
}
}  // namespace

QString FloskelEintrag(const TFloskel& aFloskel) {
    QString key = aFloskel.Kuerzel;
    if (!key.isEmpty() && !key.startsWith(QLatin1Char('#'))) key.prepend(QLatin1Char('#'));
    return key + QLatin1Char('=') + aFloskel.Text;
}

QList<TFloskel> FloskelnAusListe(const TStringList& aListe, const QStringList& aKeys) {
    QList<TFloskel> result;
    result.reserve(aListe.Count());
    for (int i = 0; i < aListe.Count(); ++i) {
        const QString& entry = aListe.Strings(i);
        const QString key = aKeys.value(i);
        const bool known = !key.isEmpty() && entry.size() > key.size() && entry.startsWith(key) && entry.at(key.size()) == aListe.NameValueSeparator;
        const qsizetype eq = known ? key.size() : entry.indexOf(aListe.NameValueSeparator);
        result.append(eq < 0 ? TFloskel{entry, QString()} : TFloskel{entry.left(eq), entry.mid(eq + 1)});
    }
    return result;
}

void SaveFloskelnAlsText(const QList<TFloskel>& aFloskeln, const QString& aFileName) {
    checkFloskeln(aFloskeln, true);
    TStringList lines;
    for (const TFloskel& f : aFloskeln) lines.Add(FloskelEintrag(f));
    lines.SaveToFile(aFileName);
}

void SaveFloskelnAlsCsv(const QList<TFloskel>& aFloskeln, const QString& aFileName) {
    auto row = [](const QString& a, const QString& b) {
        TStringList cells;
        cells.Delimiter = QLatin1Char(';');
        cells.QuoteChar = QLatin1Char('"');
        cells.Add(SpreadsheetCell(a));
        cells.Add(SpreadsheetCell(b));
        return cells.DelimitedText();
    };
    checkFloskeln(aFloskeln, false);
    TStringList lines;
    lines.Add(row(QStringLiteral("Schlüssel"), QStringLiteral("Text")));
    for (const TFloskel& f : aFloskeln) lines.Add(row(f.Kuerzel, f.Text));
    lines.SaveToFile(aFileName);
}

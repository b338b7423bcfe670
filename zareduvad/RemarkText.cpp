/*
 * Turns a typed remark into the text the remark editor keeps, and a stored remark into the text a
 * cell shows. ReplacePlaceholdersIn trims the text, fills in the names and resolves the gender
 * forms. RemarkAsOnOk rebuilds the result line by line through TStringList. RemarkCellText turns
 * stored RTF back into plain text.
 */
#include "RemarkText.h"

#include "StringList.h"
#include "kvStrUtils.h"

bool IsFormChar(QChar c) {
    static const QString kUmlaute = QStringLiteral("ÄÖÜäöüß");
    const char16_t u = c.unicode();
    // Space, percent, comma, ASCII letters and the German umlauts with ß are form characters; a
    // digit or any other sign ends a form.
    return u == ' ' || u == '%' || u == ',' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || kUmlaute.contains(c);
}

QString ReplacePlaceholdersIn(const QString& aText, const QString& aName, const QString& aVorname, int aGeschlecht) {
    auto isTrimmed = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    qsizetype from = 0, to = aText.size();
    while (from < to && isTrimmed(aText.at(from))) ++from;
    while (to > from && isTrimmed(aText.at(to - 1))) --to;
    // A text of only blanks and breaks comes back untouched, not emptied: "  \r\n" stays "  \r\n".
    if (from == to) return aText;
    QString s = aText.mid(from, to - from);
    // Both names match in any case, so "$VORNAME$" is filled too; $Vorname$ goes first.
    s.replace(QStringLiteral("$Vorname$"), aVorname, Qt::CaseInsensitive);
    s.replace(QStringLiteral("$Name$"), aName, Qt::CaseInsensitive);
    // With no "&" or a code of 0 or less, gender forms stay exactly as typed.
    if (!s.contains(QLatin1Char('&')) || aGeschlecht <= 0) return s;

    qsizetype i = 0;
    while (i < s.size()) {
        if (s.at(i) != QLatin1Char('&')) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < s.size() && IsFormChar(s.at(j))) ++j;
        // A form still open at the end of the text is left as it is, and scanning stops.
        if (j >= s.size()) break;
        if (s.at(j) != QLatin1Char('&')) {
            i = j + 1;  // not a form: go on behind the character that ended it
            continue;
        }
        if (j == i + 1) {  // "&&": no form characters; the second "&" may open one
            i = j;
            continue;
        }
        const QString inner = s.mid(i + 1, j - i - 1);
        qsizetype formEnd = j + 1;
        // Only a form with a "%" is resolved; "&Herr&" stays, and scanning goes on behind its
        // closing "&".
        if (inner.contains(QLatin1Char('%'))) {
            const QString form = s.mid(i, j - i + 1);
            // The field index is the code minus 2, so code 2 asks GetField for field 0 and code 3
            // for field 1.
            const QString variant = GetField(inner, QStringLiteral("%"), aGeschlecht - 2);
            // replace() works on the whole string, so every equal copy of this form is resolved at
            // once.
            s.replace(form, variant);
            formEnd = i + variant.size();
        }
        // The character right behind a form is never the start of the next one.
        i = formEnd + 1;
    }
    return s;
}

QString RemarkAsOnOk(const QString& aText, const QString& aName, const QString& aVorname, int aGeschlecht,
                     bool aAutoErsetzen) {
    TStringList lines;
    lines.SetText(aAutoErsetzen ? ReplacePlaceholdersIn(aText, aName, aVorname, aGeschlecht) : aText);
    return lines.Text();
}

QString RemarkCellText(const QString& aStored) { return DropTrailingBreaks(RtfToText(aStored)); }

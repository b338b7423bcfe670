/*
 * Prefixes an apostrophe to CSV cell texts that a spreadsheet would read as a formula.
 */
#include "CsvCell.h"

QString SpreadsheetCell(const QString& aText) {
    if (aText.isEmpty()) return aText;
    switch (aText.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@': return QLatin1Char('\'') + aText;
    default: return aText;
    }
}

#include "CsvCell.h"

#include "StringList.h"

QString SpreadsheetCell(const QString& aText) {
    // Spreadsheets skip a leading tab or carriage return before they look for a
    // formula, so those do not hide one.
    qsizetype first = 0;
    while (first < aText.size() && (aText.at(first) == QLatin1Char('\t') || aText.at(first) == QLatin1Char('\r'))) ++first;
    if (first == aText.size()) return aText;
    switch (aText.at(first).unicode()) {
    case '=':
    case '+':
    case '-':
    case '@': return QLatin1Char('\'') + aText;
    default: return aText;
    }
}

void SaveCellsToCsv(int aRows, int aCols, const std::function<QString(int row, int col)>& aCell, const QString& aFileName) {
    TStringList lines;
    for (int r = 0; r < aRows; ++r) {
        TStringList cells;
        for (int c = 0; c < aCols; ++c) cells.Add(SpreadsheetCell(aCell(r, c)));
        lines.Add(cells.CommaText());
    }
    lines.SaveToFile(aFileName);
}

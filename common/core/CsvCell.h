#pragma once
// A cell of a CSV file that a spreadsheet opens: a text beginning with "=",
// "+", "-" or "@" (also after tabs or carriage returns, which spreadsheets skip)
// would be taken for a formula and run, so it gets a leading apostrophe, the
// common way to say "this is text". Every CSV writer passes
// its cells through here.
#include <QString>

#include <functional>

QString SpreadsheetCell(const QString& aText);

// Writes a table of texts as CSV (Windows-1252, CR LF, written beside and
// renamed), every cell through SpreadsheetCell. Raises EInOutError when the file
// cannot be written.
void SaveCellsToCsv(int aRows, int aCols, const std::function<QString(int row, int col)>& aCell, const QString& aFileName);

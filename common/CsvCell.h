#pragma once
// A cell of a CSV file that a spreadsheet opens: a text beginning with "=",
// "+", "-" or "@" would be taken for a formula and run, so it gets a leading
// apostrophe, the common way to say "this is text". Every CSV writer passes
// its cells through here.
#include <QString>

QString SpreadsheetCell(const QString& aText);

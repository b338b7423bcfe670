#pragma once
// The conference table as an Excel workbook that looks like the grid: one
// sheet, the headings in row 1, the name column and the heading row frozen,
// texts the grid draws on two lines wrapped there, the grid's column widths,
// deficit grades red and subject cells without a result grey; a second sheet
// "Statistik" holds the figures of the statistics window, a third
// "Notenwerte" the grades as the numbers the statistics count.
#include <QFont>
#include <QString>
#include <QVector>

class TKonferenz;

// Writes the table of aKonf as it stands (edits not yet saved included) to
// aFileName, beside and renamed. aFont is the grid's font; aColWidths the
// grid's column widths in pixels, a width of 0 or less hiding the column; when
// empty, every column is as wide as its longest line. A failure raises
// EInOutError ("Die Datei … kann nicht geschrieben werden: " and the reason)
// and leaves no file behind.
void SaveKonfXlsx(const TKonferenz& aKonf, const QString& aFileName, const QFont& aFont,
                  const QVector<int>& aColWidths = {});

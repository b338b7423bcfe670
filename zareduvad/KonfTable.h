#pragma once
// The conference table as data: display text and record key ("tag") per cell,
// addressed (column, row) like the grid it is shown in. Row 0 holds the headings.
#include <QString>
#include <QVector>

// Where the grid breaks a text onto two lines: at the first "-", else at the
// first blank; the line break is drawn only when this is greater than 0.
inline qsizetype KonfLineBreak(const QString& s) {
    const qsizetype p = s.indexOf(QLatin1Char('-'));
    return p >= 0 ? p : s.indexOf(QLatin1Char(' '));
}

struct TKonfCell {
    QString Text;
    int Tag = 0;
};

class TKonfTable {
public:
    void Resize(int colCount, int rowCount) {
        FCols = colCount;
        FRows = rowCount;
        FCells = QVector<TKonfCell>(qsizetype(colCount) * rowCount);
    }
    int ColCount() const { return FCols; }
    int RowCount() const { return FRows; }
    bool Contains(int col, int row) const { return col >= 0 && row >= 0 && col < FCols && row < FRows; }
    const TKonfCell& Cell(int col, int row) const { return FCells.at(index(col, row)); }
    TKonfCell& Cell(int col, int row) { return FCells[index(col, row)]; }
    QString Text(int col, int row) const { return Contains(col, row) ? Cell(col, row).Text : QString(); }
    int Tag(int col, int row) const { return Contains(col, row) ? Cell(col, row).Tag : 0; }

private:
    qsizetype index(int col, int row) const { return qsizetype(row) * FCols + col; }
    int FCols = 0;
    int FRows = 0;
    QVector<TKonfCell> FCells;
};

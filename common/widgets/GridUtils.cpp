/*
 * Writes a QTableWidget's cell texts to CSV, with empty cells as empty text, and keeps its column
 * widths in the current user's registry. The widths are stored as one string value: the column
 * count, then each width, separated by semicolons. Registry errors end saving or loading silently.
 */
#include "GridUtils.h"

#include "CsvCell.h"
#include "Exceptions.h"
#include "Registry.h"
#include "RegistryPaths.h"
#include "SysUtils.h"
#include "kvStrUtils.h"

#include <QTableWidget>
#include <algorithm>

void SaveGridToCsv(const QTableWidget& aGrid, const QString& aFileName) {
    SaveCellsToCsv(aGrid.rowCount(), aGrid.columnCount(), [&aGrid](int r, int c) {
        const QTableWidgetItem* item = aGrid.item(r, c);
        return item ? item->text() : QString();
    }, aFileName);
}

namespace {
// A key containing "Software" is taken as a full path; any other key is placed under the
// application's key.
QString colWidthKey(const QString& aKey) {
    if (aKey.contains(QLatin1String("Software"))) return aKey;
    return RegistryPaths::ApplicationKey(aKey);
}
}  // namespace

void SaveColWidths(const QTableWidget& aGrid, const QString& aKey, const QString& aValueName) {
    try {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (!reg.OpenKey(colWidthKey(aKey), true)) return;
        QString value = QString::number(aGrid.columnCount());
        for (int c = 0; c < aGrid.columnCount(); ++c) value += QLatin1Char(';') + QString::number(aGrid.columnWidth(c));
        reg.WriteString(aValueName, value);
    } catch (const ERegistryException&) {
    }
}

void LoadColWidths(QTableWidget& aGrid, const QString& aKey, const QString& aValueName) {
    QString value;
    try {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        if (!reg.OpenKey(colWidthKey(aKey), false)) return;
        value = reg.ReadString(aValueName);
    } catch (const ERegistryException&) {
        return;
    }
    if (value.isEmpty()) return;
    int pos = 1;
    const int stored = StrToInt(ExtractToken(value, pos, QLatin1Char(';')));
    // Columns beyond the stored count keep their width: "3;80;120;60" on a five-column grid sets
    // only the first three.
    const int count = std::min(stored, aGrid.columnCount());
    for (int c = 0; c < count; ++c) aGrid.setColumnWidth(c, StrToInt(ExtractToken(value, pos, QLatin1Char(';'))));
}

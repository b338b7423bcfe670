#pragma once
// Helpers for a grid on QTableWidget: its cells as CSV, its column widths kept
// in the registry, and (SASG.h) sorting it by a column.
#include "SASG.h"

#include <QString>

class QTableWidget;

void SaveGridToCsv(const QTableWidget& aGrid, const QString& aFileName);
void SaveColWidths(const QTableWidget& aGrid, const QString& aKey, const QString& aValueName);
void LoadColWidths(QTableWidget& aGrid, const QString& aKey, const QString& aValueName);

#pragma once
// A window's place and size kept in the registry store between runs (values
// Left, Top, Width, Height, Maximized under one key). Keeping them is a
// convenience: a store that cannot be read or written changes nothing.
#include <QString>

class QWidget;

void StoreWindowPlacement(const QWidget& window, const QString& key);
// Puts the window where it was; a place too small or on a screen that is gone
// is not restored. False when nothing was restored.
bool RestoreWindowPlacement(QWidget& window, const QString& key);

#pragma once
// A window's place and size kept in the registry store between runs (values
// Left, Top, Width, Height, Maximized under one key). Keeping them is a
// convenience: a store that cannot be read or written changes nothing.
#include <QRect>
#include <QString>

class QWidget;

void StoreWindowPlacement(const QWidget& window, const QString& key);
// Puts the window where it was; a place too small or on a screen that is gone
// is not restored. False when nothing was restored. Either way the window then
// fits on its screen (KeepOnScreen).
bool RestoreWindowPlacement(QWidget& window, const QString& key);
// Makes a window no larger than the available area of its screen and, when it
// has a place of its own, moves it wholly onto that area. A maximised window,
// and the place of one that Qt still places itself, are left alone.
void KeepOnScreen(QWidget& window);

// Puts a side window next to its owner: right of it when there is room on the
// owner's screen, else left of it, else inside the owner's right edge; always on screen.
void PlaceBeside(QWidget& window, const QWidget& owner);

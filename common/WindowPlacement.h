#pragma once
// A window's place and size kept in the registry store between runs (values
// Left, Top, Width, Height, Maximized under one key). Keeping them is a
// convenience: a store that cannot be read or written changes nothing.
#include <QRect>
#include <QString>

class QWidget;

void StoreWindowPlacement(const QWidget& window, const QString& key);
// Puts the window where it was; a place too small or on a screen that is gone
// is not restored, and a place partly off its screen is moved (and shrunk if
// need be) onto it. False when nothing was restored.
bool RestoreWindowPlacement(QWidget& window, const QString& key);

// A window's frame rectangle moved, and shrunk if need be, so that it lies wholly
// on the available area of the screen that holds most of it (else the primary one).
QRect FitOnScreen(const QRect& frame);

// Puts a side window next to its owner: right of it when there is room on the
// owner's screen, else left of it, else inside the owner's right edge; always on screen.
void PlaceBeside(QWidget& window, const QWidget& owner);

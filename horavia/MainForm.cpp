/*
 * Returns the first top-level QMainWindow, or null when there is none.
 */
#include "MainForm.h"

#include <QApplication>
#include <QMainWindow>

QWidget* ApplicationMainForm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

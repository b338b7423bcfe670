#pragma once
// Small helpers shared by the tests: those of TestSupportCore.h and the ones for windows.
#include "FakeDialogs.h"
#include "TestSupportCore.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace testing_support {

// Saves a picture of a window as NAME.png in $VELTRA_SCREENSHOT_DIR, else in
// tempDir(), so a person can look at what the window shows.
void SaveScreenshot(const QPixmap& shot, const QString& name);
inline void Screenshot(QWidget& w, const QString& name) { SaveScreenshot(w.grab(), name); }

// What a user sees wrong with a shown window at its present size, one line per
// problem: a window not wholly on the available area of its screen, and texts
// of labels, buttons, check boxes, group boxes and table headings that are wider
// than their place (cut off). Hidden widgets and wrapped labels do not count.
QStringList LayoutProblems(const QWidget& aWindow);
// The visible buttons of the window aBelow that the window aAbove covers.
QStringList CoveredButtons(const QWidget& aAbove, const QWidget& aBelow);
// Runs aAction once on the first modal window of type T that comes up while
// the watch lives; the action must close it. Polls, so it also catches windows
// opened inside a nested event loop.
template <typename T>
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(T*)> aAction) {
        QObject::connect(&FTimer, &QTimer::timeout, [this, aAction] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                FTimer.stop();
                ++FCount;
                aAction(w);
            }
        });
        FTimer.start(5);
    }
    int count() const { return FCount; }

private:
    QTimer FTimer;
    int FCount = 0;
};

}  // namespace testing_support

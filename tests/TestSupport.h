#pragma once
// Small helpers shared by the tests.
#include "FakeDialogs.h"
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace testing_support {
// A folder of the running test binary, removed at exit.
QString tempDir();
// Gives the test a fresh, empty registry store (the file under tempDir()).
void freshRegistry();
QByteArray readFile(const QString& path);

// Saves a picture of a window as NAME.png in $VELTRA_SCREENSHOT_DIR, else in
// tempDir(), so a person can look at what the window shows.
void SaveScreenshot(const QPixmap& shot, const QString& name);
inline void Screenshot(QWidget& w, const QString& name) { SaveScreenshot(w.grab(), name); }

// A command-line job run in this process, its output caught.
struct TCommandRun {
    int Code = -1;
    QString Out;
    QString Err;
};
// Runs job(argc, argv, out, err) with argv = name, args...
TCommandRun RunInProcess(const char* name, const QStringList& args,
                         const std::function<int(int, char**, std::FILE*, std::FILE*)>& job);
void writeFile(const QString& path, const QByteArray& data);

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

// The message of the exception of type E that aAction raises. No exception,
// or one of another type, fails the test and gives "<keine Ausnahme>" or
// "<andere Ausnahme: …>", so a comparison with the expected text fails as well.
template <typename E, typename F>
QString ThrownMessage(F&& aAction) {
    try {
        aAction();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what();
        return QStringLiteral("<andere Ausnahme: %1>").arg(QString::fromUtf8(e.what()));
    }
    ADD_FAILURE() << "no exception";
    return QStringLiteral("<keine Ausnahme>");
}

}  // namespace testing_support

#include <QByteArray>
#include <QStringList>
#include <ostream>
// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << "bytes(" << b.toHex(' ').toStdString() << ')'; }

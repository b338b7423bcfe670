#pragma once
// Drives windows the way a user does while the code under test sits in its
// own modal loops (the host's button → the plug-in's exec() → message boxes):
// a script of steps run from a timer, each waiting for what the user would
// wait for (a window, a box, a text) and then acting through the window
// system with real mouse clicks and key presses, so modality and focus apply
// as they do for a user.
#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QMessageBox;

namespace journey {

// Input through the window system: refused by Qt when a modal window blocks the target.
void click(QWidget* w, QPoint pos = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier);
void doubleClick(QWidget* w, QPoint pos);
// Keys go to the focus widget of the window that holds w.
void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier);
void type(QWidget* w, const QString& text);

// The message box in front, if any, and its text.
QMessageBox* messageBox();
// Presses the box's button whose text (without "&") is caption.
void answer(QMessageBox* box, const QString& caption);
// Every visible top-level widget of the class name (e.g. "TfrmSchueler").
QWidget* topLevel(const char* className);

class Script : public QObject {
public:
    explicit Script(int stepTimeoutMs = 15000);
    ~Script() override;

    // The next step runs once cond holds (at once when cond is empty). The
    // action runs from a fresh event, so a modal loop it opens does not stop
    // the script: the steps after it act inside that loop.
    Script& step(const QString& what, std::function<bool()> cond, std::function<void()> action);
    Script& then(const QString& what, std::function<void()> action) { return step(what, {}, std::move(action)); }
    // Waits for a message box whose text contains part, records its text and presses caption.
    Script& box(const QString& part, const QString& caption, QStringList* texts = nullptr);
    // Like box(), but goes on after waitMs when no box comes.
    Script& maybeBox(const QString& part, const QString& caption, int waitMs, QStringList* texts = nullptr);

    void start();
    bool finished() const { return FNext >= FSteps.size() && !FFailed; }
    bool failed() const { return FFailed; }
    // What went wrong: the step that timed out and the windows that were open.
    QString failure() const { return FFailure; }

private:
    struct Step {
        QString What;
        std::function<bool()> Cond;
        std::function<void()> Action;
        int GiveUpMs = -1;  // >= 0: skipped after this wait
    };
    void tick();
    // After a failure: closes boxes and dialogs until the modal loops have ended.
    void unwind();

    std::vector<Step> FSteps;
    size_t FNext = 0;
    int FBusy = 0;  // actions running (some inside modal loops they opened)
    QTimer FTimer;
    QElapsedTimer FWaiting;
    int FTimeout;
    bool FFailed = false;
    QString FFailure;
};

}  // namespace journey

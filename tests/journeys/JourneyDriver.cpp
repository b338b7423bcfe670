/*
 * Sends mouse clicks and key presses to a widget's top-level QWindow through QTest, so Qt applies
 * modality and focus, and runs a Script of steps from a 15 ms timer. Each tick checks the next
 * step's condition, or for a step without one that no earlier action is still running. It then
 * queues the step's action as a zero-delay single shot, so a modal loop that action opens keeps
 * the timer ticking. A step that waits past the timeout marks the script failed, and from then on
 * each tick closes or hides one modal window until none is left.
 */
#include "JourneyDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace journey {
namespace {
QWindow* windowOf(QWidget* w) {
    QWidget* top = w->window();
    // winId() creates the native window, so windowHandle() is not null when QTest needs it.
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}
QPoint inWindow(QWidget* w, QPoint pos) {
    // (-1, -1) stands for the widget's centre: a 100x30 widget gives (49, 14).
    if (pos == QPoint(-1, -1)) pos = w->rect().center();
    // Events go to the top-level QWindow, so the position is mapped into that window's
    // coordinates.
    return w->mapTo(w->window(), pos);
}
// Mnemonic markers are dropped, so "&Ja" compares equal to "Ja".
QString buttonText(const QAbstractButton* b) { return b->text().remove(QLatin1Char('&')); }
}  // namespace

// A click into a window activates it, as the window manager does; the offscreen
// platform leaves no window active after a box closes.
void activate(QWidget* w) {
    QWidget* top = w->window();
    if (top->isActiveWindow() || QApplication::activePopupWidget()) return;
    // While another modal widget that is not an ancestor of this window is active, nothing is
    // activated, so Qt blocks the click as it would for a user.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != top && !modal->isAncestorOf(top)) return;
    top->activateWindow();
    // Activation is handled before the click arrives.
    QCoreApplication::processEvents();
}

void click(QWidget* w, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    activate(w);
    QTest::mouseClick(windowOf(w), button, mods, inWindow(w, pos));
    QCoreApplication::processEvents();
}

void doubleClick(QWidget* w, QPoint pos) {
    activate(w);
    QTest::mouseDClick(windowOf(w), Qt::LeftButton, Qt::NoModifier, inWindow(w, pos));
}

// A person's keys come one after another, with the events of the last one handled
// (an editor opened by the first key has the focus for the second).
void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods) {
    QTest::keyClick(windowOf(w), k, mods);
    QCoreApplication::processEvents();
}

void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        // One key per character, with events handled between keys, so an editor opened by one key
        // receives the next.
        QTest::keyClick(windowOf(w), c.toLatin1());
        QCoreApplication::processEvents();
    }
}

QMessageBox* messageBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

void answer(QMessageBox* box, const QString& caption) {
    for (QAbstractButton* b : box->buttons())
        if (buttonText(b) == caption) {
            click(b);
            return;
        }
    // No button carries the caption: the test fails here and the box stays open.
    ADD_FAILURE_AT(__FILE__, __LINE__);
}

QWidget* topLevel(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className)) return w;
    return nullptr;
}

Script::Script(int stepTimeoutMs) : FTimeout(stepTimeoutMs) {
    FTimer.setInterval(15);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { tick(); });
}

Script::~Script() = default;

Script& Script::step(const QString& what, std::function<bool()> cond, std::function<void()> action) {
    FSteps.push_back({what, std::move(cond), std::move(action)});
    return *this;
}

Script& Script::box(const QString& part, const QString& caption, QStringList* texts) {
    return step(
        QStringLiteral("Meldung \"") + part + QStringLiteral("\" mit ") + caption,
        [part] { return messageBox() && messageBox()->text().contains(part); },
        [caption, texts] {
            QMessageBox* b = messageBox();
            if (!b) return;
            if (texts) *texts << b->text();
            answer(b, caption);
        });
}

Script& Script::maybeBox(const QString& part, const QString& caption, int waitMs, QStringList* texts) {
    box(part, caption, texts);
    // Applies to the step that box() has just appended.
    FSteps.back().GiveUpMs = waitMs;
    return *this;
}

void Script::start() {
    FWaiting.start();
    FTimer.start();
}

void Script::tick() {
    if (qEnvironmentVariableIsSet("VELTRA_JOURNEY_TRACE")) {
        // Remembers the last box printed, so each box is traced once; QPointer turns null when
        // that box is deleted.
        static QPointer<QMessageBox> last;
        if (QMessageBox* b = messageBox(); b && b != last) {
            last = b;
            std::fprintf(stderr, "Meldung: %s\n", qPrintable(b->text()));
        }
    }
    if (FFailed) {
        unwind();
        return;
    }
    if (FNext >= FSteps.size()) {
        // Done once the last modal window has gone; a box nobody expected keeps it open.
        if (!QApplication::activeModalWidget()) {
            FTimer.stop();
            return;
        }
        // FWaiting was restarted when the last step began, so the timeout counts from that moment.
        if (FWaiting.elapsed() > FTimeout) {
            FFailed = true;
            FFailure = QStringLiteral("Nach dem letzten Schritt blieb ein Fenster offen:");
            if (QMessageBox* b = messageBox()) FFailure += QStringLiteral(" Meldung: ") + b->text();
            else FFailure += QStringLiteral(" ") + QApplication::activeModalWidget()->windowTitle();
        }
        return;
    }
    Step& s = FSteps[FNext];
    // A step without a condition follows the end of the action before it; one
    // with a condition may act inside a modal loop that action opened.
    const bool ready = s.Cond ? s.Cond() : FBusy == 0;
    if (ready) {
        if (qEnvironmentVariableIsSet("VELTRA_JOURNEY_TRACE")) std::fprintf(stderr, "Schritt: %s\n", qPrintable(s.What));
        ++FNext;
        FWaiting.restart();
        // The action is captured by copy, so the lambda does not refer into FSteps. FBusy counts
        // actions that have not returned yet, including actions still inside a modal loop they
        // opened.
        QTimer::singleShot(0, this, [this, action = s.Action] {
            ++FBusy;
            action();
            --FBusy;
        });
        return;
    }
    // A maybeBox step with 3000 ms is skipped 3 s after the previous step began if no box arrived.
    if (s.GiveUpMs >= 0 && FWaiting.elapsed() > s.GiveUpMs) {
        ++FNext;
        FWaiting.restart();
        return;
    }
    if (FWaiting.elapsed() > FTimeout) {
        FFailed = true;
        if (qEnvironmentVariableIsSet("VELTRA_JOURNEY_TRACE")) std::fprintf(stderr, "gescheitert: %s\n", qPrintable(s.What));
        // Steps are numbered from 1 in the message.
        FFailure = QStringLiteral("Schritt %1 \"%2\" kam nicht zustande.").arg(FNext + 1).arg(s.What);
        if (QMessageBox* b = messageBox()) FFailure += QStringLiteral(" Offene Meldung: ") + b->text();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) FFailure += QStringLiteral(" [%1 \"%2\"]").arg(w->metaObject()->className(), w->windowTitle());
    }
}

void Script::unwind() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        FTimer.stop();
        return;
    }
    // One modal window is handled per tick; the next tick takes the one behind it.
    if (auto* b = qobject_cast<QMessageBox*>(modal)) {
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : b->buttons())
            if (buttonText(button) == QStringLiteral("Nein")) chosen = button;
        if (!chosen && !b->buttons().isEmpty()) chosen = b->buttons().first();
        if (chosen) chosen->click();
        return;
    }
    // Hiding ends a dialog's modal loop without asking it (it may refuse to close).
    modal->hide();
}

}  // namespace journey

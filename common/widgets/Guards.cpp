/*
 * Sets and restores an override cursor for a scope, and runs user actions so that no exception
 * escapes them.
 */
#include "Guards.h"

#include "Dialogs.h"
#include "Exceptions.h"

#include <QApplication>
#include <QCursor>

HourglassGuard::HourglassGuard(Qt::CursorShape shape) {
    // Without a QApplication, as in a console or test run, no cursor is set and the destructor
    // restores nothing.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(QCursor(shape));
        FActive = true;
    }
}

HourglassGuard::~HourglassGuard() {
    if (FActive) QApplication::restoreOverrideCursor();
}

bool RunAction(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (...) {
        // The guards inside the action have already restored the cursor while unwinding.
        const QString msg = ExceptionMessage(std::current_exception());
        // Any failure while showing the message is swallowed as well.
        try {
            ArrowCursorGuard arrow;
            Dialogs::instance().MessageDlg(msg, TMsgDlgType::mtError, mbOK);
        } catch (...) {
        }
        return false;
    }
}

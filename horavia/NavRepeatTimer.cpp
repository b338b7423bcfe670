/*
 * Implements the navigator's repeat timer on a QTimer: each timeout calls OnTimer inside
 * RunAction, and the remaining methods pass straight through to the QTimer.
 */
#include "NavRepeatTimer.h"

#include "Guards.h"

#include <QTimer>

TNavRepeatTimer::~TNavRepeatTimer() = default;

namespace {
class TQtNavRepeatTimer : public TNavRepeatTimer {
public:
    TQtNavRepeatTimer() {
        // The QTimer is a member, so its connection to this lambda ends with the object; an
        // OnTimer left unset is simply skipped at each tick.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            RunAction([this] {
                if (OnTimer) OnTimer();
            });
        });
    }
    void start(int msec) override { FTimer.start(msec); }
    void setInterval(int msec) override { FTimer.setInterval(msec); }
    void stop() override { FTimer.stop(); }
    bool isActive() const override { return FTimer.isActive(); }
    int interval() const override { return FTimer.interval(); }

private:
    QTimer FTimer;
};
}  // namespace

std::unique_ptr<TNavRepeatTimer> NewQtNavRepeatTimer() { return std::make_unique<TQtNavRepeatTimer>(); }

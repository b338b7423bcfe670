#pragma once
// The timer with which a held navigator button repeats its click. The navigator
// makes one per repeating button through a factory; tests hand it a factory of
// their own and step the ticks by hand instead of waiting.
#include <functional>
#include <memory>

class TNavRepeatTimer {
public:
    virtual ~TNavRepeatTimer();
    virtual void start(int msec) = 0;        // runs from now, a tick every msec
    virtual void setInterval(int msec) = 0;  // a running timer starts its wait again
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

    // Runs at each tick; it may raise.
    std::function<void()> OnTimer;
};

using TNavRepeatTimerFactory = std::function<std::unique_ptr<TNavRepeatTimer>()>;

// The running program's timer: a Qt timer of the user-interface thread whose
// ticks run inside the action guard, so an error is shown and goes no further.
std::unique_ptr<TNavRepeatTimer> NewQtNavRepeatTimer();

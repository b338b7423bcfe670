#pragma once
// Helpers of the plan-widget tests: a hand-driven repeat timer and a plan file
// with a few abbreviations per kind, written by the independent writer.
#include "FakeDialogs.h"
#include "NavRepeatTimer.h"
#include "PlanFileWriter.h"
#include "PlanTestSupport.h"
#include "TestSupport.h"

#include <QList>
#include <QTest>
#include <QWidget>

// A double click as the user makes it: press, release, double click, release
// (QTest's own double click sends only the third event).
inline void doubleClick(QWidget* w, QPoint pos) {
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

// A repeat timer whose time passes only when the test says so.
class FakeRepeatTimer : public TNavRepeatTimer {
public:
    void start(int msec) override {
        FActive = true;
        FInterval = msec;
        FElapsed = 0;
    }
    void setInterval(int msec) override {
        FInterval = msec;
        FElapsed = 0;
    }
    void stop() override { FActive = false; }
    bool isActive() const override { return FActive; }
    int interval() const override { return FInterval; }

    // Lets msec milliseconds pass, ticking whenever the interval is full.
    void advance(int msec) {
        for (int i = 0; i < msec && FActive; ++i)
            if (++FElapsed >= FInterval) {
                FElapsed = 0;
                if (OnTimer) OnTimer();
            }
    }

private:
    bool FActive = false;
    int FInterval = 0;
    int FElapsed = 0;
};

// Hands out fake timers and keeps a pointer to each for the test.
struct FakeTimerSource {
    QList<FakeRepeatTimer*> made;
    TNavRepeatTimerFactory factory() {
        return [this] {
            auto t = std::make_unique<FakeRepeatTimer>();
            made << t.get();
            return std::unique_ptr<TNavRepeatTimer>(std::move(t));
        };
    }
};

// Writes a current-version plan file with the given abbreviations per table
// (record numbers from 1 in the order given) and opens it as the current plan.
class PlanWidgetTest : public PlanTest {
protected:
    void openPlan(const QList<std::pair<planwriter::Table, QList<QByteArray>>>& tables) {
        planwriter::Writer w(30);
        for (const auto& [table, names] : tables)
            for (int n = 0; n < names.size(); ++n) w.setKue(table, n + 1, names.at(n));
        w.save(path());
        ASSERT_EQ(openCurrent(path())->Status(), 0);
    }

    FakeDialogs dialogs;
};

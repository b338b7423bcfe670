#pragma once
// One button of the plan navigator: a flat button that paints its glyph (the
// enabled or the disabled half of its picture) and the navigator's focus mark.
// A repeating button (prior, next) clicks at the press and again while it is
// held: first after InitRepeatPause, then every RepeatPause.
#include "NavRepeatTimer.h"
#include "NavigateBtn.h"

#include <QAbstractButton>
#include <QPixmap>
#include <memory>

class TWplNavigator;

class TNavButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int InitRepeatPause = 400;  // ms from the press to the first repeat
    static constexpr int RepeatPause = 100;      // ms between further repeats

    TNavButton(TWplNavigator* Navigator, TNavigateBtn Index);
    ~TNavButton() override;

    TNavigateBtn Index() const { return FIndex; }
    bool Repeats() const { return FRepeats; }
    void SetRepeats(bool Value) { FRepeats = Value; }
    // The picture with both glyphs, enabled left, disabled right.
    const QPixmap& Glyphs() const { return FGlyphs; }
    // Created at the first press of a repeating button; nullptr before.
    TNavRepeatTimer* RepeatTimer() const { return FRepeatTimer.get(); }

    // The navigator's click for this button (its OnClick); may raise.
    void Click();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void repeatTick();
    // No other window (a message box, a menu) took the mouse since the press.
    bool holdsMouseCapture() const;

    TWplNavigator* FNavigator;
    TNavigateBtn FIndex;
    bool FRepeats = false;
    QPixmap FGlyphs;
    std::unique_ptr<TNavRepeatTimer> FRepeatTimer;
};

/*
 * Draws one navigator button and turns mouse presses into navigator calls. A press first hands the
 * button's index to the navigator, which moves its focus mark there. A repeating button then
 * clicks at once and starts its timer, whose ticks click again while the button stays down. The
 * clicked signal therefore clicks only non-repeating buttons. A release, disabling the button or
 * losing the mouse to another window ends the repeating.
 */
#include "TNavButton.h"

#include "Guards.h"
#include "Wplnav.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QPen>
#include <QStylePainter>

TNavButton::TNavButton(TWplNavigator* Navigator, TNavigateBtn Index)
    : QAbstractButton(Navigator), FNavigator(Navigator), FIndex(Index),
      FGlyphs(TWplNavigator::ButtonGlyphs(Index)) {
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("nav_") + TWplNavigator::ButtonName(Index));
    // A repeating button has already clicked at the press.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!FRepeats) RunAction([this] { Click(); });
    });
}

TNavButton::~TNavButton() = default;

void TNavButton::Click() { FNavigator->BtnClick(FIndex); }

void TNavButton::mousePressEvent(QMouseEvent* e) {
    QAbstractButton::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || !isDown()) return;
    FNavigator->BtnMouseDown(FIndex);
    if (!FRepeats) return;
    if (!FRepeatTimer) {
        // The timer comes from the navigator's factory at the first press and is kept for later
        // presses; its ticks run repeatTick.
        FRepeatTimer = FNavigator->RepeatTimerFactory()();
        FRepeatTimer->OnTimer = [this] { repeatTick(); };
    }
    FRepeatTimer->start(InitRepeatPause);
    // If RunAction returns false for the first click, the timer is stopped at once so that no
    // repeat follows.
    if (!RunAction([this] { Click(); })) FRepeatTimer->stop();
}

void TNavButton::mouseReleaseEvent(QMouseEvent* e) {
    if (FRepeatTimer && e->button() == Qt::LeftButton) FRepeatTimer->stop();
    QAbstractButton::mouseReleaseEvent(e);
}

void TNavButton::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    // A disabled button never hears the release: stop repeating now.
    if (e->type() == QEvent::EnabledChange && !isEnabled() && FRepeatTimer) FRepeatTimer->stop();
}

void TNavButton::repeatTick() {
    // The interval is reset at every tick, so the first repeat comes 400 ms after the press and
    // the later ones come every 100 ms.
    FRepeatTimer->setInterval(RepeatPause);
    // A tick skips the click while the button is not down or another window holds the mouse; the
    // timer keeps running until the release or disabling.
    if (!isDown() || !holdsMouseCapture()) return;
    try {
        Click();
    } catch (...) {
        // Stopping before rethrowing keeps a click that raised from repeating.
        FRepeatTimer->stop();
        throw;
    }
}

bool TNavButton::holdsMouseCapture() const {
    if (QApplication::activePopupWidget()) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == window();
}

void TNavButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    p.drawPrimitive(QStyle::PE_PanelButtonCommand, opt);

    const int shift = isDown() ? 1 : 0;
    // Half the picture's width, since the enabled glyph is on the left and the disabled one on the
    // right. A 32 px picture gives 16 px glyphs, taken from x 0 when enabled and from x 16 when
    // disabled.
    const int gw = FGlyphs.width() / 2;
    const int gh = FGlyphs.height();
    const QRect source(isEnabled() ? 0 : gw, 0, gw, gh);
    p.drawPixmap(QPoint((width() - gw) / 2 + shift, (height() - gh) / 2 + shift), FGlyphs, source);

    // The focus mark is a dotted frame, whatever the style draws for focus.
    if (FNavigator->hasFocus() && FNavigator->FocusedButton() == FIndex) {
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(3, 3, -4, -4).translated(shift, shift));
    }
}

/*
 * Builds the navigator bar with one TNavButton for each index. It gives each button its hint and
 * its glyph, and sets prior and next to repeat. arrangeButtons lays out the visible buttons from
 * the size last asked for. ActiveChanged, DataChanged and EditingChanged enable buttons from the
 * link's flags. The keyboard moves the focus mark, and Space clicks the marked button. FLoading
 * stays true until the constructor ends, and until then arranging and enabling do nothing.
 */
#include "Wplnav.h"

#include "Guards.h"

#include <QKeyEvent>
#include <QLayout>

// The pictures live in this static library: register them explicitly, or the
// linker drops them. Must be called outside any namespace.
static void initNavigatorGlyphs() {
    // The static local runs its initializer once, so the resources are registered only at the
    // first call.
    static const bool done = [] {
        Q_INIT_RESOURCE(Wplnav);
        return true;
    }();
    (void)done;
}

namespace {
struct TButtonInfo {
    const char* name;
    const char* hint;
};
// Indexed by the TNavigateBtn value, so the entries must stay in the enum's order.
constexpr TButtonInfo kButtons[NavigateBtnCount] = {
    {"first", "Erster Datensatz"},
    {"prior", "Vorheriger Datensatz"},
    {"next", "Nächster Datensatz"},
    {"last", "Letzter Datensatz"},
    {"insert", "Datensatz einfügen"},
    {"delete", "Datensatz löschen"},
    {"edit", "Datensatz bearbeiten"},
    {"post", "Übernehmen"},
    {"cancel", "Bearbeiten abbrechen"},
    {"refresh", "Daten aktualisieren"},
};

constexpr TNavigateBtn kAllButtons[NavigateBtnCount] = {nbFirst, nbPrior, nbNext,   nbLast,   nbInsert,
                                                        nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
}  // namespace

QString TWplNavigator::DefaultHint(TNavigateBtn Index) { return QString::fromUtf8(kButtons[Index].hint); }

QString TWplNavigator::ButtonName(TNavigateBtn Index) { return QString::fromLatin1(kButtons[Index].name); }

QPixmap TWplNavigator::ButtonGlyphs(TNavigateBtn Index) {
    initNavigatorGlyphs();
    return QPixmap(QStringLiteral(":/horavia/wpl_") + ButtonName(Index));
}

TWplNavigator::TWplNavigator(QWidget* parent) : QWidget(parent), FDataLink(std::make_unique<TkvDataLink>(this)) {
    setFocusPolicy(Qt::NoFocus);
    for (TNavigateBtn i : kAllButtons) {
        auto* b = new TNavButton(this, i);
        // A provisional side-by-side layout at the smallest size; SetBounds later arranges the
        // buttons properly.
        b->setGeometry(i * MinBtnSize.x(), 0, MinBtnSize.x(), MinBtnSize.y());
        b->setVisible(FVisibleButtons.contains(i));
        FButtons[i] = b;
    }
    applyHints();
    FButtons[nbPrior]->SetRepeats(true);
    FButtons[nbNext]->SetRepeats(true);
    FLoading = false;
    SetBounds(0, 0, DefaultWidth, DefaultHeight);
    // The link starts inactive, so this disables every button.
    ActiveChanged();
}

TWplNavigator::~TWplNavigator() = default;

void TWplNavigator::SetVisibleButtons(TButtonSet Value) {
    FVisibleButtons = Value;
    for (TNavigateBtn i : kAllButtons) FButtons[i]->setVisible(Value.contains(i));
    arrangeButtons();
    updateGeometry();
}

void TWplNavigator::SetHints(const QStringList& Value) {
    FHints = Value;
    applyHints();
}

void TWplNavigator::applyHints() {
    // Defaults are set first, so an entry that is empty or missing keeps or restores the default
    // hint.
    for (TNavigateBtn i : kAllButtons) FButtons[i]->setToolTip(DefaultHint(i));
    for (int i = 0; i < NavigateBtnCount && i < FHints.size(); ++i)
        if (!FHints.at(i).isEmpty()) FButtons[i]->setToolTip(FHints.at(i));
}

void TWplNavigator::SetTabStop(bool Value) {
    FTabStop = Value;
    setFocusPolicy(Value ? Qt::TabFocus : Qt::NoFocus);
}

// Never below 1, so arrangeButtons never divides by zero when every button is hidden.
int TWplNavigator::visibleCount() const { return std::max(FVisibleButtons.count(), 1); }

bool TWplNavigator::isAligned() const {
    const QWidget* p = parentWidget();
    return p && p->layout() && p->layout()->indexOf(const_cast<TWplNavigator*>(this)) >= 0;
}

void TWplNavigator::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    move(ALeft, ATop);
    FRequested = QSize(AWidth, AHeight);
    // Records the current size as self-given, so arrangeButtons does not take it for an outside
    // request and overwrite FRequested.
    FArranged = size();
    arrangeButtons();
}

void TWplNavigator::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    arrangeButtons();
}

void TWplNavigator::arrangeButtons() {
    if (FLoading) return;
    // A size we did not give ourselves was asked for from outside.
    if (size() != FArranged) FRequested = size();
    const bool aligned = isAligned();
    const int count = visibleCount();
    // Neighbours share a pixel column, so the smallest width is count·19+1; ten buttons need 191
    // px.
    int W = std::max(aligned ? width() : FRequested.width(), count * (MinBtnSize.x() - 1) + 1);
    const int H = std::max(aligned ? height() : FRequested.height(), MinBtnSize.y());
    // Example: W 245, count 10 gives w 24, FButtonWidth 25 and space 4. temp starts at 5 and drops
    // by 4 per visible button. Whenever it goes negative, that button gets one extra pixel and
    // temp rises by 10. The second, fourth, seventh and ninth buttons widen, which spreads the 4
    // leftover pixels.
    const int w = (W - 1) / count;
    FButtonWidth = w + 1;
    // Outside a layout the bar shrinks to an exact fit, so space is 0. For W 241 and count 10:
    // 10·24+1 = 241.
    if (!aligned) W = count * w + 1;

    const int space = W - count * w - 1;
    int temp = count / 2;
    int x = 0;
    for (TNavigateBtn i : kAllButtons) {
        TNavButton* b = FButtons[i];
        if (!FVisibleButtons.contains(i)) {
            // Hidden buttons are parked just past the right edge.
            b->setGeometry(W + 1, 0, FButtonWidth, H);
            continue;
        }
        int extra = 0;
        if (space != 0) {
            temp -= space;
            if (temp < 0) {
                extra = 1;
                temp += count;
            }
        }
        b->setGeometry(x, 0, FButtonWidth + extra, H);
        // The next button starts on this button's last column, so their borders overlap.
        x += FButtonWidth - 1 + extra;
    }
    FArranged = QSize(W, H);
    // The resize calls arrangeButtons again, but size now equals FArranged, so FRequested stays
    // unchanged.
    if (size() != FArranged) resize(FArranged);
}

// FArranged is an invalid QSize until the first arrangement.
QSize TWplNavigator::sizeHint() const { return FArranged.isValid() ? FArranged : QSize(DefaultWidth, DefaultHeight); }

QSize TWplNavigator::minimumSizeHint() const {
    return QSize(visibleCount() * (MinBtnSize.x() - 1) + 1, MinBtnSize.y());
}

void TWplNavigator::ActiveChanged() {
    if (isEnabled() && FDataLink->Active()) {
        DataChanged();
        EditingChanged();
    } else {
        for (TNavButton* b : FButtons) b->setEnabled(false);
    }
}

void TWplNavigator::DataChanged() {
    const TkvDataLink& l = *FDataLink;
    const bool on = isEnabled() && l.Active();
    FButtons[nbFirst]->setEnabled(on && !l.Bof());
    FButtons[nbPrior]->setEnabled(on && !l.Bof());
    FButtons[nbNext]->setEnabled(on && !l.Eof());
    FButtons[nbLast]->setEnabled(on && !l.Eof());
    // Delete needs a record: Bof and Eof together mean there is none.
    FButtons[nbDelete]->setEnabled(on && l.CanModify() && !(l.Bof() && l.Eof()));
}

void TWplNavigator::EditingChanged() {
    const TkvDataLink& l = *FDataLink;
    const bool m = isEnabled() && l.Active() && l.CanModify();
    FButtons[nbInsert]->setEnabled(m);
    FButtons[nbEdit]->setEnabled(m && !l.Editing());
    FButtons[nbPost]->setEnabled(m && l.Editing());
    FButtons[nbCancel]->setEnabled(m && l.Editing());
    FButtons[nbRefresh]->setEnabled(isEnabled());
}

void TWplNavigator::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Enabling changes during construction are ignored while FLoading is set.
    if (e->type() == QEvent::EnabledChange && !FLoading) ActiveChanged();
}

void TWplNavigator::BtnClick(TNavigateBtn Index) {
    if (OnClick) OnClick(this, Index);
}

void TWplNavigator::BtnMouseDown(TNavigateBtn Index) {
    const TNavigateBtn old = FFocusedButton;
    FFocusedButton = Index;
    if (FTabStop && !hasFocus() && isVisible() && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        // If the focus was refused, the mark is not repainted, although FFocusedButton has already
        // moved.
        if (!hasFocus()) return;
    }
    // Both buttons are repainted so the dotted mark leaves the old one and appears on the new one.
    FButtons[old]->update();
    FButtons[Index]->update();
}

bool TWplNavigator::event(QEvent* e) {
    // The arrow keys and Space belong to the navigator, not to the window's shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Space) {
            // Accepting the override makes Qt deliver the key to keyPressEvent instead of firing a
            // shortcut.
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TWplNavigator::keyPressEvent(QKeyEvent* e) {
    const TNavigateBtn old = FFocusedButton;
    int next = old;
    switch (e->key()) {
    case Qt::Key_Right:
        // Stops at the last index even when that button is hidden.
        do {
            if (next < nbRefresh) ++next;
        } while (next != nbRefresh && !FVisibleButtons.contains(TNavigateBtn(next)));
        break;
    case Qt::Key_Left:
        do {
            // Left stops at the first index in the same way.
            if (next > nbFirst) --next;
        } while (next != nbFirst && !FVisibleButtons.contains(TNavigateBtn(next)));
        break;
    case Qt::Key_Space:
        // Space clicks the marked button only if it is enabled.
        if (FButtons[old]->isEnabled()) RunAction([this, old] { FButtons[old]->Click(); });
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    if (next != old) {
        FFocusedButton = TNavigateBtn(next);
        FButtons[old]->update();
        FButtons[next]->update();
    }
}

void TWplNavigator::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // TNavButton draws the mark only while the navigator has focus, so the focus change needs a
    // repaint.
    FButtons[FFocusedButton]->update();
}

void TWplNavigator::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    FButtons[FFocusedButton]->update();
}

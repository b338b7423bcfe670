#pragma once
// The plan window's navigator: a bar of record buttons that is bound to no data
// set. The window tells it through its link (DataLink) whether the shown entry
// is the first or the last, and hears the pressed button through OnClick.
//
// Sizing: the buttons share the width, neighbours sharing one pixel column; a
// navigator outside a layout shrinks to the width its buttons fill. It sizes
// itself from the size last asked of it (SetBounds, resize, setGeometry), so
// the buttons can be hidden after a form set its geometry.
#include "NavRepeatTimer.h"
#include "NavigateBtn.h"
#include "TNavButton.h"
#include "TkvDataLink.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class TWplNavigator;
using ENavClick = std::function<void(TWplNavigator* Sender, TNavigateBtn Button)>;

class TWplNavigator : public QWidget {
    Q_OBJECT
public:
    static constexpr QPoint MinBtnSize{20, 18};  // smallest button width and height
    static constexpr int DefaultWidth = 241;
    static constexpr int DefaultHeight = 25;

    explicit TWplNavigator(QWidget* parent = nullptr);
    ~TWplNavigator() override;

    TkvDataLink& DataLink() { return *FDataLink; }

    TButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TButtonSet Value);
    // Hint texts by button index; a non-empty entry replaces the default hint.
    QStringList Hints() const { return FHints; }
    void SetHints(const QStringList& Value);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
    // With a tab stop the navigator takes the focus when a button is pressed
    // and can be reached with the tab key; without it, it never has the focus.
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);

    int ButtonWidth() const { return FButtonWidth; }
    TNavigateBtn FocusedButton() const { return FFocusedButton; }
    TNavButton* Button(TNavigateBtn Index) const { return FButtons[Index]; }

    // Moves the navigator and asks for this size; the sizing rule decides what it takes.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // Where repeating buttons get their timers from; tests replace it.
    const TNavRepeatTimerFactory& RepeatTimerFactory() const { return FRepeatTimerFactory; }
    void SetRepeatTimerFactory(TNavRepeatTimerFactory Value) { FRepeatTimerFactory = std::move(Value); }

    // Fired by a click on a button, by a held repeating button and by Space.
    ENavClick OnClick;

    // The default hint of a button and the short name its picture is stored under
    // (resource ":/horavia/wpl_" + name, enabled and disabled glyph side by side).
    static QString DefaultHint(TNavigateBtn Index);
    static QString ButtonName(TNavigateBtn Index);
    static QPixmap ButtonGlyphs(TNavigateBtn Index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    friend class TkvDataLink;
    friend class TNavButton;

    void DataChanged();
    void EditingChanged();
    void ActiveChanged();
    void BtnClick(TNavigateBtn Index);
    void BtnMouseDown(TNavigateBtn Index);

    void applyHints();
    int visibleCount() const;
    // Applies the sizing rule to the size last asked for.
    void arrangeButtons();
    // Inside a layout the navigator takes the width it is given.
    bool isAligned() const;

    std::unique_ptr<TkvDataLink> FDataLink;
    TButtonSet FVisibleButtons = TButtonSet::All();
    QStringList FHints;
    bool FConfirmDelete = true;
    bool FTabStop = false;
    bool FLoading = true;
    int FButtonWidth = MinBtnSize.x();
    TNavigateBtn FFocusedButton = nbFirst;
    std::array<TNavButton*, NavigateBtnCount> FButtons{};
    TNavRepeatTimerFactory FRepeatTimerFactory = NewQtNavRepeatTimer;
    QSize FRequested;  // the size last asked for from outside
    QSize FArranged;   // the size the sizing rule last gave
};

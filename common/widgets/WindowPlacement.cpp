/*
 * Keeps a window's placement between runs and keeps windows on their screen. StoreWindowPlacement
 * writes the normal geometry and the maximised flag under one registry key. RestoreWindowPlacement
 * reads them back, and a guard object makes it end in KeepOnScreen on every exit, including early
 * false returns and caught registry errors. KeepOnScreen shrinks a window to its screen's
 * available area minus the window frame, and moves it onto that area only when the window has a
 * position of its own. PlaceBeside picks the screen the owner overlaps most, sets the side
 * window's rectangle and then calls KeepOnScreen.
 */
#include "WindowPlacement.h"

#include "Exceptions.h"
#include "Registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include <algorithm>

// normalGeometry gives the restored rectangle even while the window is maximised, so a later
// restore gets a usable size and re-applies Maximized on its own. An unopenable key returns at
// once, and a registry error caught midway leaves the values already written in place.
void StoreWindowPlacement(const QWidget& window, const QString& key) {
    try {
        TRegistry reg;
        if (!reg.OpenKey(key, true)) return;
        const QRect g = window.normalGeometry();
        reg.WriteInteger(QStringLiteral("Left"), g.x());
        reg.WriteInteger(QStringLiteral("Top"), g.y());
        reg.WriteInteger(QStringLiteral("Width"), g.width());
        reg.WriteInteger(QStringLiteral("Height"), g.height());
        reg.WriteBool(QStringLiteral("Maximized"), window.isMaximized());
    } catch (const ERegistryException&) {
    }
}

namespace {
// The window manager's frame: the window's own once shown, before that as large
// as that of another shown window (the host's, as a rule).
QSize frameOf(const QWidget& window) {
    // Frame size is the outer size minus the client size, e.g. a frame of 816x639 around a client
    // of 800x600 gives 16x39.
    if (window.isVisible()) return window.frameGeometry().size() - window.geometry().size();
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && other->isWindow())
            return other->frameGeometry().size() - other->geometry().size();
    // With no other visible window the frame counts as zero.
    return {};
}
}  // namespace

void KeepOnScreen(QWidget& window) {
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // screenAt returns null when the frame's centre lies on no screen, e.g. in a gap between
    // monitors, so the window's own screen is used instead.
    const QScreen* screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen) screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize frame = frameOf(window);
    // Example: area 1920x1040, frame 16x39 and window 2000x900 give 1904x900. expandedTo lets the
    // minimum size win, so a window with a large minimum can still be larger than the area.
    const QSize fitting = window.size().boundedTo(area.size() - frame).expandedTo(window.minimumSize());
    if (fitting != window.size()) window.resize(fitting);
    // Without WA_Moved Qt still chooses the position itself, so only the size is corrected.
    if (!window.testAttribute(Qt::WA_Moved)) return;
    const QSize outer = window.size() + frame;
    // right()+1 is the exclusive edge. Example: area x 0..1919, outer width 816 and frame x 1500
    // give min(1500, 1104), so x becomes 1104. max() keeps the top-left corner visible when the
    // window is wider than the area.
    const QPoint at(std::max(area.left(), std::min(window.frameGeometry().x(), area.right() + 1 - outer.width())),
                    std::max(area.top(), std::min(window.frameGeometry().y(), area.bottom() + 1 - outer.height())));
    if (at != window.frameGeometry().topLeft()) window.move(at);
}

bool RestoreWindowPlacement(QWidget& window, const QString& key) {
    // The destructor runs after the try or catch has returned, so the window is fitted even when
    // nothing was restored.
    struct TKeep {
        QWidget& Window;
        ~TKeep() { KeepOnScreen(Window); }
    } keep{window};
    try {
        TRegistry reg;
        // A missing Width value means no placement was ever stored under this key.
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(QStringLiteral("Width"))) return false;
        const QRect g(reg.ReadInteger(QStringLiteral("Left")), reg.ReadInteger(QStringLiteral("Top")),
                      reg.ReadInteger(QStringLiteral("Width")), reg.ReadInteger(QStringLiteral("Height")));
        // A saved size under 200x150, or a centre on no current screen (e.g. a monitor that has
        // been removed), is treated as not stored.
        if (g.width() < 200 || g.height() < 150 || !QGuiApplication::screenAt(g.center())) return false;
        window.setGeometry(g);
        // Maximised is set after setGeometry, so the normal geometry remains for un-maximising.
        if (reg.ValueExists(QStringLiteral("Maximized")) && reg.ReadBool(QStringLiteral("Maximized")))
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

namespace {
// Picks the screen whose available area overlaps the frame most; when none overlaps, the primary
// screen is used.
const QScreen* screenOf(const QRect& frame) {
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(frame);
        // qint64 keeps the product of two large ints from overflowing.
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}
}  // namespace

void PlaceBeside(QWidget& window, const QWidget& owner) {
    const QRect o = owner.frameGeometry();
    const QScreen* screen = screenOf(o);
    const QRect area = screen ? screen->availableGeometry() : o;
    QRect r(QPoint(0, 0), window.size());
    // Example: an owner spanning x 100..899, a window 400 wide and an area ending at 1919: 900+400
    // ≤ 1920, so the window goes to x 900.
    if (o.right() + 1 + r.width() <= area.right() + 1) r.moveTopLeft(QPoint(o.right() + 1, o.top()));
    else if (o.left() - r.width() >= area.left()) r.moveTopLeft(QPoint(o.left() - r.width(), o.top()));
    else r.moveTopLeft(QPoint(o.right() + 1 - r.width(), o.top() + 40));
    // Only the client size is compared above; KeepOnScreen then corrects anything the frame pushes
    // off the area.
    window.setGeometry(r);
    KeepOnScreen(window);
}

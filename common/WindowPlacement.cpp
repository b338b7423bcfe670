/*
 * Saves a window's normal rectangle and maximized flag under a registry key and puts them back on
 * a later run; registry exceptions are caught, so saving does nothing and restoring returns false.
 * FitOnScreen chooses the screen whose available area overlaps the rectangle most, or the primary
 * one. It then shrinks and moves the rectangle into that area. PlaceBeside uses the same screen
 * choice before it calls FitOnScreen.
 */
#include "WindowPlacement.h"

#include "Exceptions.h"
#include "Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void StoreWindowPlacement(const QWidget& window, const QString& key) {
    try {
        TRegistry reg;
        if (!reg.OpenKey(key, true)) return;
        // The normal rectangle is stored even for a maximized window, so a restore gets a usable
        // unmaximized size; maximized is kept as its own value.
        const QRect g = window.normalGeometry();
        reg.WriteInteger(QStringLiteral("Left"), g.x());
        reg.WriteInteger(QStringLiteral("Top"), g.y());
        reg.WriteInteger(QStringLiteral("Width"), g.width());
        reg.WriteInteger(QStringLiteral("Height"), g.height());
        reg.WriteBool(QStringLiteral("Maximized"), window.isMaximized());
    } catch (const ERegistryException&) {
    }
}

bool RestoreWindowPlacement(QWidget& window, const QString& key) {
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(QStringLiteral("Width"))) return false;
        const QRect g(reg.ReadInteger(QStringLiteral("Left")), reg.ReadInteger(QStringLiteral("Top")),
                      reg.ReadInteger(QStringLiteral("Width")), reg.ReadInteger(QStringLiteral("Height")));
        // The test uses the stored rectangle's centre before fitting, so a place whose screen is
        // gone is rejected rather than pulled onto another screen.
        if (g.width() < 200 || g.height() < 150 || !QGuiApplication::screenAt(g.center())) return false;
        window.setGeometry(FitOnScreen(g));
        if (reg.ValueExists(QStringLiteral("Maximized")) && reg.ReadBool(QStringLiteral("Maximized")))
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

namespace {
const QScreen* screenOf(const QRect& frame) {
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = s;
            bestArea = area;
        }
    }
    // A frame that overlaps no screen has zero area everywhere, so best stays null and the primary
    // screen is used.
    return best ? best : QGuiApplication::primaryScreen();
}
}  // namespace

QRect FitOnScreen(const QRect& frame) {
    const QScreen* screen = screenOf(frame);
    if (!screen) return frame;
    const QRect area = screen->availableGeometry();
    QRect r = frame;
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    // Width is capped first, so the upper bound is never below the lower one. Example: area
    // 0..1919, width 800, left 1500 gives an upper bound of 1120, and left becomes 1120.
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
    return r;
}

void PlaceBeside(QWidget& window, const QWidget& owner) {
    const QRect o = owner.frameGeometry();
    const QScreen* screen = screenOf(o);
    const QRect area = screen ? screen->availableGeometry() : o;
    QRect r(QPoint(0, 0), window.size());
    if (o.right() + 1 + r.width() <= area.right() + 1) r.moveTopLeft(QPoint(o.right() + 1, o.top()));
    else if (o.left() - r.width() >= area.left()) r.moveTopLeft(QPoint(o.left() - r.width(), o.top()));
    else r.moveTopLeft(QPoint(o.right() + 1 - r.width(), o.top() + 40));
    window.setGeometry(FitOnScreen(r));
}

#include "WindowPlacement.h"

#include "Exceptions.h"
#include "Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

bool RestoreWindowPlacement(QWidget& window, const QString& key) {
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(QStringLiteral("Width"))) return false;
        const QRect g(reg.ReadInteger(QStringLiteral("Left")), reg.ReadInteger(QStringLiteral("Top")),
                      reg.ReadInteger(QStringLiteral("Width")), reg.ReadInteger(QStringLiteral("Height")));
        if (g.width() < 200 || g.height() < 150 || !QGuiApplication::screenAt(g.center())) return false;
        window.setGeometry(g);
        if (reg.ValueExists(QStringLiteral("Maximized")) && reg.ReadBool(QStringLiteral("Maximized")))
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

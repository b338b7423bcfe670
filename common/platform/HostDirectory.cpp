/*
 * Gives the running program's folder, from Qt's application object or else /proc/self/exe, made
 * absolute and cleaned.
 */
#include "HostDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString HostDirectory() {
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (dir.isEmpty()) dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir::cleanPath(QDir(dir).absolutePath());
}

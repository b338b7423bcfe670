// veltra: the reference host. Without arguments the main window; with a
// command the command line of the host or of the plug-in that owns it.
#include "Console.h"
#include "HostCommands.h"
#include "HostWindow.h"
#include "QtTranslations.h"
#include "RuntimeDir.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <cstdio>

namespace {
// Qt wants a private runtime folder; give it one instead of a warning on every call.
void ensureRuntimeDir() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QString dir = PrivateRuntimeDir();
    if (!dir.isEmpty()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
}
bool noDisplay() {
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
}  // namespace

int main(int argc, char** argv) {
    const bool commandLine = argc >= 2;
    ensureRuntimeDir();
    if (noDisplay()) {
        // Batch jobs never need a display.
        if (commandLine) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else {
            // Qt would abort with an English message of its own.
            PrintLine(stderr, QStringLiteral(
                                  "Das Hauptfenster von Veltra braucht einen Bildschirm, es ist aber keiner eingestellt "
                                  "(DISPLAY, WAYLAND_DISPLAY und QT_QPA_PLATFORM sind leer).\n"
                                  "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie."));
            return 2;
        }
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltra"));
    QApplication::setOrganizationName(QStringLiteral("Veltra Schulsoftware"));
    InstallQtTranslations(app);
    if (commandLine) return RunHostCommandLine(argc, argv);
    THostWindow window;
    window.show();
    return app.exec();
}

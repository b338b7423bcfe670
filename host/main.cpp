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
#include <cstdlib>
#include <QStringList>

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

// The commands that open a window: the main window (no command) and the plan
// window of "plan show" without --png. Everything else is a batch job.
bool opensWindow(int argc, char** argv) {
    if (argc < 2) return true;
    if (qstrcmp(argv[1], "plan") != 0 || argc < 3 || qstrcmp(argv[2], "show") != 0) return false;
    for (int i = 3; i < argc; ++i)
        if (!qstrcmp(argv[i], "--png") || !qstrncmp(argv[i], "--png=", 6) || !qstrcmp(argv[i], "--help") || !qstrcmp(argv[i], "-h"))
            return false;
    return true;
}

QString windowName(int argc) { return argc < 2 ? QStringLiteral("Das Hauptfenster von Veltra") : QStringLiteral("Das Planfenster"); }

// What the environment asks for, as the user set it.
QString displaySetting() {
    QStringList set;
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name)) set << QStringLiteral("%1=%2").arg(QLatin1String(name), qEnvironmentVariable(name));
    return set.join(QStringLiteral(", "));
}

// While the window's platform starts, Qt's own (English) complaints are held
// back; when it cannot start at all, Qt would abort: the user reads why in
// German and the program ends with the code of a window without display.
int gWindowArgc = 0;
void platformStartHandler(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type != QtFatalMsg) return;
    PrintLine(stderr, QStringLiteral("%1 braucht einen Bildschirm, aber die eingestellte Anzeige (%2) lässt sich nicht öffnen.\n"
                                     "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie.")
                          .arg(windowName(gWindowArgc), displaySetting()));
    std::fflush(stderr);
    std::_Exit(2);
}
}  // namespace

int main(int argc, char** argv) {
    const bool commandLine = argc >= 2;
    ensureRuntimeDir();
    const bool windowJob = opensWindow(argc, argv);
    // Batch jobs never need a display, whatever the environment names: a closed
    // "ssh -X" or a cron job must not stop them.
    if (!windowJob) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (windowJob && noDisplay()) {
        if (commandLine) {
            // The plan window says itself that it needs a display.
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
    gWindowArgc = argc;
    const QtMessageHandler previous = windowJob ? qInstallMessageHandler(platformStartHandler) : nullptr;
    QApplication app(argc, argv);
    if (windowJob) qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("Veltra"));
    QApplication::setOrganizationName(QStringLiteral("Veltra Schulsoftware"));
    InstallQtTranslations(app);
    if (commandLine) return RunHostCommandLine(argc, argv);
    THostWindow window;
    window.show();
    window.LoadPlugins();
    return app.exec();
}

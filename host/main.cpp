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
#include <sys/mman.h>
#include <unistd.h>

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

// While the window's platform starts, what the display libraries write to the
// terminal themselves (libxcb's English "Authorization required, …") is kept
// aside: it is shown after a start that worked and dropped when our own German
// message takes its place.
int gSavedStderr = -1;
int gHeldStderr = -1;

// Puts the terminal back; bShow: what was held goes there first.
void releaseStartupStderr(bool bShow) {
    std::fflush(stderr);
    if (gSavedStderr >= 0) {
        ::dup2(gSavedStderr, STDERR_FILENO);
        ::close(gSavedStderr);
        gSavedStderr = -1;
    }
    if (gHeldStderr < 0) return;
    char buffer[4096];
    ssize_t n = 0;
    for (off_t at = 0; bShow && (n = ::pread(gHeldStderr, buffer, sizeof buffer, at)) > 0; at += n)
        if (::write(STDERR_FILENO, buffer, size_t(n)) != n) break;
    ::close(gHeldStderr);
    gHeldStderr = -1;
}

void holdStartupStderr() {
    std::fflush(stderr);
    gSavedStderr = ::dup(STDERR_FILENO);
    gHeldStderr = ::memfd_create("veltra-start", MFD_CLOEXEC);
    if (gSavedStderr < 0 || gHeldStderr < 0 || ::dup2(gHeldStderr, STDERR_FILENO) < 0) releaseStartupStderr(false);
}

// When the window's platform cannot start, or starts without a screen, the
// user reads why in German and the program ends with the code of a window
// without display, instead of Qt's English abort.
int gWindowArgc = 0;
bool gWindowJob = false;
[[noreturn]] void exitWithoutDisplay() {
    releaseStartupStderr(false);
    if (gWindowJob)
        PrintLine(stderr, QStringLiteral("%1 braucht einen Bildschirm, aber die eingestellte Anzeige (%2) lässt sich nicht öffnen.\n"
                                         "Die Befehle für die Stapelverarbeitung laufen ohne Bildschirm: veltra --help zeigt sie.")
                              .arg(windowName(gWindowArgc), displaySetting()));
    else
        PrintLine(stderr, QStringLiteral("Die Befehle für die Stapelverarbeitung laufen auf Qts Anzeige ohne Bildschirm "
                                         "(offscreen), die sich nicht laden lässt; sie gehört zum Paket libqt6gui6."));
    std::fflush(stderr);
    std::_Exit(2);
}

// Qt's own (English) complaints during the start are held back.
void platformStartHandler(QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) exitWithoutDisplay();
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
    gWindowJob = windowJob;
    const QtMessageHandler previous = qInstallMessageHandler(platformStartHandler);
    if (windowJob) holdStartupStderr();
    QApplication app(argc, argv);
    // A platform that starts without a screen (linuxfb without a frame buffer)
    // would abort at the first window.
    if (QGuiApplication::screens().isEmpty()) exitWithoutDisplay();
    releaseStartupStderr(true);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("Veltra"));
    QApplication::setOrganizationName(QStringLiteral("Veltra Schulsoftware"));
    InstallQtTranslations(app);
    if (commandLine) return RunHostCommandLine(argc, argv);
    THostWindow window;
    window.show();
    window.LoadPlugins();
    return app.exec();
}

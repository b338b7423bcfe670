// libhoravia.so: the timetable plug-in. Its start-up sets the utilities up the
// conference/timetable way, takes its own file name, makes the plug-in's plan
// context and routes its messages into message boxes; its shut-down frees
// every plan window.
// The entries never let an exception reach the host.
#include "Dialogs.h"
#include "Guards.h"
#include "HoraviaCommand.h"
#include "KvUtils.h"
#include "PlanAnzeige.h"
#include "PluginAbi.h"
#include "VersionInfo.h"
#include "uPlandatei.h"

#include <QApplication>
#include <cstdio>
#include <memory>

namespace {
struct THoraviaLibrary {
    // The library's own file, taken once at load.
    QString FileName;
    // The start-up's flavour and the user's list separator as it was at load.
    TKvUtilsProfile Profile;
    // The plan context of the host's plan windows: their file, index and settings.
    TPlanContext Plan;
    // The plan windows and what they show; made on the first call.
    std::unique_ptr<TPlanAnzeige> Anzeige;

    THoraviaLibrary() {
        Profile = InitKvUtils(TKvUtilsFlavor::Classic);
        FileName = ModuleFileName();
        Plan.OnMessage = [](const QString& text) { Dialogs::instance().ShowMessage(text); };
    }
    ~THoraviaLibrary() {
        // Windows can only be freed while the application lives; at process
        // end after it, the system takes them.
        if (QCoreApplication::instance()) FreeWindows();
        else (void)Anzeige.release();
        // From here on no message box can be shown: closing reports to the log.
        Plan.OnMessage = nullptr;
        Plan.SetFile(nullptr);
    }
    TPlanAnzeige& anzeige() {
        if (!Anzeige) {
            Anzeige = std::make_unique<TPlanAnzeige>(Plan, FileName);
            // The host ends: the windows go while the application still runs.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { FreeWindows(); });
        }
        return *Anzeige;
    }
    void FreeWindows() {
        Anzeige.reset();
        Plan.SetFile(nullptr);
    }
} gLibrary;
}  // namespace

extern "C" {
const TVeltraPluginAbi VeltraPluginAbi = kVeltraPluginAbi;

VELTRA_EXPORT void KlassenPlanZeigen(const char16_t* aPlanDatei, const char16_t* aKlasse, bool aShow) {
    const QString planDatei = FromHostString(aPlanDatei);
    const QString klasse = FromHostString(aKlasse);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fputs("KlassenPlanZeigen: Die Anwendung hat keine Benutzeroberfläche.\n", stderr);
        return;
    }
    RunAction([&] { gLibrary.anzeige().KlassenPlanZeigen(planDatei, klasse, aShow); });
}

VELTRA_EXPORT int PluginCommand(int argc, char** argv) {
    try {
        return RunHoraviaCommand(argc, argv);
    } catch (...) {
        return 1;
    }
}
}

// libzareduvad.so: the conference plug-in. Its start-up fills the grade scale,
// reads the user's list separator and the host settings and registers the
// check-box draw command with its registry; the entries never let an
// exception reach the host.
#include "DrawCommandRegistry.h"
#include "HostSettings.h"
#include "KvUtils.h"
#include "PluginAbi.h"
#include "VersionInfo.h"
#include "ZareduvadCommand.h"
#include "Zareduvadform.h"
#include "Guards.h"
#include "myDrawCheckBox.h"

#include <QApplication>
#include <cstdio>

namespace {
struct TZareduvadLibrary {
    // The library's own file, taken once at load.
    QString FileName;
    // The start-up's flavour and the user's list separator as it was at load.
    TKvUtilsProfile Profile;
    // The host installation as it was at load.
    THostSettings Host;
    // The draw commands the conference's reports print with.
    TDrawCommandRegistry DrawCommands;
    TZareduvadLibrary() {
        Profile = InitKvUtils(TKvUtilsFlavor::Classic);
        Host = ReadHostSettings();
        FileName = ModuleFileName();
        RegisterMyDrawCheckBox(DrawCommands);
    }
} gLibrary;
}  // namespace

extern "C" {
const TVeltraPluginAbi VeltraPluginAbi = kVeltraPluginAbi;

VELTRA_EXPORT int PluginCommand(int argc, char** argv) {
    try {
        return RunZareduvadCommand(gLibrary.DrawCommands, argc, argv);
    } catch (...) {
        return 1;
    }
}
}

extern "C" {
VELTRA_EXPORT void ZareduvadDialog(const char16_t* aDBConnStr, const char16_t* aInternConnStr, const char16_t* aGroupDir,
                                   int32_t aSchulnr) {
    const QString db = FromHostString(aDBConnStr);
    const QString intern = FromHostString(aInternConnStr);
    const QString groupDir = FromHostString(aGroupDir);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fputs("ZareduvadDialog: Die Anwendung hat keine Benutzeroberfläche.\n", stderr);
        return;
    }
    // The window owns the conference and its data module: both go when the
    // window goes, also when an exception leaves the modal loop.
    RunAction([&] {
        TfrmZareduvad form(QApplication::activeWindow(), db, intern, groupDir, gLibrary.FileName, kZareduvadRegBasis,
                           aSchulnr, gLibrary.DrawCommands);
        form.exec();
    });
}
}

// libzareduvad.so: the conference plug-in. Its start-up fills the grade scale,
// reads the user's list separator and the host settings; the entries never let
// an exception reach the host.
#include "HostSettings.h"
#include "KvUtils.h"
#include "PluginAbi.h"
#include "VersionInfo.h"
#include "ZareduvadCommand.h"

namespace {
struct TZareduvadLibrary {
    // The library's own file, taken once at load.
    QString FileName;
    TZareduvadLibrary() {
        InitKvUtils(TKvUtilsFlavor::Classic);
        InitHostSettings();
        FileName = ModuleFileName();
    }
    ~TZareduvadLibrary() {
        FinalizeHostSettings();
        FinalizeKvUtils();
    }
} gLibrary;
}  // namespace

extern "C" {
VELTRA_EXPORT int PluginCommand(int argc, char** argv) {
    try {
        return RunZareduvadCommand(argc, argv);
    } catch (...) {
        return 1;
    }
}
}

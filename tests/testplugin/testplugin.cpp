// Test plug-in: records the arguments of each entry in the file named by
// $VELTRA_TESTPLUGIN_LOG (UTF-8, one line per call) and answers PluginCommand.
#include "FormatSettings.h"
#include "KvUtils.h"
#include "PluginAbi.h"
#include "VersionInfo.h"

#include <QFile>
#include <QTextStream>
#include <cstring>

namespace {
struct LibraryLifetime {
#ifdef TESTPLUGIN_TAVEX
    static constexpr TKvUtilsFlavor kFlavor = TKvUtilsFlavor::Tavex;
#else
    static constexpr TKvUtilsFlavor kFlavor = TKvUtilsFlavor::Classic;
#endif
    TKvUtilsProfile Profile = InitKvUtils(kFlavor);
} gLifetime;

void record(const QString& line) {
    const QString log = qEnvironmentVariable("VELTRA_TESTPLUGIN_LOG");
    if (log.isEmpty()) return;
    QFile f(log);
    if (!f.open(QIODevice::Append)) return;
    f.write(line.toUtf8() + '\n');
}
}  // namespace

extern "C" {
// The flavours that show how the host refuses a library of another interface
// change the record or leave it out; one calls a function no library has.
#if defined(TESTPLUGIN_ABI_VERSION_DELTA)
const TVeltraPluginAbi VeltraPluginAbi = {kVeltraPluginAbi.Version + TESTPLUGIN_ABI_VERSION_DELTA,
                                                         kVeltraPluginAbi.CommandInterfaceSize + TESTPLUGIN_ABI_SIZE_DELTA};
#elif !defined(TESTPLUGIN_NO_ABI)
const TVeltraPluginAbi VeltraPluginAbi = kVeltraPluginAbi;
#endif
#ifdef TESTPLUGIN_UNRESOLVED
void VeltraTestpluginGibtEsNicht();
VELTRA_EXPORT void Unaufgeloest() { VeltraTestpluginGibtEsNicht(); }
#endif

VELTRA_EXPORT void ZareduvadDialog(const char16_t* a, const char16_t* b, const char16_t* c, int32_t n) {
    record(QStringLiteral("ZareduvadDialog|%1|%2|%3|%4").arg(FromHostString(a), FromHostString(b), FromHostString(c)).arg(n));
}

VELTRA_EXPORT void KlassenPlanZeigen(const char16_t* a, const char16_t* b, bool show) {
    record(QStringLiteral("KlassenPlanZeigen|%1|%2|%3").arg(FromHostString(a), FromHostString(b)).arg(show));
}

VELTRA_EXPORT int PluginCommand(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "state")) {
        // What this library's start-up set up.
        const TKvUtilsProfile& p = gLifetime.Profile;
        record(QStringLiteral("state|%1|%2|%3|%4")
                   .arg(p.Flavor == TKvUtilsFlavor::Tavex ? QStringLiteral("tavex") : QStringLiteral("classic"),
                        p.BoolTexts.TrueTexts.join(QLatin1Char(',')), QString(p.ListSeparator),
                        ReadVersionRecord(ModuleFileName()).value(QStringLiteral("InternalName"))));
        return 0;
    }
    if (argc >= 2 && !std::strcmp(argv[1], "datei")) {
        // The file this library reports as its own.
        record(QStringLiteral("datei|") + ModuleFileName());
        return 0;
    }
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    record(QStringLiteral("PluginCommand|") + args.join(QLatin1Char('|')));
    return argc >= 2 && !std::strcmp(argv[1], "fail") ? 1 : 0;
}
}

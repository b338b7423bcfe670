#pragma once
// The binary interface between the host and the three plug-in libraries.
// Strings are zero-terminated UTF-16 (const char16_t*), owned by the caller:
// a library copies what it keeps on entry and never frees them. No exception
// leaves an entry.
//
// Every library also exports the record VeltraPluginAbi. The host reads it from
// the file before it loads the library and refuses a library whose record is
// missing or differs from its own: an entry with another signature would crash
// the host instead of failing with a message.
#include <cstdint>

#if defined(__GNUC__)
#define VELTRA_EXPORT __attribute__((visibility("default")))
#else
#define VELTRA_EXPORT
#endif

extern "C" {
// Conference plug-in (libzareduvad.so): one conference, modal.
VELTRA_EXPORT void ZareduvadDialog(const char16_t* aDBConnStr, const char16_t* aInternConnStr,
                                   const char16_t* aGroupDir, int32_t aSchulnr);
// Timetable plug-in (libhoravia.so): shows a class's plan; returns while the window stays open.
VELTRA_EXPORT void KlassenPlanZeigen(const char16_t* aPlanDatei, const char16_t* aKlasse, bool aShow);
// Exam-export plug-in (libtavex.so): the modal selection dialog.
VELTRA_EXPORT void ExportEQ10(const char16_t* aConnStr, const char16_t* aGroupDir, int32_t aSchulnr);
// Every library: its command-line jobs (argv[0] is the command name, e.g. "plan").
// Returns the exit code: 0 success, 1 failure (German message on stderr), 2 usage error.
VELTRA_EXPORT int PluginCommand(int argc, char** argv);
}

using ZareduvadDialogFn = void (*)(const char16_t*, const char16_t*, const char16_t*, int32_t);
using KlassenPlanZeigenFn = void (*)(const char16_t*, const char16_t*, bool);
using ExportEQ10Fn = void (*)(const char16_t*, const char16_t*, int32_t);
using PluginCommandFn = int (*)(int, char**);

// The entries the host may call, in one place: adding or removing one changes
// the size of this interface and with it the record.
struct TVeltraCommandInterface {
    ZareduvadDialogFn ZareduvadDialog;
    KlassenPlanZeigenFn KlassenPlanZeigen;
    ExportEQ10Fn ExportEQ10;
    PluginCommandFn PluginCommand;
};

// Raised whenever an entry changes its signature or meaning.
constexpr uint32_t kVeltraPluginAbiVersion = 1;

// Two numbers in the byte order of the machine; the record has no pointers, so
// it stands in the library file exactly as the library sees it.
struct TVeltraPluginAbi {
    uint32_t Version;               // kVeltraPluginAbiVersion of the library's build
    uint32_t CommandInterfaceSize;  // sizeof(TVeltraCommandInterface) of the library's build
};

constexpr TVeltraPluginAbi kVeltraPluginAbi{kVeltraPluginAbiVersion, uint32_t(sizeof(TVeltraCommandInterface))};

// Each library's entry file defines it:
//   extern "C" const TVeltraPluginAbi VeltraPluginAbi = kVeltraPluginAbi;
extern "C" {
VELTRA_EXPORT extern const TVeltraPluginAbi VeltraPluginAbi;
}

#ifdef __cplusplus
#include <QString>
// A library's copy of a host string.
inline QString FromHostString(const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); }
#endif

#pragma once
// Loads a plug-in library and calls its entries, passing strings as
// zero-terminated UTF-16 the way the plug-in interface declares.
//
// Before the system loader sees a library, the host reads it whole and checks
// it (see PluginTrust.h and PluginImage.h), then loads a private copy of what
// it checked with every symbol bound at once: a library damaged, planted,
// built for another machine or interface, or changed while it runs ends in a
// German message instead of a crash.
#include "PluginAbi.h"

#include <QString>
#include <QStringList>

// The folders the host looks in for its plug-ins, in order: VELTRA_PLUGIN_DIR
// alone when it is set (as given; the loader refuses a relative one); otherwise
// the host's own folder (a development build keeps them side by side) and then
// the folder an installation puts them in.
QStringList PluginDirectories();
// The installed plug-in folder as seen from the host's folder.
QString InstalledPluginDirectory();

class TPluginLoader {
public:
    // aDirectory empty: the first of PluginDirectories() that holds the library.
    explicit TPluginLoader(const QString& aLibraryFile, const QString& aDirectory = {});
    ~TPluginLoader();

    // Loads the library once per process; throws Exception with a German
    // message when it is missing, refused or cannot be loaded.
    void Load();
    // The address of an entry; throws when the library lacks it.
    void* Resolve(const char* aEntry);
    // Where the library is (or, when it is missing, was looked for first).
    QString FilePath() const { return FPath; }

    void CallZareduvadDialog(const QString& aDBConnStr, const QString& aInternConnStr, const QString& aGroupDir,
                             int32_t aSchulnr);
    void CallKlassenPlanZeigen(const QString& aPlanDatei, const QString& aKlasse, bool aShow);
    void CallExportEQ10(const QString& aConnStr, const QString& aGroupDir, int32_t aSchulnr);
    int CallPluginCommand(int argc, char** argv);

private:
    QString FPath;
    QStringList FSearched;  // the folders looked in, for the message of a missing library
    void* FHandle = nullptr;
};

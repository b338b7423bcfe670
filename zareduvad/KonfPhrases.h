#pragma once
// The school's phrase table for remarks: "Kuerzel=FloskelText" entries with a
// mark each (object slot 0 unchanged, 1 changed, 2 new). Reading and writing
// report a failure through the given function and go on; nothing is raised.
#include "FloskelExport.h"
#include "StringList.h"

#include <QStringList>
#include <functional>

class TADOConnection;

class TKonfPhrases {
public:
    TKonfPhrases(TADOConnection& aConnection, int aSchulnr, std::function<void(const QString&)> aMessage);

    TStringList& List() { return FList; }
    // Fresh from the database, every entry unchanged.
    void Load();
    // The entries as phrases, each split at the end of its key as the key column
    // held it (a key may hold "=" too); entries changed since Load() at the first "=".
    QList<TFloskel> Phrases() const { return FloskelnAusListe(FList, FKeys); }
    // Writes the changed and new entries and deletes those no longer in the list
    // (a renamed one is stored under its new key); a failing entry is reported and the rest go on.
    void Store();

private:
    TADOConnection& FConnection;
    int FSchulnr;
    std::function<void(const QString&)> FMessage;
    TStringList FList;
    QStringList FKeys;  // the key column of each entry as loaded
    // The keys the table holds as far as this conference knows: what leaves the list is deleted.
    QStringList FLoadedKeys;
};

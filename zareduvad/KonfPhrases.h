#pragma once
// The school's phrase table for remarks: "Kuerzel=FloskelText" entries with a
// mark each (object slot 0 unchanged, 1 changed, 2 new). Reading and writing
// report a failure through the given function and go on; nothing is raised.
#include "StringList.h"

#include <functional>

class TADOConnection;

class TKonfPhrases {
public:
    TKonfPhrases(TADOConnection& aConnection, int aSchulnr, std::function<void(const QString&)> aMessage);

    TStringList& List() { return FList; }
    // Fresh from the database, every entry unchanged.
    void Load();
    // Writes the changed and new entries and deletes those no longer in the list;
    // a failing entry is reported and the rest go on.
    void Store();

private:
    TADOConnection& FConnection;
    int FSchulnr;
    std::function<void(const QString&)> FMessage;
    TStringList FList;
    // The keys the table held when read (or last stored): what leaves the list is deleted.
    QStringList FLoadedKeys;
};

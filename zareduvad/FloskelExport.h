#pragma once
// The two files the phrase table is written to: the phrase file (one
// "#key=text" per line) and the ";"-separated table for spreadsheets. The
// phrase editor and `veltra conference phrases` both write through here.
#include "StringList.h"

#include <QList>
#include <QString>

struct TFloskel {
    QString Kuerzel;
    QString Text;
};

// "#key=text"; a key without its leading "#" gets one, an empty key stays empty.
QString FloskelEintrag(const TFloskel& aFloskel);
// The phrases of a "key=text" list, in its order. An entry is split after the
// first "=", or, where aKeys holds the entry's key (aKeys[i] for entry i, as the
// key column held it) and the entry begins with that key and "=", after the key:
// so a key that holds "=" stays whole.
QList<TFloskel> FloskelnAusListe(const TStringList& aListe, const QStringList& aKeys = {});

// Windows-1252 with CR LF, written beside the target and renamed into place;
// a failure raises EInOutError naming the file and leaves an existing file as it was.
void SaveFloskelnAlsText(const QList<TFloskel>& aFloskeln, const QString& aFileName);
// The table as the editor shows it: the title row "Schlüssel";"Text", then
// one row per phrase with the key as shown; ";" separates, '"' quotes a field
// holding a blank, control character, ";" or '"'. Same encoding and failure as above.
void SaveFloskelnAlsCsv(const QList<TFloskel>& aFloskeln, const QString& aFileName);

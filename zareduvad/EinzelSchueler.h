#pragma once
// The data of the single-pupil window, without widgets: the results of the
// pupil's current section (page 1, editable), and the overviews of all its
// lower- and upper-secondary sections (pages 2 and 3), and the export names
// (page 1 is edited through TSchuelerAbschnittModel). The window shows and edits them; `veltra
// conference pupil` writes them.
#include "KonfTable.h"

#include <QStringList>
#include <functional>

class TADOConnection;

enum class TSchuelerSeite { Abschnitt = 0, SekI = 1, SekII = 2 };

class TEinzelSchueler {
public:
    TEinzelSchueler(TADOConnection& aConnection, int aSchulnr);

    // Messages of failing statements (text, line break, statement); the work goes on.
    std::function<void(const QString&)> OnMessage;
    // The simple message boxes of the value check.
    std::function<void(const QString&)> OnInfo;

    int SchuelerId() const { return FSchuelerId; }
    // A new pupil: both overviews are read again when next asked for.
    void SetSchuelerId(int aId);
    int AbschnittId() const { return FAbschnittId; }
    // A new section record: page 1 is read again.
    void SetAbschnittId(int aId);
    QString SchuelerName() const { return FName; }
    void SetSchuelerName(const QString& aName) { FName = aName; }
    // The conference's grade list ("1=sehr gut", …), the pick list of column 3.
    void SetNotenPickList(const QStringList& aList) { FNoten = aList; }
    const QStringList& NotenPickList() const { return FNoten; }

    // Page 1: row 0 the titles; per result its subject, teacher, course kind,
    // grade ("!" for a warning), hours and unexcused hours, the result's key as
    // the tag of column 0.
    TKonfTable& Abschnitt() { return FAbschnitt; }
    const TKonfTable& Abschnitt() const { return FAbschnitt; }
    void LoadLeistungen();
    // Pages 2 and 3, read on first use per pupil: subjects by sections, each
    // grade cell "Kursart CR LF grade" (points in Sek II), tag 1 for a deficit.
    const TKonfTable& Uebersicht(TSchuelerSeite aSeite);
    bool UebersichtGeladen(TSchuelerSeite aSeite) const;
    // The table of a page, overviews loaded when needed.
    const TKonfTable& Seite(TSchuelerSeite aSeite);

    // The proposed name of a page's CSV export.
    QString ExportFileName(TSchuelerSeite aSeite) const;

private:
    void loadUebersicht(TSchuelerSeite aSeite);

    TADOConnection& FConnection;
    int FSchulnr;
    int FSchuelerId = 0;
    int FAbschnittId = 0;
    QString FName;
    QStringList FNoten;
    TKonfTable FAbschnitt, FSekI, FSekII;
    bool FSekIGeladen = false, FSekIIGeladen = false;
};

// A page as the window's CSV export writes it (fixed row and column included).
void SaveSeiteToCsv(const TKonfTable& aTable, const QString& aFileName);

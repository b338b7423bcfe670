#pragma once
// The conference's database components: both connections, every query with its
// master link and look-up fields. One instance per conference; the windows and
// the command reach it through the conference object that owns it.
#include "Database.h"

#include <QObject>

class TdmKonf : public QObject {
    Q_OBJECT
public:
    explicit TdmKonf(QObject* parent = nullptr);
    ~TdmKonf() override;

    TADOConnection conVeltra;
    TADOConnection conIntern;

    TADOQuery qrySchueler;
    TADOQuery qryLernabschnitt;  // master qrySchueler, parameter Id
    TADOQuery qryLeistungen;     // master qryLernabschnitt, parameter Id
    TADOQuery qryFaecher;
    TADOQuery qryKlassen;
    TADOQuery qryEigeneschule;
    TADOQuery qryAUE;  // master qryLernabschnitt, parameter ID
    TADOQuery qryKurse;
    TADOQuery qrySchuelerZuweisungen;
    TADOQuery qryJahrgaenge;
    TADOQuery qryPrueford_Optionen;  // on conIntern
    TADOQuery qrySchlfb;
    // Used by the single-pupil window.
    TADOQuery qrySchuelerFaecher;
    TADOQuery qryHeader;
    TADOQuery qryFachleistungen;

    // The component name a failure message starts with.
    static QString NameOf(const TADOQuery& query);
};

/*
 * Connects the conference's database components to each other. Every query except one runs on
 * conVeltra, and qryPrueford_Optionen runs on conIntern. Each query gets the object name that
 * NameOf later returns for failure messages. The section, results and AUE queries hang off the
 * pupil query as master-detail chains, and the results query gains two subject codes looked up in
 * the subjects query. Teardown closes the detail queries before their masters, then both
 * connections.
 */
#include "dmZareduvad.h"

TdmKonf::TdmKonf(QObject* parent) : QObject(parent) {
    // Fourteen queries share the main connection; the options query is left out of this list and
    // is set on conIntern on the next line.
    for (TADOQuery* q : {&qrySchueler, &qryLernabschnitt, &qryLeistungen, &qryFaecher, &qryKlassen, &qryEigeneschule,
                         &qryAUE, &qryKurse, &qrySchuelerZuweisungen, &qryJahrgaenge, &qrySchlfb, &qrySchuelerFaecher,
                         &qryHeader, &qryFachleistungen})
        q->SetConnection(&conVeltra);
    qryPrueford_Optionen.SetConnection(&conIntern);
    // The names are set here because NameOf reads them back to start a failure message.
    qrySchueler.setObjectName(QStringLiteral("qrySchueler"));
    qryLernabschnitt.setObjectName(QStringLiteral("qryLernabschnitt"));
    qryLeistungen.setObjectName(QStringLiteral("qryLeistungen"));
    qryFaecher.setObjectName(QStringLiteral("qryFaecher"));
    qryKlassen.setObjectName(QStringLiteral("qryKlassen"));
    qryEigeneschule.setObjectName(QStringLiteral("qryEigeneschule"));
    qryAUE.setObjectName(QStringLiteral("qryAUE"));
    qryKurse.setObjectName(QStringLiteral("qryKurse"));
    qrySchuelerZuweisungen.setObjectName(QStringLiteral("qrySchuelerZuweisungen"));
    qryJahrgaenge.setObjectName(QStringLiteral("qryJahrgaenge"));
    qryPrueford_Optionen.setObjectName(QStringLiteral("qryPrueford_Optionen"));
    qrySchlfb.setObjectName(QStringLiteral("qrySchlfb"));
    qrySchuelerFaecher.setObjectName(QStringLiteral("qrySchuelerFaecher"));
    qryHeader.setObjectName(QStringLiteral("qryHeader"));
    qryFachleistungen.setObjectName(QStringLiteral("qryFachleistungen"));

    // The master links: a detail re-opens whenever its master moves.
    qryLernabschnitt.SetMasterSource(&qrySchueler);
    qryLeistungen.SetMasterSource(&qryLernabschnitt);
    qryAUE.SetMasterSource(&qryLernabschnitt);
    // Both look-ups take the results row's Fach_ID, find the subjects row with that ID and show
    // its FachKrz or StatistikKrz under the names Fachkrz and StatFachkrz.
    qryLeistungen.AddLookupField(QStringLiteral("Fachkrz"), &qryFaecher, QStringLiteral("Fach_ID"), QStringLiteral("ID"),
                                 QStringLiteral("FachKrz"));
    qryLeistungen.AddLookupField(QStringLiteral("StatFachkrz"), &qryFaecher, QStringLiteral("Fach_ID"),
                                 QStringLiteral("ID"), QStringLiteral("StatistikKrz"));
}

TdmKonf::~TdmKonf() {
    // Details first, so no master move re-opens them on the way out.
    for (TADOQuery* q : {&qryAUE, &qryLeistungen, &qryLernabschnitt, &qrySchueler})
        q->Close();
    conIntern.Close();
    conVeltra.Close();
}

QString TdmKonf::NameOf(const TADOQuery& query) { return query.objectName(); }

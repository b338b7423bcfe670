/*
 * Builds the SQL text of the conference's queries. Each method puts the school number into the
 * text. The list variants write key lists as comma-separated numbers into an IN clause, while the
 * single variants leave a named parameter for the caller to bind. Most list variants add an ORDER
 * BY on the grouping key, so a caller can walk the rows pupil by pupil or section by section.
 */
#include "KonfStatements.h"

#include <QStringList>

namespace {
// "1,2,3" for an IN list; the keys come from the database as integers.
QString idList(const QList<int>& ids) {
    // For example, {3, 17, 42} gives "3,17,42". Every method below checks for an empty list first
    // and uses the parameter form instead, so this only sees non-empty lists.
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids) parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}
}  // namespace

QString TKonfStatements::EigeneSchule() const {
    // The school's own record, chosen by FSchulnr.
    return QStringLiteral("Select * from EigeneSchule WHERE SchulnrEigner=%1").arg(FSchulnr);
}

// Only visible classes (Sichtbar '+'), ordered by class name.
QString TKonfStatements::Klassen() const {
    return QStringLiteral("SELECT klasse, KlassenlehrerKrz, StvKlassenlehrerKrz, Jahrgang_ID from "
                          "Versetzung where Sichtbar='+' AND SchulnrEigner=%1 order by Klasse")
        .arg(FSchulnr);
}

QString TKonfStatements::Jahrgaenge() const {
    return QStringLiteral("Select * from EigeneSchule_Jahrgaenge WHERE SchulnrEigner=%1").arg(FSchulnr);
}

QString TKonfStatements::Faecher() const {
    return QStringLiteral("Select * from EigeneSchule_Faecher WHERE SchulnrEigner=%1 and Sichtbar='+'").arg(FSchulnr);
}

QString TKonfStatements::Kurse() const {
    return QStringLiteral("SELECT ID,KurzBez,Zeugnisbez FROM Kurse WHERE SchulnrEigner=%1").arg(FSchulnr);
}

QString TKonfStatements::Kursarten() const {
    return QStringLiteral("SELECT * FROM EigeneSchule_Kursart WHERE SchulnrEigner=%1 ORDER BY Kursart").arg(FSchulnr);
}

QString TKonfStatements::PruefOrdOptionen() const {
    // :SF is compared with LIKE, so the bound value may contain SQL wildcards. Rows come ordered
    // by grade levels, then by their order field.
    return QStringLiteral("SELECT * FROM PruefOrd_Optionen WHERE OP_Schulformen LIKE :SF\nORDER BY OP_Jahrgaenge, OP_Reihenfolge");
}

QString TKonfStatements::Schueler() const {
    // Pupils with status 2 or 6 in the class bound to :Klasse who are not deleted and whose
    // current year and section equal the school's. Ordered by name, then first name.
    return QStringLiteral(
               "SELECT S.Name, S.Vorname, S.Geschlecht, S.Id, S.Status, S.Klasse, S.AktSchuljahr, S.Geloescht, "
               "S.AktAbschnitt, E.Schuljahr, E.SchuljahrAbschnitt FROM Schueler S, EigeneSchule E WHERE S.Status in "
               "(2,6) AND S.Klasse=:Klasse AND S.AktSchuljahr=E.Schuljahr AND S.Geloescht <> '+' AND "
               "E.SchulnrEigner=S.SchulnrEigner AND S.AktAbschnitt=E.SchuljahrAbschnitt AND S.SchulnrEigner=%1 Order "
               "by S.Klasse,S.Name,S.Vorname")
        .arg(FSchulnr);
}

QString TKonfStatements::Lernabschnitte(int aJahr, int aAbschnitt, const QList<int>& aPupils) const {
    // An empty list gives the single-pupil form with :Id; otherwise the ids go in as numbers.
    const QString pupils = aPupils.isEmpty() ? QStringLiteral("Schueler_ID=:Id") : QStringLiteral("Schueler_ID IN (%1)").arg(idList(aPupils));
    // Only graded section records (SemesterWertung '+') of the given year and section are
    // selected. The ORDER BY is added only for the list form, so one pupil's rows come without a
    // set order.
    return QStringLiteral("Select * from SchuelerLernabschnittsdaten where %1 AND SemesterWertung='+' "
                          "AND Jahr=%2 and Abschnitt=%3 AND SchulnrEigner=%4")
               .arg(pupils)
               .arg(aJahr)
               .arg(aAbschnitt)
               .arg(FSchulnr) +
           (aPupils.isEmpty() ? QString() : QStringLiteral(" ORDER BY Schueler_ID, ID"));
}

// Each arg fills the lowest remaining placeholder: %1 the section filter, %2 the school, and %3
// and %4 the options and the order, given together in the last call.
QString TKonfStatements::Leistungen(bool aOhneAbgFaecher, bool aAufsZeugnis, const QList<int>& aSections) const {
    QString options;
    // OhneAbgFaecher drops results whose Hochrechnung is not 0; AufsZeugnis keeps only results
    // marked '+' for the report.
    if (aOhneAbgFaecher) options += QStringLiteral(" AND Hochrechnung = 0");
    if (aAufsZeugnis) options += QStringLiteral(" AND AufZeugnis = '+'");
    // ID after Sortierung: equal positions come in the order the records were made.
    return QStringLiteral("SELECT * FROM SchuelerLeistungsdaten WHERE %1 AND SchulnrEigner=%2%3 ORDER BY %4")
        .arg(aSections.isEmpty() ? QStringLiteral("Abschnitt_Id=:Id") : QStringLiteral("Abschnitt_Id IN (%1)").arg(idList(aSections)))
        .arg(FSchulnr)
        .arg(options, aSections.isEmpty() ? QStringLiteral("Sortierung") : QStringLiteral("Abschnitt_Id, Sortierung, ID"));
}

QString TKonfStatements::FachBemerkungen(const QList<int>& aSections) const {
    if (aSections.isEmpty())
        return QStringLiteral("SELECT * FROM  SchuelerLD_PSFachBem Where Abschnitt_Id=:ID AND SchulnrEigner=%1").arg(FSchulnr);
    return QStringLiteral("SELECT * FROM SchuelerLD_PSFachBem WHERE Abschnitt_Id IN (%1) AND SchulnrEigner=%2 "
                          "ORDER BY Abschnitt_Id, ID")
        .arg(idList(aSections))
        .arg(FSchulnr);
}

// The single form returns every column. The list form returns only section, subject and course
// level, with no order.
QString TKonfStatements::Zuweisungen(const QList<int>& aSections) const {
    if (aSections.isEmpty())
        return QStringLiteral("SELECT * FROM SchuelerZuweisungen WHERE SchulnrEigner=%1 AND Abschnitt_ID=:Abschnitt_ID").arg(FSchulnr);
    return QStringLiteral("SELECT Abschnitt_ID, Fach_ID, Kursart FROM SchuelerZuweisungen WHERE Abschnitt_ID IN "
                          "(%1) AND SchulnrEigner=%2")
        .arg(idList(aSections))
        .arg(FSchulnr);
}

// The single form gives the distinct repeated grade levels of one pupil. The list form adds
// Schueler_ID and sorts by pupil and grade level, so the rows can be grouped per pupil.
QString TKonfStatements::Wiederholungen(const QList<int>& aPupils) const {
    if (aPupils.isEmpty())
        return QStringLiteral("SELECT DISTINCT Wiederholung, SemesterWertung, ASDJahrgang FROM "
                              "SchuelerLernabschnittsdaten WHERE Schueler_ID=:ID AND Wiederholung='+' AND "
                              "SemesterWertung='+' AND SchulnrEigner=%1")
            .arg(FSchulnr);
    return QStringLiteral("SELECT DISTINCT Schueler_ID, ASDJahrgang FROM SchuelerLernabschnittsdaten WHERE "
                          "Schueler_ID IN (%1) AND Wiederholung='+' AND SemesterWertung='+' AND SchulnrEigner=%2 "
                          "ORDER BY Schueler_ID, ASDJahrgang")
        .arg(idList(aPupils))
        .arg(FSchulnr);
}

#pragma once
// Every statement the conference loads with, in one place. The school's number
// and the result options are part of the text; values the user chose go in as
// parameters (":Klasse", ":Id") and lists of keys read from the database as
// written-out numbers.
#include <QList>
#include <QString>

class TKonfStatements {
public:
    explicit TKonfStatements(int aSchulnr) : FSchulnr(aSchulnr) {}

    QString EigeneSchule() const;
    QString Klassen() const;
    QString Jahrgaenge() const;
    QString Faecher() const;
    QString Kurse() const;
    QString Kursarten() const;
    QString PruefOrdOptionen() const;  // :SF
    // The pupils of a class (:Klasse) in the school's current section.
    QString Schueler() const;
    // The graded section records of a section: of one pupil (:Id), or of the
    // pupils listed, ordered by pupil and record.
    QString Lernabschnitte(int aJahr, int aAbschnitt, const QList<int>& aPupils = {}) const;
    // The results of one section (:Id) in their order, or of the sections listed,
    // by section; without completed subjects and only those for the report when asked.
    QString Leistungen(bool aOhneAbgFaecher, bool aAufsZeugnis, const QList<int>& aSections = {}) const;
    // The remark record of one section (:ID), or the remark records of the sections listed.
    QString FachBemerkungen(const QList<int>& aSections = {}) const;
    // The course levels of one section (:Abschnitt_ID), or those of the sections listed.
    QString Zuweisungen(const QList<int>& aSections = {}) const;
    // The repeated grades of one pupil (:ID), or those of the pupils listed.
    QString Wiederholungen(const QList<int>& aPupils = {}) const;

private:
    int FSchulnr;
};

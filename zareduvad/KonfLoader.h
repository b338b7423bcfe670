#pragma once
// Loading the conference: the start (connections, school record, class and
// year lists), the queries of a class and section, the pupils with their
// section records, results, remarks and repeated grades, and the table built
// from them. Every statement comes from TKonfStatements; what is read goes into
// the conference's state, the table through its model.
#include "KonfStatements.h"

#include <QString>
#include <QStringList>

class TADOQuery;
class TKonferenz;

// The pupil of a grid row: its key, the key of its section record (the
// section query moves to that pupil) and its name as column 0 shows it,
// without the number in front when pupils are numbered.
struct TKonfSchuelerInfo {
    int SchuelerID = 0;
    int AbschnittID = 0;
    QString Name;
};

class TKonfLoader {
public:
    explicit TKonfLoader(TKonferenz& aKonf, int aSchulnr) : FKonf(aKonf), FStatements(aSchulnr) {}
    TKonfLoader(const TKonfLoader&) = delete;
    TKonfLoader& operator=(const TKonfLoader&) = delete;

    // Start: connections, queries, school record and settings, class and year lists.
    // Connection failures are raised; a failing query is reported and stays closed.
    void InitZareduvad();
    void PrepareQueries(const QString& aKlasse, int aJahr, int aAbschnitt);
    // Loads a class for a section into the table. False when the class has no
    // pupils: the message was given and the table keeps its previous content.
    bool LoadKlasse(const QString& aKlasse, int aJahr, int aAbschnitt);
    // Rebuilds the table from the pupils of the last load.
    void FillGrid();
    // The result query's statement for the current options, re-opened.
    void ApplyResultOptions();
    // The pupil of a grid row, its section record read by the section query.
    TKonfSchuelerInfo GetSchuelerInfo(int aRow);
    // The leaving-qualification choices of the pupil in a row; empty when the
    // pupil's section names no exam regulation or the filter fails.
    QStringList BuildAbschlussPickList(int aRow);

private:
    // Opens a query; a failure is reported and the query stays closed.
    bool openQuery(TADOQuery& q);
    // The results statement for the current options: of one section (:Id) or of those listed.
    QString leistungenSQL(const QList<int>& aSections = {}) const;
    bool isReligion(const QString& aStatFachkrz) const;
    void readPupils();
    void closeDetails();
    // The section query, opened on the pupil query's current row when closed.
    bool openSectionQuery();

    TKonferenz& FKonf;
    TKonfStatements FStatements;
};

#pragma once
// Writing the conference back: what a cell changed since the load, the save of
// the whole table in one transaction (each value only over the value that was
// loaded), also of a part of it (the single-pupil window's hand-back). It reads the
// conference's state and, after a commit, makes the written values the loaded ones.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class TKonferenz;

// What one save did. Nothing is written when Refusal or Aborted is set.
struct TKonfSaveResult {
    // The save was not begun: "Es können nur Leistungsdaten des aktuellen Abschnittes gesichert werden!"
    QString Refusal;
    // The transaction failed as a whole and was rolled back: "Es wurde nichts gespeichert: <Grund>".
    QString Aborted;
    int Schueler = 0;     // pupils of whom something was written
    int Aenderungen = 0;  // values written
    // Values someone else changed since the load: not written, one sentence each.
    QStringList Konflikte;
    // Pupils whose values the database refused (a trigger, a constraint): one text each.
    QStringList Fehler;

    // Everything that was asked for is in the database.
    bool Complete() const { return Refusal.isEmpty() && Aborted.isEmpty() && Konflikte.isEmpty() && Fehler.isEmpty(); }
    // "Gespeichert: 23 Schüler, 41 Änderungen"
    QString Summary() const;
    // Every text to show, in order: the refusal or the abort, else the conflicts and failures.
    QStringList Messages() const;
};

// A save of a part of the table: cells of one row, and the absences of single
// results, which the table does not show (the pupil window's hand-back).
struct TKonfSaveScope {
    int Row = 0;
    QSet<int> Cols;
    struct THours {
        int ResultId = 0;
        QString Fach;  // the subject's abbreviation, for the conflict sentence
        QString LoadedTotal, LoadedUnexcused;
        QString Total, Unexcused;
    };
    QVector<THours> Hours;
};

class TKonfSaver {
public:
    explicit TKonfSaver(TKonferenz& aKonf) : FKonf(aKonf) {}
    TKonfSaver(const TKonfSaver&) = delete;
    TKonfSaver& operator=(const TKonfSaver&) = delete;

    // Writes back what was changed since the load, in one transaction. Each value
    // is written only over the value that was loaded; what someone else changed
    // meanwhile is left and reported. After a commit the written values count as
    // loaded. Database failures are reported in the result, never raised.
    // With a scope, only what it names is written, in the same way.
    TKonfSaveResult SaveLeistungsdaten(const TKonfSaveScope* aScope = nullptr);
    // Whether a cell's text differs from what was loaded (and would be saved).
    bool CellChanged(int aCol, int aRow) const;

private:
    TKonferenz& FKonf;
};

#pragma once
// Writing the conference back: what a cell changed since the load, the save of
// the whole table in one transaction (each value only over the value that was
// loaded) and the single-pupil window's write-back of one result. It reads the
// conference's state and, after a commit, makes the written values the loaded ones.
#include <QString>
#include <QStringList>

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

class TKonfSaver {
public:
    explicit TKonfSaver(TKonferenz& aKonf) : FKonf(aKonf) {}
    TKonfSaver(const TKonfSaver&) = delete;
    TKonfSaver& operator=(const TKonfSaver&) = delete;

    // Writes back what was changed since the load, in one transaction. Each value
    // is written only over the value that was loaded; what someone else changed
    // meanwhile is left and reported. After a commit the written values count as
    // loaded. Database failures are reported in the result, never raised.
    TKonfSaveResult SaveLeistungsdaten();
    // Whether a cell's text differs from what was loaded (and would be saved).
    bool CellChanged(int aCol, int aRow) const;
    // The single-pupil window's write-back of one result.
    void Fachaktualisieren(int aZeile, int aFachId, const QString& aNote, const QString& aFehl, const QString& aUFehl);

private:
    TKonferenz& FKonf;
};

#pragma once
// The conference of one class in one school-year section, without widgets: the
// start (school record, class and section lists, settings), the loading of a
// class into the conference table and the per-class settings. The conference
// window shows the table and adds editing; `veltra conference` runs the same code.
#include "KonfColumns.h"
#include "KonfModel.h"
#include "KonfPhrases.h"
#include "KonfStatements.h"
#include "KonfSettings.h"
#include "KonfTable.h"
#include "StringList.h"
#include "dmZareduvad.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

enum class TKonfProgress { Laden, Speichern };

// A remark text of one grid row as stored (possibly RTF), with its changed flag.
struct TKonfRemark {
    QString Text;
    bool Changed = false;
};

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

// The length of a text column of the host database as its schema defines it
// (0 for columns without a limit), for the columns the conference writes.
int KonfColumnLength(const QString& aTable, const QString& aColumn);

class TKonferenz {
public:
    TKonferenz(const QString& aDBConnStr, const QString& aInternConnStr, const QString& aGroupDir, int aSchulnr,
               const QString& aRegPath = kZareduvadRegBasis);
    ~TKonferenz();
    TKonferenz(const TKonferenz&) = delete;
    TKonferenz& operator=(const TKonferenz&) = delete;

    // Error messages the window shows in a box and the command prints (a query
    // that failed to open, a pupil whose results could not be saved); the work goes on.
    std::function<void(const QString&)> OnMessage;
    // The simple message boxes of the value checks.
    std::function<void(const QString&)> OnInfo;
    // Progress of a load or a save: started with its maximum and class, stepped, ended.
    std::function<void(int max, const QString& klasse, TKonfProgress kind)> OnProgressStart;
    std::function<void()> OnProgressStep;
    std::function<void()> OnProgressEnd;

    TdmKonf& dm() { return *FDm; }

    // Start: connections, queries, school record and settings, class and year lists.
    // Connection failures are raised; a failing query is reported and stays closed.
    void InitZareduvad();
    // The user's settings (stop at the first missing value); FKlasse follows
    // "LetzteKlasse" or the first class of the list.
    void LoadSettings();
    void SaveSettings();
    void PrepareQueries(const QString& aKlasse, int aJahr, int aAbschnitt);

    // Loads a class for a section into the table. False when the class has no
    // pupils: the message was given and the table keeps its previous content.
    bool LoadKlasse(const QString& aKlasse, int aJahr, int aAbschnitt);
    // Rebuilds the table from the pupils of the last load.
    void FillGrid();
    // Rewrites column 0 (number, name, repeat note) of every row.
    void RefreshNames();

    int GridZeile(int aSchuelerID) const;
    // The pupil of a grid row: its key, the key of its section record (the
    // section query moves to that pupil) and its name as column 0 shows it,
    // without the number in front when pupils are numbered.
    struct TSchuelerInfo {
        int SchuelerID = 0;
        int AbschnittID = 0;
        QString Name;
    };
    TSchuelerInfo GetSchuelerInfo(int aRow);
    // " (Wh.: 05,06)": the grades the pupil of a row repeated; empty when none.
    QString RepeatNote(int aRow) const;
    QString LoadFaecherliste(const QString& aKlasse) const;
    void SaveFaecherListe(const QString& aKlasse, const QString& aFaecherListe) const;
    // Per-class settings of the shown class (PUNKTESTATTNOTEN).
    void SaveKlassenSettings() const;
    // The leaving-qualification choices of the pupil in a row; empty when the
    // pupil's section names no exam regulation or the filter fails.
    QStringList BuildAbschlussPickList(int aRow);

    // --- entry ---
    // The fixed pick lists: conduct marks, promotion markers, course levels.
    static const QStringList& Kopfnoten();
    static const QStringList& Versetzungen();
    static const QStringList& Kurszuweisungen();
    // The grade list of the current display (BuildNotenListe).
    const QStringList& Noten() const { return FNoten; }
    void BuildNotenListe();
    // The leaving qualifications of the row last built (BuildAbschlussPickList).
    const QStringList& Abschluesse() const { return FAbschluesse; }

    // Checks a value for a cell; refused values are told through OnInfo when aMessages.
    bool CheckCellValue(const QString& aValue, int aCol, int aRow, bool aMessages) const;
    // Whether the cell holds the grade of a completed subject; aText receives the
    // cell's own text ("*" and the stored grade, in the current display).
    bool IstAbgeschlossen(int aCol, int aRow, QString* aText = nullptr) const;
    // Edit start of a cell: false when the cell takes no entry (a course column
    // without course levels, a subject cell without a result). Marks the table modified.
    bool EditStart(int aCol, int aRow);
    // Whether a cell takes typed text at all.
    bool CellEditable(int aCol, int aRow) const;
    // A cell's new text as typed; returns the text the cell keeps (a completed
    // subject's grade is restored, with its message).
    QString TextChanged(int aCol, int aRow, const QString& aText);
    // "Mahnung setzen/löschen": toggles the leading "!" of a grade cell; false
    // when the cell cannot carry the mark.
    bool ToggleMahnung(int aCol, int aRow);
    // Whether the learning-area entries are part of the table.
    bool LernbereicheShown() const;
    // The last column that carries grades to save or warn.
    int LastGradeCol() const;
    // Whether a column holds grades (the second column of a subject entry).
    bool IsGradeColumn(int aCol) const { return FColumns.IsGrade(aCol); }

    // --- saving ---
    // Writes back what was changed since the load, in one transaction. Each value
    // is written only over the value that was loaded; what someone else changed
    // meanwhile is left and reported. After a commit the written values count as
    // loaded. Database failures are reported in the result, never raised.
    TKonfSaveResult SaveLeistungsdaten();
    // Whether a cell's text differs from what was loaded (and would be saved).
    bool CellChanged(int aCol, int aRow) const;
    // The grade list that a column takes: learning-area grades are grades in every display.
    const QStringList& NotenFor(int aCol) const;
    // Whether a column holds one of the learning-area grades (LB-GW, LB-NW).
    bool IsLernbereichColumn(int aCol) const;
    // A remark of a row (column BemCol, AUECol or ASVCol) as the remark editor
    // hands it back: the list entry and the cell take the text, the entry is marked
    // changed. False for another column or row.
    bool SetRemark(int aCol, int aRow, const QString& aText);
    QVector<TKonfRemark>* RemarkList(int aCol);

    // The single-pupil window's write-back of one result.
    void Fachaktualisieren(int aZeile, int aFachId, const QString& aNote, const QString& aFehl, const QString& aUFehl);
    // The school's phrase table: "Kuerzel=FloskelText", object slot 0 unchanged, 1 changed, 2 new.
    TStringList& Floskeln() { return FPhrases.List(); }
    void LoadFloskeln() { FPhrases.Load(); }
    // Writes the changed and new entries; a failing entry is reported and the rest go on.
    void StoreFloskeln() { FPhrases.Store(); }

    // Overrides of a command run: the class's PUNKTESTATTNOTEN and subject filter.
    std::optional<bool> PunkteOverride;
    std::optional<QString> FaecherOverride;

    TKonfSettings Settings;
    bool PunkteStattNoten = false;

    // The table of the last load, and the model every view and writer reads it through.
    const TKonfTable& Table() const { return FModel.Table(); }
    TKonfModel& Model() { return FModel; }
    const TKonfModel& Model() const { return FModel; }
    const QStringList& Faecher() const { return FFaecher; }
    int FaecherZahl() const { return int(FFaecher.size()); }
    // Which column holds what, for the table of the last load.
    const TKonfColumns& Columns() const { return FColumns; }
    int VersCol() const { return FColumns.Vers(); }
    int AbschlCol() const { return FColumns.Abschluss(); }
    int BemCol() const { return FColumns.Bem(); }
    int AUECol() const { return FColumns.AUE(); }
    int ASVCol() const { return FColumns.ASV(); }
    QVector<TKonfRemark>& Bemerkungen() { return FBemerkungen; }
    QVector<TKonfRemark>& AUE() { return FAUE; }
    QVector<TKonfRemark>& ASV() { return FASV; }

    QString Klasse() const { return FKlasse; }
    void SetKlasse(const QString& aKlasse) { FKlasse = aKlasse; }
    int Schulnr() const { return FSchulnr; }
    QString Schulform() const { return FSchulform; }
    bool IstASchule() const { return FIstASchule; }
    int AktJahr() const { return FAktJahr; }
    int AktAbschnitt() const { return FAktAbschnitt; }
    int AnzahlAbschnitte() const { return FAnzahlAbschnitte; }
    int Jahr() const { return FJahr; }
    int Abschnitt() const { return FAbschnitt; }
    QString ASDJahrg() const { return FASDJahrg; }
    QString RegBasis() const { return FRegBasis; }
    // The host and the internal database the conference reads.
    QStringList ConnectionStrings() const { return {FDBConn, FInternConn}; }
    QString GroupDir() const { return FGroupDir; }
    const QStringList& Klassen() const { return FKlassen; }
    const QStringList& Schuljahre() const { return FSchuljahre; }
    QString Caption() const { return FCaption; }
    QString KlassenlehrerLabel() const { return FKlassenlehrerLabel; }
    const QStringList& Kursarten() const { return FKursarten; }
    const QStringList& Fachfarben() const { return FFachfarben; }
    bool Modified() const { return FModified; }
    void SetModified(bool aModified) { FModified = aModified; }


    // Switches the grade cells between grades and points; leading marks stay,
    // the learning-area grades are stored grades and stay as they are.
    void SetPunkteStattNoten(bool aValue);
    // A grade cell's text in the other display (points when aToPoints): leading
    // "!" and "*" marks stay; a text off the scale stays as typed rather than vanish.
    static QString ConvertGradeCell(const QString& aCell, bool aToPoints);
    // The result query's statement for the current options, re-opened.
    void ApplyResultOptions();
    // Fachgruppe_ID of a visible subject, -1 when there is none of that abbreviation.
    int FachgruppeOf(const QString& aFachkrz) const;
    // The full name of a subject or of a column of chosen courses; empty when unknown.
    QString Fachname(const QString& aFachkrz) const;
    // A grade cell's text that is drawn as a deficit: "4-", "5…" or "6…" after one
    // leading mark, points converted to grades first.
    // aCol, when given, names the cell's column: learning-area grades stay grades in points display.
    bool IsDeficitText(const QString& aText, int aCol = -1) const;


    // A subject whose course level ("E", "G") is entered in the conference.
    bool AdmitsCourseLevel(const QString& aFachkrz) const;
    // The grade text of a result: points when shown so, "*" for a completed
    // subject (when withCompletedMark), "!" for a warning.
    QString GradeText(const QString& aNotenKrz, int aHochrechnung, const QString& aWarnung, bool withCompletedMark) const;

    // What a load read of one pupil: its row of the pupil query, its section record
    // (the first that the section query returns), the section's results in the
    // order of the result query, its remark record and the grades it repeated.
    struct TPupil {
        int Id = 0;
        QString Name, Vorname, Klasse;
        int Geschlecht = 0;
        struct TSection {
            int ID = 0;
            QVariant SumFehlstd, SumFehlstdU;
            QString AV_Leist, AV_Zuv, SV_Verant, VersetzungKrz, Abschluss, ZeugnisBem;
            QString Gesamtnote_GS, Gesamtnote_NW;
            // Course levels (SchuelerZuweisungen) by Fach_ID.
            QHash<int, QString> Zuweisungen;
        };
        std::optional<TSection> Section;
        struct TResult {
            int ID = 0;
            int Fach_ID = 0;
            QString FachLehrer, Kursart, NotenKrz, Warnung;
            int Sortierung = 0;
            int Hochrechnung = 0;
            QVariant Kurs_ID;
            QString Fachkrz, StatFachkrz;
        };
        QVector<TResult> Results;
        QString LELS, ASV;
        int RemarkId = 0;  // the remark record read, 0 when there was none
        QStringList Repeated;
    };
    // The pupils of the last load, in table order (row r is entry r - 1).
    const std::vector<TPupil>& Pupils() const { return FPupils; }

private:
    void message(const QString& text) const;
    // The results statement for the current options: of one section (:Id) or of those listed.
    QString leistungenSQL(const QList<int>& aSections = {}) const;
    bool openQuery(TADOQuery& q);
    bool isReligion(const QString& aStatFachkrz) const;
    void readPupils();
    void closeDetails();
    // The section query, opened on the pupil query's current row when closed.
    bool openSectionQuery();
    QString nameText(int row) const;

    std::unique_ptr<TdmKonf> FDm;
    QString FDBConn, FInternConn, FGroupDir, FRegBasis;
    int FSchulnr = 0;
    QString FSchulform;
    bool FIstASchule = true;
    int FAktJahr = 0, FAktAbschnitt = 0, FAnzahlAbschnitte = 0;
    int FJahr = 0, FAbschnitt = 0;
    QString FKlasse;
    QString FASDJahrg = QStringLiteral("47");
    bool FModified = false;
    QStringList FKlassen, FSchuljahre;
    QStringList FKursarten, FFachfarben;
    QString FCaption, FKlassenlehrerLabel;

    QHash<QString, int> FFachgruppen;
    QHash<QString, QString> FFachnamen;
    QStringList FNoten, FAbschluesse;
    TKonfStatements FStatements{FSchulnr};
    TKonfPhrases FPhrases{FDm->conVeltra, FSchulnr, [this](const QString& text) { message(text); }};
    const TPupil* pupilOfRow(int aRow) const;
    TPupil* pupilOfRow(int aRow);
    // A grade as it is stored: trimmed, marks removed, points as grades, in the
    // spelling of the scale; nullopt when the text is no grade of the scale.
    std::optional<QString> storedGrade(const QString& aCellText, bool aPoints) const;
    // The names of FNoten by their upper-case spelling, made when first needed.
    mutable QHash<QString, QString> FNotenNamen;
    // Whether a grade cell (warning mark aside) asks for another grade than the result holds.
    bool gradeChanged(const QString& aCell, const TPupil::TResult& r) const;
    std::vector<TPupil> FPupils;
    QStringList FFaecher;
    TKonfColumns FColumns;
    TKonfModel FModel{*this};
    const TKonfTable& FTable = FModel.Table();
    QVector<TKonfRemark> FBemerkungen, FAUE, FASV;
};

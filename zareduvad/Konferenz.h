#pragma once
// The conference of one class in one school-year section, without widgets: the
// state (school record, class and section, display, the pupils read, the table's
// model, the remark lists) and the per-class settings. One part per concern works
// on it: the loading (TKonfLoader), the entry rules (TKonfEntryRules), the saving
// (TKonfSaver) and the phrase table (TKonfPhrases). The conference window shows
// the table and adds editing; `veltra conference` runs the same code.
#include "KonfColumns.h"
#include "KonfEntryRules.h"
#include "KonfLoader.h"
#include "KonfModel.h"
#include "KonfPhrases.h"
#include "KonfSaver.h"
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
    void InitZareduvad() { FLoader.InitZareduvad(); }
    // The user's settings (stop at the first missing value); FKlasse follows
    // "LetzteKlasse" or the first class of the list.
    void LoadSettings();
    void SaveSettings();

    // Loads a class for a section into the table. False when the class has no
    // pupils: the message was given and the table keeps its previous content.
    bool LoadKlasse(const QString& aKlasse, int aJahr, int aAbschnitt) {
        return FLoader.LoadKlasse(aKlasse, aJahr, aAbschnitt);
    }
    // Rewrites column 0 (number, name, repeat note) of every row.
    void RefreshNames();

    int GridZeile(int aSchuelerID) const;
    // The pupil of a grid row, as Loader().GetSchuelerInfo reads it.
    using TSchuelerInfo = TKonfSchuelerInfo;
    // " (Wh.: 05,06)": the grades the pupil of a row repeated; empty when none.
    QString RepeatNote(int aRow) const;
    QString LoadFaecherliste(const QString& aKlasse) const;
    void SaveFaecherListe(const QString& aKlasse, const QString& aFaecherListe) const;
    // Per-class settings of the shown class (PUNKTESTATTNOTEN).
    void SaveKlassenSettings() const;

    // The loading, the entry rules (what a cell may hold, pick lists, warning
    // marks, deficits) and the saving, each a part of its own over this conference's state.
    TKonfLoader& Loader() { return FLoader; }
    TKonfEntryRules& Rules() { return FRules; }
    const TKonfEntryRules& Rules() const { return FRules; }
    TKonfSaver& Saver() { return FSaver; }
    // The leaving qualifications of the row last built (Loader().BuildAbschlussPickList).
    const QStringList& Abschluesse() const { return FAbschluesse; }
    // The remark list behind column BemCol, AUECol or ASVCol; nullptr for another column.
    QVector<TKonfRemark>* RemarkList(int aCol);

    // The school's phrase table: "Kuerzel=FloskelText", object slot 0 unchanged, 1 changed, 2 new.
    TStringList& Floskeln() { return FPhrases.List(); }
    void LoadFloskeln() { FPhrases.Load(); }
    // The table as phrases, keys as the database holds them ("=" in a key kept).
    QList<TFloskel> FloskelnGetrennt() const { return FPhrases.Phrases(); }
    // Writes the changed and new entries and deletes those taken out; a failing entry is reported and the rest go on.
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
    // Whether some value of the table (grade, warning mark, course level, hours,
    // conduct mark, promotion, qualification, remark) differs from what was loaded.
    bool Modified() const;


    // Switches the grade cells between grades and points; leading marks stay,
    // the learning-area grades are stored grades and stay as they are.
    void SetPunkteStattNoten(bool aValue);
    // A grade cell's text in the other display (points when aToPoints): leading
    // "!" and "*" marks stay; a text off the scale stays as typed rather than vanish.
    static QString ConvertGradeCell(const QString& aCell, bool aToPoints);
    // Fachgruppe_ID of a visible subject, -1 when there is none of that abbreviation.
    int FachgruppeOf(const QString& aFachkrz) const;
    // The full name of a subject or of a column of chosen courses; empty when unknown.
    QString Fachname(const QString& aFachkrz) const;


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
    QStringList FKlassen, FSchuljahre;
    QStringList FKursarten, FFachfarben;
    QString FCaption, FKlassenlehrerLabel;

    QHash<QString, int> FFachgruppen;
    QHash<QString, QString> FFachnamen;
    QStringList FAbschluesse;
    TKonfPhrases FPhrases{FDm->conVeltra, FSchulnr, [this](const QString& text) { message(text); }};
    // The pupil of a grid row; nullptr when the row's key names another pupil.
    const TPupil* pupilOfRow(int aRow) const;
    TPupil* pupilOfRow(int aRow);
    std::vector<TPupil> FPupils;
    QStringList FFaecher;
    TKonfColumns FColumns;
    TKonfModel FModel{*this};
    const TKonfTable& FTable = FModel.Table();
    QVector<TKonfRemark> FBemerkungen, FAUE, FASV;
    // The parts read and write the state above; it stays here, in one place.
    friend class TKonfLoader;
    friend class TKonfEntryRules;
    friend class TKonfSaver;
    TKonfLoader FLoader{*this, FSchulnr};
    TKonfEntryRules FRules{*this};
    TKonfSaver FSaver{*this};
};

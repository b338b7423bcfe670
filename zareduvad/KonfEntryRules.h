#pragma once
// What a cell of the conference table may hold and what an entry does to it:
// which cells take typed text, the pick lists, the check of a value, what a
// typed text leaves in the cell, the warning mark and the deficit rule. The
// rules read the conference's state (table, columns, pupils, display) and
// change the table only through its model; the window, the model, the command
// and the saving ask them.
#include <QString>
#include <QStringList>
#include <QHash>
#include <optional>

class TKonferenz;

// The length of a text column of the host database as its schema defines it
// (0 for columns without a limit), for the columns the conference writes.
int KonfColumnLength(const QString& aTable, const QString& aColumn);

class TKonfEntryRules {
public:
    explicit TKonfEntryRules(TKonferenz& aKonf) : FKonf(aKonf) {}
    TKonfEntryRules(const TKonfEntryRules&) = delete;
    TKonfEntryRules& operator=(const TKonfEntryRules&) = delete;

    // The fixed pick lists: conduct marks, promotion markers, course levels.
    static const QStringList& Kopfnoten();
    static const QStringList& Versetzungen();
    static const QStringList& Kurszuweisungen();
    // The grade list of the current display (BuildNotenListe).
    const QStringList& Noten() const { return FNoten; }
    void BuildNotenListe();
    // The grade list that a column takes: learning-area grades are grades in every display.
    const QStringList& NotenFor(int aCol) const;
    // Whether a column holds grades (the second column of a subject entry).
    bool IsGradeColumn(int aCol) const;
    // Whether a column holds one of the learning-area grades (LB-GW, LB-NW).
    bool IsLernbereichColumn(int aCol) const;
    // Whether the learning-area entries are part of the table.
    bool LernbereicheShown() const;
    // The last column that carries grades to save or warn.
    int LastGradeCol() const;
    // A subject whose course level ("E", "G") is entered in the conference.
    bool AdmitsCourseLevel(const QString& aFachkrz) const;

    // The most absence hours a cell takes.
    static constexpr int MaxHours = 9999;
    // The longest remark taken: the schema's remark columns are unbounded text, and
    // layout and printing must stay quick.
    static constexpr int MaxRemarkLength = 4000;
    // Checks a value for a cell; refused values are told through OnInfo when aMessages.
    bool CheckCellValue(const QString& aValue, int aCol, int aRow, bool aMessages) const;
    // Absence hours typed as total (aTotal) or unexcused, beside the other count
    // of the same record; refusals told through OnInfo when aMessages.
    bool CheckHours(const QString& aValue, bool aTotal, const QString& aOther, bool aMessages) const;
    // "Unzulässige Note! Erlaubt sind …" for the grade list of the display.
    QString GradeRefusal() const;
    // A grade as the display reads it: points with leading zeros ("09") as the number.
    QString NormalizedGrade(const QString& aText, int aCol = -1) const;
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
    // A remark of a row (column BemCol, AUECol or ASVCol) as the remark editor
    // hands it back: the list entry and the cell take the text, the entry is marked
    // changed. False for another column or row, and for a text longer than
    // MaxRemarkLength (told through OnInfo).
    bool SetRemark(int aCol, int aRow, const QString& aText);
    // A grade cell's text that is drawn as a deficit: "4-", "5…" or "6…" after one
    // leading mark, points converted to grades first.
    // aCol, when given, names the cell's column: learning-area grades stay grades in points display.
    bool IsDeficitText(const QString& aText, int aCol = -1) const;

    // A grade as it is stored: trimmed, marks removed, points as grades, in the
    // spelling of the scale; nullopt when the text is no grade of the scale.
    std::optional<QString> StoredGrade(const QString& aCellText, bool aPoints) const;

    // The column of the section record behind a fixed column of the table
    // (AV_Leist, …, VersetzungKrz, Abschluss); nullptr for every other column.
    const char* SectionColumn(int aCol) const;
    // The name part of a pick-list entry "name=explanation".
    static QString EntryName(const QString& aEntry);
    // Whether a value names an entry of a pick list (case aside).
    static bool IsNameIn(const QStringList& aList, const QString& aValue);
    // A grade text without its leading warning marks.
    static QString WithoutWarnings(QString aText);
    // Absence hours as the table takes them: plain digits.
    static bool IsPlainHours(const QString& aText);

private:
    TKonferenz& FKonf;
    QStringList FNoten;
    // The names of FNoten by their upper-case spelling, made when first needed.
    mutable QHash<QString, QString> FNotenNamen;
};

#pragma once
// The column layout of the conference table: which column holds the absences,
// the conduct marks, the course and the grade of subject i, promotion,
// qualification and the three remarks. Every place that addresses a column by
// its meaning asks this type instead of computing it.
class TKonfColumns {
public:
    static constexpr int Name = 0, Fehlstd = 1, FehlstdU = 2, LE = 3, ZU = 4, SV = 5, FirstSubject = 6;

    // Before a class is loaded there are no subject, promotion or remark columns (all 0).
    TKonfColumns() = default;
    explicit TKonfColumns(int aSubjects) : FSubjects(aSubjects), FLoaded(true) {}

    int Subjects() const { return FSubjects; }
    static int Course(int aSubject) { return FirstSubject + 2 * aSubject; }
    static int Grade(int aSubject) { return FirstSubject + 1 + 2 * aSubject; }
    // The subject entry of a course or grade column.
    static int SubjectOf(int aCol) { return (aCol - FirstSubject) / 2; }
    static bool IsHours(int aCol) { return aCol == Fehlstd || aCol == FehlstdU; }
    static bool IsKopfnote(int aCol) { return aCol >= LE && aCol <= SV; }
    // "Notenspalten alternierend einfärben": the grades of the first, third, … subject are tinted.
    static bool IsTinted(int aGradeCol) { return SubjectOf(aGradeCol) % 2 == 0; }

    bool IsSubject(int aCol) const { return aCol >= FirstSubject && aCol < Vers(); }
    bool IsCourse(int aCol) const { return IsSubject(aCol) && (aCol - FirstSubject) % 2 == 0; }
    bool IsGrade(int aCol) const { return IsSubject(aCol) && (aCol - FirstSubject) % 2 == 1; }

    int Vers() const { return FLoaded ? FirstSubject + 2 * FSubjects : 0; }
    int Abschluss() const { return FLoaded ? Vers() + 1 : 0; }
    int Bem() const { return FLoaded ? Vers() + 2 : 0; }
    int AUE() const { return FLoaded ? Vers() + 3 : 0; }
    int ASV() const { return FLoaded ? Vers() + 4 : 0; }
    bool IsRemark(int aCol) const { return FLoaded && (aCol == Bem() || aCol == AUE() || aCol == ASV()); }

private:
    int FSubjects = 0;
    bool FLoaded = false;
};

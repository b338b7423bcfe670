// TKonferenz: entry of values into the conference table and saving it back.
#include "Konferenz.h"

#include "KvUtils.h"
#include "kvStrUtils.h"
#include "SysUtils.h"

#include <QRegularExpression>

namespace {
// Shared refusal text of the conduct-mark and grade checks.
const QString kUnzulaessig = QStringLiteral("Unzulässige Note!");

// Absence hours: plain digits, at most kMaxHours.
constexpr int kMaxHours = 9999;
// At most nine digits, so toInt never overflows: 999999999 is below 2^31. The kMaxHours check then
// works on a real number.
const QRegularExpression plainHours(QStringLiteral("^[0-9]{1,9}$"));

// The name part of a pick-list entry "name=explanation".
QString entryName(const QString& entry) {
    // "2=gut" gives "2". " = Kein Eintrag" gives "" after trimming. An entry without "=" gives the
    // whole entry, trimmed.
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return (eq < 0 ? entry : entry.left(eq)).trimmed();
}

// The comparison ignores case, so "v" matches "V=versetzt". An empty value matches the empty name
// of the "Kein Eintrag" entry.
bool isNameIn(const QStringList& list, const QString& value) {
    for (const QString& entry : list)
        if (entryName(entry).compare(value, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString withoutWarnings(QString s) {
    while (s.startsWith(QLatin1Char('!'))) s.remove(0, 1);
    return s;
}
}  // namespace

const QStringList& TKonferenz::Kopfnoten() {
    // The first entry has an empty name and stands for no entry.
    static const QStringList list{QStringLiteral(" = Kein Eintrag"), QStringLiteral("1=sehr gut"), QStringLiteral("2=gut"),
                                  QStringLiteral("3=befriedigend"), QStringLiteral("4=unbefriedigend")};
    return list;
}

const QStringList& TKonferenz::Versetzungen() {
    static const QStringList list{QStringLiteral(" =Kein Eintrag"),
                                  QStringLiteral("V=versetzt"),
                                  QStringLiteral("VV=vorversetzt"),
                                  QStringLiteral("FR=freiwillig zurückgetreten"),
                                  QStringLiteral("N=nicht versetzt"),
                                  QStringLiteral("NP=Nachprüfung möglich"),
                                  QStringLiteral("A=Abschluss")};
    return list;
}

const QStringList& TKonferenz::Kurszuweisungen() {
    // The only course levels; CellChanged also accepts only "E" and "G".
    static const QStringList list{QStringLiteral("E"), QStringLiteral("G")};
    return list;
}

void TKonferenz::BuildNotenListe() {
    // Clearing FNotenNamen makes storedGrade rebuild its lookup from the new list.
    FNoten.clear();
    FNotenNamen.clear();
    FNoten << QStringLiteral(" = Kein Eintrag");
    if (PunkteStattNoten) {
        const char* const words[] = {"sehr gut",     "sehr gut",     "sehr gut",     "gut",          "gut",       "gut",
                                     "befriedigend", "befriedigend", "befriedigend", "ausreichend",  "ausreichend",
                                     "ausreichend",  "mangelhaft",   "mangelhaft",   "mangelhaft",   "ungenügend"};
        // Points run from 15 down to 0, and the word is words[15 - p]. 15 is "sehr gut" (words[0])
        // and 0 is "ungenügend" (words[15]), which gives 16 entries.
        for (int p = 15; p >= 0; --p) FNoten << QStringLiteral("%1=%2").arg(p).arg(QString::fromUtf8(words[15 - p]));
    } else {
        FNoten << QStringLiteral("1+=sehr gut") << QStringLiteral("1=sehr gut") << QStringLiteral("1-=sehr gut")
               << QStringLiteral("2+=gut") << QStringLiteral("2=gut") << QStringLiteral("2-=gut")
               << QStringLiteral("3+=befriedigend") << QStringLiteral("3=befriedigend") << QStringLiteral("3-=befriedigend")
               << QStringLiteral("4+=ausreichend") << QStringLiteral("4=ausreichend") << QStringLiteral("4-=ausreichend")
               << QStringLiteral("5+=mangelhaft") << QStringLiteral("5=mangelhaft") << QStringLiteral("5-=mangelhaft")
               << QStringLiteral("6=ungenügend");
    }
    // The participation grades and the attest follow the scale in either display.
    FNoten << QStringLiteral("E1=mit besonderem Erfolg teilgenommen") << QStringLiteral("E2=mit Erfolg teilgenommen")
           << QStringLiteral("E3=teilgenommen") << QStringLiteral("AT=Attest");
    // The pseudo grades are offered only when the setting asks for them.
    if (Settings.MitPseudoNoten)
        FNoten << QStringLiteral("AM=abgemeldet") << QStringLiteral("NB=kann nicht beurteilt werden")
               << QStringLiteral("NT=nicht teilgenommen") << QStringLiteral("NE=nicht erteilt")
               << QStringLiteral("LM=kein Unterricht wegen Lehrermangels");
}

bool TKonferenz::IsLernbereichColumn(int aCol) const {
    // FFaecher.value gives an empty string for an index outside the list, and an empty string
    // never starts with "LB-".
    return IsGradeColumn(aCol) && FFaecher.value(TKonfColumns::SubjectOf(aCol)).startsWith(QStringLiteral("LB-"));
}

// Learning-area columns get the fixed list of whole grades. Every other grade column gets the list
// of the current display.
const QStringList& TKonferenz::NotenFor(int aCol) const {
    // The learning-area grades are whole grades of the section record in every display.
    static const QStringList lernbereich{QStringLiteral(" = Kein Eintrag"), QStringLiteral("1=sehr gut"),
                                         QStringLiteral("2=gut"),           QStringLiteral("3=befriedigend"),
                                         QStringLiteral("4=ausreichend"),   QStringLiteral("5=mangelhaft"),
                                         QStringLiteral("6=ungenügend")};
    return IsLernbereichColumn(aCol) ? lernbereich : FNoten;
}

int KonfColumnLength(const QString& aTable, const QString& aColumn) {
    // As the host schema (host/db) defines the text columns the conference writes.
    static const QHash<QString, int> lengths{
        {QStringLiteral("schuelerlernabschnittsdaten.av_leist"), 2},
        {QStringLiteral("schuelerlernabschnittsdaten.av_zuv"), 2},
        {QStringLiteral("schuelerlernabschnittsdaten.sv_verant"), 2},
        {QStringLiteral("schuelerlernabschnittsdaten.versetzungkrz"), 2},
        {QStringLiteral("schuelerlernabschnittsdaten.abschluss"), 20},
        {QStringLiteral("schuelerleistungsdaten.notenkrz"), 2},
        {QStringLiteral("schuelerzuweisungen.kursart"), 5},
        {QStringLiteral("floskeln.kuerzel"), 30},
    };
    // The key is lowercased, so "SchuelerLernabschnittsdaten" and "AV_Leist" find 2. An unknown
    // column gives 0, which the callers read as no limit.
    return lengths.value((aTable + QLatin1Char('.') + aColumn).toLower(), 0);
}

namespace {
// The column of the section record behind a fixed column of the table.
const char* sectionColumn(int aCol, int aVersCol, int aAbschlCol) {
    // Columns 3 to 5 are fixed. The promotion and qualification columns move with the number of
    // subjects, so the caller passes them in. Any other column gives nullptr.
    switch (aCol) {
    case 3: return "AV_Leist";
    case 4: return "AV_Zuv";
    case 5: return "SV_Verant";
    default: break;
    }
    if (aCol == aVersCol) return "VersetzungKrz";
    if (aCol == aAbschlCol) return "Abschluss";
    return nullptr;
}
}  // namespace

bool TKonferenz::CheckCellValue(const QString& aValue, int aCol, int aRow, bool aMessages) const {
    // A refusal always returns false; the message appears only when aMessages is set and OnInfo is
    // set.
    auto refuse = [&](const QString& text) {
        if (aMessages && OnInfo) OnInfo(text);
        return false;
    };
    const QString v = aValue.trimmed();
    // The heading row and an emptied cell are always accepted, so clearing a value is never
    // refused.
    if (aRow <= 0 || v.isEmpty()) return true;
    if (TKonfColumns::IsHours(aCol)) {
        // Plain digits only: what is accepted is what is saved.
        if (!plainHours.match(v).hasMatch()) return refuse(QStringLiteral("Der eingegebene Wert muss numerisch und >= Null sein!"));
        const int n = v.toInt();
        // The nine-digit pattern already ruled out overflow. "12345" gets here and is refused as
        // above 9999.
        if (n > kMaxHours) return refuse(QStringLiteral("Der eingegebene Wert darf höchstens %1 sein!").arg(kMaxHours));
        // The other hours cell counts as 0 when it is empty or unreadable.
        auto hoursOf = [&](int col) {
            const QString t = FTable.Text(col, aRow).trimmed();
            return plainHours.match(t).hasMatch() ? t.toInt() : 0;
        };
        // The value being checked replaces its own column. Typing 5 into column 2 while column 1
        // holds "3" gives 5 > 3, and the value is refused.
        const int total = aCol == 1 ? n : hoursOf(1);
        const int unexcused = aCol == 2 ? n : hoursOf(2);
        if (unexcused > total)
            return refuse(QStringLiteral("Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"));
        return true;
    }
    if (TKonfColumns::IsKopfnote(aCol)) return isNameIn(Kopfnoten(), v) || refuse(kUnzulaessig);
    // A grade cell without a key has no result behind it. It falls through to sectionColumn, which
    // gives nullptr, so anything is accepted there.
    if (FColumns.IsGrade(aCol) && FTable.Tag(aCol, aRow) != 0) {
        // Learning-area grades are checked whole, with no warning mark stripped, so "!2" is
        // refused there.
        if (IsLernbereichColumn(aCol)) return isNameIn(NotenFor(aCol), v) || refuse(kUnzulaessig);
        const QString grade = withoutWarnings(v);
        // A completed subject's grade keeps its mark; no other grade carries one.
        if (grade.startsWith(QLatin1Char('*'))) return IstAbgeschlossen(aCol, aRow) || refuse(kUnzulaessig);
        // A cell holding only "!" leaves an empty grade and is accepted.
        return grade.isEmpty() || isNameIn(FNoten, grade) || refuse(kUnzulaessig);
    }
    if (const char* column = sectionColumn(aCol, FColumns.Vers(), FColumns.Abschluss())) {
        const int length = KonfColumnLength(QStringLiteral("SchuelerLernabschnittsdaten"), QString::fromLatin1(column));
        // Only the fixed section columns with a known length are checked. The Abschluss column,
        // for instance, allows 20 characters.
        if (length > 0 && v.size() > length)
            return refuse(QStringLiteral("Der Eintrag \"%1\" ist zu lang (höchstens %2 Zeichen)").arg(v, QString::number(length)));
    }
    return true;
}

const TKonferenz::TPupil* TKonferenz::pupilOfRow(int aRow) const {
    if (aRow < 1 || aRow > int(FPupils.size())) return nullptr;
    const TPupil& p = FPupils.at(size_t(aRow - 1));
    // The table may have been rebuilt from other pupils: the row's key decides.
    return p.Id == FTable.Tag(0, aRow) ? &p : nullptr;
}

// A subject counts as completed when the cell's result has a negative Hochrechnung. aText receives
// the text that result should show.
bool TKonferenz::IstAbgeschlossen(int aCol, int aRow, QString* aText) const {
    const int tag = FTable.Tag(aCol, aRow);
    const TPupil* p = pupilOfRow(aRow);
    // Rows whose key names another pupil, cells without a result and columns that are not grade
    // columns are never completed.
    if (!p || tag == 0 || !FColumns.IsGrade(aCol)) return false;
    // Course choices (WP, AGGT, ZUV) show completed grades without the "*".
    const QString entry = FFaecher.value(TKonfColumns::SubjectOf(aCol));
    const bool courseChoice = entry.startsWith(QStringLiteral("WP")) || entry.startsWith(QStringLiteral("AGGT")) ||
                              entry.startsWith(QStringLiteral("ZUV"));
    for (const TPupil::TResult& r : p->Results)
        if (r.ID == tag) {
            if (r.Hochrechnung >= 0) return false;
            // Course choices are shown without the "*", which matches how the loaded grade was
            // shown.
            if (aText) *aText = GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, !courseChoice);
            return true;
        }
    return false;
}

bool TKonferenz::CellEditable(int aCol, int aRow) const {
    // Row 0 and the name column are never editable.
    if (aRow < 1 || aCol < 1) return false;
    // Remark columns are refused here; SetRemark changes them instead.
    if (!FColumns.IsSubject(aCol)) return !FColumns.IsRemark(aCol);
    // A course-level cell is editable when it has a key or when the subject admits course levels.
    if (FColumns.IsCourse(aCol)) return FTable.Tag(aCol, aRow) != 0 || AdmitsCourseLevel(FFaecher.value(TKonfColumns::SubjectOf(aCol)));
    return FTable.Tag(aCol, aRow) != 0;
}

bool TKonferenz::EditStart(int aCol, int aRow) {
    if (!FColumns.IsSubject(aCol)) {
        // FModified is set before editability is asked, so it is set even for a column that turns
        // out not to be editable.
        FModified = true;
        return CellEditable(aCol, aRow);
    }
    // A completed grade may be entered. TextChanged puts the stored text back and gives the
    // message.
    if (IstAbgeschlossen(aCol, aRow)) return true;  // typing is answered by TextChanged
    const bool courseColumn = FColumns.IsCourse(aCol);
    // For course columns this requires both a key and a subject that admits levels, unlike
    // CellEditable, which requires either.
    const bool editable = courseColumn ? AdmitsCourseLevel(FFaecher.value(TKonfColumns::SubjectOf(aCol))) && FTable.Tag(aCol, aRow) != 0
                                       : FTable.Tag(aCol, aRow) != 0;
    if (editable) FModified = true;
    return editable;
}

QString TKonferenz::TextChanged(int aCol, int aRow, const QString& aText) {
    // Text for a cell outside the table is handed back untouched.
    if (!FTable.Contains(aCol, aRow)) return aText;
    const TKonfModel::TBatch batch(FModel);
    FModel.SetText(aCol, aRow, aText);
    if (FColumns.IsSubject(aCol)) {
        if (FColumns.IsCourse(aCol)) {
            // A negative key marks a changed course level; its value stays the subject's.
            if (const int tag = FTable.Tag(aCol, aRow); tag > 0) FModel.SetTag(aCol, aRow, -tag);
        } else {
            QString stored;
            if (IstAbgeschlossen(aCol, aRow, &stored)) {
                if (OnInfo) OnInfo(QStringLiteral("Noten abgeschlossener Fächer können nicht verändert werden!"));
                // The stored text replaces what was typed.
                FModel.SetText(aCol, aRow, stored);
            }
        }
    }
    // The caller gets the cell as it now stands, which may be the restored text.
    return FTable.Text(aCol, aRow);
}

bool TKonferenz::LernbereicheShown() const {
    // Learning areas are shown only when the last two subjects are "LB-GW" followed by "LB-NW".
    return FFaecher.size() >= 2 && FFaecher.at(FFaecher.size() - 2) == QStringLiteral("LB-GW") &&
           FFaecher.last() == QStringLiteral("LB-NW");
}

// With learning areas, the three columns before Vers() - 1 are excluded as well. CellChanged adds
// the 3 back to reach them.
int TKonferenz::LastGradeCol() const { return LernbereicheShown() ? FColumns.Vers() - 4 : FColumns.Vers() - 1; }

bool TKonferenz::ToggleMahnung(int aCol, int aRow) {
    // Warnings apply only to ordinary grade columns up to LastGradeCol, so never to learning
    // areas.
    if (!FTable.Contains(aCol, aRow) || aRow < 1 || !FColumns.IsGrade(aCol) || aCol > LastGradeCol()) return false;
    const QString text = FTable.Text(aCol, aRow);
    // An empty cell gets no warning mark.
    if (text.isEmpty()) return false;
    // A single leading "!" is toggled: "3" becomes "!3" and back.
    FModel.SetText(aCol, aRow, text.startsWith(QLatin1Char('!')) ? text.mid(1) : QLatin1Char('!') + text);
    return true;
}

TKonferenz::TPupil* TKonferenz::pupilOfRow(int aRow) {
    return const_cast<TPupil*>(std::as_const(*this).pupilOfRow(aRow));
}

std::optional<QString> TKonferenz::storedGrade(const QString& aCellText, bool aPoints) const {
    // An empty grade after stripping yields an empty QString, which writes the grade as cleared,
    // as opposed to nullopt, which means the value is not allowed.
    const QString v = withoutWarnings(aCellText.trimmed()).trimmed();
    if (v.isEmpty()) return QString();
    // The name lookup is filled on first use after BuildNotenListe cleared it. It maps uppercased
    // names to the list's spelling, and the empty "Kein Eintrag" name is left out.
    if (FNotenNamen.isEmpty())
        for (const QString& entry : FNoten)
            if (const QString name = entryName(entry); !name.isEmpty()) FNotenNamen.insert(name.toUpper(), name);
    const auto found = FNotenNamen.constFind(v.toUpper());
    // A value that is not on the current list has no stored form.
    if (found == FNotenNamen.constEnd()) return std::nullopt;
    bool numeric = false;
    found->toInt(&numeric);
    // In points display a numeric name is a point value and is stored as its grade. A failed
    // conversion makes the value not allowed. Names such as "E1" or "AT" are stored as spelled.
    if (aPoints && numeric) {
        const QString grade = PointsToGrade(*found);
        if (grade.isEmpty()) return std::nullopt;
        return grade;
    }
    return *found;
}

QString TKonfSaveResult::Summary() const {
    return QStringLiteral("Gespeichert: %1 Schüler, %2 Änderungen").arg(Schueler).arg(Aenderungen);
}

QStringList TKonfSaveResult::Messages() const {
    // A refusal or an abort is the only message. Otherwise the conflicts come first, then the row
    // failures.
    if (!Refusal.isEmpty()) return {Refusal};
    if (!Aborted.isEmpty()) return {Aborted};
    return Konflikte + Fehler;
}

namespace {
// One column to write: the value loaded, the value to write and how both are shown.
struct TFieldWrite {
    QString Column;
    bool Integer = false;
    QString Loaded;  // as loaded; empty stands for NULL and for ''
    QString New;     // empty writes NULL in integer columns, '' in text columns
    QString What;    // "Die Note in M", for the conflict sentence
    std::function<void()> Apply;  // makes the written value the loaded one, after the commit
};

QString shown(const QString& v) {
    // An empty value reads "leer". Whitespace is collapsed, and anything over 40 characters
    // becomes 39 characters plus an ellipsis.
    if (v.isEmpty()) return QStringLiteral("leer");
    QString t = v.simplified();
    if (t.size() > 40) t = t.left(39) + QChar(0x2026);
    return t;
}

// Same value as far as the load tells them apart (NULL and '' are both empty).
bool sameStored(const QVariant& now, const QString& loaded, bool integer) {
    // NULL and '' both match an empty loaded value, because the load cannot tell them apart.
    if (now.isNull() || now.toString().isEmpty()) return loaded.isEmpty();
    // Integers are compared as numbers, so a stored 7 matches a loaded "07".
    if (integer) return !loaded.isEmpty() && now.toLongLong() == loaded.toLongLong();
    return now.toString() == loaded;
}

// NULL becomes an empty text for the conflict sentence.
QString nowText(const QVariant& now) { return now.isNull() ? QString() : now.toString(); }

// A failure that is not one of a row: the whole transaction is gone or must go.
struct TSaveAbort {
    // Thrown inside the save and caught once at its end. Everything is rolled back and nothing of
    // the save stays.
    QString Reason;
};
}  // namespace

// The save first gathers, without touching the database, what each changed row has to write. It
// then writes everything in one transaction, row by row, each field guarded by the value it had
// when loaded. The loaded values in memory are updated only after the commit, through the
// collected Apply callbacks.
TKonfSaveResult TKonferenz::SaveLeistungsdaten() {
    TKonfSaveResult result;
    // Only the school's current section may be written; any other section is refused before
    // anything is gathered.
    if (FJahr != FAktJahr || FAbschnitt != FAktAbschnitt) {
        result.Refusal = QStringLiteral("Es können nur Leistungsdaten des aktuellen Abschnittes gesichert werden!");
        return result;
    }
    TADOConnection& con = dm().conVeltra;
    const int lastCol = LastGradeCol();
    const bool lernbereiche = LernbereicheShown();
    // The row count less the heading row.
    const int rows = FTable.RowCount() - 1;
    const QString schule = QString::number(FSchulnr);

    // What a row asks for, gathered before the transaction begins.
    struct TStatement {
        QString Table;
        QString KeyWhere;  // with :key parameters
        std::vector<TParameter> Key;
        QVector<TFieldWrite> Fields;
        // An insert instead of an update (a course level without a record).
        bool Insert = false;
        QString InsertSql;
        std::vector<TParameter> InsertParams;
        std::function<void()> InsertApply;
        QString InsertWhat, InsertNew;
    };
    struct TRemarkWrite {
        QString Column;  // LELS or ASV
        QString Text;
        QString Loaded;
        int Index = 0;
    };
    struct TRowWork {
        int Row = 0;
        TPupil* Pupil = nullptr;
        QString Who, NameVorname;
        QString Failure;  // a failure known before writing
        QVector<TStatement> Statements;
        QVector<TRemarkWrite> Remarks;
    };
    std::vector<TRowWork> work;
    bool remarkRecordsToMake = false;

    for (int row = 1; row <= rows; ++row) {
        TPupil* p = pupilOfRow(row);
        TRowWork w;
        w.Row = row;
        w.Pupil = p;
        // The names are taken before the pupil check, but a row without its pupil is skipped just
        // below and never reported.
        w.Who = p ? p->Vorname + QLatin1Char(' ') + p->Name : FTable.Text(0, row);
        w.NameVorname = p ? p->Name + QStringLiteral(", ") + p->Vorname : FTable.Text(0, row);
        if (!p) continue;
        bool anyChange = false;
        // The scan runs over every column up to ASV and stops at the first change.
        for (int c = 1; c <= FColumns.ASV() && !anyChange; ++c) anyChange = CellChanged(c, row);
        if (!anyChange) continue;
        if (!p->Section) {
            // A changed row without a section record is kept only to report this failure; none of
            // its values are written.
            w.Failure = QStringLiteral("(Kein Lernabschnittsdatensatz gefunden)");
            work.push_back(std::move(w));
            continue;
        }
        TPupil::TSection& s = *p->Section;
        const int a = s.ID;

        // The section record: hours, conduct marks, learning areas, promotion, qualification, remark.
        TStatement section;
        section.Table = QStringLiteral("SchuelerLernabschnittsdaten");
        section.KeyWhere = QStringLiteral("ID=:key_id AND SchulnrEigner=:key_schule");
        section.Key = {{QStringLiteral("key_id"), a}, {QStringLiteral("key_schule"), FSchulnr}};
        auto sectionField = [&](int col, const char* column, bool integer, const QString& loaded, const QString& now,
                                QString TPupil::TSection::*member, QVariant TPupil::TSection::*variantMember) {
            // Each field carries its loaded and its new text. What defaults to "Der Eintrag in"
            // plus the column heading.
            TFieldWrite f;
            f.Column = QString::fromLatin1(column);
            f.Integer = integer;
            f.Loaded = loaded;
            f.New = now;
            f.What = QStringLiteral("Der Eintrag in ") + FTable.Text(col, 0);
            f.Apply = [&s, member, variantMember, now, integer] {
                // The loaded copy is updated only when Apply runs, which happens after the commit.
                if (member) s.*member = now;
                if (variantMember) s.*variantMember = now.isEmpty() ? QVariant() : QVariant(integer ? now.toInt() : 0);
            };
            section.Fields << f;
        };
        for (int col : {1, 2}) {
            if (!CellChanged(col, row)) continue;
            const QVariant& loaded = col == 1 ? s.SumFehlstd : s.SumFehlstdU;
            // The new count goes through toInt, so "007" is written as 7. CellChanged has already
            // passed only plain digits. A NULL loaded count becomes an empty loaded text.
            sectionField(col, col == 1 ? "SumFehlstd" : "SumFehlstdU", true, loaded.isNull() ? QString() : loaded.toString(),
                         QString::number(FTable.Text(col, row).trimmed().toInt()), nullptr,
                         col == 1 ? &TPupil::TSection::SumFehlstd : &TPupil::TSection::SumFehlstdU);
        }
        const std::pair<int, QString TPupil::TSection::*> texts[] = {
            {TKonfColumns::LE, &TPupil::TSection::AV_Leist},
            {TKonfColumns::ZU, &TPupil::TSection::AV_Zuv},
            {TKonfColumns::SV, &TPupil::TSection::SV_Verant},
            {FColumns.Vers(), &TPupil::TSection::VersetzungKrz},
            {FColumns.Abschluss(), &TPupil::TSection::Abschluss}};
        for (const auto& [col, member] : texts) {
            if (!CellChanged(col, row)) continue;
            QString now = FTable.Text(col, row).trimmed();
            // In the spelling of the pick list.
            for (const QString& entry : col == FColumns.Vers() ? Versetzungen() : TKonfColumns::IsKopfnote(col) ? Kopfnoten() : QStringList())
                if (entryName(entry).compare(now, Qt::CaseInsensitive) == 0) now = entryName(entry);
            const char* column = sectionColumn(col, FColumns.Vers(), FColumns.Abschluss());
            const int length = KonfColumnLength(section.Table, QString::fromLatin1(column));
            if (length > 0 && now.size() > length)
                w.Failure = QStringLiteral("Der Eintrag \"%1\" ist zu lang (höchstens %2 Zeichen)").arg(now, QString::number(length));
            sectionField(col, column, false, s.*member, now, member, nullptr);
        }
        if (lernbereiche) {
            for (const auto& [col, column, member] :
                 {std::tuple{TKonfColumns::Grade(FColumns.Subjects() - 2), "Gesamtnote_GS", &TPupil::TSection::Gesamtnote_GS},
                  std::tuple{TKonfColumns::Grade(FColumns.Subjects() - 1), "Gesamtnote_NW", &TPupil::TSection::Gesamtnote_NW}}) {
                if (!CellChanged(col, row)) continue;
                const QString now = FTable.Text(col, row).trimmed();
                // Learning-area grades are written as integer columns, so each is checked against
                // the whole-grade list first.
                if (!now.isEmpty() && !isNameIn(NotenFor(col), now))
                    w.Failure = QStringLiteral("\"%1\" in %2 ist keine zulässige Note.").arg(now, FTable.Text(col, 0));
                sectionField(col, column, true, s.*member, now, member, nullptr);
                section.Fields.last().What = QStringLiteral("Die Note in ") + FTable.Text(col, 0);
            }
        }
        // The changed flag alone is not enough; the text must also differ from what was loaded.
        if (FBemerkungen.value(row - 1).Changed && FBemerkungen.value(row - 1).Text != s.ZeugnisBem) {
            const QString now = FBemerkungen.value(row - 1).Text;
            sectionField(FColumns.Bem(), "ZeugnisBem", false, s.ZeugnisBem, now, &TPupil::TSection::ZeugnisBem, nullptr);
            section.Fields.last().What = QStringLiteral("Die Bemerkung in ") + FTable.Text(FColumns.Bem(), 0);
            const int index = row - 1;
            auto apply = section.Fields.last().Apply;
            // The wrapped Apply also clears the remark's changed flag, but only once the commit
            // has succeeded.
            section.Fields.last().Apply = [this, apply, index] {
                apply();
                FBemerkungen[index].Changed = false;
            };
        }
        if (!section.Fields.isEmpty()) w.Statements << section;

        // The two remark texts of the remark record (made when missing).
        for (const auto& [list, column, loaded] : {std::tuple{&FAUE, QStringLiteral("LELS"), p->LELS},
                                                   std::tuple{&FASV, QStringLiteral("ASV"), p->ASV}}) {
            const TKonfRemark& remark = list->value(row - 1);
            if (!remark.Changed || remark.Text == loaded) continue;
            w.Remarks << TRemarkWrite{column, remark.Text, loaded, row - 1};
            // A missing remark record will be created during the write. That requires the table
            // lock taken at the start of the transaction.
            if (p->RemarkId == 0) remarkRecordsToMake = true;
        }

        // Course levels and grades.
        for (int c = TKonfColumns::FirstSubject; c <= lastCol; ++c) {
            const int tag = FTable.Tag(c, row);
            // A cell without a key has neither a result nor a course, and there is nothing to
            // write.
            if (tag == 0 || !CellChanged(c, row)) continue;
            const QString subject = FFaecher.value(TKonfColumns::SubjectOf(c));
            if (FColumns.IsCourse(c)) {
                // A changed course cell carries the negated Fach_ID, as TextChanged set it. Apply
                // restores the positive key after the commit.
                const int fach = -tag;
                const QString level = FTable.Text(c, row).trimmed();
                TStatement st;
                st.Table = QStringLiteral("SchuelerZuweisungen");
                auto apply = [this, &s, fach, level, c, row] {
                    s.Zuweisungen.insert(fach, level);
                    FModel.SetTag(c, row, fach);
                };
                // An existing assignment is updated, guarded by its loaded level. A missing one is
                // inserted. KeyWhere is still set, so a failed insert can fall back to an update.
                if (s.Zuweisungen.contains(fach)) {
                    st.KeyWhere = QStringLiteral("Abschnitt_ID=:key_a AND Fach_ID=:key_f");
                    st.Key = {{QStringLiteral("key_a"), a}, {QStringLiteral("key_f"), fach}};
                    st.Fields << TFieldWrite{QStringLiteral("Kursart"), false, s.Zuweisungen.value(fach), level,
                                             QStringLiteral("Die Kursart in ") + subject, apply};
                } else {
                    st.Insert = true;
                    st.InsertSql = QStringLiteral("INSERT INTO SchuelerZuweisungen (Abschnitt_ID,Fach_ID,Kursart,SchulnrEigner) "
                                                  "VALUES(:a,:f,:kursart,:schule)");
                    st.InsertParams = {{QStringLiteral("a"), a},
                                       {QStringLiteral("f"), fach},
                                       {QStringLiteral("kursart"), level},
                                       {QStringLiteral("schule"), FSchulnr}};
                    st.KeyWhere = QStringLiteral("Abschnitt_ID=:key_a AND Fach_ID=:key_f");
                    st.Key = {{QStringLiteral("key_a"), a}, {QStringLiteral("key_f"), fach}};
                    st.InsertApply = apply;
                    st.InsertWhat = QStringLiteral("Die Kursart in ") + subject;
                    st.InsertNew = level;
                }
                w.Statements << st;
                continue;
            }
            // Learning-area grades were written with the section record above.
            if (IsLernbereichColumn(c)) continue;
            TPupil::TResult* r = nullptr;
            for (TPupil::TResult& candidate : p->Results)
                if (candidate.ID == tag) r = &candidate;
            if (!r) continue;
            // The result's own abbreviation is preferred over the column's entry in the conflict
            // and failure texts.
            const QString fachName = r->Fachkrz.isEmpty() ? subject : r->Fachkrz;
            const QString cell = FTable.Text(c, row).trimmed();
            const bool warn = cell.startsWith(QLatin1Char('!'));
            // The warning mark is a statement of its own, written as "+" or "-". A grade change
            // and a warning change can therefore succeed or conflict separately.
            if (warn != (r->Warnung == QStringLiteral("+"))) {
                TStatement st;
                st.Table = QStringLiteral("SchuelerLeistungsdaten");
                st.KeyWhere = QStringLiteral("ID=:key_id");
                st.Key = {{QStringLiteral("key_id"), tag}};
                const QString mark = warn ? QStringLiteral("+") : QStringLiteral("-");
                st.Fields << TFieldWrite{QStringLiteral("Warnung"), false, r->Warnung, mark,
                                         QStringLiteral("Die Mahnung in ") + fachName, [r, mark] { r->Warnung = mark; }};
                w.Statements << st;
            }
            // When only the warning changed, the grade is not written.
            if (!gradeChanged(cell, *r)) continue;
            const std::optional<QString> grade = storedGrade(cell, PunkteStattNoten);
            // A value off the list makes the row fail as a whole; nothing of it is written.
            if (!grade) {
                w.Failure = QStringLiteral("\"%1\" in %2 ist keine zulässige Note.").arg(cell, fachName);
                continue;
            }
            TStatement st;
            st.Table = QStringLiteral("SchuelerLeistungsdaten");
            st.KeyWhere = QStringLiteral("ID=:key_id");
            st.Key = {{QStringLiteral("key_id"), tag}};
            const QString g = *grade;
            st.Fields << TFieldWrite{QStringLiteral("NotenKrz"), false, r->NotenKrz, g, QStringLiteral("Die Note in ") + fachName,
                                     [this, r, g, c, row] {
                                         r->NotenKrz = g;
                                         // Apply also rewrites the cell in the current display,
                                         // using the grade as stored.
                                         FModel.SetText(c, row, GradeText(g, r->Hochrechnung, r->Warnung, true));
                                     }};
            w.Statements << st;
        }
        // A changed row that has nothing to write and no failure is left out, so it does not count
        // toward the progress maximum.
        if (!w.Statements.isEmpty() || !w.Remarks.isEmpty() || !w.Failure.isEmpty()) work.push_back(std::move(w));
    }

    const auto failureText = [](const TRowWork& w, const QString& text) {
        return QStringLiteral("Fehler beim Speichern der Leistungsdaten von ") + w.Who + QStringLiteral(".\n") + text;
    };
    // Most statements of a save are of a few kinds: each is prepared once.
    TPreparedStatements statements(con);
    // These callbacks run only after a successful commit.
    std::vector<std::function<void()>> applied;
    int changes = 0;
    // A set, so a pupil with several written statements counts once.
    QSet<int> pupilsWritten;

    // Runs one statement so that a refused statement is undone alone: SQLite does
    // that by itself, PostgreSQL needs a savepoint. A failure that took the
    // transaction with it ends the save.
    const bool sqlite = con.Engine() == TDbEngine::SQLite;
    // A loss of the transaction is raised as ETransactionEnded and passed on unchanged, so it ends
    // the whole save. Any other database error ends only the current statement.
    const auto inSavepoint = [&con, &statements, sqlite](const std::function<void()>& action) {
        if (sqlite) {
            try {
                action();
            } catch (const ETransactionEnded&) {
                throw;
            } catch (const EDatabaseError& e) {
                if (!con.TransactionOpen()) throw ETransactionEnded(e.Message(), e.Statement());
                throw;
            }
            return;
        }
        statements.Run(QStringLiteral("SAVEPOINT konf"));
        try {
            action();
        } catch (const ETransactionEnded&) {
            throw;
        } catch (const EDatabaseError& e) {
            try {
                statements.Run(QStringLiteral("ROLLBACK TO SAVEPOINT konf"));
                statements.Run(QStringLiteral("RELEASE SAVEPOINT konf"));
            } catch (const EDatabaseError&) {
                throw ETransactionEnded(e.Message(), e.Statement());
            }
            throw;
        }
        statements.Run(QStringLiteral("RELEASE SAVEPOINT konf"));
    };

    // Writes the fields over the loaded values; those someone else changed meanwhile
    // are left out and reported, the others are written.
    const auto writeFields = [&](TRowWork& w, const TStatement& st) {
        // Each field is written only where the column still holds its loaded value. When that
        // matches no record, the fields are read back and sorted: still as loaded (retried),
        // already the new value (taken as done) or changed by someone else (reported). Example:
        // Note loaded "2", new "3", and Warnung loaded "-", new "+". Someone set the Note to "4".
        // The update misses, Note is reported, and Warnung alone is written again.
        QVector<TFieldWrite> fields = st.Fields;
        while (!fields.isEmpty()) {
            std::vector<TParameter> params = st.Key;
            QStringList set, where{st.KeyWhere};
            for (int i = 0; i < fields.size(); ++i) {
                const TFieldWrite& f = fields.at(i);
                // The parameters are numbered by field, so the set and where names never collide
                // within one statement.
                const QString n = QStringLiteral("neu%1").arg(i), o = QStringLiteral("alt%1").arg(i);
                set << f.Column + QStringLiteral("=:") + n;
                // An empty new value writes NULL to an integer column and '' to a text column.
                params.push_back({n, f.New.isEmpty() && f.Integer ? QVariant()
                                     : f.Integer                  ? QVariant(f.New.toLongLong())
                                                                  : QVariant(f.New)});
                // An empty loaded value matches only NULL for an integer column, but NULL or ''
                // for a text column, as sameStored assumes.
                if (f.Loaded.isEmpty()) {
                    where << (f.Integer ? f.Column + QStringLiteral(" IS NULL")
                                        : QStringLiteral("(") + f.Column + QStringLiteral(" IS NULL OR ") + f.Column +
                                              QStringLiteral("='')"));
                } else {
                    where << f.Column + QStringLiteral("=:") + o;
                    params.push_back({o, f.Integer ? QVariant(f.Loaded.toLongLong()) : QVariant(f.Loaded)});
                }
            }
            const QString sql = QStringLiteral("UPDATE ") + st.Table + QStringLiteral(" SET ") + set.join(QLatin1Char(',')) +
                                QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
            int affected = 0;
            inSavepoint([&] { affected = statements.Run(sql, params).RowsAffected; });
            // Any record affected means every field of this attempt was written.
            if (affected > 0) {
                for (const TFieldWrite& f : fields) applied.push_back(f.Apply);
                changes += int(fields.size());
                pupilsWritten.insert(w.Pupil->Id);
                return;
            }
            // Which values changed meanwhile: those are reported and left.
            QStringList columns;
            for (const TFieldWrite& f : fields) columns << f.Column;
            const TStatementResult now =
                statements.Run(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + st.Table +
                                      QStringLiteral(" WHERE ") + st.KeyWhere,
                             st.Key);
            QVector<TFieldWrite> keep;
            for (int i = 0; i < fields.size(); ++i) {
                const TFieldWrite& f = fields.at(i);
                // A record that has gone yields no row. Every field is then reported as
                // "gelöscht", keep stays empty, and the loop ends.
                const QVariant current = now.Rows.isEmpty() ? QVariant() : now.Rows.first().value(i);
                if (!now.Rows.isEmpty() && sameStored(current, f.Loaded, f.Integer)) {
                    keep << f;
                } else if (!now.Rows.isEmpty() && sameStored(current, f.New, f.Integer)) {
                    // The loaded copy is updated, but this is counted neither as a change nor as a
                    // pupil written.
                    applied.push_back(f.Apply);  // the same value was entered twice: nothing to do
                } else {
                    result.Konflikte << f.What + QStringLiteral(" von ") + w.NameVorname +
                                            QStringLiteral(" wurde inzwischen geändert (geladen %1, jetzt %2, Ihre Eingabe %3) "
                                                           "und nicht gespeichert.")
                                                .arg(shown(f.Loaded), now.Rows.isEmpty() ? QStringLiteral("gelöscht")
                                                                                         : shown(nowText(current)),
                                                     shown(f.New));
                }
            }
            // When no field is still at its loaded value or already at its new value, nothing
            // explains the failed update. Ending here prevents the loop from repeating the same
            // statement without end.
            if (keep.size() == fields.size()) return;  // nothing told them apart: the row is gone
            fields = keep;
        }
    };

    const auto ensureRemarkRecord = [&](TRowWork& w) {
        TPupil& p = *w.Pupil;
        if (p.RemarkId != 0) return;
        const int a = p.Section->ID;
        // A record of the pupil's section made by another user is looked for first. When there are
        // several, the one with the lowest ID is used.
        const TStatementResult found = statements.Run(QStringLiteral("SELECT ID FROM SchuelerLD_PSFachBem WHERE Abschnitt_Id=:a AND SchulnrEigner=:schule ORDER BY ID"),
            {{QStringLiteral("a"), a}, {QStringLiteral("schule"), FSchulnr}});
        if (!found.Rows.isEmpty()) {
            // Another user made it meanwhile: its texts are compared like any other.
            p.RemarkId = found.Rows.first().value(0).toInt();
            return;
        }
        // The key range is locked for this transaction (see below), so the next key is ours.
        const TStatementResult max = statements.Run(QStringLiteral("SELECT MAX(ID) FROM SchuelerLD_PSFachBem"));
        // An empty table gives NULL, so the first key is 1.
        const int id = (max.Rows.isEmpty() || max.Rows.first().value(0).isNull() ? 0 : max.Rows.first().value(0).toInt()) + 1;
        inSavepoint([&] {
            statements.Run(QStringLiteral("INSERT INTO SchuelerLD_PSFachBem (ID,Abschnitt_Id,SchulnrEigner) VALUES(:id,:a,:schule)"),
                         {{QStringLiteral("id"), id}, {QStringLiteral("a"), a}, {QStringLiteral("schule"), FSchulnr}});
        });
        // The key is set before the commit; an aborted save puts back the value saved in
        // remarkIdsBefore.
        p.RemarkId = id;
        applied.push_back([] {});
    };

    // One step per pupil with something to write.
    if (OnProgressStart)
        OnProgressStart(int(work.size()), FPupils.empty() ? FKlasse : FPupils.front().Klasse, TKonfProgress::Speichern);
    QVector<std::pair<TPupil*, int>> remarkIdsBefore;
    // The remark keys are saved because ensureRemarkRecord changes them before the commit.
    for (TPupil& p : FPupils) remarkIdsBefore << std::pair{&p, p.RemarkId};
    try {
        // When there is no work, no transaction is opened; the commit below checks InTransaction.
        if (!work.empty()) {
            try {
                con.BeginWriteTrans();
                if (remarkRecordsToMake && con.Engine() == TDbEngine::PostgreSQL)
                    // New remark keys are taken as the highest plus one: no other save takes
                    // one until this transaction ends (SQLite's write lock does the same).
                    con.Execute(QStringLiteral("LOCK TABLE SchuelerLD_PSFachBem IN SHARE ROW EXCLUSIVE MODE"));
            } catch (const EDatabaseError& e) {
                throw TSaveAbort{e.Message()};
            }
        }
        for (TRowWork& w : work) {
            // A failure found while gathering is only reported; nothing of that row is written.
            if (!w.Failure.isEmpty()) {
                result.Fehler << failureText(w, w.Failure);
                continue;
            }
            // The description of the statement in progress, used in the failure message.
            QString doing;
            try {
                for (const TStatement& st : w.Statements) {
                    // An insert statement has no fields, so its InsertWhat describes it.
                    doing = st.Fields.isEmpty() ? st.InsertWhat : st.Fields.first().What;
                    if (!st.Insert) {
                        writeFields(w, st);
                        continue;
                    }
                    try {
                        inSavepoint([&] { statements.Run(st.InsertSql, st.InsertParams); });
                        applied.push_back(st.InsertApply);
                        ++changes;
                        pupilsWritten.insert(w.Pupil->Id);
                    } catch (const ETransactionEnded&) {
                        throw;
                    } catch (const EDatabaseError&) {
                        // Someone else made the record meanwhile: compared as loaded empty.
                        const TStatementResult now = statements.Run(QStringLiteral("SELECT Kursart FROM SchuelerZuweisungen WHERE ") + st.KeyWhere, st.Key);
                        if (now.Rows.isEmpty()) throw;
                        TStatement update = st;
                        update.Insert = false;
                        update.Fields = {TFieldWrite{QStringLiteral("Kursart"), false, QString(), st.InsertNew, st.InsertWhat,
                                                     st.InsertApply}};
                        writeFields(w, update);
                    }
                }
                for (const TRemarkWrite& rw : w.Remarks) {
                    doing = QStringLiteral("Die Bemerkung in ") + (rw.Column == QStringLiteral("LELS") ? FTable.Text(FColumns.AUE(), 0)
                                                                                                      : FTable.Text(FColumns.ASV(), 0));
                    ensureRemarkRecord(w);
                    TStatement st;
                    st.Table = QStringLiteral("SchuelerLD_PSFachBem");
                    st.KeyWhere = QStringLiteral("ID=:key_id");
                    st.Key = {{QStringLiteral("key_id"), w.Pupil->RemarkId}};
                    TPupil* p = w.Pupil;
                    QVector<TKonfRemark>* list = rw.Column == QStringLiteral("LELS") ? &FAUE : &FASV;
                    const QString text = rw.Text;
                    const int index = rw.Index;
                    const bool lels = rw.Column == QStringLiteral("LELS");
                    st.Fields << TFieldWrite{rw.Column, false, rw.Loaded, text, doing, [p, list, text, index, lels] {
                                                 (lels ? p->LELS : p->ASV) = text;
                                                 (*list)[index].Changed = false;
                                             }};
                    writeFields(w, st);
                }
            } catch (const ETransactionEnded& e) {
                throw TSaveAbort{e.Message()};
            } catch (const EDatabaseError& e) {
                result.Fehler << failureText(w, doing + QStringLiteral(": ") + e.Message());
            }
            if (OnProgressStep) OnProgressStep();
        }
        if (con.InTransaction()) {
            try {
                con.CommitTrans();
            } catch (const EDatabaseError& e) {
                throw TSaveAbort{e.Message()};
            }
        }
    } catch (const TSaveAbort& abort) {
        // The rollback may fail because the server has already dropped the transaction; that
        // failure is ignored.
        if (con.InTransaction()) {
            try {
                con.RollbackTrans();
            } catch (const EDatabaseError&) {
                // The server has dropped the transaction with the connection.
            }
        }
        // The collected Apply callbacks never run, so the loaded values stay those that were
        // loaded, and the next save compares against them.
        for (const auto& [p, id] : remarkIdsBefore) p->RemarkId = id;
        if (OnProgressEnd) OnProgressEnd();
        TKonfSaveResult aborted;
        aborted.Aborted = QStringLiteral("Es wurde nichts gespeichert: ") + abort.Reason;
        return aborted;
    }
    if (OnProgressEnd) OnProgressEnd();
    // Only now do the written values become the loaded ones. From here on those cells compare as
    // unchanged.
    for (const auto& apply : applied) apply();
    result.Schueler = int(pupilsWritten.size());
    result.Aenderungen = changes;
    return result;
}

bool TKonferenz::CellChanged(int aCol, int aRow) const {
    const TPupil* p = pupilOfRow(aRow);
    // Rows whose key names another pupil never count as changed.
    if (!p || aCol < 1 || aCol >= FTable.ColCount()) return false;
    if (aCol == FColumns.Bem() || aCol == FColumns.AUE() || aCol == FColumns.ASV()) {
        const TKonfRemark remark =
            (aCol == FColumns.Bem() ? FBemerkungen : aCol == FColumns.AUE() ? FAUE : FASV).value(aRow - 1);
        const QString loaded = aCol == FColumns.Bem() ? (p->Section ? p->Section->ZeugnisBem : QString())
                               : aCol == FColumns.AUE() ? p->LELS
                                                 : p->ASV;
        // A remark that was edited back to its loaded text is no change.
        return remark.Changed && remark.Text != loaded;
    }
    const QString cell = FTable.Text(aCol, aRow).trimmed();
    const TPupil::TSection* s = p->Section ? &*p->Section : nullptr;
    if (TKonfColumns::IsHours(aCol)) {
        // An empty or unreadable count keeps what is stored.
        if (!plainHours.match(cell).hasMatch()) return false;
        const QVariant loaded = !s ? QVariant() : aCol == TKonfColumns::Fehlstd ? s->SumFehlstd : s->SumFehlstdU;
        // A NULL count changes only for a non-zero value, so "0" over NULL is no change.
        return loaded.isNull() ? cell.toInt() != 0 : cell.toLongLong() != loaded.toLongLong();
    }
    if (TKonfColumns::IsKopfnote(aCol) || aCol == FColumns.Vers() || aCol == FColumns.Abschluss()) {
        QString loaded;
        if (s) {
            if (aCol == TKonfColumns::LE) loaded = s->AV_Leist;
            else if (aCol == TKonfColumns::ZU) loaded = s->AV_Zuv;
            else if (aCol == TKonfColumns::SV) loaded = s->SV_Verant;
            else if (aCol == FColumns.Vers()) loaded = s->VersetzungKrz;
            else loaded = s->Abschluss;
        }
        // Except in the Abschluss column, a difference in case only is no change. "v" over "V" is
        // unchanged in the promotion column but changed in the qualification column.
        return cell != loaded.trimmed() && !(cell.compare(loaded.trimmed(), Qt::CaseInsensitive) == 0 && aCol != FColumns.Abschluss());
    }
    // The +3 brings the three learning-area columns back into range.
    if (aCol < TKonfColumns::FirstSubject || aCol > LastGradeCol() + (LernbereicheShown() ? 3 : 0)) return false;
    const int tag = FTable.Tag(aCol, aRow);
    if (tag == 0) return false;
    if (FColumns.IsCourse(aCol)) {
        // A positive key means the course cell was never typed in. Only "E" or "G" that differs
        // from the loaded level counts.
        if (tag > 0 || !s) return false;
        const QString level = cell;
        if (level != QStringLiteral("E") && level != QStringLiteral("G")) return false;
        return s->Zuweisungen.value(-tag) != level;
    }
    if (IsLernbereichColumn(aCol)) {
        if (!s) return false;
        const QString loaded = FFaecher.value(TKonfColumns::SubjectOf(aCol)) == QStringLiteral("LB-GW") ? s->Gesamtnote_GS : s->Gesamtnote_NW;
        // Learning-area grades are compared exactly as stored.
        return cell != loaded;
    }
    for (const TPupil::TResult& r : p->Results) {
        if (r.ID != tag) continue;
        // Adding or removing the "!" is a change on its own.
        if (cell.startsWith(QLatin1Char('!')) != (r.Warnung == QStringLiteral("+"))) return true;
        return gradeChanged(cell, r);
    }
    return false;
}

bool TKonferenz::gradeChanged(const QString& aCell, const TPupil::TResult& r) const {
    // A result with a non-zero Hochrechnung never has a changed grade.
    if (r.Hochrechnung != 0) return false;
    // The text the load showed is no change, whether or not it is a grade of the scale.
    const QString grade = withoutWarnings(aCell.trimmed()).trimmed();
    // When the cell matches the text the load would show (marks stripped), it is no change, even
    // for a stored value off the scale.
    if (grade == withoutWarnings(GradeText(r.NotenKrz, r.Hochrechnung, QString(), false)).trimmed()) return false;
    const std::optional<QString> stored = storedGrade(aCell, PunkteStattNoten);
    // A value that is not allowed always counts as a change, so the save reports it. Otherwise the
    // stored forms are compared, and an unlisted loaded value is compared as its trimmed text.
    return !stored || *stored != storedGrade(r.NotenKrz, false).value_or(r.NotenKrz.trimmed());
}

QVector<TKonfRemark>* TKonferenz::RemarkList(int aCol) {
    if (aCol == FColumns.Bem()) return &FBemerkungen;
    if (aCol == FColumns.AUE()) return &FAUE;
    if (aCol == FColumns.ASV()) return &FASV;
    return nullptr;
}

bool TKonferenz::SetRemark(int aCol, int aRow, const QString& aText) {
    QVector<TKonfRemark>* list = RemarkList(aCol);
    // The list is indexed by row - 1, so row 0 and rows beyond the list are refused.
    if (!list || aRow < 1 || aRow > list->size() || !FTable.Contains(aCol, aRow)) return false;
    (*list)[aRow - 1] = {aText, true};
    // The remark keeps the text as given (possibly RTF), while the cell shows it converted to
    // plain text.
    FModel.SetText(aCol, aRow, RtfToText(aText));
    FModified = true;
    return true;
}

void TKonferenz::Fachaktualisieren(int aZeile, int aFachId, const QString& aNote, const QString& aFehl,
                                   const QString& aUFehl) {
    TPupil* p = pupilOfRow(aZeile);
    for (int c = 0; c < FTable.ColCount(); ++c) {
        if (FTable.Tag(c, aZeile) != aFachId) continue;
        TPupil::TResult* result = nullptr;
        if (p)
            for (TPupil::TResult& r : p->Results)
                if (r.ID == aFachId) result = &r;
        // The pupil window shows and hands over grades in the conference's display
        // (points in points display), so the table takes the text as it is.
        FModel.SetText(c, aZeile, aNote);
        if (!result) continue;
        // A result with a non-zero Hochrechnung gets the cell text but nothing is written.
        if (result->Hochrechnung != 0) return;
        const QString shown = withoutWarnings(aNote).trimmed();
        const QString asGrade = PunkteStattNoten ? PointsToGrade(shown) : shown;
        // A text off the points scale (a pseudo grade) is stored as typed.
        const QString grade = asGrade.isEmpty() ? shown : asGrade;
        auto hours = [](const QString& t) {
            const QString v = t.trimmed();
            // An empty or unreadable hours text is written as 0.
            return plainHours.match(v).hasMatch() ? v.toInt() : 0;
        };
        const QString sql =
            QStringLiteral("UPDATE SchuelerLeistungsdaten SET Notenkrz=:note,FehlStd=:fehl,uFehlstd=:ufehl WHERE ID=:id");
        try {
            RunStatement(dm().conVeltra, sql,
                         {{QStringLiteral("note"), grade},
                          {QStringLiteral("fehl"), hours(aFehl)},
                          {QStringLiteral("ufehl"), hours(aUFehl)},
                          {QStringLiteral("id"), aFachId}});
            // Written: the table's next save compares with this grade.
            result->NotenKrz = grade;
        } catch (const Exception& e) {
            // On failure the loaded grade stays, so the next save still compares with it.
            message(e.Message() + QLatin1Char('\n') + sql);
        }
        return;
    }
}

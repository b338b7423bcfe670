#include "KonfEntryRules.h"

#include "Konferenz.h"
#include "KvUtils.h"
#include "RemarkText.h"
#include "kvStrUtils.h"

#include <QRegularExpression>

namespace {
const QString kUnzulaessig = QStringLiteral("Unzulässige Note!");

// Absence hours: plain digits, at most TKonfEntryRules::MaxHours.
const QRegularExpression plainHours(QStringLiteral("^[0-9]{1,9}$"));
const QRegularExpression paddedPoints(QStringLiteral("^0+[0-9]+$"));

// "1+ bis 6, E1, E2": the names of a grade list, its run of numbers as a range.
QString allowedText(const QStringList& aList, bool aPoints) {
    QStringList numbers, others;
    for (const QString& entry : aList) {
        const QString name = TKonfEntryRules::EntryName(entry);
        if (name.isEmpty()) continue;
        (name.at(0).isDigit() ? numbers : others) << name;
    }
    QStringList parts;
    if (!numbers.isEmpty())
        parts << numbers.first() + QStringLiteral(" bis ") + numbers.last() + (aPoints ? QStringLiteral(" Punkte") : QString());
    parts += others;
    return parts.join(QStringLiteral(", "));
}
}  // namespace

QString TKonfEntryRules::EntryName(const QString& aEntry) {
    const qsizetype eq = aEntry.indexOf(QLatin1Char('='));
    return (eq < 0 ? aEntry : aEntry.left(eq)).trimmed();
}

bool TKonfEntryRules::IsNameIn(const QStringList& aList, const QString& aValue) {
    for (const QString& entry : aList)
        if (EntryName(entry).compare(aValue, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString TKonfEntryRules::WithoutWarnings(QString aText) {
    while (aText.startsWith(QLatin1Char('!'))) aText.remove(0, 1);
    return aText;
}

bool TKonfEntryRules::IsPlainHours(const QString& aText) { return plainHours.match(aText).hasMatch(); }

const QStringList& TKonfEntryRules::Kopfnoten() {
    static const QStringList list{QStringLiteral(" = Kein Eintrag"), QStringLiteral("1=sehr gut"), QStringLiteral("2=gut"),
                                  QStringLiteral("3=befriedigend"), QStringLiteral("4=unbefriedigend")};
    return list;
}

const QStringList& TKonfEntryRules::Versetzungen() {
    static const QStringList list{QStringLiteral(" =Kein Eintrag"),
                                  QStringLiteral("V=versetzt"),
                                  QStringLiteral("VV=vorversetzt"),
                                  QStringLiteral("FR=freiwillig zurückgetreten"),
                                  QStringLiteral("N=nicht versetzt"),
                                  QStringLiteral("NP=Nachprüfung möglich"),
                                  QStringLiteral("A=Abschluss")};
    return list;
}

const QStringList& TKonfEntryRules::Kurszuweisungen() {
    static const QStringList list{QStringLiteral("E"), QStringLiteral("G")};
    return list;
}

void TKonfEntryRules::BuildNotenListe() {
    FNoten.clear();
    FNotenNamen.clear();
    FNoten << QStringLiteral(" = Kein Eintrag");
    if (FKonf.PunkteStattNoten) {
        const char* const words[] = {"sehr gut",     "sehr gut",     "sehr gut",     "gut",          "gut",       "gut",
                                     "befriedigend", "befriedigend", "befriedigend", "ausreichend",  "ausreichend",
                                     "ausreichend",  "mangelhaft",   "mangelhaft",   "mangelhaft",   "ungenügend"};
        for (int p = 15; p >= 0; --p) FNoten << QStringLiteral("%1=%2").arg(p).arg(QString::fromUtf8(words[15 - p]));
    } else {
        FNoten << QStringLiteral("1+=sehr gut") << QStringLiteral("1=sehr gut") << QStringLiteral("1-=sehr gut")
               << QStringLiteral("2+=gut") << QStringLiteral("2=gut") << QStringLiteral("2-=gut")
               << QStringLiteral("3+=befriedigend") << QStringLiteral("3=befriedigend") << QStringLiteral("3-=befriedigend")
               << QStringLiteral("4+=ausreichend") << QStringLiteral("4=ausreichend") << QStringLiteral("4-=ausreichend")
               << QStringLiteral("5+=mangelhaft") << QStringLiteral("5=mangelhaft") << QStringLiteral("5-=mangelhaft")
               << QStringLiteral("6=ungenügend");
    }
    FNoten << QStringLiteral("E1=mit besonderem Erfolg teilgenommen") << QStringLiteral("E2=mit Erfolg teilgenommen")
           << QStringLiteral("E3=teilgenommen") << QStringLiteral("AT=Attest");
    if (FKonf.Settings.MitPseudoNoten)
        FNoten << QStringLiteral("AM=abgemeldet") << QStringLiteral("NB=kann nicht beurteilt werden")
               << QStringLiteral("NT=nicht teilgenommen") << QStringLiteral("NE=nicht erteilt")
               << QStringLiteral("LM=kein Unterricht wegen Lehrermangels");
}

bool TKonfEntryRules::IsGradeColumn(int aCol) const { return FKonf.Columns().IsGrade(aCol); }

bool TKonfEntryRules::IsLernbereichColumn(int aCol) const {
    return IsGradeColumn(aCol) && FKonf.Faecher().value(TKonfColumns::SubjectOf(aCol)).startsWith(QStringLiteral("LB-"));
}

const QStringList& TKonfEntryRules::NotenFor(int aCol) const {
    // The learning-area grades are whole grades of the section record in every display.
    static const QStringList lernbereich{QStringLiteral(" = Kein Eintrag"), QStringLiteral("1=sehr gut"),
                                         QStringLiteral("2=gut"),           QStringLiteral("3=befriedigend"),
                                         QStringLiteral("4=ausreichend"),   QStringLiteral("5=mangelhaft"),
                                         QStringLiteral("6=ungenügend")};
    return IsLernbereichColumn(aCol) ? lernbereich : FNoten;
}

bool TKonfEntryRules::LernbereicheShown() const {
    const QStringList& faecher = FKonf.Faecher();
    return faecher.size() >= 2 && faecher.at(faecher.size() - 2) == QStringLiteral("LB-GW") &&
           faecher.last() == QStringLiteral("LB-NW");
}

int TKonfEntryRules::LastGradeCol() const {
    return LernbereicheShown() ? FKonf.Columns().Vers() - 4 : FKonf.Columns().Vers() - 1;
}

bool TKonfEntryRules::AdmitsCourseLevel(const QString& aFachkrz) const {
    const QString key = QLatin1Char('-') + aFachkrz + QLatin1Char('-');
    const QString schulform = FKonf.Schulform();
    if (schulform == QStringLiteral("H")) return QStringLiteral("-E-M-").contains(key);
    if (schulform == QStringLiteral("GE")) return QStringLiteral("-M-E-D-E5-E6-E7-E8-E9-PH-CH-NW-").contains(key);
    return false;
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
    return lengths.value((aTable + QLatin1Char('.') + aColumn).toLower(), 0);
}

const char* TKonfEntryRules::SectionColumn(int aCol) const {
    switch (aCol) {
    case TKonfColumns::LE: return "AV_Leist";
    case TKonfColumns::ZU: return "AV_Zuv";
    case TKonfColumns::SV: return "SV_Verant";
    default: break;
    }
    if (aCol == FKonf.Columns().Vers()) return "VersetzungKrz";
    if (aCol == FKonf.Columns().Abschluss()) return "Abschluss";
    return nullptr;
}

bool TKonfEntryRules::CheckCellValue(const QString& aValue, int aCol, int aRow, bool aMessages) const {
    auto refuse = [&](const QString& text) {
        if (aMessages && FKonf.OnInfo) FKonf.OnInfo(text);
        return false;
    };
    const TKonfTable& table = FKonf.Table();
    const QString v = aValue.trimmed();
    if (aRow <= 0 || v.isEmpty()) return true;
    if (TKonfColumns::IsHours(aCol)) {
        const bool total = aCol == TKonfColumns::Fehlstd;
        return CheckHours(v, total, table.Text(total ? TKonfColumns::FehlstdU : TKonfColumns::Fehlstd, aRow), aMessages);
    }
    if (TKonfColumns::IsKopfnote(aCol))
        return IsNameIn(Kopfnoten(), v) || refuse(kUnzulaessig + QStringLiteral(" Erlaubt sind 1 bis 4."));
    if (IsGradeColumn(aCol) && table.Tag(aCol, aRow) != 0) {
        if (IsLernbereichColumn(aCol))
            return IsNameIn(NotenFor(aCol), v) || refuse(kUnzulaessig + QStringLiteral(" Erlaubt sind ganze Noten 1 bis 6."));
        const QString grade = NormalizedGrade(WithoutWarnings(v), aCol);
        // A completed subject's grade keeps its mark; no other grade carries one.
        if (grade.startsWith(QLatin1Char('*'))) return IstAbgeschlossen(aCol, aRow) || refuse(GradeRefusal());
        return grade.isEmpty() || IsNameIn(FNoten, grade) || refuse(GradeRefusal());
    }
    if (const char* column = SectionColumn(aCol)) {
        const int length = KonfColumnLength(QStringLiteral("SchuelerLernabschnittsdaten"), QString::fromLatin1(column));
        if (length > 0 && v.size() > length)
            return refuse(QStringLiteral("Der Eintrag \"%1\" ist zu lang (höchstens %2 Zeichen)").arg(v, QString::number(length)));
    }
    return true;
}

bool TKonfEntryRules::CheckHours(const QString& aValue, bool aTotal, const QString& aOther, bool aMessages) const {
    auto refuse = [&](const QString& text) {
        if (aMessages && FKonf.OnInfo) FKonf.OnInfo(text);
        return false;
    };
    const QString v = aValue.trimmed();
    if (v.isEmpty()) return true;
    // Plain digits only: what is accepted is what is saved.
    if (!IsPlainHours(v)) return refuse(QStringLiteral("Der eingegebene Wert muss numerisch und >= Null sein!"));
    const int n = v.toInt();
    if (n > MaxHours) return refuse(QStringLiteral("Der eingegebene Wert darf höchstens %1 sein!").arg(MaxHours));
    const QString other = aOther.trimmed();
    const int otherHours = IsPlainHours(other) ? other.toInt() : 0;
    const int total = aTotal ? n : otherHours, unexcused = aTotal ? otherHours : n;
    if (unexcused > total) return refuse(QStringLiteral("Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"));
    return true;
}

QString TKonfEntryRules::GradeRefusal() const {
    return kUnzulaessig + QStringLiteral(" Erlaubt sind ") + allowedText(FNoten, FKonf.PunkteStattNoten) + QLatin1Char('.');
}

QString TKonfEntryRules::NormalizedGrade(const QString& aText, int aCol) const {
    // "09" is 9 points; learning areas and grade display keep what was typed.
    if (!FKonf.PunkteStattNoten || (aCol >= 0 && IsLernbereichColumn(aCol)) || !paddedPoints.match(aText).hasMatch())
        return aText;
    return QString::number(aText.toInt());
}

bool TKonfEntryRules::IstAbgeschlossen(int aCol, int aRow, QString* aText) const {
    const int tag = FKonf.Table().Tag(aCol, aRow);
    const TKonferenz::TPupil* p = FKonf.pupilOfRow(aRow);
    if (!p || tag == 0 || !IsGradeColumn(aCol)) return false;
    // Course choices (WP, AGGT, ZUV) show completed grades without the "*".
    const QString entry = FKonf.Faecher().value(TKonfColumns::SubjectOf(aCol));
    const bool courseChoice = entry.startsWith(QStringLiteral("WP")) || entry.startsWith(QStringLiteral("AGGT")) ||
                              entry.startsWith(QStringLiteral("ZUV"));
    for (const TKonferenz::TPupil::TResult& r : p->Results)
        if (r.ID == tag) {
            if (r.Hochrechnung >= 0) return false;
            if (aText) *aText = FKonf.GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, !courseChoice);
            return true;
        }
    return false;
}

bool TKonfEntryRules::CellEditable(int aCol, int aRow) const {
    const TKonfColumns& columns = FKonf.Columns();
    const TKonfTable& table = FKonf.Table();
    if (aRow < 1 || aCol < 1) return false;
    if (!columns.IsSubject(aCol)) return !columns.IsRemark(aCol);
    if (columns.IsCourse(aCol))
        return table.Tag(aCol, aRow) != 0 || AdmitsCourseLevel(FKonf.Faecher().value(TKonfColumns::SubjectOf(aCol)));
    return table.Tag(aCol, aRow) != 0;
}

bool TKonfEntryRules::EditStart(int aCol, int aRow) {
    const TKonfColumns& columns = FKonf.Columns();
    const TKonfTable& table = FKonf.Table();
    if (!columns.IsSubject(aCol)) return CellEditable(aCol, aRow);
    if (IstAbgeschlossen(aCol, aRow)) return true;  // typing is answered by TextChanged
    const bool courseColumn = columns.IsCourse(aCol);
    const bool editable = courseColumn ? AdmitsCourseLevel(FKonf.Faecher().value(TKonfColumns::SubjectOf(aCol))) &&
                                             table.Tag(aCol, aRow) != 0
                                       : table.Tag(aCol, aRow) != 0;
    return editable;
}

QString TKonfEntryRules::TextChanged(int aCol, int aRow, const QString& aText) {
    const TKonfTable& table = FKonf.Table();
    const TKonfColumns& columns = FKonf.Columns();
    TKonfModel& model = FKonf.Model();
    if (!table.Contains(aCol, aRow)) return aText;
    const TKonfModel::TBatch batch(model);
    QString text = aText;
    if (columns.IsGrade(aCol)) {
        const QString trimmed = aText.trimmed();
        const qsizetype marks = trimmed.size() - WithoutWarnings(trimmed).size();
        text = trimmed.left(marks) + NormalizedGrade(trimmed.mid(marks), aCol);
    }
    model.SetText(aCol, aRow, text);
    if (columns.IsSubject(aCol)) {
        if (columns.IsCourse(aCol)) {
            // A negative key marks a changed course level; its value stays the subject's.
            if (const int tag = table.Tag(aCol, aRow); tag > 0) model.SetTag(aCol, aRow, -tag);
        } else {
            QString stored;
            if (IstAbgeschlossen(aCol, aRow, &stored)) {
                if (FKonf.OnInfo) FKonf.OnInfo(QStringLiteral("Noten abgeschlossener Fächer können nicht verändert werden!"));
                model.SetText(aCol, aRow, stored);
            }
        }
    }
    return table.Text(aCol, aRow);
}

bool TKonfEntryRules::ToggleMahnung(int aCol, int aRow) {
    const TKonfTable& table = FKonf.Table();
    if (!table.Contains(aCol, aRow) || aRow < 1 || !IsGradeColumn(aCol) || aCol > LastGradeCol()) return false;
    const QString text = table.Text(aCol, aRow);
    if (text.isEmpty()) return false;
    FKonf.Model().SetText(aCol, aRow, text.startsWith(QLatin1Char('!')) ? text.mid(1) : QLatin1Char('!') + text);
    return true;
}

bool TKonfEntryRules::SetRemark(int aCol, int aRow, const QString& aText) {
    QVector<TKonfRemark>* list = FKonf.RemarkList(aCol);
    if (!list || aRow < 1 || aRow > list->size() || !FKonf.Table().Contains(aCol, aRow)) return false;
    if (aText.size() > MaxRemarkLength) {
        if (FKonf.OnInfo)
            FKonf.OnInfo(QStringLiteral("Die Bemerkung ist zu lang: %1 Zeichen, erlaubt sind höchstens %2.")
                             .arg(aText.size())
                             .arg(MaxRemarkLength));
        return false;
    }
    (*list)[aRow - 1] = {aText, true};
    FKonf.Model().SetText(aCol, aRow, RemarkCellText(aText));
    return true;
}

bool TKonfEntryRules::IsDeficitText(const QString& aText, int aCol) const {
    QString s = aText;
    if (s.startsWith(QLatin1Char('!')) || s.startsWith(QLatin1Char('*'))) s.remove(0, 1);
    if (FKonf.PunkteStattNoten && !(aCol >= 0 && IsLernbereichColumn(aCol))) s = PointsToGrade(s);
    return s == QStringLiteral("4-") || s.startsWith(QLatin1Char('5')) || s.startsWith(QLatin1Char('6'));
}

std::optional<QString> TKonfEntryRules::StoredGrade(const QString& aCellText, bool aPoints) const {
    const QString v = WithoutWarnings(aCellText.trimmed()).trimmed();
    if (v.isEmpty()) return QString();
    if (FNotenNamen.isEmpty())
        for (const QString& entry : FNoten)
            if (const QString name = EntryName(entry); !name.isEmpty()) FNotenNamen.insert(name.toUpper(), name);
    const auto found = FNotenNamen.constFind(v.toUpper());
    if (found == FNotenNamen.constEnd()) return std::nullopt;
    bool numeric = false;
    found->toInt(&numeric);
    if (aPoints && numeric) {
        const QString grade = PointsToGrade(*found);
        if (grade.isEmpty()) return std::nullopt;
        return grade;
    }
    return *found;
}

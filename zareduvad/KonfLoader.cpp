/*
 * Fills the conference from the host database. It opens the school, class, subject and course
 * queries, then reads one class's pupils with their section records, results, remarks, course
 * levels and repeated grades, and builds the table's subject entries and cells through the model.
 * InitZareduvad sets the school-wide state (school form, years, classes, course kinds). LoadKlasse
 * then closes the detail queries, points the pupil and section queries at a class and section,
 * chooses grades or points, and calls FillGrid, which calls readPupils. A failed open is reported
 * through the conference's message and leaves that query closed, so later steps check Active()
 * before reading.
 */
#include "KonfLoader.h"

#include "IniFile.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "Registry.h"
#include "RemarkText.h"
#include "SysUtils.h"
#include "kvStrUtils.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {
using TPupil = TKonferenz::TPupil;

// A grade matches as "-" + ASDJahrgang + "-", so "05" matches and "5" does not. These grades get
// the REL entry at A-schools and admit the learning-area entries.
const QString kKopfJahrgaenge = QStringLiteral("-05-06-07-08-09-10-");
// Statistic subject keys that isReligion counts as religion; QStringList::contains compares them
// case-sensitively.
const QStringList kReligionKrz{QStringLiteral("ER"), QStringLiteral("KR"), QStringLiteral("XR"), QStringLiteral("OH"),
                               QStringLiteral("IR"), QStringLiteral("OR"), QStringLiteral("HR"), QStringLiteral("XO"),
                               QStringLiteral("SO"), QStringLiteral("PP")};

// An invalid field reads as an empty string.
QString text(const TField& f) { return f.IsValid() ? f.AsString() : QString(); }
// An invalid or null field gives 0. Otherwise the variant's int is used, and when that does not
// convert, the trimmed text goes through StrToIntDef with 0 as default, so a key stored as text
// still counts and "x" gives 0.
int integer(const TField& f) {
    if (!f.IsValid() || f.IsNull()) return 0;
    // Keys and numbers come from the engines as numbers: no detour through text.
    const QVariant v = f.Value();
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : StrToIntDef(f.AsString().trimmed(), 0);
}
}  // namespace

// On failure the query is closed, any error while closing is swallowed, and the query's name with
// the error text goes to the conference's message. False lets callers skip reading it. Only
// Exception is caught.
bool TKonfLoader::openQuery(TADOQuery& q) {
    try {
        q.Open();
        return true;
    } catch (const Exception& e) {
        try {
            q.Close();
        } catch (...) {
        }
        FKonf.message(TdmKonf::NameOf(q) + QStringLiteral(": ") + e.Message());
        return false;
    }
}

// Every query is closed before its SQL changes. Then the course query opens, followed by the
// school, pupil, section, result, subject, class and year queries, and the remark query with ID 1.
// Each failed open is reported and skipped. Finally the subject maps are rebuilt from the subject
// query.
void TKonfLoader::PrepareQueries(const QString& aKlasse, int aJahr, int aAbschnitt) {
    TdmKonf& d = FKonf.dm();
    for (TADOQuery* q : {&d.qrySchueler, &d.qryLernabschnitt, &d.qryLeistungen, &d.qryFaecher, &d.qryKlassen,
                         &d.qryJahrgaenge, &d.qryAUE, &d.qryEigeneschule, &d.qryKurse})
        q->Close();
    d.qryKurse.SetSQL(FStatements.Kurse());
    openQuery(d.qryKurse);
    d.qrySchueler.SetSQL(FStatements.Schueler());
    d.qrySchueler.ParamByName(QStringLiteral("Klasse")).SetValue(aKlasse);
    d.qryLernabschnitt.SetSQL(FStatements.Lernabschnitte(aJahr, aAbschnitt));
    d.qryLeistungen.SetSQL(leistungenSQL());
    d.qryFaecher.SetSQL(FStatements.Faecher());
    d.qryKlassen.SetSQL(FStatements.Klassen());
    d.qryJahrgaenge.SetSQL(FStatements.Jahrgaenge());
    d.qryAUE.SetSQL(FStatements.FachBemerkungen());
    d.qryEigeneschule.SetSQL(FStatements.EigeneSchule());
    for (TADOQuery* q : {&d.qryEigeneschule, &d.qrySchueler, &d.qryLernabschnitt, &d.qryLeistungen, &d.qryFaecher,
                         &d.qryKlassen, &d.qryJahrgaenge})
        openQuery(*q);
    d.qryAUE.ParamByName(QStringLiteral("ID")).SetValue(1);
    openQuery(d.qryAUE);
    // Both maps are cleared even when the subject query did not open, so a failed load leaves them
    // empty rather than holding the last school's subjects.
    FKonf.FFachgruppen.clear();
    FKonf.FFachnamen.clear();
    if (d.qryFaecher.Active()) {
        const TField krz = d.qryFaecher.FieldByName(QStringLiteral("FachKrz")),
                     gruppe = d.qryFaecher.FieldByName(QStringLiteral("Fachgruppe_ID"));
        // For a repeated FachKrz the first row wins; a null group is stored as -1.
        for (d.qryFaecher.First(); !d.qryFaecher.Eof(); d.qryFaecher.Next())
            if (!FKonf.FFachgruppen.contains(text(krz))) FKonf.FFachgruppen.insert(text(krz), gruppe.IsNull() ? -1 : integer(gruppe));
        // Names are read only when the subject query has a Bezeichnung column, in a second pass
        // over the rows.
        if (const TField name = d.qryFaecher.FindField(QStringLiteral("Bezeichnung")); name.IsValid())
            for (d.qryFaecher.First(); !d.qryFaecher.Eof(); d.qryFaecher.Next())
                if (!FKonf.FFachnamen.contains(text(krz))) FKonf.FFachnamen.insert(text(krz), text(name));
        // Leaves the cursor on the first subject for later readers of the query.
        d.qryFaecher.First();
    }
}

// Rebuilds the result statement after the result options (OhneAbgFaecher, AufsZeugnis) change. The
// query reopens only while the section query is active.
void TKonfLoader::ApplyResultOptions() {
    TdmKonf& d = FKonf.dm();
    d.qryLeistungen.SetSQL(leistungenSQL());
    if (d.qryLernabschnitt.Active()) openQuery(d.qryLeistungen);
}

// The result statement with the conference's current result options. PrepareQueries and
// ApplyResultOptions call it without sections; readPupils passes the loaded section keys.
QString TKonfLoader::leistungenSQL(const QList<int>& aSections) const {
    return FStatements.Leistungen(FKonf.Settings.OhneAbgFaecher, FKonf.Settings.AufsZeugnis, aSections);
}

// Opens both connections with a statement timeout, prepares the kept queries, and fills the
// school-wide state the conference reads later. An absent or empty school record leaves school
// form, year, section and section count empty or 0.
void TKonfLoader::InitZareduvad() {
    TdmKonf& d = FKonf.dm();
    // A load that cannot finish (a stuck server, a table locked for a schema
    // change) ends with a message rather than a window that never comes back.
    d.conVeltra.SetStatementTimeout(kDbStatementTimeoutMs);
    d.conIntern.SetStatementTimeout(kDbStatementTimeoutMs);
    d.conVeltra.Open(FKonf.FDBConn);
    // These arguments only give the queries first parameters; LoadKlasse sets the class, year and
    // section that are shown.
    PrepareQueries(QStringLiteral("11"), 2007, 1);
    d.qrySchuelerZuweisungen.SetSQL(FStatements.Zuweisungen());
    const TADOQuery& schule = d.qryEigeneschule;
    const bool haveSchool = schule.Active() && !schule.IsEmpty();
    FKonf.FSchulform = haveSchool ? text(schule.FieldByName(QStringLiteral("Schulformkrz"))).trimmed().toUpper() : QString();
    // Every school form other than BK and SB counts as an A-school, including an empty form when
    // no school record was read.
    FKonf.FIstASchule = FKonf.FSchulform != QStringLiteral("BK") && FKonf.FSchulform != QStringLiteral("SB");
    d.qryAUE.ParamByName(QStringLiteral("ID")).SetValue(1);
    d.conIntern.Open(FKonf.FInternConn);
    d.qryPrueford_Optionen.SetSQL(FStatements.PruefOrdOptionen());
    // Selects the exam-option rows whose school-form list holds this form between dashes, e.g.
    // "%-GY-%" matches "-GE-GY-".
    d.qryPrueford_Optionen.ParamByName(QStringLiteral("SF")).SetValue(QStringLiteral("%-") + FKonf.FSchulform + QStringLiteral("-%"));
    openQuery(d.qryPrueford_Optionen);

    FKonf.FKlassen.clear();
    // Class names come from the first column of the class query. FKlasse starts as the first of
    // them, or empty when there is none.
    if (d.qryKlassen.Active())
        for (d.qryKlassen.First(); !d.qryKlassen.Eof(); d.qryKlassen.Next()) FKonf.FKlassen << text(d.qryKlassen.Fields(0));
    if (d.qryKlassen.Active()) d.qryKlassen.First();

    FKonf.FAktJahr = haveSchool ? integer(schule.FieldByName(QStringLiteral("Schuljahr"))) : 0;
    FKonf.FAktAbschnitt = haveSchool ? integer(schule.FieldByName(QStringLiteral("SchuljahrAbschnitt"))) : 0;
    FKonf.FAnzahlAbschnitte = haveSchool ? integer(schule.FieldByName(QStringLiteral("AnzahlAbschnitte"))) : 0;

    // The school's settings: an INI text in the school record.
    IniFile ini;
    ini.SetText(haveSchool ? text(schule.FieldByName(QStringLiteral("Einstellungen"))) : QString());
    // With no Schuljahresliste setting, the year list starts at the current year and so holds only
    // its sections.
    const int firstYear = ini.ReadInteger(QStringLiteral("Einstellungen"), QStringLiteral("Schuljahresliste"), FKonf.FAktJahr);
    FKonf.FFachfarben = ini.ReadSectionValues(QStringLiteral("Farben"));

    d.qrySchlfb.SetSQL(FStatements.Wiederholungen());

    // One entry per year and section, from firstYear to the current year. With firstYear one
    // before the current year and 2 sections, this gives four entries, year by year. A firstYear
    // after the current year, or 0 sections, gives none.
    FKonf.FSchuljahre.clear();
    for (int y = firstYear; y <= FKonf.FAktJahr; ++y)
        for (int s = 1; s <= FKonf.FAnzahlAbschnitte; ++s) FKonf.FSchuljahre << SchoolYearText(y, s);
    FKonf.FKlasse = FKonf.FKlassen.value(0);

    // Course kinds are kept as "Kursart=InternBez" pairs, read with a local query on the host
    // connection. FillGrid looks up the part after "=" by kind.
    FKonf.FKursarten.clear();
    TADOQuery kursarten(&d.conVeltra);
    kursarten.setObjectName(QStringLiteral("qryKursarten"));
    kursarten.SetSQL(FStatements.Kursarten());
    if (openQuery(kursarten))
        for (; !kursarten.Eof(); kursarten.Next())
            FKonf.FKursarten << text(kursarten.FieldByName(QStringLiteral("Kursart"))) + QLatin1Char('=') +
                              text(kursarten.FieldByName(QStringLiteral("InternBez")));
}

// Returns false, with a message, when the class has no pupils; FillGrid is then not called and the
// table is not rebuilt.
bool TKonfLoader::LoadKlasse(const QString& aKlasse, int aJahr, int aAbschnitt) {
    TdmKonf& d = FKonf.dm();
    // The section, result and remark queries follow the pupil query; closed, they
    // do not re-run on every move of it. They open again when first asked for.
    closeDetails();
    d.qrySchueler.Close();
    // The previous class's settings are saved before FKlasse changes, and only when the class
    // differs.
    if (aKlasse != FKonf.FKlasse) FKonf.SaveKlassenSettings();
    FKonf.FKlasse = aKlasse;
    FKonf.FJahr = aJahr;
    FKonf.FAbschnitt = aAbschnitt;
    d.qrySchueler.SetSQL(FStatements.Schueler());
    d.qrySchueler.ParamByName(QStringLiteral("Klasse")).SetValue(aKlasse);
    d.qryLernabschnitt.SetSQL(FStatements.Lernabschnitte(aJahr, aAbschnitt));
    openQuery(d.qrySchueler);
    FKonf.FCaption = QStringLiteral("Zareduvadübersicht für Klasse ") + aKlasse + QStringLiteral(" Schuljahr: ") +
               SchoolYearText(aJahr, aAbschnitt);

    // These defaults stay when the class or its year record is not found; sekStufe then stays
    // empty.
    FKonf.FKlassenlehrerLabel = QStringLiteral("-/-");
    FKonf.FASDJahrg = QStringLiteral("47");
    QString sekStufe;
    // Locate moves the class query's cursor to the class's row, and the field reads below depend
    // on that row.
    if (d.qryKlassen.Active() && d.qryKlassen.Locate(QStringLiteral("Klasse"), aKlasse)) {
        FKonf.FKlassenlehrerLabel = QStringLiteral("KL.: ") + text(d.qryKlassen.FieldByName(QStringLiteral("KlassenlehrerKrz")));
        const QString stv = text(d.qryKlassen.FieldByName(QStringLiteral("StvKlassenlehrerKrz")));
        if (!stv.isEmpty()) FKonf.FKlassenlehrerLabel += QLatin1Char('/') + stv;
        const TField jahrgang = d.qryKlassen.FieldByName(QStringLiteral("Jahrgang_ID"));
        if (d.qryJahrgaenge.Active() && !jahrgang.IsNull() &&
            d.qryJahrgaenge.Locate(QStringLiteral("ID"), jahrgang.Value()))
        {
            FKonf.FASDJahrg = text(d.qryJahrgaenge.FieldByName(QStringLiteral("ASDJahrgang")));
            // SekStufe is read only when the year query has that column.
            if (const TField stufe = d.qryJahrgaenge.FindField(QStringLiteral("SekStufe")); stufe.IsValid())
                sekStufe = text(stufe);
        }
    }

    if (!d.qrySchueler.Active() || d.qrySchueler.IsEmpty()) {
        FKonf.message(QStringLiteral("Keine Schueler in der Klasse ") + aKlasse + QStringLiteral(" gefunden"));
        return false;
    }
    // A set PunkteOverride wins over both the class's year and the stored choice.
    if (FKonf.PunkteOverride) {
        FKonf.PunkteStattNoten = *FKonf.PunkteOverride;
    } else {
        // Each class in its own display: the upper grades count in points until
        // the user chose otherwise for that class; the last class's choice never carries over.
        FKonf.PunkteStattNoten = sekStufe.startsWith(QStringLiteral("SII"), Qt::CaseInsensitive) ||
                           QStringList{QStringLiteral("EF"), QStringLiteral("Q1"), QStringLiteral("Q2")}.contains(FKonf.FASDJahrg);
        // A registry error leaves the default taken from the year.
        try {
            TRegistry reg;
            if (reg.OpenKeyReadOnly(KlassenKey(FKonf.FRegBasis, aKlasse)) && reg.ValueExists(QStringLiteral("PUNKTESTATTNOTEN")))
                FKonf.PunkteStattNoten = reg.ReadBool(QStringLiteral("PUNKTESTATTNOTEN"));
        } catch (const ERegistryException&) {
        }
    }
    // The grade list depends on PunkteStattNoten, so it is built after that choice and before
    // FillGrid writes grade texts.
    FKonf.FRules.BuildNotenListe();
    FillGrid();
    return true;
}

void TKonfLoader::closeDetails() {
    TdmKonf& d = FKonf.dm();
    for (TADOQuery* q : {&d.qryAUE, &d.qryLeistungen, &d.qryLernabschnitt}) q->Close();
}

// Uses the active section query, or opens it while the pupil query is open. Returns false
// otherwise, or when the open fails.
bool TKonfLoader::openSectionQuery() {
    TdmKonf& d = FKonf.dm();
    return d.qryLernabschnitt.Active() || (d.qrySchueler.Active() && openQuery(d.qryLernabschnitt));
}

// A religion key counts as religion except at an A-school from ASD grade "11" on. The grade is
// compared as text, so "11", "12", "EF" and "Q1" reach "11" while "09" and "10" stay below.
bool TKonfLoader::isReligion(const QString& aStatFachkrz) const {
    if (!kReligionKrz.contains(aStatFachkrz)) return false;
    // From grade 11 on an A-school teaches religion as an ordinary subject.
    return !(FKonf.FIstASchule && FKonf.FASDJahrg.compare(QStringLiteral("11")) >= 0);
}

// The pupils of the open pupil query with everything the table shows of them,
// read with one statement per table instead of the master-detail round per
// pupil; rows and their order are those of the conference's own statements.
void TKonfLoader::readPupils() {
    TdmKonf& d = FKonf.dm();
    // Cleared first, so a closed pupil query leaves the conference with no pupils.
    FKonf.FPupils.clear();
    TADOQuery& pupils = d.qrySchueler;
    if (!pupils.Active()) return;
    const TField id = pupils.FieldByName(QStringLiteral("Id")), name = pupils.FieldByName(QStringLiteral("Name")),
                 vorname = pupils.FieldByName(QStringLiteral("Vorname")),
                 klasse = pupils.FieldByName(QStringLiteral("Klasse")),
                 geschlecht = pupils.FieldByName(QStringLiteral("Geschlecht"));
    FKonf.FPupils.reserve(size_t(pupils.RecordCount()));
    for (pupils.First(); !pupils.Eof(); pupils.Next()) {
        TPupil p;
        p.Id = integer(id);
        p.Name = text(name);
        p.Vorname = text(vorname);
        p.Klasse = text(klasse);
        p.Geschlecht = integer(geschlecht);
        FKonf.FPupils.push_back(std::move(p));
    }
    // Leaves the pupil cursor on its first row for the kept detail queries.
    pupils.First();
    // Row numbers address pupils (in the window, the print and the commands): the order
    // is German and fixed here, not left to the engine's collation.
    {
        // Sort keys are computed once per pupil. Ties on surname and first name fall back to Id,
        // so equal names still come out in one repeatable order.
        struct TKey {
            QString Name, Vorname;
        };
        std::vector<std::pair<TKey, TPupil>> keyed;
        keyed.reserve(FKonf.FPupils.size());
        for (TPupil& p : FKonf.FPupils) keyed.push_back({{GermanSortKey(p.Name), GermanSortKey(p.Vorname)}, std::move(p)});
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (const int c = a.first.Name.compare(b.first.Name)) return c < 0;
            if (const int c = a.first.Vorname.compare(b.first.Vorname)) return c < 0;
            return a.second.Id < b.second.Id;
        });
        FKonf.FPupils.clear();
        for (auto& [key, p] : keyed) FKonf.FPupils.push_back(std::move(p));
    }
    // Without pupils no detail statements are run.
    if (FKonf.FPupils.empty()) return;
    // byId and bySection point into FPupils. The vector is not resized after this, so the pointers
    // stay valid through every detail read below.
    QHash<int, TPupil*> byId;
    QList<int> ids;
    for (TPupil& p : FKonf.FPupils) {
        byId.insert(p.Id, &p);
        ids << p.Id;
    }

    // Section records: the first row per pupil, as the detail query's cursor.
    QHash<int, TPupil*> bySection;
    QList<int> sectionIds;
    {
        TADOQuery q(&d.conVeltra);
        q.setObjectName(TdmKonf::NameOf(d.qryLernabschnitt));
        q.SetSQL(FStatements.Lernabschnitte(FKonf.FJahr, FKonf.FAbschnitt, ids));
        // Forward-only because each statement is read once, in order.
        q.SetForwardOnly(true);
        if (openQuery(q)) {
            auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)); };
            const TField fId = f("ID"), fSchueler = f("Schueler_ID"), fF = f("SumFehlstd"), fU = f("SumFehlstdU"),
                         fLE = f("AV_Leist"), fZU = f("AV_Zuv"), fSV = f("SV_Verant"), fVers = f("VersetzungKrz"),
                         fAbschl = f("Abschluss"), fBem = f("ZeugnisBem"), fGS = f("Gesamtnote_GS"),
                         fNW = f("Gesamtnote_NW");
            for (; !q.Eof(); q.Next()) {
                TPupil* p = byId.value(integer(fSchueler));
                // Rows of unknown pupils are skipped.
                if (!p || p->Section) continue;
                TPupil::TSection s;
                s.ID = integer(fId);
                // The hour sums stay variants so FillGrid can show a null as "0".
                s.SumFehlstd = fF.Value();
                s.SumFehlstdU = fU.Value();
                s.AV_Leist = text(fLE);
                s.AV_Zuv = text(fZU);
                s.SV_Verant = text(fSV);
                s.VersetzungKrz = text(fVers);
                s.Abschluss = text(fAbschl);
                s.ZeugnisBem = text(fBem);
                s.Gesamtnote_GS = text(fGS);
                s.Gesamtnote_NW = text(fNW);
                p->Section = s;
                // bySection leads the result, remark and course-level rows to their pupil by
                // section key.
                bySection.insert(s.ID, p);
                sectionIds << s.ID;
            }
        }
    }

    // Without any section record, no results, remarks or course levels are read; repeated grades
    // still are.
    if (!sectionIds.isEmpty()) {
        // Subjects by key for the look-up fields of the result query.
        QHash<int, QPair<QString, QString>> faecher;
        if (d.qryFaecher.Active()) {
            const TField fId = d.qryFaecher.FieldByName(QStringLiteral("ID")),
                         fKrz = d.qryFaecher.FieldByName(QStringLiteral("FachKrz")),
                         fStat = d.qryFaecher.FieldByName(QStringLiteral("StatistikKrz"));
            for (d.qryFaecher.First(); !d.qryFaecher.Eof(); d.qryFaecher.Next()) {
                const int key = integer(fId);
                // For a repeated subject key the first row wins.
                if (!faecher.contains(key)) faecher.insert(key, {text(fKrz), text(fStat)});
            }
            d.qryFaecher.First();
        }
        TADOQuery q(&d.conVeltra);
        q.setObjectName(TdmKonf::NameOf(d.qryLeistungen));
        q.SetSQL(leistungenSQL(sectionIds));
        q.SetForwardOnly(true);
        if (openQuery(q)) {
            auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)); };
            const TField fId = f("ID"), fAbschnitt = f("Abschnitt_Id"), fFach = f("Fach_ID"), fLehrer = f("FachLehrer"),
                         fKursart = f("Kursart"), fNote = f("NotenKrz"), fSort = f("Sortierung"),
                         fHoch = f("Hochrechnung"), fWarn = f("Warnung"), fKurs = f("Kurs_ID");
            for (; !q.Eof(); q.Next()) {
                TPupil* p = bySection.value(integer(fAbschnitt));
                if (!p) continue;
                TPupil::TResult r;
                r.ID = integer(fId);
                r.Fach_ID = integer(fFach);
                r.FachLehrer = text(fLehrer);
                r.Kursart = text(fKursart);
                r.NotenKrz = text(fNote);
                r.Sortierung = integer(fSort);
                r.Hochrechnung = integer(fHoch);
                r.Warnung = text(fWarn);
                r.Kurs_ID = fKurs.Value();
                const auto fach = faecher.constFind(r.Fach_ID);
                // For an unknown or null Fach_ID, Fachkrz and StatFachkrz stay empty.
                if (fach != faecher.constEnd() && !fFach.IsNull()) {
                    r.Fachkrz = fach->first;
                    r.StatFachkrz = fach->second;
                }
                p->Results.push_back(std::move(r));
            }
        }

        TADOQuery aue(&d.conVeltra);
        aue.setObjectName(TdmKonf::NameOf(d.qryAUE));
        aue.SetSQL(FStatements.FachBemerkungen(sectionIds));
        if (openQuery(aue)) {
            // Only the first remark row per section is kept, and its ID becomes the pupil's
            // RemarkId.
            QSet<int> seen;
            const TField fAbschnitt = aue.FieldByName(QStringLiteral("Abschnitt_Id")),
                         fLels = aue.FieldByName(QStringLiteral("LELS")), fAsv = aue.FieldByName(QStringLiteral("ASV"));
            const TField fRemarkId = aue.FieldByName(QStringLiteral("ID"));
            for (; !aue.Eof(); aue.Next()) {
                const int section = integer(fAbschnitt);
                if (seen.contains(section)) continue;
                seen.insert(section);
                if (TPupil* p = bySection.value(section)) {
                    p->RemarkId = integer(fRemarkId);
                    p->LELS = text(fLels);
                    p->ASV = text(fAsv);
                }
            }
        }

        // Course levels as loaded: a save writes over them only while they are unchanged.
        TADOQuery levels(&d.conVeltra);
        levels.setObjectName(TdmKonf::NameOf(d.qrySchuelerZuweisungen));
        levels.SetSQL(FStatements.Zuweisungen(sectionIds));
        levels.SetForwardOnly(true);
        if (openQuery(levels)) {
            const TField fAbschnitt = levels.FieldByName(QStringLiteral("Abschnitt_ID")),
                         fFach = levels.FieldByName(QStringLiteral("Fach_ID")),
                         fKursart = levels.FieldByName(QStringLiteral("Kursart"));
            for (; !levels.Eof(); levels.Next())
                if (TPupil* p = bySection.value(integer(fAbschnitt)))
                    p->Section->Zuweisungen.insert(integer(fFach), text(fKursart));
        }
    }

    // Repeated grades for the name column.
    TADOQuery wh(&d.conVeltra);
    wh.setObjectName(TdmKonf::NameOf(d.qrySchlfb));
    wh.SetSQL(FStatements.Wiederholungen(ids));
    if (openQuery(wh)) {
        const TField fSchueler = wh.FieldByName(QStringLiteral("Schueler_ID")),
                     fJahrgang = wh.FieldByName(QStringLiteral("ASDJahrgang"));
        for (; !wh.Eof(); wh.Next())
            if (TPupil* p = byId.value(integer(fSchueler))) p->Repeated << text(fJahrgang);
    }
}

// Builds the table in two passes over the pupils. The first pass collects the entry list FFaecher
// from their results; the second fills each pupil's row. Progress counts two steps per pupil, one
// in each pass.
void TKonfLoader::FillGrid() {
    readPupils();
    const int pupils = int(FKonf.FPupils.size());
    if (FKonf.OnProgressStart) FKonf.OnProgressStart(2 * pupils, pupils ? FKonf.FPupils.front().Klasse : FKonf.FKlasse, TKonfProgress::Laden);
    // A set FaecherOverride replaces the class's stored subject list. The filter holds subject
    // codes framed by '#', and an empty filter admits every subject. The filter is applied only in
    // the first pass.
    const QString filter =
        FKonf.FaecherOverride ? *FKonf.FaecherOverride : FKonf.LoadFaecherliste(pupils ? FKonf.FPupils.front().Klasse : FKonf.FKlasse);

    // First pass: which subject entries the results call for.
    struct TEntry {
        QString Name;
        int Sortierung;
    };
    std::vector<TEntry> ordinary;
    bool wp1 = false, wp2 = false;
    // k and m are the most AGGT and ZUV results of any one pupil, and they become the numbered
    // entries AGGT1..k and ZUV1..m. Pupils with 2 and 3 AGGT results give AGGT1 to AGGT3.
    int aggtTotal = 0, zuvTotal = 0, k = 0, m = 0;
    for (const TPupil& p : FKonf.FPupils) {
        int aggt = 0, zuv = 0;
        for (const TPupil::TResult& r : p.Results) {
            if (!filter.isEmpty() && !filter.contains(QLatin1Char('#') + r.Fachkrz + QLatin1Char('#'))) continue;
            const QString& kind = r.Kursart;
            // All kinds starting with WP1, plus WPI, share one entry; likewise WP2 and WPII.
            if (kind.left(3) == QStringLiteral("WP1") || kind == QStringLiteral("WPI")) {
                wp1 = true;
            } else if (kind.left(3) == QStringLiteral("WP2") || kind == QStringLiteral("WPII")) {
                wp2 = true;
            } else if (kind == QStringLiteral("AGGT")) {
                ++aggt;
                ++aggtTotal;
            } else if (kind == QStringLiteral("ZUV")) {
                ++zuv;
                ++zuvTotal;
            } else if (!isReligion(r.StatFachkrz)) {
                const bool known = std::any_of(ordinary.begin(), ordinary.end(),
                                               [&](const TEntry& e) { return e.Name.compare(r.Fachkrz, Qt::CaseInsensitive) == 0; });
                if (!known) ordinary.push_back({r.Fachkrz, r.Sortierung});
            }
        }
        k = std::max(k, aggt);
        m = std::max(m, zuv);
        if (FKonf.OnProgressStep) FKonf.OnProgressStep();
    }
    // Opening a collator costs more than sorting a class's subjects: one per process.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    // Sorted by Sortierung, then by German collation of the code; the stable sort keeps first-seen
    // order for codes the collator finds equal.
    std::stable_sort(ordinary.begin(), ordinary.end(), [&](const TEntry& a, const TEntry& b) {
        if (a.Sortierung != b.Sortierung) return a.Sortierung < b.Sortierung;
        return collator.compare(a.Name, b.Name) < 0;
    });
    FKonf.FFaecher.clear();
    // REL leads the list at non-A-schools and at A-schools in the kKopfJahrgaenge grades, whether
    // or not any pupil has a religion result.
    if (!FKonf.FIstASchule || kKopfJahrgaenge.contains(QLatin1Char('-') + FKonf.FASDJahrg + QLatin1Char('-')))
        FKonf.FFaecher << QStringLiteral("REL");
    for (const TEntry& e : ordinary) FKonf.FFaecher << e.Name;
    const bool schulformR = FKonf.FSchulform == QStringLiteral("R");
    // At school form R the elective entries are named WP1/WP2, elsewhere WPI/WPII.
    if (wp1) FKonf.FFaecher << (schulformR ? QStringLiteral("WP1") : QStringLiteral("WPI"));
    if (wp2) FKonf.FFaecher << (schulformR ? QStringLiteral("WP2") : QStringLiteral("WPII"));
    if (aggtTotal > 0)
        for (int i = 1; i <= k; ++i) FKonf.FFaecher << QStringLiteral("AGGT%1").arg(i);
    if (zuvTotal > 0)
        for (int i = 1; i <= m; ++i) FKonf.FFaecher << QStringLiteral("ZUV%1").arg(i);
    const bool lernbereiche = FKonf.FIstASchule && kKopfJahrgaenge.contains(QLatin1Char('-') + FKonf.FASDJahrg + QLatin1Char('-'));
    // LB-GW and LB-NW come last, and only with the setting on, at an A-school in those grades, and
    // not at school form GY.
    if (FKonf.Settings.LernbereichsNoten && lernbereiche && FKonf.FSchulform != QStringLiteral("GY"))
        FKonf.FFaecher << QStringLiteral("LB-GW") << QStringLiteral("LB-NW");
    const int n = int(FKonf.FFaecher.size());
    // Entry names compare without regard to case, as names in a string list do.
    QHash<QString, int> entryIndex;
    // Filled from the end, so the lowest index wins for names that are equal in upper case.
    for (int i = n - 1; i >= 0; --i) entryIndex.insert(FKonf.FFaecher.at(i).toUpper(), i);
    auto indexOf = [&entryIndex](const QString& name) { return entryIndex.value(name.toUpper(), -1); };

    // Two columns per entry (course, grade) plus 11 fixed ones, and a heading row plus one row per
    // pupil. Five entries and 20 pupils give 21 columns and 21 rows.
    TKonfModel::TRebuild table = FKonf.FModel.Rebuild(2 * n + 11, pupils + 1);
    FKonf.FColumns = TKonfColumns(n);
    // The remark lists are rebuilt in row order, one item per pupil, each starting as unchanged.
    FKonf.FBemerkungen.clear();
    FKonf.FAUE.clear();
    FKonf.FASV.clear();
    const char* const headings[] = {"Name", "F", "U", "LE", "ZU", "SV"};
    // Headings of the six fixed leading columns; the entry headings are written after the rows.
    for (int c = 0; c < 6; ++c) table.Cell(c, 0).Text = QString::fromLatin1(headings[c]);

    // Second pass: the rows.
    const int maxkm = std::max(k, m);
    // Course short names by key, first row per key. A result with a known course shows this name
    // instead of its subject code.
    QHash<int, QString> kurse;
    if (FKonf.dm().qryKurse.Active()) {
        TADOQuery& q = FKonf.dm().qryKurse;
        const TField fId = q.FieldByName(QStringLiteral("ID")), fKurz = q.FieldByName(QStringLiteral("KurzBez"));
        for (q.First(); !q.Eof(); q.Next())
            if (!kurse.contains(integer(fId))) kurse.insert(integer(fId), text(fKurz));
        q.First();
    }
    TStringList kursarten;
    for (const QString& entry : std::as_const(FKonf.FKursarten)) kursarten.Add(entry);
    for (int row = 1; row <= pupils; ++row) {
        const TPupil& p = FKonf.FPupils.at(size_t(row - 1));
        // Column 0 carries the pupil's Id, which GetSchuelerInfo and BuildAbschlussPickList read
        // back to find the pupil.
        table.Cell(0, row) = {FKonf.nameText(row), p.Id};
        if (p.Section) {
            const TPupil::TSection& s = *p.Section;
            // A null hour sum shows as "0". For a pupil without a section record, these cells are
            // not written here.
            auto hours = [](const QVariant& v) { return v.isNull() ? QStringLiteral("0") : v.toString(); };
            table.Cell(1, row).Text = hours(s.SumFehlstd);
            table.Cell(2, row).Text = hours(s.SumFehlstdU);
            table.Cell(3, row).Text = s.AV_Leist;
            table.Cell(4, row).Text = s.AV_Zuv;
            table.Cell(5, row).Text = s.SV_Verant;
            table.Cell(FKonf.FColumns.Vers(), row).Text = s.VersetzungKrz;
            table.Cell(FKonf.FColumns.Abschluss(), row).Text = s.Abschluss;
            table.Cell(FKonf.FColumns.Bem(), row).Text = RemarkCellText(s.ZeugnisBem);
            table.Cell(FKonf.FColumns.AUE(), row).Text = RemarkCellText(p.LELS);
            table.Cell(FKonf.FColumns.ASV(), row).Text = RemarkCellText(p.ASV);
        }
        FKonf.FBemerkungen.push_back({p.Section ? p.Section->ZeugnisBem : QString(), false});
        FKonf.FAUE.push_back({p.LELS, false});
        FKonf.FASV.push_back({p.ASV, false});

        for (const TPupil::TResult& r : p.Results) {
            QString kind = r.Kursart;
            if (schulformR && kind.startsWith(QStringLiteral("WP"))) kind = kind.left(3);
            const bool wp = kind == QStringLiteral("WPI") || kind == QStringLiteral("WPII") ||
                            kind == QStringLiteral("WP1") || kind == QStringLiteral("WP2");
            const bool numbered = kind == QStringLiteral("AGGT") || kind == QStringLiteral("ZUV");
            // WP and numbered kinds share this path; a numbered kind first picks its entry number.
            if (wp || numbered) {
                QString entry = kind;
                if (numbered) {
                    // No numbered entry at all (the subject filter left them out): nothing to fill.
                    if (maxkm == 0) continue;
                    // Takes the first numbered entry whose course cell in this row is still empty,
                    // otherwise entry maxkm. With AGGT1 already filled, a second AGGT result lands
                    // in AGGT2. Numbers with no entry are passed over.
                    for (int j = 1; j <= maxkm; ++j) {
                        entry = kind + QString::number(j);
                        if (j == maxkm) break;
                        const int i = indexOf(entry);
                        if (i >= 0 && table.Cell(TKonfColumns::Course(i), row).Text.isEmpty()) break;
                    }
                }
                const int i = indexOf(entry);
                if (i < 0) continue;
                // The course cell shows the course's short name when the course is known,
                // otherwise the subject code, then "-" and the teacher. Its tag is 0.
                const bool courseRow = !r.Kurs_ID.isNull() && kurse.contains(r.Kurs_ID.toInt());
                table.Cell(TKonfColumns::Course(i), row) = {(courseRow ? kurse.value(r.Kurs_ID.toInt()) : r.Fachkrz) +
                                                   QLatin1Char('-') + r.FachLehrer,
                                               0};
                // The grade cell's tag is the result's ID. GradeText gets false as its last
                // argument for WP and numbered entries, and true for religion and ordinary
                // subjects.
                table.Cell(TKonfColumns::Grade(i), row) = {FKonf.GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, false), r.ID};
            } else if (isReligion(r.StatFachkrz)) {
                const int i = indexOf(QStringLiteral("REL"));
                if (i < 0) continue;
                table.Cell(TKonfColumns::Course(i), row) = {r.Fachkrz + QLatin1Char('-') + r.FachLehrer, 0};
                table.Cell(TKonfColumns::Grade(i), row) = {FKonf.GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, true), r.ID};
            } else {
                const int i = indexOf(r.Fachkrz);
                if (i < 0) continue;
                table.Cell(TKonfColumns::Grade(i), row) = {FKonf.GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, true), r.ID};
                // PU kinds show the teacher alone; other kinds show the kind's InternBez from the
                // course kinds, then "-" and the teacher.
                const QString course = kind.startsWith(QStringLiteral("PU"))
                                           ? r.FachLehrer
                                           : kursarten.Values(kind) + QLatin1Char('-') + r.FachLehrer;
                // The course cell's tag is the subject key only where AdmitsCourseLevel holds,
                // otherwise 0. EditStart refuses course columns without course levels.
                table.Cell(TKonfColumns::Course(i), row) = {course, FKonf.FRules.AdmitsCourseLevel(r.Fachkrz) ? r.Fach_ID : 0};
            }
        }
        if (p.Section) {
            // Learning-area grades come from the section record, not from results. Their grade
            // cells carry the section ID and their course cells stay empty.
            for (const auto& [name, grade] : {std::pair{QStringLiteral("LB-GW"), p.Section->Gesamtnote_GS},
                                              std::pair{QStringLiteral("LB-NW"), p.Section->Gesamtnote_NW}}) {
                const int i = indexOf(name);
                if (i < 0) continue;
                table.Cell(TKonfColumns::Course(i), row) = {QString(), 0};
                table.Cell(TKonfColumns::Grade(i), row) = {grade, p.Section->ID};
            }
        }
        if (FKonf.OnProgressStep) FKonf.OnProgressStep();
    }
    // For each entry the course column's heading is empty and the grade column's heading is the
    // entry name.
    for (int i = 0; i < n; ++i) {
        table.Cell(TKonfColumns::Course(i), 0).Text.clear();
        table.Cell(TKonfColumns::Grade(i), 0).Text = FKonf.FFaecher.at(i);
    }
    table.Cell(FKonf.FColumns.Vers(), 0).Text = QStringLiteral("Vers.");
    table.Cell(FKonf.FColumns.Abschluss(), 0).Text = QStringLiteral("Abschluss");
    table.Cell(FKonf.FColumns.Bem(), 0).Text = QStringLiteral("ZeugnisBem.");
    table.Cell(FKonf.FColumns.AUE(), 0).Text = QStringLiteral("AUE");
    table.Cell(FKonf.FColumns.ASV(), 0).Text = QStringLiteral("ASV");
    if (FKonf.OnProgressEnd) FKonf.OnProgressEnd();
}

// With numbering on, the first four characters of the name cell are dropped. AbschnittID is set
// only when the section query opens, the pupil is found and it has a section row.
TKonfSchuelerInfo TKonfLoader::GetSchuelerInfo(int aRow) {
    TKonfSchuelerInfo info;
    info.SchuelerID = FKonf.FTable.Tag(0, aRow);
    info.Name = FKonf.FTable.Text(0, aRow);
    if (FKonf.Settings.SchuelerNumerieren) info.Name.remove(0, 4);
    TdmKonf& d = FKonf.dm();
    // Locate moves the pupil query, and the section query follows it, so its current row belongs
    // to this pupil.
    if (openSectionQuery() && d.qrySchueler.Locate(QStringLiteral("ID"), info.SchuelerID) &&
        !d.qryLernabschnitt.IsEmpty())
        info.AbschnittID = integer(d.qryLernabschnitt.FieldByName(QStringLiteral("ID")));
    return info;
}

// The completion choices for a row's pupil are the OP_Krz values of the exam options matching the
// section's exam regulation, type "A", course "A" and ASD grade. The result is empty when any of
// these is missing. FAbschluesse is cleared first and set only on success.
QStringList TKonfLoader::BuildAbschlussPickList(int aRow) {
    FKonf.FAbschluesse.clear();
    TdmKonf& d = FKonf.dm();
    if (!openSectionQuery() || !d.qrySchueler.Locate(QStringLiteral("ID"), FKonf.FTable.Tag(0, aRow))) return {};
    if (d.qryLernabschnitt.IsEmpty()) return {};
    const QString pruefOrdnung = text(d.qryLernabschnitt.FieldByName(QStringLiteral("PruefOrdnung")));
    if (pruefOrdnung.isEmpty()) return {};
    QString filter = QStringLiteral("OP_Art=") + QuotedStr(QStringLiteral("A")) + QStringLiteral(" AND OP_POKrz=") +
                     QuotedStr(pruefOrdnung) + QStringLiteral(" AND OP_Bildungsgang=") + QuotedStr(QStringLiteral("A")) +
                     QStringLiteral(" AND OP_Jahrgaenge LIKE ") +
                     QuotedStr(QStringLiteral("%-") + text(d.qryLernabschnitt.FieldByName(QStringLiteral("ASDJahrgang"))) +
                               QStringLiteral("-%"));
    const QString schulform = d.qryEigeneschule.Active()
                                  ? text(d.qryEigeneschule.FieldByName(QStringLiteral("Schulformkrz"))).trimmed().toUpper()
                                  : QString();
    // BK and SB schools also filter by the section's school branch between dashes.
    if (schulform == QStringLiteral("BK") || schulform == QStringLiteral("SB"))
        filter += QStringLiteral(" AND OP_BKAnl_Typ LIKE ") +
                  QuotedStr(QStringLiteral("%-") +
                            text(d.qryLernabschnitt.FieldByName(QStringLiteral("ASDSchulgliederung"))) +
                            QStringLiteral("-%"));
    TADOQuery& opt = d.qryPrueford_Optionen;
    if (!opt.Active()) return {};
    QStringList list;
    try {
        // After success the filter stays on, so the option query shows only these rows until the
        // next call sets its own filter. On an error the filter is switched off and the list is
        // empty.
        opt.SetFilter(filter);
        opt.SetFiltered(true);
        for (opt.First(); !opt.Eof(); opt.Next()) list << text(opt.FieldByName(QStringLiteral("OP_Krz")));
        FKonf.FAbschluesse = list;
    } catch (const Exception&) {
        try {
            opt.SetFiltered(false);
        } catch (...) {
        }
        return {};
    }
    return list;
}

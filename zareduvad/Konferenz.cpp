#include "Konferenz.h"

#include "IniFile.h"
#include "KvUtils.h"
#include "Registry.h"
#include "SysUtils.h"
#include "kvStrUtils.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace {
const QString kKopfJahrgaenge = QStringLiteral("-05-06-07-08-09-10-");
const QStringList kReligionKrz{QStringLiteral("ER"), QStringLiteral("KR"), QStringLiteral("XR"), QStringLiteral("OH"),
                               QStringLiteral("IR"), QStringLiteral("OR"), QStringLiteral("HR"), QStringLiteral("XO"),
                               QStringLiteral("SO"), QStringLiteral("PP")};

QString text(const TField& f) { return f.IsValid() ? f.AsString() : QString(); }
int integer(const TField& f) {
    if (!f.IsValid() || f.IsNull()) return 0;
    // Keys and numbers come from the engines as numbers: no detour through text.
    const QVariant v = f.Value();
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : StrToIntDef(f.AsString().trimmed(), 0);
}
}  // namespace

TKonferenz::TKonferenz(const QString& aDBConnStr, const QString& aInternConnStr, const QString& aGroupDir, int aSchulnr,
                       const QString& aRegPath)
    : FDm(std::make_unique<TdmKonf>()),
      FDBConn(aDBConnStr),
      FInternConn(aInternConnStr),
      FGroupDir(aGroupDir),
      FRegBasis(aRegPath),
      FSchulnr(aSchulnr) {}

TKonferenz::~TKonferenz() = default;

void TKonferenz::message(const QString& text) const {
    if (OnMessage) OnMessage(text);
}

bool TKonferenz::openQuery(TADOQuery& q) {
    try {
        q.Open();
        return true;
    } catch (const Exception& e) {
        try {
            q.Close();
        } catch (...) {
        }
        message(TdmKonf::NameOf(q) + QStringLiteral(": ") + e.Message());
        return false;
    }
}

void TKonferenz::PrepareQueries(const QString& aKlasse, int aJahr, int aAbschnitt) {
    TdmKonf& d = dm();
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
    FFachgruppen.clear();
    FFachnamen.clear();
    if (d.qryFaecher.Active()) {
        const TField krz = d.qryFaecher.FieldByName(QStringLiteral("FachKrz")),
                     gruppe = d.qryFaecher.FieldByName(QStringLiteral("Fachgruppe_ID"));
        for (d.qryFaecher.First(); !d.qryFaecher.Eof(); d.qryFaecher.Next())
            if (!FFachgruppen.contains(text(krz))) FFachgruppen.insert(text(krz), gruppe.IsNull() ? -1 : integer(gruppe));
        if (const TField name = d.qryFaecher.FindField(QStringLiteral("Bezeichnung")); name.IsValid())
            for (d.qryFaecher.First(); !d.qryFaecher.Eof(); d.qryFaecher.Next())
                if (!FFachnamen.contains(text(krz))) FFachnamen.insert(text(krz), text(name));
        d.qryFaecher.First();
    }
}

int TKonferenz::FachgruppeOf(const QString& aFachkrz) const { return FFachgruppen.value(aFachkrz, -1); }

QString TKonferenz::Fachname(const QString& aFachkrz) const {
    if (const QString name = FFachnamen.value(aFachkrz); !name.isEmpty()) return name;
    // The table's own entries for chosen courses, numbered when there are several.
    static const std::pair<const char*, const char*> groups[] = {
        {"WPII", "Wahlpflichtfach II"}, {"WPI", "Wahlpflichtfach I"}, {"WP2", "Wahlpflichtfach II"},
        {"WP1", "Wahlpflichtfach I"},   {"AGGT", "Arbeitsgemeinschaft / Ergänzungsstunde"},
        {"ZUV", "Zusatzunterricht / Vertiefung"}, {"LB-GW", "Lernbereich Gesellschaftswissenschaften"},
        {"LB-NW", "Lernbereich Naturwissenschaften"}, {"REL", "Religion / Praktische Philosophie"}};
    for (const auto& [prefix, name] : groups) {
        const QString p = QString::fromLatin1(prefix);
        if (!aFachkrz.startsWith(p)) continue;
        const QString number = aFachkrz.mid(p.size());
        return QString::fromUtf8(name) + (number.isEmpty() ? QString() : QLatin1Char(' ') + number);
    }
    return {};
}

void TKonferenz::ApplyResultOptions() {
    TdmKonf& d = dm();
    d.qryLeistungen.SetSQL(leistungenSQL());
    if (d.qryLernabschnitt.Active()) openQuery(d.qryLeistungen);
}

bool TKonferenz::IsDeficitText(const QString& aText, int aCol) const {
    QString s = aText;
    if (s.startsWith(QLatin1Char('!')) || s.startsWith(QLatin1Char('*'))) s.remove(0, 1);
    if (PunkteStattNoten && !(aCol >= 0 && IsLernbereichColumn(aCol))) s = PointsToGrade(s);
    return s == QStringLiteral("4-") || s.startsWith(QLatin1Char('5')) || s.startsWith(QLatin1Char('6'));
}

void TKonferenz::SetPunkteStattNoten(bool aValue) {
    if (aValue == PunkteStattNoten) return;
    PunkteStattNoten = aValue;
    BuildNotenListe();
    const TKonfModel::TBatch batch(FModel);
    FModel.LooksChanged();  // the deficit rule reads the display
    for (int i = 0; i < FFaecher.size(); ++i) {
        if (FFaecher.at(i).startsWith(QStringLiteral("LB-"))) continue;
        const int c = TKonfColumns::Grade(i);
        for (int r = 1; r < FTable.RowCount(); ++r) FModel.SetText(c, r, ConvertGradeCell(FTable.Text(c, r), aValue));
    }
}

QString TKonferenz::ConvertGradeCell(const QString& aCell, bool aToPoints) {
    qsizetype marks = 0;
    while (marks < aCell.size() && (aCell.at(marks) == QLatin1Char('!') || aCell.at(marks) == QLatin1Char('*'))) ++marks;
    const QString rest = aCell.mid(marks);
    if (rest.isEmpty()) return aCell;
    const QString converted = aToPoints ? GradeToPoints(rest) : PointsToGrade(rest);
    return converted.isEmpty() ? aCell : aCell.left(marks) + converted;
}

QString TKonferenz::leistungenSQL(const QList<int>& aSections) const {
    return FStatements.Leistungen(Settings.OhneAbgFaecher, Settings.AufsZeugnis, aSections);
}

void TKonferenz::InitZareduvad() {
    TdmKonf& d = dm();
    d.conVeltra.Open(FDBConn);
    PrepareQueries(QStringLiteral("11"), 2007, 1);
    d.qrySchuelerZuweisungen.SetSQL(FStatements.Zuweisungen());
    const TADOQuery& schule = d.qryEigeneschule;
    const bool haveSchool = schule.Active() && !schule.IsEmpty();
    FSchulform = haveSchool ? text(schule.FieldByName(QStringLiteral("Schulformkrz"))).trimmed().toUpper() : QString();
    FIstASchule = FSchulform != QStringLiteral("BK") && FSchulform != QStringLiteral("SB");
    d.qryAUE.ParamByName(QStringLiteral("ID")).SetValue(1);
    d.conIntern.Open(FInternConn);
    d.qryPrueford_Optionen.SetSQL(FStatements.PruefOrdOptionen());
    d.qryPrueford_Optionen.ParamByName(QStringLiteral("SF")).SetValue(QStringLiteral("%-") + FSchulform + QStringLiteral("-%"));
    openQuery(d.qryPrueford_Optionen);

    FKlassen.clear();
    if (d.qryKlassen.Active())
        for (d.qryKlassen.First(); !d.qryKlassen.Eof(); d.qryKlassen.Next()) FKlassen << text(d.qryKlassen.Fields(0));
    if (d.qryKlassen.Active()) d.qryKlassen.First();

    FAktJahr = haveSchool ? integer(schule.FieldByName(QStringLiteral("Schuljahr"))) : 0;
    FAktAbschnitt = haveSchool ? integer(schule.FieldByName(QStringLiteral("SchuljahrAbschnitt"))) : 0;
    FAnzahlAbschnitte = haveSchool ? integer(schule.FieldByName(QStringLiteral("AnzahlAbschnitte"))) : 0;

    // The school's settings: an INI text in the school record.
    IniFile ini;
    ini.SetText(haveSchool ? text(schule.FieldByName(QStringLiteral("Einstellungen"))) : QString());
    const int firstYear = ini.ReadInteger(QStringLiteral("Einstellungen"), QStringLiteral("Schuljahresliste"), FAktJahr);
    FFachfarben = ini.ReadSectionValues(QStringLiteral("Farben"));

    d.qrySchlfb.SetSQL(FStatements.Wiederholungen());

    FSchuljahre.clear();
    for (int y = firstYear; y <= FAktJahr; ++y)
        for (int s = 1; s <= FAnzahlAbschnitte; ++s) FSchuljahre << SchoolYearText(y, s);
    FKlasse = FKlassen.value(0);

    FKursarten.clear();
    TADOQuery kursarten(&d.conVeltra);
    kursarten.setObjectName(QStringLiteral("qryKursarten"));
    kursarten.SetSQL(FStatements.Kursarten());
    if (openQuery(kursarten))
        for (; !kursarten.Eof(); kursarten.Next())
            FKursarten << text(kursarten.FieldByName(QStringLiteral("Kursart"))) + QLatin1Char('=') +
                              text(kursarten.FieldByName(QStringLiteral("InternBez")));
}

void TKonferenz::LoadSettings() {
    LoadKonfSettings(FRegBasis, Settings);
    // The stored class when the school still has it (in the list's spelling),
    // else the first one: the class box and the loaded class always agree.
    FKlasse = FKlassen.value(0);
    for (const QString& k : FKlassen)
        if (k.compare(Settings.LetzteKlasse.trimmed(), Qt::CaseInsensitive) == 0) FKlasse = k;
}

void TKonferenz::SaveSettings() {
    Settings.LetzteKlasse = FKlasse;
    SaveKonfSettings(FRegBasis, Settings);
}

void TKonferenz::SaveKlassenSettings() const {
    if (FKlasse.isEmpty()) return;
    try {
        TRegistry reg;
        if (reg.OpenKey(KlassenKey(FRegBasis, FKlasse), true))
            reg.WriteBool(QStringLiteral("PUNKTESTATTNOTEN"), PunkteStattNoten);
    } catch (...) {
        // As the other settings: never a reason to stop a conference.
    }
}

QString TKonferenz::LoadFaecherliste(const QString& aKlasse) const {
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(KlassenKey(FRegBasis, aKlasse))) return {};
        return reg.ReadString(QStringLiteral("Faecher"));
    } catch (...) {
        return {};
    }
}

void TKonferenz::SaveFaecherListe(const QString& aKlasse, const QString& aFaecherListe) const {
    TRegistry reg;
    if (reg.OpenKey(KlassenKey(FRegBasis, aKlasse), true)) reg.WriteString(QStringLiteral("Faecher"), aFaecherListe);
}

bool TKonferenz::LoadKlasse(const QString& aKlasse, int aJahr, int aAbschnitt) {
    TdmKonf& d = dm();
    // The section, result and remark queries follow the pupil query; closed, they
    // do not re-run on every move of it. They open again when first asked for.
    closeDetails();
    d.qrySchueler.Close();
    if (aKlasse != FKlasse) SaveKlassenSettings();
    FKlasse = aKlasse;
    FJahr = aJahr;
    FAbschnitt = aAbschnitt;
    d.qrySchueler.SetSQL(FStatements.Schueler());
    d.qrySchueler.ParamByName(QStringLiteral("Klasse")).SetValue(aKlasse);
    d.qryLernabschnitt.SetSQL(FStatements.Lernabschnitte(aJahr, aAbschnitt));
    openQuery(d.qrySchueler);
    FCaption = QStringLiteral("Zareduvadübersicht für Klasse ") + aKlasse + QStringLiteral(" Schuljahr: ") +
               SchoolYearText(aJahr, aAbschnitt);

    FKlassenlehrerLabel = QStringLiteral("-/-");
    FASDJahrg = QStringLiteral("47");
    QString sekStufe;
    if (d.qryKlassen.Active() && d.qryKlassen.Locate(QStringLiteral("Klasse"), aKlasse)) {
        FKlassenlehrerLabel = QStringLiteral("KL.: ") + text(d.qryKlassen.FieldByName(QStringLiteral("KlassenlehrerKrz")));
        const QString stv = text(d.qryKlassen.FieldByName(QStringLiteral("StvKlassenlehrerKrz")));
        if (!stv.isEmpty()) FKlassenlehrerLabel += QLatin1Char('/') + stv;
        const TField jahrgang = d.qryKlassen.FieldByName(QStringLiteral("Jahrgang_ID"));
        if (d.qryJahrgaenge.Active() && !jahrgang.IsNull() &&
            d.qryJahrgaenge.Locate(QStringLiteral("ID"), jahrgang.Value()))
        {
            FASDJahrg = text(d.qryJahrgaenge.FieldByName(QStringLiteral("ASDJahrgang")));
            if (const TField stufe = d.qryJahrgaenge.FindField(QStringLiteral("SekStufe")); stufe.IsValid())
                sekStufe = text(stufe);
        }
    }

    if (!d.qrySchueler.Active() || d.qrySchueler.IsEmpty()) {
        message(QStringLiteral("Keine Schueler in der Klasse ") + aKlasse + QStringLiteral(" gefunden"));
        return false;
    }
    if (PunkteOverride) {
        PunkteStattNoten = *PunkteOverride;
    } else {
        // Each class in its own display: the upper grades count in points until
        // the user chose otherwise for that class; the last class's choice never carries over.
        PunkteStattNoten = sekStufe.startsWith(QStringLiteral("SII"), Qt::CaseInsensitive) ||
                           QStringList{QStringLiteral("EF"), QStringLiteral("Q1"), QStringLiteral("Q2")}.contains(FASDJahrg);
        try {
            TRegistry reg;
            if (reg.OpenKeyReadOnly(KlassenKey(FRegBasis, aKlasse)) && reg.ValueExists(QStringLiteral("PUNKTESTATTNOTEN")))
                PunkteStattNoten = reg.ReadBool(QStringLiteral("PUNKTESTATTNOTEN"));
        } catch (const ERegistryException&) {
        }
    }
    BuildNotenListe();
    FillGrid();
    return true;
}

void TKonferenz::closeDetails() {
    TdmKonf& d = dm();
    for (TADOQuery* q : {&d.qryAUE, &d.qryLeistungen, &d.qryLernabschnitt}) q->Close();
}

bool TKonferenz::openSectionQuery() {
    TdmKonf& d = dm();
    return d.qryLernabschnitt.Active() || (d.qrySchueler.Active() && openQuery(d.qryLernabschnitt));
}

bool TKonferenz::isReligion(const QString& aStatFachkrz) const {
    if (!kReligionKrz.contains(aStatFachkrz)) return false;
    // From grade 11 on an A-school teaches religion as an ordinary subject.
    return !(FIstASchule && FASDJahrg.compare(QStringLiteral("11")) >= 0);
}

bool TKonferenz::AdmitsCourseLevel(const QString& aFachkrz) const {
    const QString key = QLatin1Char('-') + aFachkrz + QLatin1Char('-');
    if (FSchulform == QStringLiteral("H")) return QStringLiteral("-E-M-").contains(key);
    if (FSchulform == QStringLiteral("GE")) return QStringLiteral("-M-E-D-E5-E6-E7-E8-E9-PH-CH-NW-").contains(key);
    return false;
}

QString TKonferenz::GradeText(const QString& aNotenKrz, int aHochrechnung, const QString& aWarnung,
                              bool withCompletedMark) const {
    QString s = PunkteStattNoten ? GradeToPoints(aNotenKrz) : aNotenKrz;
    if (s.isEmpty()) s = aNotenKrz;  // off the scale: shown as stored rather than not at all
    if (withCompletedMark && aHochrechnung < 0) s.prepend(QLatin1Char('*'));
    if (aWarnung == QStringLiteral("+")) s.prepend(QLatin1Char('!'));
    return s;
}

// The pupils of the open pupil query with everything the table shows of them,
// read with one statement per table instead of the master-detail round per
// pupil; rows and their order are those of the conference's own statements.
void TKonferenz::readPupils() {
    TdmKonf& d = dm();
    FPupils.clear();
    TADOQuery& q = d.qrySchueler;
    if (!q.Active()) return;
    const TField id = q.FieldByName(QStringLiteral("Id")), name = q.FieldByName(QStringLiteral("Name")),
                 vorname = q.FieldByName(QStringLiteral("Vorname")), klasse = q.FieldByName(QStringLiteral("Klasse")),
                 geschlecht = q.FieldByName(QStringLiteral("Geschlecht"));
    FPupils.reserve(size_t(q.RecordCount()));
    for (q.First(); !q.Eof(); q.Next()) {
        TPupil p;
        p.Id = integer(id);
        p.Name = text(name);
        p.Vorname = text(vorname);
        p.Klasse = text(klasse);
        p.Geschlecht = integer(geschlecht);
        FPupils.push_back(std::move(p));
    }
    q.First();
    // Row numbers address pupils (in the window, the print and the commands): the order
    // is German and fixed here, not left to the engine's collation.
    {
        struct TKey {
            QString Name, Vorname;
        };
        std::vector<std::pair<TKey, TPupil>> keyed;
        keyed.reserve(FPupils.size());
        for (TPupil& p : FPupils) keyed.push_back({{GermanSortKey(p.Name), GermanSortKey(p.Vorname)}, std::move(p)});
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            if (const int c = a.first.Name.compare(b.first.Name)) return c < 0;
            if (const int c = a.first.Vorname.compare(b.first.Vorname)) return c < 0;
            return a.second.Id < b.second.Id;
        });
        FPupils.clear();
        for (auto& [key, p] : keyed) FPupils.push_back(std::move(p));
    }
    if (FPupils.empty()) return;
    QHash<int, TPupil*> byId;
    QList<int> ids;
    for (TPupil& p : FPupils) {
        byId.insert(p.Id, &p);
        ids << p.Id;
    }

    // Section records: the first row per pupil, as the detail query's cursor.
    QHash<int, TPupil*> bySection;
    QList<int> sectionIds;
    {
        TADOQuery q(&d.conVeltra);
        q.setObjectName(TdmKonf::NameOf(d.qryLernabschnitt));
        q.SetSQL(FStatements.Lernabschnitte(FJahr, FAbschnitt, ids));
        q.SetForwardOnly(true);
        if (openQuery(q)) {
            auto f = [&q](const char* n) { return q.FieldByName(QString::fromLatin1(n)); };
            const TField fId = f("ID"), fSchueler = f("Schueler_ID"), fF = f("SumFehlstd"), fU = f("SumFehlstdU"),
                         fLE = f("AV_Leist"), fZU = f("AV_Zuv"), fSV = f("SV_Verant"), fVers = f("VersetzungKrz"),
                         fAbschl = f("Abschluss"), fBem = f("ZeugnisBem"), fGS = f("Gesamtnote_GS"),
                         fNW = f("Gesamtnote_NW");
            for (; !q.Eof(); q.Next()) {
                TPupil* p = byId.value(integer(fSchueler));
                if (!p || p->Section) continue;
                TPupil::TSection s;
                s.ID = integer(fId);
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
                bySection.insert(s.ID, p);
                sectionIds << s.ID;
            }
        }
    }

    if (!sectionIds.isEmpty()) {
        // Subjects by key for the look-up fields of the result query.
        QHash<int, QPair<QString, QString>> faecher;
        if (d.qryFaecher.Active()) {
            const TField fId = d.qryFaecher.FieldByName(QStringLiteral("ID")),
                         fKrz = d.qryFaecher.FieldByName(QStringLiteral("FachKrz")),
                         fStat = d.qryFaecher.FieldByName(QStringLiteral("StatistikKrz"));
            for (d.qryFaecher.First(); !d.qryFaecher.Eof(); d.qryFaecher.Next()) {
                const int id = integer(fId);
                if (!faecher.contains(id)) faecher.insert(id, {text(fKrz), text(fStat)});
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

QString TKonferenz::nameText(int row) const {
    const TPupil& p = FPupils.at(size_t(row - 1));
    QString s;
    if (Settings.SchuelerNumerieren) s = QString::asprintf("%2.2d. ", row);
    return s + p.Name + QStringLiteral(", ") + p.Vorname + RepeatNote(row);
}

QString TKonferenz::RepeatNote(int aRow) const {
    if (aRow < 1 || aRow > int(FPupils.size())) return {};
    const TPupil& p = FPupils.at(size_t(aRow - 1));
    if (p.Repeated.isEmpty()) return {};
    return QStringLiteral(" (Wh.: ") + p.Repeated.join(QLatin1Char(',')) + QLatin1Char(')');
}

void TKonferenz::FillGrid() {
    readPupils();
    const int pupils = int(FPupils.size());
    if (OnProgressStart) OnProgressStart(2 * pupils, pupils ? FPupils.front().Klasse : FKlasse, TKonfProgress::Laden);
    const QString filter =
        FaecherOverride ? *FaecherOverride : LoadFaecherliste(pupils ? FPupils.front().Klasse : FKlasse);

    // First pass: which subject entries the results call for.
    struct TEntry {
        QString Name;
        int Sortierung;
    };
    std::vector<TEntry> ordinary;
    bool wp1 = false, wp2 = false;
    int aggtTotal = 0, zuvTotal = 0, k = 0, m = 0;
    for (const TPupil& p : FPupils) {
        int aggt = 0, zuv = 0;
        for (const TPupil::TResult& r : p.Results) {
            if (!filter.isEmpty() && !filter.contains(QLatin1Char('#') + r.Fachkrz + QLatin1Char('#'))) continue;
            const QString& kind = r.Kursart;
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
        if (OnProgressStep) OnProgressStep();
    }
    // Opening a collator costs more than sorting a class's subjects: one per process.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    std::stable_sort(ordinary.begin(), ordinary.end(), [&](const TEntry& a, const TEntry& b) {
        if (a.Sortierung != b.Sortierung) return a.Sortierung < b.Sortierung;
        return collator.compare(a.Name, b.Name) < 0;
    });
    FFaecher.clear();
    if (!FIstASchule || kKopfJahrgaenge.contains(QLatin1Char('-') + FASDJahrg + QLatin1Char('-')))
        FFaecher << QStringLiteral("REL");
    for (const TEntry& e : ordinary) FFaecher << e.Name;
    const bool schulformR = FSchulform == QStringLiteral("R");
    if (wp1) FFaecher << (schulformR ? QStringLiteral("WP1") : QStringLiteral("WPI"));
    if (wp2) FFaecher << (schulformR ? QStringLiteral("WP2") : QStringLiteral("WPII"));
    if (aggtTotal > 0)
        for (int i = 1; i <= k; ++i) FFaecher << QStringLiteral("AGGT%1").arg(i);
    if (zuvTotal > 0)
        for (int i = 1; i <= m; ++i) FFaecher << QStringLiteral("ZUV%1").arg(i);
    const bool lernbereiche = FIstASchule && kKopfJahrgaenge.contains(QLatin1Char('-') + FASDJahrg + QLatin1Char('-'));
    if (Settings.LernbereichsNoten && lernbereiche && FSchulform != QStringLiteral("GY"))
        FFaecher << QStringLiteral("LB-GW") << QStringLiteral("LB-NW");
    const int n = int(FFaecher.size());
    // Entry names compare without regard to case, as names in a string list do.
    QHash<QString, int> entryIndex;
    for (int i = n - 1; i >= 0; --i) entryIndex.insert(FFaecher.at(i).toUpper(), i);
    auto indexOf = [&entryIndex](const QString& name) { return entryIndex.value(name.toUpper(), -1); };

    TKonfModel::TRebuild table = FModel.Rebuild(2 * n + 11, pupils + 1);
    FColumns = TKonfColumns(n);
    FBemerkungen.clear();
    FAUE.clear();
    FASV.clear();
    const char* const headings[] = {"Name", "F", "U", "LE", "ZU", "SV"};
    for (int c = 0; c < 6; ++c) table.Cell(c, 0).Text = QString::fromLatin1(headings[c]);

    // Second pass: the rows.
    const int maxkm = std::max(k, m);
    QHash<int, QString> kurse;
    if (dm().qryKurse.Active()) {
        TADOQuery& q = dm().qryKurse;
        const TField fId = q.FieldByName(QStringLiteral("ID")), fKurz = q.FieldByName(QStringLiteral("KurzBez"));
        for (q.First(); !q.Eof(); q.Next())
            if (!kurse.contains(integer(fId))) kurse.insert(integer(fId), text(fKurz));
        q.First();
    }
    TStringList kursarten;
    for (const QString& entry : std::as_const(FKursarten)) kursarten.Add(entry);
    for (int row = 1; row <= pupils; ++row) {
        const TPupil& p = FPupils.at(size_t(row - 1));
        table.Cell(0, row) = {nameText(row), p.Id};
        if (p.Section) {
            const TPupil::TSection& s = *p.Section;
            auto hours = [](const QVariant& v) { return v.isNull() ? QStringLiteral("0") : v.toString(); };
            table.Cell(1, row).Text = hours(s.SumFehlstd);
            table.Cell(2, row).Text = hours(s.SumFehlstdU);
            table.Cell(3, row).Text = s.AV_Leist;
            table.Cell(4, row).Text = s.AV_Zuv;
            table.Cell(5, row).Text = s.SV_Verant;
            table.Cell(FColumns.Vers(), row).Text = s.VersetzungKrz;
            table.Cell(FColumns.Abschluss(), row).Text = s.Abschluss;
            table.Cell(FColumns.Bem(), row).Text = RtfToText(s.ZeugnisBem);
            table.Cell(FColumns.AUE(), row).Text = RtfToText(p.LELS);
            table.Cell(FColumns.ASV(), row).Text = RtfToText(p.ASV);
        }
        FBemerkungen.push_back({p.Section ? p.Section->ZeugnisBem : QString(), false});
        FAUE.push_back({p.LELS, false});
        FASV.push_back({p.ASV, false});

        for (const TPupil::TResult& r : p.Results) {
            QString kind = r.Kursart;
            if (schulformR && kind.startsWith(QStringLiteral("WP"))) kind = kind.left(3);
            const bool wp = kind == QStringLiteral("WPI") || kind == QStringLiteral("WPII") ||
                            kind == QStringLiteral("WP1") || kind == QStringLiteral("WP2");
            const bool numbered = kind == QStringLiteral("AGGT") || kind == QStringLiteral("ZUV");
            if (wp || numbered) {
                QString entry = kind;
                if (numbered) {
                    // No numbered entry at all (the subject filter left them out): nothing to fill.
                    if (maxkm == 0) continue;
                    for (int j = 1; j <= maxkm; ++j) {
                        entry = kind + QString::number(j);
                        if (j == maxkm) break;
                        const int i = indexOf(entry);
                        if (i >= 0 && table.Cell(TKonfColumns::Course(i), row).Text.isEmpty()) break;
                    }
                }
                const int i = indexOf(entry);
                if (i < 0) continue;
                const bool courseRow = !r.Kurs_ID.isNull() && kurse.contains(r.Kurs_ID.toInt());
                table.Cell(TKonfColumns::Course(i), row) = {(courseRow ? kurse.value(r.Kurs_ID.toInt()) : r.Fachkrz) +
                                                   QLatin1Char('-') + r.FachLehrer,
                                               0};
                table.Cell(TKonfColumns::Grade(i), row) = {GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, false), r.ID};
            } else if (isReligion(r.StatFachkrz)) {
                const int i = indexOf(QStringLiteral("REL"));
                if (i < 0) continue;
                table.Cell(TKonfColumns::Course(i), row) = {r.Fachkrz + QLatin1Char('-') + r.FachLehrer, 0};
                table.Cell(TKonfColumns::Grade(i), row) = {GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, true), r.ID};
            } else {
                const int i = indexOf(r.Fachkrz);
                if (i < 0) continue;
                table.Cell(TKonfColumns::Grade(i), row) = {GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, true), r.ID};
                const QString course = kind.startsWith(QStringLiteral("PU"))
                                           ? r.FachLehrer
                                           : kursarten.Values(kind) + QLatin1Char('-') + r.FachLehrer;
                table.Cell(TKonfColumns::Course(i), row) = {course, AdmitsCourseLevel(r.Fachkrz) ? r.Fach_ID : 0};
            }
        }
        if (p.Section) {
            for (const auto& [name, grade] : {std::pair{QStringLiteral("LB-GW"), p.Section->Gesamtnote_GS},
                                              std::pair{QStringLiteral("LB-NW"), p.Section->Gesamtnote_NW}}) {
                const int i = indexOf(name);
                if (i < 0) continue;
                table.Cell(TKonfColumns::Course(i), row) = {QString(), 0};
                table.Cell(TKonfColumns::Grade(i), row) = {grade, p.Section->ID};
            }
        }
        if (OnProgressStep) OnProgressStep();
    }
    for (int i = 0; i < n; ++i) {
        table.Cell(TKonfColumns::Course(i), 0).Text.clear();
        table.Cell(TKonfColumns::Grade(i), 0).Text = FFaecher.at(i);
    }
    table.Cell(FColumns.Vers(), 0).Text = QStringLiteral("Vers.");
    table.Cell(FColumns.Abschluss(), 0).Text = QStringLiteral("Abschluss");
    table.Cell(FColumns.Bem(), 0).Text = QStringLiteral("ZeugnisBem.");
    table.Cell(FColumns.AUE(), 0).Text = QStringLiteral("AUE");
    table.Cell(FColumns.ASV(), 0).Text = QStringLiteral("ASV");
    if (OnProgressEnd) OnProgressEnd();
    FModified = false;
}

void TKonferenz::RefreshNames() {
    const TKonfModel::TBatch batch(FModel);
    for (int row = 1; row < FTable.RowCount() && row <= int(FPupils.size()); ++row) FModel.SetText(0, row, nameText(row));
}

int TKonferenz::GridZeile(int aSchuelerID) const {
    for (int row = 1; row < FTable.RowCount(); ++row)
        if (FTable.Cell(0, row).Tag == aSchuelerID) return row;
    return 0;
}

TKonferenz::TSchuelerInfo TKonferenz::GetSchuelerInfo(int aRow) {
    TSchuelerInfo info;
    info.SchuelerID = FTable.Tag(0, aRow);
    info.Name = FTable.Text(0, aRow);
    if (Settings.SchuelerNumerieren) info.Name.remove(0, 4);
    TdmKonf& d = dm();
    if (openSectionQuery() && d.qrySchueler.Locate(QStringLiteral("ID"), info.SchuelerID) &&
        !d.qryLernabschnitt.IsEmpty())
        info.AbschnittID = integer(d.qryLernabschnitt.FieldByName(QStringLiteral("ID")));
    return info;
}

QStringList TKonferenz::BuildAbschlussPickList(int aRow) {
    FAbschluesse.clear();
    TdmKonf& d = dm();
    if (!openSectionQuery() || !d.qrySchueler.Locate(QStringLiteral("ID"), FTable.Tag(0, aRow))) return {};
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
    if (schulform == QStringLiteral("BK") || schulform == QStringLiteral("SB"))
        filter += QStringLiteral(" AND OP_BKAnl_Typ LIKE ") +
                  QuotedStr(QStringLiteral("%-") +
                            text(d.qryLernabschnitt.FieldByName(QStringLiteral("ASDSchulgliederung"))) +
                            QStringLiteral("-%"));
    TADOQuery& opt = d.qryPrueford_Optionen;
    if (!opt.Active()) return {};
    QStringList list;
    try {
        opt.SetFilter(filter);
        opt.SetFiltered(true);
        for (opt.First(); !opt.Eof(); opt.Next()) list << text(opt.FieldByName(QStringLiteral("OP_Krz")));
        FAbschluesse = list;
    } catch (const Exception&) {
        try {
            opt.SetFiltered(false);
        } catch (...) {
        }
        return {};
    }
    return list;
}

#include "EinzelSchueler.h"

#include "CsvCell.h"
#include "Database.h"
#include "KvUtils.h"
#include "SysUtils.h"


namespace {
QString text(const TField& f) { return f.IsValid() ? f.AsString() : QString(); }

QString sectionHeading(const TADOQuery& q) {
    return q.FieldByName(QStringLiteral("Jahr")).AsString() + QLatin1Char('.') +
           q.FieldByName(QStringLiteral("Abschnitt")).AsString() + QStringLiteral("\r\n") +
           q.FieldByName(QStringLiteral("ASDJahrgang")).AsString();
}
}  // namespace

TEinzelSchueler::TEinzelSchueler(TADOConnection& aConnection, int aSchulnr) : FConnection(aConnection), FSchulnr(aSchulnr) {
    FAbschnitt.Resize(6, 2);
    const char* const titles[] = {"Fach", "Lehrer", "Kursart", "Note", "Fehl", "uFehl"};
    for (int c = 0; c < 6; ++c) FAbschnitt.Cell(c, 0).Text = QString::fromLatin1(titles[c]);
}

void TEinzelSchueler::SetSchuelerId(int aId) {
    FSchuelerId = aId;
    FSekIGeladen = FSekIIGeladen = false;
}

void TEinzelSchueler::SetAbschnittId(int aId) {
    FAbschnittId = aId;
    LoadLeistungen();
}

void TEinzelSchueler::LoadLeistungen() {
    TADOQuery q(&FConnection);
    q.SetSQL(QStringLiteral("SELECT L.ID, F.FachKrz, L.FachLehrer, L.Kursart, L.NotenKrz, L.Warnung, L.Fehlstd, L.uFehlstd "
                            "FROM SchuelerLeistungsdaten L LEFT JOIN EigeneSchule_Faecher F ON F.ID = L.Fach_ID "
                            "WHERE L.Abschnitt_Id = :Id AND L.SchulnrEigner = :Schulnr ORDER BY L.Sortierung, L.ID"));
    q.ParamByName(QStringLiteral("Id")).SetValue(FAbschnittId);
    q.ParamByName(QStringLiteral("Schulnr")).SetValue(FSchulnr);
    q.Open();
    // Two rows at least; a section without results shows an empty first row
    // (not what an earlier pupil left there).
    TKonfTable t;
    t.Resize(6, std::max(2, q.RecordCount() + 1));
    for (int c = 0; c < 6; ++c) t.Cell(c, 0).Text = FAbschnitt.Text(c, 0);
    int row = 1;
    for (; !q.Eof(); q.Next(), ++row) {
        t.Cell(0, row) = {text(q.FieldByName(QStringLiteral("FachKrz"))), q.FieldByName(QStringLiteral("ID")).AsInteger()};
        t.Cell(1, row).Text = text(q.FieldByName(QStringLiteral("FachLehrer")));
        t.Cell(2, row).Text = text(q.FieldByName(QStringLiteral("Kursart")));
        QString note = text(q.FieldByName(QStringLiteral("NotenKrz")));
        if (text(q.FieldByName(QStringLiteral("Warnung"))) == QStringLiteral("+")) note.prepend(QLatin1Char('!'));
        t.Cell(3, row).Text = note;
        t.Cell(4, row).Text = text(q.FieldByName(QStringLiteral("Fehlstd")));
        t.Cell(5, row).Text = text(q.FieldByName(QStringLiteral("uFehlstd")));
    }
    FAbschnitt = t;
}

bool TEinzelSchueler::UebersichtGeladen(TSchuelerSeite aSeite) const {
    return aSeite == TSchuelerSeite::SekI ? FSekIGeladen : aSeite == TSchuelerSeite::SekII ? FSekIIGeladen : true;
}

const TKonfTable& TEinzelSchueler::Uebersicht(TSchuelerSeite aSeite) {
    if (!UebersichtGeladen(aSeite)) loadUebersicht(aSeite);
    return aSeite == TSchuelerSeite::SekI ? FSekI : FSekII;
}

const TKonfTable& TEinzelSchueler::Seite(TSchuelerSeite aSeite) {
    return aSeite == TSchuelerSeite::Abschnitt ? FAbschnitt : Uebersicht(aSeite);
}

void TEinzelSchueler::loadUebersicht(TSchuelerSeite aSeite) {
    const bool sekI = aSeite == TSchuelerSeite::SekI;
    // The pupil and the school are bound as parameters, never written into the text.
    const QString level = sekI ? QStringLiteral("J.SekStufe = 'SI'") : QStringLiteral("J.SekStufe IN ('SII-1', 'SII-2', 'SII-3')");
    const QString pupilSections = QStringLiteral("A.Jahrgang_ID = J.ID AND A.Schueler_ID = :Schueler_ID AND "
                                                 "A.SchulnrEigner = :Schulnr AND A.Wiederholung = '-' AND ") +
                                  level;
    const QString sectionsFrom = QStringLiteral("FROM SchuelerLernabschnittsdaten A, EigeneSchule_Jahrgaenge J WHERE ") + pupilSections;
    const QString resultsFrom =
        QStringLiteral("FROM SchuelerLeistungsdaten L, SchuelerLernabschnittsdaten A, EigeneSchule_Jahrgaenge J, "
                       "EigeneSchule_Faecher F WHERE L.Abschnitt_ID = A.ID AND L.Fach_ID = F.ID AND ") +
        pupilSections;
    const QString order = sekI ? QStringLiteral("F.Sortierung") : QStringLiteral("F.SortierungS2");
    auto prepared = [this](TADOQuery& q, const QString& sql) {
        q.SetSQL(sql);
        q.ParamByName(QStringLiteral("Schueler_ID")).SetValue(FSchuelerId);
        q.ParamByName(QStringLiteral("Schulnr")).SetValue(FSchulnr);
    };
    auto open = [this](TADOQuery& q) {
        try {
            q.Open();
            return true;
        } catch (const Exception& e) {
            if (OnMessage) OnMessage(e.Message() + QLatin1Char('\n') + q.SQL());
            return false;
        }
    };

    // Rows: the subjects of the level's results, in the school's order.
    QStringList subjects;
    {
        TADOQuery q(&FConnection);
        prepared(q, QStringLiteral("SELECT F.FachKrz ") + resultsFrom + QStringLiteral(" ORDER BY ") + order +
                        QStringLiteral(", F.FachKrz, L.ID"));
        if (open(q))
            for (; !q.Eof(); q.Next()) {
                const QString krz = text(q.Fields(0));
                if (!subjects.contains(krz)) subjects << krz;
            }
    }
    // Columns: the level's sections in time order.
    QStringList headings;
    {
        TADOQuery q(&FConnection);
        prepared(q, QStringLiteral("SELECT A.Jahr, A.Abschnitt, A.ASDJahrgang ") + sectionsFrom +
                        QStringLiteral(" ORDER BY A.Jahr, A.Abschnitt"));
        if (open(q))
            for (; !q.Eof(); q.Next()) headings << sectionHeading(q);
    }
    TKonfTable t;
    t.Resize(headings.size() + 1, std::max(2, int(subjects.size()) + 1));
    for (int c = 0; c < headings.size(); ++c) t.Cell(c + 1, 0).Text = headings.at(c);
    for (int r = 0; r < subjects.size(); ++r) t.Cell(0, r + 1).Text = subjects.at(r);
    // Cells: every result of the level, placed under its section's heading.
    {
        TADOQuery q(&FConnection);
        prepared(q, QStringLiteral("SELECT F.FachKrz, A.Jahr, A.Abschnitt, A.ASDJahrgang, L.Kursart, L.FachLehrer, L.NotenKrz ") +
                        resultsFrom + QStringLiteral(" ORDER BY F.FachKrz, A.ASDJahrgang, A.Abschnitt, L.ID"));
        if (open(q))
            for (; !q.Eof(); q.Next()) {
                const int row = int(subjects.indexOf(text(q.Fields(0)))) + 1;
                const QString heading = sectionHeading(q);
                int col = 0;
                for (int c = 1; c < t.ColCount() && !col; ++c)
                    if (t.Text(c, 0).compare(heading, Qt::CaseInsensitive) == 0) col = c;
                if (row < 1 || col < 1) continue;
                const QString note = text(q.FieldByName(QStringLiteral("NotenKrz")));
                t.Cell(col, row) = {text(q.FieldByName(QStringLiteral("Kursart"))) + QStringLiteral("\r\n") +
                                        (sekI ? note : GradeToPoints(note)),
                                    IsDeficitGrade(note) ? 1 : 0};
            }
    }
    if (sekI) {
        FSekI = t;
        FSekIGeladen = true;
    } else {
        FSekII = t;
        FSekIIGeladen = true;
    }
}

QString TEinzelSchueler::ExportFileName(TSchuelerSeite aSeite) const {
    const char* const suffix[] = {"_AA", "_UeSI", "_UeSII"};
    return SafeFileName(FName + QString::fromLatin1(suffix[int(aSeite)])) + QStringLiteral(".csv");
}

void SaveSeiteToCsv(const TKonfTable& aTable, const QString& aFileName) {
    SaveCellsToCsv(aTable.RowCount(), aTable.ColCount(), [&aTable](int r, int c) { return aTable.Text(c, r); }, aFileName);
}

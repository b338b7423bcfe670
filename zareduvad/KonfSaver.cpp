/*
 * Writes the conference table's edits back to the database and tells, cell by cell, whether the
 * table differs from what was loaded. SaveLeistungsdaten first walks the pupil rows, using
 * CellChanged to find edited cells, and gathers each row's updates, inserts and remark writes
 * without touching the database. It then writes them in one transaction, each statement under its
 * own savepoint where the engine needs one. Every update is guarded by the loaded values, so a
 * value someone else changed meanwhile is reported as a conflict rather than overwritten. Pupil
 * data and table cells change only through closures collected while writing and run after the
 * commit, so a rolled-back or retried save leaves them as loaded.
 */
#include "KonfSaver.h"

#include "Konferenz.h"
#include "KvUtils.h"
#include "SysUtils.h"

#include <QRandomGenerator>

#include <chrono>
#include <thread>

namespace {
using TPupil = TKonferenz::TPupil;

// Whether a grade cell (warning mark aside) asks for another grade than the result holds.
bool gradeChanged(const TKonferenz& k, const QString& aCell, const TPupil::TResult& r) {
    // A nonzero Hochrechnung makes the cell never count as a changed grade, whatever it holds.
    if (r.Hochrechnung != 0) return false;
    // The text the load showed is no change, whether or not it is a grade of the scale.
    const QString grade = TKonfEntryRules::WithoutWarnings(aCell.trimmed()).trimmed();
    // The loaded grade is rendered as the load showed it, without warning mark, so an untouched
    // cell matches even when its text is no grade of the scale.
    if (grade == TKonfEntryRules::WithoutWarnings(k.GradeText(r.NotenKrz, r.Hochrechnung, QString(), false)).trimmed())
        return false;
    // An entry with no stored form counts as a change, so the save reaches it and reports it as an
    // invalid grade; otherwise the stored forms are compared, the loaded code falling back to its
    // trimmed text when it has none.
    const std::optional<QString> stored = k.Rules().StoredGrade(aCell, k.PunkteStattNoten);
    return !stored || *stored != k.Rules().StoredGrade(r.NotenKrz, false).value_or(r.NotenKrz.trimmed());
}
}  // namespace

QString TKonfSaveResult::Summary() const {
    return QStringLiteral("Gespeichert: %1 Schüler, %2 Änderungen").arg(Schueler).arg(Aenderungen);
}

// A refusal or an abort stands alone, since nothing was written then; otherwise the conflicts come
// before the row errors.
QStringList TKonfSaveResult::Messages() const {
    if (!Refusal.isEmpty()) return {Refusal};
    if (!Aborted.isEmpty()) return {Aborted};
    return Konflikte + Fehler;
}

namespace {
// One column to write: the value loaded, the value to write and how both are shown.
struct TFieldWrite {
    QString Column;
    // Integer columns take both values as numbers (toLongLong) in the SET and WHERE parts, and
    // their empty loaded value matches only NULL.
    bool Integer = false;
    QString Loaded;  // as loaded; empty stands for NULL and for ''
    QString New;     // empty writes NULL in integer columns, '' in text columns
    QString What;    // "Die Note in Mathematik", for the conflict sentence
    std::function<void()> Apply;  // makes the written value the loaded one, after the commit
    bool Points = false;  // a grade the teacher sees in points: the sentence shows points
};

// Shortens a value for a message: empty reads "leer", whitespace runs collapse, and text over 40
// characters keeps 39 plus an ellipsis, so 45 characters become 40.
QString shown(const QString& v) {
    if (v.isEmpty()) return QStringLiteral("leer");
    QString t = v.simplified();
    if (t.size() > 40) t = t.left(39) + QChar(0x2026);
    return t;
}

// Same value as far as the load tells them apart (NULL and '' are both empty).
bool sameStored(const QVariant& now, const QString& loaded, bool integer) {
    // NULL and the empty string both match an empty loaded value, as the IS NULL OR '' test of the
    // update does; integers compare as numbers, so a stored 7 matches a loaded "07".
    if (now.isNull() || now.toString().isEmpty()) return loaded.isEmpty();
    if (integer) return !loaded.isEmpty() && now.toLongLong() == loaded.toLongLong();
    return now.toString() == loaded;
}

// NULL becomes the empty string, which shown prints as "leer".
QString nowText(const QVariant& now) { return now.isNull() ? QString() : now.toString(); }

// A value as the table shows it: grades in points when the teacher works in points.
QString displayed(const QString& v, bool points) {
    // Falls back to the value itself when GradeToPoints gives nothing for it.
    if (!points || v.isEmpty()) return shown(v);
    const QString p = GradeToPoints(v.trimmed());
    return shown(p.isEmpty() ? v : p);
}

// The name of a fixed column as the teacher knows it.
QString columnTitle(const TKonferenz& k, int aCol) {
    // Fixed columns have constant titles; the promotion, qualification and remark columns are
    // asked of the conference; any other column takes its header cell in row 0.
    switch (aCol) {
    case TKonfColumns::Fehlstd: return QStringLiteral("Fehlstunden gesamt");
    case TKonfColumns::FehlstdU: return QStringLiteral("Unentschuldigte Fehlstunden");
    case TKonfColumns::LE: return QStringLiteral("Leistungsbereitschaft");
    case TKonfColumns::ZU: return QStringLiteral("Zuverlässigkeit");
    case TKonfColumns::SV: return QStringLiteral("Sozialverhalten");
    default: break;
    }
    if (aCol == k.VersCol()) return QStringLiteral("Versetzungsmerkmal");
    if (aCol == k.AbschlCol()) return QStringLiteral("Abschluss");
    if (aCol == k.BemCol()) return QStringLiteral("Zeugnisbemerkung");
    return k.Table().Text(aCol, 0);
}

// A subject by its full name where the school has one.
QString subjectTitle(const TKonferenz& k, const QString& aFachkrz) {
    const QString name = k.Fachname(aFachkrz);
    return name.isEmpty() ? aFachkrz : name;
}

// The advisory lock space of remark records being made (PostgreSQL), keyed by section.
constexpr int kRemarkRecordLockSpace = 0x5645;  // "VE"

// A failure that is not one of a row: the whole transaction is gone or must go.
struct TSaveAbort {
    // Reason follows "Es wurde nichts gespeichert: " in the message; SqlState decides between one
    // more try, the lock message and that text.
    QString Reason;
    QString SqlState;
};
}  // namespace

// aScope, when given, limits the save to one row's named cells plus the single-result hours it
// carries; without it every changed cell of every row is saved.
TKonfSaveResult TKonfSaver::SaveLeistungsdaten(const TKonfSaveScope* aScope) {
    const TKonfEntryRules& rules = FKonf.Rules();
    // A partial save (the pupil window's hand-back) writes only the cells it names.
    const auto wanted = [aScope](int row, int col) { return !aScope || (row == aScope->Row && aScope->Cols.contains(col)); };
    TKonfSaveResult result;
    // Checked before anything is gathered, so a refused save has zero counts and only Refusal set.
    if (FKonf.FJahr != FKonf.FAktJahr || FKonf.FAbschnitt != FKonf.FAktAbschnitt) {
        result.Refusal = QStringLiteral("Es können nur Leistungsdaten des aktuellen Abschnittes gesichert werden!");
        return result;
    }
    TADOConnection& con = FKonf.dm().conVeltra;
    const int lastCol = rules.LastGradeCol();
    const bool lernbereiche = rules.LernbereicheShown();
    // Row 0 holds the column headers, so pupil rows run from 1 to RowCount()-1.
    const int rows = FKonf.FTable.RowCount() - 1;
    const QString schule = QString::number(FKonf.FSchulnr);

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

    for (int row = 1; row <= rows; ++row) {
        TPupil* p = FKonf.pupilOfRow(row);
        TRowWork w;
        w.Row = row;
        w.Pupil = p;
        // Who names the pupil in row errors and NameVorname in conflict sentences; a row without
        // pupil falls back to its first cell, though such a row is dropped just after.
        w.Who = p ? p->Vorname + QLatin1Char(' ') + p->Name : FKonf.FTable.Text(0, row);
        w.NameVorname = p ? p->Name + QStringLiteral(", ") + p->Vorname : FKonf.FTable.Text(0, row);
        if (!p) continue;
        if (aScope && row != aScope->Row) continue;
        // Hours handed back by the pupil window count as a change on their own; otherwise the
        // first changed wanted cell up to the ASV column is enough to go on.
        bool anyChange = aScope && !aScope->Hours.isEmpty();
        for (int c = 1; c <= FKonf.FColumns.ASV() && !anyChange; ++c) anyChange = wanted(row, c) && CellChanged(c, row);
        if (!anyChange) continue;
        // A changed row without section record is kept only to report the failure; none of its
        // cells are gathered.
        if (!p->Section) {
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
        section.Key = {{QStringLiteral("key_id"), a}, {QStringLiteral("key_schule"), FKonf.FSchulnr}};
        // Adds one section column to the update. Apply holds s by reference and sets the string
        // member or the QVariant member; the variant form is passed only for the hour columns,
        // where an empty value becomes NULL.
        auto sectionField = [&](int col, const char* column, bool integer, const QString& loaded, const QString& now,
                                QString TPupil::TSection::*member, QVariant TPupil::TSection::*variantMember) {
            TFieldWrite f;
            f.Column = QString::fromLatin1(column);
            f.Integer = integer;
            f.Loaded = loaded;
            f.New = now;
            f.What = QStringLiteral("Der Eintrag „%1“").arg(columnTitle(FKonf, col));
            f.Apply = [&s, member, variantMember, now, integer] {
                if (member) s.*member = now;
                if (variantMember) s.*variantMember = now.isEmpty() ? QVariant() : QVariant(integer ? now.toInt() : 0);
            };
            section.Fields << f;
        };
        // The hour columns: the new value is the cell's number printed again, so " 07 " becomes
        // "7"; CellChanged lets only plain hour counts through.
        for (int col : {1, 2}) {
            if (!wanted(row, col) || !CellChanged(col, row)) continue;
            const QVariant& loaded = col == 1 ? s.SumFehlstd : s.SumFehlstdU;
            sectionField(col, col == 1 ? "SumFehlstd" : "SumFehlstdU", true, loaded.isNull() ? QString() : loaded.toString(),
                         QString::number(FKonf.FTable.Text(col, row).trimmed().toInt()), nullptr,
                         col == 1 ? &TPupil::TSection::SumFehlstd : &TPupil::TSection::SumFehlstdU);
        }
        const std::pair<int, QString TPupil::TSection::*> texts[] = {
            {TKonfColumns::LE, &TPupil::TSection::AV_Leist},
            {TKonfColumns::ZU, &TPupil::TSection::AV_Zuv},
            {TKonfColumns::SV, &TPupil::TSection::SV_Verant},
            {FKonf.FColumns.Vers(), &TPupil::TSection::VersetzungKrz},
            {FKonf.FColumns.Abschluss(), &TPupil::TSection::Abschluss}};
        for (const auto& [col, member] : texts) {
            if (!wanted(row, col) || !CellChanged(col, row)) continue;
            QString now = FKonf.FTable.Text(col, row).trimmed();
            // In the spelling of the pick list.
            for (const QString& entry : col == FKonf.FColumns.Vers() ? TKonfEntryRules::Versetzungen() : TKonfColumns::IsKopfnote(col) ? TKonfEntryRules::Kopfnoten() : QStringList())
                if (TKonfEntryRules::EntryName(entry).compare(now, Qt::CaseInsensitive) == 0) now = TKonfEntryRules::EntryName(entry);
            const char* column = rules.SectionColumn(col);
            // A value longer than the column allows sets the row's failure, which later skips the
            // whole row; the field is still added but never written. A length of zero or less is
            // not checked.
            const int length = KonfColumnLength(section.Table, QString::fromLatin1(column));
            if (length > 0 && now.size() > length)
                w.Failure = QStringLiteral("Der Eintrag \"%1\" ist zu lang (höchstens %2 Zeichen)").arg(now, QString::number(length));
            sectionField(col, column, false, s.*member, now, member, nullptr);
        }
        // The learning-area totals sit in the last two subject columns and are written to the
        // section record as integer columns; a non-empty value outside the column's grade list
        // fails the row.
        if (lernbereiche) {
            for (const auto& [col, column, member] :
                 {std::tuple{TKonfColumns::Grade(FKonf.FColumns.Subjects() - 2), "Gesamtnote_GS", &TPupil::TSection::Gesamtnote_GS},
                  std::tuple{TKonfColumns::Grade(FKonf.FColumns.Subjects() - 1), "Gesamtnote_NW", &TPupil::TSection::Gesamtnote_NW}}) {
                if (!wanted(row, col) || !CellChanged(col, row)) continue;
                const QString now = FKonf.FTable.Text(col, row).trimmed();
                if (!now.isEmpty() && !TKonfEntryRules::IsNameIn(rules.NotenFor(col), now))
                    w.Failure = QStringLiteral("\"%1\" in %2 ist keine zulässige Note.").arg(now, FKonf.FTable.Text(col, 0));
                sectionField(col, column, true, s.*member, now, member, nullptr);
                section.Fields.last().What = QStringLiteral("Die Note in ") + subjectTitle(FKonf, FKonf.FTable.Text(col, 0));
            }
        }
        // The certificate remark is judged by its Changed flag and loaded text, not by the cell;
        // index row-1 because the remark lists have no header entry.
        if (wanted(row, FKonf.FColumns.Bem()) && FKonf.FBemerkungen.value(row - 1).Changed &&
            FKonf.FBemerkungen.value(row - 1).Text != s.ZeugnisBem) {
            const QString now = FKonf.FBemerkungen.value(row - 1).Text;
            sectionField(FKonf.FColumns.Bem(), "ZeugnisBem", false, s.ZeugnisBem, now, &TPupil::TSection::ZeugnisBem, nullptr);
            section.Fields.last().What = QStringLiteral("Die Zeugnisbemerkung");
            const int index = row - 1;
            auto apply = section.Fields.last().Apply;
            // After the commit the flag is cleared as well, so the remark no longer counts as
            // changed.
            section.Fields.last().Apply = [this, apply, index] {
                apply();
                FKonf.FBemerkungen[index].Changed = false;
            };
        }
        // All section columns of a row share one UPDATE, so writeFields can report one conflicting
        // column and still write the rest.
        if (!section.Fields.isEmpty()) w.Statements << section;

        // The two remark texts of the remark record (made when missing).
        for (const auto& [list, column, loaded, col] : {std::tuple{&FKonf.FAUE, QStringLiteral("LELS"), p->LELS, FKonf.FColumns.AUE()},
                                                        std::tuple{&FKonf.FASV, QStringLiteral("ASV"), p->ASV, FKonf.FColumns.ASV()}}) {
            if (!wanted(row, col)) continue;
            const TKonfRemark& remark = list->value(row - 1);
            if (!remark.Changed || remark.Text == loaded) continue;
            // Remark texts are not turned into statements here: their record may still have to be
            // made inside the open transaction, so they wait for ensureRemarkRecord in writeAll.
            w.Remarks << TRemarkWrite{column, remark.Text, loaded, row - 1};
        }

        // Course levels and grades.
        for (int c = TKonfColumns::FirstSubject; c <= lastCol; ++c) {
            // Tag 0 means the cell has no record behind it and is never saved.
            const int tag = FKonf.FTable.Tag(c, row);
            if (tag == 0 || !wanted(row, c) || !CellChanged(c, row)) continue;
            const QString subject = FKonf.FFaecher.value(TKonfColumns::SubjectOf(c));
            const QString subjectName = subjectTitle(FKonf, subject);
            if (FKonf.FColumns.IsCourse(c)) {
                // Course cells carry the negated subject ID as tag; the apply sets it positive,
                // which CellChanged then reads as nothing to save.
                const int fach = -tag;
                const QString level = FKonf.FTable.Text(c, row).trimmed();
                TStatement st;
                st.Table = QStringLiteral("SchuelerZuweisungen");
                auto apply = [this, &s, fach, level, c, row] {
                    s.Zuweisungen.insert(fach, level);
                    FKonf.FModel.SetTag(c, row, fach);
                };
                // With an assignment loaded the level is an update guarded by the loaded level;
                // without one it is an insert, whose key is kept for the read that follows a
                // refused insert.
                if (s.Zuweisungen.contains(fach)) {
                    st.KeyWhere = QStringLiteral("Abschnitt_ID=:key_a AND Fach_ID=:key_f");
                    st.Key = {{QStringLiteral("key_a"), a}, {QStringLiteral("key_f"), fach}};
                    st.Fields << TFieldWrite{QStringLiteral("Kursart"), false, s.Zuweisungen.value(fach), level,
                                             QStringLiteral("Die Kursart in ") + subjectName, apply};
                } else {
                    st.Insert = true;
                    st.InsertSql = QStringLiteral("INSERT INTO SchuelerZuweisungen (Abschnitt_ID,Fach_ID,Kursart,SchulnrEigner) "
                                                  "VALUES(:a,:f,:kursart,:schule)");
                    st.InsertParams = {{QStringLiteral("a"), a},
                                       {QStringLiteral("f"), fach},
                                       {QStringLiteral("kursart"), level},
                                       {QStringLiteral("schule"), FKonf.FSchulnr}};
                    st.KeyWhere = QStringLiteral("Abschnitt_ID=:key_a AND Fach_ID=:key_f");
                    st.Key = {{QStringLiteral("key_a"), a}, {QStringLiteral("key_f"), fach}};
                    st.InsertApply = apply;
                    st.InsertWhat = QStringLiteral("Die Kursart in ") + subjectName;
                    st.InsertNew = level;
                }
                w.Statements << st;
                continue;
            }
            // Learning-area columns were handled with the section record above.
            if (rules.IsLernbereichColumn(c)) continue;
            TPupil::TResult* r = nullptr;
            // The result is found by the cell's tag; a tag with no result in the pupil's list
            // leaves the cell unsaved.
            for (TPupil::TResult& candidate : p->Results)
                if (candidate.ID == tag) r = &candidate;
            if (!r) continue;
            const QString fachName = subjectTitle(FKonf, r->Fachkrz.isEmpty() ? subject : r->Fachkrz);
            const QString cell = FKonf.FTable.Text(c, row).trimmed();
            // A leading '!' marks the warning, stored as "+" or "-". Its statement comes before
            // the grade's, so when both are written the grade's apply renders the cell with the
            // new mark.
            const bool warn = cell.startsWith(QLatin1Char('!'));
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
            if (!gradeChanged(FKonf, cell, *r)) continue;
            const std::optional<QString> grade = rules.StoredGrade(cell, FKonf.PunkteStattNoten);
            // An unreadable grade fails the whole row, though its remaining columns are still
            // gathered.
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
                                         // The cell is rendered again from the stored grade, so
                                         // after the save it shows the stored spelling.
                                         FKonf.FModel.SetText(c, row, FKonf.GradeText(g, r->Hochrechnung, r->Warnung, true));
                                     },
                                     FKonf.PunkteStattNoten};
            w.Statements << st;
        }
        // The absences of single results (the pupil window): plain digits, over what the window read.
        if (aScope)
            for (const TKonfSaveScope::THours& h : aScope->Hours) {
                TStatement st;
                st.Table = QStringLiteral("SchuelerLeistungsdaten");
                st.KeyWhere = QStringLiteral("ID=:key_id");
                st.Key = {{QStringLiteral("key_id"), h.ResultId}};
                const auto field = [&](const char* column, const QString& loaded, const QString& now, const char* what) {
                    if (loaded.trimmed() == now.trimmed()) return;
                    st.Fields << TFieldWrite{QString::fromLatin1(column), true, loaded.trimmed(), now.trimmed(),
                                             QStringLiteral("%1 in %2").arg(QString::fromUtf8(what), subjectTitle(FKonf, h.Fach)),
                                             [] {}};
                };
                field("FehlStd", h.LoadedTotal, h.Total, "Die Fehlstunden");
                field("uFehlstd", h.LoadedUnexcused, h.Unexcused, "Die unentschuldigten Fehlstunden");
                if (!st.Fields.isEmpty()) w.Statements << st;
            }
        // Only rows with something to write or a failure to report take a place in the transaction
        // and a progress step.
        if (!w.Statements.isEmpty() || !w.Remarks.isEmpty() || !w.Failure.isEmpty()) work.push_back(std::move(w));
    }

    const auto failureText = [](const TRowWork& w, const QString& text) {
        return QStringLiteral("Fehler beim Speichern der Leistungsdaten von ") + w.Who + QStringLiteral(".\n") + text;
    };
    // Most statements of a save are of a few kinds: each is prepared once.
    TPreparedStatements statements(con);
    // Closures to run after a successful commit; each attempt fills them afresh.
    std::vector<std::function<void()>> applied;
    int changes = 0;
    QSet<int> pupilsWritten;

    // Runs one statement so that a refused statement is undone alone: SQLite does
    // that by itself, PostgreSQL needs a savepoint. A failure that took the
    // transaction with it ends the save.
    const bool sqlite = con.Engine() == TDbEngine::SQLite;
    // On SQLite a refused statement leaves the transaction open, so the error is rethrown as it
    // is, unless the transaction is gone. On PostgreSQL a failed statement spoils the transaction
    // until rolled back to the savepoint; when even that fails, the transaction counts as ended.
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
        // Each round is one UPDATE whose WHERE asks every field to still hold its loaded value.
        // When it hits no row, the current values are read: fields still as loaded are tried
        // again, fields already holding the new value are applied unwritten, the others become
        // conflicts. Example: two conduct marks, one changed by another user: the first round hits
        // nothing, that mark is reported, and the second round writes the other alone.
        QVector<TFieldWrite> fields = st.Fields;
        while (!fields.isEmpty()) {
            std::vector<TParameter> params = st.Key;
            QStringList set, where{st.KeyWhere};
            for (int i = 0; i < fields.size(); ++i) {
                const TFieldWrite& f = fields.at(i);
                // Parameters are named by field position, neu0 and alt0 for the first field, so
                // names stay unique within one statement.
                const QString n = QStringLiteral("neu%1").arg(i), o = QStringLiteral("alt%1").arg(i);
                set << f.Column + QStringLiteral("=:") + n;
                params.push_back({n, f.New.isEmpty() && f.Integer ? QVariant()
                                     : f.Integer                  ? QVariant(f.New.toLongLong())
                                                                  : QVariant(f.New)});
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
            // Each round runs in its own savepoint, so a refused UPDATE undoes only itself.
            inSavepoint([&] { affected = statements.Run(sql, params).RowsAffected; });
            if (affected > 0) {
                for (const TFieldWrite& f : fields) applied.push_back(f.Apply);
                changes += int(fields.size());
                // A pupil counts once however many statements are written for it, while changes
                // counts fields.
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
                // The SELECT lists the columns in field order, so value(i) belongs to fields[i];
                // no row means the record was deleted and every field is reported with "gelöscht".
                const QVariant current = now.Rows.isEmpty() ? QVariant() : now.Rows.first().value(i);
                if (!now.Rows.isEmpty() && sameStored(current, f.Loaded, f.Integer)) {
                    keep << f;
                } else if (!now.Rows.isEmpty() && sameStored(current, f.New, f.Integer)) {
                    applied.push_back(f.Apply);  // the same value was entered twice: nothing to do
                } else {
                    result.Konflikte << f.What + QStringLiteral(" von ") + w.NameVorname +
                                            QStringLiteral(" wurde inzwischen geändert (geladen %1, jetzt %2, Ihre Eingabe %3) "
                                                           "und nicht gespeichert.")
                                                .arg(displayed(f.Loaded, f.Points),
                                                     now.Rows.isEmpty() ? QStringLiteral("gelöscht")
                                                                        : displayed(nowText(current), f.Points),
                                                     displayed(f.New, f.Points));
                }
            }
            // When every field still reads as loaded although the UPDATE hit nothing, another
            // round could do no better, so the loop ends without a message; in every other case a
            // round drops at least one field, so the loop ends.
            if (keep.size() == fields.size()) return;  // nothing told them apart: the row is gone
            fields = keep;
        }
    };

    // A new remark key is taken at the insert, as the highest plus one; when
    // another save took that key meanwhile the insert is refused as a duplicate
    // and the next free one is taken. No lock is held for it but the new row's,
    // so a save making remark records never waits for a table while holding rows.
    const auto ensureRemarkRecord = [&](TRowWork& w) {
        TPupil& p = *w.Pupil;
        // RemarkId 0 stands for no record known; a set ID, also one made earlier in this
        // transaction, is used as it is.
        if (p.RemarkId != 0) return;
        // The section ID keys the search, the PostgreSQL lock and the new record.
        const int a = p.Section->ID;
        // Two saves making the record of one section at once would make two: on
        // PostgreSQL the first holds the section until its commit (SQLite's write lock
        // does the same). A deadlock this may cause is the retried kind.
        if (!sqlite)
            statements.Run(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(:space AS integer), CAST(:a AS integer))"),
                           {{QStringLiteral("space"), kRemarkRecordLockSpace}, {QStringLiteral("a"), a}});
        // pg_advisory_xact_lock holds until the transaction ends, so a second save of the same
        // section passes it only after the first has ended, and can then find that record here.
        for (int attempt = 1;; ++attempt) {
            const TStatementResult found = statements.Run(QStringLiteral("SELECT ID FROM SchuelerLD_PSFachBem WHERE Abschnitt_Id=:a AND SchulnrEigner=:schule ORDER BY ID"),
                {{QStringLiteral("a"), a}, {QStringLiteral("schule"), FKonf.FSchulnr}});
            // Of several records for the section the lowest ID is taken, by the ORDER BY.
            if (!found.Rows.isEmpty()) {
                // Another user made it meanwhile: its texts are compared like any other.
                p.RemarkId = found.Rows.first().value(0).toInt();
                return;
            }
            const TStatementResult max = statements.Run(QStringLiteral("SELECT MAX(ID) FROM SchuelerLD_PSFachBem"));
            // An empty table gives NULL, so the first ID is 1; otherwise a MAX of 41 gives 42.
            const int id = (max.Rows.isEmpty() || max.Rows.first().value(0).isNull() ? 0 : max.Rows.first().value(0).toInt()) + 1;
            // Only a unique violation is tried again, with a fresh MAX, up to 20 attempts; any
            // other error, or the 20th refusal, goes to the row's error handling, and an ended
            // transaction aborts the save.
            try {
                inSavepoint([&] {
                    statements.Run(QStringLiteral("INSERT INTO SchuelerLD_PSFachBem (ID,Abschnitt_Id,SchulnrEigner) VALUES(:id,:a,:schule)"),
                                   {{QStringLiteral("id"), id}, {QStringLiteral("a"), a}, {QStringLiteral("schule"), FKonf.FSchulnr}});
                });
                p.RemarkId = id;
                return;
            } catch (const ETransactionEnded&) {
                throw;
            } catch (const EDatabaseError& e) {
                // Each refusal means another save committed a key meanwhile: a few
                // tries suffice unless something else keeps refusing the key.
                if (e.SqlState() != sqlstate::UniqueViolation || attempt == 20) throw;
            }
        }
    };

    // Writes the gathered work in one transaction, up to its commit; a failure
    // of the whole is raised as TSaveAbort with the transaction still to roll back.
    const auto writeAll = [&] {
        // Without any work no transaction is begun, and the InTransaction check below skips the
        // commit too.
        if (!work.empty()) {
            try {
                con.BeginWriteTrans();
            } catch (const EDatabaseError& e) {
                throw TSaveAbort{e.Message(), e.SqlState()};
            }
        }
        for (TRowWork& w : work) {
            // A row with a failure gathered earlier writes none of its statements and only
            // reports.
            if (!w.Failure.isEmpty()) {
                result.Fehler << failureText(w, w.Failure);
                continue;
            }
            // doing names what was being written, for the message when a statement of the row
            // fails.
            QString doing;
            try {
                for (const TStatement& st : w.Statements) {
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
                    // The message names the remark column by its header text.
                    doing = QStringLiteral("Die Bemerkung in ") + (rw.Column == QStringLiteral("LELS") ? FKonf.FTable.Text(FKonf.FColumns.AUE(), 0)
                                                                                                      : FKonf.FTable.Text(FKonf.FColumns.ASV(), 0));
                    ensureRemarkRecord(w);
                    TStatement st;
                    st.Table = QStringLiteral("SchuelerLD_PSFachBem");
                    st.KeyWhere = QStringLiteral("ID=:key_id");
                    st.Key = {{QStringLiteral("key_id"), w.Pupil->RemarkId}};
                    TPupil* p = w.Pupil;
                    QVector<TKonfRemark>* list = rw.Column == QStringLiteral("LELS") ? &FKonf.FAUE : &FKonf.FASV;
                    const QString text = rw.Text;
                    const int index = rw.Index;
                    const bool lels = rw.Column == QStringLiteral("LELS");
                    // After the commit the pupil's loaded text becomes the written one and the
                    // list entry's Changed flag is cleared.
                    st.Fields << TFieldWrite{rw.Column, false, rw.Loaded, text, doing, [p, list, text, index, lels] {
                                                 (lels ? p->LELS : p->ASV) = text;
                                                 (*list)[index].Changed = false;
                                             }};
                    writeFields(w, st);
                }
            } catch (const ETransactionEnded& e) {
                // A lost transaction aborts the whole save, not only the row.
                throw TSaveAbort{e.Message(), e.SqlState()};
            } catch (const EDatabaseError& e) {
                // A row error ends only that row: its statements written before the error stay in
                // the transaction with their applies collected, and the save goes on with the next
                // row.
                result.Fehler << failureText(w, doing + QStringLiteral(": ") + e.Message());
            }
            // Every row in work takes one step, also one that only reports a failure, matching the
            // count given to OnProgressStart.
            if (FKonf.OnProgressStep) FKonf.OnProgressStep();
        }
        // A begun transaction is committed even when every row only reported a failure.
        if (con.InTransaction()) {
            try {
                con.CommitTrans();
            } catch (const EDatabaseError& e) {
                throw TSaveAbort{e.Message(), e.SqlState()};
            }
        }
    };

    // RemarkIds set during a rolled-back attempt would name records that were undone, so they are
    // put back on abort.
    QVector<std::pair<TPupil*, int>> remarkIdsBefore;
    for (TPupil& p : FKonf.FPupils) remarkIdsBefore << std::pair{&p, p.RemarkId};
    // A save PostgreSQL ended for a deadlock or a serialization failure is run once
    // more from its start: everything of the first try was rolled back, and nothing
    // of it applied (that happens after the commit).
    for (int attempt = 1;; ++attempt) {
        // work was gathered once and is written again unchanged; only what an attempt produced is
        // reset.
        result.Konflikte.clear();
        result.Fehler.clear();
        applied.clear();
        changes = 0;
        pupilsWritten.clear();
        // One step per pupil with something to write.
        if (FKonf.OnProgressStart)
            FKonf.OnProgressStart(int(work.size()), FKonf.FPupils.empty() ? FKonf.FKlasse : FKonf.FPupils.front().Klasse, TKonfProgress::Speichern);
        try {
            writeAll();
        } catch (const TSaveAbort& abort) {
            if (con.InTransaction()) {
                try {
                    con.RollbackTrans();
                } catch (const EDatabaseError&) {
                    // The server has dropped the transaction with the connection.
                }
            }
            for (const auto& [p, id] : remarkIdsBefore) p->RemarkId = id;
            if (FKonf.OnProgressEnd) FKonf.OnProgressEnd();
            // Only a deadlock or a serialization failure gets one more try; a second such failure
            // aborts like any other.
            const bool lostToAnother =
                abort.SqlState == sqlstate::DeadlockDetected || abort.SqlState == sqlstate::SerializationFailure;
            if (lostToAnother && attempt == 1) {
                // A moment for the other save to take the rows it waited for: an
                // immediate second try could take them first and meet it again.
                std::this_thread::sleep_for(std::chrono::milliseconds(100 + QRandomGenerator::global()->bounded(200)));
                continue;
            }
            TKonfSaveResult aborted;
            // A lock that could not be taken gets its own message; any other abort shows the
            // database's reason. The aborted result carries no counts.
            aborted.Aborted = abort.SqlState == sqlstate::LockNotAvailable
                                  ? QStringLiteral("Die Daten sind gerade von einem anderen Benutzer gesperrt; es wurde nichts gespeichert.")
                                  : QStringLiteral("Es wurde nichts gespeichert: ") + abort.Reason;
            return aborted;
        }
        break;
    }
    if (FKonf.OnProgressEnd) FKonf.OnProgressEnd();
    // The in-memory data and the table change only now, in the order the values were written.
    for (const auto& apply : applied) apply();
    // Schueler counts distinct pupils with a write; Aenderungen counts written fields, each insert
    // as one, and not fields found already equal.
    result.Schueler = int(pupilsWritten.size());
    result.Aenderungen = changes;
    return result;
}

// Decides whether a cell differs from what was loaded, by the same rules the save uses to write
// it.
bool TKonfSaver::CellChanged(int aCol, int aRow) const {
    const TKonfEntryRules& rules = FKonf.Rules();
    const TPupil* p = FKonf.pupilOfRow(aRow);
    // A row without pupil or a column outside 1 to ColCount()-1 is never a change.
    if (!p || aCol < 1 || aCol >= FKonf.FTable.ColCount()) return false;
    // Remark columns differ only when flagged changed and unlike the loaded text; without section
    // the certificate remark is compared with empty.
    if (aCol == FKonf.FColumns.Bem() || aCol == FKonf.FColumns.AUE() || aCol == FKonf.FColumns.ASV()) {
        const TKonfRemark remark =
            (aCol == FKonf.FColumns.Bem() ? FKonf.FBemerkungen : aCol == FKonf.FColumns.AUE() ? FKonf.FAUE : FKonf.FASV).value(aRow - 1);
        const QString loaded = aCol == FKonf.FColumns.Bem() ? (p->Section ? p->Section->ZeugnisBem : QString())
                               : aCol == FKonf.FColumns.AUE() ? p->LELS
                                                 : p->ASV;
        return remark.Changed && remark.Text != loaded;
    }
    const QString cell = FKonf.FTable.Text(aCol, aRow).trimmed();
    const TPupil::TSection* s = p->Section ? &*p->Section : nullptr;
    if (TKonfColumns::IsHours(aCol)) {
        // An empty or unreadable count keeps what is stored.
        if (!TKonfEntryRules::IsPlainHours(cell)) return false;
        const QVariant loaded = !s ? QVariant() : aCol == TKonfColumns::Fehlstd ? s->SumFehlstd : s->SumFehlstdU;
        // A NULL count differs only from a nonzero entry, so typing 0 over an empty count is no
        // change; otherwise numbers are compared, so a loaded 5 and "05" are the same.
        return loaded.isNull() ? cell.toInt() != 0 : cell.toLongLong() != loaded.toLongLong();
    }
    if (TKonfColumns::IsKopfnote(aCol) || aCol == FKonf.FColumns.Vers() || aCol == FKonf.FColumns.Abschluss()) {
        QString loaded;
        if (s) {
            if (aCol == TKonfColumns::LE) loaded = s->AV_Leist;
            else if (aCol == TKonfColumns::ZU) loaded = s->AV_Zuv;
            else if (aCol == TKonfColumns::SV) loaded = s->SV_Verant;
            else if (aCol == FKonf.FColumns.Vers()) loaded = s->VersetzungKrz;
            else loaded = s->Abschluss;
        }
        // Entries differing only in case are no change, except in the qualification column: "a"
        // over "A" counts only there.
        return cell != loaded.trimmed() && !(cell.compare(loaded.trimmed(), Qt::CaseInsensitive) == 0 && aCol != FKonf.FColumns.Abschluss());
    }
    // Subject cells end at the last grade column, or three columns further when learning areas are
    // shown.
    if (aCol < TKonfColumns::FirstSubject || aCol > rules.LastGradeCol() + (rules.LernbereicheShown() ? 3 : 0)) return false;
    const int tag = FKonf.FTable.Tag(aCol, aRow);
    if (tag == 0) return false;
    if (FKonf.FColumns.IsCourse(aCol)) {
        // Only E or G over a different loaded level counts; a positive tag, set once a level was
        // saved, is never a change.
        if (tag > 0 || !s) return false;
        const QString level = cell;
        if (level != QStringLiteral("E") && level != QStringLiteral("G")) return false;
        return s->Zuweisungen.value(-tag) != level;
    }
    if (rules.IsLernbereichColumn(aCol)) {
        if (!s) return false;
        // The learning-area column of LB-GW compares with Gesamtnote_GS, any other with
        // Gesamtnote_NW, the trimmed cell against the text as loaded.
        const QString loaded = FKonf.FFaecher.value(TKonfColumns::SubjectOf(aCol)) == QStringLiteral("LB-GW") ? s->Gesamtnote_GS : s->Gesamtnote_NW;
        return cell != loaded;
    }
    // The first result with the cell's tag decides: a differing warning mark is a change by
    // itself, otherwise gradeChanged judges the grade.
    for (const TPupil::TResult& r : p->Results) {
        if (r.ID != tag) continue;
        if (cell.startsWith(QLatin1Char('!')) != (r.Warnung == QStringLiteral("+"))) return true;
        return gradeChanged(FKonf, cell, r);
    }
    return false;
}

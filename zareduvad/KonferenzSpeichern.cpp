// TKonferenz: entry of values into the conference table and saving it back.
#include "Konferenz.h"

#include "KvUtils.h"
#include "kvStrUtils.h"
#include "SysUtils.h"

#include <QRegularExpression>

namespace {
const QString kUnzulaessig = QStringLiteral("Unzulässige Note!");

// A whole number >= 0 as the host writes it; -1 for anything else.
int countValue(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = text.trimmed();
    return digits.match(t).hasMatch() ? t.toInt() : -1;
}

// The name part of a pick-list entry "name=explanation".
QString entryName(const QString& entry) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return (eq < 0 ? entry : entry.left(eq)).trimmed();
}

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
    static const QStringList list{QStringLiteral("E"), QStringLiteral("G")};
    return list;
}

QStringList TKonferenz::NotenListe(bool aPunkte, bool aMitPseudoNoten) {
    QStringList noten;
    noten << QStringLiteral(" = Kein Eintrag");
    if (aPunkte) {
        const char* const words[] = {"sehr gut",     "sehr gut",     "sehr gut",     "gut",          "gut",       "gut",
                                     "befriedigend", "befriedigend", "befriedigend", "ausreichend",  "ausreichend",
                                     "ausreichend",  "mangelhaft",   "mangelhaft",   "mangelhaft",   "ungenügend"};
        for (int p = 15; p >= 0; --p) noten << QString::number(p) + QLatin1Char('=') + QString::fromUtf8(words[15 - p]);
    } else {
        noten << QStringLiteral("1+=sehr gut") << QStringLiteral("1=sehr gut") << QStringLiteral("1-=sehr gut")
              << QStringLiteral("2+=gut") << QStringLiteral("2=gut") << QStringLiteral("2-=gut")
              << QStringLiteral("3+=befriedigend") << QStringLiteral("3=befriedigend") << QStringLiteral("3-=befriedigend")
              << QStringLiteral("4+=ausreichend") << QStringLiteral("4=ausreichend") << QStringLiteral("4-=ausreichend")
              << QStringLiteral("5+=mangelhaft") << QStringLiteral("5=mangelhaft") << QStringLiteral("5-=mangelhaft")
              << QStringLiteral("6=ungenügend");
    }
    noten << QStringLiteral("E1=mit besonderem Erfolg teilgenommen") << QStringLiteral("E2=mit Erfolg teilgenommen")
          << QStringLiteral("E3=teilgenommen") << QStringLiteral("AT=Attest");
    if (aMitPseudoNoten)
        noten << QStringLiteral("AM=abgemeldet") << QStringLiteral("NB=kann nicht beurteilt werden")
              << QStringLiteral("NT=nicht teilgenommen") << QStringLiteral("NE=nicht erteilt")
              << QStringLiteral("LM=kein Unterricht wegen Lehrermangels");
    return noten;
}

void TKonferenz::BuildNotenListe() { FNoten = NotenListe(PunkteStattNoten, Settings.MitPseudoNoten); }

bool TKonferenz::CheckCellValue(const QString& aValue, int aCol, int aRow, bool aMessages) const {
    auto refuse = [&](const QString& text) {
        if (aMessages && OnInfo) OnInfo(text);
        return false;
    };
    const QString v = aValue.trimmed();
    if (aRow <= 0 || v.isEmpty()) return true;
    if (aCol == 1 || aCol == 2) {
        int n = 0;
        if (!TryStrToInt(v, n) || n < 0) return refuse(QStringLiteral("Der eingegebene Wert muss numerisch und >= Null sein!"));
        const int total = aCol == 1 ? n : StrToIntDef(FTable.Text(1, aRow).trimmed(), 0);
        const int unexcused = aCol == 2 ? n : StrToIntDef(FTable.Text(2, aRow).trimmed(), 0);
        if (unexcused > total)
            return refuse(QStringLiteral("Es kann nicht mehr unentschuldigte als Fehlstunden gesamt geben!"));
        return true;
    }
    if (aCol >= 3 && aCol <= 5) return isNameIn(Kopfnoten(), v) || refuse(kUnzulaessig);
    if (aCol >= 6 && aCol < FVersCol && aCol % 2 == 1 && FTable.Tag(aCol, aRow) != 0) {
        if (v.startsWith(QLatin1Char('*')) || v.startsWith(QLatin1Char('!'))) return true;
        return isNameIn(FNoten, v) || refuse(kUnzulaessig);
    }
    return true;
}

const TKonferenz::TPupil* TKonferenz::pupilOfRow(int aRow) const {
    if (aRow < 1 || aRow > int(FPupils.size())) return nullptr;
    const TPupil& p = FPupils.at(size_t(aRow - 1));
    // The table may have been rebuilt from other pupils: the row's key decides.
    return p.Id == FTable.Tag(0, aRow) ? &p : nullptr;
}

bool TKonferenz::IstAbgeschlossen(int aCol, int aRow, QString* aText) const {
    const int tag = FTable.Tag(aCol, aRow);
    const TPupil* p = pupilOfRow(aRow);
    if (!p || tag == 0 || aCol < 6 || aCol >= FVersCol || aCol % 2 == 0) return false;
    // Course choices (WP, AGGT, ZUV) show completed grades without the "*".
    const QString entry = FFaecher.value((aCol - 7) / 2);
    const bool courseChoice = entry.startsWith(QStringLiteral("WP")) || entry.startsWith(QStringLiteral("AGGT")) ||
                              entry.startsWith(QStringLiteral("ZUV"));
    for (const TPupil::TResult& r : p->Results)
        if (r.ID == tag) {
            if (r.Hochrechnung >= 0) return false;
            if (aText) *aText = GradeText(r.NotenKrz, r.Hochrechnung, r.Warnung, !courseChoice);
            return true;
        }
    return false;
}

bool TKonferenz::CellEditable(int aCol, int aRow) const {
    if (aRow < 1 || aCol < 1) return false;
    if (aCol < 6 || aCol >= FVersCol) return aCol != FBemCol && aCol != FAUECol && aCol != FASVCol;
    if (aCol % 2 == 0) return FTable.Tag(aCol, aRow) != 0 || AdmitsCourseLevel(FFaecher.value((aCol - 6) / 2));
    return FTable.Tag(aCol, aRow) != 0;
}

bool TKonferenz::EditStart(int aCol, int aRow) {
    if (aCol < 6 || aCol >= FVersCol) {
        FModified = true;
        return CellEditable(aCol, aRow);
    }
    if (IstAbgeschlossen(aCol, aRow)) return true;  // typing is answered by TextChanged
    const bool courseColumn = aCol % 2 == 0;
    const bool editable = courseColumn ? AdmitsCourseLevel(FFaecher.value((aCol - 6) / 2)) && FTable.Tag(aCol, aRow) != 0
                                       : FTable.Tag(aCol, aRow) != 0;
    if (editable) FModified = true;
    return editable;
}

QString TKonferenz::TextChanged(int aCol, int aRow, const QString& aText) {
    if (!FTable.Contains(aCol, aRow)) return aText;
    TKonfCell& cell = FTable.Cell(aCol, aRow);
    cell.Text = aText;
    if (aCol >= 6 && aCol < FVersCol) {
        if (aCol % 2 == 0) {
            // A negative key marks a changed course level; its value stays the subject's.
            if (cell.Tag > 0) cell.Tag = -cell.Tag;
        } else {
            QString stored;
            if (IstAbgeschlossen(aCol, aRow, &stored)) {
                if (OnInfo) OnInfo(QStringLiteral("Noten abgeschlossener Fächer können nicht verändert werden!"));
                cell.Text = stored;
            }
        }
    }
    return cell.Text;
}

bool TKonferenz::LernbereicheShown() const {
    return FFaecher.size() >= 2 && FFaecher.at(FFaecher.size() - 2) == QStringLiteral("LB-GW") &&
           FFaecher.last() == QStringLiteral("LB-NW");
}

int TKonferenz::LastGradeCol() const { return LernbereicheShown() ? FVersCol - 4 : FVersCol - 1; }

bool TKonferenz::ToggleMahnung(int aCol, int aRow) {
    if (!FTable.Contains(aCol, aRow) || aRow < 1 || aCol <= 5 || aCol % 2 == 0 || aCol > LastGradeCol()) return false;
    QString& text = FTable.Cell(aCol, aRow).Text;
    if (text.isEmpty()) return false;
    if (text.startsWith(QLatin1Char('!'))) text.remove(0, 1);
    else text.prepend(QLatin1Char('!'));
    return true;
}

int TKonferenz::execSaving(const QString& sql) {
    int rows = 0;
    inSavepoint([&] { rows = dm().conVeltra.Execute(sql); });
    return rows;
}

template <typename F>
void TKonferenz::inSavepoint(F action) {
    TADOConnection& con = dm().conVeltra;
    // SQLite undoes a failing statement by itself and keeps the transaction;
    // PostgreSQL needs a savepoint to go on after an error.
    if (con.Engine() != TDbEngine::PostgreSQL) {
        action();
        return;
    }
    con.Execute(QStringLiteral("SAVEPOINT konf"));
    try {
        action();
    } catch (...) {
        con.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT konf"));
        con.Execute(QStringLiteral("RELEASE SAVEPOINT konf"));
        throw;
    }
    con.Execute(QStringLiteral("RELEASE SAVEPOINT konf"));
}

bool TKonferenz::SaveLeistungsdaten() {
    if (FJahr != FAktJahr || FAbschnitt != FAktAbschnitt) {
        message(QStringLiteral("Es können nur Leistungsdaten des aktuellen Abschnittes gesichert werden!"));
        return false;
    }
    TdmKonf& d = dm();
    TADOConnection& con = d.conVeltra;
    const int lastCol = LastGradeCol();
    const bool lernbereiche = LernbereicheShown();
    const int rows = FTable.RowCount() - 1;
    if (OnProgressStart) OnProgressStart(rows, FPupils.empty() ? FKlasse : FPupils.front().Klasse, TKonfProgress::Speichern);

    con.BeginTrans();
    try {
        int nextRemarkKey = 1;
        {
            TADOQuery q(&con);
            q.SetSQL(QStringLiteral("SELECT MAX(ID) FROM SchuelerLD_PSFachBem"));
            q.Open();
            nextRemarkKey = (q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger()) + 1;
        }
        TADOQuery remark(&con), levels(&con);
        levels.SetSQL(d.qrySchuelerZuweisungen.SQL());
        for (int row = 1; row <= rows; ++row) {
            const TPupil* p = pupilOfRow(row);
            const QString who = p ? p->Vorname + QLatin1Char(' ') + p->Name : FTable.Text(0, row);
            const QString failure = QStringLiteral("Fehler beim Speichern der Leistungsdaten von ") + who + QStringLiteral(".\n");
            if (!p || !p->Section) {
                message(failure + QStringLiteral("(Kein Lernabschnittsdatensatz gefunden)"));
                if (OnProgressStep) OnProgressStep();
                continue;
            }
            const int a = p->Section->ID;
            QString sql;
            try {
                // The section record: hours, learning areas, promotion, qualification, remark.
                QStringList set;
                auto number = [&](const char* name, int col) {
                    const int n = countValue(FTable.Text(col, row));
                    if (n >= 0) set << QString::fromLatin1(name) + QLatin1Char('=') + QString::number(n);
                };
                auto quoted = [&](const char* name, const QString& value) {
                    set << QString::fromLatin1(name) + QLatin1Char('=') + QuotedStr(value);
                };
                number("SumFehlstd", 1);
                number("SumFehlstdU", 2);
                if (lernbereiche) {
                    number("Gesamtnote_GS", FVersCol - 3);
                    number("Gesamtnote_NW", FVersCol - 1);
                }
                quoted("VersetzungKrz", FTable.Text(FVersCol, row));
                quoted("Abschluss", FTable.Text(FAbschlCol, row));
                if (FBemerkungen.value(row - 1).Changed) quoted("ZeugnisBem", FBemerkungen.value(row - 1).Text);
                sql = QStringLiteral("UPDATE SchuelerLernabschnittsdaten SET ") + set.join(QLatin1Char(',')) +
                      QStringLiteral(" WHERE Schueler_ID=%1 AND SemesterWertung='+' AND Jahr=%2 and Abschnitt=%3 AND "
                                     "SchulnrEigner=%4")
                          .arg(p->Id)
                          .arg(FAktJahr)
                          .arg(FAktAbschnitt)
                          .arg(FSchulnr);
                execSaving(sql);

                // The two remark texts of the remark record, made when missing.
                for (const auto& [flagged, name] : {std::pair{FAUE.value(row - 1), QStringLiteral("LELS")},
                                                    std::pair{FASV.value(row - 1), QStringLiteral("ASV")}}) {
                    if (!flagged.Changed) continue;
                    sql = QStringLiteral("SELECT ID FROM SchuelerLD_PSFachBem WHERE Abschnitt_Id=%1 AND SchulnrEigner=%2")
                              .arg(a)
                              .arg(FSchulnr);
                    remark.SetSQL(sql);
                    remark.Open();
                    if (remark.IsEmpty()) {
                        sql = QStringLiteral("INSERT INTO SchuelerLD_PSFachBem (ID,Abschnitt_Id,SchulnrEigner) VALUES(%1,%2,%3)")
                                  .arg(nextRemarkKey)
                                  .arg(a)
                                  .arg(FSchulnr);
                        execSaving(sql);
                        ++nextRemarkKey;
                    }
                    remark.Close();
                    sql = QStringLiteral("UPDATE SchuelerLD_PSFachBem SET %1 Where Abschnitt_Id=%2")
                              .arg(name + QLatin1Char('=') + QuotedStr(flagged.Text) + QLatin1Char(' '))
                              .arg(a);
                    execSaving(sql);
                }

                // Course levels and grades.
                levels.ParamByName(QStringLiteral("Abschnitt_ID")).SetValue(a);
                levels.Close();
                levels.Open();
                for (int c = 6; c <= lastCol; ++c) {
                    const int tag = FTable.Tag(c, row);
                    if (tag == 0) continue;
                    const QString cellText = FTable.Text(c, row);
                    if (c % 2 == 0) {
                        if (tag >= 0 || (cellText != QStringLiteral("G") && cellText != QStringLiteral("E"))) continue;
                        if (levels.Locate(QStringLiteral("Abschnitt_ID;Fach_ID"), QVariantList{a, -tag})) {
                            sql = QStringLiteral("UPDATE SchuelerZuweisungen SET Kursart=%1 WHERE Abschnitt_ID=%2 AND Fach_ID=%3")
                                      .arg(QuotedStr(cellText))
                                      .arg(a)
                                      .arg(-tag);
                            inSavepoint([&] {
                                levels.Edit();
                                levels.FieldByName(QStringLiteral("Kursart")).SetAsString(cellText);
                                levels.Post();
                            });
                        } else {
                            const QString insert =
                                QStringLiteral("INSERT INTO SchuelerZuweisungen (Abschnitt_ID,Fach_ID,Kursart,SchulnrEigner) "
                                               "VALUES(%1,%2,%3,%4)")
                                    .arg(a)
                                    .arg(-tag)
                                    .arg(QuotedStr(cellText))
                                    .arg(FSchulnr);
                            try {
                                execSaving(insert);
                            } catch (const Exception& e) {
                                message(QStringLiteral("Zuweisung: ") + e.Message());
                            }
                        }
                        continue;
                    }
                    const TPupil::TResult* result = nullptr;
                    for (const TPupil::TResult& r : p->Results)
                        if (r.ID == tag) result = &r;
                    if (!result || result->Hochrechnung != 0) continue;
                    QString grade = withoutWarnings(cellText);
                    if (PunkteStattNoten) grade = PointsToGrade(grade);
                    sql = QStringLiteral("UPDATE SchuelerLeistungsdaten SET Notenkrz=%1 WHERE ID=%2").arg(QuotedStr(grade)).arg(tag);
                    execSaving(sql);
                }
            } catch (const Exception& e) {
                message(failure + sql + QLatin1Char('\n') + e.Message());
            }
            if (OnProgressStep) OnProgressStep();
        }
        con.CommitTrans();
    } catch (...) {
        if (con.InTransaction()) con.RollbackTrans();
        if (OnProgressEnd) OnProgressEnd();
        throw;
    }
    if (OnProgressEnd) OnProgressEnd();
    return true;
}

QVector<TKonfRemark>* TKonferenz::RemarkList(int aCol) {
    if (aCol == FBemCol) return &FBemerkungen;
    if (aCol == FAUECol) return &FAUE;
    if (aCol == FASVCol) return &FASV;
    return nullptr;
}

bool TKonferenz::SetRemark(int aCol, int aRow, const QString& aText) {
    QVector<TKonfRemark>* list = RemarkList(aCol);
    if (!list || aRow < 1 || aRow > list->size() || !FTable.Contains(aCol, aRow)) return false;
    (*list)[aRow - 1] = {aText, true};
    FTable.Cell(aCol, aRow).Text = RtfToText(aText);
    FModified = true;
    return true;
}

void TKonferenz::Fachaktualisieren(int aZeile, int aFachId, const QString& aNote, const QString& aFehl,
                                   const QString& aUFehl) {
    const TPupil* p = pupilOfRow(aZeile);
    for (int c = 0; c < FTable.ColCount(); ++c) {
        if (FTable.Tag(c, aZeile) != aFachId) continue;
        FTable.Cell(c, aZeile).Text = aNote;
        const TPupil::TResult* result = nullptr;
        if (p)
            for (const TPupil::TResult& r : p->Results)
                if (r.ID == aFachId) result = &r;
        if (!result) continue;
        if (result->Hochrechnung != 0) return;
        QString grade = withoutWarnings(aNote);
        if (PunkteStattNoten) grade = PointsToGrade(grade);
        const QString sql = QStringLiteral("UPDATE SchuelerLeistungsdaten SET Notenkrz=%1,FehlStd=%2,uFehlstd=%3 WHERE ID=%4")
                                .arg(QuotedStr(grade))
                                .arg(StrToIntDef(aFehl.trimmed(), 0))
                                .arg(StrToIntDef(aUFehl.trimmed(), 0))
                                .arg(aFachId);
        try {
            dm().conVeltra.Execute(sql);
        } catch (const Exception& e) {
            message(e.Message() + QLatin1Char('\n') + sql);
        }
        return;
    }
}

void TKonferenz::LoadFloskeln() {
    FFloskeln.Clear();
    TADOQuery q(&dm().conVeltra);
    q.setObjectName(QStringLiteral("qryFloskeln"));
    q.SetSQL(QStringLiteral("SELECT Kuerzel, FloskelText FROM Floskeln WHERE SchulnrEigner=%1 ORDER BY Kuerzel").arg(FSchulnr));
    if (!openQuery(q)) return;
    for (; !q.Eof(); q.Next())
        FFloskeln.AddObject(q.Fields(0).AsString() + QLatin1Char('=') + q.Fields(1).AsString(), 0);
}

void TKonferenz::StoreFloskeln() {
    TADOConnection& con = dm().conVeltra;
    for (int i = 0; i < FFloskeln.Count(); ++i) {
        const int flag = FFloskeln.Objects(i).toInt();
        if (flag != 1 && flag != 2) continue;
        const QString key = FFloskeln.Names(i), value = FFloskeln.ValueFromIndex(i);
        const QString sql =
            flag == 1 ? QStringLiteral("UPDATE Floskeln SET FloskelText=%1 WHERE Kuerzel=%2 AND SchulnrEigner=%3")
                            .arg(QuotedStr(value), QuotedStr(key))
                            .arg(FSchulnr)
                      : QStringLiteral("INSERT INTO Floskeln (SchulnrEigner, Kuerzel, FloskelText) Values(%1,%2,%3)")
                            .arg(FSchulnr)
                            .arg(QuotedStr(key), QuotedStr(value));
        try {
            con.Execute(sql);
        } catch (const Exception& e) {
            message(QStringLiteral("Fehler beim Aktualisieren.\n") + e.Message());
        }
    }
}

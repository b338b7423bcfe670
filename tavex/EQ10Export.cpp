/*
 * Writes a text export of per-subject pupil results from a school database: a version or
 * diagnostic line, a semicolon-separated column line, then one record line per row of a joined
 * main statement. Free helpers turn selection texts into values and build the user messages.
 * TEQ10Export holds one connection and four queries on it. WriteExportFile checks the selection,
 * opens the main statement forward-only plus look-up queries for support-focus abbreviations and
 * visible subjects, and walks the rows once. Bilingual and assessment-exam flags are loaded into
 * maps on first use and dropped again by closeQueries, which a scope guard runs on every exit. The
 * small read helpers each open a short-lived query of their own on the connection string.
 */
#include "EQ10Export.h"

#include "Database.h"
#include "DebugWindow.h"
#include "Exceptions.h"
#include "KvUtils.h"
#include "StringList.h"
#include "SysUtils.h"
#include "kvStrUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

const char* const kEQ10HeaderLine =
    "SchulNR;Klasse;ASDJahrgang;SGL;SchuelerNr;Geschlecht;FoerdSP1;FoerdSP2;PruefOrdn;Fach;Vornote;"
    "NoteSchriftl;NoteMuendl;Note;Kursart;Bilingual;Feststellungspruefung;HSAbschluss";
const char* const kEQ10VersionLine = "Erzeugt mit Version 1.1.1.6";
const char* const kEQ10DiagnosticLine = "Tavex, Diagnoseausgabe";

// Any other text, the empty one included, gives kStatusUnknown, which CheckSelection refuses.
int StatusCode(const QString& aText) {
    if (aText == QStringLiteral("Aktiv")) return kStatusAktiv;
    if (aText == QStringLiteral("Abgänger")) return kStatusAbgaenger;
    if (aText == QStringLiteral("Abschlüsse")) return kStatusAbschluesse;
    return kStatusUnknown;
}

// The same three texts, in the same order, that StatusCode recognises.
QStringList StatusTexts() {
    return {QStringLiteral("Aktiv"), QStringLiteral("Abgänger"), QStringLiteral("Abschlüsse")};
}

// The section follows the "." as a plain number without leading zeros, which lets
// ParseSectionListText compare its input with this text.
QString SchuljahrText(int aYear, int aSection) {
    return SchoolYearText(aYear, 0) + QLatin1Char('.') + QString::number(aSection);
}

// The regular expression only checks the shape. The text is rebuilt with SchuljahrText and must
// equal the input, so "2023/24.02" is refused: section 2 rebuilds to a text ending in ".2". With
// aSections 0 every text is refused with the "keine Abschnitte" message. On failure aYear and
// aSection are left untouched.
void ParseSectionListText(const QString& aText, int aSections, int& aYear, int& aSection) {
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})/[0-9]{2}\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch m = form.match(aText);
    const int year = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int section = m.hasMatch() ? m.captured(2).toInt() : 0;
    // Only the texts of the section list: the short year must follow the year,
    // and "2023/24.02" is not how the list writes a section.
    if (!m.hasMatch() || section < 1 || section > aSections || SchuljahrText(year, section) != aText) {
        const QString range = aSections >= 1 ? QStringLiteral("von 1 bis %1").arg(aSections)
                                             : QStringLiteral("(die Schule hat keine Abschnitte eingetragen)");
        throw EConvertError(QStringLiteral("Der Abschnitt \"%1\" kann nicht gelesen werden. Erlaubt ist das "
                                           "vierstellige Schuljahr, \"/\", die zwei letzten Ziffern des Folgejahres, "
                                           "\".\" und der Abschnitt %2, z.B. %3.")
                                .arg(aText, range, SchuljahrText(2023, std::clamp(aSections, 1, 2))));
    }
    aYear = year;
    aSection = section;
}

// A blank or whitespace-only text gives an empty list. Entries are trimmed, and repeats are
// dropped while the first order is kept: " 10, EF,10" gives ["10", "EF"]. An empty entry such as
// in "10,,EF" or "10," throws.
QStringList SplitJahrgaenge(const QString& aText) {
    if (aText.trimmed().isEmpty()) return {};
    QStringList levels;
    for (const QString& part : aText.split(QLatin1Char(','))) {
        const QString level = part.trimmed();
        if (level.isEmpty())
            throw EConvertError(QStringLiteral("Die Jahrgangsliste \"%1\" enthält einen leeren Eintrag. Bitte trennen "
                                               "Sie die Jahrgänge durch je ein Komma, z.B. 10,EF.")
                                    .arg(aText));
        if (!levels.contains(level)) levels << level;
    }
    return levels;
}

// The comparison is exact and case-sensitive. The first unknown level throws, and the message
// lists the known levels, or "keine" when there are none.
void CheckJahrgaenge(const QStringList& aLevels, const QStringList& aKnown) {
    for (const QString& level : aLevels)
        if (!aKnown.contains(level))
            throw EConvertError(QStringLiteral("Den Jahrgang \"%1\" kennt die Schule nicht. Bekannte Jahrgänge: %2.")
                                    .arg(level, aKnown.isEmpty() ? QStringLiteral("keine") : aKnown.join(QStringLiteral(", "))));
}

// Only codes 3 and 4 have a letter; any other code writes an empty field.
QString GeschlechtText(int aCode) {
    switch (aCode) {
    case 3: return QStringLiteral("m");
    case 4: return QStringLiteral("w");
    default: return {};
    }
}

// A slash is added only when it is missing, so an empty directory gives "/EQ10Export.txt".
QString ExportFileName(const QString& aDirectory) {
    QString dir = aDirectory;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir + QStringLiteral("EQ10Export.txt");
}

QString DirectoryMissingText(const QString& aDirectory) {
    return QStringLiteral("Das Verzeichnis ") + aDirectory + QStringLiteral(" existiert nicht!");
}

// An empty result means the directory is usable. An existing path that is not a directory gets its
// own message; an empty or missing path gets DirectoryMissingText.
QString OutputDirectoryError(const QString& aDirectory) {
    const QFileInfo info(aDirectory);
    if (!aDirectory.isEmpty() && info.exists() && !info.isDir())
        return QStringLiteral("%1 ist eine Datei und kein Verzeichnis. Bitte geben Sie ein Ausgabeverzeichnis an.")
            .arg(aDirectory);
    if (aDirectory.isEmpty() || !info.isDir()) return DirectoryMissingText(aDirectory);
    return {};
}

QString OverwriteQuestionText(const QString& aFileName) {
    return QStringLiteral("Die Datei %1 existiert bereits.").arg(aFileName) +
           QStringLiteral("\nSoll die Datei überschrieben werden?");
}

QString ExportResultText(int aCount, const QString& aFileName) {
    return QString::number(aCount) + QStringLiteral(" Datensätze in die Datei ") + aFileName + QStringLiteral(" exportiert");
}

namespace {
const char* const kMainColumns =
    "SELECT S.SchulnrEigner, S.Name, LA.ASDSchulgliederung, LA.ASDJahrgang, S.Foerderschwerpunkt_ID, "
    "S.Foerderschwerpunkt2_ID, S.Vorname, S.ID, S.Geschlecht, LA.Jahr, LA.Abschnitt, SL.Fach_ID, SBK.FachKrz, "
    "LA.Klasse, SBK.Vornote, SBK.NoteSchriftlich, SBK.NoteMuendlich, SBK.NoteAbschluss, SL.Kursart, "
    "SL.NotenKrz, S.Status, S.Geloescht, LA.PruefOrdnung ";
const char* const kMainTables =
    "FROM Schueler S,SchuelerBKFaecher SBK, SchuelerLeistungsdaten SL, SchuelerLernabschnittsdaten LA WHERE ";
// A text that is never a class, so the first row always starts a class.
const char* const kNoClass = "$%&";

// Key of an ID value as the statement compares it: integral numbers by value.
QString idKey(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && d == double(qint64(d))) return QString::number(qint64(d));
    return v.toString();
}

// As idKey, without building a text for the usual integral IDs.
bool integralId(const QVariant& v, qint64& aId) {
    double d;
    bool ok = true;
    switch (v.userType()) {
    case QMetaType::LongLong: d = double(*static_cast<const qlonglong*>(v.constData())); break;
    case QMetaType::Int: d = double(*static_cast<const int*>(v.constData())); break;
    default: d = v.toDouble(&ok);
    }
    if (!ok || d != double(qint64(d))) return false;
    aId = qint64(d);
    return true;
}

// Example: pupil 42 and subject key "7" give "42|7".
QString pairKey(qint64 aSchuelerId, const QString& aFachKey) {
    return QString::number(aSchuelerId) + QLatin1Char('|') + aFachKey;
}

// A query of its own on the connection string, freed when the operation ends.
std::unique_ptr<TADOQuery> ownQuery(const QString& connStr, const QString& sql) {
    auto q = std::make_unique<TADOQuery>();
    q->SetConnectionString(connStr);
    q->SetSQL(sql);
    q->Open();
    return q;
}
}  // namespace

// All four queries share conVeltra. The connection and the queries are children of this object and
// are deleted with it. loadLanguageSequences replaces this parameterised statement before it opens
// the query.
TEQ10Export::TEQ10Export(const QString& aConnStr, int aSchulnr, QObject* parent)
    : QObject(parent), FConnStr(aConnStr), FSchulnr(aSchulnr) {
    conVeltra = new TADOConnection(this);
    conVeltra->setObjectName(QStringLiteral("conVeltra"));
    conVeltra->LoginPrompt = false;
    conVeltra->SetConnectionString(aConnStr);
    qryEQ10 = new TADOQuery(conVeltra, this);
    qryEQ10->setObjectName(QStringLiteral("qryEQ10"));
    qryFaecher = new TADOQuery(conVeltra, this);
    qryFaecher->setObjectName(QStringLiteral("qryFaecher"));
    qryFoerderSP = new TADOQuery(conVeltra, this);
    qryFoerderSP->setObjectName(QStringLiteral("qryFoerderSP"));
    qrySprachenfolge = new TADOQuery(conVeltra, this);
    qrySprachenfolge->setObjectName(QStringLiteral("qrySprachenfolge"));
    qrySprachenfolge->SetSQL(QStringLiteral(
        "Select * from SchuelerSprachenfolge where Schueler_ID=:Schueler_ID and Fach_ID=:Fach_ID"));
}

TEQ10Export::~TEQ10Export() = default;

// A school number of 0 means no school filter, so the condition is empty.
QString TEQ10Export::schoolCondition(const QString& aPrefix) const {
    return FSchulnr != 0 ? aPrefix + QString::number(FSchulnr) : QString();
}

// Only the first row's value is used.
QString TEQ10Export::ReadSchulform() {
    auto q = ownQuery(FConnStr, QStringLiteral("Select SchulformNr from EigeneSchule") +
                                    schoolCondition(QStringLiteral(" WHERE SchulnrEigner = ")));
    return q->FieldByName(QStringLiteral("SchulformNr")).AsString();
}

void TEQ10Export::ReadSchuljahr(int& aSchuljahr, int& aAnzahlAbschnitte, int& aAnzJGSJahr) {
    auto q = ownQuery(FConnStr, QStringLiteral("Select Schuljahr, AnzahlAbschnitte, AnzJGS_Jahr from EigeneSchule") +
                                    schoolCondition(QStringLiteral(" WHERE SchulnrEigner = ")));
    aSchuljahr = q->FieldByName(QStringLiteral("Schuljahr")).AsInteger();
    aAnzahlAbschnitte = q->FieldByName(QStringLiteral("AnzahlAbschnitte")).AsInteger();
    aAnzJGSJahr = q->FieldByName(QStringLiteral("AnzJGS_Jahr")).AsInteger();
}

// The result is the product of the two values read, e.g. 2 sections and 1 gives 2. aSchuljahr is
// filled as a side effect.
int TEQ10Export::ReadSections(int& aSchuljahr) {
    int anzahlAbschnitte = 0, anzJgsJahr = 0;
    ReadSchuljahr(aSchuljahr, anzahlAbschnitte, anzJgsJahr);
    return anzahlAbschnitte * anzJgsJahr;
}

// Without a school number there is nothing to check. A count of 0 throws, and the message names
// the connection's database.
void TEQ10Export::CheckSchulnr() {
    if (FSchulnr == 0) return;
    auto q = ownQuery(FConnStr, QStringLiteral("SELECT COUNT(*) AS Anzahl FROM EigeneSchule WHERE SchulnrEigner = ") +
                                    QString::number(FSchulnr));
    if (q->FieldByName(QStringLiteral("Anzahl")).AsInteger() == 0)
        throw EConvertError(QStringLiteral("Die Schulnummer %1 ist in der Datenbank %2 nicht bekannt.")
                                .arg(FSchulnr)
                                .arg(q->Connection()->DisplayName()));
}

// Reads the first row without any school condition; WriteExportFile uses it only when FSchulnr is
// 0.
int TEQ10Export::ReadSchulNr() {
    auto q = ownQuery(FConnStr, QStringLiteral("Select SchulNr from EigeneSchule"));
    return q->FieldByName(QStringLiteral("SchulNr")).AsInteger();
}

// The field handle is taken once and read again on every row as the cursor moves.
QStringList TEQ10Export::ReadJahrgaenge() {
    auto q = ownQuery(FConnStr, QStringLiteral("Select ASDJahrgang from EigeneSchule_Jahrgaenge") +
                                    schoolCondition(QStringLiteral(" WHERE SchulnrEigner = ")));
    QStringList levels;
    const TField f = q->FieldByName(QStringLiteral("ASDJahrgang"));
    for (q->First(); !q->Eof(); q->Next()) levels << f.AsString();
    return levels;
}

// Locate moves the cursor of qryFoerderSP, which must be open; WriteExportFile opens it before the
// loop. An ID that is not found gives an empty field.
QString TEQ10Export::FoerderKrz(const QVariant& aId) {
    // A pupil without a focus has no ID; it must not match a focus row by accident.
    if (aId.isNull() || !aId.isValid()) return {};
    if (!qryFoerderSP->Locate(QStringLiteral("ID"), aId)) return {};
    return qryFoerderSP->FieldByName(QStringLiteral("StatistikKrz")).AsString();
}

// The conditions of the main statement on the pupil alone.
QString TEQ10Export::pupilConditions(const TEQ10Selection& aSel) const {
    const QString filter = aSel.Schulform == QStringLiteral("25") ? QStringLiteral("AND S.ASDSchulform='R02' ") : QString();
    // The one place where the grade levels become SQL text.
    QStringList levels;
    for (const QString& level : aSel.Jahrgang) levels << QuotedStr(level);
    QString sql;
    if (FSchulnr != 0) sql += QStringLiteral("S.SchulnrEigner=%1 AND ").arg(FSchulnr);
    sql += QStringLiteral("S.Status=") + QString::number(aSel.Status) + QStringLiteral(" AND S.Geloescht<>'+' ") + filter +
           QStringLiteral("AND S.ASDJahrgang in (") + levels.join(QLatin1Char(',')) + QStringLiteral(")");
    return sql;
}

// The tables and every condition of the main statement, without its columns and order.
QString TEQ10Export::mainTablesAndConditions(const TEQ10Selection& aSel) const {
    QString sql = QString::fromLatin1(kMainTables) + pupilConditions(aSel) +
                  QStringLiteral(" AND S.ID = LA.Schueler_ID AND LA.Jahr = ") + QString::number(aSel.Schuljahr) +
                  QStringLiteral(" AND LA.Abschnitt = ") + QString::number(aSel.Abschnitt);
    if (FSchulnr != 0) sql += QStringLiteral(" AND S.SchulnrEigner = LA.SchulnrEigner");
    sql += QStringLiteral(" AND SBK.Fach_ID = SL.Fach_ID");
    if (FSchulnr != 0) sql += QStringLiteral(" AND S.SchulnrEigner = SBK.SchulnrEigner");
    sql += QStringLiteral(" AND LA.ID = SL.Abschnitt_ID AND S.ID = SBK.Schueler_ID");
    return sql;
}

QString TEQ10Export::MainStatement(const TEQ10Selection& aSel) const {
    return QString::fromLatin1(kMainColumns) + mainTablesAndConditions(aSel) +
           // Pupil, result and exam subject last: pupils of the same name stay apart (the
           // running number counts changes of pupil) and both engines give one order.
           QStringLiteral(" ORDER BY S.Klasse, S.Name, S.Vorname, S.ID, SL.ID, SBK.ID ");
}

// COUNT(*) over the same tables and conditions; a result with no row gives 0.
int TEQ10Export::countMainRows(const TEQ10Selection& aSel) {
    const TStatementResult r = RunStatement(*conVeltra, QStringLiteral("SELECT COUNT(*) ") + mainTablesAndConditions(aSel));
    return r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toInt();
}

// Clearing the maps and the loaded flags makes the next run reload them. FLastPupilSubjects is
// nulled because it points into FAssessmentById.
void TEQ10Export::closeQueries() {
    qryEQ10->Close();
    qryFaecher->Close();
    qryFoerderSP->Close();
    qrySprachenfolge->Close();
    FSubjectsLoaded = FSequencesLoaded = false;
    FBilingual.clear();
    FReihenfolge.clear();
    FAssessmentById.clear();
    FLastPupilSubjects = nullptr;
}

// The first visible subject of that abbreviation decides, as a search from the top would.
void TEQ10Export::loadSubjectLanguages() {
    FSubjectsLoaded = true;
    FBilingual.clear();
    const TField krz = qryFaecher->FieldByName(QStringLiteral("FachKrz"));
    const TField sprache = qryFaecher->FieldByName(QStringLiteral("Unterichtssprache"));
    for (qryFaecher->First(); !qryFaecher->Eof(); qryFaecher->Next()) {
        if (krz.IsNull()) continue;
        const QString key = krz.AsString();
        if (!FBilingual.contains(key)) FBilingual.insert(key, !sprache.AsString().isEmpty());
    }
}

// Null values and abbreviations not among the visible subjects give false.
bool TEQ10Export::isBilingual(const QVariant& aFachKrz) {
    if (aFachKrz.isNull() || !aFachKrz.isValid()) return false;
    if (!FSubjectsLoaded) loadSubjectLanguages();
    return FBilingual.value(aFachKrz.toString(), false);
}

// One statement for every pupil the main statement can select (its conditions
// on the pupil), instead of one per record line; for every (pupil, subject) the
// first row returned counts, as in a look-up of that pair.
void TEQ10Export::loadLanguageSequences() {
    FSequencesLoaded = true;
    FReihenfolge.clear();
    FAssessmentById.clear();
    FLastPupilSubjects = nullptr;
    qrySprachenfolge->Close();
    qrySprachenfolge->SetSQL(QStringLiteral("Select Schueler_ID, Fach_ID, Reihenfolge from SchuelerSprachenfolge "
                                            "where Schueler_ID in (SELECT S.ID FROM Schueler S WHERE %1)")
                                 .arg(pupilConditions(FSelection)));
    qrySprachenfolge->SetForwardOnly(true);
    qrySprachenfolge->Open();
    const TField s = qrySprachenfolge->FieldByName(QStringLiteral("Schueler_ID"));
    const TField f = qrySprachenfolge->FieldByName(QStringLiteral("Fach_ID"));
    const TField r = qrySprachenfolge->FieldByName(QStringLiteral("Reihenfolge"));
    for (qrySprachenfolge->First(); !qrySprachenfolge->Eof(); qrySprachenfolge->Next()) {
        if (s.IsNull() || f.IsNull()) continue;
        const QVariant fach = f.Value();
        const bool isP = r.AsString() == QStringLiteral("P");
        qint64 fachId = 0;
        if (integralId(fach, fachId)) {
            // operator[] creates the pupil's empty list on first use.
            QVector<QPair<qint64, bool>>& subjects = FAssessmentById[s.AsInteger()];
            // A linear search within one pupil's few subjects keeps only the first row for each
            // subject.
            const bool known = std::any_of(subjects.cbegin(), subjects.cend(),
                                           [fachId](const QPair<qint64, bool>& e) { return e.first == fachId; });
            if (!known) subjects.append({fachId, isP});
        } else {
            const QString key = pairKey(s.AsInteger(), idKey(fach));
            if (!FReihenfolge.contains(key)) FReihenfolge.insert(key, isP);
        }
    }
    qrySprachenfolge->Close();
}

// The cached pupil avoids a hash look-up on every row. Pupils without rows point to the empty
// FNoSubjects, and unknown subjects give false.
bool TEQ10Export::isAssessmentExam(int aSchuelerId, const QVariant& aFachId) {
    if (aFachId.isNull() || !aFachId.isValid()) return false;
    if (!FSequencesLoaded) loadLanguageSequences();
    qint64 fachId = 0;
    if (integralId(aFachId, fachId)) {
        // The rows of a pupil come one after the other: look the pupil up once.
        if (!FLastPupilSubjects || FLastPupil != aSchuelerId) {
            const auto it = FAssessmentById.constFind(aSchuelerId);
            FLastPupil = aSchuelerId;
            FLastPupilSubjects = it == FAssessmentById.cend() ? &FNoSubjects : &it.value();
        }
        for (const auto& e : *FLastPupilSubjects)
            if (e.first == fachId) return e.second;
        return false;
    }
    return FReihenfolge.value(pairKey(aSchuelerId, idKey(aFachId)), false);
}

// Also called by WriteExportFile before any file is created.
void CheckSelection(const TEQ10Selection& aSel) {
    if (aSel.Status != kStatusAktiv && aSel.Status != kStatusAbgaenger && aSel.Status != kStatusAbschluesse)
        throw EConvertError(QStringLiteral("Unbekannter Status der Schüler. Bitte wählen Sie \"Aktiv\", \"Abgänger\" "
                                           "oder \"Abschlüsse\"."));
    if (aSel.Jahrgang.isEmpty())
        throw EConvertError(QStringLiteral("Es ist kein Jahrgang ausgewählt. Bitte markieren Sie mindestens einen Jahrgang."));
}

int TEQ10Export::WriteExportFile(const QString& aFileName, const TEQ10Selection& aSel, const TEQ10Progress& aProgress) {
    // Refused before anything is read or written: the statement would otherwise
    // select nothing meaningful or fail with a syntax error of the database.
    CheckSelection(aSel);

    const int schulnr = FSchulnr != 0 ? FSchulnr : ReadSchulNr();
    int count = 0;
    int expected = 0;
    // The guard's destructor runs on a normal return and on an exception: it closes the queries
    // and reports progress 0 of the maximum. It holds expected by reference, so it sees the count
    // set later.
    struct RunEnd {
        TEQ10Export* self;
        const TEQ10Progress& progress;
        int& maximum;
        ~RunEnd() {
            self->closeQueries();
            if (progress) progress(0, maximum);
        }
    } runEnd{this, aProgress, expected};

    // The first line depends on Debug; the second is always the column line.
    TTextFile file(aFileName);
    file.WriteLn(QString::fromUtf8(aSel.Debug ? kEQ10DiagnosticLine : kEQ10VersionLine));
    file.WriteLn(QString::fromLatin1(kEQ10HeaderLine));

    // Stored for loadLanguageSequences, which may run during the loop.
    FSelection = aSel;
    qryEQ10->Close();
    qryEQ10->SetSQL(MainStatement(aSel));
    SendToDebugWindow(qryEQ10->SQL());
    // Every row is visited once, in order: the rows are read as the loop goes
    // instead of all being held first; the progress bar's maximum is counted apart.
    // The result is the number of record lines written.
    qryEQ10->SetForwardOnly(true);
    qryEQ10->Open();

    qryFoerderSP->Close();
    qryFoerderSP->SetSQL(QStringLiteral("SELECT ID, StatistikKrz FROM K_Foerderschwerpunkt") +
                         schoolCondition(QStringLiteral(" WHERE SchulnrEigner=")));
    qryFoerderSP->Open();
    // Only a progress display needs the number of rows before the first one.
    if (aProgress) expected = countMainRows(aSel);
    qryFaecher->Close();
    qryFaecher->SetSQL(QStringLiteral("SELECT * FROM EigeneSchule_Faecher WHERE ") +
                       (FSchulnr != 0 ? QStringLiteral("SchulnrEigner=%1 and ").arg(FSchulnr) : QString()) +
                       QStringLiteral("Sichtbar = '+'"));
    qryFaecher->Open();
    // Reset so the subject and sequence maps are rebuilt from this run's queries and selection.
    FSubjectsLoaded = FSequencesLoaded = false;

    if (aProgress) aProgress(0, expected);
    qryEQ10->First();

    auto field = [this](const char* name) { return qryEQ10->FieldByName(QString::fromLatin1(name)); };
    const TField fId = field("ID"), fKlasse = field("Klasse"), fJahrgang = field("ASDJahrgang"),
                 fSgl = field("ASDSchulgliederung"), fGeschlecht = field("Geschlecht"),
                 fFoerder1 = field("Foerderschwerpunkt_ID"), fFoerder2 = field("Foerderschwerpunkt2_ID"),
                 fPruefOrdnung = field("PruefOrdnung"), fFachKrz = field("FachKrz"), fVornote = field("Vornote"),
                 fSchriftlich = field("NoteSchriftlich"), fMuendlich = field("NoteMuendlich"),
                 fAbschluss = field("NoteAbschluss"), fKursart = field("Kursart"), fFachId = field("Fach_ID"),
                 fName = field("Name"), fVorname = field("Vorname");

    // The running number restarts in each class and rises on every change of pupil ID. Example:
    // class 5a with pupil IDs 7, 7, 9, then 5b with ID 3, gives 1, 1, 2, 1.
    QString lastKlasse = QString::fromLatin1(kNoClass);
    int lastId = -1;
    int nr = 0;
    int position = 0;
    const QString yes = QStringLiteral("J");
    while (!qryEQ10->Eof()) {
        if (aProgress) aProgress(++position, expected);
        // The school number opens every record line.
        WriteField(file, schulnr, false);
        const QString klasse = fKlasse.AsString();
        if (klasse != lastKlasse) {
            lastKlasse = klasse;
            nr = 0;
        }
        const int id = fId.AsInteger();
        if (id != lastId) {
            lastId = id;
            ++nr;
        }
        WriteField(file, fKlasse.Value(), false);
        WriteField(file, fJahrgang.Value(), false);
        WriteField(file, fSgl.Value(), false);
        WriteField(file, nr, false);
        WriteField(file, GeschlechtText(fGeschlecht.AsInteger()), false);
        WriteField(file, FoerderKrz(fFoerder1.Value()), false);
        WriteField(file, FoerderKrz(fFoerder2.Value()), false);
        WriteField(file, fPruefOrdnung.Value(), false);
        WriteField(file, fFachKrz.Value(), false);
        WriteField(file, fVornote.Value(), false);
        WriteField(file, fSchriftlich.Value(), false);
        WriteField(file, fMuendlich.Value(), false);
        WriteField(file, fAbschluss.Value(), false);
        WriteField(file, fKursart.Value(), false);
        WriteField(file, isBilingual(fFachKrz.Value()) ? yes : QString(), false);
        // lastId already holds the current row's pupil ID after the update above.
        WriteField(file, isAssessmentExam(lastId, fFachId.Value()) ? yes : QString(), false);
        const QString pruefOrdnung = fPruefOrdnung.AsString();
        // "/10A" is tested first, so a text containing both gives "HSA"; a text with neither gives
        // an empty field.
        const QString abschluss = pruefOrdnung.contains(QStringLiteral("/10A"))   ? QStringLiteral("HSA")
                                  : pruefOrdnung.contains(QStringLiteral("/10B")) ? QStringLiteral("HSB")
                                                                                   : QString();
        // The true flag is passed only for the last field of each line. In Debug the name and
        // first name follow after the header's last column.
        if (aSel.Debug) {
            WriteField(file, abschluss, false);
            WriteField(file, fName.Value(), false);
            WriteField(file, fVorname.Value(), true);
        } else {
            WriteField(file, abschluss, true);
        }
        qryEQ10->Next();
        // The count of rows visited equals the number of record lines written, and it is the
        // result.
        ++count;
    }
    file.CloseFile();
    return count;
}

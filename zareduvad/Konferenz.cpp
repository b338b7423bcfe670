/*
 * The conference's own methods: building it over its connections, subject names, the switch
 * between grades and points, the registry settings and the name column. Row r of the table belongs
 * to FPupils entry r - 1, and row 0 holds the headings. pupilOfRow accepts that pairing only while
 * the row's column-0 key still equals the pupil's Id. Every write to the table goes through
 * FModel, and writes that belong together are grouped in one TBatch. FTable is only ever read.
 */
#include "Konferenz.h"

#include "KvUtils.h"
#include "Registry.h"

// Members are initialised in declaration order, so FDm exists before FPhrases takes
// FDm->conVeltra. FSchulnr is also set before FPhrases and FLoader take it.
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
    // Without a handler the message is dropped.
    if (OnMessage) OnMessage(text);
}

// FFachgruppen.value returns -1 for an abbreviation it does not hold.
int TKonferenz::FachgruppeOf(const QString& aFachkrz) const { return FFachgruppen.value(aFachkrz, -1); }

QString TKonferenz::Fachname(const QString& aFachkrz) const {
    if (const QString name = FFachnamen.value(aFachkrz); !name.isEmpty()) return name;
    // The table's own entries for chosen courses, numbered when there are several.
    static const std::pair<const char*, const char*> groups[] = {
        {"WPII", "Wahlpflichtfach II"}, {"WPI", "Wahlpflichtfach I"}, {"WP2", "Wahlpflichtfach II"},
        {"WP1", "Wahlpflichtfach I"},   {"AGGT", "Arbeitsgemeinschaft / Ergänzungsstunde"},
        {"ZUV", "Zusatzunterricht / Vertiefung"}, {"LB-GW", "Lernbereich Gesellschaftswissenschaften"},
        {"LB-NW", "Lernbereich Naturwissenschaften"}, {"REL", "Religion / Praktische Philosophie"}};
    // The first matching prefix wins, so "WPII" must come before "WPI". "WPII2" gives
    // "Wahlpflichtfach II 2". If "WPI" were tried first, it would match with the number "I2".
    for (const auto& [prefix, name] : groups) {
        const QString p = QString::fromLatin1(prefix);
        if (!aFachkrz.startsWith(p)) continue;
        const QString number = aFachkrz.mid(p.size());
        // The remainder after the prefix is the course number. "WPI3" gives "Wahlpflichtfach I 3",
        // and a bare "WPI" gives the name alone.
        return QString::fromUtf8(name) + (number.isEmpty() ? QString() : QLatin1Char(' ') + number);
    }
    return {};
}

void TKonferenz::SetPunkteStattNoten(bool aValue) {
    // Returning early keeps a second call from converting the cells a second time.
    if (aValue == PunkteStattNoten) return;
    PunkteStattNoten = aValue;
    // The pick list has to follow the new display before the cells are converted.
    FRules.BuildNotenListe();
    const TKonfModel::TBatch batch(FModel);
    FModel.LooksChanged();  // the deficit rule reads the display
    for (int i = 0; i < FFaecher.size(); ++i) {
        // Learning-area cells are skipped because they hold section-record grades, which stay
        // whole grades in either display.
        if (FFaecher.at(i).startsWith(QStringLiteral("LB-"))) continue;
        const int c = TKonfColumns::Grade(i);
        // The loop starts at row 1 because row 0 holds the headings.
        for (int r = 1; r < FTable.RowCount(); ++r) FModel.SetText(c, r, ConvertGradeCell(FTable.Text(c, r), aValue));
    }
}

QString TKonferenz::ConvertGradeCell(const QString& aCell, bool aToPoints) {
    // Leading "!" and "*" marks are counted, in any order, and split off so that only the grade
    // itself is converted. For "!*x", marks is 2 and rest is "x".
    qsizetype marks = 0;
    while (marks < aCell.size() && (aCell.at(marks) == QLatin1Char('!') || aCell.at(marks) == QLatin1Char('*'))) ++marks;
    const QString rest = aCell.mid(marks);
    if (rest.isEmpty()) return aCell;
    const QString converted = aToPoints ? GradeToPoints(rest) : PointsToGrade(rest);
    // When the conversion yields nothing, the cell stays exactly as it was, marks included.
    return converted.isEmpty() ? aCell : aCell.left(marks) + converted;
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
    // The class being shown is stored as the one to reopen next time.
    Settings.LetzteKlasse = FKlasse;
    SaveKonfSettings(FRegBasis, Settings);
}

void TKonferenz::SaveKlassenSettings() const {
    // Without a class there is no per-class key to write under.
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
        // A missing key, like any exception, yields an empty list.
        if (!reg.OpenKeyReadOnly(KlassenKey(FRegBasis, aKlasse))) return {};
        return reg.ReadString(QStringLiteral("Faecher"));
    } catch (...) {
        return {};
    }
}

void TKonferenz::SaveFaecherListe(const QString& aKlasse, const QString& aFaecherListe) const {
    // There is no catch here, so a failure of TRegistry reaches the caller.
    TRegistry reg;
    if (reg.OpenKey(KlassenKey(FRegBasis, aKlasse), true)) reg.WriteString(QStringLiteral("Faecher"), aFaecherListe);
}

QString TKonferenz::GradeText(const QString& aNotenKrz, int aHochrechnung, const QString& aWarnung,
                              bool withCompletedMark) const {
    // The stored grade is converted to points only in points display.
    QString s = PunkteStattNoten ? GradeToPoints(aNotenKrz) : aNotenKrz;
    if (s.isEmpty()) s = aNotenKrz;  // off the scale: shown as stored rather than not at all
    if (withCompletedMark && aHochrechnung < 0) s.prepend(QLatin1Char('*'));
    // "!" is prepended after "*", so a warned completed grade reads "!*…". withoutWarnings and
    // ConvertGradeCell strip the marks in that order.
    if (aWarnung == QStringLiteral("+")) s.prepend(QLatin1Char('!'));
    return s;
}

QString TKonferenz::nameText(int row) const {
    // FPupils.at throws for a row outside the pupil list.
    const TPupil& p = FPupils.at(size_t(row - 1));
    QString s;
    // "%2.2d" pads to two digits, so row 5 gives "05. ".
    if (Settings.SchuelerNumerieren) s = QString::asprintf("%2.2d. ", row);
    return s + p.Name + QStringLiteral(", ") + p.Vorname + RepeatNote(row);
}

QString TKonferenz::RepeatNote(int aRow) const {
    // A row outside the pupils yields no note, so row 0 and rows beyond the list are left alone.
    if (aRow < 1 || aRow > int(FPupils.size())) return {};
    const TPupil& p = FPupils.at(size_t(aRow - 1));
    if (p.Repeated.isEmpty()) return {};
    return QStringLiteral(" (Wh.: ") + p.Repeated.join(QLatin1Char(',')) + QLatin1Char(')');
}

void TKonferenz::RefreshNames() {
    const TKonfModel::TBatch batch(FModel);
    // The loop stops at whichever ends first, the table rows or the pupils.
    for (int row = 1; row < FTable.RowCount() && row <= int(FPupils.size()); ++row) FModel.SetText(0, row, nameText(row));
}

const TKonferenz::TPupil* TKonferenz::pupilOfRow(int aRow) const {
    if (aRow < 1 || aRow > int(FPupils.size())) return nullptr;
    const TPupil& p = FPupils.at(size_t(aRow - 1));
    // The table may have been rebuilt from other pupils: the row's key decides.
    return p.Id == FTable.Tag(0, aRow) ? &p : nullptr;
}

TKonferenz::TPupil* TKonferenz::pupilOfRow(int aRow) {
    // The non-const overload reuses the const lookup and its key check.
    return const_cast<TPupil*>(std::as_const(*this).pupilOfRow(aRow));
}

QVector<TKonfRemark>* TKonferenz::RemarkList(int aCol) {
    if (aCol == FColumns.Bem()) return &FBemerkungen;
    if (aCol == FColumns.AUE()) return &FAUE;
    if (aCol == FColumns.ASV()) return &FASV;
    return nullptr;
}

int TKonferenz::GridZeile(int aSchuelerID) const {
    // This is a linear scan over the column-0 keys.
    for (int row = 1; row < FTable.RowCount(); ++row)
        if (FTable.Cell(0, row).Tag == aSchuelerID) return row;
    // 0 means not found, because row 0 is the heading row and never a pupil.
    return 0;
}

bool TKonferenz::Modified() const {
    // Asked of the values themselves: a value typed and typed back, or a mark set
    // and taken off again, leaves nothing to save.
    for (int row = 1; row < FTable.RowCount(); ++row)
        for (int col = 1; col < FTable.ColCount(); ++col)
            if (FSaver.CellChanged(col, row)) return true;
    return false;
}

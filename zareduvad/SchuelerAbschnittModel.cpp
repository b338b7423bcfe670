/*
 * A table model over the pupil's page of results, with column 0's tag as the result id and row 0
 * as the header. FRead is a snapshot of the page as last read. Changed compares the page with it,
 * and HandBack writes the differences. Editing is allowed only where the pupil's conference row
 * and grade column can be found (konfRow, konfGradeCol) and the conference's rules agree. HandBack
 * pushes grades through the conference model and absences into a save scope, saves, and on full
 * success re-reads while keeping typed values.
 */
#include "SchuelerAbschnittModel.h"

#include "EinzelSchueler.h"
#include "Konferenz.h"

TSchuelerAbschnittModel::TSchuelerAbschnittModel(TEinzelSchueler& aDaten, TKonferenz& aKonf)
    : FDaten(aDaten), FKonf(aKonf) {
    // The snapshot starts as the page stands, with no points conversion.
    FRead = FDaten.Abschnitt();
}

void TSchuelerAbschnittModel::read(bool aKeepTyped) {
    // A copy of the typed values is taken before LoadLeistungen overwrites the page, so they can
    // be put back.
    const TKonfTable typed = FDaten.Abschnitt();
    beginResetModel();
    FDaten.LoadLeistungen();
    TKonfTable& page = FDaten.Abschnitt();
    // Grades are stored as grades; in points display they are shown, checked and
    // handed back as points like in the conference.
    if (FKonf.PunkteStattNoten)
        for (int r = 1; r < page.RowCount(); ++r) page.Cell(NoteCol, r).Text = TKonferenz::ConvertGradeCell(page.Text(NoteCol, r), true);
    // FRead is taken after conversion and before typed values return, so restored values still
    // count as changed against the fresh database state.
    FRead = page;
    if (aKeepTyped)
        for (int r = 1; r < page.RowCount(); ++r)
            for (int t = 1; t < typed.RowCount(); ++t) {
                // Rows are matched by result id, not by position; a typed row whose result is gone
                // is dropped, and rows with id 0 are never matched.
                if (typed.Tag(0, t) != page.Tag(0, r) || page.Tag(0, r) == 0) continue;
                // Grade, absences and unexcused absences (columns 3 to 5) all come from the typed
                // copy.
                for (int c = NoteCol; c <= UFehlCol; ++c) page.Cell(c, r).Text = typed.Text(c, t);
            }
    endResetModel();
}

void TSchuelerAbschnittModel::Reload() {
    beginResetModel();
    TKonfTable& page = FDaten.Abschnitt();
    // Reload works like read, but on a page already loaded and without restoring typed values;
    // FRead becomes the page, so nothing counts as changed.
    if (FKonf.PunkteStattNoten)
        for (int r = 1; r < page.RowCount(); ++r) page.Cell(NoteCol, r).Text = TKonferenz::ConvertGradeCell(page.Text(NoteCol, r), true);
    FRead = page;
    endResetModel();
}

void TSchuelerAbschnittModel::ConvertDisplay(bool aToPoints) {
    beginResetModel();
    // What was typed here and not yet handed back is converted, not lost.
    for (TKonfTable* t : {&FDaten.Abschnitt(), &FRead})
        for (int r = 1; r < t->RowCount(); ++r) t->Cell(NoteCol, r).Text = TKonferenz::ConvertGradeCell(t->Text(NoteCol, r), aToPoints);
    endResetModel();
}

int TSchuelerAbschnittModel::konfRow() const {
    const int row = FKonf.GridZeile(FDaten.SchuelerId());
    // Conference rows are 1-based and Pupils() is 0-based, so row r maps to pupil r-1; an id not
    // found or out of range gives 0.
    if (row <= 0 || row > int(FKonf.Pupils().size())) return 0;
    // The page must show the section the conference has loaded for the pupil.
    const auto& section = FKonf.Pupils().at(size_t(row - 1)).Section;
    // A missing section or one with another id means the page shows a section the conference does
    // not, and the pupil counts as not shown.
    return section && section->ID == FDaten.AbschnittId() ? row : 0;
}

int TSchuelerAbschnittModel::konfGradeCol(int aRow) const {
    const int row = konfRow();
    const int result = FDaten.Abschnitt().Tag(0, aRow);
    if (row <= 0 || result == 0) return -1;
    const TKonfColumns& columns = FKonf.Columns();
    // Subject columns are walked from FirstSubject until IsSubject fails; the first grade column
    // whose tag in the pupil's row equals the result id wins.
    for (int c = TKonfColumns::FirstSubject; columns.IsSubject(c); ++c)
        if (columns.IsGrade(c) && FKonf.Table().Tag(c, row) == result) return c;
    return -1;
}

bool TSchuelerAbschnittModel::editable(int aCol, int aRow) const {
    // The header row, columns outside 3 to 5, and rows without a result are never editable.
    if (aRow < 1 || aCol < NoteCol || aCol > UFehlCol || FDaten.Abschnitt().Tag(0, aRow) == 0) return false;
    // A past section is shown, not edited, as in the conference.
    if (FKonf.Jahr() != FKonf.AktJahr() || FKonf.Abschnitt() != FKonf.AktAbschnitt() || konfRow() <= 0) return false;
    if (aCol != NoteCol) return true;
    // A grade the conference does not take (a completed subject, a column not shown) is not taken here either.
    const int col = konfGradeCol(aRow);
    if (col < 0) return false;
    const int result = FDaten.Abschnitt().Tag(0, aRow);
    // A result with a nonzero Hochrechnung is locked, and one missing from the pupil's results is
    // refused.
    for (const TKonferenz::TPupil::TResult& r : FKonf.Pupils().at(size_t(konfRow() - 1)).Results)
        if (r.ID == result) return r.Hochrechnung == 0;
    return false;
}

bool TSchuelerAbschnittModel::Check(int aCol, int aRow, const QString& aText, bool aMessages) const {
    if (!editable(aCol, aRow)) return false;
    // A grade is checked as if typed into the conference cell it maps to.
    if (aCol == NoteCol) return FKonf.Rules().CheckCellValue(aText, konfGradeCol(aRow), konfRow(), aMessages);
    const bool total = aCol == FehlCol;
    // Each absence column is checked together with the other one's current text: for the total
    // (FehlCol) that is the unexcused count, and otherwise the total.
    return FKonf.Rules().CheckHours(aText, total, FDaten.Abschnitt().Text(total ? UFehlCol : FehlCol, aRow), aMessages);
}

bool TSchuelerAbschnittModel::Changed() const {
    const TKonfTable& page = FDaten.Abschnitt();
    for (int r = 1; r < page.RowCount(); ++r)
        for (int c = NoteCol; c <= UFehlCol; ++c)
            if (page.Tag(0, r) != 0 && page.Text(c, r).trimmed() != FRead.Text(c, r).trimmed()) return true;
    return false;
}

TKonfSaveResult TSchuelerAbschnittModel::HandBack() {
    const int row = konfRow();
    const TKonfTable& page = FDaten.Abschnitt();
    TKonfSaveScope scope;
    scope.Row = row;
    // When the pupil has no conference row, the loop does not run and the method returns the empty
    // result below.
    for (int r = 1; r < page.RowCount() && row > 0; ++r) {
        const int result = page.Tag(0, r);
        if (result == 0) continue;
        if (page.Text(NoteCol, r).trimmed() != FRead.Text(NoteCol, r).trimmed()) {
            const int col = konfGradeCol(r);
            if (col < 0) continue;
            // The grade goes through the conference model at the pupil's row, as if typed in the
            // conference grid, and its column joins the scope.
            FKonf.Model().setData(FKonf.Model().index(row, col), page.Text(NoteCol, r).trimmed());
            scope.Cols.insert(col);
        }
        if (page.Text(FehlCol, r).trimmed() != FRead.Text(FehlCol, r).trimmed() ||
            page.Text(UFehlCol, r).trimmed() != FRead.Text(UFehlCol, r).trimmed())
            scope.Hours << TKonfSaveScope::THours{result, page.Text(0, r), FRead.Text(FehlCol, r), FRead.Text(UFehlCol, r),
                                                  page.Text(FehlCol, r), page.Text(UFehlCol, r)};
    }
    // With nothing to write, a default result is returned and no save is started.
    if (scope.Cols.isEmpty() && scope.Hours.isEmpty()) return {};
    TKonfSaveResult result = FKonf.Saver().SaveLeistungsdaten(&scope);
    // What the database holds now counts as read; what it did not take stays changed here.
    if (result.Refusal.isEmpty() && result.Aborted.isEmpty()) read(true);
    return result;
}

int TSchuelerAbschnittModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: a valid parent has no rows.
    return parent.isValid() ? 0 : FDaten.Abschnitt().RowCount();
}

int TSchuelerAbschnittModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FDaten.Abschnitt().ColCount();
}

QVariant TSchuelerAbschnittModel::data(const QModelIndex& index, int role) const {
    const TKonfTable& page = FDaten.Abschnitt();
    if (!index.isValid() || !page.Contains(index.column(), index.row())) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return page.Text(index.column(), index.row());
    // UserRole exposes the cell's tag; for column 0 that is the result id.
    case Qt::UserRole: return page.Tag(index.column(), index.row());
    default: return {};
    }
}

Qt::ItemFlags TSchuelerAbschnittModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable(index.column(), index.row())) f |= Qt::ItemIsEditable;
    return f;
}

bool TSchuelerAbschnittModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TKonfTable& page = FDaten.Abschnitt();
    if (!index.isValid() || role != Qt::EditRole || !editable(index.column(), index.row())) return false;
    QString text = value.toString().trimmed();
    if (index.column() == NoteCol) {
        // "!09" in points display is "!9", as in the conference.
        const qsizetype marks = text.size() - TKonfEntryRules::WithoutWarnings(text).size();
        text = text.left(marks) + FKonf.Rules().NormalizedGrade(text.mid(marks), konfGradeCol(index.row()));
    }
    QString& cell = page.Cell(index.column(), index.row()).Text;
    // An unchanged text is accepted without emitting dataChanged.
    if (cell == text) return true;
    cell = text;
    emit dataChanged(index, index);
    return true;
}

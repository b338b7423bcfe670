/*
 * A dialog that chooses, for each class, which subjects the conference shows. Columns are classes
 * and rows are subject codes; each data cell holds "1" or "0" and is painted as a check box.
 * FillChoice reads both lists from the conference's open queries and each class's stored list. A
 * left click flips one box, a class heading flips its column and a subject heading flips its row;
 * SetSelection writes one value into every selected data cell. OK stores every column as a
 * "#"-delimited list through SaveFaecherListe before accepting; "Abbrechen" only rejects.
 */
#include "frmFaecherwahl.h"

#include "Exceptions.h"
#include "Guards.h"
#include "Konferenz.h"

#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
// The choice is kept as cell text, and ToggleCell flips only cells that hold exactly one of these
// two values.
const QString kGewaehlt = QStringLiteral("1");
const QString kNichtGewaehlt = QStringLiteral("0");
}  // namespace

TfrmCheckGrid::TfrmCheckGrid(TKonferenz& aKonf, QWidget* Owner) : QDialog(Owner), FKonf(aKonf) {
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnAbort->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    // The menu is parented to the dialog, so it is freed together with it.
    PopupActionBar1 = new QMenu(this);
    PopupActionBar1->setObjectName(QStringLiteral("PopupActionBar1"));
    PopupActionBar1->addAction(mdWahl);
    PopupActionBar1->addAction(mnAbwahl);
    connect(mdWahl, &QAction::triggered, this, [this] { RunAction([this] { mdWahlClick(); }); });
    connect(mnAbwahl, &QAction::triggered, this, [this] { RunAction([this] { mnAbwahlClick(); }); });

    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    StringGrid1->SetDefaultColWidth(24);
    // The string grid's usual row height: the boxes, 4 pixels in from every side, come out square.
    StringGrid1->SetDefaultRowHeight(24);
    StringGrid1->OnDrawCell = [this](TkvDataGrid* g, int c, int r, const QRect& rect, TGridDrawState s) {
        StringGrid1DrawCell(g, c, r, rect, s);
    };
    StringGrid1->OnMouseDown = [this](TkvDataGrid* g, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        StringGrid1MouseDown(g, b, m, x, y);
    };
    StringGrid1->OnMouseUp = [this](TkvDataGrid* g, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        StringGrid1MouseUp(g, b, m, x, y);
    };

    connect(btnOk, &QPushButton::clicked, this, [this] { RunAction([this] { btnOkClick(); }); });
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);

    FillChoice();
}

void TfrmCheckGrid::FillChoice() {
    TdmKonf& d = FKonf.dm();
    QStringList klassen, faecher;
    // A query that is not open adds no classes or subjects; with both closed, the grid is only the
    // corner cell.
    if (d.qryKlassen.Active()) {
        const TField klasse = d.qryKlassen.FieldByName(QStringLiteral("Klasse"));
        for (d.qryKlassen.First(); !d.qryKlassen.Eof(); d.qryKlassen.Next()) klassen << klasse.AsString();
        // The cursor goes back to the first row after the walk, because these queries belong to
        // the conference.
        d.qryKlassen.First();
    }
    if (d.qryFaecher.Active()) {
        const TField krz = d.qryFaecher.FieldByName(QStringLiteral("FachKrz"));
        for (d.qryFaecher.First(); !d.qryFaecher.Eof(); d.qryFaecher.Next()) faecher << krz.AsString();
        d.qryFaecher.First();
    }

    StringGrid1->SetColCount(int(klassen.size()) + 1);
    StringGrid1->SetRowCount(int(faecher.size()) + 1);
    StringGrid1->SetColWidths(0, 48);
    for (int r = 1; r <= faecher.size(); ++r) StringGrid1->SetCells(0, r, faecher.at(r - 1));
    for (int c = 1; c <= klassen.size(); ++c) {
        const QString& klasse = klassen.at(c - 1);
        StringGrid1->SetCells(c, 0, klasse);
        // No stored list means every subject: a class starts with all boxes checked.
        const QString liste = FKonf.LoadFaecherliste(klasse);
        for (int r = 1; r <= faecher.size(); ++r) {
            // A subject counts as chosen only when it stands between two "#", so "M" does not
            // match inside "#MU#".
            const bool gewaehlt =
                liste.isEmpty() || liste.contains(QLatin1Char('#') + faecher.at(r - 1) + QLatin1Char('#'));
            StringGrid1->SetCells(c, r, gewaehlt ? kGewaehlt : kNichtGewaehlt);
        }
    }
}

// Builds the list in the shape FillChoice reads: with D and M checked it gives "#D#M#". With
// nothing checked it gives "#", which is not empty, so it reads back as no subjects rather than as
// all of them.
QString TfrmCheckGrid::FaecherListe(int ACol) const {
    QString liste = QStringLiteral("#");
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        if (StringGrid1->Cells(ACol, r) == kGewaehlt) liste += StringGrid1->Cells(0, r) + QLatin1Char('#');
    return liste;
}

// Saves class by class. The first failure stops the loop and names its class; the classes before
// it are already stored, and the ones after it are not.
void TfrmCheckGrid::SaveChoice() {
    for (int c = 1; c < StringGrid1->ColCount(); ++c) {
        const QString klasse = StringGrid1->Cells(c, 0);
        try {
            FKonf.SaveFaecherListe(klasse, FaecherListe(c));
        } catch (const Exception& e) {
            throw ERegistryException(QStringLiteral("Fehler beim Speichern der Fächerauswahl der Klasse %1: ").arg(klasse) +
                                     e.Message());
        }
    }
}

// accept is reached only when every class was saved; an exception skips it and the dialog stays
// open.
void TfrmCheckGrid::btnOkClick() {
    SaveChoice();
    accept();
}

// Data cells exclude the heading row and the heading column.
bool TfrmCheckGrid::isDataCell(int ACol, int ARow) const {
    return ACol >= 1 && ARow >= 1 && ACol < StringGrid1->ColCount() && ARow < StringGrid1->RowCount();
}

void TfrmCheckGrid::ToggleCell(int ACol, int ARow) {
    if (!isDataCell(ACol, ARow)) return;
    const QString s = StringGrid1->Cells(ACol, ARow);
    if (s == kGewaehlt) StringGrid1->SetCells(ACol, ARow, kNichtGewaehlt);
    else if (s == kNichtGewaehlt) StringGrid1->SetCells(ACol, ARow, kGewaehlt);
}

// Each box in the column is flipped separately, so a mixed column stays mixed, with every state
// reversed.
void TfrmCheckGrid::ToggleColumn(int ACol) {
    for (int r = 1; r < StringGrid1->RowCount(); ++r) ToggleCell(ACol, r);
}

void TfrmCheckGrid::ToggleRow(int ARow) {
    for (int c = 1; c < StringGrid1->ColCount(); ++c) ToggleCell(c, ARow);
}

// All selected ranges are merged into their bounding rectangle in column and row units, so cells
// lying between separate ranges are included too. With no selection, the current cell alone is
// used, if it is a data cell.
QRect TfrmCheckGrid::Selection() const {
    QRect sel;
    for (const QTableWidgetSelectionRange& range : StringGrid1->selectedRanges())
        sel |= QRect(QPoint(range.leftColumn(), range.topRow()), QPoint(range.rightColumn(), range.bottomRow()));
    if (sel.isEmpty() && isDataCell(StringGrid1->Col(), StringGrid1->Row()))
        sel = QRect(StringGrid1->Col(), StringGrid1->Row(), 1, 1);
    // Fixed cells are never part of the choice.
    return sel & QRect(QPoint(1, 1), QPoint(StringGrid1->ColCount() - 1, StringGrid1->RowCount() - 1));
}

void TfrmCheckGrid::SetSelection(const QString& aValue) {
    const QRect sel = Selection();
    for (int c = sel.left(); c <= sel.right(); ++c)
        for (int r = sel.top(); r <= sel.bottom(); ++r) StringGrid1->SetCells(c, r, aValue);
    StringGrid1->viewport()->update();
}

void TfrmCheckGrid::StringGrid1DrawCell(TkvDataGrid* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
    // Heading cells are not painted here.
    if (State.Fixed) return;
    TGridCanvas& cv = Sender->Canvas();
    // The cell's background as a string grid has it: the selection highlighted,
    // the focused cell in the grid's colour.
    cv.Brush = State.Selected && !State.Focused ? Sender->palette().color(QPalette::Highlight) : Sender->Color();
    cv.FillRect(Rect);
    QStyleOptionButton box;
    box.initFrom(Sender);
    // A 4-pixel inset on every side; in a 24-pixel cell this gives a 16 by 16 box.
    box.rect = Rect.adjusted(4, 4, -4, -4);
    box.state = QStyle::State_Enabled |
                (Sender->Cells(ACol, ARow) == kGewaehlt ? QStyle::State_On : QStyle::State_Off);
    Sender->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, cv.Painter, Sender);
}

void TfrmCheckGrid::StringGrid1MouseDown(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, int X,
                                         int Y) {
    if (Button != Qt::LeftButton) return;
    int c = -1, r = -1;
    Sender->MouseToCell(X, Y, c, r);
    // A click outside every cell, or on the corner cell (0,0), changes nothing.
    if (c < 0 || r < 0) return;
    if (r >= 1 && c >= 1) ToggleCell(c, r);
    else if (r == 0 && c >= 1) ToggleColumn(c);
    else if (c == 0 && r >= 1) ToggleRow(r);
    Sender->viewport()->update();
}

void TfrmCheckGrid::StringGrid1MouseUp(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    if (Button != Qt::RightButton) return;
    // The menu opens when the button is released, at the click point mapped from the grid's
    // viewport to the screen.
    PopupActionBar1->popup(Sender->viewport()->mapToGlobal(QPoint(X, Y)));
}

// True only after OK, once every class's list has been saved.
bool ShowFaecherwahl(TKonferenz& aKonf) {
    TfrmCheckGrid dlg(aKonf);
    return dlg.exec() == QDialog::Accepted;
}

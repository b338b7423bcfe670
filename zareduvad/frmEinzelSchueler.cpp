/*
 * Drives the single-pupil window. On the first page, TSchuelerAbschnittModel edits the current
 * section's results: it checks each entry against the conference's rules and hands the changed
 * values back to the conference and the database. The other pages show overview tables built by
 * TEinzelSchueler. The conference sets the pupil, section, name and grade list from outside.
 * Closing goes through btnOkClick or btnAbbrechenClick, which set FClosing and emit CloseRequested
 * so that the owner frees the window. Button handlers run inside RunAction, and the window's
 * placement is stored on destruction and restored on construction.
 */
#include "frmEinzelSchueler.h"

#include "Dialogs.h"
#include "Guards.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "Registry.h"
#include "RegistryPaths.h"
#include "WindowPlacement.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

namespace {
// The constructor and the destructor use the same key, so the window reopens where it was last
// closed.
const QString kPlacementKey = RegistryPaths::EinzelleistungKey();

// Copies a whole table into a grid, texts and tags alike. The grid never shrinks below two rows
// and two columns, so after clearContents an empty table leaves a blank 2×2 grid.
void fillGrid(TkvDataGrid* grid, const TKonfTable& t) {
    grid->clearContents();
    grid->SetColCount(std::max(t.ColCount(), 2));
    grid->SetRowCount(std::max(t.RowCount(), 2));
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            grid->SetCells(c, r, t.Text(c, r));
            // drawUebersicht reads this tag: a cell tagged 1 gets red text.
            grid->SetObjects(c, r, t.Tag(c, r));
        }
}
}  // namespace

TfrmSchueler::TfrmSchueler(TKonferenz& aKonferenz, int aAbschnittId, QWidget* aOwner)
    // Owned by the conference: a parentless window would be blocked by the
    // modal conference and stay on top of its message boxes.
    : QWidget(aOwner, Qt::Tool),
      FKonferenz(aKonferenz),
      FDaten(aKonferenz.dm().conVeltra, aKonferenz.Schulnr()) {
    setupUi(this);
    // The window is not deleted on close, because the conference holds it in a unique_ptr
    // (FSchuelerWin) and frees it itself; a delete on close would leave that pointer dangling.
    setAttribute(Qt::WA_DeleteOnClose, false);
    btnExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    QFont big(QStringLiteral("Tahoma"));
    big.setPixelSize(21);
    Panel2->setFont(big);

    kvDataGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing);
    kvDataGrid1->SetColCount(6);
    kvDataGrid1->SetRowCount(2);
    kvDataGrid1->SetDefaultColWidth(48);
    kvDataGrid1->SetDefaultRowHeight(20);
    QFont bold(QStringLiteral("Tahoma"), 8);
    bold.setBold(true);
    for (int c = 0; c < 6; ++c) {
        TColumn* col = kvDataGrid1->Columns()->GetColumn(c);
        col->Title()->SetFont(bold);
        // The six column headings are taken from row 0 of the section table.
        col->Title()->SetCaption(FDaten.Abschnitt().Text(c, 0));
        kvDataGrid1->SetColWidths(c, 48);
    }
    // Both overview grids are painted only by drawUebersicht, since default drawing is off. Their
    // rows are 30 pixels high rather than 20, to fit multi-line texts.
    for (TkvDataGrid* g : {kvDataGrid2, kvDataGrid3}) {
        g->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
        g->SetDefaultColWidth(48);
        g->SetDefaultRowHeight(30);
        g->SetDefaultDrawing(false);
        g->OnDrawCell = [this](TkvDataGrid* s, int c, int r, const QRect& rect, TGridDrawState) { drawUebersicht(s, c, r, rect); };
    }
    // The page edits through the conference's rules: an entry enters once, when
    // its cell is left, after the conference's check.
    kvDataGrid1->SetCellModel(&FAbschnitt);
    // The grid asks this before it takes an entry; false keeps the editor open. The messages flag
    // says whether the check may show dialogs, which is true for CommitEditor(true) and false for
    // ConvertDisplay's silent commit.
    kvDataGrid1->OnValidateEntry = [this](TkvDataGrid*, int c, int r, const QString& text, bool messages) {
        return FAbschnitt.Check(c, r, text, messages);
    };
    FDaten.OnMessage = [](const QString& m) { ErrorDlg(m); };
    FDaten.OnInfo = [](const QString& m) { Dialogs::instance().ShowMessage(m); };

    connect(btnOk, &QPushButton::clicked, this, [this] { RunAction([this] { btnOkClick(); }); });
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { RunAction([this] { btnAbbrechenClick(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunAction([this] { SpeedButton1Click(); }); });
    // A button without an accessible name gets its caption, or its tooltip when it has no caption.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->accessibleName().isEmpty()) b->setAccessibleName(b->text().isEmpty() ? b->toolTip() : b->text());
    connect(btnExport, &QToolButton::clicked, this, [this] { RunAction([this] { btnExportClick(); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RunAction([this] { PageControl1Change(); }); });

    // Where the user left it, on screen; the first time beside the conference.
    if (!RestoreWindowPlacement(*this, kPlacementKey) && aOwner) PlaceBeside(*this, *aOwner);
    SetAbschnittId(aAbschnittId);
}

TfrmSchueler::~TfrmSchueler() { StoreWindowPlacement(*this, kPlacementKey); }

void TfrmSchueler::SetSchuelerId(int aId) {
    FDaten.SetSchuelerId(aId);
    // The signal is blocked so that the jump back to the first page does not run
    // PageControl1Change and build an overview nobody asked for.
    const QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(0);
}

void TfrmSchueler::SetAbschnittId(int aId) {
    // A half-typed entry belongs to the previous section, so it is dropped, not committed, before
    // the section changes.
    kvDataGrid1->RevertEditor();
    FDaten.SetAbschnittId(aId);
    showLeistungen();
}

void TfrmSchueler::SetSchuelerName(const QString& aName) {
    FDaten.SetSchuelerName(aName);
    Panel2->setText(QStringLiteral("  ") + aName);
}

void TfrmSchueler::SetNotenPickList(const QStringList& aList) {
    FDaten.SetNotenPickList(aList);
    TColumn* col = kvDataGrid1->Columns()->GetColumn(3);
    col->SetPickList(aList);
    col->SetDropdownWidth(100);
}

// Runs the SQL of the conference's qryLernabschnitt on a separate query. Moving the shared query
// would re-open its detail queries (results and AUE), on which the conference's table rests.
void TfrmSchueler::DatenAktualisieren() {
    TADOQuery& q = FKonferenz.dm().qryLernabschnitt;
    TADOQuery own(&FKonferenz.dm().conVeltra);
    own.SetSQL(q.SQL());
    own.ParamByName(QStringLiteral("Id")).SetValue(FDaten.SchuelerId());
    own.Open();
    // A pupil with no section record gets section 0; with several records, the first row in the
    // query's order is used.
    SetAbschnittId(own.IsEmpty() ? 0 : own.FieldByName(QStringLiteral("ID")).AsInteger());
}

void TfrmSchueler::showLeistungen() {
    FAbschnitt.Reload();
    // The cursor lands on the grade column of the first data row.
    kvDataGrid1->SetCurrentCell(TSchuelerAbschnittModel::NoteCol, 1);
}

void TfrmSchueler::ConvertDisplay(bool aToPoints) {
    // A half-typed entry is committed silently first, so that it is converted along with the rest.
    kvDataGrid1->CommitEditor(false);
    FAbschnitt.ConvertDisplay(aToPoints);
}

void TfrmSchueler::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Opened from the keyboard ("S"), the window takes the keys.
    activateWindow();
    raise();
    if (PageControl1->currentIndex() == 0) kvDataGrid1->setFocus(Qt::ActiveWindowFocusReason);
}

void TfrmSchueler::showUebersicht(TSchuelerSeite aSeite) {
    TkvDataGrid* grid = aSeite == TSchuelerSeite::SekI ? kvDataGrid2 : kvDataGrid3;
    HourglassGuard wait;
    fillGrid(grid, FDaten.Uebersicht(aSeite));
    grid->SetColWidths(0, 48);
}

void TfrmSchueler::PageControl1Change() {
    const TSchuelerSeite s = Seite();
    // The section page is refreshed through SetAbschnittId; an overview is rebuilt every time its
    // page is chosen.
    if (s != TSchuelerSeite::Abschnitt) showUebersicht(s);
}

void TfrmSchueler::drawUebersicht(TkvDataGrid* grid, int c, int r, const QRect& rect) {
    TGridCanvas& cv = grid->Canvas();
    const bool fixed = c < grid->FixedCols() || r < grid->FixedRows();
    cv.Brush = fixed ? palette().color(QPalette::Button) : palette().color(QPalette::Base);
    // Only data cells can turn red; fixed cells keep the normal text colour whatever their tag.
    cv.FontColor = !fixed && grid->Objects(c, r).toInt() == 1 ? QColor(Qt::red) : palette().color(QPalette::Text);
    cv.FillRect(rect);
    grid->DrawMultiline(rect, grid->Cells(c, r), taCenter);
}

void TfrmSchueler::btnOkClick() {
    // An entry refused by the check keeps the window open, with its editor still active.
    if (!kvDataGrid1->CommitEditor(true)) return;
    // With nothing changed the window closes at once. Otherwise the values must be handed back
    // completely first; if they are not, SpeedButton1Click has already shown the message and the
    // window stays open.
    if (FAbschnitt.Changed() && !SpeedButton1Click()) return;
    // FClosing lets the closeEvent that follows pass through instead of becoming another
    // "Abbrechen".
    FClosing = true;
    emit CloseRequested();
}

void TfrmSchueler::btnAbbrechenClick() {
    // Asks only when something would be lost: an open editor, or values that were changed and not
    // handed back.
    if (kvDataGrid1->EditorPending() || FAbschnitt.Changed()) {
        if (!ConfirmDlg(QStringLiteral("Die Änderungen für %1 wurden nicht übernommen. Verwerfen?").arg(FDaten.SchuelerName())))
            return;
    }
    kvDataGrid1->RevertEditor();
    FClosing = true;
    emit CloseRequested();
}

void TfrmSchueler::closeEvent(QCloseEvent* e) {
    // The close box is "Abbrechen"; the conference frees the window when it agrees.
    if (!FClosing) {
        e->ignore();
        RunAction([this] { btnAbbrechenClick(); });
        return;
    }
    QWidget::closeEvent(e);
}

bool TfrmSchueler::LeaveWithoutLoss() {
    if (!kvDataGrid1->CommitEditor(true)) return false;
    if (!FAbschnitt.Changed()) return true;
    const int answer = Dialogs::instance().MessageDlg(
        QStringLiteral("Leistungsdaten von %1: Änderungen übernehmen?").arg(FDaten.SchuelerName()),
        TMsgDlgType::mtConfirmation, mbYesNoCancel);
    // "Nein" returns true at once and leaves the changed values unsaved for the caller to drop.
    // "Ja" is true only when the hand-back is complete. "Abbrechen" or any other answer is false.
    if (answer == mrNo) return true;
    if (answer != mrYes) return false;
    return SpeedButton1Click();
}

bool TfrmSchueler::SpeedButton1Click() {
    if (!kvDataGrid1->CommitEditor(true)) return false;
    // A row number of 0 or less means the pupil has no row in the loaded class, so there is
    // nothing to hand the values back into.
    if (FKonferenz.GridZeile(FDaten.SchuelerId()) <= 0) {
        ErrorDlg(QStringLiteral("%1 steht nicht in der geladenen Klasse; die Änderungen können nicht übernommen werden.")
                     .arg(FDaten.SchuelerName()));
        return false;
    }
    TKonfSaveResult saved;
    {
        HourglassGuard wait;
        // HandBack writes into the conference's table and the database; the result lists what
        // failed.
        saved = FAbschnitt.HandBack();
    }
    if (saved.Complete()) return true;
    // As the conference's own save tells it: one message, what was not saved stays.
    ErrorDlg(saved.Messages().join(QStringLiteral("\n\n")) +
             QStringLiteral("\n\nDie nicht gespeicherten Werte stehen weiter in diesem Fenster."));
    return false;
}

void TfrmSchueler::btnExportClick() {
    kvDataGrid1->HideEditor();
    const TSchuelerSeite s = Seite();
    const QString file = Dialogs::instance().GetSaveFileName(QStringLiteral("Speichern unter"), FDaten.ExportFileName(s),
                                                             QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"));
    if (file.isEmpty()) return;
    // The dialog's default extension.
    SaveSeiteToCsv(FDaten.Seite(s), QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".csv") : file);
}

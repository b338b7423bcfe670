#include "frmEinzelSchueler.h"

#include "Dialogs.h"
#include "Guards.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "Registry.h"
#include "RegistryPaths.h"
#include "WindowPlacement.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

namespace {
const QString kPlacementKey = RegistryPaths::EinzelleistungKey();

void fillGrid(TkvDataGrid* grid, const TKonfTable& t) {
    grid->clearContents();
    grid->SetColCount(std::max(t.ColCount(), 2));
    grid->SetRowCount(std::max(t.RowCount(), 2));
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c) {
            grid->SetCells(c, r, t.Text(c, r));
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
        col->Title()->SetCaption(FDaten.Abschnitt().Text(c, 0));
        kvDataGrid1->SetColWidths(c, 48);
    }
    for (TkvDataGrid* g : {kvDataGrid2, kvDataGrid3}) {
        g->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
        g->SetDefaultColWidth(48);
        g->SetDefaultRowHeight(30);
        g->SetDefaultDrawing(false);
        g->OnDrawCell = [this](TkvDataGrid* s, int c, int r, const QRect& rect, TGridDrawState) { drawUebersicht(s, c, r, rect); };
    }
    kvDataGrid1->OnSetEditText = [this](TkvDataGrid*, int c, int r, const QString& v) {
        if (FDaten.Abschnitt().Contains(c, r)) FDaten.Abschnitt().Cell(c, r).Text = v;
    };
    kvDataGrid1->OnSelectCell = [this](TkvDataGrid* g, int c, int r, bool& can) {
        if (QPoint(c, r) != FLastValid &&
            !FDaten.ValidateCell(g->Cells(FLastValid.x(), FLastValid.y()), FLastValid.x(), true, FLastValid.y())) {
            can = false;
            return;
        }
        FLastValid = QPoint(c, r);
    };
    FDaten.OnMessage = [](const QString& m) { ErrorDlg(m); };
    FDaten.OnInfo = [](const QString& m) { Dialogs::instance().ShowMessage(m); };

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RunAction([this] { SpeedButton1Click(); }); });
    connect(btnExport, &QToolButton::clicked, this, [this] { RunAction([this] { btnExportClick(); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RunAction([this] { PageControl1Change(); }); });

    // Where the user left it, on screen; the first time beside the conference.
    if (!RestoreWindowPlacement(*this, kPlacementKey) && aOwner) PlaceBeside(*this, *aOwner);
    SetAbschnittId(aAbschnittId);
}

TfrmSchueler::~TfrmSchueler() { StoreWindowPlacement(*this, kPlacementKey); }

void TfrmSchueler::SetSchuelerId(int aId) {
    FDaten.SetSchuelerId(aId);
    const QSignalBlocker block(PageControl1);
    PageControl1->setCurrentIndex(0);
}

void TfrmSchueler::SetAbschnittId(int aId) {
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

void TfrmSchueler::DatenAktualisieren() {
    TADOQuery& q = FKonferenz.dm().qryLernabschnitt;
    TADOQuery own(&FKonferenz.dm().conVeltra);
    own.SetSQL(q.SQL());
    own.ParamByName(QStringLiteral("Id")).SetValue(FDaten.SchuelerId());
    own.Open();
    SetAbschnittId(own.IsEmpty() ? 0 : own.FieldByName(QStringLiteral("ID")).AsInteger());
}

void TfrmSchueler::showLeistungen() {
    fillGrid(kvDataGrid1, FDaten.Abschnitt());
    // Grades are read as stored; in points display they are shown, checked and
    // handed back as points like in the conference.
    if (FKonferenz.PunkteStattNoten)
        for (int r = 1; r < FDaten.Abschnitt().RowCount(); ++r) {
            TKonfCell& cell = FDaten.Abschnitt().Cell(3, r);
            cell.Text = TKonferenz::ConvertGradeCell(cell.Text, true);
            kvDataGrid1->SetCells(3, r, cell.Text);
        }
    FShown = FDaten.Abschnitt();
    FLastValid = QPoint(3, 1);
}

void TfrmSchueler::ConvertDisplay(bool aToPoints) {
    kvDataGrid1->HideEditor();
    // What was typed here and not yet handed back is converted, not lost.
    for (int r = 1; r < kvDataGrid1->RowCount(); ++r) {
        const QString text = TKonferenz::ConvertGradeCell(kvDataGrid1->Cells(3, r), aToPoints);
        kvDataGrid1->SetCells(3, r, text);
        if (FDaten.Abschnitt().Contains(3, r)) FDaten.Abschnitt().Cell(3, r).Text = text;
        if (FShown.Contains(3, r)) FShown.Cell(3, r).Text = TKonferenz::ConvertGradeCell(FShown.Text(3, r), aToPoints);
    }
}

void TfrmSchueler::showUebersicht(TSchuelerSeite aSeite) {
    TkvDataGrid* grid = aSeite == TSchuelerSeite::SekI ? kvDataGrid2 : kvDataGrid3;
    HourglassGuard wait;
    fillGrid(grid, FDaten.Uebersicht(aSeite));
    grid->SetColWidths(0, 48);
}

void TfrmSchueler::PageControl1Change() {
    const TSchuelerSeite s = Seite();
    if (s != TSchuelerSeite::Abschnitt) showUebersicht(s);
}

void TfrmSchueler::drawUebersicht(TkvDataGrid* grid, int c, int r, const QRect& rect) {
    TGridCanvas& cv = grid->Canvas();
    const bool fixed = c < grid->FixedCols() || r < grid->FixedRows();
    cv.Brush = fixed ? palette().color(QPalette::Button) : palette().color(QPalette::Base);
    cv.FontColor = !fixed && grid->Objects(c, r).toInt() == 1 ? QColor(Qt::red) : palette().color(QPalette::Text);
    cv.FillRect(rect);
    grid->DrawMultiline(rect, grid->Cells(c, r), taCenter);
}

void TfrmSchueler::btnOkClick() { emit CloseRequested(); }

void TfrmSchueler::SpeedButton1Click() {
    kvDataGrid1->HideEditor();
    const int row = FKonferenz.GridZeile(FDaten.SchuelerId());
    if (row <= 0) return;
    // Nothing that the check refuses reaches the conference or the database.
    for (int r = 1; r < kvDataGrid1->RowCount(); ++r)
        for (int c = 3; c <= 5; ++c)
            if (!FDaten.ValidateCell(kvDataGrid1->Cells(c, r), c, true, r)) {
                FLastValid = QPoint(c, r);
                kvDataGrid1->SetCurrentCell(c, r);
                return;
            }
    // Only what was changed here goes back: the other results of the row may
    // hold entries made in the conference since this page was read.
    for (int r = 1; r < kvDataGrid1->RowCount(); ++r) {
        bool changed = false;
        for (int c = 3; c <= 5; ++c) changed = changed || kvDataGrid1->Cells(c, r) != FShown.Text(c, r);
        if (!changed) continue;
        FKonferenz.Saver().Fachaktualisieren(row, kvDataGrid1->Objects(0, r).toInt(), kvDataGrid1->Cells(3, r),
                                     kvDataGrid1->Cells(4, r), kvDataGrid1->Cells(5, r));
        for (int c = 3; c <= 5; ++c)
            if (FShown.Contains(c, r)) FShown.Cell(c, r).Text = kvDataGrid1->Cells(c, r);
    }
    emit HandedBack(row);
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

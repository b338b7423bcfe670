/*
 * Shows one timetable in a grid with a header row of day names, a header column of period numbers
 * and one cell per day and period. FillGrid loads the plan for FKue, writes each cell's CellText
 * into the grid, and PlanGridDrawCell splits that text back into sub-fields when painting. The
 * window adds itself to its TPlanAnzeige's plan list on construction, keeps the entry's
 * abbreviation current whenever the navigator or the abbreviation menu changes FKue, and removes
 * it in the destructor. Window size is set twice: once at construction from the width of "n", then
 * on each non-spontaneous show from the width of "A". A Ctrl+click opens a related plan through
 * the same TPlanAnzeige, and the print button turns one plan or the whole kind into PlanPrint
 * pages.
 */
#include "Planwin.h"

#include "DataGridColumns.h"
#include "Dialogs.h"
#include "Guards.h"
#include "KvUtils.h"
#include "PlanPrint.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"
#include "ReportRenderer.h"
#include "uPlanUtils.h"
#include "InfoDialog.h"
#include "PlanAnzeige.h"
#include "Wpdb.h"
#include "frmRaumfrei.h"
#include "uOptions.h"
#include "uPlandatei.h"
#include "TWplFile.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>
#include <cmath>

using namespace PlanView;

namespace {
// Round(x) of the original runtime: halves go to the even neighbour.
int roundHalfEven(double x) { return int(std::nearbyint(x)); }

// This is the name of the property holding each menu button's abbreviation index; mnLoadplan reads
// it back.
const char* const kMenuTag = "kuerzel";

// The abbreviation menu's body: the entries in columns, each column after the
// first set off by a bar; arrow keys move between the entries, Enter or Space
// picks one.
class TKuerzelMenuBody : public QWidget {
public:
    // The grid uses even columns for entries and odd columns for the separator bars, with no
    // spacing, so the entries sit flush.
    explicit TKuerzelMenuBody(QWidget* parent) : QWidget(parent), FGrid(new QGridLayout(this)) {
        FGrid->setContentsMargins(2, 2, 2, 2);
        FGrid->setHorizontalSpacing(0);
        FGrid->setVerticalSpacing(0);
    }
    // Places an entry; a new column starts when aNewColumn is set.
    QToolButton* add(const QString& text, bool aNewColumn) {
        // The first entry never opens a column, even when flagged, so there is no bar before the
        // first column.
        if (aNewColumn && !FButtons.isEmpty()) {
            ++FColumn;
            auto* bar = new QFrame(this);
            bar->setFrameShape(QFrame::VLine);
            bar->setFrameShadow(QFrame::Sunken);
            // A row span of -1 stretches the bar over every row of the grid.
            FGrid->addWidget(bar, 0, 2 * FColumn - 1, -1, 1);
            FRow = 0;
        }
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Each button is filtered so that arrow keys reach eventFilter, not the button's own
        // handling.
        b->installEventFilter(this);
        FGrid->addWidget(b, FRow++, 2 * FColumn);
        FButtons << b;
        // FRow has already been incremented, so the entry's row is FRow - 1. Left and Right
        // navigation uses these places.
        FPlaces << QPoint(FColumn, FRow - 1);
        return b;
    }
    const QList<QToolButton*>& buttons() const { return FButtons; }
    // The column of each entry, in entry order.
    QList<int> columns() const {
        QList<int> c;
        for (const QPoint& p : FPlaces) c << p.x();
        return c;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int i = FButtons.indexOf(static_cast<QToolButton*>(o));
        if (i < 0) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        int target = -1;
        // Up and Down follow entry order, so Down on the last entry of a column moves to the top
        // of the next column.
        if (key == Qt::Key_Down) target = i + 1;
        else if (key == Qt::Key_Up) target = i - 1;
        else if (key == Qt::Key_Right || key == Qt::Key_Left) {
            const QPoint here = FPlaces[i];
            const int col = here.x() + (key == Qt::Key_Right ? 1 : -1);
            for (int k = 0; k < FPlaces.size(); ++k)
                if (FPlaces[k].x() == col && (target < 0 || FPlaces[k].y() <= here.y())) target = k;
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            FButtons[i]->click();
            return true;
        } else {
            return false;
        }
        // Arrow keys are consumed even when no move is possible, so focus never leaves the menu at
        // its edges.
        if (target >= 0 && target < FButtons.size()) FButtons[target]->setFocus();
        return true;
    }

private:
    QGridLayout* FGrid;
    QList<QToolButton*> FButtons;
    QList<QPoint> FPlaces;
    int FColumn = 0;
    int FRow = 0;
};
}  // namespace

TPlanDlg::TPlanDlg(QWidget* AOwner, TPlanAnzeige& aAnzeige, TKueart Art, int Kue) : QDialog(AOwner), FAnzeige(aAnzeige) {
    setupUi(this);
    // A normal window: one that stayed on top would cover its own preview, printer and file dialogs.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(false);
    FKuerzelMenu = new QMenu(this);
    FKuerzelMenu->setObjectName(QStringLiteral("KuerzelMenu"));
    FInfoDialog1 = new TInfoDialog(this);
    FInfoDialog1->setObjectName(QStringLiteral("InfoDialog1"));
    FInfoDialog1->PluginName = QStringLiteral("Plananzeige");
    FInfoDialog1->Version = QStringLiteral("1.0");
    FInfoDialog1->Hauptanwendung = QStringLiteral("VeltraPlan-Planinformation");

    // The name is never typed; only the menu, F4 or Alt+Down changes the abbreviation.
    JvComboEdit1->setReadOnly(true);
    QAction* ellipsis = JvComboEdit1->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    ellipsis->setToolTip(QStringLiteral("Kürzel auswählen"));
    connect(ellipsis, &QAction::triggered, this, [this] { JvComboEdit11ButtonClick(); });
    JvComboEdit1->installEventFilter(this);
    WplNavigator1->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
    // The navigator's geometry is set in code; ConstructionLayout's width check depends only on
    // the print button.
    WplNavigator1->SetBounds(184, 6, 101, 21);
    WplNavigator1->OnClick = [this](TWplNavigator*, TNavigateBtn b) { WplNavigator1Click(b); };
    connect(JvCaptionButton1, &QToolButton::clicked, this, [this] { JvCaptionButton1Click(); });
    connect(btnDrucken, &QToolButton::clicked, this, [this] { RunAction([this] { btnDruckenClick(); }); });

    // Where the designed font is missing, another fixed-pitch one keeps the fields in line.
    QFont gridFont = PlanGrid->font();
    gridFont.setStyleHint(QFont::TypeWriter);
    PlanGrid->setFont(gridFont);
    PlanGrid->setFrameShape(QFrame::NoFrame);
    // A viewer: the plan is changed in the timetable program, never typed over here.
    PlanGrid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
    // With default drawing off, every cell, headers included, is painted by PlanGridDrawCell.
    PlanGrid->SetDefaultDrawing(false);
    PlanGrid->OnDrawCell = [this](TkvDataGrid*, int c, int r, const QRect& rect, TGridDrawState) {
        PlanGridDrawCell(c, r, rect);
    };
    PlanGrid->OnMouseDown = [this](TkvDataGrid*, Qt::MouseButton, Qt::KeyboardModifiers shift, int x, int y) {
        PlanGridMouseDown(shift, x, y);
    };

    // FArt must be set before FillGrid, because CellText depends on the kind; AddPlan records the
    // window's Kuerzel() and KueArt() at this point.
    SetKueArt(Art);
    FKue = Kue;
    FAnzeige.PlanListe().AddPlan(this);
    FInfoDialog1->GetVersionInfo(FAnzeige.ModuleFileName());
    BuildKuerzelMenu();
    ConstructionLayout();
    FillGrid(FKue);
}

// TPlanListe::FreeAndClear relies on this removal to shrink the list while it deletes windows.
TPlanDlg::~TPlanDlg() { FAnzeige.PlanListe().RemovePlan(this); }

TPlanContext& TPlanDlg::Context() const { return FAnzeige.Context(); }

bool TPlanDlg::eventFilter(QObject* o, QEvent* e) {
    // The abbreviation box opens its menu from the keyboard too.
    if (o == JvComboEdit1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // F4 or Alt+Down open the menu, as the arrow button does.
        if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
            JvComboEdit11ButtonClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TPlanDlg::SetKueArt(TKueart Value) {
    FArt = Value;
    // Kinds other than teacher, class and room leave the previous heading in place.
    if (Value == leh || Value == kla || Value == rau) Label1->setText(KindHeading(Value));
}

void TPlanDlg::SetKuerzel(int Value) {
    FKue = Value;
    // The list entry is updated even while the window is hidden; the grid is refilled only when
    // visible, since FormShow fills it on showing.
    FAnzeige.PlanListe().NewKuerzel(this, Value);
    if (!isVisible()) return;
    SetKueArt(KueArtOf(FKue));
    FillGrid(FKue);
}

// Cell sizes from the grid's font: the construction measures "n", showing measures "A".
void TPlanDlg::ApplyCellSizes(bool construction) {
    const TSettings s = Settings(Context().Options());
    // The extra row and column hold the day and period headers.
    PlanGrid->SetRowCount(s.Periods + 1);
    PlanGrid->SetColCount(s.Days + 1);
    PlanGrid->SetFixedRows(1);
    PlanGrid->SetFixedCols(1);
    const QFontMetrics fm(PlanGrid->font());
    const int mh = fm.height();
    int w, h;
    if (construction) {
        // For example, an 'n' advance of 7 and a FieldWidth of 18 give 126. In two-line mode 126 ×
        // 2.2 = 277.2 rounds to 277, and 277 / 3 = 92 by integer division.
        w = fm.horizontalAdvance(QLatin1Char('n')) * FieldWidth(Context(), s);
        h = mh;
        if (s.TwoLines) {
            w = roundHalfEven(w * 2.2) / 3;
            h = 2 * h + 10;
        } else {
            h = h + 2;
        }
    } else if (s.TwoLines) {
        // For example, a font height of 16 gives rows of 2 × 21 = 42 pixels.
        h = 2 * (mh + 5);
        w = roundHalfEven(fm.horizontalAdvance(QLatin1Char('A')) * FieldWidth(Context(), s) * 2.2) / 3;
    } else {
        h = mh + 2;
        w = fm.horizontalAdvance(QLatin1Char('A')) * FieldWidth(Context(), s);
    }
    PlanGrid->SetDefaultColWidth(w);
    PlanGrid->SetDefaultRowHeight(h);
    // The header row is one text line high, and the period column is as wide as "200".
    PlanGrid->SetRowHeights(0, mh + 2);
    PlanGrid->SetColWidths(0, fm.horizontalAdvance(QStringLiteral("200")));
}

void TPlanDlg::ConstructionLayout() {
    // Earlier limits are cleared so that resize can shrink the window before the new minimum is
    // set.
    setMinimumSize(0, 0);
    setMaximumWidth(QWIDGETSIZE_MAX);
    ApplyCellSizes(true);
    const TSettings s = Settings(Context().Options());
    QFont titleFont = PlanGrid->font();
    titleFont.setFamily(QStringLiteral("Tahoma"));
    // Columns start at 1, so LongDayName gives Montag for the first day column.
    for (int c = 1; c <= s.Days && c < PlanGrid->Columns()->Count(); ++c) {
        TColumnTitle* title = PlanGrid->Columns()->GetColumn(c)->Title();
        title->SetCaption(LongDayName(c));
        title->SetAlignment(taCenter);
        title->SetFont(titleFont);
    }
    const int lw = gridLineWidth();
    // The height allows for the title bar and the bar above the grid, besides the rows.
    int cw = 2 * lw, ch = style()->pixelMetric(QStyle::PM_TitleBarHeight) + lw + Panel1->minimumHeight();
    for (int c = 0; c < PlanGrid->ColCount(); ++c) cw += PlanGrid->ColWidths(c) + lw;
    for (int r = 0; r < PlanGrid->RowCount(); ++r) ch += PlanGrid->RowHeights(r) + lw;
    // At least as wide as the bar above the grid, its last button included.
    cw = std::max(cw, btnDrucken->geometry().right() + 1 + 6);
    resize(cw, ch);
    // The window can be enlarged later, never made smaller than this first size.
    setMinimumSize(cw, ch);
    UpdateNavigator();
}

void TPlanDlg::FormShow() {
    ApplyCellSizes(false);
    const int lw = gridLineWidth();
    // FormShow measures the showing sizes but never goes below the minimum set at construction.
    int cw = 4 * lw, ch = Panel1->minimumHeight() + 4 * lw;
    for (int c = 0; c < PlanGrid->ColCount(); ++c) cw += PlanGrid->ColWidths(c) + lw;
    for (int r = 0; r < PlanGrid->RowCount(); ++r) ch += PlanGrid->RowHeights(r) + lw;
    resize(std::max(cw, minimumWidth()), std::max(ch, minimumHeight()));
    // Grown to its shown size, it still lies wholly on its screen, title bar included.
    KeepOnScreen(*this);
    // Rows are labelled 1 to n, regardless of the options' first period.
    for (int r = 1; r < PlanGrid->RowCount(); ++r) PlanGrid->SetCells(0, r, PeriodLabel(r));
    FillGrid(FKue);
    // The navigator's buttons follow its data link; BOF and EOF are set by UpdateNavigator.
    TkvDataLink& link = WplNavigator1->DataLink();
    link.SetActive(true);
    link.SetEditing(false);
    link.SetCanModify(true);
    // PlanWindowVisible is set here and cleared by FormClose on close or Escape.
    FAnzeige.PlanWindowVisible = true;
    FormResize();
}

void TPlanDlg::FormClose() { FAnzeige.PlanWindowVisible = false; }

void TPlanDlg::FormResize() {
    const TSettings s = Settings(Context().Options());
    const int lw = gridLineWidth();
    // For example, a 700-pixel panel, 1-pixel lines, 5 days and a 24-pixel period column give (700
    // − 6 − 24) / 5 = 134 pixels per day.
    const int w = (Panel1->width() - (s.Days + 1) * lw - PlanGrid->ColWidths(0)) / s.Days;
    for (int c = 1; c <= s.Days && c < PlanGrid->ColCount(); ++c) PlanGrid->SetColWidths(c, w);
    PlanGrid->viewport()->update();
}

void TPlanDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows, such as restoring a minimised window, skip FormShow, so the user's size
    // and columns are kept.
    if (!e->spontaneous()) FormShow();
}

void TPlanDlg::closeEvent(QCloseEvent* e) {
    // Closing only hides: the window is kept for the next plan of its kind.
    FormClose();
    QDialog::closeEvent(e);
}

void TPlanDlg::reject() {
    // Escape also goes through reject, so the visibility flag is cleared here as well.
    FormClose();
    QDialog::reject();
}

void TPlanDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Before the layout has given the panel a width, the columns are left alone; afterwards the
    // panel is stretched to the window width and the day columns are spread again.
    if (Panel1->width() > 0) {
        Panel1->resize(width(), Panel1->height());
        FormResize();
    }
}

void TPlanDlg::FillGrid(int aIndex) {
    const TVeltraplanOptions& o = Context().Options();
    const TSettings s = Settings(o);
    // FPlan is reset before loading, so nothing of the previous plan survives in fields that Load
    // might not set.
    FPlan = TStdPlan();
    FPlan.Load(Context(), aIndex);
    for (int r = 1; r <= s.Periods; ++r)
        for (int d = 1; d <= s.Days; ++d) PlanGrid->SetCells(d, r, CellText(Context(), FArt, FPlan.cell(r, d), s, o));
    // The box shows a name only for an index inside the abbreviation table; otherwise it keeps its
    // old text.
    if (aIndex >= 0 && aIndex < KueIndexCount) JvComboEdit1->setText(Context().KueNames[size_t(aIndex)].toString());
    setWindowTitle(PlanName());
    UpdateNavigator();
}

void TPlanDlg::UpdateNavigator() {
    TkvDataLink& link = WplNavigator1->DataLink();
    link.SetBof(IsFirst(Context(), FArt, FKue));
    link.SetEof(IsLast(Context(), FKue));
}

void TPlanDlg::PlanGridDrawCell(int ACol, int ARow, const QRect& Rect) {
    TGridCanvas& canvas = PlanGrid->Canvas();
    const TVeltraplanOptions& o = Context().Options();
    canvas.FontColor = palette().color(QPalette::Text);
    // Header cells use the frame colour; row 0 draws the column title with its font and alignment,
    // and column 0 draws the period label.
    if (ACol == 0 || ARow == 0) {
        canvas.Brush = HeaderColor(o);
        if (ACol == 0 && ARow > 0) {
            canvas.TextRect(Rect, Rect.left() + 1, Rect.top() + 1, PlanGrid->Cells(ACol, ARow));
        } else if (ARow == 0 && ACol > 0 && ACol < PlanGrid->Columns()->Count()) {
            const TColumnTitle* title = PlanGrid->Columns()->GetColumn(ACol)->Title();
            canvas.Font = title->Font();
            const QString caption = title->Caption();
            const int tw = canvas.TextWidth(caption);
            int x = Rect.left() + 1;
            if (title->Alignment() == taCenter) x = Rect.left() + (Rect.width() - tw) / 2;
            else if (title->Alignment() == taRightJustify) x = Rect.left() + Rect.width() - tw;
            canvas.TextRect(Rect, x, Rect.top() + 1, caption);
        } else {
            canvas.FillRect(Rect);
        }
        return;
    }
    // The clamp keeps the cell lookup inside the plan if the grid has more rows or columns than
    // the model.
    const TPlanCell& cell = FPlan.cell(std::clamp(ARow, 1, MaxPlanPeriods), std::clamp(ACol, 1, MaxPlanDays));
    const QColor color = CellColor(cell, o);
    // An invalid colour from CellColor means an ordinary cell, drawn in the palette's base colour.
    canvas.Brush = color.isValid() ? color : palette().color(QPalette::Base);
    canvas.FillRect(Rect);
    const TSettings s = Settings(o);
    const QList<QRect> rects = SubFieldRects(Context(), Rect, cell, s);
    // The fields are re-read from the stored grid text, as many as there are rectangles, so each
    // rectangle gets one field.
    const QStringList fields = SubFieldTexts(PlanGrid->Cells(ACol, ARow), int(rects.size()));
    for (int i = 0; i < rects.size(); ++i) canvas.TextRect(rects[i], rects[i].left() + 1, rects[i].top() + 1, fields[i]);
}

void TPlanDlg::PlanGridMouseDown(Qt::KeyboardModifiers Shift, int X, int Y) {
    if (!(Shift & Qt::ControlModifier)) return;
    int col = -1, row = -1;
    PlanGrid->MouseToCell(X, Y, col, row);
    // Header cells and clicks outside the period grid open nothing.
    if (col < 1 || row < 1 || col > MaxPlanDays || row > MaxPlanPeriods) return;
    const TPlanCell cell = FPlan.cell(row, col);
    int a = cell.partner[0];
    // Marker entries and empty periods lead to no plan.
    if (IsMarkerIndex(a) || IsFreeKuerzel(Context(), a) || IsBlockKuerzel(Context(), a)) return;
    const QPoint screen = PlanGrid->viewport()->mapToGlobal(QPoint(X, Y));
    // The member chooser appears only in teacher and class plans; a room plan keeps the first
    // partner.
    if (IsCoupling(cell) && FArt != rau) {
        a = ChooseKopplungsPartner(CouplingOf(cell), screen);
        if (a == -1) return;
    }
    // A team cell offers its first and fourth partner; a result of -1 ends without opening a plan.
    if (HasTeam(Context(), cell)) {
        a = ChooseTeamlehrer(cell, screen);
        if (a == -1) return;
    }
    // A teacher plan opens the chosen class's plan; class and room plans open a teacher's plan.
    if (FArt == leh) FAnzeige.ShowKlassenplan(KuerzelName(Context(), a));
    else FAnzeige.ShowLehrerplan(KuerzelName(Context(), a));
}

int TPlanDlg::ChooseKopplungsPartner(int aCoupling, const QPoint& aScreenPos) {
    const QStringList list = CouplingPartners(Context(), FArt, aCoupling);
    if (list.isEmpty()) return -1;
    return ChooseFromList(Context(), list, aScreenPos.x(), aScreenPos.y(), CouplingTitle(Context(), FArt, aCoupling));
}

int TPlanDlg::ChooseTeamlehrer(const TPlanCell& cell, const QPoint& aScreenPos) {
    return ChooseFromList(Context(), {KuerzelName(Context(), cell.partner[0]), KuerzelName(Context(), cell.partner[3])}, aScreenPos.x(),
                          aScreenPos.y(), QStringLiteral("Teamlehrer"));
}

void TPlanDlg::WplNavigator1Click(TNavigateBtn Button) {
    TStep step;
    switch (Button) {
    case nbFirst: step = TStep::First; break;
    case nbPrior: step = TStep::Prior; break;
    case nbNext: step = TStep::Next; break;
    case nbLast: step = TStep::Last; break;
    default: return;
    }
    const int target = Step(Context(), FArt, FKue, step);
    // At either end, Prior and Next come back unchanged and nothing is reloaded; First and Last
    // always reload.
    if (target == FKue && (step == TStep::Prior || step == TStep::Next)) return;
    FKue = target;
    // The list's abbreviation follows the window, so TPlanListe::Lookup finds it under its new
    // plan.
    FAnzeige.PlanListe().NewKuerzel(this, FKue);
    FillGrid(FKue);
}

void TPlanDlg::BuildKuerzelMenu() {
    FKuerzelMenu->clear();
    const TSettings s = Settings(Context().Options());
    // The whole list sits in one widget action owned by the menu, so the entries can be laid out
    // in columns instead of as single menu items.
    auto* body = new TKuerzelMenuBody(FKuerzelMenu);
    body->setObjectName(QStringLiteral("KuerzelMenuBody"));
    int k = 0;
    for (int i : KindOrder(Context(), FArt)) {
        // k is pre-incremented so it counts from 1, as StartsMenuColumn expects.
        QToolButton* b = body->add(KuerzelName(Context(), i), StartsMenuColumn(++k, s));
        b->setProperty(kMenuTag, i);
        connect(b, &QToolButton::clicked, this, [this, b] {
            // The menu is closed before the plan is loaded and the window refilled.
            FKuerzelMenu->close();
            mnLoadplan(b);
        });
    }
    auto* action = new QWidgetAction(FKuerzelMenu);
    action->setDefaultWidget(body);
    FKuerzelMenu->addAction(action);
}

void TPlanDlg::JvComboEdit11ButtonClick() {
    FKuerzelMenu->popup(QCursor::pos());
    // Focusing the first entry lets the arrow keys work as soon as the menu opens.
    if (auto* body = FKuerzelMenu->findChild<QWidget*>(QStringLiteral("KuerzelMenuBody")))
        if (auto* first = body->findChild<QToolButton*>()) first->setFocus();
}

void TPlanDlg::mnLoadplan(QObject* Sender) {
    // Senders without the abbreviation tag are ignored.
    if (!Sender || !Sender->property(kMenuTag).isValid()) return;
    SetKuerzel(Sender->property(kMenuTag).toInt());
}

QString TPlanDlg::PlanName() const {
    // "Klassenplan:" loses its colon, giving for example "Klassenplan 5a"; this is both the window
    // title and the single-page file name.
    return KindHeading(FArt).chopped(1) + QLatin1Char(' ') + KuerzelName(Context(), FKue).trimmed();
}

void TPlanDlg::JvCaptionButton1Click() {
    const TWplFile* file = Context().File();
    // With no data file open, the caption is empty.
    FInfoDialog1->Caption = file ? QStringLiteral("Info über ") + QFileInfo(file->DataFilename()).fileName() : QString();
    FInfoDialog1->Execute();
}

// The choice of what to print and the printer dialog say what is printed.
const QString kPrintTitle = QStringLiteral("Stundenplan drucken");

void TPlanDlg::btnDruckenClick() {
    TPlanContext& ctx = Context();
    const QList<int> all = KindOrder(ctx, FArt);
    // Variant 0 names no variant in the heading, so the page matches the window.
    const PlanPrint::TPage current{FPlan, 0};
    TPrintChoice choice;
    choice.Ranges << QStringLiteral("Nur diesen Plan (%1)").arg(PlanPrint::Heading(ctx, current))
                  << QStringLiteral("Alle %1 (%2 Seiten)").arg(PlanPrint::KindPlural(FArt)).arg(all.size());
    if (!Dialogs::instance().PrintDialog(kPrintTitle, choice)) return;
    QList<PlanPrint::TPage> pages;
    QString name;
    if (choice.Range == 0) {
        // The plan as the window shows it.
        pages << current;
        name = PlanName();
    } else {
        // Every plan read as the window reads one, the window's variant left as it was.
        const int variant = ctx.CurrentVariant;
        for (int i : all) {
            ctx.CurrentVariant = variant;
            PlanPrint::TPage page;
            page.Plan.Load(ctx, i);
            // Each page carries its abbreviation index explicitly, for its heading.
            page.Plan.Kuerzel = int16_t(i);
            pages << page;
        }
        ctx.CurrentVariant = variant;
        name = PlanPrint::KindPlural(FArt);
    }
    // The date printed on every page is the date the document is made.
    const TReportDocument doc = PlanPrint::Document(ctx, pages, PlanUtils::now().date());
    switch (choice.Target) {
    case TPrintTarget::Preview: {
        TReportPreview preview(this, doc);
        preview.DocumentName = name;
        preview.PrintTitle = kPrintTitle;
        preview.exec();
        break;
    }
    case TPrintTarget::Printer: ReportRenderer::PrintWithDialog(doc, this, kPrintTitle); break;
    case TPrintTarget::Pdf: {
        const QString file = AskSaveFileName(QStringLiteral("Als PDF speichern"),
                                             QDir::home().filePath(SafeFileName(name) + QStringLiteral(".pdf")),
                                             QStringLiteral("PDF-Dateien (*.pdf)"), QStringLiteral("pdf"));
        if (!file.isEmpty()) ReportRenderer::WritePdf(doc, file);
        break;
    }
    }
}

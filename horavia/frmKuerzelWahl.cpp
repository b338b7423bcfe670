/*
 * Shows a modal list of the abbreviations of one kind from the plan context's catalogue, laid out
 * in newspaper columns, and reports the chosen entry's global index. The constructor builds the
 * widgets and wires each button through RunAction. The list itself is filled only in showEvent, so
 * SetFehlend must be called before the dialog is shown for its indices to be left out. Every item
 * carries its global index under Qt::UserRole, and Kuerzel and takeSelection read that index back
 * rather than the text. With a selection list the dialog allows several entries, and OK copies
 * their indices into that list.
 */
#include "frmKuerzelWahl.h"

#include "Guards.h"
#include "MainForm.h"
#include "PlanHelp.h"
#include "Wpdb.h"

#include <QScreen>
#include <QStyle>

TKueDlg::TKueDlg(QWidget* Owner, const TPlanContext& aContext, TKueart Art, QList<int>* aSelection, const QDate& aDatum)
    : QDialog(Owner), FContext(aContext), FSelection(aSelection), FDatum(aDatum), FArt(Art) {
    setupUi(this);
    // Removes the context-help button from the title bar and keeps the dialog above other windows.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowStaysOnTopHint);
    PngBitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    PngBitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    PngBitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    AllBtn->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));

    // Newspaper columns: down one column, then on in the next.
    ListBox1->setViewMode(QListView::ListMode);
    ListBox1->setFlow(QListView::TopToBottom);
    ListBox1->setWrapping(true);
    ListBox1->setResizeMode(QListView::Adjust);
    ListBox1->setUniformItemSizes(true);
    ListBox1->setTextElideMode(Qt::ElideNone);
    // Several entries can be picked only when a selection list was passed, and only then is the
    // "Alle" button shown; otherwise one pick is allowed, and that is the one Kuerzel reports.
    ListBox1->setSelectionMode(FSelection ? QAbstractItemView::ExtendedSelection
                                          : QAbstractItemView::SingleSelection);
    AllBtn->setVisible(FSelection != nullptr);
    setWindowTitle(QStringLiteral("Ein ") + KueArtPrefix(Art) + QStringLiteral("kürzel auswählen"));

    connect(PngBitBtn1, &QPushButton::clicked, this, [this] { RunAction([this] { PngBitBtn1Click(); }); });
    connect(PngBitBtn2, &QPushButton::clicked, this, [this] { RunAction([this] { PngBitBtn2Click(); }); });
    connect(PngBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(AllBtn, &QPushButton::clicked, this, [this] { RunAction([this] { AllBtnClick(); }); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { RunAction([this] { ListBox1DblClick(); }); });

    resize(473, 346);
    // Centres the dialog on the owner's screen, or on the primary screen when there is no owner;
    // with no screen at all it stays where it is.
    if (const QScreen* s = Owner ? Owner->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TKueDlg::SetFehlend(const QList<int>& aFehlend) {
    FFehlend = aFehlend;
    // An empty list switches the filter off, so FillList then shows every entry.
    FOhneFehlende = !aFehlend.isEmpty();
}

// With KueWidth 4 and an 'A' 8 pixels wide, a column is 8 * 5 = 40 pixels.
int TKueDlg::ColumnWidth() const { return ListBox1->fontMetrics().horizontalAdvance(QLatin1Char('A')) * (FContext.KueWidth + 1); }

void TKueDlg::FillList() {
    ListBox1->clear();
    // Walks the catalogue from the kind's first abbreviation using NextKuerzel and stops at the
    // first index that IsFreeKuerzel reports as free.
    for (int i = FirstKuerzel(FContext, FArt); !IsFreeKuerzel(FContext, i); i = NextKuerzel(FContext, i)) {
        if (FOhneFehlende && FFehlend.contains(i)) continue;
        auto* item = new QListWidgetItem(FContext.KueNames[size_t(i)].toString(), ListBox1);
        item->setData(Qt::UserRole, i);
    }
    // Uniform grid cells make the wrapping top-to-bottom flow line up in equal columns; each row
    // is the font height plus 2 pixels.
    ListBox1->setGridSize(QSize(ColumnWidth(), ListBox1->fontMetrics().height() + 2));
}

void TKueDlg::showEvent(QShowEvent* e) {
    // Refilling on every show picks up a SetFehlend call made after construction.
    FillList();
    QDialog::showEvent(e);
}

int TKueDlg::Kuerzel() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    // With several items selected, only the first in selectedItems order is reported.
    return selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
}

void TKueDlg::takeSelection() {
    if (!FSelection) return;
    FSelection->clear();
    // Replaces the list's previous contents and walks the rows in list order, so the indices come
    // in catalogue order, not in click order.
    for (int r = 0; r < ListBox1->count(); ++r)
        if (ListBox1->item(r)->isSelected()) FSelection->append(ListBox1->item(r)->data(Qt::UserRole).toInt());
}

void TKueDlg::PngBitBtn1Click() {
    takeSelection();
    accept();
}

void TKueDlg::ListBox1DblClick() { PngBitBtn1Click(); }

void TKueDlg::PngBitBtn2Click() { ShowPlanHelp(HelpContext); }

void TKueDlg::AllBtnClick() { ListBox1->selectAll(); }

int16_t ChooseKuerzel(const TPlanContext& Context, TKueart Art, const QList<int>* Fehlende) {
    TKueDlg dlg(ApplicationMainForm(), Context, Art);
    if (Fehlende) dlg.SetFehlend(*Fehlende);
    // The index is narrowed to int16_t; -1 stands for cancel or for no selection.
    return dlg.exec() == QDialog::Accepted ? int16_t(dlg.Kuerzel()) : int16_t(-1);
}

/*
 * Shows a small fixed-size list window in which the user picks one string; the answer is the
 * global index found by looking the picked text up in the plan context. SetListe fills the list
 * and trims its height to whole rows. PlaceAt stores a wanted top-left corner and applies it at
 * once, and showEvent applies it again once the frame size is known. ChooseFromList runs these
 * steps in order (place, title, fill) and then executes the window modally.
 */
#include "frmRaumfrei.h"

#include "Guards.h"
#include "Wpdb.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

TRAUMFREI::TRAUMFREI(const TPlanContext& aContext, QWidget* Owner) : QDialog(Owner), FContext(aContext) {
    setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(228, 184);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // The window keeps its size; the buttons grow, side by side in the middle, so that
    // "Abbrechen" is shown whole beside its icon.
    const int w = std::max({BitBtn1->width(), BitBtn1->sizeHint().width(), BitBtn2->sizeHint().width()});
    // The buttons are centred as a pair: in a window 228 wide, buttons 90 wide with a gap of 8
    // give left = (228 - 180 - 8) / 2 = 20, and the second button starts at 118.
    const int gap = 8, left = (width() - 2 * w - gap) / 2;
    BitBtn1->setGeometry(left, BitBtn1->y(), w, BitBtn1->height());
    BitBtn2->setGeometry(left + w + gap, BitBtn2->y(), w, BitBtn2->height());
    // Only one entry can be picked, matching Kuerzel, which reads just the first selected item.
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setUniformItemSizes(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { RunAction([this] { ListBox1DblClick(); }); });
}

QStringList TRAUMFREI::Liste() const {
    QStringList l;
    for (int r = 0; r < ListBox1->count(); ++r) l << ListBox1->item(r)->text();
    return l;
}

void TRAUMFREI::SetListe(const QStringList& Value) {
    ListBox1->clear();
    ListBox1->addItems(Value);
    fitWholeItems();
}

void TRAUMFREI::fitWholeItems() {
    const int frame = 2 * ListBox1->frameWidth();
    // The row height comes from the first row; an empty list gives 0, and the box keeps its design
    // height.
    const int row = ListBox1->count() > 0 ? ListBox1->sizeHintForRow(0) : 0;
    const int designHeight = 147;
    // With a design height of 147, a frame of 4 and 16-pixel rows, (147 - 4) / 16 = 8 rows fit, so
    // the height becomes 8 * 16 + 4 = 132.
    const int rows = row > 0 ? (designHeight - frame) / row : 0;
    ListBox1->setFixedHeight(rows > 0 ? rows * row + frame : designHeight);
}

int TRAUMFREI::Kuerzel() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (selected.isEmpty()) return -1;
    const QString entry = selected.first()->text();
    // The kind is derived from the text itself, so entries of different kinds can share the list;
    // err gives -1.
    const TKueart kind = KueArtOfName(FContext, entry);
    return kind == err ? -1 : FindKuerzel(FContext, kind, entry);
}

void TRAUMFREI::ListBox1DblClick() { accept(); }

void TRAUMFREI::PlaceAt(int x, int y) {
    FPlaced = true;
    FWanted = QPoint(x, y);
    applyPlace();
}

void TRAUMFREI::applyPlace() {
    const QScreen* s = QGuiApplication::screenAt(FWanted);
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return;
    // Uses the full screen geometry, not the available geometry.
    const int screenBottom = s->geometry().y() + s->geometry().height();
    // The largest top not below the wanted one at which the window stays on the screen.
    move(FWanted.x(), std::min(FWanted.y(), screenBottom - frameGeometry().height()));
}

void TRAUMFREI::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Placement runs after the base showEvent so that frameGeometry already includes the window
    // frame.
    if (FPlaced) applyPlace();
}

int ChooseFromList(const TPlanContext& aContext, const QStringList& aList, int x, int y, const QString& aTitle) {
    TRAUMFREI frm(aContext);
    frm.PlaceAt(x, y);
    frm.setWindowTitle(aTitle);
    frm.SetListe(aList);
    return frm.exec() == QDialog::Accepted ? frm.Kuerzel() : -1;
}

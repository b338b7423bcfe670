/*
 * Implements a drop-down whose items carry check boxes, backed by its own QStandardItemModel. A
 * check-state change on an item already in the model, whether from a click, the Space key or a
 * menu action, arrives as the model's itemChanged signal; that handler refreshes the tooltip and
 * painting and emits CheckedChanged. An event filter on the list's viewport turns a press and
 * release inside the open list into a toggle and swallows both events, so the popup stays open.
 * The painted label is always the joined checked texts instead of the current item.
 */
#include "CheckedComboBox.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TCheckedComboBox::TCheckedComboBox(QWidget* parent) : QComboBox(parent), FModel(new QStandardItemModel(this)) {
    setModel(FModel);
    setEditable(false);
    // Mouse events of the open list go to the viewport, not to the view itself, so the filter must
    // sit on the viewport.
    view()->viewport()->installEventFilter(this);
    // AddItem and ClearItems call checksChanged themselves: a new item gets its state before it
    // joins the model, and clearing resets the model. Neither sends itemChanged, so neither emits
    // CheckedChanged.
    connect(FModel, &QStandardItemModel::itemChanged, this, [this] {
        checksChanged();
        emit CheckedChanged();
    });
}

void TCheckedComboBox::checksChanged() {
    // The box shows as much of the list as fits; the tooltip shows all of it.
    setToolTip(Text());
    update();
}

void TCheckedComboBox::showPopup() {
    // The click that opens the list ends over it; only a press inside the open list may toggle.
    FPressInList = false;
    QComboBox::showPopup();
}

void TCheckedComboBox::AddItem(const QString& text, bool checked) {
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    FModel->appendRow(item);
    checksChanged();
}

void TCheckedComboBox::ClearItems() {
    FModel->clear();
    checksChanged();
}

// An index outside the rows gives a null item, so Checked returns false and SetChecked does
// nothing.
bool TCheckedComboBox::Checked(int index) const {
    const QStandardItem* item = FModel->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TCheckedComboBox::SetChecked(int index, bool checked) {
    if (QStandardItem* item = FModel->item(index)) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

QStringList TCheckedComboBox::CheckedItems() const {
    QStringList items;
    for (int i = 0; i < FModel->rowCount(); ++i)
        if (Checked(i)) items << FModel->item(i)->text();
    return items;
}

// Example: items A checked, B unchecked, C checked with the default Delimiter give "A,C"; with
// nothing checked the text is empty.
QString TCheckedComboBox::Text() const { return CheckedItems().join(Delimiter); }

void TCheckedComboBox::SelectAll() {
    for (int i = 0; i < FModel->rowCount(); ++i) SetChecked(i, true);
}

void TCheckedComboBox::DeselectAll() {
    for (int i = 0; i < FModel->rowCount(); ++i) SetChecked(i, false);
}

// Each row is set on its own, so every item whose state changes sends one itemChanged and one
// CheckedChanged.
void TCheckedComboBox::InvertAll() {
    for (int i = 0; i < FModel->rowCount(); ++i) SetChecked(i, !Checked(i));
}

QMenu* TCheckedComboBox::ContextMenu() {
    // Built on the first call only; the box is its parent, so it is deleted with the box.
    if (!FMenu) {
        FMenu = new QMenu(this);
        FMenu->addAction(QStringLiteral("&Alle auswählen"), this, &TCheckedComboBox::SelectAll);
        FMenu->addAction(QStringLiteral("Alle a&bwählen"), this, &TCheckedComboBox::DeselectAll);
        FMenu->addAction(QStringLiteral("Auswahl &umkehren"), this, &TCheckedComboBox::InvertAll);
    }
    return FMenu;
}

void TCheckedComboBox::paintEvent(QPaintEvent*) {
    // The box shows the checked items, not the current item.
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = Text();
    // The current item's icon would not match a label made of several items.
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void TCheckedComboBox::contextMenuEvent(QContextMenuEvent* event) {
    ContextMenu()->exec(event->globalPos());
    event->accept();
}

bool TCheckedComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport()) {
        // The toggled row is the one under the cursor at release time; a release outside any row
        // toggles nothing but still clears the press flag.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* me = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view()->indexAt(me->position().toPoint());
            // A release without its press in the list belongs to the click that opened it.
            if (FPressInList && index.isValid()) SetChecked(index.row(), !Checked(index.row()));
            FPressInList = false;
            return true;  // keep the list open
        }
        // A double click counts as a press, so a fast second click toggles again instead of being
        // lost. Swallowing the press keeps the view from handling it; setting the current index
        // keeps the keyboard position on the clicked row.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const auto* me = static_cast<QMouseEvent*>(event);
            FPressInList = true;
            view()->setCurrentIndex(view()->indexAt(me->position().toPoint()));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TCheckedComboBox::keyPressEvent(QKeyEvent* event) {
    // Space toggles the current item while the list is closed as well.
    if (event->key() == Qt::Key_Space && currentIndex() >= 0) {
        SetChecked(currentIndex(), !Checked(currentIndex()));
        return;
    }
    QComboBox::keyPressEvent(event);
}

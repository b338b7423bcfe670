/*
 * Connects the grid's Qt item view to the grid's own drawing and in-place editor. Painting and
 * size hints go back to the grid, createEditor builds the grid's editor and registers it, and the
 * data hooks move text between that editor and the cell, both inside RunAction. With a cell model,
 * setModelData writes only changed text that passes OnValidateEntry. Its event filter then steps
 * aside, so the editor alone decides when an entry ends.
 */
#include "DataGridDelegate.h"

#include "DataGridkv.h"
#include "Guards.h"

TkvGridDelegate::TkvGridDelegate(TkvDataGrid* grid) : QAbstractItemDelegate(grid), FGrid(grid) {}

void TkvGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Besides the cell rectangle, the grid's painter gets only the selected flag from the style
    // option.
    FGrid->PaintCell(painter, option.rect, index.column(), index.row(), option.state & QStyle::State_Selected);
}

QSize TkvGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Every cell reports the same hint, the grid's default column width and row height, whatever
    // its content.
    return {FGrid->DefaultColWidth(), FGrid->DefaultRowHeight()};
}

QWidget* TkvGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    // The grid may make its own editor type, and registering lets it know which editor is open.
    TDataGridInplaceEdit* e = FGrid->CreateEditor(parent);
    FGrid->RegisterEditor(e);
    return e;
}

void TkvGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    RunAction([&] { fill(editor, index); });
}

void TkvGridDelegate::fill(QWidget* editor, const QModelIndex& index) const {
    auto* e = static_cast<TDataGridInplaceEdit*>(editor);
    // An editor still placed on another cell is fully reloaded (style, mask, colours), not just
    // given new text.
    if (e->Col() != index.column() || e->Row() != index.row()) {
        e->UpdateContents(index.column(), index.row());
    } else {
        // The cell changed under the open editor (not by typing).
        const QString t = FGrid->Cells(index.column(), index.row());
        if (t != e->text()) e->setText(t);
    }
}

void TkvGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    auto* e = static_cast<TDataGridInplaceEdit*>(editor);
    RunAction([&] {
        // Unchanged text writes nothing, so closing an editor with no edit fires no OnSetEditText.
        if (FGrid->Cells(index.column(), index.row()) == e->text()) return;
        // Bound, an entry that was not asked for (a move made by code) enters only when it passes.
        if (FGrid->CellModel() && FGrid->OnValidateEntry &&
            !FGrid->OnValidateEntry(FGrid, index.column(), index.row(), e->text(), false))
            return;
        FGrid->SetEditText(index.column(), index.row(), e->text());
    });
}

void TkvGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    editor->setGeometry(option.rect);
}

bool TkvGridDelegate::eventFilter(QObject* object, QEvent* event) {
    // Returning false lets every event pass to the editor as it came.
    if (FGrid->CellModel()) return false;
    return QAbstractItemDelegate::eventFilter(object, event);
}

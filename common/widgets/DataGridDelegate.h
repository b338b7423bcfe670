#pragma once
// The grid's item delegate: the grid draws, the editor edits.
#include <QAbstractItemDelegate>

class TkvDataGrid;

class TkvGridDelegate : public QAbstractItemDelegate {
public:
    explicit TkvGridDelegate(TkvDataGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void fill(QWidget* editor, const QModelIndex& index) const;
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override;

private:
    TkvDataGrid* FGrid;
};

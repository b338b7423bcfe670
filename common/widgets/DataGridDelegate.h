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
    // Bound to a model, the editor alone ends an entry (check first, then one
    // write); Qt's own editor filter would commit and close it on Return or a
    // focus change behind the check's back.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    TkvDataGrid* FGrid;
};

#pragma once
// TkvDataGrid: the editable table control of the plug-ins. A string grid on
// QTableWidget (fixed rows and columns are ordinary cells drawn in the fixed
// colour; the object slot of a cell is its Qt::UserRole data) with typed column
// descriptions, an in-place editor with an ellipsis button or a drop-down pick
// list, display masks for numbers and dates, keyboard row operations and a
// tiled background picture.
#include "DataGridColumns.h"
#include "DataGridInplaceEdit.h"
#include "DataGridTypes.h"
#include "DropListbox.h"
#include "GridCanvas.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QTableWidget>
#include <functional>
#include <memory>

class TkvDataGrid : public QTableWidget {
    Q_OBJECT
    Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
    Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
    // The model the cells are bound to, or none; readable across library copies.
    Q_PROPERTY(QAbstractItemModel* CellModel READ CellModel)
public:
    explicit TkvDataGrid(QWidget* parent = nullptr);
    ~TkvDataGrid() override;

    // --- the string grid ---
    int ColCount() const { return columnCount(); }
    void SetColCount(int value);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int value);
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& value);
    QVariant Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, const QVariant& value);
    // Binds the cells to a table model that holds them: Cells and Objects read
    // its display and Qt::UserRole data, SetCells and SetObjects go through its
    // setData (which decides what a cell keeps), its flags decide which cells take
    // an entry, and the grid's size and picture follow its signals. Rows and
    // columns are then the model's to add, move and remove. nullptr unbinds.
    // Bound, an entry reaches the model once, when its editor closes and after
    // OnValidateEntry accepted it; what is typed stays in the editor until then.
    void SetCellModel(QAbstractItemModel* model);
    QAbstractItemModel* CellModel() const { return FCellModel; }
    // Width -1 hides a column.
    int ColWidths(int ACol) const;
    void SetColWidths(int ACol, int value);
    int RowHeights(int ARow) const;
    void SetRowHeights(int ARow, int value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int Col() const;
    void SetCol(int value);
    int Row() const;
    void SetRow(int value);
    void SetCurrentCell(int ACol, int ARow);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool value) { FDefaultDrawing = value; }
    QColor Color() const;
    void SetColor(const QColor& value);
    QColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(const QColor& value);
    bool EditorMode() const { return FEditor != nullptr; }
    void SetEditorMode(bool value);
    TDataGridInplaceEdit* InplaceEditor() const { return FEditor; }
    // Bound to a model: ends the open editor. Its text, when it differs from the
    // cell, is checked (OnValidateEntry, with its messages when aMessages) and
    // written to the model once; a refused text keeps the editor open with what
    // was typed, and the call returns false. True when no editor is left open.
    bool CommitEditor(bool aMessages = true);
    // Bound to a model: closes the open editor without writing; the cell keeps
    // the model's value (Escape).
    void RevertEditor();
    // Whether the open editor holds text that the model does not have yet.
    bool EditorPending() const;
    // The editor of a cell narrower than this reaches over its right neighbours
    // so that what is typed stays visible beside the button (0: the cell's width).
    int MinEditorWidth() const { return FMinEditorWidth; }
    void SetMinEditorWidth(int aWidth) { FMinEditorWidth = aWidth; }
    QRect CellRect(int ACol, int ARow) const;
    // Cell under a point of the viewport; -1 outside the cells.
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
    // The canvas of the cell being drawn (valid inside OnDrawCell).
    TGridCanvas& Canvas() { return FCanvas; }
    void InvalidateCell(int ACol, int ARow);

    // --- the data grid ---
    TDataGridColumns* Columns() const { return FColumns.get(); }
    void SetColumns(const TDataGridColumns& value) { FColumns->Assign(value); }
    TDataGridOptions DataGridOptions() const { return FDataGridOptions; }
    void SetDataGridOptions(TDataGridOptions value) { FDataGridOptions = value; }
    int RowCountMin() const { return FRowCountMin; }
    void SetRowCountMin(int value);
    const QPixmap& BGImage() const { return FBGImage; }
    void SetBGImage(const QPixmap& value);
    bool BGImageActive() const { return FBGImage.width() > 0 && FBGImage.height() > 0; }
    int SelectedIndex() const { return Col(); }
    void SetSelectedIndex(int value) { SetCol(value); }
    QString Version() const { return QStringLiteral("2.0"); }
    void SetVersion(const QString&) {}
    int LayoutLock() const { return FLayoutLock; }

    void AppendRow();
    void InsertRow(int ARow);
    void DeleteRow(int ARow);
    void ExchangeRows(int aRow1, int aRow2);
    void MoveColumn(int FromIndex, int ToIndex);
    void DrawMultiline(const QRect& ARect, const QString& S, TAlignment Align);
    QString GetIntCell(int aIntCol, int aRow) const;
    void SetIntCell(int aIntCol, int aRow, const QString& Value);
    int GetIntValue(int ACol, int ARow) const;
    void SetIntValue(int ACol, int ARow, int Value);
    double GetNumValue(int ACol, int ARow) const;
    void SetNumValue(int ACol, int ARow, double Value);

    // Events.
    TNotifyEvent BeforeInsert;
    TNotifyEvent BeforeDelete;
    TNotifyEvent OnEditButtonClick;
    TGetEditEvent OnGetEditMask;
    // The text the editor starts with; the handler may change it (edit start).
    TGetEditEvent OnGetEditText;
    // Whether one cell of an editable column may be changed; without a handler every cell may.
    std::function<bool(TkvDataGrid* Sender, int ACol, int ARow)> OnCanEditCell;
    TNotifyEvent OnUserChanged;
    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TSetEditEvent OnSetEditText;
    // Bound to a model: whether a typed text may enter a cell; a refusal tells
    // the user why when aMessages is set.
    std::function<bool(TkvDataGrid* Sender, int ACol, int ARow, const QString& aText, bool aMessages)> OnValidateEntry;
    // Bound to a model: the editor's text changed by typing or by a pick; the
    // handler may replace it (a cell that keeps its value answers at once).
    TGetEditEvent OnEditorTextChanged;
    TKeyPressEvent OnKeyPress;
    // Set Key to 0 to swallow the key.
    std::function<void(TkvDataGrid* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseDown;
    std::function<void(TkvDataGrid* Sender, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseMove;
    std::function<void(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseUp;
    TNotifyEvent OnDblClick;

    // Overridable behaviour of the string grid.
    virtual bool SelectCell(int ACol, int ARow);
    virtual QString GetEditMask(int ACol, int ARow);
    virtual QString GetEditText(int ACol, int ARow);
    bool CellEditable(int ACol, int ARow) const;
    virtual void SetEditText(int ACol, int ARow, const QString& Value);
    virtual bool CanEditAcceptKey(QChar) const { return true; }
    virtual bool CanEditModify() const;
    virtual void EditButtonClick();
    virtual void RowCountMinChanged() {}
    bool IsRowKey(int key, Qt::KeyboardModifiers mods) const;
    // The grid's key handling (row keys, then navigation); the editor hands keys here.
    void KeyDown(QKeyEvent* e);
    void KeyPress(QChar& Key);
    // Hides the editor, committing its text.
    void HideEditor();
    void ShowEditor();
    // Reloads the open editor from its cell.
    void InvalidateEditor();

protected:
    virtual void DrawCell(int ACol, int ARow, const QRect& ARect, TGridDrawState AState);
    virtual void CreateColumns();
    virtual TDataGridInplaceEdit* CreateEditor(QWidget* parent);
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    void SizeChanged();
    void WriteCellText(const QRect& ARect, int DX, int DY, const QString& Text, TAlignment Alignment);
    void DrawBGImage(QPainter& p, const QRect& rect, bool inverted);
    // Display text of a cell after the column's display mask.
    QString DisplayText(int ACol, int ARow, const QString& text) const;

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // Fixed rows and columns stay in place while the rest scrolls: they are
    // painted over the scrolled cells, and hit tests and cell rectangles know it.
    QModelIndex indexAt(const QPoint& p) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateEditorGeometries() override;
    // Typing never jumps to a matching cell: keys edit or do nothing.
    void keyboardSearch(const QString&) override {}
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TDataGridColumns;
    friend class TColumn;
    friend class TDataGridInplaceEdit;
    friend class TkvGridDelegate;
    void mousePressEventImpl(QMouseEvent* e);
    void mouseMoveEventImpl(QMouseEvent* e);
    void mouseReleaseEventImpl(QMouseEvent* e);
    void mouseDoubleClickEventImpl(QMouseEvent* e);
    void focusInEventImpl(QFocusEvent* e);
    void SetColCountGuarded(int value);
    void RemoveColumnGuarded(int index);
    void UpdateEditTriggers();
    void PaintCell(QPainter* painter, const QRect& rect, int ACol, int ARow, bool selected);
    void RegisterEditor(TDataGridInplaceEdit* editor) { FEditor = editor; }
    void UnregisterEditor(TDataGridInplaceEdit* editor);
    // Bound: the editor's text changed by the user; the owner may answer with another.
    void EditorTextChanged(TDataGridInplaceEdit* editor);
    // Bound: the editor's focus left it (to another widget, or the window lost it).
    void EditorFocusLeft(TDataGridInplaceEdit* editor, Qt::FocusReason reason);
    int ColSizingEdge(const QPoint& pos) const;
    int FixedWidth() const;   // of the fixed columns
    int FixedHeight() const;  // of the fixed rows
    int CellX(int ACol) const;
    int CellY(int ARow) const;
    int ColumnAtPos(int x) const;
    int RowAtPos(int y) const;
    void PaintFixedBands(QPainter& p);

    std::unique_ptr<TDataGridColumns> FColumns;
    TDataGridOptions FDataGridOptions = 0;
    int FRowCountMin = 0;
    QPixmap FBGImage;
    int FLayoutLock = 0;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 20;
    TGridOptions FOptions = 0;
    bool FDefaultDrawing = true;
    QColor FFixedColor;
    TGridCanvas FCanvas;
    QPointer<TDataGridInplaceEdit> FEditor;
    // Owner handlers running (OnValidateEntry, OnEditorTextChanged): the boxes they show move the focus.
    int FOwnerCalls = 0;
    struct TOwnerCall {
        explicit TOwnerCall(int& n) : N(n) { ++N; }
        ~TOwnerCall() { --N; }
        int& N;
    };
    QPointer<QAbstractItemModel> FCellModel;
    QList<QMetaObject::Connection> FCellModelConnections;
    QModelIndex cellIndex(int ACol, int ARow) const;
    void followCellModelSize();
    void cellModelChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    int FMinEditorWidth = 0;
    bool FDestroying = false;
    int FSizingCol = -1;  // column being resized by the mouse
    int FSizingStartX = 0;
    int FSizingStartWidth = 0;
};

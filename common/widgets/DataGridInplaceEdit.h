#pragma once
#include "DropListbox.h"

#include <QLineEdit>

class TkvDataGrid;

// The cell editor.
// What the in-place editor offers beside the text.
// Control characters a key press can carry that the in-place editor handles itself.
enum TControlChar : ushort { ccTab = 9, ccLineFeed = 10, ccReturn = 13, ccEscape = 27 };

enum class TEditStyle { Plain, Ellipsis, PickList };

class TDataGridInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDataGridInplaceEdit(TkvDataGrid* grid, QWidget* parent);

    TkvDataGrid* Grid() const { return FGrid; }
    TEditStyle EditStyle() const { return FEditStyle; }
    TDropListbox* ActiveList() const { return FActiveList; }
    TDropListbox* DropList() const { return FPickList; }
    bool ListVisible() const { return FListVisible; }
    int ButtonWidth() const { return FButtonWidth; }
    QString LastCommittedText() const { return FLastText; }
    int Col() const { return FCol; }
    int Row() const { return FRow; }

    // Fills the editor for cell (ACol, ARow): style, read-only, mask, text.
    void UpdateContents(int ACol, int ARow);
    virtual void UpdateCellValue();
    void DropDown();
    void CloseUp(bool Accept);
    QRect ButtonRect() const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void keyPressEventImpl(QKeyEvent* e);
    void focusOutEventImpl(QFocusEvent* e);
    void mousePressEventImpl(QMouseEvent* e);
    void mouseMoveEventImpl(QMouseEvent* e);
    void mouseReleaseEventImpl(QMouseEvent* e);
    void mouseDoubleClickEventImpl(QMouseEvent* e);
    void SetEditStyle(TEditStyle style);
    bool DoDropDownKeys(QKeyEvent* e);
    // Character handling; false when the character was cleared.
    bool KeyPress(QChar& key);
    void ListMouseUp(QMouseEvent* e);
    void SetCellText(const QString& text);
    // Bound to a model: the text reaches the cell once, when the editor closes.
    bool bound() const;
    bool eventFilter(QObject* watched, QEvent* e) override;
    friend class TkvDataGrid;

    TkvDataGrid* FGrid;
    int FCol = -1;
    int FRow = -1;
    int FButtonWidth;
    TEditStyle FEditStyle = TEditStyle::Plain;
    TDropListbox* FPickList = nullptr;
    TDropListbox* FActiveList = nullptr;
    bool FListVisible = false;
    bool FTracking = false;
    bool FPressed = false;
    QString FLastText;
};

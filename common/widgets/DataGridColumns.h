#pragma once
// The grid's typed column descriptions: a column, its title and the collection.
#include "DataGridTypes.h"

#include <QFont>
#include <QIODevice>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

// Header settings of one column.
class TColumnTitle {
public:
    explicit TColumnTitle(TColumn* column);
    virtual ~TColumnTitle() = default;

    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    QString Caption() const;
    virtual void SetCaption(const QString& value);
    QFont Font() const;
    void SetFont(const QFont& value);

    TAlignment DefaultAlignment() const { return taLeftJustify; }
    QString DefaultCaption() const { return {}; }
    QColor DefaultColor() const;
    QFont DefaultFont() const;
    // Copies only the values assigned in the source.
    virtual void Assign(const TColumnTitle& source);
    virtual void RestoreDefaults();

private:
    friend class TColumn;
    friend class TDataGridColumns;
    TColumn* FColumn;
    TAlignment FAlignment = taLeftJustify;
    QString FCaption;
    QFont FFont;
};

// One column's settings.
class TColumn {
public:
    explicit TColumn(TDataGridColumns* collection);
    virtual ~TColumn();
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    QString EditMask() const { return FEditMask; }  // QLineEdit input-mask syntax
    void SetEditMask(const QString& value);
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    bool LimitToList() const { return FLimitToList; }
    void SetLimitToList(bool value);
    TAlignment Alignment() const;
    virtual void SetAlignment(TAlignment value);
    TColumnButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TColumnButtonStyle value);
    TColumnFormat Format() const { return FFormat; }
    void SetFormat(TColumnFormat value);  // clears DisplayMask
    QColor Color() const;
    void SetColor(const QColor& value);
    unsigned DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(unsigned value);
    QFont Font() const;
    void SetFont(const QFont& value);
    // Text colour of the data cells (part of the font); invalid = the grid's text colour.
    QColor FontColor() const;
    void SetFontColor(const QColor& value);
    // Created on first use; HasPickList() asks without creating.
    QStringList& PickList();
    bool HasPickList() const { return FPickList != nullptr; }
    void SetPickList(const QStringList& value);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* value);
    bool ReadOnly() const;
    virtual void SetReadOnly(bool value);
    TColumnTitle* Title() const { return FTitle.get(); }
    QString DisplayMask() const { return FDisplayMask; }
    virtual void SetDisplayMask(const QString& value);
    int DropdownWidth() const { return FDropdownWidth; }
    void SetDropdownWidth(int value);

    TkvDataGrid* Grid() const;
    TDataGridColumns* Collection() const { return FCollection; }
    TColumnValues AssignedValues() const { return FAssignedValues; }
    int InternalCol() const { return FInternalCol; }
    int Index() const;

    TAlignment DefaultAlignment() const { return taLeftJustify; }
    QColor DefaultColor() const;
    QFont DefaultFont() const;
    bool DefaultReadOnly() const;
    int DefaultWidth() const;
    virtual void RestoreDefaults();
    virtual void Assign(const TColumn& source);

    // Streaming rules: which values a column stream carries.
    bool IsAlignmentStored() const;
    bool IsColorStored() const;
    bool IsReadOnlyStored() const;
    bool IsFontStored() const { return FAssignedValues & cvFont; }

protected:
    virtual TColumnTitle* CreateTitle() { return new TColumnTitle(this); }
    void Changed();

private:
    friend class TColumnTitle;
    friend class TDataGridColumns;
    TDataGridColumns* FCollection;
    QString FEditMask;
    int FMaxLength = 0;
    bool FLimitToList = false;
    TAlignment FAlignment = taLeftJustify;
    TColumnButtonStyle FButtonStyle = cbsAuto;
    TColumnFormat FFormat = cfString;
    QColor FColor;
    unsigned FDropDownRows = 7;
    QFont FFont;
    QColor FFontColor;
    std::unique_ptr<QStringList> FPickList;
    QPointer<QMenu> FPopupMenu;
    bool FReadOnly = false;
    std::unique_ptr<TColumnTitle> FTitle;
    QString FDisplayMask;
    int FDropdownWidth = 0;
    TColumnValues FAssignedValues = 0;
    int FInternalCol = 0;
    int FUpdateCount = 0;
};

// The grid's columns, owned by the grid. Without a grid it is a free-standing
// collection (used to carry columns through a stream).
class TDataGridColumns {
public:
    explicit TDataGridColumns(TkvDataGrid* grid);
    ~TDataGridColumns();
    TDataGridColumns(const TDataGridColumns&) = delete;
    TDataGridColumns& operator=(const TDataGridColumns&) = delete;

    TColumn* Add();
    int Count() const { return int(FItems.size()); }
    TColumn* GetColumn(int index) const;
    TColumn* operator[](int index) const { return GetColumn(index); }
    void SetColumn(int index, const TColumn& value) { GetColumn(index)->Assign(value); }
    // Current index of the column created as aIntCol; -1 if none.
    int GetColIndex(int aIntCol) const;
    void RestoreDefaults();
    // Replaces the columns by copies of the source's columns.
    void Assign(const TDataGridColumns& source);
    void Delete(int index);
    void Clear();
    void Move(int fromIndex, int toIndex);

    void LoadFromFile(const QString& Filename);
    void LoadFromStream(QIODevice& S);
    void SaveToFile(const QString& Filename) const;
    void SaveToStream(QIODevice& S) const;

    TkvDataGrid* Grid() const { return FGrid; }
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Change notification of one column (nullptr: all).
    void Update(TColumn* column);

private:
    friend class TColumn;
    TkvDataGrid* FGrid;
    std::vector<std::unique_ptr<TColumn>> FItems;
    int FUpdateCount = 0;
    bool FPendingUpdate = false;
};

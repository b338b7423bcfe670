/*
 * Declares the plain types the grid classes share: enums for alignment, button style and cell
 * format, bit-flag sets for column values, grid row options and string-grid options, a cell draw
 * state, and the std::function signatures of the grid's events. Each flag set is a plain unsigned,
 * so values combine with | and are tested with &.
 */
#pragma once
// The data grid's shared enums, option sets and event signatures.
#include <QColor>
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class TkvDataGrid;
class TColumn;
class TDataGridColumns;
class TDataGridInplaceEdit;
class TDropListbox;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// cbsAuto lets the editor choose: a pick list when the column has entries and is writable,
// otherwise no button.
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
// An unbound editor parses cfNumber and cfDate cells when it commits, then rewrites or rejects
// them; cfString text stays as typed.
enum TColumnFormat { cfString, cfNumber, cfDate };

enum TColumnValue : unsigned {
    cvColor = 1u << 0, cvWidth = 1u << 1, cvFont = 1u << 2, cvAlignment = 1u << 3, cvReadOnly = 1u << 4,
    cvTitleColor = 1u << 5, cvTitleCaption = 1u << 6, cvTitleAlignment = 1u << 7, cvTitleFont = 1u << 8,
};
using TColumnValues = unsigned;

enum TDataGridOption : unsigned { dgoAppendRow = 1u << 0, dgoInsertRow = 1u << 1, dgoDeleteRow = 1u << 2 };
using TDataGridOptions = unsigned;

// The string grid's options.
enum TGridOption : unsigned {
    // The grid starts with goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing
    // and goEditing.
    goFixedVertLine = 1u << 0, goFixedHorzLine = 1u << 1, goVertLine = 1u << 2, goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4, goDrawFocusSelected = 1u << 5, goRowSizing = 1u << 6, goColSizing = 1u << 7,
    goRowMoving = 1u << 8, goColMoving = 1u << 9, goEditing = 1u << 10, goTabs = 1u << 11,
    goRowSelect = 1u << 12, goAlwaysShowEditor = 1u << 13, goThumbTracking = 1u << 14,
};
using TGridOptions = unsigned;

// The three flags are independent, and all false describes a plain cell.
struct TGridDrawState {
    bool Selected = false;
    bool Focused = false;
    bool Fixed = false;
};

using TNotifyEvent = std::function<void(QObject* Sender)>;
using TGetEditEvent = std::function<void(QObject* Sender, int ACol, int ARow, QString& Value)>;
using TDrawCellEvent = std::function<void(TkvDataGrid* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TkvDataGrid* Sender, int ACol, int ARow, bool& CanSelect)>;
using TSetEditEvent = std::function<void(TkvDataGrid* Sender, int ACol, int ARow, const QString& Value)>;
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;
using TColorEvent = std::function<QColor(int Index, int HeaderPos)>;

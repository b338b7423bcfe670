#pragma once
// One element of a band: a label, a data field, a line, a frame, a check box,
// a running count, a system value or a sub-report. Positions and sizes are
// millimetres from the top left corner of the band (of the column, inside a
// sub-report).
#include <QColor>
#include <QString>
#include <Qt>
#include <vector>

enum class TReportElementKind { Label, DBText, Line, Shape, CheckBox, Count, SystemVar, SubReport };

struct TReportFont {
    QString Family = QStringLiteral("Arial");  // Arial prints in the report font (ReportFonts.h)
    double Size = 10;  // points
    bool Bold = false;
    bool Italic = false;
    QColor Color = Qt::black;
    bool operator==(const TReportFont&) const = default;
};

class TReportElement {
public:
    TReportElementKind Kind = TReportElementKind::Label;
    QString Name;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    // Label: the text. Data field, count, check box: pipeline (empty: the
    // pipeline of the band) and field.
    QString Text;
    QString DataPipeline;
    QString DataField;
    TReportFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // The text wraps inside the width and the element (and a dynamic band) grows.
    bool WordWrap = false;
    // A one-line text too wide for the element is printed in a smaller font,
    // down to half its size, before it loses characters at its end.
    bool ShrinkToFit = false;
    // A rule the report knows by name; when it holds for the printed text the
    // text takes HighlightColor instead of the font colour.
    QString HighlightRule;
    QColor HighlightColor = Qt::red;
    // Lines run from (Left, Top) to (Left + Width, Top + Height); frames are
    // the rectangle. Pen width in millimetres.
    double LineWidth = 0.2;
    // Check box: checked when it has no field, else when the field reads as true;
    // the texts are the box's value as text.
    bool Checked = true;
    QString BooleanTrue = QStringLiteral("True");
    QString BooleanFalse = QStringLiteral("False");
    // System value: "PrintDateTime", "PrintDate", "PrintTime", "PageNumber",
    // "PageCount" and "PageOfPages" ("Seite 2 von 3").
    QString Variable;
    // Sub-report: the records of DataPipeline side by side in columns of
    // ColumnWidth, at most ColumnCount in a line, each RowHeight high and
    // drawn with Children (positions inside the column).
    int ColumnCount = 1;
    double ColumnWidth = 0;
    double RowHeight = 0;
    std::vector<TReportElement> Children;

    bool operator==(const TReportElement&) const = default;
    bool IsText() const {
        return Kind == TReportElementKind::Label || Kind == TReportElementKind::DBText ||
               Kind == TReportElementKind::Count || Kind == TReportElementKind::SystemVar;
    }
};

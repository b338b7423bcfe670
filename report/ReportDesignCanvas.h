#pragma once
// The page of the report designer: the four bands one below the other with
// their names and heights, millimetre rulers along the top and the left, and
// the elements as they lie in their bands. Elements are selected with the
// mouse, moved by dragging or with the arrow keys, resized by dragging their
// lower right corner or with Shift and the arrow keys; Delete removes one.
#include "ReportLayout.h"

#include <QWidget>

class TReportDesignCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPixelsPerMm = 2.5;
    static constexpr int kRuler = 22;       // pixels of the rulers
    static constexpr int kBandCaption = 16;  // pixels of a band's name strip
    static constexpr double kStep = 0.5;     // millimetres per arrow key

    explicit TReportDesignCanvas(TReportLayout& aLayout, QWidget* aParent = nullptr);

    // The bands in page order: title, header, detail, footer.
    static QString BandName(int aBand);
    TReportBand& Band(int aBand);
    int SelectedBand() const { return FBand; }
    int SelectedElement() const { return FElement; }
    TReportElement* Selected();
    void Select(int aBand, int aElement);
    // Where a band's area starts and an element lies, in canvas pixels.
    int BandTop(int aBand) const;
    QRect ElementRect(int aBand, int aElement) const;
    // Moves or resizes the selected element, kept inside its band.
    void MoveSelected(double dxMm, double dyMm);
    void ResizeSelected(double dwMm, double dhMm);
    void DeleteSelected();
    void LayoutChanged();

signals:
    void SelectionChanged();
    void Modified();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    double px(double mm) const { return mm * kPixelsPerMm; }
    void clampSelected();
    TReportLayout& FLayout;
    int FBand = 2;
    int FElement = -1;
    enum class TDrag { None, Move, Resize } FDrag = TDrag::None;
    QPoint FDragStart;
    QRectF FStartRect;
};

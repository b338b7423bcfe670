#pragma once
// Text in a rectangle: font, colour, alignment, wrapped or on one line.
#include "DrawCommand.h"
#include "ReportElement.h"

class TDrawText : public TDrawCommand {
public:
    QString ClassName() const override { return QStringLiteral("TDrawText"); }
    std::unique_ptr<TDrawCommand> Clone() const override { return std::make_unique<TDrawText>(*this); }
    QString Text;
    TReportFont Font;
    QColor Color = Qt::black;
    Qt::Alignment Alignment = Qt::AlignLeft;
    bool WordWrap = false;
    bool ShrinkToFit = false;
};

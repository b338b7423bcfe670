#pragma once
// The frame of the rectangle, filled when Fill is a valid colour.
#include "DrawCommand.h"

#include <QColor>

class TDrawShape : public TDrawCommand {
public:
    QString ClassName() const override { return QStringLiteral("TDrawShape"); }
    std::unique_ptr<TDrawCommand> Clone() const override { return std::make_unique<TDrawShape>(*this); }
    double PenWidth = 0.2;  // millimetres
    QColor Color = Qt::black;
    QColor Fill;  // invalid: not filled
};

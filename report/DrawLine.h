#pragma once
// A line from the rectangle's top left to its bottom right corner.
#include "DrawCommand.h"

#include <QColor>

class TDrawLine : public TDrawCommand {
public:
    QString ClassName() const override { return QStringLiteral("TDrawLine"); }
    std::unique_ptr<TDrawCommand> Clone() const override { return std::make_unique<TDrawLine>(*this); }
    double PenWidth = 0.2;  // millimetres
    QColor Color = Qt::black;
};

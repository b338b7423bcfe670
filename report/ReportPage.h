#pragma once
// One laid-out page: its size and its draw commands in drawing order.
#include "DrawCommand.h"

#include <QSizeF>
#include <vector>

class TReportPage {
public:
    QSizeF Size;  // millimetres, as printed
    std::vector<std::unique_ptr<TDrawCommand>> Commands;
};

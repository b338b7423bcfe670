#pragma once
// One thing to draw on a page, in millimetres from the page's top left corner.
// A layout produces pages of these; the renderers (preview, printer, PDF) draw them.
#include <QRectF>
#include <QString>
#include <memory>

class TDrawCommand {
public:
    virtual ~TDrawCommand() = default;
    virtual QString ClassName() const = 0;
    virtual std::unique_ptr<TDrawCommand> Clone() const = 0;
    QRectF Rect;
};

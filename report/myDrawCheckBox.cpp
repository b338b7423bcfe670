/*
 * Copies settings into a check-box draw command and turns it into an Arial 10 text command sized
 * to its BooleanText. It also registers a factory that makes a default check box under the class
 * name.
 */
#include "myDrawCheckBox.h"

#include "DrawCommandRegistry.h"
#include "ReportUnits.h"

#include <cmath>

void TmyDrawCheckBox::Assign(const TDrawCommand& aSource) {
    Rect = aSource.Rect;
    // A source that is neither a text command nor a check box gives only its Rect.
    if (const auto* text = dynamic_cast<const TDrawText*>(&aSource)) {
        Text = text->Text;
        Font = text->Font;
        Color = text->Color;
        Alignment = text->Alignment;
        WordWrap = text->WordWrap;
        ShrinkToFit = text->ShrinkToFit;
    }
    if (const auto* box = dynamic_cast<const TmyDrawCheckBox*>(&aSource)) {
        Checked = box->Checked;
        BooleanText = box->BooleanText;
    }
}

std::unique_ptr<TDrawText> TmyDrawCheckBox::AsTextCommand() const {
    auto text = std::make_unique<TDrawText>(static_cast<const TDrawText&>(*this));
    text->Font = TReportFont{};
    text->Font.Family = QStringLiteral("Arial");
    text->Font.Size = 10;
    text->Text = BooleanText;
    // The width is truncated to thousandths of a millimetre, not rounded. For example, 12.3456 mm
    // gives 12345.6, then 12345, then 12.345.
    const double width = std::trunc(ReportUnits::TextWidthMm(BooleanText, text->Font) * 1000) / 1000;
    text->Rect.setWidth(width);
    return text;
}

void RegisterMyDrawCheckBox(TDrawCommandRegistry& aRegistry) {
    aRegistry.Register(TmyDrawCheckBox::StaticClassName(), [] { return std::make_unique<TmyDrawCheckBox>(); });
}

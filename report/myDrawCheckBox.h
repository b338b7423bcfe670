#pragma once
// The check-box draw command: a text draw command that also knows whether the
// box is checked and its value as text. Devices that cannot draw check boxes
// get a plain text draw command in its place (AsTextCommand). A library that
// prints check boxes registers the command with its draw-command registry
// (RegisterMyDrawCheckBox).
#include "DrawText.h"

class TDrawCommandRegistry;

class TmyDrawCheckBox : public TDrawText {
public:
    static QString StaticClassName() { return QStringLiteral("TmyDrawCheckBox"); }
    QString ClassName() const override { return StaticClassName(); }
    std::unique_ptr<TDrawCommand> Clone() const override { return std::make_unique<TmyDrawCheckBox>(*this); }

    bool Checked = true;
    QString BooleanText = QStringLiteral("True");

    // Takes over the settings of another draw command; from another check box
    // also Checked and BooleanText.
    void Assign(const TDrawCommand& aSource);
    // The text draw command with the same settings, Arial 10, the text
    // BooleanText and as wide as that text in that font (millimetres, cut to
    // whole thousandths).
    std::unique_ptr<TDrawText> AsTextCommand() const;
};

void RegisterMyDrawCheckBox(TDrawCommandRegistry& aRegistry);

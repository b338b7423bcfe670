/*
 * Keeps help texts in a table keyed by help context. PlanHelpText searches it linearly and returns
 * the first match or an empty string. ShowPlanHelp shows that text in an information box, or a
 * note naming the context when there is none.
 */
#include "PlanHelp.h"

#include "Dialogs.h"

namespace {
struct THelpTopic {
    int context;
    const char* text;
};
constexpr THelpTopic kTopics[] = {
    {10000,
     "Kürzel auswählen\n\n"
     "Die Liste zeigt alle Kürzel der gewählten Art in alphabetischer Reihenfolge, spaltenweise von "
     "oben nach unten. Wählen Sie ein Kürzel aus und bestätigen Sie mit „Ok“ oder mit einem "
     "Doppelklick auf das Kürzel. „Abbruch“ schließt die Auswahl, ohne einen Plan zu zeigen."},
};
}  // namespace

QString PlanHelpText(int aContext) {
    for (const THelpTopic& t : kTopics)
        if (t.context == aContext) return QString::fromUtf8(t.text);
    return {};
}

void ShowPlanHelp(int aContext) {
    const QString text = PlanHelpText(aContext);
    Dialogs::instance().MessageDlg(
        text.isEmpty() ? QStringLiteral("Zum Hilfethema %1 gibt es keinen Hilfetext.").arg(aContext) : text,
        TMsgDlgType::mtInformation, mbOK, QStringLiteral("Hilfe"));
}

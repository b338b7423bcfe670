/*
 * Stands in for the dialog service in tests: each call records what the dialog would show in
 * shown, then takes the next scripted answer from the answers queue. Constructing the fake
 * installs it as the current service, and destroying it puts back the one that was installed
 * before, so fakes must be destroyed in reverse order of creation. Tests queue answers before the
 * code under test opens its dialogs.
 */
#include "FakeDialogs.h"

#include <stdexcept>

// The previous service is saved before setInstance so the destructor can restore it.
FakeDialogs::FakeDialogs() : FPrevious(Dialogs::installed()) { setInstance(this); }
FakeDialogs::~FakeDialogs() { setInstance(FPrevious); }

QStringList FakeDialogs::texts() const {
    QStringList out;
    for (const Shown& s : shown) out << s.text;
    return out;
}

FakeDialogs::Answer FakeDialogs::next(const QString& kind) {
    // Each caller appends to shown before calling next, so shown.last() always exists here.
    if (answers.isEmpty())
        throw std::logic_error(("FakeDialogs: no answer queued for " + kind + ": " + shown.last().text).toStdString());
    return answers.dequeue();
}

int FakeDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString& caption, TDlgPosition pos) {
    shown.append({QStringLiteral("message"), msg, caption.isEmpty() ? DefaultCaption(type) : caption, type,
                  buttons, pos});
    // No buttons counts as a plain OK box; -1 means the box has more than one button.
    const int single = SingleButtonResult(buttons == 0 ? mbOK : buttons);
    // A queued answer is used only if it is an int, so a cancel or text queued for a later dialog
    // stays in the queue.
    if (single != -1 && (answers.isEmpty() || !std::holds_alternative<int>(answers.head()))) return single;
    const Answer a = next(QStringLiteral("message"));
    if (const int* r = std::get_if<int>(&a)) return *r;
    // A queued cancel or other non-int answer becomes mrCancel when a Cancel button is offered,
    // else mrNo.
    return buttons & mbCancel ? mrCancel : mrNo;
}

bool FakeDialogs::SelectDirectory(const QString& caption, QString& dir) {
    shown.append({QStringLiteral("directory"), dir, caption});
    const Answer a = next(QStringLiteral("directory"));
    if (const QString* s = std::get_if<QString>(&a)) {
        dir = *s;
        return true;
    }
    return false;
}

QString FakeDialogs::GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) {
    shown.append({QStringLiteral("open"), dir, caption});
    const Answer a = next(QStringLiteral("open"));
    // Any non-text answer, such as a cancel, gives an empty name.
    const QString* s = std::get_if<QString>(&a);
    return s ? *s : QString();
}

QString FakeDialogs::GetSaveFileName(const QString& caption, const QString& dir, const QString& filter) {
    shown.append({QStringLiteral("save"), dir, caption});
    const Answer a = next(QStringLiteral("save"));
    const QString* s = std::get_if<QString>(&a);
    return s ? *s : QString();
}

bool FakeDialogs::ChooseColor(QColor& color) {
    shown.append({QStringLiteral("color"), color.name(), {}});
    const Answer a = next(QStringLiteral("color"));
    if (const QColor* c = std::get_if<QColor>(&a)) {
        color = *c;
        return true;
    }
    return false;
}

bool FakeDialogs::ChooseFont(QFont& font) {
    shown.append({QStringLiteral("font"), font.family(), {}});
    const Answer a = next(QStringLiteral("font"));
    if (const QFont* f = std::get_if<QFont>(&a)) {
        font = *f;
        return true;
    }
    return false;
}

bool FakeDialogs::PrintDialog(const QString& caption, TPrintChoice& choice) {
    shown.append({QStringLiteral("print"), choice.Ranges.join(QLatin1Char('\n')), caption});
    const Answer a = next(QStringLiteral("print"));
    const TPrintChoice* c = std::get_if<TPrintChoice>(&a);
    if (!c) return false;
    // Only Range and Target are copied from the answer. With three ranges offered, range 3 throws.
    if (c->Range < 0 || c->Range >= choice.Ranges.size()) throw std::logic_error("FakeDialogs: print range outside the ranges offered");
    choice.Range = c->Range;
    choice.Target = c->Target;
    return true;
}

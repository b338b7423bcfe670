#pragma once
// The scripted dialog service of the tests. It lives apart from the product:
// no shipped library contains it.
#include "Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <variant>

// Records every dialog shown and answers from a queue. A message box with a
// single button answers itself; any other dialog without a queued answer is a
// test fault and throws std::logic_error.
class FakeDialogs : public Dialogs {
public:
    struct Shown {
        QString kind;  // "message", "directory", "open", "save", "color", "font", "print"
        QString text;
        QString caption;
        TMsgDlgType type = TMsgDlgType::mtCustom;
        TMsgDlgButtons buttons = 0;
        TDlgPosition pos = TDlgPosition::Default;
    };
    using Answer = std::variant<int, QString, QColor, QFont, std::monostate, TPrintChoice>;  // monostate = cancel

    FakeDialogs();   // installs itself
    ~FakeDialogs() override;  // uninstalls itself

    QList<Shown> shown;
    QQueue<Answer> answers;

    void answer(int modalResult) { answers.enqueue(modalResult); }
    void answerText(const QString& s) { answers.enqueue(s); }
    void answerCancel() { answers.enqueue(std::monostate{}); }
    // The print dialog's answer: the range chosen (counting from 0) and where it goes.
    void answerPrint(int range, TPrintTarget target) { answers.enqueue(TPrintChoice{{}, range, target}); }
    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

    int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption = {}, TDlgPosition pos = TDlgPosition::Default) override;
    bool SelectDirectory(const QString& caption, QString& dir) override;
    QString GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString GetSaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    bool ChooseColor(QColor& color) override;
    bool ChooseFont(QFont& font) override;
    // Records the ranges offered, one per line, as the text.
    bool PrintDialog(const QString& caption, TPrintChoice& choice) override;

private:
    Answer next(const QString& kind);
    Dialogs* FPrevious = nullptr;
};

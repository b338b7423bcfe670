/*
 * Implements the absence-hour calculator: the digit and sign buttons type into the field, "="
 * replaces a valid sum by its result, and OK accepts only a sum from 0 to the set maximum and
 * stores it as Value. Evaluate checks and sums a text without touching the dialog.
 */
#include "frmFehlstunden.h"

#include "Dialogs.h"

#include <QPushButton>
#include <QRegularExpression>

TfrmFehlstunden::TfrmFehlstunden(QWidget* Owner) : QDialog(Owner) {
    setupUi(this);
    // Each key button inserts its own caption, so none of them needs a handler of its own.
    for (QPushButton* b : {btn0, btn1, btn2, btn3, btn4, btn5, btn6, btn7, btn8, btn9, btnPlus, btnMinus})
        connect(b, &QPushButton::clicked, this, [this, b] { key(b->text()); });
    connect(btnClear, &QPushButton::clicked, edtWert, &QLineEdit::clear);
    connect(btnGleich, &QPushButton::clicked, this, [this] {
        // An invalid text stays in the field unchanged.
        if (const auto v = Evaluate(edtWert->text())) edtWert->setText(QString::number(*v));
    });
    connect(buttonBox, &QDialogButtonBox::accepted, this, &TfrmFehlstunden::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edtWert->setFocus();
}

void TfrmFehlstunden::SetValue(int aValue) {
    FValue = aValue;
    edtWert->setText(QString::number(aValue));
    edtWert->selectAll();
}

int TfrmFehlstunden::Value() const { return FValue; }

void TfrmFehlstunden::key(const QString& aText) {
    // An operator adds to the value shown; a digit replaces a selected value.
    if (aText == QStringLiteral("+") || aText == QStringLiteral("-")) edtWert->end(false);
    edtWert->insert(aText);
    edtWert->setFocus();
}

std::optional<qint64> TfrmFehlstunden::Evaluate(const QString& aText) {
    // The whole text must be one sum, so "12+" or "4x" fail here before any term is added; each
    // number has at most nine digits.
    static const QRegularExpression sum(QStringLiteral("^\\s*[+-]?\\s*\\d{1,9}(\\s*[+-]\\s*\\d{1,9})*\\s*$"));
    static const QRegularExpression term(QStringLiteral("([+-]?)\\s*(\\d{1,9})"));
    if (!sum.match(aText).hasMatch()) return std::nullopt;
    qint64 total = 0;
    auto it = term.globalMatch(aText);
    // Each term carries its sign: "12+4-2" gives 12, +4 and -2, a total of 14.
    while (it.hasNext()) {
        const auto m = it.next();
        const qint64 n = m.captured(2).toLongLong();
        total += m.captured(1) == QStringLiteral("-") ? -n : n;
    }
    return total;
}

void TfrmFehlstunden::accept() {
    const auto v = Evaluate(edtWert->text());
    // On failure FValue keeps its last accepted value and the dialog stays open.
    if (!v || *v < 0 || *v > FMaximum) {
        Dialogs::instance().ShowMessage(
            QStringLiteral("Bitte eine Zahl von 0 bis %1 eingeben oder Zahlen mit + und - verbinden (z.B. 12+4).").arg(FMaximum));
        edtWert->setFocus();
        edtWert->selectAll();
        return;
    }
    FValue = int(*v);
    QDialog::accept();
}

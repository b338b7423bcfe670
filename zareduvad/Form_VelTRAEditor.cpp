#include "Form_VelTRAEditor.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Guards.h"
#include "KvUtils.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QTextCursor>

TFrm_VeltraEditor::TFrm_VeltraEditor(QWidget* Owner) : QDialog(Owner) {
    setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    addAction(actSelectAll);
    connect(actSelectAll, &QAction::triggered, this, [this] { Editor->selectAll(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunAction([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Editor->installEventFilter(this);
}

void TFrm_VeltraEditor::SetFontSize(int aSize) {
    QFont f = Editor->font();
    f.setPointSize(aSize);
    Editor->setFont(f);
}

void TFrm_VeltraEditor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    FFloskeln.Clear();
    if (!FloskelDatei.isEmpty() && QFileInfo::exists(FloskelDatei)) {
        try {
            FFloskeln.LoadFromFile(FloskelDatei);
        } catch (const Exception& ex) {
            ErrorDlg(QStringLiteral("Die Floskeldatei kann nicht gelesen werden.\n") + ex.Message());
        }
    }
    for (const QString& entry : std::as_const(FloskelTabelle)) FFloskeln.Add(entry);
    if (!Text.isEmpty()) Editor->setPlainText(RtfToText(Text));
    Editor->setFocus();
}

void TFrm_VeltraEditor::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) Editor->setFocus();
}

bool TFrm_VeltraEditor::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Editor && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) RunAction([this] { ExpandFloskel(); });
    }
    return QDialog::eventFilter(watched, e);
}

void TFrm_VeltraEditor::setEditorText(const QString& aText) {
    // Through the cursor, so the change can be undone like typing.
    QTextCursor c(Editor->document());
    c.select(QTextCursor::Document);
    c.insertText(aText);
}

void TFrm_VeltraEditor::ExpandFloskel() {
    QTextCursor cursor = Editor->textCursor();
    const int caret = cursor.position();
    if (caret == 0) return;
    const QString text = Editor->toPlainText();
    // The key runs from the nearest "#" before the caret up to the caret.
    qsizetype start = caret - 1;
    while (start > 0 && text.at(start) != QLatin1Char('#')) --start;
    if (text.at(start) != QLatin1Char('#')) return;
    const QString key = text.mid(start, caret - start);
    const QString value = FFloskeln.Values(key);
    if (value.isEmpty()) {
        // The text and the caret stay as they are; Enter acts as usual.
        ErrorDlg(QStringLiteral("Floskel %1 nicht gefunden").arg(key));
        return;
    }
    QString expanded = text;
    expanded.replace(expanded.indexOf(key), key.size(), value);
    if (AutoErsetzen) expanded = ReplacePlaceholdersIn(expanded, SchuelerName, SchuelerVorName, SchuelerGeschlecht);
    setEditorText(expanded);
    cursor = Editor->textCursor();
    cursor.movePosition(QTextCursor::End);
    Editor->setTextCursor(cursor);
}

void TFrm_VeltraEditor::ReplacePlaceholders() {
    const QString text = Editor->toPlainText();
    const QString replaced = ReplacePlaceholdersIn(text, SchuelerName, SchuelerVorName, SchuelerGeschlecht);
    if (replaced != text) setEditorText(replaced);
}

void TFrm_VeltraEditor::btnOkClick() {
    if (AutoErsetzen) ReplacePlaceholders();
    Text = RemarkAsOnOk(Editor->toPlainText(), SchuelerName, SchuelerVorName, SchuelerGeschlecht, false);
    accept();
}

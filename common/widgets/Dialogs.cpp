/*
 * Shows message boxes and the directory, file, colour, font and print-choice dialogs through
 * Dialogs::instance(). That returns an installed replacement if one is set, otherwise a static
 * QtDialogs built on the standard Qt dialogs. The kButtons table maps each button flag to its
 * result, German text and role. Its order also fixes the order in which buttons are added and
 * which one becomes the default. The free helpers AskSaveFileName, ConfirmDlg and ErrorDlg go
 * through instance(), so an installed replacement also handles them.
 */
#include "Dialogs.h"

#include "Guards.h"
#include "SafeFile.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace {
// Not owned. setInstance(nullptr) goes back to the Qt dialogs.
Dialogs* gInstalled = nullptr;

struct ButtonDef {
    TMsgDlgBtn btn;
    TModalResult result;
    const char* text;
    QMessageBox::ButtonRole role;
};

// MessageDlg adds the buttons in this order, and the first one present becomes the default. Help
// has no result of its own.
const ButtonDef kButtons[] = {
    {mbYes, mrYes, "&Ja", QMessageBox::YesRole},
    {mbNo, mrNo, "&Nein", QMessageBox::NoRole},
    {mbOK, mrOk, "OK", QMessageBox::AcceptRole},
    {mbCancel, mrCancel, "Abbrechen", QMessageBox::RejectRole},
    {mbAbort, mrAbort, "&Abbrechen", QMessageBox::RejectRole},
    {mbRetry, mrRetry, "&Wiederholen", QMessageBox::AcceptRole},
    {mbIgnore, mrIgnore, "&Ignorieren", QMessageBox::AcceptRole},
    {mbAll, mrAll, "A&lle", QMessageBox::YesRole},
    {mbNoToAll, mrNoToAll, "N&ein für alle", QMessageBox::NoRole},
    {mbYesToAll, mrYesToAll, "Ja für &alle", QMessageBox::YesRole},
    {mbHelp, mrNone, "&Hilfe", QMessageBox::HelpRole},
};

}  // namespace

// Gives the result of the single table flag set in buttons, or -1 when none or more than one is
// set. Example: mbOK gives mrOk, while mbOK|mbCancel gives -1. Flags not in the table are ignored.
int Dialogs::SingleButtonResult(TMsgDlgButtons buttons) {
    int found = -1;
    for (const auto& b : kButtons)
        if (buttons & b.btn) {
            if (found != -1) return -1;
            found = b.result;
        }
    return found;
}

Dialogs::~Dialogs() = default;

Dialogs& Dialogs::instance() {
    // The static QtDialogs is built on the first call, even when a replacement is installed.
    static QtDialogs qt;
    return gInstalled ? *gInstalled : qt;
}

void Dialogs::setInstance(Dialogs* dialogs) { gInstalled = dialogs; }

Dialogs* Dialogs::installed() { return gInstalled; }

QString Dialogs::DefaultCaption(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Warnung");
    case TMsgDlgType::mtError: return QStringLiteral("Fehler");
    case TMsgDlgType::mtInformation: return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Bestätigen");
    case TMsgDlgType::mtCustom: break;
    }
    // A custom type falls back to the application name, or to a fixed name when that is empty.
    const QString app = QCoreApplication::applicationName();
    return app.isEmpty() ? QStringLiteral("Veltra") : app;
}

int QtDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                          const QString& caption, TDlgPosition pos) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption.isEmpty() ? DefaultCaption(type) : caption);
    box.setText(msg);
    switch (type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    // No buttons means a plain OK box.
    if (buttons == 0) buttons = mbOK;
    QList<QPair<QAbstractButton*, int>> map;
    for (const auto& b : kButtons) {
        if (!(buttons & b.btn)) continue;
        QPushButton* pb = box.addButton(QString::fromUtf8(b.text), b.role);
        map.append({pb, b.result});
        if (!box.defaultButton()) box.setDefaultButton(pb);
        // Cancel comes after No in the table, so Cancel is the escape button when both are
        // present. A box with only OK escapes with OK.
        if (b.btn == mbCancel || b.btn == mbNo || (buttons == mbOK)) box.setEscapeButton(pb);
    }
    if (pos == TDlgPosition::ScreenCenter) {
        // adjustSize runs first so that the centring uses the box's real size.
        box.adjustSize();
        if (QScreen* s = QGuiApplication::primaryScreen())
            box.move(s->availableGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
    for (const auto& [btn, result] : map)
        if (box.clickedButton() == btn) return result;
    // If no mapped button was clicked, the result is Cancel if offered, else No, else mrNone.
    return buttons & mbCancel ? mrCancel : (buttons & mbNo ? mrNo : mrNone);
}

// dir is both the start folder and the result. A cancelled dialog leaves it unchanged and returns
// false.
bool QtDialogs::SelectDirectory(const QString& caption, QString& dir) {
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
    if (chosen.isEmpty()) return false;
    dir = chosen;
    return true;
}

QString QtDialogs::GetOpenFileName(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString QtDialogs::GetSaveFileName(const QString& caption, const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter);
}

bool QtDialogs::ChooseColor(QColor& color) {
    // A cancelled colour dialog gives an invalid colour, so color keeps its value.
    const QColor c = QColorDialog::getColor(color, QApplication::activeWindow());
    if (!c.isValid()) return false;
    color = c;
    return true;
}

bool QtDialogs::ChooseFont(QFont& font) {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, QApplication::activeWindow());
    if (ok) font = f;
    return ok;
}

// Offers one radio button per range, with the one at choice.Range checked. Three accept buttons
// each write their target into choice before the dialog closes. Cancel leaves choice unchanged.
bool QtDialogs::PrintDialog(const QString& caption, TPrintChoice& choice) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(QStringLiteral("Umfang"), &dialog);
    auto* boxLayout = new QVBoxLayout(box);
    QButtonGroup ranges;
    for (int i = 0; i < choice.Ranges.size(); ++i) {
        auto* b = new QRadioButton(choice.Ranges[i], box);
        b->setChecked(i == choice.Range);
        ranges.addButton(b, i);
        boxLayout->addWidget(b);
    }
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(&dialog);
    struct Target { const char* text; TPrintTarget target; };
    for (const Target& t : {Target{"&Vorschau…", TPrintTarget::Preview}, Target{"&Drucken…", TPrintTarget::Printer},
                            Target{"Als &PDF speichern…", TPrintTarget::Pdf}}) {
        QPushButton* b = buttons->addButton(QString::fromUtf8(t.text), QDialogButtonBox::AcceptRole);
        const TPrintTarget target = t.target;
        // choice is captured by reference. This holds because exec() runs the dialog within this
        // call.
        QObject::connect(b, &QPushButton::clicked, &dialog, [&choice, target] { choice.Target = target; });
        if (target == TPrintTarget::Preview) b->setDefault(true);
    }
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    // With no radio button checked, the range becomes 0.
    choice.Range = std::max(0, ranges.checkedId());
    return true;
}

QString AskSaveFileName(const QString& aCaption, const QString& aProposal, const QString& aFilter, const QString& aSuffix) {
    Dialogs& d = Dialogs::instance();
    QString name = d.GetSaveFileName(aCaption, aProposal, aFilter);
    // A suffix is added only when the chosen name has none. Example: "report" and "csv" give
    // "report.csv".
    if (name.isEmpty() || aSuffix.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    name += QLatin1Char('.') + aSuffix;
    // The save dialog saw only the name without the suffix, so replacing an existing file under
    // the new name is confirmed here. Any answer but Yes returns an empty string.
    if (SafeFile::entryExists(name) &&
        d.MessageDlg(QStringLiteral("Die Datei %1 besteht bereits.\nSoll sie ersetzt werden?").arg(QDir::toNativeSeparators(name)),
                     TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return {};
    return name;
}

bool ConfirmDlg(const QString& aMsg, TKvUtilsFlavor aFlavor) {
    // The Tavex flavor shows the box without the ArrowCursorGuard that the other flavors hold
    // while it is open.
    if (aFlavor == TKvUtilsFlavor::Tavex)
        return Dialogs::instance().MessageDlg(aMsg, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
    ArrowCursorGuard arrow;
    return Dialogs::instance().MessageDlg(aMsg, TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}

void ErrorDlg(const QString& aMsg, TKvUtilsFlavor aFlavor) {
    // Same split as ConfirmDlg: the ArrowCursorGuard is held only for flavors other than Tavex.
    if (aFlavor == TKvUtilsFlavor::Tavex) {
        Dialogs::instance().MessageDlg(aMsg, TMsgDlgType::mtError, mbOK);
        return;
    }
    ArrowCursorGuard arrow;
    Dialogs::instance().MessageDlg(aMsg, TMsgDlgType::mtError, mbOK);
}

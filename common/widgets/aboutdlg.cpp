/*
 * Sets up the about dialog: a fixed-size window with two pages, a large name drawn over its own
 * shadow, a read-only address field with a copy menu, and an event filter that turns a logo
 * double-click and left-button releases on link labels into actions. A double-click on the logo
 * saves the caption, shows the second page and starts the five-second timer. OkButtonClick undoes
 * that state and is shared by the timer, the back button and the OK button; only OK then accepts
 * the dialog.
 */
#include "aboutdlg.h"

#include "ui_aboutdlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

TAboutBox::TAboutBox(QWidget* aOwner) : QDialog(aOwner), FUi(std::make_unique<Ui::TAboutBox>()) {
    FUi->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // The size is fixed at 467x229 no matter what the form file holds.
    setFixedSize(467, 229);

    // The internal name in large type; the blue copy lies over the grey one,
    // 3 pixels to the left and 2 higher, so the grey one reads as its shadow.
    for (QLabel* l : {FUi->SInternalname, FUi->SInternalNameTop}) {
        QFont f = l->font();
        f.setPixelSize(32);
        l->setFont(f);
        // Both labels are see-through, so the grey copy stays visible around the blue one.
        l->setAttribute(Qt::WA_TranslucentBackground);
    }
    // raise() puts the blue copy on top, whatever order the form file gives.
    FUi->SInternalNameTop->raise();

    QPalette memo = FUi->Adresse->palette();
    // The text field's base colour is set to the window colour, so the address blends into the
    // dialog.
    memo.setColor(QPalette::Base, palette().color(QPalette::Window));
    FUi->Adresse->setPalette(memo);
    FUi->Adresse->document()->setDocumentMargin(0);
    // The viewport, not the text field, gets the mouse hover, so it needs the tooltip for it to
    // appear.
    FUi->Adresse->viewport()->setToolTip(FUi->Adresse->toolTip());

    PopupMenu1 = new QMenu(this);
    mnuCopyAddress = PopupMenu1->addAction(QStringLiteral("Adresse in die Zwischenablage kopieren"));
    connect(mnuCopyAddress, &QAction::triggered, this, &TAboutBox::CopyAddress);
    // pos is relative to the address field; mapToGlobal turns it into the screen point popup()
    // expects.
    connect(FUi->Adresse, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(FUi->Adresse->mapToGlobal(pos)); });

    Timer1.setInterval(5000);
    // A timeout only goes back to the first page; the dialog stays open.
    connect(&Timer1, &QTimer::timeout, this, &TAboutBox::OkButtonClick);
    connect(FUi->OkButton, &QPushButton::clicked, this, [this] {
        OkButtonClick();
        accept();
    });
    connect(FUi->btnBack, &QPushButton::clicked, this, &TAboutBox::OkButtonClick);

    // The casts give the initializer list one element type.
    for (QWidget* w : {static_cast<QWidget*>(FUi->ProgramIcon), static_cast<QWidget*>(FUi->sWebadresse),
                       static_cast<QWidget*>(FUi->sEmail), static_cast<QWidget*>(FUi->sProgrammerEmail)})
        w->installEventFilter(this);

    FUi->PageControl1->setCurrentWidget(FUi->TabSheet1);
    // Centres the dialog on its screen's available area; rect().center() is the offset from the
    // top-left corner.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::SetProgramIcon(const QPixmap& aPicture) {
    // FLogo keeps the unscaled picture.
    FLogo = aPicture;
    const QSize area = FUi->ProgramIcon->size();
    // Scaled to the label's current size keeping proportions, e.g. 200x100 into 64x64 gives 64x32.
    // A null picture clears the label.
    FUi->ProgramIcon->setPixmap(aPicture.isNull() ? QPixmap()
                                                  : aPicture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TAboutBox::SetSecretIcon(const QPixmap& aPicture) { FUi->SecretIcon->setPixmap(aPicture); }

void TAboutBox::SetInternalName(const QString& aName) {
    FUi->SInternalname->setText(aName);
    FUi->SInternalNameTop->setText(aName);
}

void TAboutBox::SetProgrammer(const QString& aName, const QString& aEmail) {
    FUi->lblProgrammer->setText(aName);
    FUi->sProgrammerEmail->setText(aEmail);
}

void TAboutBox::ProgramIconDblClick() {
    // When FSecondPage is false, the double-click does nothing.
    if (!FSecondPage) return;
    FSavedCaption = windowTitle();
    FCaptionSaved = true;
    setWindowTitle(QStringLiteral("Ihr Ansprechpartner:"));
    FUi->PageControl1->setCurrentWidget(FUi->TabSheet2);
    // start() restarts the five-second countdown when the page is already showing.
    Timer1.start();
}

void TAboutBox::OkButtonClick() {
    // FCaptionSaved keeps the title unchanged when the second page was never shown.
    if (FCaptionSaved) setWindowTitle(FSavedCaption);
    FCaptionSaved = false;
    FUi->PageControl1->setCurrentWidget(FUi->TabSheet1);
    Timer1.stop();
}

void TAboutBox::CopyAddress() { QApplication::clipboard()->setText(FUi->Adresse->toPlainText()); }

void TAboutBox::OpenLink(const QString& aPrefix, const QString& aCaption) {
    if (aCaption.isEmpty()) return;
    // e.g. the prefix mailto: followed by the label's text.
    QDesktopServices::openUrl(QUrl(aPrefix + aCaption));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FUi->ProgramIcon && event->type() == QEvent::MouseButtonDblClick) {
        ProgramIconDblClick();
        // Returning true consumes the double-click.
        return true;
    }
    // Releases are acted on but not consumed, so the base class still sees them.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == FUi->sWebadresse) OpenLink(QStringLiteral("http://"), FUi->sWebadresse->text());
        else if (watched == FUi->sEmail) OpenLink(QStringLiteral("mailto:"), FUi->sEmail->text());
        else if (watched == FUi->sProgrammerEmail) OpenLink(QStringLiteral("mailto:"), FUi->sProgrammerEmail->text());
    }
    return QDialog::eventFilter(watched, event);
}

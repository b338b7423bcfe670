/*
 * Dialog for the EQ10 export. It creates a TEQ10Export owned by the window and keeps copies of its
 * connection and query pointers. It fills the section, grade-level and status lists from the
 * database. On the Export button it turns the current choices into a TEQ10Selection and passes
 * them to the exporter's WriteExportFile. A mouse press on that button sets the diagnostic flag
 * from the held modifiers before the click runs. The year and section are parsed again from the
 * combo box text each time they are asked for.
 */
#include "frmExportEQ10.h"

#include "Database.h"
#include "Dialogs.h"
#include "Guards.h"
#include "HostDirectory.h"
#include "KvUtils.h"
#include "SafeFile.h"
#include "VersionInfo.h"
#include "frmInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStyle>

namespace {
// The window belongs to the export library: its message boxes and update check
// run in that library's variant.
constexpr TKvUtilsFlavor kFlavor = TKvUtilsFlavor::Tavex;
}  // namespace

TfrmEQ10::TfrmEQ10(QWidget* Owner, const QString& aConnStr, const QString& aGroupDir, const QString& aPluginName,
                   int aSchulnr)
    : QDialog(Owner) {
    Q_UNUSED(aPluginName);
    // The form is laid out for Tahoma; where it is missing, a sans of similar
    // width keeps the captions inside their places.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    setupUi(this);
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The memo reads as part of the form.
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    Memo1->setPalette(pal);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->document()->setDocumentMargin(0);
    JvCaptionButton1->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    JvDirectoryEdit1->DialogTitle = QStringLiteral("Ausgabeverzeichnis");

    connect(btnOk, &QPushButton::clicked, this, &TfrmEQ10::btnOkClick);
    // The filter sees the press before clicked fires, so Debug reflects the modifiers held when
    // the button went down.
    btnOk->installEventFilter(this);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
    connect(JvCaptionButton1, &QToolButton::clicked, this, &TfrmEQ10::JvCaptionButton1Click);

    // Parented to the dialog, so it is deleted with it, and the pointers copied below stay usable
    // for the dialog's lifetime.
    FExport = new TEQ10Export(aConnStr, aSchulnr, this);
    conVeltra = FExport->conVeltra;
    qryEQ10 = FExport->qryEQ10;
    qryFaecher = FExport->qryFaecher;
    qryFoerderSP = FExport->qryFoerderSP;
    qrySprachenfolge = FExport->qrySprachenfolge;

    try {
        build(aGroupDir);
    } catch (...) {
        // The dialog still opens, filled as far as it got.
        Dialogs::instance().MessageDlg(QStringLiteral("Fehler beim Erzeugen des Hauptfensters: ") +
                                           ExceptionMessage(std::current_exception()),
                                       TMsgDlgType::mtError, mbOK, QString(), TDlgPosition::ScreenCenter);
    }
}

TfrmEQ10::~TfrmEQ10() = default;

void TfrmEQ10::build(const QString& aGroupDir) {
    // The connection string and school number are taken back from the exporter rather than from
    // the constructor's arguments.
    FConnStr = FExport->conVeltra->ConnectionString();
    FSchulnr = FExport->Schulnr();
    if (!aGroupDir.isEmpty()) {
        JvDirectoryEdit1->InitialDir = aGroupDir;
        JvDirectoryEdit1->SetText(aGroupDir);
    } else {
        // Without a group directory, the host's directory is offered, with a trailing slash.
        const QString hostDir = HostDirectory() + QLatin1Char('/');
        JvDirectoryEdit1->InitialDir = hostDir;
        JvDirectoryEdit1->SetText(hostDir);
    }
    FSchulform = ReadSchulform();
    FSections = FExport->ReadSections(FSchuljahr);
    const int sections = FSections;
    // Offers the current year and the four before it, newest first, each with sections 1 to
    // sections. Example: 2023 with 2 sections gives 2023/24.1, 2023/24.2, 2022/23.1, and so on
    // down to 2019/20.2, ten entries in all.
    for (int year = FSchuljahr; year >= FSchuljahr - 4; --year)
        for (int s = 1; s <= sections; ++s) ComboBox1->addItem(SchuljahrText(year, s));
    // Preselects the last section of the current year, and puts the same text into the edit field.
    ComboBox1->setCurrentIndex(ComboBox1->findText(SchuljahrText(FSchuljahr, sections)));
    ComboBox1->setEditText(SchuljahrText(FSchuljahr, sections));
    FillJahrgaenge();
    FillStatus();
}

// An unknown text gives kStatusUnknown, which CheckSelection refuses.
int TfrmEQ10::Status() const { return StatusCode(ComboBox3->currentText()); }

int TfrmEQ10::Schuljahr() const {
    int year = 0, section = 0;
    // Raises EConvertError for a typed text not in the list's form, for example 2023/24 without a
    // section.
    ParseSectionListText(ComboBox1->currentText(), FSections, year, section);
    return year;
}

int TfrmEQ10::Abschnitt() const {
    int year = 0, section = 0;
    ParseSectionListText(ComboBox1->currentText(), FSections, year, section);
    return section;
}

QStringList TfrmEQ10::Jahrgang() const { return JvCheckedComboBox1->CheckedItems(); }

QString TfrmEQ10::ReadSchulform() { return FExport->ReadSchulform(); }

void TfrmEQ10::ReadSchuljahr(int& aSchuljahr, int& aAnzahlAbschnitte, int& aAnzJGSJahr) {
    FExport->ReadSchuljahr(aSchuljahr, aAnzahlAbschnitte, aAnzJGSJahr);
}

int TfrmEQ10::ReadSchulNr() { return FExport->ReadSchulNr(); }

void TfrmEQ10::FillJahrgaenge() {
    // Only the preset level starts checked: 04 at Schulform 25, otherwise 10; the other levels are
    // offered unchecked.
    const QString preset = FSchulform == QStringLiteral("25") ? QStringLiteral("04") : QStringLiteral("10");
    for (const QString& level : FExport->ReadJahrgaenge()) JvCheckedComboBox1->AddItem(level, level == preset);
}

void TfrmEQ10::FillStatus() {
    ComboBox3->addItems(StatusTexts());
    ComboBox3->setCurrentIndex(0);
}

QString TfrmEQ10::FoerderKrz(const QVariant& aId) { return FExport->FoerderKrz(aId); }

void TfrmEQ10::showProgress(int aPosition, int aMaximum) {
    // A range of 0..0 would turn the bar into a busy indicator.
    const int maximum = std::max(aMaximum, 1);
    if (ProgressBar1->maximum() != maximum) ProgressBar1->setMaximum(maximum);
    ProgressBar1->setValue(aPosition);
    // Paint about a hundred times per run, without letting other input in.
    const int step = std::max(aMaximum / 100, 1);
    // Example: 2500 rows give a step of 25, so only every 25th row repaints; with fewer than 200
    // rows the step is 1 and every row repaints.
    if (aPosition == 0 || aPosition % step == 0) ProgressBar1->repaint();
}

TEQ10Selection TfrmEQ10::selection() const {
    TEQ10Selection sel;
    sel.Status = Status();
    sel.Schuljahr = Schuljahr();
    sel.Abschnitt = Abschnitt();
    sel.Jahrgang = Jahrgang();
    sel.Debug = Debug();
    // Schulform comes from the value read once when the dialog was built, not from a control.
    sel.Schulform = FSchulform;
    return sel;
}

void TfrmEQ10::WriteExportFile(const QString& aFileName) {
    const TEQ10Selection sel = selection();
    int count = 0;
    {
        // The guard's scope ends before the message box, so the wait cursor is gone while the
        // result is shown.
        HourglassGuard hourglass;
        count = FExport->WriteExportFile(aFileName, sel, [this](int pos, int max) { showProgress(pos, max); });
    }
    Dialogs::instance().MessageDlg(ExportResultText(count, aFileName), TMsgDlgType::mtInformation, mbOK, QString(),
                                   TDlgPosition::ScreenCenter);
}

void TfrmEQ10::btnOkClick() {
    RunAction([this] {
        const QString dir = JvDirectoryEdit1->Text();
        const QString dirError = OutputDirectoryError(dir);
        if (!dirError.isEmpty()) {
            ErrorDlg(dirError, kFlavor);
            return;
        }
        // Choices that cannot be exported are refused before the file is asked about.
        CheckSelection(selection());
        const QString fileName = ExportFileName(dir);
        // Declining the overwrite question returns focus to the directory field and writes
        // nothing.
        if (SafeFile::entryExists(fileName) && !ConfirmDlg(OverwriteQuestionText(fileName), kFlavor)) {
            JvDirectoryEdit1->setFocus();
            return;
        }
        WriteExportFile(fileName);
    });
}

void TfrmEQ10::btnOkMouseDown(Qt::KeyboardModifiers aModifiers) {
    // Debug is on only when both Ctrl and Alt are held at the press; any other press turns it off
    // again.
    SetDebug(aModifiers.testFlag(Qt::ControlModifier) && aModifiers.testFlag(Qt::AltModifier));
}

bool TfrmEQ10::eventFilter(QObject* watched, QEvent* event) {
    if (watched == btnOk && event->type() == QEvent::MouseButtonPress)
        btnOkMouseDown(static_cast<QMouseEvent*>(event)->modifiers());
    // The base result is returned, so the press still reaches the button and produces its click.
    return QDialog::eventFilter(watched, event);
}

void TfrmEQ10::JvCaptionButton1Click() {
    RunAction([] { ShowInfoDlg(ModuleFileName(), kFlavor); });
}

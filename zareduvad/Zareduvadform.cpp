/*
 * A modal window that shows one class's conference table from a TKonferenz (FKonf) and lets the
 * user edit, check, save, print and export it. The grid is bound to FKonf's model, and each entry
 * passes through FKonf->Rules() when its editor closes. Loads and saves go through FKonf's Loader
 * and Saver, and their progress and messages come back through callbacks set in the constructor.
 * The constructor wires the widgets and runs FormCreate, which fills the lists and settings. The
 * first showEvent runs FormShow, which loads the stored class, and done() is the single way out,
 * where unsaved values are offered for saving. FCurrentRow and FCurrentCol hold the highlighted
 * cross that painting, keys and clicks share. A column width of -1 means the column is hidden.
 */
#include "Zareduvadform.h"

#include "AboutDialog.h"
#include "Dialogs.h"
#include "Guards.h"
#include "GridUtils.h"
#include "KvUtils.h"
#include "Registry.h"
#include "RegistryPaths.h"
#include "WinColor.h"
#include "WindowPlacement.h"
#include "Form_VelTRAEditor.h"
#include "KonfReport.h"
#include "ReportDesigner.h"
#include "ReportPrinting.h"
#include "frmEinzelSchueler.h"
#include "frmFloskel.h"
#include "frmFaecherwahl.h"
#include "frmFehlstunden.h"
#include "frmKonfOptions.h"
#include "frmLoadInfo.h"
#include "frmStatistik.h"
#include "KonfOutput.h"
#include "KonfXlsx.h"
#include "SysUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QToolTip>

namespace {
// The heading label above the grid; SetKopfnotenSichtbar chooses between these two texts.
const QString kUeberschriftMitKopfnoten = QStringLiteral("FehlStd.      Kopfnoten            Leistungen");
const QString kUeberschriftOhneKopfnoten = QStringLiteral("FehlStd.      Leistungen");
// The window's place is kept under the settings' own key.
const QString kPlacementKey = RegistryPaths::ZareduvadDialogKey();

// Small tool-bar pictures of our own where the style offers none.
QIcon letterIcon(const QString& text, const QColor& color, bool bold) {
    // Each icon is drawn on a transparent 20×20 pixmap, so the tool bar's background shows
    // through.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("DejaVu Sans"), 10);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(color);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return QIcon(pm);
}
QIcon swatchIcon(const QColor& color) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(color);
    p.drawRect(3, 3, 13, 13);
    return QIcon(pm);
}
QIcon columnsIcon(bool hide) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // Three column frames, 6 px apart; with hide set, a red stroke crosses the middle one.
    for (int i = 0; i < 3; ++i) p.drawRect(2 + i * 6, 4, 5, 12);
    if (hide) {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(9, 3, 12, 17);
    }
    return QIcon(pm);
}
// The save button's picture with a red dot: the table holds unsaved values.
QIcon withChangeMark(const QIcon& icon) {
    // An icon with no pixmap yields a null picture, so a blank transparent one is used and the dot
    // alone is drawn.
    QPixmap pm = icon.pixmap(20, 20);
    if (pm.isNull()) pm = QPixmap(20, 20), pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::white);
    p.setBrush(QColor(0xd0, 0x20, 0x20));
    // For a 20 px picture the dot spans x 11 to 19 in the top-right corner.
    p.drawEllipse(QRectF(pm.width() - 9, 1, 8, 8));
    return QIcon(pm);
}
QIcon barsIcon() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    // Bars stand on y = 18. A height of 16 fills y 2 to 18, and the fourth bar is drawn red.
    const int heights[] = {6, 12, 16, 9};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 3 ? QColor(0xd0, 0x30, 0x30) : QColor(0x4a, 0x7e, 0xbb));
        p.drawRect(2 + i * 4, 18 - heights[i], 3, heights[i]);
    }
    return QIcon(pm);
}
}  // namespace

// Creates FKonf first, since the report, the grid model and all callbacks below refer to it.
// aPluginName is the one argument that is not kept.
TfrmZareduvad::TfrmZareduvad(QWidget* Owner, const QString& aDBConnStr, const QString& aInternConnStr,
                             const QString& aGroupDir, const QString& aPluginName, const QString& aRegPath, int aSchulnr,
                             const TDrawCommandRegistry& aDrawCommands)
    : QDialog(Owner, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      FKonf(std::make_unique<TKonferenz>(aDBConnStr, aInternConnStr, aGroupDir, aSchulnr, aRegPath)) {
    Q_UNUSED(aPluginName);  // accepted as the host passes it; nothing keeps it
    setupUi(this);
    setModal(true);

    QStyle* st = style();
    btnBeenden->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    btnDrucken->setIcon(QIcon(QStringLiteral(":/veltra/print.png")));
    btnFormular->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    btnZeichensatz->setIcon(letterIcon(QStringLiteral("A"), Qt::black, true));
    btnFarben->setIcon(swatchIcon(Qt::yellow));
    btnSpaltenbreite->setIcon(columnsIcon(false));
    btnKursspalten->setIcon(columnsIcon(true));
    btnKopfnoten->setIcon(letterIcon(QStringLiteral("K"), Qt::darkBlue, true));
    btnOptionen->setIcon(letterIcon(QStringLiteral("✓"), Qt::darkGreen, true));
    btnSpeichern->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    btnFloskeln->setIcon(letterIcon(QStringLiteral("#"), Qt::darkBlue, true));
    btnExcel->setIcon(letterIcon(QStringLiteral("X"), Qt::darkGreen, true));
    btnSchueler->setIcon(letterIcon(QStringLiteral("S"), Qt::darkBlue, true));
    btnFaecherwahl->setIcon(letterIcon(QStringLiteral("F"), Qt::darkBlue, true));
    btnInfo->setIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
    // The report asks for the class name through this lambda each time it needs it, so it always
    // gets what cbKlasse shows at that moment.
    FReport = std::make_unique<TKonfReport>(*FKonf, aDrawCommands, [this] { return cbKlasse->currentText(); });
    FReport->Report().PreviewParent = this;

    // Column 0 holds the pupils' names and row 0 holds the headings; both stay fixed while
    // scrolling.
    DataGrid1->SetFixedCols(1);
    DataGrid1->SetFixedRows(1);
    // Tab and Shift+Tab move between cells; Ctrl+Tab leaves the table.
    DataGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing | goTabs);
    DataGrid1->SetDefaultColWidth(130);
    DataGrid1->SetDefaultRowHeight(32);
    // The starting size only; SetCellModel and FillGrid size the grid for a loaded class.
    DataGrid1->SetColCount(11);
    DataGrid1->SetRowCount(2);
    DataGrid1->SetColWidths(0, 130);
    DataGrid1->setMouseTracking(true);
    // Grade and hour columns are narrow: typing shows beside the editor's button.
    DataGrid1->SetMinEditorWidth(QFontMetrics(DataGrid1->font()).horizontalAdvance(QStringLiteral("0000")) +
                                 style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    DataGrid1->OnDrawCell = [this](TkvDataGrid* g, int c, int r, const QRect& rect, TGridDrawState s) {
        DataGrid1DrawCell(g, c, r, rect, s);
    };
    DataGrid1->OnKeyDown = [this](TkvDataGrid* g, int& key, Qt::KeyboardModifiers m) { DataGrid1KeyDown(g, key, m); };
    DataGrid1->OnMouseDown = [this](TkvDataGrid* g, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        DataGrid1MouseDown(g, b, m, x, y);
    };
    DataGrid1->OnMouseMove = [this](TkvDataGrid* g, Qt::KeyboardModifiers m, int x, int y) {
        DataGrid1MouseMove(g, m, x, y);
    };
    DataGrid1->OnGetEditText = [this](QObject*, int c, int r, QString& v) { DataGrid1GetEditText(c, r, v); };
    // The grid shows the conference's table itself: entries go through its rules.
    DataGrid1->SetCellModel(&FKonf->Model());
    DataGrid1->OnSelectCell = [this](TkvDataGrid*, int c, int r, bool& can) { DataGrid1SelectCell(c, r, can); };
    // An entry enters the table once, when its editor closes, after the check.
    DataGrid1->OnValidateEntry = [this](TkvDataGrid*, int c, int r, const QString& text, bool messages) {
        return FKonf->Rules().CheckCellValue(text, c, r, messages);
    };
    DataGrid1->OnEditorTextChanged = [this](QObject*, int c, int r, QString& text) {
        // A completed subject's grade answers at the first key.
        QString stored;
        // IstAbgeschlossen also returns the stored value. Typing that same value changes nothing;
        // anything else is replaced by it after the notice.
        if (!FKonf->Rules().IstAbgeschlossen(c, r, &stored) || text == stored) return;
        if (FKonf->OnInfo) FKonf->OnInfo(QStringLiteral("Noten abgeschlossener Fächer können nicht verändert werden!"));
        text = stored;
    };
    // Title and save button tell whether the table holds unsaved values; asked
    // once per turn of the event loop, however many cells changed.
    auto modifiedMayHaveChanged = [this] {
        // The flag joins many dataChanged signals into one check. The zero-delay timer runs
        // showModified once the current events are done, and then clears the flag.
        if (FModifiedCheckQueued) return;
        FModifiedCheckQueued = true;
        QTimer::singleShot(0, this, [this] {
            FModifiedCheckQueued = false;
            showModified();
        });
    };
    // A reload signals modelReset rather than dataChanged, so both must be connected for the title
    // to follow a load.
    connect(&FKonf->Model(), &QAbstractItemModel::dataChanged, this, modifiedMayHaveChanged);
    connect(&FKonf->Model(), &QAbstractItemModel::modelReset, this, modifiedMayHaveChanged);
    DataGrid1->OnEditButtonClick = [this](QObject*) { DataGrid1EditButtonClick(); };
    connect(mnMahnung, &QAction::triggered, this, [this] { RunAction([this] { mnMahnungClick(); }); });
    connect(btnSpeichern, &QToolButton::clicked, this, [this] { RunAction([this] { btnSpeichernClick(); }); });
    connect(btnDrucken, &QToolButton::clicked, this, [this] { RunAction([this] { btnDruckenClick(); }); });
    connect(btnFormular, &QToolButton::clicked, this, [this] { RunAction([this] { btnFormularClick(); }); });
    connect(btnFloskeln, &QToolButton::clicked, this, [this] { RunAction([this] { btnFloskelnClick(); }); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { RunAction([this] { btnExcelClick(); }); });
    connect(btnSchueler, &QToolButton::clicked, this, [this] { RunAction([this] { ShowSchuelerWin(FCurrentRow); }); });
    // FMouseCol is set by the mouse-down that comes before a double-click, so only a double-click
    // on a name opens the pupil window.
    DataGrid1->OnDblClick = [this](QObject*) {
        if (FMouseCol == 0 && FCurrentRow >= 1) ShowSchuelerWin(FCurrentRow);
    };
    connect(btnOptionen, &QToolButton::clicked, this, [this] { RunAction([this] { EditOptions(); }); });
    connect(btnFaecherwahl, &QToolButton::clicked, this, [this] { RunAction([this] { btnFaecherwahlClick(); }); });

    btnStatistik->setIcon(barsIcon());
    connect(btnStatistik, &QToolButton::clicked, this, [this] { RunAction([this] { btnStatistikClick(); }); });

    // Closing goes through done(), which asks about unsaved values. The result is Accepted either
    // way.
    connect(btnBeenden, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnZeichensatz, &QToolButton::clicked, this, [this] { RunAction([this] { btnZeichensatzClick(); }); });
    connect(btnFarben, &QToolButton::clicked, this, [this] { RunAction([this] { btnFarbenClick(); }); });
    connect(btnSpaltenbreite, &QToolButton::clicked, this, [this] { RunAction([this] { btnSpaltenbreiteClick(); }); });
    connect(btnKursspalten, &QToolButton::clicked, this, [this] { RunAction([this] { btnKursspaltenClick(); }); });
    connect(btnKopfnoten, &QToolButton::toggled, this, [this](bool on) { RunAction([this, on] { SetKopfnotenSichtbar(on); }); });
    connect(btnInfo, &QToolButton::clicked, this, [this] { RunAction([this] { btnInfoClick(); }); });
    connect(btnPunkte, &QPushButton::clicked, this, [this] { RunAction([this] { SetPunkteStattNoten(true); }); });
    connect(btnNoten, &QPushButton::clicked, this, [this] { RunAction([this] { SetPunkteStattNoten(false); }); });
    connect(btnAusfuehren, &QPushButton::clicked, this, [this] { RunAction([this] { btnAusfuehrenClick(); }); });
    // Any change in either box allows a new load. FormShow and btnAusfuehrenClick switch the
    // button off again after loading.
    auto enableRun = [this] { btnAusfuehren->setEnabled(true); };
    connect(cbKlasse, &QComboBox::currentTextChanged, this, enableRun);
    connect(cbSchuljahr, &QComboBox::currentTextChanged, this, enableRun);
    // Enter in the class or year box loads as "Ausführen" does.
    cbKlasse->installEventFilter(this);
    cbSchuljahr->installEventFilter(this);
    // Ctrl+S saves exactly as the save button does, including committing a value being typed.
    auto* save = new QShortcut(QKeySequence::Save, this);
    connect(save, &QShortcut::activated, this, [this] { RunAction([this] { btnSpeichernClick(); }); });
    btnSpeichern->setToolTip(btnSpeichern->toolTip() + QStringLiteral(" (Strg+S)"));
    btnFloskeln->setToolTip(QStringLiteral("Floskeln bearbeiten"));
    btnPunkte->setToolTip(btnPunkte->toolTip());
    // Screen readers name every button of the tool bar by what it does.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->accessibleName().isEmpty()) b->setAccessibleName(b->toolTip().isEmpty() ? b->text() : b->toolTip());

    // A message during a load or save hides the progress window while it is shown.
    FKonf->OnMessage = [this](const QString& text) {
        // The progress window would cover the modal error box, so it is hidden for the message and
        // shown again afterwards.
        const bool progress = FLoadInfo && FLoadInfo->isVisible();
        if (progress) FLoadInfo->hide();
        ErrorDlg(text);
        if (progress) FLoadInfo->show();
    };
    FKonf->OnInfo = [](const QString& text) { Dialogs::instance().ShowMessage(text); };
    // Each progress run gets a new TLoadInfo, which replaces the old one. It shows only once the
    // dialog is visible, because FormCreate runs before the first show.
    FKonf->OnProgressStart = [this](int max, const QString& klasse, TKonfProgress kind) {
        FLoadInfo = std::make_unique<TLoadInfo>(this);
        FLoadInfo->SetKlasse(klasse, kind == TKonfProgress::Laden ? TDirection::dirIn : TDirection::dirOut);
        FLoadInfo->SetMax(max);
        if (isVisible()) FLoadInfo->show();
    };
    FKonf->OnProgressStep = [this] {
        if (FLoadInfo) FLoadInfo->StepIt();
    };
    // Resetting the pointer destroys the progress window, and the checks above then see it as
    // gone.
    FKonf->OnProgressEnd = [this] { FLoadInfo.reset(); };

    FormCreate();
    // Taken after FormCreate, so showModified always adds its dot to the plain save icon and never
    // to one already marked.
    FSaveIcon = btnSpeichern->icon();
}

// The pupil window was built on *FKonf and is freed before the members themselves are destroyed.
TfrmZareduvad::~TfrmZareduvad() { FSchuelerWin.reset(); }

// Rows outside the table, the heading row and rows whose column-0 tag is 0 are ignored. The first
// call creates the window. Later calls switch it to the new pupil, or do nothing when
// LeaveWithoutLoss says the current pupil's changes must stay.
void TfrmZareduvad::ShowSchuelerWin(int aRow) {
    if (aRow < 1 || aRow >= DataGrid1->RowCount() || FKonf->Table().Tag(0, aRow) == 0) return;
    const TKonferenz::TSchuelerInfo info = FKonf->Loader().GetSchuelerInfo(aRow);
    if (!FSchuelerWin) {
        FSchuelerWin = std::make_unique<TfrmSchueler>(*FKonf, info.AbschnittID, this);
        FSchuelerWin->SetSchuelerId(info.SchuelerID);
        FSchuelerWin->SetSchuelerName(info.Name);
        FSchuelerWin->SetNotenPickList(FKonf->Rules().Noten());
        // OK there asks for freeing, which happens after its click has returned.
        connect(FSchuelerWin.get(), &TfrmSchueler::CloseRequested, this, &TfrmZareduvad::CloseSchuelerWin, Qt::QueuedConnection);
        FSchuelerWin->show();
        return;
    }
    // Values changed there for the pupil shown so far are handed back or dropped first.
    const bool samePupil = FSchuelerWin->Daten().SchuelerId() == info.SchuelerID &&
                           FSchuelerWin->Daten().AbschnittId() == info.AbschnittID;
    if (!samePupil) {
        if (!FSchuelerWin->LeaveWithoutLoss()) return;
        FSchuelerWin->SetSchuelerId(info.SchuelerID);
        FSchuelerWin->SetSchuelerName(info.Name);
        FSchuelerWin->SetAbschnittId(info.AbschnittID);
    }
    FSchuelerWin->show();
    FSchuelerWin->raise();
    FSchuelerWin->activateWindow();
}

void TfrmZareduvad::btnStatistikClick() {
    // The statistics window is created once; later clicks refresh its figures instead of building
    // a new one.
    if (!FStatistikWin) {
        // It places itself: where it was last, else beside the table.
        FStatistikWin = std::make_unique<TfrmStatistik>(*FKonf, this);
    } else {
        FStatistikWin->Refresh();
    }
    FStatistikWin->show();
    FStatistikWin->raise();
    FStatistikWin->activateWindow();
}

void TfrmZareduvad::UpdateSchuelerWin(int aRow) {
    if (FSchuelerWin) ShowSchuelerWin(aRow);
}

void TfrmZareduvad::CloseSchuelerWin() { FSchuelerWin.reset(); }

// InitZareduvad must run before the boxes are filled, because it supplies the class and year
// lists. Signals stay blocked while filling, so filling does not enable Ausführen.
void TfrmZareduvad::FormCreate() {
    HourglassGuard wait;
    FKonf->InitZareduvad();
    {
        const QSignalBlocker b1(cbKlasse), b2(cbSchuljahr);
        cbKlasse->addItems(FKonf->Klassen());
        cbSchuljahr->addItems(FKonf->Schuljahre());
        cbSchuljahr->setCurrentText(SchoolYearText(FKonf->AktJahr(), FKonf->AktAbschnitt()));
    }
    // Settings are read after the boxes are filled, so the stored class can be selected in them.
    FKonf->LoadSettings();
    applyFontSettings();
    {
        const QSignalBlocker b(cbKlasse);
        cbKlasse->setCurrentText(FKonf->Klasse());
        // A stored class missing from the list is still shown, as edit text.
        if (cbKlasse->currentText() != FKonf->Klasse()) cbKlasse->setEditText(FKonf->Klasse());
    }
    btnFarben->setIcon(swatchIcon(clMarkierung()));
    // Problems with the template at start are only shown; the window opens anyway.
    FReport->LoadTemplateAtStart([](const QString& text) { ErrorDlg(text); });
    restorePlacement();
}

void TfrmZareduvad::btnFormularClick() {
    TReportDesigner designer(this, FReport->Report());
    // Saving stores the file as the user's template first, then writes it.
    designer.OnSave = [this](const QString& file) { FReport->SaveTemplate(file); };
    designer.exec();
}

void TfrmZareduvad::btnDruckenClick() {
    // A value being typed is part of the printout once it passes its check: the report reads the table.
    if (!commitEntry(true)) return;
    // If the value being typed is refused, nothing is printed.
    PrintReport(FReport->Prepare(QStringLiteral("dtScreen")));
}

void TfrmZareduvad::applyFontSettings() {
    const TKonfSettings& s = FKonf->Settings;
    DataGrid1->setFont(KonfGridFont(s, DataGrid1->font()));
    // FontColor is optional: without a stored colour, the grid keeps its palette's text colour.
    if (s.FontColor) {
        QPalette pal = DataGrid1->palette();
        pal.setColor(QPalette::Text, ColorFromTColor(*s.FontColor));
        DataGrid1->setPalette(pal);
    }
}

void TfrmZareduvad::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FShown makes FormShow, and with it the first class load, run on the first show only, not
    // each time the window is shown again.
    if (FShown) return;
    FShown = true;
    RunAction([this] { FormShow(); });
}

void TfrmZareduvad::FormShow() {
    ApplyViewOptions();
    // The class's own column widths come with the load; columns without one get the standard width.
    if (!FKonf->Klasse().isEmpty()) LoadKlasse(FKonf->Klasse(), FKonf->AktJahr(), FKonf->AktAbschnitt());
    btnAusfuehren->setEnabled(false);
}

void TfrmZareduvad::done(int r) {
    // Every way out (tool button, Escape, the close box) ends here once.
    if (isVisible()) {
        bool leave = true;
        RunAction([&] {
            // A refused value keeps the window open on its cell.
            leave = false;
            if (FSchuelerWin && !FSchuelerWin->LeaveWithoutLoss()) return;
            if (!commitEntry(true)) return;
            leave = askToSave();
        });
        if (!leave) return;
        // The pupil and statistics windows are closed before the settings are written, since both
        // are built on FKonf.
        CloseSchuelerWin();
        FStatistikWin.reset();
        RunAction([this] {
            SaveSettings();
            SaveKlassenSettings();
            storePlacement();
        });
    }
    QDialog::done(r);
}

QColor TfrmZareduvad::clMarkierung() const { return ColorFromTColor(FKonf->Settings.Markierungsfarbe); }

void TfrmZareduvad::SetclMarkierung(const QColor& aColor) {
    FKonf->Settings.Markierungsfarbe = TColorFromColor(aColor);
    btnFarben->setIcon(swatchIcon(aColor));
    DataGrid1->viewport()->update();
}

void TfrmZareduvad::SetPunkteStattNoten(bool aValue) {
    // Choosing the scale already shown does nothing. Otherwise a value being typed is checked
    // under the old scale before the switch.
    if (aValue == FKonf->PunkteStattNoten) return;
    if (!commitEntry(true)) return;
    FKonf->SetPunkteStattNoten(aValue);
    // The pick lists and the pupil window must follow the new scale; otherwise they would still
    // offer the old values.
    handOutGradeLists();
    if (FSchuelerWin) FSchuelerWin->ConvertDisplay(aValue);
}

void TfrmZareduvad::handOutGradeLists() {
    TDataGridColumns* cols = DataGrid1->Columns();
    // The loop stops at the last subject or the last existing column, whichever comes first.
    for (int i = 0; i < FKonf->Columns().Subjects() && TKonfColumns::Grade(i) < cols->Count(); ++i)
        cols->GetColumn(TKonfColumns::Grade(i))->SetPickList(FKonf->Rules().NotenFor(TKonfColumns::Grade(i)));
    gradeDropDownWidths();
    if (FSchuelerWin) FSchuelerWin->SetNotenPickList(FKonf->Rules().Noten());
}

bool TfrmZareduvad::commitEntry(bool aMessages) { return DataGrid1->CommitEditor(aMessages); }

// Uses the same "Modified" state for the title's " *", the red dot on the save icon and the
// description for screen readers.
void TfrmZareduvad::showModified() {
    const bool modified = FKonf->Modified();
    setWindowTitle(modified ? FKonf->Caption() + QStringLiteral(" *") : FKonf->Caption());
    btnSpeichern->setIcon(modified ? withChangeMark(FSaveIcon) : FSaveIcon);
    btnSpeichern->setAccessibleDescription(modified ? QStringLiteral("Die Tabelle enthält ungespeicherte Änderungen.")
                                                    : QStringLiteral("Keine ungespeicherten Änderungen."));
}

// Returns true when the caller may go on. That happens when nothing is modified, when the user
// answers No (changes dropped), or when Yes leads to a complete save. Cancel or the close box
// gives false.
bool TfrmZareduvad::askToSave() {
    if (!FKonf->Modified()) return true;
    const int answer = Dialogs::instance().MessageDlg(
        QStringLiteral("Klasse ") + FKonf->Klasse() + QStringLiteral(": Änderungen in die DB übernehmen?"),
        TMsgDlgType::mtConfirmation, mbYesNoCancel);
    if (answer == mrNo) return true;
    if (answer != mrYes) return false;  // "Abbrechen" or the close box: stay
    // What could not be saved stays in the table, and so does the window.
    return saveTable();
}

bool TfrmZareduvad::saveTable() {
    FLastSaveSummary.clear();
    // The hourglass lasts only for the save itself, so the cursor is normal again when the
    // messages below appear.
    const TKonfSaveResult saved = [this] {
        HourglassGuard wait;
        return FKonf->Saver().SaveLeistungsdaten();
    }();
    // The title is updated even when the save was incomplete, because part of it may have been
    // stored.
    showModified();
    if (saved.Complete()) {
        FLastSaveSummary = saved.Summary();
        // A complete save shows its summary for 4 s just below the save button instead of in a
        // dialog.
        QToolTip::showText(btnSpeichern->mapToGlobal(QPoint(0, btnSpeichern->height())), FLastSaveSummary, btnSpeichern,
                           QRect(), 4000);
        return true;
    }
    // One message for the whole save, never one per pupil.
    QString text = saved.Messages().join(QStringLiteral("\n\n"));
    const QString kept = QStringLiteral("Die nicht gespeicherten Werte stehen weiter in der Tabelle.");
    // Without conflicts, the error is shown. The note that the values are kept is added only when
    // there was no refusal text.
    if (saved.Konflikte.isEmpty()) {
        if (saved.Refusal.isEmpty()) text += QStringLiteral("\n\n") + kept;
        ErrorDlg(text);
        return false;
    }
    // With conflicts, the summary of what was saved leads the message, but only when something was
    // saved (Aenderungen > 0).
    if (saved.Aenderungen > 0) text.prepend(saved.Summary() + QStringLiteral("\n\n"));
    text += QStringLiteral("\n\n") + kept +
            QStringLiteral("\n\nKlasse %1 neu laden, um die Werte der Datenbank zu sehen? Ihre nicht gespeicherten Werte gehen "
                           "dabei verloren.")
                .arg(FKonf->Klasse());
    if (Dialogs::instance().MessageDlg(text, TMsgDlgType::mtWarning, mbYesNo) == mrYes) {
        // The user chose the database's values: nothing is left to ask about.
        reloadDiscarding();
    }
    // Even after a reload the result is false, so a close or class change that asked for the save
    // does not go on by itself.
    return false;
}

void TfrmZareduvad::reloadDiscarding() {
    HourglassGuard wait;
    // Loads the same class, year and section again. The grid is refilled only when the load
    // worked, and the title follows in either case.
    if (FKonf->LoadKlasse(FKonf->Klasse(), FKonf->Jahr(), FKonf->Abschnitt())) FillGrid();
    showModified();
}

void TfrmZareduvad::btnSpeichernClick() {
    if (!commitEntry(true)) return;
    saveTable();
}

void TfrmZareduvad::DataGrid1GetEditText(int c, int r, QString&) {
    // A remark opens its editor through the button: no warning sound for that.
    if (!FKonf->Rules().EditStart(c, r) && !FKonf->RemarkList(c)) QApplication::beep();
}

void TfrmZareduvad::DataGrid1SelectCell(int c, int r, bool& can) {
    // The grid committed the entry of the cell being left before asking.
    if (!commitEntry(true)) {
        can = false;
        return;
    }
    // Tab, Shift+Tab and moves made by the grid itself: the highlight follows.
    if (r >= 1) FCurrentRow = r;
    if (c >= 1) FCurrentCol = c;
    DataGrid1->viewport()->update();
}

void TfrmZareduvad::keyPressEvent(QKeyEvent* e) {
    // Only a plain Escape is swallowed; with modifiers the key goes on to QDialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Closing stays with the close button; with no editor open Escape changes nothing.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmZareduvad::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (watched == cbKlasse || watched == cbSchuljahr)) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Return or Enter in either box loads, and the key is used up here so QDialog does not
        // treat it as a default-button press.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            RunAction([this] { btnAusfuehrenClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmZareduvad::openCellMenu(const QPoint& aGlobal) {
    QMenu menu(this);
    menu.addAction(mnMahnung);
    // The menu's position is kept, so mnMahnungClick can later find the cell the menu was opened
    // on.
    FMenuPos = aGlobal;
    menu.exec(FMenuPos);
}

void TfrmZareduvad::btnFloskelnClick() {
    FKonf->LoadFloskeln();  // fresh marks: what was stored before is not written again
    if (EditFloskeln(FKonf->Floskeln())) FKonf->StoreFloskeln();
}

// Exports the loaded class. Nothing happens when the value being typed is refused, when the table
// has no rows, or when the dialog is cancelled.
void TfrmZareduvad::btnExcelClick() {
    if (!commitEntry(true)) return;  // a value being typed belongs in the file
    const TKonfTable& t = FKonf->Table();
    if (t.RowCount() == 0) return;
    // The proposed name joins the class and the school-year text, for example "Konferenz_5a_"
    // followed by the year text, cleaned by SafeFileName.
    const QString proposal =
        SafeFileName(QStringLiteral("Konferenz_%1_%2").arg(FKonf->Klasse(), SchoolYearText(FKonf->Jahr(), FKonf->Abschnitt())));
    QString file = Dialogs::instance().GetSaveFileName(QStringLiteral("Übersicht als Excel-Datei speichern"),
                                                       proposal + QStringLiteral(".xlsx"),
                                                       QStringLiteral("Excel-Arbeitsmappen (*.xlsx);;Alle Dateien (*)"));
    if (file.isEmpty()) return;
    // A name given without a suffix, such as "liste", becomes "liste.xlsx".
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xlsx");
    QVector<int> widths;
    // The file takes the widths on screen for every table column, hidden ones included.
    for (int c = 0; c < t.ColCount(); ++c) widths << DataGrid1->ColWidths(c);
    try {
        // The dialog asked before replacing a file; a folder or a database the conference reads is refused still.
        const QString refusal = OutputRefusal(file, FKonf->ConnectionStrings(), true);
        if (!refusal.isEmpty()) throw EInOutError(refusal);
        HourglassGuard wait;
        SaveKonfXlsx(*FKonf, file, DataGrid1->font(), widths);
    } catch (const EInOutError& e) {
        ErrorDlg(QStringLiteral("Die Übersicht der Klasse %1 konnte nicht als Excel-Datei gespeichert werden.\n").arg(FKonf->Klasse()) +
                 e.Message());
    }
}

// The button does one of two jobs. In a remark column it opens the remark editor for the row's
// pupil; in an hours column it opens the calculator.
void TfrmZareduvad::DataGrid1EditButtonClick() {
    const int c = DataGrid1->Col(), r = DataGrid1->Row();
    if (QVector<TKonfRemark>* list = FKonf->RemarkList(c)) {
        TdmKonf& d = FKonf->dm();
        // Table rows start at 1, so row r is list entry r - 1. The pupil is found by the ID kept
        // as the tag of column 0, and nothing opens when the query is closed or the ID is not
        // found.
        if (r < 1 || r > list->size() || !d.qrySchueler.Active() ||
            !d.qrySchueler.Locate(QStringLiteral("ID"), FKonf->Table().Tag(0, r)))
            return;
        TFrm_VeltraEditor editor(this);
        editor.SchuelerName = d.qrySchueler.FieldByName(QStringLiteral("Name")).AsString();
        editor.SchuelerVorName = d.qrySchueler.FieldByName(QStringLiteral("Vorname")).AsString();
        editor.SchuelerGeschlecht = d.qrySchueler.FieldByName(QStringLiteral("Geschlecht")).AsInteger();
        editor.Text = list->at(r - 1).Text;
        editor.FloskelDatei = QDir(FKonf->GroupDir()).filePath(QStringLiteral("floskeln.txt"));
        // The phrases are loaded again on each opening, so the editor offers the current table.
        FKonf->LoadFloskeln();
        editor.FloskelTabelle = FKonf->Floskeln().List();
        editor.AutoErsetzen = true;
        // Only a text taken with OK counts as changed: the save compares it with what was loaded.
        // A text refused (too long) comes back into the editor to be shortened.
        while (editor.exec() == QDialog::Accepted && !FKonf->Rules().SetRemark(c, r, editor.Text)) {
        }
        DataGrid1->InvalidateEditor();
        return;
    }
    if (!TKonfColumns::IsHours(c)) return;
    TfrmFehlstunden calc(this);
    calc.SetMaximum(TKonfEntryRules::MaxHours);
    // A blank or non-numeric cell starts the calculator at 0.
    calc.SetValue(StrToIntDef(DataGrid1->Cells(c, r).trimmed(), 0));
    calc.move(QCursor::pos());
    if (calc.exec() != QDialog::Accepted) return;
    // The calculator's result is an entry like a typed one: checked, then in the table.
    const QString value = QString::number(calc.Value());
    // A value the check refuses leaves the cell as it was.
    if (!FKonf->Rules().CheckCellValue(value, c, r, true)) return;
    DataGrid1->SetCells(c, r, value);
}

void TfrmZareduvad::mnMahnungClick() {
    // The stored global position is mapped into the viewport to find the cell under it, and that
    // cell is passed to ToggleMahnung.
    const QPoint at = DataGrid1->viewport()->mapFromGlobal(FMenuPos);
    int c = -1, r = -1;
    DataGrid1->MouseToCell(at.x(), at.y(), c, r);
    FKonf->Rules().ToggleMahnung(c, r);
}

// Returns false only when the user would not give up unsaved values. A load that fails still
// returns true, after the boxes and the title have been updated.
bool TfrmZareduvad::LoadKlasse(const QString& aKlasse, int aJahr, int aAbschnitt) {
    if (!askToSave()) {
        // The boxes name what is loaded, not what was asked for.
        showLoadedClass();
        return false;
    }
    HourglassGuard wait;
    // Only when the class changes are the old class's widths stored; reloading the same class
    // keeps them.
    if (aKlasse != FKonf->Klasse()) SaveKlassenSettings();  // widths of the class we leave
    const bool loaded = FKonf->LoadKlasse(aKlasse, aJahr, aAbschnitt);
    setWindowTitle(FKonf->Caption());
    lblKlassenlehrer->setText(FKonf->KlassenlehrerLabel());
    if (loaded) {
        FillGrid();
        DataGrid1->setFocus();
    }
    showLoadedClass();
    showModified();
    // A section other than the current one is loaded for viewing: the message says its values
    // cannot be changed.
    if (FKonf->Jahr() != FKonf->AktJahr() || FKonf->Abschnitt() != FKonf->AktAbschnitt())
        Dialogs::instance().ShowMessage(QStringLiteral("Der Abschnitt ") + SchoolYearText(FKonf->Jahr(), FKonf->Abschnitt()) +
                                        QStringLiteral(" ist nicht der aktuelle Abschnitt: Die Leistungsdaten werden nur "
                                                       "angezeigt und können nicht geändert werden."));
    ShowKursSpalten();
    return true;
}

void TfrmZareduvad::showLoadedClass() {
    // Signals stay blocked, so showing what is loaded does not enable Ausführen again. A year of 0
    // or less leaves the year box as it is.
    const QSignalBlocker b1(cbKlasse), b2(cbSchuljahr);
    cbKlasse->setCurrentText(FKonf->Klasse());
    if (FKonf->Jahr() > 0) cbSchuljahr->setCurrentText(SchoolYearText(FKonf->Jahr(), FKonf->Abschnitt()));
}

bool TfrmZareduvad::isGradeColumn(int c) const { return FKonf->Rules().IsGradeColumn(c); }

// Column widths are set in layers: the kinds' standard widths, then the class's stored widths,
// then restoreColumnLayout's corrections. Updates stay off so none of the steps in between is
// drawn.
void TfrmZareduvad::FillGrid() {
    const TKonfTable& t = FKonf->Table();
    DataGrid1->setUpdatesEnabled(false);
    setupColumns();
    // Standard widths first; the class's stored widths below take their place.
    SetColumnWidths(FKonf->Settings.Spaltenbreite);
    for (int c = TKonfColumns::LE; c <= TKonfColumns::SV; ++c)
        if (DataGrid1->ColWidths(c) > 0) setColumnWidth(c, std::max(FKonf->Settings.Spaltenbreite, 25));
    setColumnWidth(FKonf->VersCol(), FKonf->Settings.Spaltenbreite);
    setColumnWidth(FKonf->AbschlCol(), 120);
    for (int c : {FKonf->BemCol(), FKonf->AUECol(), FKonf->ASVCol()}) setColumnWidth(c, 100);
    AdjustNameColumn();
    // A row with a text drawn on two lines (a course "D-MEI") gets the height for two.
    for (int r = 1; r < t.RowCount(); ++r)
        for (int c = 1; c < t.ColCount(); ++c) {
            if (!isGradeColumn(c) && KonfLineBreak(t.Cell(c, r).Text) > 0) {
                DataGrid1->SetRowHeights(r, 32);
                break;
            }
        }
    // Widths the user gave this class, from where closing stores them.
    LoadColWidths(*DataGrid1, KlassenKey(RegBasis(), FKonf->Klasse()), QStringLiteral("GRID"));
    restoreColumnLayout();
    DataGrid1->setUpdatesEnabled(true);
}

void TfrmZareduvad::restoreColumnLayout() {
    // Stored widths belong to the columns the class had then: after a change of
    // its subjects they may hide or squeeze other columns. Only course columns
    // stay hidden ("Kursspalten ausblenden"); the conduct marks follow their switch.
    const int versCol = FKonf->VersCol();
    const QFontMetrics fm(DataGrid1->font());
    // Conduct-mark columns are skipped here, because SetKopfnotenSichtbar at the end sets them
    // according to their switch.
    for (int c = 1; c < DataGrid1->ColCount(); ++c) {
        if (TKonfColumns::IsKopfnote(c)) continue;
        if (FKonf->Columns().IsCourse(c)) {
            // A course column keeps a positive width and stays hidden otherwise, which keeps
            // "Kursspalten ausblenden" in force.
            if (DataGrid1->ColWidths(c) > 0) setColumnWidth(c, DataGrid1->ColWidths(c));
            continue;
        }
        int wanted = FKonf->Settings.Spaltenbreite;
        if (c == FKonf->AbschlCol()) wanted = 120;
        else if (c == FKonf->BemCol() || c == FKonf->AUECol() || c == FKonf->ASVCol()) wanted = 100;
        const bool heading = c == versCol || c == FKonf->AbschlCol();
        if (heading) wanted = std::max(wanted, fm.horizontalAdvance(FKonf->Table().Text(c, 0)) + 8);
        // Missing widths get the standard. "Vers." and the leaving column also grow to fit their
        // heading plus 8 px: a stored 40 px with a heading 60 px wide becomes 60.
        if (DataGrid1->ColWidths(c) <= 0 || (heading && DataGrid1->ColWidths(c) < wanted)) setColumnWidth(c, wanted);
        else setColumnWidth(c, DataGrid1->ColWidths(c));
    }
    SetKopfnotenSichtbar(!FKonf->Settings.KopfnotenAusblenden);
}

void TfrmZareduvad::SetKopfnotenSichtbar(bool aVisible) {
    // The setting follows the view, so SaveSettings stores whatever the user last chose.
    FKonf->Settings.KopfnotenAusblenden = !aVisible;
    {
        // Without the blocker, setChecked would emit toggled and call this method again.
        const QSignalBlocker b(btnKopfnoten);
        btnKopfnoten->setChecked(aVisible);
    }
    lblUeberschrift->setText(aVisible ? kUeberschriftMitKopfnoten : kUeberschriftOhneKopfnoten);
    // Hiding sets -1. Showing keeps a positive width and otherwise uses the standard width, at
    // least 25 px.
    for (int c = TKonfColumns::LE; c <= TKonfColumns::SV && c < DataGrid1->ColCount(); ++c)
        setColumnWidth(c, !aVisible ? -1 : DataGrid1->ColWidths(c) > 0 ? DataGrid1->ColWidths(c) : std::max(FKonf->Settings.Spaltenbreite, 25));
}

// Every column is first reset to editable, with no list and left alignment, so nothing left over
// from the previous class survives. Then each column gets what its kind needs.
void TfrmZareduvad::setupColumns() {
    TDataGridColumns* cols = DataGrid1->Columns();
    const int versCol = FKonf->VersCol();
    for (int c = 0; c < cols->Count(); ++c) {
        TColumn* col = cols->GetColumn(c);
        col->Title()->SetCaption(FKonf->Table().Text(c, 0));
        col->SetReadOnly(false);
        col->SetButtonStyle(cbsAuto);
        col->SetLimitToList(false);
        col->SetPickList({});
        col->SetAlignment(taLeftJustify);
        if (c == 0) {
            col->SetReadOnly(true);
            col->SetColor(palette().color(QPalette::Button));
        } else if (c == 1 || c == 2 || c == FKonf->BemCol() || c == FKonf->AUECol() || c == FKonf->ASVCol()) {
            // Hours through the calculator, remarks through the remark editor (the cells
            // themselves take no typing: see TKonfEntryRules::CellEditable).
            col->SetButtonStyle(cbsEllipsis);
        } else if (TKonfColumns::IsKopfnote(c)) {
            col->SetPickList(TKonfEntryRules::Kopfnoten());
        } else if (FKonf->Columns().IsCourse(c)) {
            col->SetAlignment(taCenter);
            // A course column gets the levels as its list when its subject admits them; otherwise
            // it is read-only.
            if (FKonf->Rules().AdmitsCourseLevel(FKonf->Faecher().value(TKonfColumns::SubjectOf(c)))) col->SetPickList(TKonfEntryRules::Kurszuweisungen());
            else col->SetReadOnly(true);
        } else if (FKonf->Columns().IsGrade(c)) {
            col->SetPickList(FKonf->Rules().NotenFor(c));
        } else if (c == versCol) {
            col->SetPickList(TKonfEntryRules::Versetzungen());
        } else if (c == FKonf->AbschlCol()) {
            col->SetLimitToList(true);
        }
    }
    gradeDropDownWidths();
}

void TfrmZareduvad::gradeDropDownWidths() {
    TDataGridColumns* cols = DataGrid1->Columns();
    // Every second column from 7 up to "Vers.". The list is three times the column's width, and
    // the column counts as at least 25 px: a 30 px column gets a 90 px list.
    for (int c = 7; c < FKonf->VersCol() && c < cols->Count(); c += 2)
        cols->GetColumn(c)->SetDropdownWidth(3 * std::max(DataGrid1->ColWidths(c), 25));
}

void TfrmZareduvad::RefreshNames() {
    FKonf->RefreshNames();
    AdjustNameColumn();
}

// The width grows to text + 15 only when a name is wider than the current width, so a name that
// already fits the 15 px margin changes nothing. For names 100, 110 and 120 px wide, the width
// goes 115, 115, 135.
void TfrmZareduvad::AdjustNameColumn() {
    const QFontMetrics fm(DataGrid1->font());
    int v = 0;
    for (int r = 0; r < DataGrid1->RowCount(); ++r) {
        const int w = fm.horizontalAdvance(DataGrid1->Cells(0, r));
        if (v < w) v = w + 15;
    }
    DataGrid1->SetColWidths(0, v);
    // Every pupil row has room for two lines of the grid font plus 5 px.
    DataGrid1->SetDefaultRowHeight(2 * fm.height() + 5);
    for (int r = 1; r < DataGrid1->RowCount(); ++r) DataGrid1->SetRowHeights(r, 2 * fm.height() + 5);
    // The heading label starts just right of the name column, over the first data column.
    const int x = DataGrid1->x() + DataGrid1->frameWidth() + v + 5;
    lblUeberschrift->move(x, lblUeberschrift->y());
}

void TfrmZareduvad::ApplyViewOptions() {
    // ApplyViewOptions calls these in order: column visibility, name column, result options,
    // names, grade lists, then a repaint of the model's looks.
    SetKopfnotenSichtbar(!FKonf->Settings.KopfnotenAusblenden);
    AdjustNameColumn();
    FKonf->Loader().ApplyResultOptions();
    RefreshNames();
    // Pseudo grades switched on or off: the lists of every grade cell follow at once.
    FKonf->Rules().BuildNotenListe();
    handOutGradeLists();
    FKonf->Model().LooksChanged();  // colouring and missing-grade marks may have been switched
}

// Splits the heading at "-" and blanks and returns the width of its shortest piece plus 6 px, so
// "D-MEI" gives the width of "D" + 6. An empty heading gives 0, which sets no minimum.
int TfrmZareduvad::minColumnWidth(int c) const {
    // A heading is drawn on up to two lines, broken at "-" or a blank: its
    // shortest word stays readable, however narrow the column is made.
    const QFontMetrics fm(DataGrid1->font());
    int narrowest = 0;
    for (const QString& word : FKonf->Table().Text(c, 0).split(QRegularExpression(QStringLiteral("[- ]")), Qt::SkipEmptyParts)) {
        const int w = fm.horizontalAdvance(word) + 6;
        if (narrowest == 0 || w < narrowest) narrowest = w;
    }
    return narrowest;
}

void TfrmZareduvad::setColumnWidth(int c, int w) {
    if (c < 0 || c >= DataGrid1->ColCount()) return;
    // Columns outside the grid are ignored. A negative width hides the column unchanged; any other
    // width is raised to the heading minimum.
    DataGrid1->SetColWidths(c, w < 0 ? w : std::max(w, minColumnWidth(c)));
}

void TfrmZareduvad::SetColumnWidths(int w) {
    for (int c : {TKonfColumns::Fehlstd, TKonfColumns::FehlstdU}) setColumnWidth(c, w);
    // The loop covers the subject columns from FirstSubject on and stops at the first column that
    // is not a subject.
    for (int c = TKonfColumns::FirstSubject; FKonf->Columns().IsSubject(c) && c < DataGrid1->ColCount(); ++c) setColumnWidth(c, w);
}

void TfrmZareduvad::ShowKursSpalten() {
    // Hidden course columns come back; one the user widened keeps its width.
    for (int i = 0; i < FKonf->Columns().Subjects(); ++i) {
        const int c = TKonfColumns::Course(i);
        if (c < DataGrid1->ColCount() && DataGrid1->ColWidths(c) <= 0) setColumnWidth(c, FKonf->Settings.Spaltenbreite);
    }
}

void TfrmZareduvad::HideEmptyKursSpalten() {
    // Only the course columns change: grade columns and "Vers." keep their widths.
    for (int i = 0; i < FKonf->Columns().Subjects(); ++i) {
        const int c = TKonfColumns::Course(i);
        if (c >= DataGrid1->ColCount()) break;
        bool empty = true;
        // The scan of a column ends at its first cell with text.
        for (int r = 1; r < DataGrid1->RowCount() && empty; ++r) empty = DataGrid1->Cells(c, r).isEmpty();
        if (empty) setColumnWidth(c, -1);
        else if (DataGrid1->ColWidths(c) <= 0) setColumnWidth(c, FKonf->Settings.Spaltenbreite);
    }
}

void TfrmZareduvad::HideKopfnoten() {
    // Unlike SetKopfnotenSichtbar, this hides the columns without touching the setting or the
    // button.
    for (int c = TKonfColumns::LE; c <= TKonfColumns::SV && c < DataGrid1->ColCount(); ++c) DataGrid1->SetColWidths(c, -1);
}

// With subject colours off, the button colour is used, not aDefault. Otherwise each Fachfarben
// entry reads "group=value". The first entry for the subject's group decides: "3=255" for group 3
// gives ColorFromTColor(255), while an entry for that group with a value that is not a number
// gives aDefault.
QColor TfrmZareduvad::FachFarbe(const QString& aName, const QColor& aDefault) const {
    const QColor button = palette().color(QPalette::Button);
    if (!FKonf->Settings.UseFachfarben) return button;
    const int group = FKonf->FachgruppeOf(aName);
    if (group < 0 || FKonf->Fachfarben().isEmpty()) return aDefault;
    for (const QString& entry : FKonf->Fachfarben()) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0 || entry.left(eq).trimmed() != QString::number(group)) continue;
        bool ok = false;
        const int value = entry.mid(eq + 1).trimmed().toInt(&ok);
        return ok ? ColorFromTColor(value) : aDefault;
    }
    return aDefault;
}

void TfrmZareduvad::SaveSettings() {
    TKonfSettings& s = FKonf->Settings;
    const QFont f = DataGrid1->font();
    s.FontName = f.family();
    s.FontSize = f.pointSize();
    s.FontColor = TColorFromColor(DataGrid1->palette().color(QPalette::Text));
    // Style bits: bold 1, italic 2, underline 4, strike-out 8. Bold and italic together give 3.
    s.FontStyle = quint8((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
    // The standard width is taken from column 1 and only while that column is shown, so a hidden
    // column never stores -1.
    if (DataGrid1->ColCount() > 1 && DataGrid1->ColWidths(1) > 0) s.Spaltenbreite = DataGrid1->ColWidths(1);
    FKonf->SaveSettings();
}

void TfrmZareduvad::SaveKlassenSettings() {
    // With no class loaded there is nothing to store. The widths are stored only when the table
    // has rows.
    if (FKonf->Klasse().isEmpty()) return;
    FKonf->SaveKlassenSettings();
    if (FKonf->Table().RowCount() > 0) SaveColWidths(*DataGrid1, KlassenKey(RegBasis(), FKonf->Klasse()), QStringLiteral("GRID"));
}

void TfrmZareduvad::storePlacement() const { StoreWindowPlacement(*this, kPlacementKey); }

void TfrmZareduvad::restorePlacement() { RestoreWindowPlacement(*this, kPlacementKey); }

// Loads the class and year named in the boxes. An empty box, a refused value or a refused save
// stops it before anything changes.
void TfrmZareduvad::btnAusfuehrenClick() {
    if (!commitEntry(true)) return;
    const QString klasse = cbKlasse->currentText();
    const QString jahr = cbSchuljahr->currentText();
    if (klasse.isEmpty() || jahr.isEmpty()) return;
    int year = 0, section = 0;
    // The year text is split into year and section; they stay 0 if it cannot be read.
    ParseSchoolYearText(jahr, year, section);
    if (!LoadKlasse(klasse, year, section)) return;
    btnAusfuehren->setEnabled(false);
    UpdateSchuelerWin(FCurrentRow);
    // After a load the course columns follow the setting: empty ones are hidden, or all of them
    // are shown again.
    if (FKonf->Settings.LeereSpaltenAusblenden) HideEmptyKursSpalten();
    else ShowKursSpalten();
}

void TfrmZareduvad::EditOptions() {
    // Abort keeps everything. Both Ok results apply the view, and OkReload also loads the class
    // again.
    const TOptionsResult r = EditKonfOptions(this, FKonf->Settings);
    if (r == TOptionsResult::Abort) return;
    ApplyViewOptions();
    DataGrid1->viewport()->update();
    // Options that decide which results are read take effect by loading the class again.
    if (r == TOptionsResult::OkReload) btnAusfuehrenClick();
}

void TfrmZareduvad::btnFaecherwahlClick() {
    if (!commitEntry(true)) return;
    // Nothing more happens unless the subject choice dialog reports a change.
    if (!ShowFaecherwahl(*FKonf)) return;
    // The rebuild starts from the database: unsaved edits are offered for saving first.
    if (!askToSave()) return;
    // The table is rebuilt first, then the window's columns are set up for it.
    FKonf->Loader().FillGrid();
    FillGrid();
}

void TfrmZareduvad::btnZeichensatzClick() {
    QFont f = DataGrid1->font();
    if (!Dialogs::instance().ChooseFont(f)) return;
    DataGrid1->setFont(f);
    // The name column and the row heights depend on the font, so both are measured again.
    AdjustNameColumn();
}

void TfrmZareduvad::btnFarbenClick() {
    QColor c = clMarkierung();
    if (Dialogs::instance().ChooseColor(c)) SetclMarkierung(c);
}

void TfrmZareduvad::btnSpaltenbreiteClick() { SetColumnWidths(FKonf->Settings.Spaltenbreite); }

void TfrmZareduvad::btnKursspaltenClick() { HideEmptyKursSpalten(); }

void TfrmZareduvad::btnInfoClick() {
    TAboutDialog about;
    ApplyVeltraContact(about);
    about.InitVersionInfo();
    about.Execute();
}

// Columns 1–5 have fixed texts. Columns from 6 up to "Vers." name their subject from the heading
// of its grade column, so a course column gets the same subject: subject "X" with name "Y" gives
// "X – Y: Noten".
QString TfrmZareduvad::ColumnHint(int c) const {
    switch (c) {
    case 1: return QStringLiteral("Fehlstunden");
    case 2: return QStringLiteral("Unentschuldigte Fehlstunden");
    case 3: return QStringLiteral("Leistungsbereitschaft");
    case 4: return QStringLiteral("Zuverlässigkeit");
    case 5: return QStringLiteral("Sozialverhalten");
    default: break;
    }
    if (c >= 6 && c < FKonf->VersCol()) {
        const QString what =
            FKonf->Columns().IsGrade(c) ? QStringLiteral("Noten") : QStringLiteral("Kursart (Kein Eintrag: Unterricht im Klassenverband)");
        // Headings are cut to the column: the full subject tells the columns apart.
        const QString subject = FKonf->Table().Text(TKonfColumns::Grade(TKonfColumns::SubjectOf(c)), 0);
        const QString name = FKonf->Fachname(subject);
        return (name.isEmpty() ? subject : subject + QStringLiteral(" – ") + name) + QStringLiteral(": ") + what;
    }
    // The c > 0 checks keep an unset column number from matching "Vers." or the remark column.
    if (c == FKonf->VersCol() && c > 0) return QStringLiteral("Versetzungsmerkmal");
    if (c == FKonf->BemCol() && c > 0) return QStringLiteral("Zeugnisbemerkung");
    return {};
}

void TfrmZareduvad::DataGrid1MouseMove(TkvDataGrid* Sender, Qt::KeyboardModifiers, int X, int Y) {
    int c = -1, r = -1;
    Sender->MouseToCell(X, Y, c, r);
    QString hint = ColumnHint(c);
    // A remark shows its whole text over its cell.
    if (r >= 1 && FKonf->RemarkList(c) && !FKonf->Table().Text(c, r).isEmpty()) hint = FKonf->Table().Text(c, r);
    // The tooltip is set only when its text changes.
    if (Sender->toolTip() != hint) Sender->setToolTip(hint);
}

void TfrmZareduvad::DataGrid1MouseDown(TkvDataGrid* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
    // A refused entry was told when the click asked to leave its cell.
    if (DataGrid1->EditorPending() && !commitEntry(false)) return;
    int c = -1, r = -1;
    Sender->MouseToCell(X, Y, c, r);
    FMouseCol = c;
    if (r >= 1) {
        FCurrentRow = r;
        // The pupil's leaving qualifications, offered in its row.
        FKonf->Loader().BuildAbschlussPickList(r);
        if (FKonf->AbschlCol() < DataGrid1->Columns()->Count())
            DataGrid1->Columns()->GetColumn(FKonf->AbschlCol())->SetPickList(FKonf->Abschluesse());
    }
    if (c >= 1) FCurrentCol = c;
    Sender->viewport()->update();
    // A click on a name moves an open pupil window to that pupil.
    if (c == 0 && r >= 1) UpdateSchuelerWin(r);
    if (Button == Qt::RightButton) openCellMenu(Sender->viewport()->mapToGlobal(QPoint(X, Y)));
}

void TfrmZareduvad::DataGrid1KeyDown(TkvDataGrid* Sender, int& Key, Qt::KeyboardModifiers Shift) {
    const int lastRow = Sender->RowCount() - 1, lastCol = Sender->ColCount() - 1;
    const bool kopfAus = FKonf->Settings.KopfnotenAusblenden;
    // The menu key or Shift+F10 opens the cell's menu. Key = 0 stops the grid from handling the
    // key as well.
    if (Key == Qt::Key_Menu || (Key == Qt::Key_F10 && Shift == Qt::ShiftModifier)) {
        // The cell's menu from the keyboard, at the cell.
        Key = 0;
        if (!commitEntry(true)) return;
        const QRect cell = Sender->CellRect(Sender->Col(), Sender->Row());
        openCellMenu(Sender->viewport()->mapToGlobal(cell.center()));
        return;
    }
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A refused value stays in its editor, with its message; the key does nothing more.
        if (!commitEntry(true)) {
            Key = 0;
            return;
        }
        break;
    // Other keys are left to the grid.
    default: return;
    }
    auto hidden = [Sender](int c) { return c >= 0 && c < Sender->ColCount() && Sender->ColWidths(c) < 0; };
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Down stops at the last row and Up stops at row 1, so the highlight never reaches the heading
    // row.
    case Qt::Key_Down: FCurrentRow = std::min(FCurrentRow + 1, lastRow); break;
    case Qt::Key_Up: FCurrentRow = std::max(FCurrentRow - 1, 1); break;
    case Qt::Key_Left: {
        // From column 6 with conduct marks hidden, Left jumps 4 to column 2, past 5, 4 and 3.
        // Otherwise a hidden neighbour is passed over, one column at a time. The result is never
        // below column 1.
        const int step = FCurrentCol == 6 ? (kopfAus ? 4 : 1) : hidden(FCurrentCol - 1) ? 2 : 1;
        FCurrentCol = std::max(FCurrentCol - step, 1);
        break;
    }
    case Qt::Key_Right: {
        // The mirror of Left: from column 2 with conduct marks hidden, Right jumps to column 6.
        // The result is never beyond the last column.
        const int step = FCurrentCol == 2 ? (kopfAus ? 4 : 1) : hidden(FCurrentCol + 1) ? 2 : 1;
        FCurrentCol = std::min(FCurrentCol + step, lastCol);
        break;
    }
    default: return;
    }
    // The highlight and the grid's cursor move together; the grid does not move again.
    Sender->SetCurrentCell(FCurrentCol, FCurrentRow);
    Key = 0;
    Sender->viewport()->update();
}

// KonfLineBreak gives the break position. The part before it goes on the first line; the part
// after it is drawn half a cell lower, clipped to the cell.
void TfrmZareduvad::drawTwoLines(const QRect& r, const QString& s, bool heading) {
    TGridCanvas& cv = DataGrid1->Canvas();
    const int x = r.left() + 1, y = r.top() + 1;
    const qsizetype p = KonfLineBreak(s);
    if (p > 0) {
        cv.TextRect(r, x, y, s.left(p));
        cv.Painter->save();
        cv.Painter->setClipRect(r);
        cv.Painter->setFont(cv.Font);
        cv.Painter->setPen(cv.FontColor);
        cv.Painter->drawText(x, y + r.height() / 2 + QFontMetrics(cv.Font).ascent(), s.mid(p + 1));
        cv.Painter->restore();
    } else {
        Q_UNUSED(heading);
        cv.TextRect(r, x, y, s);
    }
}

void TfrmZareduvad::drawWrapped(const QRect& r, const QString& s) {
    // As many words as fit on the cell's lines; the last line ends in "…" when the text goes on.
    TGridCanvas& cv = DataGrid1->Canvas();
    // The whole cell is filled first, because the text is drawn with the painter afterwards.
    cv.FillRect(r);
    const QRect inner = r.adjusted(2, 1, -2, -1);
    const QFontMetrics fm(cv.Font);
    // The number of lines is the inner height over the line spacing, at least 1: 40 px at 15 px
    // spacing gives 2.
    const int lines = std::max(1, inner.height() / std::max(1, fm.lineSpacing()));
    QStringList shown;
    QString rest = s.simplified();
    for (int i = 0; i < lines && !rest.isEmpty(); ++i) {
        // The last line, or a rest that fits, is drawn with "…" cut where needed, and the loop
        // ends.
        if (i == lines - 1 || fm.horizontalAdvance(rest) <= inner.width()) {
            shown << fm.elidedText(rest, Qt::ElideRight, inner.width());
            break;
        }
        qsizetype cut = rest.size();
        // The cut moves back to the previous blank until the text fits. A single word too long for
        // the line loses one character at a time.
        while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > inner.width()) {
            const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
            cut = blank > 0 ? blank : cut - 1;
        }
        // At least one character is taken, so every pass shortens the rest and the loop always
        // ends.
        if (cut <= 0) cut = 1;
        shown << rest.left(cut);
        rest = rest.mid(cut).trimmed();
    }
    cv.Painter->save();
    cv.Painter->setClipRect(r);
    cv.Painter->setFont(cv.Font);
    cv.Painter->setPen(cv.FontColor);
    cv.Painter->drawText(inner, Qt::AlignLeft | Qt::AlignTop, shown.join(QLatin1Char('\n')));
    cv.Painter->restore();
}

// Draws every cell. Headings are tinted with their subject's colour, or with the highlight for the
// current column. Names are bold and highlighted in the current row. Body cells take their colours
// from the model, and a missing value shows as a "?" in the deficit colour. The current row and
// column are bold and highlighted, except the crossing cell, which keeps its own background.
void TfrmZareduvad::DataGrid1DrawCell(TkvDataGrid* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState) {
    TGridCanvas& cv = Sender->Canvas();
    const QString s = Sender->Cells(ACol, ARow);
    const QColor highlight = clMarkierung();
    if (ARow == 0) {
        if (FKonf->Columns().IsSubject(ACol)) {
            // A course column takes the colour of its subject.
            const QString name = Sender->Cells(TKonfColumns::Grade(TKonfColumns::SubjectOf(ACol)), 0);
            cv.Brush = FachFarbe(name, palette().color(QPalette::Button));
        }
        if (ACol >= 1) {
            if (ACol == FCurrentCol) {
                cv.Font.setBold(true);
                cv.Brush = highlight;
            }
            drawTwoLines(Rect, s, true);
        }
        return;
    }
    if (ACol == 0) {
        if (ARow == FCurrentRow) {
            cv.Font.setBold(true);
            cv.Brush = highlight;
        }
        cv.TextRect(Rect, Rect.left() + 1, Rect.top() + 1, s);
        return;
    }
    // How a grade cell looks is the table's to say; the window adds the highlight.
    const QModelIndex cell = FKonf->Model().index(ARow, ACol);
    const QVariant background = cell.data(Qt::BackgroundRole), foreground = cell.data(Qt::ForegroundRole);
    cv.Brush = background.isValid() ? background.value<QColor>() : Sender->palette().color(QPalette::Base);
    cv.FontColor = foreground.isValid() ? foreground.value<QColor>() : QColor(Qt::black);
    QString shown = s;
    const bool grade = isGradeColumn(ACol);
    if (cell.data(TKonfModel::MissingRole).toBool()) {
        cv.FontColor = TKonfModel::kDeficit;
        shown = QStringLiteral("?");
    }
    if (ARow == FCurrentRow || ACol == FCurrentCol) {
        cv.Font.setBold(true);
        // The crossing cell keeps its background, so the value under the cursor stays readable in
        // its own colour.
        if (!(ACol == FCurrentCol && ARow == FCurrentRow)) cv.Brush = highlight;
    }
    // Grade cells are drawn on one line, remarks wrapped to fit, and all other cells on up to two
    // lines.
    if (grade) cv.TextRect(Rect, Rect.left() + 1, Rect.top() + 1, shown);
    else if (FKonf->RemarkList(ACol)) drawWrapped(Rect, shown);
    else drawTwoLines(Rect, shown, false);
}

/*
 * Builds a modal window that edits a TReport's layout in place, with two tool bars, a scrolling
 * design canvas and a property panel. Data flows both ways between the canvas and the panel. The
 * canvas's SelectionChanged runs refreshPanel, which copies the selected element and band into the
 * widgets with FRefreshing set. Any user edit in the panel runs applyPanel, which writes every
 * panel value back and lets the canvas clamp the element. Every change passes through setModified,
 * which marks the dialog dirty and calls the report's Reset. Saving first checks that the layout
 * survives a JSON round trip, and only then writes it or hands the name to OnSave.
 */
#include "ReportDesigner.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Guards.h"
#include "Registry.h"
#include "RegistryPaths.h"
#include "ReportDesignCanvas.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Spin box for millimetre values: three decimals, a range from 0 to max, and steps of 0.5.
QDoubleSpinBox* mmBox(QWidget* parent, double max = 2000) {
    auto* s = new QDoubleSpinBox(parent);
    s->setDecimals(3);
    s->setRange(0, max);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}
// The kind's name as shown in the panel's "Element:" row.
QString kindText(TReportElementKind k) {
    switch (k) {
    case TReportElementKind::Label: return QStringLiteral("Text");
    case TReportElementKind::DBText: return QStringLiteral("Datenfeld");
    case TReportElementKind::Line: return QStringLiteral("Linie");
    case TReportElementKind::Shape: return QStringLiteral("Rahmen");
    case TReportElementKind::CheckBox: return QStringLiteral("Kontrollkästchen");
    case TReportElementKind::Count: return QStringLiteral("Zähler");
    case TReportElementKind::SystemVar: return QStringLiteral("Systemwert");
    case TReportElementKind::SubReport: return QStringLiteral("Unterbericht");
    }
    return {};
}
}  // namespace

TReportDesigner::TReportDesigner(QWidget* aParent, TReport& aReport)
    : QDialog(aParent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), FReport(aReport) {
    setWindowTitle(QStringLiteral("Formular bearbeiten"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // Two tool bars, the file's and the elements': each folds what does not fit
    // into its extension menu, so the window can be small.
    auto* fileBar = new QToolBar(this);
    auto* elementBar = new QToolBar(this);
    // The button lambda captures bar by reference, so the buttons created after it is switched to
    // elementBar land on the second bar.
    QToolBar* bar = fileBar;
    auto button = [&](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        bar->addWidget(b);
        return b;
    };
    btnOeffnen = button(QStringLiteral("Öffnen…"), QStringLiteral("Berichtsvorlage öffnen"));
    btnSpeichern = button(QStringLiteral("Speichern"), QStringLiteral("Berichtsvorlage speichern"));
    btnSpeichernUnter = button(QStringLiteral("Speichern unter…"), QStringLiteral("Berichtsvorlage unter neuem Namen speichern"));
    btnStandard = button(QStringLiteral("Standardlayout wiederherstellen"),
                         QStringLiteral("Das Formular durch das mitgelieferte Standardlayout ersetzen"));
    // A widget on a tool bar is shown and hidden through its action.
    fileBar->actions().constLast()->setVisible(FReport.DefaultLayout.has_value());
    btnVorschau = button(QStringLiteral("Vorschau"), QStringLiteral("Druckvorschau"));
    bar = elementBar;
    btnText = button(QStringLiteral("Text"), QStringLiteral("Text einfügen"));
    btnFeld = button(QStringLiteral("Feld"), QStringLiteral("Datenfeld einfügen"));
    btnLinie = button(QStringLiteral("Linie"), QStringLiteral("Linie einfügen"));
    btnRahmen = button(QStringLiteral("Rahmen"), QStringLiteral("Rahmen einfügen"));
    btnKontrollkaestchen = button(QStringLiteral("Kontrollkästchen"), QStringLiteral("Kontrollkästchen einfügen"));
    btnLoeschen = button(QStringLiteral("Löschen"), QStringLiteral("Markiertes Element löschen"));
    layout->addWidget(fileBar);
    layout->addWidget(elementBar);

    auto* body = new QHBoxLayout;
    // The canvas edits FReport.Layout through a reference. The scroll area is not resizable, so
    // the canvas keeps the minimum size LayoutChanged sets and scrolls instead.
    Canvas = new TReportDesignCanvas(FReport.Layout);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(Canvas);
    scroll->setWidgetResizable(false);
    body->addWidget(scroll, 1);

    auto* panel = new QWidget(this);
    auto* form = new QFormLayout(panel);
    lblArt = new QLabel(panel);
    edText = new QComboBox(panel);
    edText->setEditable(true);
    edSchrift = new QLineEdit(panel);
    spGroesse = new QDoubleSpinBox(panel);
    spGroesse->setRange(1, 200);
    spGroesse->setSuffix(QStringLiteral(" pt"));
    cbFett = new QCheckBox(QStringLiteral("fett"), panel);
    btnFarbe = new QPushButton(panel);
    cbAusrichtung = new QComboBox(panel);
    cbAusrichtung->addItems({QStringLiteral("links"), QStringLiteral("zentriert"), QStringLiteral("rechts")});
    // Uses the comma operator, so all four boxes get the default 2000 mm limit.
    spLinks = mmBox(panel), spOben = mmBox(panel), spBreite = mmBox(panel), spHoehe = mmBox(panel);
    cbAngekreuzt = new QCheckBox(QStringLiteral("angekreuzt"), panel);
    edWahr = new QLineEdit(panel);
    edFalsch = new QLineEdit(panel);
    spBandHoehe = mmBox(panel);
    cbDynamisch = new QCheckBox(QStringLiteral("wächst mit dem Inhalt"), panel);
    cbSichtbar = new QCheckBox(QStringLiteral("sichtbar"), panel);
    form->addRow(QStringLiteral("Element:"), lblArt);
    form->addRow(QStringLiteral("Text/Feld:"), edText);
    form->addRow(QStringLiteral("Schrift:"), edSchrift);
    form->addRow(QStringLiteral("Größe:"), spGroesse);
    form->addRow(QString(), cbFett);
    form->addRow(QStringLiteral("Farbe:"), btnFarbe);
    form->addRow(QStringLiteral("Ausrichtung:"), cbAusrichtung);
    form->addRow(QStringLiteral("Links:"), spLinks);
    form->addRow(QStringLiteral("Oben:"), spOben);
    form->addRow(QStringLiteral("Breite:"), spBreite);
    form->addRow(QStringLiteral("Höhe:"), spHoehe);
    form->addRow(QStringLiteral("Kästchen:"), cbAngekreuzt);
    form->addRow(QStringLiteral("Text wahr:"), edWahr);
    form->addRow(QStringLiteral("Text falsch:"), edFalsch);
    form->addRow(QStringLiteral("Bandhöhe:"), spBandHoehe);
    form->addRow(QString(), cbDynamisch);
    form->addRow(QString(), cbSichtbar);
    auto* panelScroll = new QScrollArea(this);
    panelScroll->setWidget(panel);
    panelScroll->setWidgetResizable(true);
    panelScroll->setMinimumWidth(230);
    scroll->setMinimumWidth(200);
    body->addWidget(panelScroll);
    layout->addLayout(body, 1);

    connect(Canvas, &TReportDesignCanvas::SelectionChanged, this, [this] { refreshPanel(); });
    connect(Canvas, &TReportDesignCanvas::Modified, this, [this] { setModified(); });
    // refreshPanel's setValue, setChecked, setEditText and setCurrentIndex calls fire these
    // signals. Without the FRefreshing check, applyPanel would write back widgets that are only
    // half filled. The line edits connect textEdited, which fires only on user input.
    auto apply = [this] {
        if (!FRefreshing) applyPanel();
    };
    connect(edText, &QComboBox::currentTextChanged, this, apply);
    connect(edSchrift, &QLineEdit::textEdited, this, apply);
    connect(spGroesse, &QDoubleSpinBox::valueChanged, this, apply);
    connect(cbFett, &QCheckBox::toggled, this, apply);
    connect(cbAusrichtung, &QComboBox::currentIndexChanged, this, apply);
    for (QDoubleSpinBox* s : {spLinks, spOben, spBreite, spHoehe, spBandHoehe}) connect(s, &QDoubleSpinBox::valueChanged, this, apply);
    for (QCheckBox* c : {cbAngekreuzt, cbDynamisch, cbSichtbar}) connect(c, &QCheckBox::toggled, this, apply);
    connect(edWahr, &QLineEdit::textEdited, this, apply);
    connect(edFalsch, &QLineEdit::textEdited, this, apply);
    // The colour is changed only when the dialog is accepted, and refreshPanel then shows its new
    // name on the button.
    connect(btnFarbe, &QPushButton::clicked, this, [this] {
        TReportElement* e = Canvas->Selected();
        if (!e) return;
        QColor c = e->Font.Color;
        if (!Dialogs::instance().ChooseColor(c)) return;
        e->Font.Color = c;
        refreshPanel();
        Canvas->update();
        setModified();
    });
    connect(btnOeffnen, &QToolButton::clicked, this, [this] { RunAction([this] { Open(); }); });
    connect(btnSpeichern, &QToolButton::clicked, this, [this] { RunAction([this] { Save(); }); });
    connect(btnSpeichernUnter, &QToolButton::clicked, this, [this] { RunAction([this] { SaveAs(); }); });
    connect(btnStandard, &QToolButton::clicked, this, [this] { RunAction([this] { RestoreDefaultLayout(); }); });
    connect(btnVorschau, &QToolButton::clicked, this, [this] { RunAction([this] { ShowPreview(); }); });
    // The insert buttons call AddElement directly, without RunAction.
    connect(btnText, &QToolButton::clicked, this, [this] { AddElement(TReportElementKind::Label); });
    connect(btnFeld, &QToolButton::clicked, this, [this] { AddElement(TReportElementKind::DBText); });
    connect(btnLinie, &QToolButton::clicked, this, [this] { AddElement(TReportElementKind::Line); });
    connect(btnRahmen, &QToolButton::clicked, this, [this] { AddElement(TReportElementKind::Shape); });
    connect(btnKontrollkaestchen, &QToolButton::clicked, this, [this] { AddElement(TReportElementKind::CheckBox); });
    connect(btnLoeschen, &QToolButton::clicked, this, [this] { Canvas->DeleteSelected(); });

    // Placement is restored before the first refreshPanel, which fills the panel for the initial
    // selection of the detail band.
    restorePlacement();
    refreshPanel();
    Canvas->setFocus();
}

QStringList TReportDesigner::fieldsOfSelectedBand() const {
    const TReportElement* e = Canvas->Selected();
    // Uses the selected element's pipeline when it names one, else the layout's. An unknown
    // pipeline gives an empty list.
    QString pipeline = e && !e->DataPipeline.isEmpty() ? e->DataPipeline : FReport.Layout.DataPipeline;
    const TReportPipeline* p = FReport.Pipeline(pipeline);
    return p ? p->FieldNames() : QStringList();
}

void TReportDesigner::refreshPanel() {
    // Set for the whole method, so the change signals of the widgets filled below do not reach
    // applyPanel.
    FRefreshing = true;
    TReportElement* e = Canvas->Selected();
    const TReportBand& band = Canvas->Band(Canvas->SelectedBand());
    spBandHoehe->setValue(band.Height);
    cbDynamisch->setChecked(band.Dynamic);
    cbSichtbar->setChecked(band.Visible);
    // Text widgets are enabled for labels, data fields, check boxes, counts and system values.
    const bool hasText = e && e->Kind != TReportElementKind::Line && e->Kind != TReportElementKind::Shape &&
                         e->Kind != TReportElementKind::SubReport;
    for (QWidget* w : std::initializer_list<QWidget*>{edText, edSchrift, spGroesse, cbFett, cbAusrichtung}) w->setEnabled(hasText);
    for (QWidget* w : std::initializer_list<QWidget*>{btnFarbe, spLinks, spOben, spBreite, spHoehe, btnLoeschen}) w->setEnabled(e);
    const bool box = e && e->Kind == TReportElementKind::CheckBox;
    for (QWidget* w : std::initializer_list<QWidget*>{cbAngekreuzt, edWahr, edFalsch}) w->setEnabled(box);
    // Shows the kind and its name in brackets, or the band's name when no element is selected.
    lblArt->setText(e ? kindText(e->Kind) + (e->Name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(e->Name))
                      : QStringLiteral("Band %1").arg(TReportDesignCanvas::BandName(Canvas->SelectedBand())));
    // When no element is selected, the other element widgets keep their old values but stay
    // disabled.
    edText->clear();
    if (e) {
        if (e->Kind == TReportElementKind::Label) {
            edText->setEditText(e->Text);
        } else if (hasText && e->Kind != TReportElementKind::SystemVar) {
            edText->addItems(fieldsOfSelectedBand());
            edText->setEditText(e->DataField);
        }
        edSchrift->setText(e->Font.Family);
        spGroesse->setValue(e->Font.Size);
        cbFett->setChecked(e->Font.Bold);
        btnFarbe->setText(e->Font.Color.name());
        // AlignHCenter is tested first. Any alignment without centre or right bits maps to
        // "links".
        cbAusrichtung->setCurrentIndex(e->Alignment & Qt::AlignHCenter ? 1 : e->Alignment & Qt::AlignRight ? 2 : 0);
        spLinks->setValue(e->Left);
        spOben->setValue(e->Top);
        spBreite->setValue(e->Width);
        spHoehe->setValue(e->Height);
        cbAngekreuzt->setChecked(e->Checked);
        edWahr->setText(e->BooleanTrue);
        edFalsch->setText(e->BooleanFalse);
    }
    FRefreshing = false;
}

// Writes every panel value back, not only the one that changed.
void TReportDesigner::applyPanel() {
    TReportBand& band = Canvas->Band(Canvas->SelectedBand());
    // A band never gets lower than its elements reach.
    double needed = 0;
    // The needed height comes from the elements as they stand before this call applies the element
    // fields. With Top 3 and Height 5, a band height of 6 typed into the panel is raised to 8.
    for (const TReportElement& e : band.Elements) needed = qMax(needed, e.Top + e.Height);
    band.Height = qMax(spBandHoehe->value(), needed);
    band.Dynamic = cbDynamisch->isChecked();
    band.Visible = cbSichtbar->isChecked();
    if (TReportElement* e = Canvas->Selected()) {
        if (e->Kind == TReportElementKind::Label) e->Text = edText->currentText();
        else if (edText->isEnabled() && e->Kind != TReportElementKind::SystemVar) e->DataField = edText->currentText();
        // An empty or blank family is ignored and the old one kept.
        if (!edSchrift->text().trimmed().isEmpty()) e->Font.Family = edSchrift->text().trimmed();
        e->Font.Size = spGroesse->value();
        e->Font.Bold = cbFett->isChecked();
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // The index is bounded, so -1 from an empty combo box maps to left.
        e->Alignment = aligns[qBound(0, cbAusrichtung->currentIndex(), 2)];
        e->Left = spLinks->value();
        e->Top = spOben->value();
        e->Width = spBreite->value();
        e->Height = spHoehe->value();
        e->Checked = cbAngekreuzt->isChecked();
        e->BooleanTrue = edWahr->text();
        e->BooleanFalse = edFalsch->text();
        Canvas->MoveSelected(0, 0);  // kept inside the band
    }
    // Updates the canvas size after a band height change.
    Canvas->LayoutChanged();
    setModified();
}

void TReportDesigner::setModified() {
    FModified = true;
    // Resets the report on every change.
    FReport.Reset();
}

// The new element goes at (1, 0) in the selected band. Lines are 40 mm wide and 0 high, check
// boxes 5 × 5 mm, and all others 30 × 5 mm.
void TReportDesigner::AddElement(TReportElementKind aKind) {
    TReportElement e;
    e.Kind = aKind;
    e.Left = 1;
    e.Top = 0;
    e.Width = aKind == TReportElementKind::Line ? 40 : aKind == TReportElementKind::CheckBox ? 5 : 30;
    e.Height = aKind == TReportElementKind::Line ? 0 : 5;
    if (aKind == TReportElementKind::Label) e.Text = QStringLiteral("Text");
    if (aKind == TReportElementKind::DBText) {
        const TReportPipeline* p = FReport.Pipeline(FReport.Layout.DataPipeline);
        // A data field starts bound to the first field of the layout's pipeline, or to none when
        // the pipeline is unknown or has no fields.
        e.DataField = p && !p->FieldNames().isEmpty() ? p->FieldNames().first() : QString();
    }
    const int b = Canvas->SelectedBand();
    TReportBand& band = Canvas->Band(b);
    // The band grows when it is lower than the new element.
    if (band.Height < e.Height) band.Height = e.Height;
    band.Elements.push_back(e);
    // LayoutChanged runs before Select, so the canvas size already covers a grown band when the
    // selection repaints.
    Canvas->LayoutChanged();
    Canvas->Select(b, int(band.Elements.size()) - 1);
    setModified();
}

namespace {
// What is saved must load again: the same checks as reading a template.
void checkBeforeSave(const TReport& r) {
    try {
        // The layout is serialised to JSON, parsed back and checked. An EReportError is rethrown
        // with a prefix that says nothing was saved. Other exceptions pass through unchanged.
        r.CheckLayout(ReportTemplate::FromJson(ReportTemplate::ToJson(r.Layout)));
    } catch (const EReportError& e) {
        throw EReportError(QStringLiteral("Die Berichtsvorlage wird nicht gespeichert: %1").arg(e.Message()));
    }
}
}  // namespace

void TReportDesigner::Save() {
    // The check runs before the file name is looked at, so an invalid layout is neither written
    // nor passed to OnSave.
    checkBeforeSave(FReport);
    if (FReport.TemplateFileName.isEmpty()) {
        SaveAs();
        return;
    }
    const QString file = FReport.TemplateFileName;
    if (OnSave) OnSave(file);
    else FReport.SaveToFile(file);
    // This is reached only when writing did not throw.
    FModified = false;
}

void TReportDesigner::SaveAs() {
    checkBeforeSave(FReport);
    const QString proposal = FReport.TemplateFileName.isEmpty() ? QDir::home().filePath(QStringLiteral("Bericht.json"))
                                                                : FReport.TemplateFileName;
    // Templates are read by their suffix: a name typed without it gets ".json".
    const QString file = AskSaveFileName(QStringLiteral("Berichtsvorlage speichern"), proposal,
                                         QStringLiteral("Berichtsvorlagen (*.json)"), QStringLiteral("json"));
    // An empty name, as from a cancelled dialog, leaves everything unchanged.
    if (file.isEmpty()) return;
    if (OnSave) OnSave(file);
    else FReport.SaveToFile(file);
    // The new name is stored only after the write has succeeded.
    FReport.TemplateFileName = file;
    FModified = false;
}

void TReportDesigner::RestoreDefaultLayout() {
    if (!FReport.DefaultLayout) return;
    if (Dialogs::instance().MessageDlg(QStringLiteral("Das Formular wird durch das Standardlayout ersetzt.\nFortfahren?"),
                                       TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    // Copies the default layout over the edited one. The selection is then reset to the detail
    // band with no element.
    FReport.Layout = *FReport.DefaultLayout;
    Canvas->Select(2, -1);
    Canvas->LayoutChanged();
    // The panel is refreshed after LayoutChanged, so it shows the restored band values.
    refreshPanel();
    setModified();
}

void TReportDesigner::Open() {
    const QString file = Dialogs::instance().GetOpenFileName(QStringLiteral("Berichtsvorlage öffnen"), QString(),
                                                             QStringLiteral("Berichtsvorlagen (*.json)"));
    if (file.isEmpty()) return;
    FReport.LoadFromFile(file);  // a template that cannot be used leaves the layout as it is
    // Select emits SelectionChanged, which refreshes the panel for the loaded layout.
    Canvas->Select(2, -1);
    Canvas->LayoutChanged();
    FModified = false;
}

void TReportDesigner::ShowPreview() {
    // Reset and ClosePipelines run before Document() builds the pages for the modal preview.
    FReport.Reset();
    FReport.ClosePipelines();
    TReportPreview preview(this, FReport.Document());
    preview.exec();
}

void TReportDesigner::done(int r) {
    // Runs on every way the dialog closes, accepted or rejected.
    storePlacement();
    QDialog::done(r);
}

void TReportDesigner::storePlacement() const { StoreWindowPlacement(*this, RegistryPaths::ReportDesignerKey()); }

void TReportDesigner::restorePlacement() {
    // Room for the tool bar, a page's width and the property panel, as far as the screen has it.
    QSize size(1100, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The default size is limited to 95% of the available area. An area of 1366 × 728 gives
        // 1298 × 692, so the window becomes 1100 × 692.
        size = size.boundedTo(area.size() * 0.95);
        resize(size);
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    } else {
        resize(size);
    }
    // A placement stored under the designer's key overrides the size and position set above.
    RestoreWindowPlacement(*this, RegistryPaths::ReportDesignerKey());
}

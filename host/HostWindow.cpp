/*
 * Builds the host's main window in code: a form with the values that are handed to the plug-ins,
 * and one button per plug-in. The field values persist under the registry key from RegistryKey.
 * LoadFields reads them at the end of the constructor, and SaveFields writes them before every
 * plug-in call and again in the destructor, so a plug-in started from a button sees what the next
 * start will show. Each button click runs inside RunAction and creates its own TPluginLoader for
 * that one call. LoadPlugins tries every library up front only so the status bar can report where
 * they were found.
 */
#include "HostWindow.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Guards.h"
#include "HostCommands.h"
#include "PluginLoader.h"
#include "Registry.h"
#include "RegistryPaths.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Puts the edit and a "…" tool button into one margin-free box so that a form row holds both; the
// edit's parent becomes this box, which the buddy and tab-order code below relies on.
QWidget* withBrowseButton(QLineEdit* edit, const QString& tip, std::function<void()> browse) {
    auto* box = new QWidget;
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(edit);
    auto* btn = new QToolButton(box);
    btn->setText(QStringLiteral("…"));
    btn->setToolTip(tip);
    // The browse callback is copied into the slot, so it outlives this function, and it runs
    // through RunAction like the window's buttons.
    QObject::connect(btn, &QToolButton::clicked, box, [browse] { RunAction(browse); });
    lay->addWidget(btn);
    return box;
}
}  // namespace

THostWindow::THostWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Veltra"));
    setObjectName(QStringLiteral("HostWindow"));
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("<b>Veltra</b> – Schulverwaltung: Erweiterungen"), central);
    QFont f = title->font();
    // The title is shown at 1.3 times the default point size.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    outer->addWidget(title);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    edtDatenbank = new QLineEdit(central);
    edtDatenbank->setObjectName(QStringLiteral("edtDatenbank"));
    edtDatenbank->setPlaceholderText(QStringLiteral("Data Source=/pfad/schule.db"));
    edtIntern = new QLineEdit(central);
    edtIntern->setObjectName(QStringLiteral("edtIntern"));
    edtIntern->setPlaceholderText(QStringLiteral("Data Source=/pfad/veltraintern.db"));
    edtGruppenDir = new QLineEdit(central);
    edtGruppenDir->setObjectName(QStringLiteral("edtGruppenDir"));
    edtSchulnr = new QSpinBox(central);
    edtSchulnr->setObjectName(QStringLiteral("edtSchulnr"));
    // The spin box accepts 0 to 999999; QSpinBox::setValue clamps a stored number outside that
    // range.
    edtSchulnr->setRange(0, 999999);
    edtPlandatei = new QLineEdit(central);
    edtPlandatei->setObjectName(QStringLiteral("edtPlandatei"));
    edtKlasse = new QLineEdit(central);
    edtKlasse->setObjectName(QStringLiteral("edtKlasse"));
    edtKlasse->setMaxLength(20);

    form->addRow(QStringLiteral("&Datenbank:"), edtDatenbank);
    form->addRow(QStringLiteral("&Interne Datenbank:"), edtIntern);
    form->addRow(QStringLiteral("&Gruppenverzeichnis:"),
                 withBrowseButton(edtGruppenDir, QStringLiteral("Verzeichnis wählen"), [this] {
                     QString dir = edtGruppenDir->text();
                     if (Dialogs::instance().SelectDirectory(QStringLiteral("Gruppenverzeichnis"), dir))
                         edtGruppenDir->setText(dir);
                 }));
    form->addRow(QStringLiteral("&Schulnummer:"), edtSchulnr);
    form->addRow(QStringLiteral("&Plandatei:"),
                 withBrowseButton(edtPlandatei, QStringLiteral("Plandatei wählen"), [this] {
                     const QString file = Dialogs::instance().GetOpenFileName(
                         QStringLiteral("Plandatei öffnen"), edtPlandatei->text(),
                         QStringLiteral("Plandateien (*.wpl *.WPL);;Alle Dateien (*)"));
                     if (!file.isEmpty()) edtPlandatei->setText(file);
                 }));
    form->addRow(QStringLiteral("&Klasse:"), edtKlasse);
    // The label's shortcut lands in the text field beside the "…" button. (A focus
    // proxy on the field's box would also put the box into the tab chain, after the
    // last field, and Tab would jump back up instead of on to the buttons.)
    for (QLineEdit* e : {edtGruppenDir, edtPlandatei})
        if (auto* l = qobject_cast<QLabel*>(form->labelForField(e->parentWidget()))) l->setBuddy(e);
    outer->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnKonferenz = new QPushButton(QStringLiteral("&Zeugniskonferenz"), central);
    btnKonferenz->setObjectName(QStringLiteral("btnKonferenz"));
    btnStundenplan = new QPushButton(QStringLiteral("S&tundenplan"), central);
    btnStundenplan->setObjectName(QStringLiteral("btnStundenplan"));
    btnEQ10 = new QPushButton(QStringLiteral("&EQ10-Export"), central);
    btnEQ10->setObjectName(QStringLiteral("btnEQ10"));
    for (QPushButton* b : {btnKonferenz, btnStundenplan, btnEQ10}) {
        b->setMinimumHeight(36);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    outer->addStretch(1);

    // Tab walks the window as it reads, top to bottom: a field, then its "…" button.
    QWidget* previous = nullptr;
    // Each nullptr entry stands for the "…" button of the field just before it, so a nullptr must
    // follow a field built with withBrowseButton and can never come first.
    for (QWidget* w : std::initializer_list<QWidget*>{edtDatenbank, edtIntern, edtGruppenDir, nullptr, edtSchulnr,
                                                      edtPlandatei, nullptr, edtKlasse, btnKonferenz, btnStundenplan,
                                                      btnEQ10}) {
        if (!w) {  // the browse button beside the previous field
            // The previous field's parent is the box from withBrowseButton, whose only QToolButton
            // is the browse button.
            w = previous->parentWidget()->findChild<QToolButton*>();
        }
        // Each call places w directly after previous, so chaining the pairs gives the whole order.
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    setCentralWidget(central);
    // This first message names the directories that will be searched; LoadPlugins replaces it with
    // the folders actually found.
    statusBar()->showMessage(QStringLiteral("Erweiterungen aus %1").arg(PluginDirectories().join(QStringLiteral(" oder "))));

    connect(btnKonferenz, &QPushButton::clicked, this, [this] { RunAction([this] { btnKonferenzClick(); }); });
    connect(btnStundenplan, &QPushButton::clicked, this, [this] { RunAction([this] { btnStundenplanClick(); }); });
    connect(btnEQ10, &QPushButton::clicked, this, [this] { RunAction([this] { btnEQ10Click(); }); });

    resize(620, 340);
    // The fields are loaded last because LoadFields writes into widgets that must already exist.
    LoadFields();
}

THostWindow::~THostWindow() {
    // Registry errors are swallowed because an exception escaping a destructor would end the
    // program.
    try {
        SaveFields();
    } catch (...) {
    }
}

QString THostWindow::RegistryKey() { return RegistryPaths::HostKey(); }

void THostWindow::LoadFields() {
    try {
        TRegistry reg;
        // Without a saved key, every field keeps its empty or zero default.
        if (!reg.OpenKeyReadOnly(RegistryKey())) return;
        edtDatenbank->setText(reg.ReadString(QStringLiteral("Datenbank")));
        edtIntern->setText(reg.ReadString(QStringLiteral("InterneDatenbank")));
        edtGruppenDir->setText(reg.ReadString(QStringLiteral("Gruppenverzeichnis")));
        // The school number is set only when it is stored; otherwise the spin box stays at 0.
        if (reg.ValueExists(QStringLiteral("Schulnummer"))) edtSchulnr->setValue(reg.ReadInteger(QStringLiteral("Schulnummer")));
        edtPlandatei->setText(reg.ReadString(QStringLiteral("Plandatei")));
        edtKlasse->setText(reg.ReadString(QStringLiteral("Klasse")));
    } catch (const ERegistryException&) {
        // A damaged value leaves the field empty; the user types it again.
    }
}

void THostWindow::SaveFields() const {
    TRegistry reg;
    // If the key cannot be opened, nothing is saved, and the caller is not told.
    if (!reg.OpenKey(RegistryKey(), true)) return;
    reg.WriteString(QStringLiteral("Datenbank"), edtDatenbank->text());
    reg.WriteString(QStringLiteral("InterneDatenbank"), edtIntern->text());
    reg.WriteString(QStringLiteral("Gruppenverzeichnis"), edtGruppenDir->text());
    reg.WriteInteger(QStringLiteral("Schulnummer"), edtSchulnr->value());
    reg.WriteString(QStringLiteral("Plandatei"), edtPlandatei->text());
    reg.WriteString(QStringLiteral("Klasse"), edtKlasse->text());
}

void THostWindow::LoadPlugins() {
    QStringList folders, failed;
    for (const QString& library : PluginLibraries()) {
        TPluginLoader loader(library);
        try {
            loader.Load();
            // Records the folder of the file that was actually loaded; a folder holding several
            // libraries is named only once.
            const QString folder = QFileInfo(loader.FilePath()).absolutePath();
            if (!folders.contains(folder)) folders << folder;
        } catch (const Exception&) {
            failed << library;  // its button says why when it is clicked
        }
    }
    // With two libraries found in folder A and libtavex.so failing, the text reads "Erweiterungen
    // aus A; nicht geladen: libtavex.so".
    QString text = folders.isEmpty() ? QStringLiteral("Keine Erweiterungen in %1").arg(PluginDirectories().join(QStringLiteral(" oder ")))
                                     : QStringLiteral("Erweiterungen aus %1").arg(folders.join(QStringLiteral(" und ")));
    // When nothing loaded, failures are not listed; the message names the searched directories
    // instead.
    if (!folders.isEmpty() && !failed.isEmpty()) text += QStringLiteral("; nicht geladen: %1").arg(failed.join(QStringLiteral(", ")));
    statusBar()->showMessage(text);
}

void THostWindow::btnKonferenzClick() {
    // The fields are saved before the plug-in call so they persist even if that call throws.
    SaveFields();
    TPluginLoader loader(QStringLiteral("libzareduvad.so"));
    loader.CallZareduvadDialog(edtDatenbank->text(), edtIntern->text(), edtGruppenDir->text(), edtSchulnr->value());
}

void THostWindow::btnStundenplanClick() {
    SaveFields();
    TPluginLoader loader(QStringLiteral("libhoravia.so"));
    loader.CallKlassenPlanZeigen(edtPlandatei->text(), edtKlasse->text(), true);
}

void THostWindow::btnEQ10Click() {
    SaveFields();
    TPluginLoader loader(QStringLiteral("libtavex.so"));
    // The export receives the database, the group directory and the school number, but not the
    // internal database.
    loader.CallExportEQ10(edtDatenbank->text(), edtGruppenDir->text(), edtSchulnr->value());
}

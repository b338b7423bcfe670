/*
 * Holds the texts of a plug-in's information window and shows them in a modal TInfoDlg, which
 * Execute fills from the fields each time it opens.
 */
#include "InfoDialog.h"

#include "KvUtils.h"
#include "VersionInfo.h"
#include "frmInfo.h"

#include <QWidget>

TInfoDialog::TInfoDialog(QObject* AOwner) : QObject(AOwner), Copyright(MakerCopyright()) {}

// The first widget among the owner's ancestors, or nullptr when there is none.
QWidget* TInfoDialog::ownerWidget() const {
    for (QObject* o = parent(); o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o)) return w;
    return nullptr;
}

bool TInfoDialog::Execute() {
    TInfoDlg dlg(ownerWidget(), Flavor);
    dlg.SetProgname(PluginName);
    dlg.SetVersion(Version);
    dlg.SetDatum(ReleaseDate);
    dlg.SetCopyright(Copyright);
    dlg.SetApplication(Hauptanwendung);
    dlg.InfoFilename = InfoFilename;
    dlg.WebAdresse = WebAdresse;
    if (!Caption.isEmpty()) dlg.setWindowTitle(Caption);
    return dlg.exec() == QDialog::Accepted;
}

void TInfoDialog::GetVersionInfo(const QString& Modulename) {
    const TVersionRecord rec = ReadVersionRecord(Modulename);
    PluginName = rec.value(QStringLiteral("ProductName"));
    Version = VersionDisplayText(rec);
    ReleaseDate = StandDateText(GetLinkDate(Modulename), false);
    Copyright = MakerCopyright();
}

/*
 * Carries the texts, pictures and contact data of an about box and builds the box from them. The
 * constructor fills the text properties once from the running program's version record.
 * CreateAboutBox then builds a TAboutBox, taking its texts either from a fresh read of that record
 * or from the stored properties, as UseVersionInfo decides. Execute builds the box and shows it
 * modally. ApplyVeltraContact fills the pictures and contact fields from VeltraArtwork.
 */
#include "AboutDialog.h"

#include "KvUtils.h"
#include "VeltraArtwork.h"
#include "VersionInfo.h"
#include "aboutdlg.h"
#include "frmInfo.h"
#include "ui_aboutdlg.h"

#include <QCoreApplication>

namespace {
// For a plug-in the running program is the host, not the library.
QString runningProgram() { return QCoreApplication::applicationFilePath(); }

// These two prefixes are shared by InitVersionInfo and both branches of CreateAboutBox, so the box
// shows the same wording either way.
QString versionText(const QString& v) { return QStringLiteral("Version %1").arg(v); }
QString copyrightText(const QString& c) { return QStringLiteral("Copyright (©) %1").arg(c); }
}  // namespace

TAboutDialog::TAboutDialog(QObject* AOwner) : QObject(AOwner) { InitVersionInfo(); }

TAboutDialog::~TAboutDialog() = default;

void TAboutDialog::InitVersionInfo() {
    const QString exe = runningProgram();
    const TVersionRecord rec = ReadVersionRecord(exe);
    InternalName = rec.value(QStringLiteral("InternalName"));
    FileDescription = rec.value(QStringLiteral("FileDescription"));
    Version = rec.value(QStringLiteral("FileVersion"));
    // FileVersion receives the full display text with its prefix, while Version keeps the bare
    // FileVersion field.
    FileVersion = versionText(VersionDisplayText(rec));
    CompanyName = rec.value(QStringLiteral("CompanyName"));
    ProductName = rec.value(QStringLiteral("ProductName"));
    Copyright = copyrightText(rec.value(QStringLiteral("LegalCopyright")));
    // The date comes from GetLinkDate of the same running program whose record was read.
    ReleaseDate = StandDateText(GetLinkDate(exe), true);
}

std::unique_ptr<TAboutBox> TAboutDialog::CreateAboutBox() const {
    // The box has no parent; its lifetime is that of the returned unique_ptr.
    auto box = std::make_unique<TAboutBox>(nullptr);
    box->setWindowTitle(QStringLiteral("Information über..."));
    box->SetProgramIcon(FLogo);
    box->SetSecretIcon(FSecondLogo);
    box->ui()->Adresse->setPlainText(FAdresse.join(QLatin1Char('\n')));
    box->FSecondPage = ShowSecondPage;
    box->SetProgrammer(VeltraArtwork::ProgrammerCredit(), VeltraArtwork::ProgrammerEmail());
    Ui::TAboutBox* ui = box->ui();
    const QString exe = runningProgram();
    // When set, the record is read again on every call and the text properties are not used;
    // otherwise the property values are shown as a caller may have changed them after
    // construction.
    if (UseVersionInfo) {
        const TVersionRecord rec = ReadVersionRecord(exe);
        box->SetInternalName(rec.value(QStringLiteral("InternalName")));
        ui->SFileDescription->setText(rec.value(QStringLiteral("FileDescription")));
        ui->SFileVersion->setText(versionText(VersionDisplayText(rec)));
        ui->SCompanyName->setText(rec.value(QStringLiteral("CompanyName")));
        ui->SProductName->setText(rec.value(QStringLiteral("ProductName")));
        ui->SCopyRight->setText(copyrightText(rec.value(QStringLiteral("LegalCopyright"))));
    } else {
        box->SetInternalName(InternalName);
        ui->SFileDescription->setText(FileDescription);
        ui->SFileVersion->setText(versionText(FileVersion));
        ui->SCompanyName->setText(CompanyName);
        ui->SProductName->setText(ProductName);
        ui->SCopyRight->setText(copyrightText(Copyright));
    }
    // The release date is computed from the running program on each call, whatever the ReleaseDate
    // property holds.
    ui->SReleaseDate->setText(StandDateText(GetLinkDate(exe), true));
    ui->sWebadresse->setText(Web);
    ui->sEmail->setText(Email);
    return box;
}

void TAboutDialog::Execute() {
    const std::unique_ptr<TAboutBox> box = CreateAboutBox();
    // exec blocks until the box is closed; the box is destroyed when Execute returns.
    box->exec();
}

// Overwrites both pictures, Email, Web and the address lines; the version texts stay as they are.
void ApplyVeltraContact(TAboutDialog& aDialog) {
    aDialog.SetLogo(VeltraArtwork::ProductLogo());
    aDialog.SetSecondLogo(VeltraArtwork::ContactLogo());
    aDialog.Email = VeltraArtwork::ContactEmail();
    aDialog.Web = VeltraArtwork::WebAddress();
    aDialog.SetAdresse(VeltraArtwork::ContactAddress());
}

/*
 * Fills the options dialog from the conference settings and takes them back: SetFlags and GetFlags
 * copy each flag to or from its property, and EditKonfOptions runs the dialog modally and tells
 * the caller whether nothing, only the display or also the data to load has changed.
 */
#include "frmKonfOptions.h"

#include "KonfSettings.h"

#include <QStyle>

TfrmOptions::TfrmOptions(QWidget* Owner) : QDialog(Owner) {
    setupUi(this);
    // Removes the help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnAbort->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOptions::SetFlags(const TKonfSettings& aSettings) {
    // Each setting goes through its property, so OhneAbgFaecher reaches its box inverted.
    SetNotenAusblenden(aSettings.KopfnotenAusblenden);
    SetSpaltenFaerben(aSettings.SpaltenFaerben);
    SetFehlendeNoten(aSettings.FehlendeNoten);
    SetOhneAbgeschlFaecher(aSettings.OhneAbgFaecher);
    SetNurAufsZeugnis(aSettings.AufsZeugnis);
    SetLernbereichsNoten(aSettings.LernbereichsNoten);
    SetFachfarben(aSettings.UseFachfarben);
    SetMitPseudonoten(aSettings.MitPseudoNoten);
    SetSchuelerlisteNumerieren(aSettings.SchuelerNumerieren);
    SetStatistikDrucken(aSettings.StatistikDrucken);
}

void TfrmOptions::GetFlags(TKonfSettings& aSettings) const {
    aSettings.KopfnotenAusblenden = NotenAusblenden();
    aSettings.SpaltenFaerben = SpaltenFaerben();
    aSettings.FehlendeNoten = FehlendeNoten();
    aSettings.OhneAbgFaecher = OhneAbgeschlFaecher();
    aSettings.AufsZeugnis = NurAufsZeugnis();
    aSettings.LernbereichsNoten = LernbereichsNoten();
    aSettings.UseFachfarben = Fachfarben();
    aSettings.MitPseudoNoten = MitPseudonoten();
    aSettings.SchuelerNumerieren = SchuelerlisteNumerieren();
    aSettings.StatistikDrucken = StatistikDrucken();
}

TOptionsResult EditKonfOptions(QWidget* aOwner, TKonfSettings& aSettings) {
    TfrmOptions dlg(aOwner);
    // The three options that decide which results a load reads.
    const bool aufsZeugnis = aSettings.AufsZeugnis, ohneAbg = aSettings.OhneAbgFaecher,
               lernbereiche = aSettings.LernbereichsNoten;
    dlg.SetFlags(aSettings);
    // Cancel leaves aSettings untouched.
    if (dlg.exec() != QDialog::Accepted) return TOptionsResult::Abort;
    dlg.GetFlags(aSettings);
    // Any one of the three changed means a reload: turning AufsZeugnis from true to false gives
    // OkReload, while changing only SpaltenFaerben gives Ok.
    const bool reload = aSettings.AufsZeugnis != aufsZeugnis || aSettings.OhneAbgFaecher != ohneAbg ||
                        aSettings.LernbereichsNoten != lernbereiche;
    return reload ? TOptionsResult::OkReload : TOptionsResult::Ok;
}

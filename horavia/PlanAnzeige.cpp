#include "PlanAnzeige.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "MainForm.h"
#include "Planwin.h"
#include "Wpdb.h"
#include "frmKuerzelWahl.h"
#include "uPlandatei.h"

#include <QFileInfo>

TPlanAnzeige::TPlanAnzeige(TPlanContext& aContext, const QString& aModuleFileName)
    : FContext(aContext), FModuleFileName(aModuleFileName) {}

TPlanAnzeige::~TPlanAnzeige() {
    TPlanContextScope active(FContext);
    FPlanListe.FreeAndClear();
}

void TPlanAnzeige::message(const QString& aText) { Dialogs::instance().ShowMessage(aText); }

void TPlanAnzeige::KlassenPlanZeigen(const QString& aPlanDatei, const QString& aKlasse, bool aShow) {
    TPlanContextScope active(FContext);
    if (!aShow && !PlanLoaded) return;
    if (aPlanDatei != LastPlanDatei) {
        LastPlanDatei = aPlanDatei;
        LoadPlanDatei(LastPlanDatei);
    }
    if (aKlasse != LastKlasse || !PlanWindowVisible) {
        LastKlasse = aKlasse;
        ShowKlassenplan(LastKlasse);
    }
}

void TPlanAnzeige::LoadPlanDatei(const QString& aFileName) {
    TPlanContextScope active(FContext);
    if (aFileName.isEmpty() || !QFileInfo(aFileName).isFile()) {
        PlanLoaded = false;
        message(QStringLiteral("Die Plandatei %1 wurde nicht gefunden!").arg(aFileName));
        return;
    }
    QString error;
    try {
        FContext.SetFile(nullptr);
        auto file = std::make_unique<TWplFile>(aFileName, TWplFile::OpenForWriting);
        if (file->Status() == 0) {
            file->ReadOptions();
            FContext.SetFile(std::move(file));
            LoadAllKuerzel();
            FContext.CurrentVariant = 1;
            PlanLoaded = true;
            return;
        }
        error = file->ErrorText();
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // A file that did not open leaves no plan loaded, so nothing reads from it
    // and the next call with its name tries it again.
    FContext.SetFile(nullptr);
    LoadAllKuerzel();
    PlanLoaded = false;
    LastPlanDatei.clear();
    message(QStringLiteral("Fehler beim Öffnen der Planndatei.\n") + error);
}

void TPlanAnzeige::showByName(TKueart aArt, const QString& aName) {
    if (KuerzelExists(aArt, aName)) {
        ShowPlan(aArt, aName);
        return;
    }
    if (aArt == leh) message(QStringLiteral("Einen Lehrer mit dem Kürzel ") + aName + QStringLiteral(" gibt es im Stundenplan nicht"));
    else if (aArt == rau) message(QStringLiteral("Einen Raum mit dem Kürzel ") + aName + QStringLiteral(" gibt es im Stundenplan nicht"));
    else message(QStringLiteral("Eine Klasse mit dem Kürzel ") + aName + QStringLiteral(" gibt es im Stundenplan nicht"));
    if (aArt != rau) choose(aArt);
}

void TPlanAnzeige::ShowKlassenplan(const QString& aName) {
    TPlanContextScope active(FContext);
    showByName(kla, aName);
}

void TPlanAnzeige::ShowLehrerplan(const QString& aName) {
    TPlanContextScope active(FContext);
    showByName(leh, aName);
}

void TPlanAnzeige::ShowRaumplan(const QString& aName) {
    TPlanContextScope active(FContext);
    showByName(rau, aName);
}

void TPlanAnzeige::choose(TKueart aArt) {
    if (!PlanLoaded) {
        message(QStringLiteral("Zur Zeit ist kein Stundenplan geladen!"));
        return;
    }
    const int index = ChooseKuerzel(aArt);
    if (index != -1) ShowPlan(aArt, FContext.KueNames[size_t(index)].toString());
}

void TPlanAnzeige::ChooseKlasse() {
    TPlanContextScope active(FContext);
    choose(kla);
}

void TPlanAnzeige::ChooseLehrer() {
    TPlanContextScope active(FContext);
    choose(leh);
}

bool TPlanAnzeige::ShowPlan(TKueart aArt, const QString& aName) {
    TPlanContextScope active(FContext);
    if (!PlanLoaded) {
        message(QStringLiteral("Zur Zeit ist kein Stundenplan geladen!"));
        return false;
    }
    const int exact = FindKuerzel(aArt, aName);
    const bool found = exact != KueFirst[aArt];
    // A name that matches only once blanks are ignored still shows its own plan.
    const int index = found ? exact : PlanView::LocateKuerzel(aArt, aName);
    TPlanDlg* window = FPlanListe.Lookup(aArt, index);
    if (!window) {
        window = FPlanListe.Lookup(aArt);
        if (window) window->SetKuerzel(index);
        else window = new TPlanDlg(ApplicationMainForm(), *this, aArt, index);
    }
    const bool wasVisible = window->isVisible();
    window->show();
    if (wasVisible) {
        window->raise();
        window->activateWindow();
    }
    return found;
}

#pragma once
// The road from the host to a timetable on the screen: which plan file is
// loaded, which class was asked for last, whether a plan window is showing,
// and the open windows. The plug-in keeps one for its whole life; the
// command and the tests create their own.
#include "PlanReg.h"
#include "PlanVersions.h"

#include <QString>

class QWidget;
class TPlanContext;

class TPlanAnzeige {
public:
    // aContext: the plan context the windows work with (its file, index and settings).
    TPlanAnzeige(TPlanContext& aContext, const QString& aModuleFileName);
    ~TPlanAnzeige();  // frees every window
    TPlanAnzeige(const TPlanAnzeige&) = delete;
    TPlanAnzeige& operator=(const TPlanAnzeige&) = delete;

    // The host's call: load the file when its name changed, show the class
    // unless it is already on screen.
    void KlassenPlanZeigen(const QString& aPlanDatei, const QString& aKlasse, bool aShow);

    void LoadPlanDatei(const QString& aFileName);
    void ShowKlassenplan(const QString& aName);
    void ShowLehrerplan(const QString& aName);
    void ShowRaumplan(const QString& aName);
    void ChooseKlasse();
    void ChooseLehrer();
    // Finds or creates the kind's window and shows it; true when the name was located exactly.
    bool ShowPlan(TKueart aArt, const QString& aName);

    TPlanListe& PlanListe() { return FPlanListe; }
    TPlanContext& Context() { return FContext; }
    const QString& ModuleFileName() const { return FModuleFileName; }

    QString LastPlanDatei;
    QString LastKlasse;
    bool PlanLoaded = false;
    bool PlanWindowVisible = false;

private:
    void showByName(TKueart aArt, const QString& aName);
    void choose(TKueart aArt);
    void message(const QString& aText);

    TPlanContext& FContext;
    QString FModuleFileName;
    TPlanListe FPlanListe;
};

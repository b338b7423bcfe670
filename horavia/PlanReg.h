#pragma once
// The open plan windows: one entry per window with the abbreviation it shows
// and the kind it was created for. The entries do not own their windows.
#include "PlanVersions.h"

#include <memory>
#include <vector>

class TPlanDlg;

struct TPlanListItem {
    TPlanDlg* Plan = nullptr;
    int Kue = 0;  // global index shown
    TKueart Art = err;
};

class TPlanListe {
public:
    TPlanListe() = default;
    ~TPlanListe();  // frees every window
    TPlanListe(const TPlanListe&) = delete;
    TPlanListe& operator=(const TPlanListe&) = delete;

    int AddPlan(TPlanDlg* aPlan);
    void RemovePlan(TPlanDlg* aPlan);
    void NewKuerzel(TPlanDlg* aPlan, int aNewKue);
    TPlanDlg* Lookup(TKueart aKueArt, int aKue) const;
    TPlanDlg* Lookup(TKueart aKueArt) const;
    // Frees every window, last first (each removes its own entry), then clears the list.
    void FreeAndClear();

    int Count() const { return int(FItems.size()); }
    const TPlanListItem& Item(int i) const { return *FItems[size_t(i)]; }

private:
    std::vector<std::unique_ptr<TPlanListItem>> FItems;
};

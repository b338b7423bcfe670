/*
 * Keeps the open plan windows in a vector of owned entries that do not own their windows. Entries
 * are found by a linear search, by window, by kind and abbreviation, or by kind alone, and the
 * first match wins.
 */
#include "PlanReg.h"

#include "Planwin.h"

TPlanListe::~TPlanListe() { FreeAndClear(); }

int TPlanListe::AddPlan(TPlanDlg* aPlan) {
    auto item = std::make_unique<TPlanListItem>();
    item->Plan = aPlan;
    item->Kue = aPlan->Kuerzel();
    item->Art = aPlan->KueArt();
    FItems.push_back(std::move(item));
    return int(FItems.size()) - 1;
}

void TPlanListe::RemovePlan(TPlanDlg* aPlan) {
    // Walks backwards so that erasing an entry does not skip the one after it; every entry for the
    // window goes.
    for (int i = int(FItems.size()) - 1; i >= 0; --i)
        if (FItems[size_t(i)]->Plan == aPlan) FItems.erase(FItems.begin() + i);
}

void TPlanListe::NewKuerzel(TPlanDlg* aPlan, int aNewKue) {
    for (auto& item : FItems)
        if (item->Plan == aPlan) item->Kue = aNewKue;
}

TPlanDlg* TPlanListe::Lookup(TKueart aKueArt, int aKue) const {
    for (const auto& item : FItems)
        if (item->Art == aKueArt && item->Kue == aKue) return item->Plan;
    return nullptr;
}

TPlanDlg* TPlanListe::Lookup(TKueart aKueArt) const {
    for (const auto& item : FItems)
        if (item->Art == aKueArt) return item->Plan;
    return nullptr;
}

void TPlanListe::FreeAndClear() {
    for (int i = int(FItems.size()) - 1; i >= 0; --i)
        if (i < int(FItems.size())) delete FItems[size_t(i)]->Plan;
    FItems.clear();
}

#pragma once
// The choice of one abbreviation of a kind from the catalogue: the kind's
// entries in alphabetical order in newspaper columns (down a column, then on
// in the next). The plan window opens it through ChooseKuerzel when the host
// names a class or teacher the plan does not have.
//
// Given a selection list, the dialog lets the user pick several entries
// ("Alle" picks every one) and OK stores their indices into that list.
#include "ui_frmKuerzelWahl.h"

#include "PlanVersions.h"

#include <QDate>
#include <QDialog>
#include <QList>

class TPlanContext;

class TKueDlg : public QDialog, public Ui_TKueDlg {
    Q_OBJECT
public:
    // Help context of the dialog's "Hilfe" button.
    static constexpr int HelpContext = 10000;

    // aContext: the plan context whose catalogue the list shows.
    TKueDlg(QWidget* Owner, const TPlanContext& aContext, TKueart Art, QList<int>* aSelection = nullptr, const QDate& aDatum = {});

    TKueart Art() const { return FArt; }
    QDate Datum() const { return FDatum; }
    // Global indices the list leaves out; active only when the list is not empty.
    void SetFehlend(const QList<int>& aFehlend);
    // The chosen entry's global index, −1 when nothing is selected.
    int Kuerzel() const;
    QList<int>* Selection() const { return FSelection; }

    // Fills the list from the catalogue (each time the dialog is shown).
    void FillList();
    // Each column is as wide as KueWidth + 1 letters "A".
    int ColumnWidth() const;

    void PngBitBtn1Click();
    void ListBox1DblClick();
    void PngBitBtn2Click();
    void AllBtnClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void takeSelection();

    const TPlanContext& FContext;
    QList<int> FFehlend;
    bool FOhneFehlende = false;
    QList<int>* FSelection;
    QDate FDatum;
    TKueart FArt;
};

// Shows the choice of an abbreviation of kind Art modally, leaving out the
// indices in Fehlende; the chosen global index, or −1 when the user cancelled
// or chose nothing.
int16_t ChooseKuerzel(const TPlanContext& Context, TKueart Art, const QList<int>* Fehlende = nullptr);

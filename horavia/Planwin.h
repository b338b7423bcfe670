#pragma once
// The plan window: one abbreviation's weekly timetable (class, teacher or room)
// in a grid, with a navigator through the kind, a menu of all its
// abbreviations, and Ctrl+click from a lesson to the partner's plan. It stays
// open beside the host; closing only hides it.
#include "ui_Planwin.h"

#include "PlanVersions.h"
#include "PlanView.h"
#include "uStdPlan.h"

#include <QDialog>
#include <QMenu>

class TInfoDialog;
class TPlanAnzeige;

class TPlanDlg : public QDialog, public Ui_TPlanDlg {
    Q_OBJECT
public:
    // Art and Kue: the kind and the global index to show. The window registers
    // itself with the viewer's list of windows and leaves it when destroyed.
    TPlanDlg(QWidget* AOwner, TPlanAnzeige& aAnzeige, TKueart Art, int Kue);
    ~TPlanDlg() override;

    int Kuerzel() const { return FKue; }
    // Retargets the window; a hidden window is filled when it is shown again.
    void SetKuerzel(int Value);
    TKueart KueArt() const { return FArt; }
    void SetKueArt(TKueart Value);
    const TStdPlan& Plan() const { return FPlan; }
    QMenu* KuerzelMenu() const { return FKuerzelMenu; }
    TInfoDialog* InfoDialog1() const { return FInfoDialog1; }
    // What the window shows, as its title names it: "Klassenplan 05a", "Lehrerplan DOR".
    QString PlanName() const;

    // Event handlers, public so the tests can drive them as the user would.
    void WplNavigator1Click(TNavigateBtn Button);
    void PlanGridMouseDown(Qt::KeyboardModifiers Shift, int X, int Y);
    void JvComboEdit11ButtonClick();
    void JvCaptionButton1Click();
    void mnLoadplan(QObject* Sender);
    // "Drucken…": the print dialog (this plan or all plans of the kind), then
    // the preview, the printer or a PDF file.
    void btnDruckenClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormShow();
    void FormClose();
    void FormResize();
    void PlanGridDrawCell(int ACol, int ARow, const QRect& Rect);
    void ConstructionLayout();
    void ApplyCellSizes(bool construction);
    void FillGrid(int aIndex);
    void UpdateNavigator();
    void BuildKuerzelMenu();
    int ChooseKopplungsPartner(int aCoupling, const QPoint& aScreenPos);
    int ChooseTeamlehrer(const TPlanCell& cell, const QPoint& aScreenPos);
    int gridLineWidth() const { return 1; }
    // The plan context of the viewer the window belongs to.
    TPlanContext& Context() const;

    TPlanAnzeige& FAnzeige;
    int FKue = 0;
    TKueart FArt = kla;
    TStdPlan FPlan;
    QMenu* FKuerzelMenu = nullptr;
    TInfoDialog* FInfoDialog1 = nullptr;
};

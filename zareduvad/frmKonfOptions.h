#pragma once
// The conference's options dialog: display and data-access switches as check
// boxes. It keeps no state of its own; EditKonfOptions fills it from the
// conference flags and takes them back on OK.
#include "ui_frmKonfOptions.h"

#include <QDialog>

struct TKonfSettings;

class TfrmOptions : public QDialog, public Ui_TfrmOptions {
    Q_OBJECT
    Q_PROPERTY(bool OhneAbgeschlFaecher READ OhneAbgeschlFaecher WRITE SetOhneAbgeschlFaecher)
    Q_PROPERTY(bool NurAufsZeugnis READ NurAufsZeugnis WRITE SetNurAufsZeugnis)
    Q_PROPERTY(bool SpaltenFaerben READ SpaltenFaerben WRITE SetSpaltenFaerben)
    Q_PROPERTY(bool FehlendeNoten READ FehlendeNoten WRITE SetFehlendeNoten)
    Q_PROPERTY(bool LernbereichsNoten READ LernbereichsNoten WRITE SetLernbereichsNoten)
    Q_PROPERTY(bool Fachfarben READ Fachfarben WRITE SetFachfarben)
    Q_PROPERTY(bool MitPseudonoten READ MitPseudonoten WRITE SetMitPseudonoten)
    Q_PROPERTY(bool SchuelerlisteNumerieren READ SchuelerlisteNumerieren WRITE SetSchuelerlisteNumerieren)
    Q_PROPERTY(bool NotenAusblenden READ NotenAusblenden WRITE SetNotenAusblenden)
    Q_PROPERTY(bool StatistikDrucken READ StatistikDrucken WRITE SetStatistikDrucken)
public:
    explicit TfrmOptions(QWidget* Owner = nullptr);

    // The box asks whether completed subjects are fetched; the property is the
    // conference's leave-out flag, so it reads the box inverted.
    bool OhneAbgeschlFaecher() const { return !CheckBox4->isChecked(); }
    void SetOhneAbgeschlFaecher(bool aValue) { CheckBox4->setChecked(!aValue); }
    bool NurAufsZeugnis() const { return CheckBox5->isChecked(); }
    void SetNurAufsZeugnis(bool aValue) { CheckBox5->setChecked(aValue); }
    bool SpaltenFaerben() const { return CheckBox2->isChecked(); }
    void SetSpaltenFaerben(bool aValue) { CheckBox2->setChecked(aValue); }
    bool FehlendeNoten() const { return CheckBox3->isChecked(); }
    void SetFehlendeNoten(bool aValue) { CheckBox3->setChecked(aValue); }
    bool LernbereichsNoten() const { return CheckBox6->isChecked(); }
    void SetLernbereichsNoten(bool aValue) { CheckBox6->setChecked(aValue); }
    bool Fachfarben() const { return CheckBox7->isChecked(); }
    void SetFachfarben(bool aValue) { CheckBox7->setChecked(aValue); }
    bool MitPseudonoten() const { return CheckBox8->isChecked(); }
    void SetMitPseudonoten(bool aValue) { CheckBox8->setChecked(aValue); }
    bool SchuelerlisteNumerieren() const { return CheckBox9->isChecked(); }
    void SetSchuelerlisteNumerieren(bool aValue) { CheckBox9->setChecked(aValue); }
    bool StatistikDrucken() const { return CheckBox10->isChecked(); }
    void SetStatistikDrucken(bool aValue) { CheckBox10->setChecked(aValue); }
    // Carried through unchanged: its box is hidden.
    bool NotenAusblenden() const { return CheckBox1->isChecked(); }
    void SetNotenAusblenden(bool aValue) { CheckBox1->setChecked(aValue); }

    // The conference flags into the boxes, and back.
    void SetFlags(const TKonfSettings& aSettings);
    void GetFlags(TKonfSettings& aSettings) const;
};

// What the options exchange did: nothing (Abort), took the flags back (Ok), or
// took them back with a data option changed, so the class must be reloaded.
enum class TOptionsResult { Abort, Ok, OkReload };

// Shows the options dialog owned by aOwner for the flags in aSettings; on OK
// the flags are written back. The display options then need applying,
// and with OkReload the class needs loading again.
TOptionsResult EditKonfOptions(QWidget* aOwner, TKonfSettings& aSettings);

#pragma once
// "Leistungsdaten": the window beside the conference for one pupil: the results
// of the current section, which can be edited and handed back to the conference,
// and the overviews of the lower- and upper-secondary sections.
#include "EinzelSchueler.h"
#include "SchuelerAbschnittModel.h"
#include "ui_frmEinzelSchueler.h"

#include <QPoint>
#include <QWidget>

class TKonferenz;

class TfrmSchueler : public QWidget, public Ui_TfrmSchueler {
    Q_OBJECT
public:
    // A side window of aOwner (the conference): it takes input while the
    // conference runs modally, and the conference's own dialogs come above it.
    TfrmSchueler(TKonferenz& aKonferenz, int aAbschnittId, QWidget* aOwner = nullptr);
    ~TfrmSchueler() override;

    TEinzelSchueler& Daten() { return FDaten; }
    TSchuelerAbschnittModel& Abschnitt() { return FAbschnitt; }
    // Before the window shows another pupil or closes with the conference: values
    // changed here are handed back or dropped as the user says ("Abbrechen": false,
    // stay). True when nothing is left that the user did not decide on.
    bool LeaveWithoutLoss();
    void SetSchuelerId(int aId);
    void SetAbschnittId(int aId);
    void SetSchuelerName(const QString& aName);
    // The conference's grade list; it is followed, not copied: call again after
    // the conference rebuilt it (points display, pseudo grades).
    void SetNotenPickList(const QStringList& aList);
    // The conference switched between grades and points: page 1 follows.
    void ConvertDisplay(bool aToPoints);
    // The pupil's section record of the section the conference shows, read anew.
    void DatenAktualisieren();
    TSchuelerSeite Seite() const { return TSchuelerSeite(PageControl1->currentIndex()); }

    // OK: changed values are handed back first; the window stays when that left some unsaved.
    void btnOkClick();
    // "Abbrechen" and the close box: asks before dropping changed values.
    void btnAbbrechenClick();
    // "Änderungen übernehmen": into the conference's table and, at once, the database.
    // False when something was refused or not saved (told in a message).
    bool SpeedButton1Click();
    void btnExportClick();
    void PageControl1Change();

signals:
    // OK: the conference frees the window (after this call has returned).
    void CloseRequested();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void showLeistungen();
    void showUebersicht(TSchuelerSeite aSeite);
    void drawUebersicht(TkvDataGrid* grid, int c, int r, const QRect& rect);

    TKonferenz& FKonferenz;
    TEinzelSchueler FDaten;
    TSchuelerAbschnittModel FAbschnitt{FDaten, FKonferenz};
    bool FClosing = false;
};

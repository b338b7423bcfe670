#pragma once
// "Leistungsdaten": the window beside the conference for one pupil: the results
// of the current section, which can be edited and handed back to the conference,
// and the overviews of the lower- and upper-secondary sections.
#include "EinzelSchueler.h"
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

    void btnOkClick();
    void SpeedButton1Click();
    void btnExportClick();
    void PageControl1Change();

signals:
    // OK: the conference frees the window (after this call has returned).
    void CloseRequested();
    // The results of a conference row were handed back.
    void HandedBack(int aRow);

private:
    void showLeistungen();
    void showUebersicht(TSchuelerSeite aSeite);
    void drawUebersicht(TkvDataGrid* grid, int c, int r, const QRect& rect);

    TKonferenz& FKonferenz;
    TEinzelSchueler FDaten;
    QPoint FLastValid{3, 1};
    // Page 1 as shown when read (or last handed back): what differs was changed here.
    TKonfTable FShown;
};

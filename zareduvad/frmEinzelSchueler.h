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
    TfrmSchueler(TKonferenz& aKonferenz, int aAbschnittId);
    ~TfrmSchueler() override;

    TEinzelSchueler& Daten() { return FDaten; }
    void SetSchuelerId(int aId);
    void SetAbschnittId(int aId);
    void SetSchuelerName(const QString& aName);
    void SetNotenPickList(const QStringList& aList);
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
};

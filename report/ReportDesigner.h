#pragma once
// The report designer: the bands of a report on a page with millimetre rulers,
// its elements to select, move and resize, a property panel, elements to add
// and delete, band heights, a preview, and opening and saving templates. It
// edits the report's layout in place. Its window place is kept under the
// designer's registry key; the first time it opens centred, as large as the
// screen allows up to 1100 × 800.
#include "Report.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TReportDesignCanvas;

class TReportDesigner : public QDialog {
    Q_OBJECT
public:
    TReportDesigner(QWidget* aParent, TReport& aReport);

    // What "Speichern" does with the file name; without it the template is
    // written to the file. It becomes the report's template file.
    std::function<void(const QString& fileName)> OnSave;

    void Save();
    void SaveAs();
    // Replaces the layout by the report's default layout, after the user agreed.
    void RestoreDefaultLayout();
    void Open();
    void ShowPreview();
    void AddElement(TReportElementKind aKind);
    bool IsModified() const { return FModified; }

    TReportDesignCanvas* Canvas;
    QToolButton *btnOeffnen, *btnSpeichern, *btnSpeichernUnter, *btnStandard, *btnVorschau;
    QToolButton *btnText, *btnFeld, *btnLinie, *btnRahmen, *btnKontrollkaestchen, *btnLoeschen;
    // Property panel of the selected element.
    QLabel* lblArt;
    QComboBox* edText;  // text of a label, field of the others (editable)
    QLineEdit* edSchrift;
    QDoubleSpinBox* spGroesse;
    QCheckBox* cbFett;
    QPushButton* btnFarbe;
    QComboBox* cbAusrichtung;
    QDoubleSpinBox *spLinks, *spOben, *spBreite, *spHoehe;
    QCheckBox* cbAngekreuzt;
    QLineEdit *edWahr, *edFalsch;
    // Of the selected band.
    QDoubleSpinBox* spBandHoehe;
    QCheckBox *cbDynamisch, *cbSichtbar;

protected:
    void done(int r) override;

private:
    void refreshPanel();
    void applyPanel();
    void storePlacement() const;
    void restorePlacement();
    void setModified();
    QStringList fieldsOfSelectedBand() const;

    TReport& FReport;
    bool FModified = false;
    bool FRefreshing = false;
};

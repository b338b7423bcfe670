#pragma once
// "Statistik": the conference's figures beside the table, non-modal, for as
// long as the conference is open. It reads the conference's table model (never
// the grid) and computes again on the model's signals; the changes of a burst
// of edits come together into one computation.
#include "KonfStatistik.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QSpinBox;
class QTableWidget;
class QTimer;
class TKonferenz;
class TStatistikChart;

class TfrmStatistik : public QWidget {
    Q_OBJECT
public:
    // aParent: the conference window; the statistics window is a window of its own
    // that stays usable while the conference is open (modal or not).
    TfrmStatistik(TKonferenz& aKonf, QWidget* aParent);
    ~TfrmStatistik() override;

    // The table changed: computes again once the current event is done.
    void ScheduleRefresh();
    // Computes now and shows the figures.
    void Refresh();
    const TKonfStatistik& Statistik() const { return FStatistik; }

    QCheckBox* cbSkala = nullptr;    // "Volle Skala (mit Tendenzen)"
    QSpinBox* seDefizite = nullptr;  // the thresholds, stored with the conference's settings
    QSpinBox* seHauptfach = nullptr;
    QTableWidget* tblFaecher = nullptr;
    QTableWidget* tblSchueler = nullptr;
    QLabel* lblKopf = nullptr;
    QLabel* lblHinweis = nullptr;
    // The subjects' bar charts in column order.
    int ChartCount() const { return int(FCharts.size()); }
    // The bars of a chart as shown: one value per step of its scale.
    QList<qreal> ChartValues(int aFach) const;
    QStringList ChartCategories(int aFach) const;
    // Whether every bar's label of a chart stands whole under its bar, as drawn now.
    bool ChartLabelsFit(int aFach) const;
    // The tooltip of a bar: subject, step and count.
    QString ChartToolTip(int aFach, int aStep) const;
    // aWanted, no larger than 90 % of the screen's available area.
    static QSize FittingSize(const QSize& aWanted, const QRect& aAvailable);

    void setVisible(bool aVisible) override;

private:
    void showFigures();
    void showCharts();
    void showPupils();

    TKonferenz& FKonf;
    TKonfStatistik FStatistik;
    QTimer* FTimer = nullptr;
    QWidget* FChartArea = nullptr;
    QGridLayout* FChartGrid = nullptr;
    std::vector<std::unique_ptr<TStatistikChart>> FCharts;
    bool FPlaced = false;
};

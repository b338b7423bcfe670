/*
 * Shows the statistics of the conference's current class in a window of its own: one bar chart per
 * subject, a table of figures per subject with a class total, and a table of pupils with their
 * deficits. Refresh recomputes everything through TKonfStatistik::Compute and fills all three
 * parts; it runs at construction, directly when a promotion threshold changes, and through a
 * zero-interval single-shot timer whenever the conference's model reports changed data or a reset,
 * so a burst of changes costs one computation. The charts are TStatistikChart objects kept across
 * refreshes and re-filled, and the scale check box only redraws them. The window is placed once,
 * before its first show.
 */
#include "frmStatistik.h"

#include "Konferenz.h"
#include "KvUtils.h"
#include "RegistryPaths.h"
#include "WindowPlacement.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {
// The narrowest the window gets to stand beside the conference, and what a window frame may add at a side.
constexpr int kNarrowest = 640, kFrameAllowance = 12;
constexpr qreal kLabelPadding = 4;

// Numbers in the window as a German reader writes them.
QString deutsch(const std::optional<double>& v) { return TKonfStatistik::Zahl(v).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Items can be selected but not edited; rechts aligns the text right, as for numbers.
QTableWidgetItem* zelle(const QString& text, bool rechts = false) {
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (rechts) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}
QTableWidgetItem* zahl(int n) { return zelle(QString::number(n), true); }

// A read-only table with one column per heading and no row numbers; rows are a text line high plus
// six pixels, and columns fit their contents.
QTableWidget* tabelle(QWidget* parent, const QStringList& headings) {
    auto* t = new QTableWidget(0, int(headings.size()), parent);
    t->setHorizontalHeaderLabels(headings);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return t;
}
}  // namespace

// The bar chart of one subject: the counts of its scale's steps, deficits in red on top of the others.
class TStatistikChart {
public:
    // Builds one chart with a stacked series of two sets, plain steps and deficits; each step gets
    // a value in only one of them, so each bar shows a single colour. The chart view takes
    // ownership of the chart, so deleting View removes both.
    explicit TStatistikChart(QWidget* parent) {
        FChart = new QChart();
        FChart->legend()->hide();
        FChart->setMargins(QMargins(2, 2, 2, 2));
        FChart->setBackgroundRoundness(0);
        FChart->setAnimationOptions(QChart::NoAnimation);
        QFont title = FChart->titleFont();
        title.setBold(true);
        title.setPointSize(9);
        FChart->setTitleFont(title);
        FNoten = new QBarSet(QStringLiteral("Noten"));
        FNoten->setColor(QColor(0x4a, 0x7e, 0xbb));
        FDefizite = new QBarSet(QStringLiteral("Defizite"));
        FDefizite->setColor(QColor(0xd0, 0x30, 0x30));
        FSeries = new QStackedBarSeries();
        FSeries->append(FNoten);
        FSeries->append(FDefizite);
        FSeries->setBarWidth(0.8);
        FChart->addSeries(FSeries);
        FX = new QBarCategoryAxis();
        FY = new QValueAxis();
        // Counts are whole, so the axis labels are printed as integers.
        FY->setLabelFormat(QStringLiteral("%d"));
        QFont small = FX->labelsFont();
        small.setPointSize(7);
        FX->setLabelsFont(small);
        FY->setLabelsFont(small);
        FChart->addAxis(FX, Qt::AlignBottom);
        FChart->addAxis(FY, Qt::AlignLeft);
        FSeries->attachAxis(FX);
        FSeries->attachAxis(FY);
        View = new QChartView(FChart, parent);
        View->setRenderHint(QPainter::Antialiasing);
        View->setMinimumSize(200, 170);
        // The labels are fitted whenever the chart's plot area changes its size.
        QObject::connect(FChart, &QChart::plotAreaChanged, View, [this] { FitLabels(); });
        // The bar under the mouse says which step it is and how many.
        QObject::connect(FSeries, &QStackedBarSeries::hovered, View, [this](bool on, int index, QBarSet*) {
            if (on) QToolTip::showText(QCursor::pos(), BarToolTip(index), View);
            else QToolTip::hideText();
        });
    }

    void Show(const QString& subject, const QString& title, const QStringList& steps, const QList<qreal>& counts, const QList<bool>& deficit) {
        FChart->setTitle(title);
        // The categories are replaced only when the steps differ, as on a switch of the scale, and
        // the labels are then fitted again; an unchanged axis keeps its layout.
        if (FX->categories() != steps) {
            FX->clear();
            FX->append(steps);
            FitLabels();
        }
        FSubject = subject;
        QList<qreal> normal, red;
        qreal top = 0;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            // A count goes to the red set when its step is a deficit and to the plain set
            // otherwise; a step past the end of deficit counts as no deficit.
            normal << (deficit.value(i) ? 0 : counts.at(i));
            red << (deficit.value(i) ? counts.at(i) : 0);
            top = std::max(top, counts.at(i));
        }
        setValues(FNoten, normal);
        setValues(FDefizite, red);
        // Values keeps the counts as given, for the tooltip and for ChartValues.
        Values = counts;
        // Whole numbers on the axis, at most six marks.
        int max = std::max(1, int(top));
        // A top count of 7 gives step (7+4)/5 = 2, a maximum rounded up to 8 and five marks at 0,
        // 2, 4, 6 and 8; a top of 23 gives step 5, maximum 25 and six marks; no grades at all give
        // a range of 0 to 1.
        const int step = (max + 4) / 5;
        max = (max + step - 1) / step * step;
        FY->setRange(0, max);
        FY->setTickCount(max / step + 1);
    }
    QStringList Categories() const { return FX->categories(); }
    // "D – 2+: 3 Noten" for the bar at aIndex.
    QString BarToolTip(int aIndex) const {
        const QStringList steps = FX->categories();
        // An index outside the axis gives an empty text.
        if (aIndex < 0 || aIndex >= steps.size()) return QString();
        // The stored real is cut to an int; exactly one takes the singular "Note".
        const int n = int(Values.value(aIndex));
        return QStringLiteral("%1 – %2: %3 %4").arg(FSubject, steps.at(aIndex)).arg(n).arg(n == 1 ? QStringLiteral("Note") : QStringLiteral("Noten"));
    }
    // Each step's label whole under its bar: across when the widest label fits
    // its bar's share of the axis, else upright (a label's height is far less).
    void FitLabels() {
        const QStringList steps = FX->categories();
        if (steps.isEmpty()) return;
        // Each step's share is the plot width divided evenly: 320 pixels for 16 steps leave 20
        // each, so a widest label of 13 pixels, 21 with padding, is turned upright.
        const qreal share = FChart->plotArea().width() / steps.size();
        const QFontMetricsF fm(FX->labelsFont());
        qreal widest = 0;
        for (const QString& s : steps) widest = std::max(widest, fm.horizontalAdvance(s));
        // The axis keeps a padding of four pixels on either side of a label.
        const int angle = widest + 2 * kLabelPadding <= share ? 0 : -90;
        // The angle is set only on a change, since a new angle can change the plot area and so
        // call FitLabels again.
        if (FX->labelsAngle() != angle) FX->setLabelsAngle(angle);
    }
    // Whether the chart, as drawn now, shows every step's label whole: the
    // axis cuts a label that does not fit to "…".
    bool LabelsFit() const {
        QStringList shown;
        // Collects the texts of every visible text item in the chart's scene; a label cut short
        // shows as a different text and so is not found.
        for (const QGraphicsItem* item : View->scene()->items())
            if (const auto* t = dynamic_cast<const QGraphicsTextItem*>(item); t && t->isVisible()) shown << t->toPlainText();
        for (const QString& s : FX->categories())
            if (!shown.contains(s)) return false;
        return true;
    }

    QChartView* View = nullptr;
    QList<qreal> Values;

private:
    static void setValues(QBarSet* set, const QList<qreal>& values) {
        // With the same number of values only the changed ones are replaced; otherwise the set is
        // emptied and refilled.
        if (set->count() == values.size()) {
            for (qsizetype i = 0; i < values.size(); ++i)
                if (set->at(i) != values.at(i)) set->replace(i, values.at(i));
            return;
        }
        set->remove(0, set->count());
        set->append(values);
    }
    QChart* FChart = nullptr;
    QBarSet* FNoten = nullptr;
    QBarSet* FDefizite = nullptr;
    QStackedBarSeries* FSeries = nullptr;
    QBarCategoryAxis* FX = nullptr;
    QValueAxis* FY = nullptr;
    QString FSubject;
};

// Builds the heading row with the scale switch, the two promotion thresholds with the hint, and a
// vertical splitter with the chart area above and the two tables side by side below.
TfrmStatistik::TfrmStatistik(TKonferenz& aKonf, QWidget* aParent) : QWidget(aParent, Qt::Window), FKonf(aKonf) {
    setObjectName(QStringLiteral("frmStatistik"));
    setWindowTitle(QStringLiteral("Statistik"));
    // The size it was designed at, no more than its screen allows (setVisible).
    resize(1120, 760);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(4);

    auto* kopf = new QHBoxLayout();
    lblKopf = new QLabel(this);
    QFont bold = lblKopf->font();
    bold.setBold(true);
    lblKopf->setFont(bold);
    kopf->addWidget(lblKopf);
    kopf->addStretch();
    cbSkala = new QCheckBox(QStringLiteral("Volle Skala (mit Tendenzen)"), this);
    cbSkala->setObjectName(QStringLiteral("cbSkala"));
    kopf->addWidget(cbSkala);
    main->addLayout(kopf);

    auto* regel = new QHBoxLayout();
    regel->addWidget(new QLabel(QStringLiteral("\"Versetzung gefährdet\" ab"), this));
    seDefizite = new QSpinBox(this);
    seDefizite->setRange(0, 20);
    seDefizite->setToolTip(QStringLiteral("Defizite insgesamt (0: nicht prüfen)"));
    regel->addWidget(seDefizite);
    regel->addWidget(new QLabel(QStringLiteral("Defiziten oder ab"), this));
    seHauptfach = new QSpinBox(this);
    seHauptfach->setRange(0, 20);
    seHauptfach->setToolTip(QStringLiteral("Defizite in den Hauptfächern D, M, E (0: nicht prüfen)"));
    regel->addWidget(seHauptfach);
    regel->addWidget(new QLabel(QStringLiteral("Defizit(en) in Hauptfächern (D, M, E)."), this));
    regel->addStretch();
    main->addLayout(regel);
    lblHinweis = new QLabel(TKonfStatistik::HinweisText(), this);
    lblHinweis->setStyleSheet(QStringLiteral("color: #7a4b00;"));
    main->addWidget(lblHinweis);

    auto* split = new QSplitter(Qt::Vertical, this);
    auto* scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    // The charts sit in FChartGrid inside a scrolling widget, so any number of subjects fits.
    FChartArea = new QWidget(scroll);
    FChartGrid = new QGridLayout(FChartArea);
    FChartGrid->setContentsMargins(0, 0, 0, 0);
    FChartGrid->setSpacing(4);
    scroll->setWidget(FChartArea);
    split->addWidget(scroll);
    auto* unten = new QSplitter(Qt::Horizontal, split);
    // Fourteen columns in the order showFigures fills them: name, count, the six grades, mean,
    // median and four counts.
    tblFaecher = tabelle(unten, {QStringLiteral("Fach"), QStringLiteral("Noten"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                 QStringLiteral("Mittel"), QStringLiteral("Median"), QStringLiteral("Defizite"),
                                 QStringLiteral("Fehlend"), QStringLiteral("Abgeschl."), QStringLiteral("Pseudo")});
    tblFaecher->setObjectName(QStringLiteral("tblFaecher"));
    tblSchueler = tabelle(unten, {QStringLiteral("Nr"), QStringLiteral("Name"), QStringLiteral("Defizite"),
                                  QStringLiteral("Hauptfach"), QStringLiteral("Fächer"), QStringLiteral("Mittel"),
                                  QStringLiteral("F"), QStringLiteral("U"), QStringLiteral("Hinweis")});
    tblSchueler->setObjectName(QStringLiteral("tblSchueler"));
    unten->addWidget(tblFaecher);
    unten->addWidget(tblSchueler);
    split->addWidget(unten);
    // Spare height goes three parts to the charts for every two to the tables.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // Two rows of charts in sight, the tables below them.
    scroll->setMinimumHeight(180);
    split->setSizes({380, 280});
    unten->setSizes({560, 540});
    main->addWidget(split, 1);

    // A single-shot timer with interval 0 fires once control is back in the event loop; together
    // with ScheduleRefresh, many model signals in a row cause one Refresh.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(0);
    connect(FTimer, &QTimer::timeout, this, &TfrmStatistik::Refresh);
    // Every change of the conference's table: an edit, a display switch, a load.
    connect(&FKonf.Model(), &QAbstractItemModel::dataChanged, this, &TfrmStatistik::ScheduleRefresh);
    connect(&FKonf.Model(), &QAbstractItemModel::modelReset, this, &TfrmStatistik::ScheduleRefresh);
    connect(cbSkala, &QCheckBox::toggled, this, [this] { showCharts(); });
    // The stored thresholds go into the boxes before their valueChanged handlers are connected, so
    // filling them neither writes the settings back nor refreshes.
    seDefizite->setValue(FKonf.Settings.VersetzungDefizite);
    seHauptfach->setValue(FKonf.Settings.VersetzungHauptfachDefizite);
    // The thresholds are the conference's settings: stored when it closes, used by the print too.
    connect(seDefizite, &QSpinBox::valueChanged, this, [this](int v) {
        FKonf.Settings.VersetzungDefizite = v;
        Refresh();
    });
    connect(seHauptfach, &QSpinBox::valueChanged, this, [this](int v) {
        FKonf.Settings.VersetzungHauptfachDefizite = v;
        Refresh();
    });
    // The first Refresh fills the window before it is shown.
    Refresh();
}

// The placement is stored when the window is destroyed, for RestoreWindowPlacement on the next
// first show.
TfrmStatistik::~TfrmStatistik() { StoreWindowPlacement(*this, RegistryPaths::StatistikKey()); }

void TfrmStatistik::setVisible(bool aVisible) {
    // FPlaced limits the placing to the first show; later shows leave the window where it is.
    if (aVisible && !FPlaced) {
        // Before the first show: where the user left it (on the screen), else
        // beside the conference at no more than 90 % of its screen.
        FPlaced = true;
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        // Without an owner, or an owner with no screen, the primary screen is used.
        const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
        if (!RestoreWindowPlacement(*this, RegistryPaths::StatistikKey()) && screen) {
            const QRect area = screen->availableGeometry();
            QSize wanted = FittingSize(size(), area);
            if (!owner) {
                resize(wanted);
            } else {
                // Beside the conference, narrower when the room there is still of use (a
                // frame's few pixels kept free). Without such room it lies over the
                // conference's right part at the screen's right edge, the names and first
                // subjects (the conference's first third) left in sight.
                const QRect o = owner->frameGeometry();
                // The room is the wider free strip left or right of the conference, less two frame
                // allowances: a 1920-pixel screen and a conference from 0 to 1279 leave 640 on the
                // right and 0 on the left, so 616.
                const int room = std::max(area.right() - o.right(), o.left() - area.left()) - 2 * kFrameAllowance;
                const int useful = std::max(kNarrowest, minimumSizeHint().width());
                // The window goes beside the conference when it fits whole or the room is at least
                // the useful width, and is then cut to the room.
                if (wanted.width() <= room || room >= useful) {
                    wanted.setWidth(std::min(wanted.width(), room));
                    resize(wanted);
                    PlaceBeside(*this, *owner);
                } else {
                    // In the example 616 is less than a useful 640, so keep is 1280/3 = 426, the
                    // width min(1120, 1919-426-24) = 1120, and the window moves to x =
                    // 1920-1120-24 = 776, 40 pixels below the conference's top.
                    const int keep = o.left() + o.width() / 3;
                    // The width never drops below the useful width, even where that covers more
                    // than the conference's right two thirds.
                    wanted.setWidth(std::max(useful, std::min(wanted.width(), area.right() - keep - 2 * kFrameAllowance)));
                    resize(wanted);
                    move(area.right() + 1 - wanted.width() - 2 * kFrameAllowance, o.top() + 40);
                }
            }
        }
        KeepOnScreen(*this);
    }
    QWidget::setVisible(aVisible);
}

QSize TfrmStatistik::FittingSize(const QSize& aWanted, const QRect& aAvailable) {
    // Each side is cut to nine tenths of the area: on a 1920 by 1040 area the bound is 1728 by
    // 936, so the designed 1120 by 760 passes unchanged.
    return aWanted.boundedTo(QSize(aAvailable.width() * 9 / 10, aAvailable.height() * 9 / 10));
}

bool TfrmStatistik::ChartLabelsFit(int aFach) const {
    // An index without a chart gives false.
    return aFach >= 0 && aFach < ChartCount() && FCharts[size_t(aFach)]->LabelsFit();
}

QString TfrmStatistik::ChartToolTip(int aFach, int aStep) const {
    return aFach >= 0 && aFach < ChartCount() ? FCharts[size_t(aFach)]->BarToolTip(aStep) : QString();
}

void TfrmStatistik::ScheduleRefresh() {
    // A pending run is not restarted, so it fires soon after the first change of a burst.
    if (!FTimer->isActive()) FTimer->start();
}

void TfrmStatistik::Refresh() {
    // Stopping a pending timer keeps a direct call from leaving a second computation queued.
    FTimer->stop();
    // The statistics are recomputed with the promotion rule taken from the conference's current
    // settings.
    FStatistik = TKonfStatistik::Compute(FKonf, TVersetzungsRegel::From(FKonf.Settings));
    const QString klasse = FKonf.Klasse();
    setWindowTitle(QStringLiteral("Statistik – Klasse %1").arg(klasse));
    lblKopf->setText(QStringLiteral("Klasse %1, Schuljahr %2 – %3, %4 Schüler")
                         .arg(klasse, SchoolYearText(FKonf.Jahr(), FKonf.Abschnitt()),
                              FStatistik.Punkte ? QStringLiteral("Punkte") : QStringLiteral("Noten"))
                         .arg(FStatistik.Klasse.Schueler));
    showCharts();
    showFigures();
    showPupils();
}

void TfrmStatistik::showCharts() {
    const std::vector<TFachStatistik>& faecher = FStatistik.Faecher;
    // A class change may bring other subjects: charts are made or dropped, the rest re-filled.
    while (FCharts.size() > faecher.size()) {
        delete FCharts.back()->View;  // with its chart
        FCharts.pop_back();
    }
    const bool voll = cbSkala->isChecked();
    while (FCharts.size() < faecher.size()) FCharts.push_back(std::make_unique<TStatistikChart>(FChartArea));
    // Six bars fit four charts to a row; the full scale's sixteen want twice the width.
    const int proZeile = voll ? 2 : 4;
    for (size_t i = 0; i < FCharts.size(); ++i) {
        // Every chart is removed and placed again, as the count per row depends on the scale: with
        // four per row the sixth chart (i = 5) goes to row 1, column 1.
        FChartGrid->removeWidget(FCharts[i]->View);
        FChartGrid->addWidget(FCharts[i]->View, int(i) / proZeile, int(i) % proZeile);
    }
    // Columns beyond the per-row count get no stretch, so two charts per row share the full width.
    for (int c = 0; c < 4; ++c) FChartGrid->setColumnStretch(c, c < proZeile ? 1 : 0);
    for (size_t i = 0; i < faecher.size(); ++i) {
        const TFachStatistik& f = faecher[i];
        QStringList steps;
        QList<qreal> counts;
        QList<bool> deficit;
        if (voll) {
            steps = f.Skala;
            for (int n : f.SkalaAnzahl) counts << n;
            // On the full scale the conference's rules decide for each step text whether it is a
            // deficit.
            for (const QString& s : f.Skala) deficit << FKonf.Rules().IsDeficitText(s, f.Spalte);
        } else {
            // The plain scale shows grades 1 to 6 from the six-slot distribution, 5 and 6 as
            // deficits.
            for (int g = 1; g <= 6; ++g) {
                steps << QString::number(g);
                counts << f.Verteilung[size_t(g - 1)];
                deficit << (g >= 5);
            }
        }
        // A subject without a mean shows a dash.
        const QString title = QStringLiteral("%1  (Ø %2)").arg(f.Fach, f.Mittel ? deutsch(f.Mittel) : QStringLiteral("–"));
        FCharts[i]->Show(f.Fach, title, steps, counts, deficit);
    }
}

void TfrmStatistik::showFigures() {
    const std::vector<TFachStatistik>& faecher = FStatistik.Faecher;
    // One row per subject, plus the class total as the last row.
    tblFaecher->setRowCount(int(faecher.size()) + 1);
    auto row = [this](int r, const QString& name, int noten, const std::array<int, 6>& v, const std::optional<double>& mittel,
                      const QString& median, int defizite, int fehlend, int abg, int pseudo) {
        // Fills one row left to right, fourteen cells in the order of the headings.
        int c = 0;
        tblFaecher->setItem(r, c++, zelle(name));
        tblFaecher->setItem(r, c++, zahl(noten));
        for (int n : v) tblFaecher->setItem(r, c++, zahl(n));
        tblFaecher->setItem(r, c++, zelle(deutsch(mittel), true));
        tblFaecher->setItem(r, c++, zelle(median, true));
        tblFaecher->setItem(r, c++, zahl(defizite));
        tblFaecher->setItem(r, c++, zahl(fehlend));
        tblFaecher->setItem(r, c++, zahl(abg));
        tblFaecher->setItem(r, c++, zahl(pseudo));
    };
    for (size_t i = 0; i < faecher.size(); ++i) {
        const TFachStatistik& f = faecher[i];
        row(int(i), f.Punkte ? f.Fach + QStringLiteral(" (Punkte)") : f.Fach, f.Noten, f.Verteilung, f.Mittel,
            deutsch(f.Median), f.Defizite, f.Fehlend, f.Abgeschlossen, f.Pseudo);
    }
    const TKlassenStatistik& k = FStatistik.Klasse;
    const int last = int(faecher.size());
    // The class row has no median.
    row(last, QStringLiteral("Klasse"), k.Noten, k.Verteilung, k.Mittel, QString(), k.Defizite, k.Fehlend, k.Abgeschlossen,
        k.Pseudo);
    // The row lambda has just set every cell of the class row, so each item exists when it is made
    // bold.
    for (int c = 0; c < tblFaecher->columnCount(); ++c) {
        QFont f = tblFaecher->item(last, c)->font();
        f.setBold(true);
        tblFaecher->item(last, c)->setFont(f);
    }
}

void TfrmStatistik::showPupils() {
    const std::vector<TSchuelerStatistik>& schueler = FStatistik.Schueler;
    // The row count follows the pupils; setItem replaces the items of kept rows.
    tblSchueler->setRowCount(int(schueler.size()));
    for (size_t i = 0; i < schueler.size(); ++i) {
        const TSchuelerStatistik& p = schueler[i];
        const int r = int(i);
        int c = 0;
        tblSchueler->setItem(r, c++, zahl(p.Zeile));
        tblSchueler->setItem(r, c++, zelle(p.Name));
        tblSchueler->setItem(r, c++, zahl(p.Defizite));
        tblSchueler->setItem(r, c++, zahl(p.HauptfachDefizite));
        tblSchueler->setItem(r, c++, zelle(p.DefizitFaecher.join(QStringLiteral(", "))));
        tblSchueler->setItem(r, c++, zelle(deutsch(p.Mittel), true));
        tblSchueler->setItem(r, c++, zahl(p.Fehlstunden));
        tblSchueler->setItem(r, c++, zahl(p.FehlstundenU));
        // Only a pupil at risk gets the hint text, in bold red.
        QTableWidgetItem* hint = zelle(p.Gefaehrdet ? TKonfStatistik::GefaehrdetText() : QString());
        if (p.Gefaehrdet) {
            QFont f = hint->font();
            f.setBold(true);
            hint->setFont(f);
            hint->setForeground(QColor(0xc0, 0x00, 0x00));
            // The eight cells before the hint are set by now and get the light background; the
            // hint cell keeps its own colours.
            for (int k = 0; k + 1 < tblSchueler->columnCount(); ++k) tblSchueler->item(r, k)->setBackground(QColor(0xff, 0xec, 0xd9));
        }
        tblSchueler->setItem(r, c++, hint);
    }
}

QList<qreal> TfrmStatistik::ChartValues(int aFach) const {
    // An index without a chart gives an empty list.
    return aFach >= 0 && aFach < ChartCount() ? FCharts[size_t(aFach)]->Values : QList<qreal>();
}

QStringList TfrmStatistik::ChartCategories(int aFach) const {
    return aFach >= 0 && aFach < ChartCount() ? FCharts[size_t(aFach)]->Categories() : QStringList();
}

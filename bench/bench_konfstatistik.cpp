// The statistics of a 200-pupil class (the demo school's EF, in points and in
// grades) against one plain pass over the same cells that computes the same
// sums: per subject the count, the spread over grades 1–6, the sum for the mean,
// deficits and missing grades; per pupil the deficits and the sum.
#include "BenchRatio.h"
#include "DemoSchool.h"
#include "KonfStatistik.h"
#include "Konferenz.h"
#include "KvUtils.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <array>
#include <vector>

namespace {
const QString kKlasse = QStringLiteral("EF");

struct School {
    QTemporaryDir dir;
    TDemoInstallation inst;
    std::unique_ptr<TKonferenz> konf;
    School() {
        // Nine grades of 200: the upper school's one class per grade holds 200 pupils.
        inst = InstallDemo(dir.path(), TDemoOptions{1, 1800}, true);
        konf = std::make_unique<TKonferenz>(inst.HostConnectionString, inst.InternConnectionString, QString(), inst.Schulnr);
        konf->InitZareduvad();
        konf->LoadKlasse(kKlasse, konf->AktJahr(), konf->AktAbschnitt());
    }
};
School& school() {
    static School s;
    return s;
}

TKonferenz& konferenz(bool punkte) {
    TKonferenz& k = *school().konf;
    k.SetPunkteStattNoten(punkte);
    return k;
}

void statistik(benchmark::State& state, bool punkte) {
    const TKonferenz& k = konferenz(punkte);
    int grades = 0;
    for (auto _ : state) {
        const TKonfStatistik s = TKonfStatistik::Compute(k, {});
        grades = s.Klasse.Noten;
        benchmark::DoNotOptimize(grades);
    }
    state.counters["Schueler"] = k.Table().RowCount() - 1;
    state.counters["Noten"] = grades;
}

// The plain pass: every subject cell of every pupil read once, its grade parsed
// the simple way and added to the sums.
void baseline(benchmark::State& state, bool punkte) {
    const TKonferenz& k = konferenz(punkte);
    const TKonfTable& t = k.Table();
    const int subjects = k.Columns().Subjects();
    for (auto _ : state) {
        const size_t n = size_t(subjects), rows = size_t(t.RowCount());
        std::vector<std::array<int, 6>> spread(n, std::array<int, 6>{});
        std::vector<int> count(n), deficits(n), missing(n);
        std::vector<double> sum(n);
        std::vector<int> pupilDeficits(rows);
        std::vector<double> pupilSum(rows);
        for (int r = 1; r < t.RowCount(); ++r) {
            for (int i = 0; i < subjects; ++i) {
                const int c = TKonfColumns::Grade(i);
                if (t.Tag(c, r) == 0) continue;
                const QString text = t.Text(c, r);
                if (k.Rules().IsDeficitText(text, c)) {
                    ++deficits[size_t(i)];
                    ++pupilDeficits[size_t(r)];
                }
                QString v = text;
                while (v.startsWith(QLatin1Char('!'))) v.remove(0, 1);
                if (v.startsWith(QLatin1Char('*'))) continue;
                if (v.isEmpty()) {
                    ++missing[size_t(i)];
                    continue;
                }
                bool ok = false;
                const bool points = punkte && !k.Rules().IsLernbereichColumn(c);
                const int value = points ? v.toInt(&ok) : v.left(1).toInt(&ok);
                if (!ok) continue;
                const int grade = points ? (value == 0 ? 5 : (15 - value) / 3) : value - 1;
                if (grade < 0 || grade > 5) continue;
                ++spread[size_t(i)][size_t(grade)];
                ++count[size_t(i)];
                sum[size_t(i)] += value;
                pupilSum[size_t(r)] += value;
            }
        }
        benchmark::DoNotOptimize(spread.data());
        benchmark::DoNotOptimize(sum.data());
        benchmark::DoNotOptimize(pupilSum.data());
        benchmark::DoNotOptimize(pupilDeficits.data());
    }
}

void BM_StatistikPunkte(benchmark::State& state) { statistik(state, true); }
void BM_BaselinePunkte(benchmark::State& state) { baseline(state, true); }
void BM_StatistikNoten(benchmark::State& state) { statistik(state, false); }
void BM_BaselineNoten(benchmark::State& state) { baseline(state, false); }
BENCHMARK(BM_StatistikPunkte)->Name("Punkte/Statistik")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselinePunkte)->Name("Punkte/Baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatistikNoten)->Name("Noten/Statistik")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineNoten)->Name("Noten/Baseline")->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    school();  // the school is made and the class loaded before anything is measured
    benchmark::Initialize(&argc, argv);
    bench_ratio::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

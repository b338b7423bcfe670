// Opening a plan file, loading the abbreviation index and reading every plan of
// every teacher, class and room, against reading the whole file once: on a
// small made-up school and on the demo school's plan file.
#include "BenchRatio.h"
#include "DemoSchool.h"
#include "Wpdb.h"
#include "uPlandatei.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {
// The file is built only once. It holds abbreviations for teachers, classes and rooms, plus two
// plan variants per class. The path stays valid because the directory is static and lives until
// the program ends.
QString planFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/bench.wpl");
        TPlanContext context;
        TWplFile f(context, file, 2);
        // A school of 60 teachers, 30 classes and 40 rooms, every class planned 5 x 8.
        for (int n = 1; n <= 60; ++n) f.WriteKuerzel(leh, int16_t(n), tKueStr::fromString(QStringLiteral("L%1").arg(n, 2, 10, QLatin1Char('0'))));
        for (int n = 1; n <= 30; ++n) f.WriteKuerzel(kla, int16_t(n), tKueStr::fromString(QStringLiteral("K%1").arg(n)));
        for (int n = 1; n <= 40; ++n) f.WriteKuerzel(rau, int16_t(n), tKueStr::fromString(QStringLiteral("R%1").arg(n)));
        for (int n = 1; n <= 30; ++n) {
            TStdPlan plan;
            // The plan's own number is absolute: the class offset KueFirst[kla] plus its 1-based
            // number. PutPlanVar is given the number relative to the kind.
            plan.Kuerzel = int16_t(KueFirst[kla] + n);
            // Each of the 8 x 5 cells gets a teacher value that cycles by (n + p + d) % 60, the
            // first subject, and a room cycling over the 40 rooms. Example: class 1, period 1, day
            // 1 gets teacher value 4 and room KueFirst[rau] + 3.
            for (int p = 1; p <= 8; ++p)
                for (int d = 1; d <= 5; ++d)
                    plan.cell(p, d) = TPlanCell{0, 0, 0, {int16_t(1 + (n + p + d) % 60), int16_t(KueFirst[fac]), int16_t(KueFirst[rau] + 1 + (n + d) % 40), 0}};
            for (int v = 1; v <= 2; ++v) f.PutPlanVar(kla, n, plan, v);
        }
        return file;
    }();
    return path;
}

const QString& demoPlanFile() {
    static QTemporaryDir dir;
    // The demo school's plan file is installed once, into its own static temporary directory.
    static const QString path = InstallDemo(dir.path() + QStringLiteral("/demo"), {}, true).PlanFile;
    return path;
}

// The baseline opens the file and reads it in one call per iteration, which is the least any
// reader of the plans must do.
void readWholeFile(benchmark::State& state, const QString& p) {
    for (auto _ : state) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}

void openLoadAndReadAllPlans(benchmark::State& state, const QString& p) {
    TPlanContext context;
    for (auto _ : state) {
        // Opening happens inside the loop, so the timing includes opening the file and loading the
        // abbreviation index, not only reading the plans.
        context.SetFile(std::make_unique<TWplFile>(context, p, 1));
        LoadAllKuerzel(context);
        TStdPlan plan;
        int cells = 0;
        // For teachers, classes and rooms in turn, the loop walks the loaded abbreviations up to
        // the first free one. It reads each plan by its number relative to the kind, and the
        // summed return values keep the reads from being dropped.
        for (TKueart art : {leh, kla, rau})
            for (int i = FirstKuerzel(context, art); !IsFreeKuerzel(context, i); i = NextKuerzel(context, i))
                cells += context.File()->GetPlan(art, i - KueFirst[art], &plan, false);
        benchmark::DoNotOptimize(cells);
        // The file is released at the end of each iteration, so the next iteration opens it
        // afresh.
        context.SetFile(nullptr);
    }
}

void BM_ReadWholeFile(benchmark::State& state) { readWholeFile(state, planFile()); }
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);
void BM_OpenLoadAndReadAllPlans(benchmark::State& state) { openLoadAndReadAllPlans(state, planFile()); }
BENCHMARK(BM_OpenLoadAndReadAllPlans)->Unit(benchmark::kMillisecond);
void BM_DemoReadWholeFile(benchmark::State& state) { readWholeFile(state, demoPlanFile()); }
BENCHMARK(BM_DemoReadWholeFile)->Unit(benchmark::kMillisecond);
void BM_DemoOpenLoadAndReadAllPlans(benchmark::State& state) { openLoadAndReadAllPlans(state, demoPlanFile()); }
BENCHMARK(BM_DemoOpenLoadAndReadAllPlans)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Each measured benchmark is paired with its baseline by registered name, so one ratio is
    // reported per pair. The names here must match those given to BENCHMARK.
    return RunRatioBenchmarks(argc, argv, {{"BM_OpenLoadAndReadAllPlans", "BM_ReadWholeFile"},
                                           {"BM_DemoOpenLoadAndReadAllPlans", "BM_DemoReadWholeFile"}});
}

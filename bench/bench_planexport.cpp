// HTML export of every class plan of the demo timetable, against copying the plan file once
// (goal: at most 2x). The pages are written as `veltra plan export --all` writes them, in one batch.
#include "BenchRatio.h"
#include "DemoSchool.h"
#include "SafeFile.h"
#include "Wpdb.h"
#include "uOptions.h"
#include "uPlandatei.h"
#include "uStdPlan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// One temporary directory serves the whole run. It is made on first use and removed at exit, and
// it holds the demo installation, the copied plan and the HTML pages.
QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

const QString& demoPlan() {
    // The demo school is installed only on the first call. Later calls return the same plan path,
    // so neither benchmark pays for the installation inside its loop.
    static const QString path = [] {
        const TDemoInstallation inst = InstallDemo(workDir().path() + QStringLiteral("/demo"), {}, true);
        return inst.PlanFile;
    }();
    return path;
}

void PlanExport_Baseline(benchmark::State& state) {
    const QString copy = workDir().path() + QStringLiteral("/copy.wpl");
    const QString plan = demoPlan();  // built once, outside the measurement
    for (auto _ : state) {
        // QFile::copy does not overwrite an existing file, so the copy from the previous iteration
        // is removed first. Otherwise every iteration after the first would fail at once and time
        // nothing.
        QFile::remove(copy);
        benchmark::DoNotOptimize(QFile::copy(plan, copy));
    }
}
BENCHMARK(PlanExport_Baseline)->Name("PlanExport/Baseline")->Unit(benchmark::kMillisecond);

void PlanExport_AllClassesHtml(benchmark::State& state) {
    const QString out = workDir().path() + QStringLiteral("/html");
    QDir().mkpath(out);
    TPlanContext context;
    context.SetFile(std::make_unique<TWplFile>(context, demoPlan(), 1));
    LoadAllKuerzel(context);
    int pages = 0;
    for (auto _ : state) {
        // Each iteration starts a fresh batch that collects the pages of every class. A failing
        // commit marks the run as an error instead of reporting a timing.
        SafeFileBatch batch;
        // The loop walks the class abbreviations from the first one until it reaches a free one,
        // and loads and exports one page per class.
        for (int i = FirstKuerzel(context, kla); !IsFreeKuerzel(context, i); i = NextKuerzel(context, i)) {
            TStdPlan p;
            p.Load(context, i);
            p.ExportToHTML(context, out, &batch);
            ++pages;
        }
        if (!batch.commit()) state.SkipWithError(batch.errorString().toStdString().c_str());
    }
    benchmark::DoNotOptimize(pages);
    context.SetFile(nullptr);
}
BENCHMARK(PlanExport_AllClassesHtml)->Name("PlanExport/AllClassesHtml")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench_ratio::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// Text utilities against the cost of merely walking the same input once.
#include "BenchRatio.h"
#include "KvUtils.h"
#include "kvStrUtils.h"

#include <QString>

namespace {
// The document holds 40 equal paragraphs after a header with a font table and a colour table. The
// converter therefore meets nested groups, control words and escapes.
QString remarkDocument() {
    QString body;
    for (int i = 0; i < 40; ++i) body += QStringLiteral("Sie arbeitet im Unterricht stets aufmerksam mit\\'e4\\par ");
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red0\\green0\\blue0;}"
                          "\\f0\\fs20 ") + body + QLatin1Char('}');
}

void Rtf_Baseline(benchmark::State& state) {
    const QString doc = remarkDocument();
    for (auto _ : state) {
        // One pass copying every character: the least a converter must do.
        QString out;
        out.reserve(doc.size());
        // Skipping one character kind forces a comparison per character, as any converter must
        // make.
        for (QChar c : doc)
            if (c != QLatin1Char('{')) out += c;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(Rtf_Baseline)->Name("Rtf/Baseline");

void Rtf_RtfToText(benchmark::State& state) {
    const QString doc = remarkDocument();
    for (auto _ : state) benchmark::DoNotOptimize(RtfToText(doc));
}
BENCHMARK(Rtf_RtfToText)->Name("Rtf/RtfToText");

void Grades_Baseline(benchmark::State& state) {
    // A direct 26-entry table walk, the least a reverse lookup can cost.
    static const char* grades[] = {" ", "1+", "1", "1-", "2+", "2", "2-", "3+", "3", "3-", "4+", "4", "4-",
                                   "5+", "5", "5-", "6"};
    // The list is built outside the loop, so only the lookups are timed. Each iteration looks up
    // all 17 texts, each by a linear indexOf.
    const QStringList values = [] {
        QStringList l;
        for (const char* g : grades) l << QString::fromLatin1(g);
        return l;
    }();
    for (auto _ : state)
        for (const QString& g : values) benchmark::DoNotOptimize(values.indexOf(g));
}
BENCHMARK(Grades_Baseline)->Name("Grades/Baseline");

void Grades_GradeToPoints(benchmark::State& state) {
    static const char* grades[] = {" ", "1+", "1", "1-", "2+", "2", "2-", "3+", "3", "3-", "4+", "4", "4-",
                                   "5+", "5", "5-", "6"};
    QStringList values;
    for (const char* g : grades) values << QString::fromLatin1(g);
    // The same 17 grade texts as the baseline are converted once each per iteration, so both
    // timings cover the same inputs.
    for (auto _ : state)
        for (const QString& g : values) benchmark::DoNotOptimize(GradeToPoints(g));
}
BENCHMARK(Grades_GradeToPoints)->Name("Grades/GradeToPoints");
}  // namespace

VELTRA_BENCH_MAIN()

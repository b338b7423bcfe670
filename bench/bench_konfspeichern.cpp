// Saving a class of the demo school with every grade changed (a save writes
// what changed, each value over the one loaded) against SQLite itself running
// the same statements in one transaction.
#include "BenchRatio.h"
#include "DemoSchool.h"
#include "Konferenz.h"
#include "KvUtils.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {
const QString kKlasse = QStringLiteral("05a");

struct School {
    QTemporaryDir dir;
    TDemoInstallation inst;
    std::unique_ptr<TKonferenz> konf;
    // What two saves run, as SQLite saw them: the first changes every grade, the
    // second changes it back, so replaying them in turn writes as a save does.
    std::vector<std::string> statements[2];
    int pupils = 0, results = 0, round = 0;
    // Every grade of an ordinary result gets the other of two grades.
    void changeAll() {
        const QString grade = ++round % 2 ? QStringLiteral("2") : QStringLiteral("3");
        const TKonfTable& t = konf->Table();
        for (int r = 1; r <= pupils; ++r)
            for (int i = 0, c = TKonfColumns::Grade(0); c <= konf->Rules().LastGradeCol(); c = TKonfColumns::Grade(++i))
                if (t.Tag(c, r) != 0 && !konf->Rules().IstAbgeschlossen(c, r)) konf->Model().SetText(c, r, grade);
    }
    School() {
        inst = InstallDemo(dir.path(), TDemoOptions{1, 600}, true);
        konf = std::make_unique<TKonferenz>(inst.HostConnectionString, inst.InternConnectionString, QString(), inst.Schulnr);
        konf->InitZareduvad();
        konf->LoadKlasse(kKlasse, konf->AktJahr(), konf->AktAbschnitt());
        pupils = konf->Table().RowCount() - 1;
        for (int r = 1; r <= pupils; ++r)
            for (int i = 0, c = TKonfColumns::Grade(0); c <= konf->Rules().LastGradeCol(); c = TKonfColumns::Grade(++i)) results += konf->Table().Tag(c, r) != 0;
        // Two saves make every grade "2" and then "3"; the next two, with SQLite's
        // statement trace on, record "3" to "2" and "2" to "3".
        for (int i = 0; i < 2; ++i) {
            changeAll();
            konf->Saver().SaveLeistungsdaten();
        }
        const QVariant h = konf->dm().conVeltra.Database().driver()->handle();
        sqlite3* db = *static_cast<sqlite3* const*>(h.constData());
        for (std::vector<std::string>& recorded : statements) {
            sqlite3_trace_v2(
                db, SQLITE_TRACE_STMT,
                [](unsigned, void* ctx, void* p, void*) -> int {
                    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
                    if (sql) static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
                    sqlite3_free(sql);
                    return 0;
                },
                &recorded);
            changeAll();
            konf->Saver().SaveLeistungsdaten();
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
        }
    }
};
School& school() {
    static School s;
    return s;
}

void BM_Save(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        school().changeAll();
        state.ResumeTiming();
        const TKonfSaveResult saved = school().konf->Saver().SaveLeistungsdaten();
        if (!saved.Complete()) state.SkipWithError(saved.Messages().join(QLatin1Char('\n')).toStdString().c_str());
    }
    state.counters["Schueler"] = school().pupils;
    state.counters["Noten"] = school().results;
}
BENCHMARK(BM_Save)->Name("Speichern/SaveLeistungsdaten")->Unit(benchmark::kMillisecond);

void BM_Baseline(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(school().inst.HostDb.toUtf8().constData(), &db);
    int turn = 0;
    for (auto _ : state) {
        // The recorded statements already hold the save's BEGIN and COMMIT.
        for (const std::string& sql : school().statements[turn]) sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        turn = 1 - turn;
    }
    state.counters["Anweisungen"] = double(school().statements[0].size());
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline)->Name("Speichern/Baseline")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    school();
    benchmark::Initialize(&argc, argv);
    bench_ratio::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

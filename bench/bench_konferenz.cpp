// Loading one class of the large demo school into the conference table (the
// conference's own start and LoadKlasse, both passes) against SQLite itself
// returning the same pupil, section and result rows in one statement.
#include "BenchRatio.h"
#include "DemoSchool.h"
#include "Konferenz.h"
#include "KvUtils.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace {
// Measures `TKonferenz::LoadKlasse` loading class 07a of the 5000-pupil demo school against one
// joined SQLite statement that returns the same pupil, section and result rows. `main` builds the
// school before any timing, and both benchmarks share that one install.
const QString kKlasse = QStringLiteral("07a");

struct School {
    QTemporaryDir dir;
    TDemoInstallation inst;
    School() { inst = InstallDemo(dir.path(), TDemoOptions{1, 5000}, true); }
};
School& school() {
    // Built on first call and kept until the program ends.
    static School s;
    return s;
}

void BM_LoadKlasse(benchmark::State& state) {
    // Construction and `InitZareduvad` stay outside the loop, so only `LoadKlasse` is timed.
    TKonferenz k(school().inst.HostConnectionString, school().inst.InternConnectionString, QString(),
                 school().inst.Schulnr);
    k.InitZareduvad();
    int rows = 0;
    for (auto _ : state) {
        if (!k.LoadKlasse(kKlasse, k.AktJahr(), k.AktAbschnitt())) state.SkipWithError("Klasse ohne Schüler");
        // Row 0 is not a pupil, so the pupil count is one less than the rows.
        rows = k.Table().RowCount() - 1;
    }
    state.counters["Schueler"] = rows;
}
BENCHMARK(BM_LoadKlasse)->Name("Klasse/LoadKlasse")->Unit(benchmark::kMillisecond);

// Pupils, their section record and its results, joined, in the conference's order.
void BM_Baseline(benchmark::State& state) {
    sqlite3* db = nullptr;
    // Opened read-only, since the baseline only reads.
    sqlite3_open_v2(school().inst.HostDb.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = QStringLiteral(
        "SELECT S.ID, S.Name, S.Vorname, LA.ID, LA.SumFehlstd, LA.SumFehlstdU, LA.AV_Leist, LA.AV_Zuv, LA.SV_Verant, "
        "LA.VersetzungKrz, LA.Abschluss, LA.ZeugnisBem, LA.Gesamtnote_GS, LA.Gesamtnote_NW, SL.ID, SL.Fach_ID, "
        "SL.FachLehrer, SL.Kursart, SL.NotenKrz, SL.Sortierung, SL.Hochrechnung, SL.Warnung, SL.Kurs_ID "
        "FROM Schueler S JOIN EigeneSchule E ON E.SchulnrEigner=S.SchulnrEigner AND S.AktSchuljahr=E.Schuljahr "
        "AND S.AktAbschnitt=E.SchuljahrAbschnitt "
        "LEFT JOIN SchuelerLernabschnittsdaten LA ON LA.Schueler_ID=S.ID AND LA.SemesterWertung='+' "
        "AND LA.Jahr=E.Schuljahr AND LA.Abschnitt=E.SchuljahrAbschnitt AND LA.SchulnrEigner=S.SchulnrEigner "
        "LEFT JOIN SchuelerLeistungsdaten SL ON SL.Abschnitt_ID=LA.ID AND SL.SchulnrEigner=S.SchulnrEigner "
        "AND SL.AufZeugnis='+' "
        "WHERE S.Status in (2,6) AND S.Klasse=?1 AND S.Geloescht <> '+' AND S.SchulnrEigner=?2 "
        "ORDER BY S.Klasse, S.Name, S.Vorname, SL.Sortierung, SL.ID")
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // Prepared once. Each iteration resets the statement and binds it again.
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const QByteArray klasse = kKlasse.toUtf8();
    long long bytes = 0;
    for (auto _ : state) {
        sqlite3_reset(stmt);
        // `SQLITE_STATIC` holds because `klasse` outlives the statement.
        sqlite3_bind_text(stmt, 1, klasse.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, school().inst.Schulnr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Asking for text makes SQLite turn every value into text, as the conference reads
                // it. NULL columns return no text and add no bytes.
                const unsigned char* t = sqlite3_column_text(stmt, c);
                if (t) bytes += sqlite3_column_bytes(stmt, c);
            }
    }
    // Summing the bytes keeps the reading from being optimized away.
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_Baseline)->Name("Klasse/Baseline")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Installing the school is slow, so doing it here keeps it out of every measurement.
    school();  // the school is made before anything is measured
    benchmark::Initialize(&argc, argv);
    bench_ratio::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

// The printed class overview of a 200-pupil class to PDF (layout from the
// conference table through the pipelines, then drawing) against drawing the
// same texts, lines and frames with QPainter on a QPdfWriter directly.
// And the print of a 30-pupil class whose every remark has 4000 characters
// against the same print with remarks of 40: long texts must cost in
// proportion to their length (a few times the short print, not minutes).
#include "BenchRatio.h"
#include "DemoSchool.h"
#include "DrawLine.h"
#include "DrawShape.h"
#include "DrawText.h"
#include "KonfReport.h"
#include "Konferenz.h"
#include "KvUtils.h"
#include "ReportRenderer.h"
#include "ReportUnits.h"
#include "DrawCommandRegistry.h"
#include "myDrawCheckBox.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <map>

namespace {
const TDrawCommandRegistry& drawCommands() {
    static const TDrawCommandRegistry registry = [] {
        TDrawCommandRegistry r;
        RegisterMyDrawCheckBox(r);
        return r;
    }();
    return registry;
}

constexpr int kPupils = 200;

const TDemoInstallation& demo() {
    static QTemporaryDir dir;
    static const TDemoInstallation inst = InstallDemo(dir.path(), TDemoOptions{1, 600}, true);
    return inst;
}

struct Overview {
    std::unique_ptr<TKonferenz> konf;
    std::unique_ptr<TKonfReport> report;
    // The class's own rows over and over; a remark of aRemarkLength characters (words of a
    // teacher's sentence) in every row when given.
    Overview(int aPupils, int aRemarkLength = -1) {
        const TDemoInstallation& inst = demo();
        konf = std::make_unique<TKonferenz>(inst.HostConnectionString, inst.InternConnectionString, QString(), inst.Schulnr);
        konf->InitZareduvad();
        konf->LoadKlasse(QStringLiteral("07a"), konf->AktJahr(), konf->AktAbschnitt());
        const TKonfTable loaded = konf->Table();
        QString sentences;
        while (sentences.size() < aRemarkLength + 60) sentences += QStringLiteral("Nina arbeitet im Unterricht zuverlässig mit. ");
        TKonfModel::TRebuild t = konf->Model().Rebuild(loaded.ColCount(), aPupils + 1);
        for (int c = 0; c < loaded.ColCount(); ++c) t.Cell(c, 0) = loaded.Cell(c, 0);
        for (int r = 1; r <= aPupils; ++r) {
            for (int c = 0; c < loaded.ColCount(); ++c) t.Cell(c, r) = loaded.Cell(c, 1 + (r - 1) % (loaded.RowCount() - 1));
            // Each pupil's remark another text (starting elsewhere in the sentences).
            if (aRemarkLength >= 0) t.Cell(konf->BemCol(), r).Text = sentences.mid(r % 45, aRemarkLength);
        }
        report = std::make_unique<TKonfReport>(*konf, drawCommands());
        report->Report().PrintDateTime = QDateTime(QDate(2025, 2, 3), QTime(7, 45));
    }
};
// The classes printed, made once; released before the application ends (their
// database connections belong to it).
Overview& overview(int aPupils, int aRemarkLength = -1) {
    static std::map<std::pair<int, int>, std::unique_ptr<Overview>> made;
    static const bool released = [] {
        qAddPostRoutine([] { made.clear(); });
        return true;
    }();
    Q_UNUSED(released);
    auto& o = made[{aPupils, aRemarkLength}];
    if (!o) o = std::make_unique<Overview>(aPupils, aRemarkLength);
    return *o;
}
Overview& overview() { return overview(kPupils); }

QByteArray renderToPdf(const TReportDocument& doc) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        ReportRenderer::Render(doc, writer);
    }
    return buffer.data();
}

// The whole print of a class: layout (statistics page included) and PDF.
void print(benchmark::State& state, Overview& aClass) {
    TReport& r = aClass.report->Report();
    qint64 bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        r.Reset();
        r.ClosePipelines();
        const TReportDocument& doc = r.Document();
        pages = int(doc.Pages.size());
        bytes += renderToPdf(doc).size();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["Seiten"] = pages;
}
void BM_Report(benchmark::State& state) { print(state, overview()); }
BENCHMARK(BM_Report)->Name("Uebersicht/Bericht")->Unit(benchmark::kMillisecond);

// A 30-pupil class, every remark 40 or 4000 characters long.
void BM_Remarks40(benchmark::State& state) { print(state, overview(30, 40)); }
void BM_Remarks4000(benchmark::State& state) { print(state, overview(30, 4000)); }
BENCHMARK(BM_Remarks40)->Name("Bemerkungen/40")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remarks4000)->Name("Bemerkungen/4000")->Unit(benchmark::kMillisecond);

// The same items, already placed in device pixels, drawn straight away.
struct Item {
    enum Kind { Text, Line, Frame } K;
    QRectF R;
    QString S;
    int Flags = 0;
    int Font = 0;
    QColor Color;
    double Pen = 0;
};

void BM_Baseline(benchmark::State& state) {
    TReport& r = overview().report->Report();
    r.Reset();
    r.ClosePipelines();
    const TReportDocument& doc = r.Document();
    constexpr double s = 1200 / ReportUnits::kMmPerInch;
    std::vector<TReportFont> fonts;
    std::vector<std::vector<Item>> pages;
    for (const TReportPage& page : doc.Pages) {
        auto& items = pages.emplace_back();
        for (const auto& c : page.Commands) {
            const QRectF px(c->Rect.left() * s, c->Rect.top() * s, c->Rect.width() * s, c->Rect.height() * s);
            if (auto* t = dynamic_cast<const TDrawText*>(c.get())) {
                if (t->Text.isEmpty()) continue;
                auto f = std::find(fonts.begin(), fonts.end(), t->Font);
                if (f == fonts.end()) f = fonts.insert(fonts.end(), t->Font);
                items.push_back({Item::Text, px, t->Text,
                                 int(t->Alignment | Qt::AlignTop) | (t->WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine),
                                 int(f - fonts.begin()), t->Color, 0});
            } else if (auto* l = dynamic_cast<const TDrawLine*>(c.get())) {
                items.push_back({Item::Line, px, {}, 0, 0, l->Color, l->PenWidth * s});
            } else if (auto* b = dynamic_cast<const TDrawShape*>(c.get())) {
                items.push_back({Item::Frame, px, {}, 0, 0, b->Color, b->PenWidth * s});
            }
        }
    }
    const QPageLayout layout = ReportRenderer::PageLayout(doc);
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(1200);
            writer.setPageLayout(layout);
            QPainter p(&writer);
            std::vector<QFont> qfonts;
            for (const TReportFont& f : fonts) qfonts.emplace_back(ReportUnits::ToQFont(f), &writer);
            for (size_t i = 0; i < pages.size(); ++i) {
                if (i > 0) writer.newPage();
                for (const Item& it : pages[i]) {
                    if (it.K == Item::Text) {
                        p.setFont(qfonts[size_t(it.Font)]);
                        p.setPen(it.Color);
                        p.drawText(it.R, it.Flags, it.S);
                    } else if (it.K == Item::Line) {
                        p.setPen(QPen(it.Color, it.Pen, Qt::SolidLine, Qt::FlatCap));
                        p.drawLine(it.R.topLeft(), it.R.bottomRight());
                    } else {
                        p.setPen(QPen(it.Color, it.Pen));
                        p.drawRect(it.R);
                    }
                }
            }
        }
        bytes += buffer.data().size();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["Seiten"] = int(pages.size());
}
BENCHMARK(BM_Baseline)->Name("Uebersicht/Baseline")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    return RunRatioBenchmarks(argc, argv, {{"Uebersicht/Bericht", "Uebersicht/Baseline"}, {"Bemerkungen/4000", "Bemerkungen/40"}});
}

// The report template reader on arbitrary input: it either refuses with its
// message or gives a layout that writes and reads back unchanged, passes or
// fails the check against a report's pipelines, and lays out without crashing.
#include "Exceptions.h"
#include "JITPipeline.h"
#include "Report.h"
#include "ReportTemplate.h"
#include "ReportUnits.h"
#include "DrawCommandRegistry.h"
#include "myDrawCheckBox.h"

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

// Qt keeps its FreeType faces and shaping caches where the leak checker does not
// look; what the font machinery itself holds is no leak of the reader.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Gui.so\nleak:libharfbuzz.so\nleak:libfreetype.so\nleak:libfontconfig.so\n";
}

namespace {
TDrawCommandRegistry& drawCommands() {
    static TDrawCommandRegistry registry;
    return registry;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    RegisterMyDrawCheckBox(drawCommands());
    // Qt's font engine and FreeType face caches are made once, here, not inside a run.
    ReportUnits::TextHeightMm(QStringLiteral("Ag Üb"), TReportFont{}, 10, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TReportLayout layout;
    try {
        layout = ReportTemplate::FromJson(bytes);
    } catch (const EReportError&) {
        return 0;
    }
    if (!(ReportTemplate::FromJson(ReportTemplate::ToJson(layout)) == layout)) std::abort();
    // A few records, so that a template that passes is also laid out.
    TJITPipeline rows(QStringLiteral("Schueler"), 1), details(QStringLiteral("Leistungen"), 0);
    for (const char* f : {"Id", "NameVorname", "ZeugnisBem"}) rows.AddField(QString::fromLatin1(f), 10);
    for (const char* f : {"Schueler_ID", "Fach", "Zensur"}) details.AddField(QString::fromLatin1(f), 10);
    rows.OnGetRecordCount = [] { return 3; };
    details.OnGetRecordCount = [] { return 4; };
    rows.OnGetFieldValue = [](const QString& f, int r) -> QVariant {
        return f == QStringLiteral("Id") ? QVariant(r) : QVariant(QStringLiteral("Text %1 mit einigen Wörtern").arg(r));
    };
    details.OnGetFieldValue = [&rows](const QString& f, int k) -> QVariant {
        return f == QStringLiteral("Schueler_ID") ? QVariant(rows.CurrentRecord()) : QVariant(QString::number(k));
    };
    details.SetMasterLink(&rows, QStringLiteral("Id"), QStringLiteral("Schueler_ID"));
    TReport report;
    report.DrawCommands = &drawCommands();
    report.AddPipeline(&rows);
    report.AddPipeline(&details);
    report.AddRule(QStringLiteral("Defizit"), [](const QString& s) { return s.startsWith(QLatin1Char('5')); });
    try {
        report.CheckLayout(layout);
    } catch (const EReportError&) {
        return 0;
    }
    // One font for the layout step: Qt keeps a font engine per family and size
    // in thread-local caches the leak checker cannot follow, and fonts are not the reader's concern.
    std::function<void(std::vector<TReportElement>&)> plainFonts = [&](std::vector<TReportElement>& elements) {
        for (TReportElement& e : elements) {
            e.Font = TReportFont{};
            plainFonts(e.Children);
        }
    };
    for (TReportBand* b : {&layout.Title, &layout.Header, &layout.Detail, &layout.Footer}) plainFonts(b->Elements);
    report.Layout = layout;
    report.Document();
    return 0;
}

#pragma once
// The printed class overview: the two just-in-time pipelines that read the
// conference table at the moment the report asks ("Schueler": one record per
// pupil row, "Leistungen": one record per subject of the current row), the
// default layout, the grade colour rule of the grid and the user's template.
// After the overview comes a page of statistics (figures, bar charts and the
// pupils whose promotion is at risk) when the settings ask for it.
#include "JITPipeline.h"
#include "Report.h"

#include <functional>

class TKonferenz;

class TKonfReport {
public:
    // aDrawCommands: the library's draw-command classes the layout prints with
    // (check boxes); must outlive the report.
    // aKlasseText: the text of the window's class box; without it the loaded class.
    TKonfReport(TKonferenz& aKonf, const TDrawCommandRegistry& aDrawCommands, std::function<QString()> aKlasseText = {});

    TReport& Report() { return FReport; }
    TJITPipeline& Schueler() { return FSchueler; }
    TJITPipeline& Leistungen() { return FLeistungen; }

    // The overview as the window keeps it: A3 landscape, bands in millimetres.
    static TReportLayout DefaultLayout();
    // The rule that prints a grade red: exactly when the grid draws it red.
    static QString DeficitRuleName() { return QStringLiteral("Defizit"); }

    // Start of a conference: when the stored template name names an existing
    // file, that template replaces the default layout. A missing file says
    // nothing; a file that cannot be used gives its message through aMessage and
    // leaves the default layout.
    void LoadTemplateAtStart(const std::function<void(const QString&)>& aMessage);
    // Loads a template file; false (message given, default layout) when it cannot be used.
    bool LoadTemplate(const QString& aFileName, const std::function<void(const QString&)>& aMessage);
    // The designer's save: the stored template name becomes the file, then the template is written.
    void SaveTemplate(const QString& aFileName);

    // The statistics pages for a layout's page and margins (empty when switched off).
    std::vector<TReportPage> StatistikSeiten(const TReportLayout& aLayout) const;

    // "Übersicht drucken": the report reset, its pipelines closed and its device set,
    // ready for PrintReport of the window.
    TReport& Prepare(const QString& aDevice);
    void WritePdf(const QString& aFileName);

private:
    QVariant schuelerValue(const QString& aField, int aRow) const;
    QVariant leistungValue(const QString& aField, int aRecord) const;

    TKonferenz& FKonf;
    std::function<QString()> FKlasseText;
    TJITPipeline FSchueler;
    TJITPipeline FLeistungen;
    TReport FReport;
};

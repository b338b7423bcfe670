#pragma once
// A report: its layout, the pipelines and highlight rules its elements name,
// the device it prints on and the template it was loaded from.
#include "ReportDocument.h"
#include "ReportLayout.h"
#include "ReportPipeline.h"

#include <QDateTime>
#include <QMap>
#include <functional>
#include <optional>

class QWidget;
class TDrawCommandRegistry;

class TReport {
public:
    TReportLayout Layout;
    // Where PrintReport sends it: "dtScreen": the preview, from which the user
    // prints or saves a PDF; "dtPrinter": the printer dialog; "dtPDF": the file PdfFileName.
    QString DeviceType = QStringLiteral("dtScreen");
    QString PdfFileName;
    // The file the layout was loaded from or last saved to.
    QString TemplateFileName;
    // The moment printed by the date and time values; the clock when not set.
    QDateTime PrintDateTime;
    // Where the preview opens (its parent).
    QWidget* PreviewParent = nullptr;
    // The name a PDF of the report is proposed under (without folder and suffix).
    QString DocumentName;
    // The title and author its PDF files carry ("Zeugniskonferenz 07a 2024/25.2", the school).
    QString Title;
    QString Author;
    // The layout its owner starts with; the designer offers to return to it.
    std::optional<TReportLayout> DefaultLayout;
    // Pages its owner draws itself after the laid-out records (a page of figures):
    // asked once the records are laid out, with the layout for the page's size
    // and margins. Each page gets the footer band, and counts in "Seite x von y".
    // The commands stay clear of the footer: it takes Layout.Footer.Height above the bottom margin.
    std::function<std::vector<TReportPage>(const TReportLayout&)> AppendPages;
    // The draw-command classes the layout may use beyond text, lines and shapes
    // (check boxes); owned by the library, must outlive the report's use.
    // Without it such elements cannot be laid out.
    const TDrawCommandRegistry* DrawCommands = nullptr;

    // Pipelines are owned by the caller and must outlive the report's use.
    void AddPipeline(TReportPipeline* aPipeline) { FPipelines.insert(aPipeline->Name().toLower(), aPipeline); }
    TReportPipeline* Pipeline(const QString& aName) const { return FPipelines.value(aName.toLower()); }
    QStringList PipelineNames() const;
    void ClosePipelines();

    using TRule = std::function<bool(const QString& text)>;
    void AddRule(const QString& aName, TRule aRule) { FRules.insert(aName.toLower(), std::move(aRule)); }
    const TRule* Rule(const QString& aName) const;

    // Forgets the pages of the last print.
    void Reset() { FDocument.reset(); }
    // Lays the report out on the pipelines' current data (opening them).
    const TReportDocument& Document();
    // Writes the PDF file PdfFileName. Failures are raised. Printing on
    // DeviceType (preview, printer dialog or PDF) is PrintReport of the windows.
    void WritePdf();

    // Checks a layout against this report's pipelines and rules; raises
    // EReportError naming the first problem.
    void CheckLayout(const TReportLayout& aLayout) const;
    // Replaces the layout by a template file; the file's name is kept.
    // EReportError or EInOutError when it cannot be used (the layout stays).
    void LoadFromFile(const QString& aFileName);
    // Writes the layout as a template (beside, then renamed); the name is kept.
    void SaveToFile(const QString& aFileName);

private:
    QMap<QString, TReportPipeline*> FPipelines;
    QMap<QString, TRule> FRules;
    std::unique_ptr<TReportDocument> FDocument;
};

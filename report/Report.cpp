/*
 * Keeps a report's pipelines and highlight rules under lower-cased names and lays the report out
 * lazily into a cached document, which Reset discards. LoadFromFile reads a template, then parses
 * it and checks it against those pipelines and rules. Only after both succeed does it replace the
 * layout and discard the cached pages. SaveToFile writes the layout through SafeFile.
 */
#include "Report.h"

#include "Exceptions.h"
#include "ReportLayouter.h"
#include "ReportRenderer.h"
#include "ReportTemplate.h"
#include "SafeFile.h"
#include "SysErrors.h"

#include <QFile>
#include <cerrno>
#include <QFileInfo>

QStringList TReport::PipelineNames() const {
    QStringList names;
    for (const TReportPipeline* p : FPipelines) names << p->Name();
    return names;
}

void TReport::ClosePipelines() {
    for (TReportPipeline* p : FPipelines) p->Close();
}

// Rules are stored lower-cased by AddRule, so lookups ignore case.
const TReport::TRule* TReport::Rule(const QString& aName) const {
    const auto it = FRules.constFind(aName.toLower());
    return it == FRules.constEnd() ? nullptr : &it.value();
}

// The layout runs on the first call only; Title and Author are copied then, so later changes show
// only after Reset.
const TReportDocument& TReport::Document() {
    if (!FDocument) {
        FDocument = std::make_unique<TReportDocument>(TReportLayouter(*this).Run());
        FDocument->Title = Title;
        FDocument->Author = Author;
    }
    return *FDocument;
}

void TReport::WritePdf() { ReportRenderer::WritePdf(Document(), PdfFileName); }

namespace {
// Sub-report children are checked against the sub-report's pipeline. Other field elements use
// their own pipeline or the band's. Messages locate the fault, such as "Detailband, Element 3
// (Name)".
void checkElements(const TReport& r, const std::vector<TReportElement>& elements, const QString& bandPipeline,
                   const QString& where) {
    for (size_t i = 0; i < elements.size(); ++i) {
        const TReportElement& e = elements[i];
        const QString at = where + QStringLiteral(", Element %1").arg(i + 1) +
                           (e.Name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(e.Name));
        // A check box uses a field only when it names one.
        const bool usesField = e.Kind == TReportElementKind::DBText || e.Kind == TReportElementKind::Count ||
                               (e.Kind == TReportElementKind::CheckBox && !e.DataField.isEmpty());
        if (e.Kind == TReportElementKind::SubReport) {
            if (!r.Pipeline(e.DataPipeline))
                throw EReportError(at + QStringLiteral(": Unbekannte Datenquelle \"%1\".").arg(e.DataPipeline));
            checkElements(r, e.Children, e.DataPipeline, at);
        } else if (usesField) {
            const QString name = e.DataPipeline.isEmpty() ? bandPipeline : e.DataPipeline;
            const TReportPipeline* p = r.Pipeline(name);
            if (!p) throw EReportError(at + QStringLiteral(": Unbekannte Datenquelle \"%1\".").arg(name));
            if (!p->KnowsField(e.DataField))
                throw EReportError(at + QStringLiteral(": Die Datenquelle %1 hat kein Feld \"%2\".").arg(p->Name(), e.DataField));
        }
        // The rule check applies to every element kind, sub-reports included.
        if (!e.HighlightRule.isEmpty() && !r.Rule(e.HighlightRule))
            throw EReportError(at + QStringLiteral(": Unbekannte Farbregel \"%1\".").arg(e.HighlightRule));
    }
}
}  // namespace

void TReport::CheckLayout(const TReportLayout& l) const {
    // The layout's main pipeline is checked first; the first problem found is raised.
    if (!Pipeline(l.DataPipeline)) throw EReportError(QStringLiteral("Unbekannte Datenquelle \"%1\".").arg(l.DataPipeline));
    checkElements(*this, l.Title.Elements, l.DataPipeline, QStringLiteral("Titelband"));
    checkElements(*this, l.Header.Elements, l.DataPipeline, QStringLiteral("Kopfband"));
    checkElements(*this, l.Detail.Elements, l.DataPipeline, QStringLiteral("Detailband"));
    checkElements(*this, l.Footer.Elements, l.DataPipeline, QStringLiteral("Fußband"));
}

void TReport::LoadFromFile(const QString& aFileName) {
    // A pipe would block the open and a device never end: only a file is read.
    const QFileInfo info(aFileName);
    // A name that does not exist passes here, and the open below reports it.
    if (info.exists() && !info.isFile())
        throw EInOutError(QStringLiteral("Die Berichtsvorlage %1 ist keine gewöhnliche Datei.").arg(aFileName));
    QFile f(aFileName);
    // Cleared so that a failure which sets no errno falls back to Qt's error text.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int error = errno;
        throw EInOutError(QStringLiteral("Die Berichtsvorlage %1 kann nicht gelesen werden: %2")
                              .arg(aFileName, error != 0 ? SysErrorMessage(error) : f.errorString()));
    }
    // A template is a few kilobytes; a larger file is refused before it is parsed
    // (reading is bounded too, for a file that grows while it is read).
    constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    // A file already over the limit is not read; reading one byte more than the limit catches
    // growth: exactly 2 MiB passes, one byte more is refused.
    const QByteArray data = f.size() > kMaxBytes ? QByteArray() : f.read(kMaxBytes + 1);
    if (f.size() > kMaxBytes || data.size() > kMaxBytes)
        throw EReportError(QStringLiteral("Die Berichtsvorlage %1 ist unbrauchbar: Die Datei ist größer als 2 MB.").arg(aFileName));
    TReportLayout layout;
    // Only report errors are rewrapped with the file name; the layout is assigned after both steps
    // succeed, so a failure keeps the old one.
    try {
        layout = ReportTemplate::FromJson(data);
        CheckLayout(layout);
    } catch (const EReportError& e) {
        throw EReportError(QStringLiteral("Die Berichtsvorlage %1 ist unbrauchbar: %2").arg(aFileName, e.Message()));
    }
    Layout = std::move(layout);
    TemplateFileName = aFileName;
    // Drops pages laid out on the previous layout.
    Reset();
}

void TReport::SaveToFile(const QString& aFileName) {
    SafeFile f(aFileName);
    // Any failed step raises SafeFile's error text, and the stored file name changes only after
    // the commit succeeds.
    if (!f.open(QIODevice::WriteOnly) || f.write(ReportTemplate::ToJson(Layout)) < 0 || !f.commit())
        throw EInOutError(f.errorString());
    TemplateFileName = aFileName;
}

#pragma once
// Timetables on paper: one plan per A4 landscape page, laid out like the plan
// window. The cells take their texts, colours and sub-fields from PlanView,
// as the window's grid does; the pages are the report engine's draw commands,
// so preview, printer and PDF file come from its renderer. Works on the plan
// context it is handed; the command, the window and the tests share it.
#include "PlanVersions.h"
#include "ReportDocument.h"
#include "uStdPlan.h"

#include <QDate>
#include <QList>
#include <QString>

struct TSchulDaten;
class TPlanContext;

namespace PlanPrint {

// One page: the plan and the variant named in its heading (0: none named).
struct TPage {
    TStdPlan Plan;
    int Variant = 0;
};

// The plan of aKuerzel as the window loads it (aVariant 0: the variant the
// window would show), else the given variant, which the heading then names.
TPage LoadPage(TPlanContext& ctx, int aKuerzel, int aVariant);

// The pages in the given order, printed on aDate.
TReportDocument Document(const TPlanContext& ctx, const QList<TPage>& aPages, const QDate& aDate);

// The title of their PDF file: "Stundenplan Klasse 05a" for one plan (with the
// variant when one is named), "Klassenpläne" for several of a kind.
QString Title(const TPlanContext& ctx, const QList<TPage>& aPages);
// "Klassenplan: 5a", with the variant when one is named.
QString Heading(const TPlanContext& ctx, const TPage& aPage);
// The school's name from its school data, the lines joined.
QString SchoolName(const TSchulDaten& aSchool);
// "Klassenpläne", "Lehrerpläne", "Raumpläne".
QString KindPlural(TKueart aArt);

}  // namespace PlanPrint

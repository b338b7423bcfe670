#pragma once
// A report laid out into pages, ready for a renderer.
#include "ReportPage.h"

#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <vector>

class TReportDocument {
public:
    // The sheet (portrait measures) and how it is printed, millimetres.
    QSizeF PaperSize;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    std::vector<TReportPage> Pages;
    // The title and author a PDF of it carries in its document information.
    QString Title;
    QString Author;
    // The draw commands of all pages that are of a class.
    int CountOf(const QString& aClassName) const {
        int n = 0;
        for (const TReportPage& p : Pages)
            for (const auto& c : p.Commands) n += c->ClassName() == aClassName;
        return n;
    }
};

#pragma once
// The font printouts use. Layouts and templates name "Arial"; what fontconfig
// puts in its place differs from machine to machine (DejaVu Sans, Nimbus Sans,
// Liberation Sans), and with it every line break. Printouts therefore use
// Liberation Sans, which has Arial's metrics, loaded from the files of
// fonts-liberation2 whatever fontconfig offers.
#include <QString>

namespace ReportFonts {
// The family printouts use where a layout asks for Arial.
inline const QString kReportFamily = QStringLiteral("Liberation Sans");
// The Debian package that brings it.
inline const QString kReportFontPackage = QStringLiteral("fonts-liberation2");

// The family a text of a printout is drawn and measured with: the report
// family for Arial, any other family as named.
QString DrawnFamily(const QString& aFamily);
// Whether the report family could be loaded. When it cannot, Arial is left to
// fontconfig (and a warning names the package once).
bool ReportFamilyAvailable();
}  // namespace ReportFonts

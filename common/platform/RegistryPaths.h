#pragma once
// Every registry key the libraries and the host use, named once. Key names are
// compared without regard to case, so "VelTRA2000" and "Veltra2000" are the
// same key; each keeps the spelling it has always been written with, because a
// new key is created with the spelling of its first writer.
#include <QCoreApplication>
#include <QString>

namespace RegistryPaths {

// The product key of the host and its plug-ins.
inline QString ProductKey() { return QStringLiteral("\\Software\\Veltra2000"); }
// The host window's fields (connection strings, folders, school, class, plan file).
inline QString HostKey() { return ProductKey() + QStringLiteral("\\Host"); }
// The conference dialog's settings: relative to the root, as it is opened.
inline QString ZareduvadDialogKey() { return QStringLiteral("Software\\Veltra2000\\Plugins\\Zareduvaddialog"); }
// The report designer's window settings.
inline QString ReportDesignerKey() { return QStringLiteral("software\\veltra2000\\Plugins\\RBuilder"); }
// The place and size of the conference's single-pupil window.
inline QString EinzelleistungKey() { return QStringLiteral("Software\\Zareduvadmodul\\Einzelleistung"); }
// The place and size of the conference's statistics window.
inline QString StatistikKey() { return QStringLiteral("Software\\Zareduvadmodul\\Statistik"); }
// The stored database password, under the product key in its older spelling.
inline QString DatabasePasswordKey() { return QStringLiteral("\\Software\\VelTRA2000"); }

// A key under the running program's own name ("Software\Veltra\<aSubKey>"),
// relative to the root: grid column widths and the report settings.
inline QString ApplicationKey(const QString& aSubKey) {
    return QStringLiteral("Software\\") + QCoreApplication::applicationName() + QLatin1Char('\\') + aSubKey;
}

// The developer's choice of debug viewer ("FilePath").
inline QString DebugViewerKey() { return QStringLiteral("\\Software\\GExperts\\Debug"); }
// The list separator of the desktop's regional settings ("sList").
inline QString InternationalKey() { return QStringLiteral("\\Control Panel\\International"); }

}  // namespace RegistryPaths

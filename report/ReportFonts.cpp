#include "ReportFonts.h"

#include <QFontDatabase>
#include <QStandardPaths>
#include <QStringList>

namespace ReportFonts {
namespace {
// Where fonts-liberation2 puts its files, below a data folder (/usr/share, /usr/local/share, ~/.local/share).
constexpr const char* kFolder = "fonts/truetype/liberation2/";
constexpr const char* kFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                                  "LiberationSans-BoldItalic.ttf"};

bool loadReportFamily() {
    // The files themselves, not fontconfig's list: a fontconfig set-up without
    // them (or with another font answering to the name) must not change the print.
    bool regular = false;
    for (const char* name : kFiles) {
        const QString file =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, QLatin1String(kFolder) + QLatin1String(name));
        if (file.isEmpty()) continue;
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0 && name == kFiles[0] && QFontDatabase::applicationFontFamilies(id).contains(kReportFamily)) regular = true;
    }
    if (!regular)
        qWarning("%s", qUtf8Printable(QStringLiteral("Die Schrift %1 für Ausdrucke ist nicht installiert (Paket %2); "
                                                     "gedruckt wird mit der Schrift, die das System für Arial wählt.")
                                          .arg(kReportFamily, kReportFontPackage)));
    return regular;
}
}  // namespace

bool ReportFamilyAvailable() {
    static const bool available = loadReportFamily();
    return available;
}

QString DrawnFamily(const QString& aFamily) {
    if (aFamily.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0 || !ReportFamilyAvailable()) return aFamily;
    return kReportFamily;
}
}  // namespace ReportFonts

#pragma once
// The conference's per-user settings: one table of the registry values, their
// kinds and defaults, read and written in this order.
#include "RegistryPaths.h"

#include <QFont>
#include <QString>

#include <optional>

class TRegistry;

// Registry base of the settings (under the current user).
inline const QString kZareduvadRegBasis = RegistryPaths::ZareduvadDialogKey();

struct TKonfSettings {
    // Grid font; a value that was not read leaves the font as designed.
    std::optional<QString> FontName;
    std::optional<int> FontSize;
    std::optional<int> FontColor;
    std::optional<quint8> FontStyle;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    QString LetzteKlasse;
    bool SpaltenFaerben = false;
    bool FehlendeNoten = false;
    bool KopfnotenAusblenden = false;
    int Markierungsfarbe = 65535;  // yellow as a Windows colour value ($00BBGGRR)
    int Spaltenbreite = 25;
    bool OhneAbgFaecher = false;  // value "MitAbgeschlFaechern": 1 leaves completed subjects out
    bool AufsZeugnis = true;
    bool LernbereichsNoten = true;
    bool UseFachfarben = true;
    bool LeereSpaltenAusblenden = true;
    bool MitPseudoNoten = false;
    bool SchuelerNumerieren = true;
    // The statistics: the promotion hint's thresholds (deficits in all, in main
    // subjects; 0 switches that part off) and the statistics page of the overview print.
    int VersetzungDefizite = 2;
    int VersetzungHauptfachDefizite = 1;
    bool StatistikDrucken = true;

    // The Boolean option stored under a value name ("MitAbgeschlFaechern", …);
    // nullptr for a name that is no Boolean option of the table.
    bool* FlagByValueName(const QString& valueName);
    // Every Boolean value name, in table order.
    static QStringList FlagValueNames();
};

// Reads the settings under regBasis in table order. The first value that is
// missing or of the wrong kind ends the reading; what was not read keeps its
// value in settings. Once everything up to "FehlendeNoten" was read the
// conduct-mark columns start hidden, whatever "KopfnotenZeigen" holds.
// Returns the number of values read. The statistics values came later: each is
// read on its own (a missing one keeps its default) and not counted.
int LoadKonfSettings(const QString& regBasis, TKonfSettings& settings);

// Writes them in table order; a failure ends the writing silently.
void SaveKonfSettings(const QString& regBasis, const TKonfSettings& settings);

// Per-class values under regBasis\Klassen\<class>.
QString KlassenKey(const QString& regBasis, const QString& klasse);

// The grid font: the designed font with the stored name, size and style.
QFont KonfGridFont(const TKonfSettings& settings, QFont designed);

// The user's report template: the value "Reportname" under regBasis\Reports
// holds its full file name. Reading gives "" when nothing is stored; writing
// raises ERegistryException when the store cannot be written.
QString ReportsKey(const QString& regBasis);
QString LoadReportName(const QString& regBasis);
void SaveReportName(const QString& regBasis, const QString& fileName);

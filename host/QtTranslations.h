#pragma once
// Qt's own texts (standard buttons, file and folder dialogs) in German, as the
// rest of the program: the distribution's translations of Qt (Debian package
// qt6-translations-l10n), loaded into the running application.
#include <QString>

class QCoreApplication;

// Installs the German translation of Qt's own texts into app (the translator
// lives as long as app). Returns false, and changes nothing, when the
// translation is not installed: the texts then stay English.
bool InstallQtTranslations(QCoreApplication& app);

// The folder the translations are read from.
QString QtTranslationsDir();

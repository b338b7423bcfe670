#pragma once
// The output file of a conference command: checked before anything is read.
#include <QString>
#include <QStringList>

// Why the output may not be written, empty when it may: one of the SQLite
// databases the run reads (whatever --overwrite says), or what every command
// refuses (SafeFile::outputRefusal; "-" is standard output for a text format).
QString OutputRefusal(const QString& aOut, const QStringList& aConnectionStrings, bool aOverwrite, bool aTextOutput = false);

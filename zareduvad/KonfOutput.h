#pragma once
// The output file of a conference command: checked before anything is read.
#include <QString>
#include <QStringList>

// Why the output may not be written, empty when it may: a folder, one of the
// SQLite databases the run reads (whatever --overwrite says), or an existing
// entry without --overwrite.
QString OutputRefusal(const QString& aOut, const QStringList& aConnectionStrings, bool aOverwrite);

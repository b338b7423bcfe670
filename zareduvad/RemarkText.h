#pragma once
// The texts of a remark as the remark editor makes them: placeholders for the
// pupil's names and gender forms, and the line ends a stored remark has. The
// editor, the conference command and the tests share them.
#include <QChar>
#include <QString>

// Whether a character may stand inside a gender form ("&…%…&").
bool IsFormChar(QChar c);
// The placeholders of a remark replaced: trimmed of blanks and line breaks at
// both ends, names filled in, the gender forms resolved for the code. An
// empty text stays as it is.
QString ReplacePlaceholdersIn(const QString& aText, const QString& aName, const QString& aVorname, int aGeschlecht);
// What OK makes of a typed text: the placeholders replaced (with aAutoErsetzen),
// each line followed by CR LF.
QString RemarkAsOnOk(const QString& aText, const QString& aName, const QString& aVorname, int aGeschlecht,
                     bool aAutoErsetzen = true);
// The text a cell (and every output of the table) shows for a stored remark:
// RTF as plain text, without the line breaks that end it (the editor stores
// each line followed by CR LF); inner breaks stay.
QString RemarkCellText(const QString& aStored);

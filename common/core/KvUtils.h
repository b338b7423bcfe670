#pragma once
// Grade scale, school-year texts, link date and the user's list
// separator. Free of widgets: the grid helpers are in GridUtils.h.
#include "FormatSettings.h"
#include "KvUtilsFlavor.h"
#include "kvStrUtils.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// What a start-up sets up, kept by the library's load object and handed to
// what needs it; nothing of it is process-wide.
struct TKvUtilsProfile {
    TKvUtilsFlavor Flavor = TKvUtilsFlavor::Classic;
    TBoolTexts BoolTexts;
    QChar ListSeparator = QLatin1Char(';');
};
// The start-up of a library. The classic one reads the user's list separator
// (ReadListSeparator); neither writes anything.
TKvUtilsProfile InitKvUtils(TKvUtilsFlavor aFlavor);

// Points (name) to grade (value), 26 entries. Constant: built on first use, the
// same for every library and start-up.
const TStringListEx& PointsTable();

QString GradeToPoints(const QString& aGrade);
QString PointsToGrade(const QString& aPoints);
bool IsDeficitGrade(const QString& aGrade);
bool IsEven(int n);
// 2023 and 2 give "2023/24.2", a section of 0 or less gives "2023/24"; blanks of
// the short year become zeros (1999/00.1).
QString SchoolYearText(int aYear, int aSection);
// Reads back what SchoolYearText wrote and what is stored in the databases and
// registry: lenient, as those texts come from older versions too. The year is
// the number before "/" (0 without one), the section the digit after the
// first "." (0 without one: "2023/24" gives section 0). Never raises. Typed
// input of a section list is checked by the strict ParseSectionListText of the
// export instead.
void ParseSchoolYearText(const QString& aText, int& aYear, int& aSection);
QString SafeFileName(const QString& aName);
// Date-times here are plain calendar values without a zone (kept as UTC in QDateTime).
QDateTime UnixSecondsToDateTime(quint32 aSeconds);
QDateTime GetLinkDate(const QString& aFileName);
// The one rule for today's school year and section: Jan-Feb section 1 of the
// previous year, Mar-Jul section 2 of the previous year, Aug-Dec section 1 of this year.
void CurrentSchoolYear(int& aYear, int& aSection, QDate aToday = QDate::currentDate());
// The user's list separator from the registry; ";" when there is none or the
// registry cannot be read. Never writes it.
QChar ReadListSeparator();

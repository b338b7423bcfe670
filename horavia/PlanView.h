#pragma once
// What the plan window shows, without any widget: the settings it works with,
// the text and colour of a cell, the sub-fields a cell is drawn in, stepping
// through a kind, the abbreviation menu's columns and the lists a Ctrl+click
// offers. The window, the command and the tests share it; what reads the
// abbreviation index is handed the plan context to read.
#include "PlanVersions.h"
#include "uOptions.h"
#include "uStdPlan.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class TPlanContext;

namespace PlanView {

// The display settings, clamped to what the model holds (6 days, 20 periods)
// and to at least one menu row, so no setting can size the grid past the plan
// or divide by zero.
struct TSettings {
    int Days = 5;
    int Periods = 8;
    int Feldzahl = 3;
    bool TwoLines = true;
    int MenuRows = 20;
};
TSettings Settings(const TVeltraplanOptions& o);

// Width of one cell in characters: Feldzahl × KueWidth + 3.
int FieldWidth(const TPlanContext& ctx, const TSettings& s);

bool IsCoupling(const TPlanCell& cell);
bool HasTeam(const TPlanContext& ctx, const TPlanCell& cell);

// The text of one cell of a plan of kind aArt.
QString CellText(const TPlanContext& ctx, TKueart aArt, const TPlanCell& cell, const TSettings& s, const TVeltraplanOptions& o);

// The colour a period cell is filled with; an invalid colour means the system's window colour.
QColor CellColor(const TPlanCell& cell, const TVeltraplanOptions& o);
QColor HeaderColor(const TVeltraplanOptions& o);

// The label of period row p (from 1) wherever a person reads it: the window's
// rows, the printed plan and the HTML page all count 1 to n, as the HTML export
// writes them. Only the XML export's Stunde attribute counts from the
// settings' first period (ErsteStd); it is data for other programs.
QString PeriodLabel(int p);
// The window's and the page's heading before the name: "Klassenplan:", "Lehrerplan:", "Raumplan:".
QString KindHeading(TKueart aArt);

// The rectangles the ";"-separated fields of a cell are drawn in, field 1 first;
// in two-line mode fields 3 and 4 form a second line.
QList<QRect> SubFieldRects(const TPlanContext& ctx, const QRect& cellRect, const TPlanCell& cell, const TSettings& s);
// The fields of a cell text, as many as SubFieldRects gives rectangles.
QStringList SubFieldTexts(const QString& cellText, int count);

// Stepping through a kind in alphabetical order.
enum class TStep { First, Prior, Next, Last };
int Step(const TPlanContext& ctx, TKueart aArt, int aKue, TStep aStep);
bool IsFirst(const TPlanContext& ctx, TKueart aArt, int aKue);  // the navigator's BOF
bool IsLast(const TPlanContext& ctx, int aKue);                  // the navigator's EOF

// Every abbreviation of a kind in alphabetical order.
QList<int> KindOrder(const TPlanContext& ctx, TKueart aArt);
// Whether the k-th menu item (counting from 1) starts a new menu column.
bool StartsMenuColumn(int k, const TSettings& s);

// The index of a name of kind aArt: the exact stored name, else the entry whose
// name equals it once blanks around both are ignored; the kind's first (free)
// index when there is none.
int LocateKuerzel(const TPlanContext& ctx, TKueart aArt, const QString& aName);

// The entries a Ctrl+click on a coupling offers: for a teacher plan the members'
// classes, for a class plan their teachers, as stored; free entries left out.
QStringList CouplingPartners(const TPlanContext& ctx, TKueart aPlanArt, int aCoupling);
QString CouplingTitle(const TPlanContext& ctx, TKueart aPlanArt, int aCoupling);
// The coupling index of a coupling cell (its first partner, else its second).
int CouplingOf(const TPlanCell& cell);

// The day names by index 0 to 7.
QString LongDayName(int i);

}  // namespace PlanView

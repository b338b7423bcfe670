#pragma once
// The timetable plug-in's help: a short text per help context, shown in a box.
#include <QString>

// The help text of a context; empty when there is none.
QString PlanHelpText(int aContext);
// Shows the help of a context (or says that there is none).
void ShowPlanHelp(int aContext);

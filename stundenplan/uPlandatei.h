#pragma once
// The plan file of the timetabling module and the process-wide state that goes
// with the open plan. The file's parts live in their own headers: kinds and
// versions (PlanVersions.h), an abbreviation (tKueStr.h), the header
// (TWplHeader.h), the options record (TWplOptions.h), the string lists
// (TFileStringList.h) and the file itself (TWplFile.h).
#include "PlanVersions.h"
#include "TFileStringList.h"
#include "TWplFile.h"
#include "TWplHeader.h"
#include "TWplOptions.h"
#include "tKueStr.h"
#include "uOptions.h"
#include "uStdPlan.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Process-wide state beside the plan file.
extern int CurrentVariant;  // 1 at start and after every open
extern int CurrentWeek;     // ISO week of today once a header was read
extern int KueWidth;        // longest abbreviation loaded, 10 at start
extern QByteArray PrintOutText;

// Creates a new plan file: under a unique name beside aFileName (no file that is
// there is touched), filled by aFill, then renamed onto aFileName. Raises
// EInOutError with the reason; a failure leaves nothing behind.
void CreatePlanFile(const QString& aFileName, const std::function<void(TWplFile&)>& aFill = {});

// The plan file Horavia has open; replacing it frees the previous one.
TWplFile* CurrentPlanFile();
void SetCurrentPlanFile(std::unique_ptr<TWplFile> file);


#pragma once
// The plan file of the timetabling module and the context that holds the open
// plan (PlanContext.h). The file's parts live in their own headers: kinds and
// versions (PlanVersions.h), an abbreviation (tKueStr.h), the header
// (TWplHeader.h), the options record (TWplOptions.h), the string lists
// (TFileStringList.h) and the file itself (TWplFile.h).
#include "PlanContext.h"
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

// Creates a new plan file: under a unique name beside aFileName (no file that is
// there is touched), filled by aFill, then renamed onto aFileName. Raises
// EInOutError naming aFileName and the reason ("Der Datenträger ist voll") at the
// first write that fails, in aFill too; a failure leaves nothing behind, and
// what killed runs left beside aFileName is removed first
// (SafeFile::removeLeftovers). The file works with aContext while it is filled.
void CreatePlanFile(TPlanContext& aContext, const QString& aFileName, const std::function<void(TWplFile&)>& aFill = {});


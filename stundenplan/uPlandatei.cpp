#include "uPlandatei.h"

#include "Exceptions.h"
#include "SafeFile.h"

int CurrentVariant = 1;
int CurrentWeek = 1;
int KueWidth = 10;
QByteArray PrintOutText;

namespace {
std::unique_ptr<TWplFile>& currentPlanFileSlot() {
    static std::unique_ptr<TWplFile> file;
    return file;
}
}  // namespace

TWplFile* CurrentPlanFile() { return currentPlanFileSlot().get(); }

void SetCurrentPlanFile(std::unique_ptr<TWplFile> file) {
    // The previous file is closed (and written back) before the new one takes its place.
    currentPlanFileSlot().reset();
    currentPlanFileSlot() = std::move(file);
}

void CreatePlanFile(const QString& aFileName, const std::function<void(TWplFile&)>& aFill) {
    const QString failed = QStringLiteral("Die Plandatei %1 konnte nicht erstellt werden: %2");
    SafeFile target(aFileName);
    if (!target.open(QIODevice::WriteOnly)) throw EInOutError(failed.arg(aFileName, target.systemErrorText()));
    {
        TWplFile f(target.tempFileName(), TWplFile::CreateNew);
        if (f.Status() != 0) throw EInOutError(failed.arg(aFileName, f.ErrorText()));
        if (aFill) aFill(f);
    }
    if (!target.commit()) throw EInOutError(failed.arg(aFileName, target.systemErrorText()));
}

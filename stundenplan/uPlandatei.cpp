#include "uPlandatei.h"

#include "Exceptions.h"
#include "PlanFileIO.h"
#include "SafeFile.h"

void CreatePlanFile(TPlanContext& aContext, const QString& aFileName, const std::function<void(TWplFile&)>& aFill) {
    const QString failed = QStringLiteral("Die Plandatei %1 konnte nicht erstellt werden: %2");
    SafeFile::removeLeftovers({aFileName});
    SafeFile target(aFileName);
    target.setNamedTemporary();  // the plan layer opens the file by its name
    if (!target.open(QIODevice::WriteOnly)) throw EInOutError(failed.arg(aFileName, target.systemErrorText()));
    {
        TWplFile f(aContext, target.tempFileName(), TWplFile::CreateNew);
        if (f.Status() != 0) throw EInOutError(failed.arg(aFileName, f.ErrorText()));
        try {
            if (aFill) aFill(f);
            f.Close();
        } catch (const EPlanIOError& e) {
            // The first failing write ends the file: it is never renamed into place.
            f.WriteBackOnClose = false;
            throw EInOutError(failed.arg(aFileName, e.Text()));
        } catch (...) {
            f.WriteBackOnClose = false;
            throw;
        }
    }
    if (!target.commit()) throw EInOutError(failed.arg(aFileName, target.systemErrorText()));
}

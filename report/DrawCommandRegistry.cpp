#include "DrawCommandRegistry.h"

#include <QHash>

namespace {
// A heap table, freed with the last class: a library's unload may run after
// the static objects of other units are gone.
QHash<QString, TDrawCommandFactory>* gClasses = nullptr;
}  // namespace

void RegisterDrawCommandClass(const QString& aClassName, TDrawCommandFactory aFactory) {
    if (!gClasses) gClasses = new QHash<QString, TDrawCommandFactory>;
    gClasses->insert(aClassName, std::move(aFactory));
}

void UnregisterDrawCommandClass(const QString& aClassName) {
    if (!gClasses) return;
    gClasses->remove(aClassName);
    if (gClasses->isEmpty()) {
        delete gClasses;
        gClasses = nullptr;
    }
}

bool IsDrawCommandClassRegistered(const QString& aClassName) { return gClasses && gClasses->contains(aClassName); }

std::unique_ptr<TDrawCommand> CreateDrawCommand(const QString& aClassName) {
    if (!gClasses) return nullptr;
    const auto it = gClasses->constFind(aClassName);
    return it == gClasses->constEnd() ? nullptr : it.value()();
}

/*
 * Maps class names to factories so a report can create draw commands a library adds.
 */
#include "DrawCommandRegistry.h"

// A second registration under the same name replaces the first factory.
void TDrawCommandRegistry::Register(const QString& aClassName, TDrawCommandFactory aFactory) {
    FClasses.insert(aClassName, std::move(aFactory));
}

std::unique_ptr<TDrawCommand> TDrawCommandRegistry::Create(const QString& aClassName) const {
    const auto it = FClasses.constFind(aClassName);
    return it == FClasses.constEnd() ? nullptr : it.value()();
}

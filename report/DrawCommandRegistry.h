#pragma once
// The draw-command classes that a library adds to the engine, by class name.
// Each library keeps one registry for as long as it is loaded; a report lays
// out with the registry it is given (TReport::DrawCommands) and asks it for the
// commands of elements whose drawing a library provides.
#include "DrawCommand.h"

#include <QHash>
#include <functional>

using TDrawCommandFactory = std::function<std::unique_ptr<TDrawCommand>()>;

class TDrawCommandRegistry {
public:
    void Register(const QString& aClassName, TDrawCommandFactory aFactory);
    void Unregister(const QString& aClassName) { FClasses.remove(aClassName); }
    bool IsRegistered(const QString& aClassName) const { return FClasses.contains(aClassName); }
    // A new command of the class; nullptr when the class is not registered.
    std::unique_ptr<TDrawCommand> Create(const QString& aClassName) const;

private:
    QHash<QString, TDrawCommandFactory> FClasses;
};

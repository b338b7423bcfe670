#pragma once
// The draw-command classes that libraries add to the engine, by class name.
// The table lives while at least one class is registered; the engine asks it
// for the commands of elements whose drawing a library provides.
#include "DrawCommand.h"

#include <functional>

using TDrawCommandFactory = std::function<std::unique_ptr<TDrawCommand>()>;

void RegisterDrawCommandClass(const QString& aClassName, TDrawCommandFactory aFactory);
void UnregisterDrawCommandClass(const QString& aClassName);
bool IsDrawCommandClassRegistered(const QString& aClassName);
// A new command of the class; nullptr when the class is not registered.
std::unique_ptr<TDrawCommand> CreateDrawCommand(const QString& aClassName);

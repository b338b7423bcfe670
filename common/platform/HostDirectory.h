#pragma once
// The folder of the running program, where the plug-ins, the central
// connection files and Admin.ini lie beside it.
#include <QString>

// Absolute, with '/' separators and no trailing separator. Without a Qt
// application object (early start-up, tools) the folder of /proc/self/exe.
QString HostDirectory();

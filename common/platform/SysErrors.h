#pragma once
// The system's reasons in the program's language: every message that passes a
// reason of the operating system on takes its text from here, so "Permission
// denied" never stands beside German sentences.
#include <QString>

// The German text of an errno value; a value without a text of its own reads
// "Systemfehler N".
QString SysErrorMessage(int error);

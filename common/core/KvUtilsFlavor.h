#pragma once
// Which start-up a library runs. The export library (Tavex) has its own
// boolean texts, takes its list separator from the format settings and runs its
// own variants of the update check and message boxes; the conference and
// timetable libraries read the list separator from the registry. A library
// names its flavour; nothing asks a process-wide one.
enum class TKvUtilsFlavor { Classic, Tavex };

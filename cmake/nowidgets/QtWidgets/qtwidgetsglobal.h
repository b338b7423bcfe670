// Every Qt Widgets header includes this one first. Libraries of the logic layer
// find this file before Qt's, so a widget reached from them stops the build here
// instead of linking a window into a library that commands and tests use alone.
#error "Eine Logikbibliothek darf keine Qt-Widgets-Header einbinden (Fenster gehören in die *_ui-Bibliotheken)."

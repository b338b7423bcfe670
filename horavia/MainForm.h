#pragma once
// The application's main window (the host's), if it has one: the owner of the
// plug-in's plan windows and of the dialogs they open.
class QWidget;

QWidget* ApplicationMainForm();

// Every test binary of the logic libraries: offscreen QGuiApplication (fonts and
// colours work, no widgets), German locale, own registry store.
#include "TestSupportCore.h"

#include <QGuiApplication>

int main(int argc, char** argv) { return testing_support::RunAllTests<QGuiApplication>(argc, argv); }

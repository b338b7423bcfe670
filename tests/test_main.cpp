// Every test binary of windows: offscreen QApplication, German locale, own registry store.
#include "TestSupport.h"

#include <QApplication>

int main(int argc, char** argv) { return testing_support::RunAllTests<QApplication>(argc, argv); }

// Every test binary of the logic libraries: offscreen QGuiApplication (fonts and
// colours work, no widgets), German locale, own registry store.
#include "TestSupportCore.h"

#include <QGuiApplication>
#include <QLocale>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing_support::freshRegistry();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QGuiApplication app(argc, argv);
    app.setApplicationName("Veltra");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Gives window tests a freshly shown conference window and a fake that answers message boxes;
 * TearDown fails the test if any box text was left unexamined.
 */
#include "KonfWindowFixture.h"

#include "KonfSettings.h"
#include "Zareduvadform.h"

#include <QCoreApplication>

namespace konf_testing {
std::unique_ptr<TfrmZareduvad> KonfWindowTest::open() {
    auto f = std::make_unique<TfrmZareduvad>(nullptr, hostConn, internConn, testing_support::tempDir(), "libzareduvad.so",
                                             kZareduvadRegBasis, kSchule, DrawCommands());
    f->resize(1100, 420);
    f->show();
    // Lets the window finish its pending show and layout events before the test clicks into it.
    QCoreApplication::processEvents();
    return f;
}

void KonfWindowTest::SetUp() {
    KonfTest::SetUp();
    dialogs = std::make_unique<FakeDialogs>();
}

void KonfWindowTest::TearDown() {
    if (dialogs) {
        EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join('\n').toStdString();
    }
    dialogs.reset();
}
}  // namespace konf_testing

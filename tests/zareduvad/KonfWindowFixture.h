#pragma once
// The conference window on the test school of KonfFixture.h.
#include "FakeDialogs.h"
#include "KonfFixture.h"
#include "TestSupport.h"

#include <memory>

class TfrmZareduvad;

namespace konf_testing {
// Window tests: every message box is answered by the fake, and a test ends
// with none left unexamined.
class KonfWindowTest : public KonfTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The conference window on the test school, shown at 1100 × 420.
    std::unique_ptr<TfrmZareduvad> open();
    std::unique_ptr<FakeDialogs> dialogs;
};
}  // namespace konf_testing

#pragma once
// A small school for the conference tests, written row by row: school 300 is a
// comprehensive school (GE) in 2024/25, section 1, with class 07a (three pupils
// and every kind of result the table shows) and an upper-grade class EF.
#include <QString>
#include <QStringList>
#include "TestSupportCore.h"

#include <gtest/gtest.h>

class TDrawCommandRegistry;

namespace konf_testing {
constexpr int kSchule = 300;
// Fresh host and internal databases of this run's engine with the school in them.
void CreateSchool(QString& hostConn, QString& internConn);
// The school written into two empty databases.
void FillSchool(const QString& hostConn, const QString& internConn);

// The draw commands as the conference library registers them (the check box).
const TDrawCommandRegistry& DrawCommands();

// Runs `veltra conference ARGS…` in this process; stderr comes back as text.
using TCommandResult = testing_support::TCommandRun;
TCommandResult RunConferenceCommand(const QStringList& args);
// The rows of a statement on a database, each row's values joined by "|" (NULL as "null").
QStringList Rows(const QString& connection, const QString& sql);

// Tests on that school: it is made once per test binary on the engine of the
// run; every test starts with a fresh registry store and the conference's grade scale.
class KonfTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    static inline QString hostConn, internConn;
};

}  // namespace konf_testing

#pragma once
// A small school for the conference tests, written row by row: school 300 is a
// comprehensive school (GE) in 2024/25, section 1, with class 07a (three pupils
// and every kind of result the table shows) and an upper-grade class EF.
#include <QString>

namespace konf_testing {
constexpr int kSchule = 300;
// Fresh host and internal databases of this run's engine with the school in them.
void CreateSchool(QString& hostConn, QString& internConn);
}  // namespace konf_testing

#pragma once
// Fixture of the timetable data-layer tests: a plan context of its own whose
// messages are collected, default settings, a fixed clock and a fresh file
// name per test.
#include "Exceptions.h"
#include "TestSupportCore.h"
#include "Wpdb.h"
#include "uPlanUtils.h"
#include "uPlandatei.h"

#include <QDir>
#include <gtest/gtest.h>

class PlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        setClock(QDateTime(QDate(2015, 3, 5), QTime(14, 7, 9)));
        context.OnMessage = [this](const QString& text) { messages << text; };
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FPath = testing_support::tempDir() + QStringLiteral("/%1_%2.wpl").arg(info->test_suite_name(), info->name());
        QFile::remove(FPath);
    }
    void TearDown() override {
        context.SetFile(nullptr);
        PlanUtils::setClockForTesting({});
    }
    void setClock(const QDateTime& dt) {
        PlanUtils::setClockForTesting([dt] { return dt; });
    }
    // Opens the file as the context's plan file and loads the abbreviation index.
    TWplFile* openCurrent(const QString& path) {
        context.SetFile(std::make_unique<TWplFile>(context, path, 1));
        if (context.File()->Status() == 0) LoadAllKuerzel(context);
        return context.File();
    }
    const QString& path() const { return FPath; }

    TPlanContext context;
    QStringList messages;  // what the layer reported, oldest first

private:
    QString FPath;
};

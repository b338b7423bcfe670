#pragma once
// Small helpers shared by the tests, free of widgets: the logic tests link
// them without Qt Widgets.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace testing_support {
// The main of every test binary: offscreen platform, German locale, a registry
// store of its own, then the application TApp (QApplication or QGuiApplication).
template <typename TApp>
int RunAllTests(int argc, char** argv);

// A folder of the running test binary, removed at exit.
QString tempDir();
// Gives the test a fresh, empty registry store (the file under tempDir()).
void freshRegistry();
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& data);

// A command-line job run in this process, its output caught.
struct TCommandRun {
    int Code = -1;
    QString Out;
    QString Err;
};
// Runs job(argc, argv, out, err) with argv = name, args...
TCommandRun RunInProcess(const char* name, const QStringList& args,
                         const std::function<int(int, char**, std::FILE*, std::FILE*)>& job);

// The message of the exception of type E that aAction raises. No exception,
// or one of another type, fails the test and gives "<keine Ausnahme>" or
// "<andere Ausnahme: …>", so a comparison with the expected text fails as well.
template <typename E, typename F>
QString ThrownMessage(F&& aAction) {
    try {
        aAction();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what();
        return QStringLiteral("<andere Ausnahme: %1>").arg(QString::fromUtf8(e.what()));
    }
    ADD_FAILURE() << "no exception";
    return QStringLiteral("<keine Ausnahme>");
}

}  // namespace testing_support

#include <QByteArray>
#include <QStringList>
#include <ostream>
// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << "bytes(" << b.toHex(' ').toStdString() << ')'; }

template <typename TApp>
int testing_support::RunAllTests(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    freshRegistry();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TApp app(argc, argv);
    app.setApplicationName("Veltra");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once
// Everything the timetable layer keeps between calls: the open plan file, the
// abbreviation index built from it, the plan options, the current variant and
// week, and where the layer's messages go. There is no ambient one: the plug-in
// library, a command run or a test makes its own, and every function of the layer
// that reads or changes this state is handed the context it works on.
#include "PlanVersions.h"
#include "tKueStr.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class TTextFile;
class TWplFile;
class TVeltraplanOptions;

constexpr int KueIndexCount = 1337;  // global indices 0 .. 1336
constexpr int KueMarkerFirst = 1329; // first marker pseudo-entry
constexpr int KueFreiIndex = 1330;
constexpr int KueLastChecked = 1330; // index functions look no further

class TPlanContext {
public:
    TPlanContext();
    ~TPlanContext();
    TPlanContext(const TPlanContext&) = delete;
    TPlanContext& operator=(const TPlanContext&) = delete;

    int CurrentVariant = 1;  // 1 at start and after every open
    int CurrentWeek = 1;     // ISO week of today once a header was read
    int KueWidth = 10;       // longest abbreviation loaded, 10 at start
    QByteArray PrintOutText;
    // The diagnostic text file the plan dumps go to; none by default (dumps are then dropped).
    TTextFile* DiagnosticFile = nullptr;

    // The abbreviation index: names, alphabetical order and counts of every
    // catalogue entry by global index, rebuilt after each open.
    std::array<tKueStr, KueIndexCount> KueNames{};
    std::array<int16_t, KueIndexCount> KueOrder{};
    std::array<int, StoredKueArten> KueCount{};

    TVeltraplanOptions& Options() { return *FOptions; }
    const TVeltraplanOptions& Options() const { return *FOptions; }
    // Back to the defaults, as after start.
    void ResetOptions();

    // The open plan file; replacing it closes (and writes back) the previous one first.
    TWplFile* File() const { return FFile.get(); }
    void SetFile(std::unique_ptr<TWplFile> file);

    // Problems the layer reports without failing (a plan record it could not
    // read, a file it could not write back on closing). Whoever holds the
    // context decides how they reach the user; without a receiver they go to
    // the debug output.
    std::function<void(const QString&)> OnMessage;
    void Message(const QString& text) const;

private:
    std::unique_ptr<TVeltraplanOptions> FOptions;
    std::unique_ptr<TWplFile> FFile;
};

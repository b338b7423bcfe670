#pragma once
// The abbreviation kinds with their global index ranges, and the plan-file
// versions: their signatures and the record sizes and block positions each stores.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

// Abbreviation kinds; only the first seven are stored in plan files.
enum TKueart : uint8_t { leh, kla, rau, fac, kop, abt, raq, num0, num, err, proz, jahrg };
constexpr int StoredKueArten = 7;

QString KueArtName(TKueart k);
QString KueArtPrefix(TKueart k);

// Global index ranges per kind (by TKueart order leh, kla, rau, fac, kop, abt, raq).
constexpr std::array<int16_t, StoredKueArten> KueFirst{0, 514, 1028, 771, 257, 1285, 1307};
constexpr std::array<int16_t, StoredKueArten> KueLast{256, 770, 1284, 1027, 513, 1306, 1328};
// Current record size of each kind's data table.
constexpr std::array<int, StoredKueArten> RecSize{907, 414, 31, 42, 582, 27, 69};
constexpr int MaxRecSize = 907;
inline int KueRecords(TKueart k) { return KueLast[k] - KueFirst[k] + 1; }

// Signatures of all file versions (version = position + 1) and their release dates.
const QStringList& PlanSignatures();
const QStringList& PlanSignatureDates();
constexpr int FirstOpenableVersion = 19;
constexpr int CurrentPlanVersion = 30;
// Size of a kind's record as a file of the given version stores it.
int StoredDataSize(TKueart k, int version);
// Versions 19-21 and 24 keep plans in the older layout.
bool UsesOldPlanLayout(int version);

// File positions of the blocks that follow the plan tables (versions 26 and later).
constexpr qint64 SchulDatenPos = 2949355;
constexpr qint64 StringListsPos = 2951675;
constexpr int SchulDatenVersion = 26;

// Size of one stored abbreviation (a length byte and ten characters).
constexpr int KueStrSize = 11;
// Variants each stored plan record holds.
constexpr int PlanVariants = 2;

#pragma once
// The settings file of the plan options, key by key: section, key, kind,
// default and the option it fills. LoadOptions and SaveOptions both walk
// these tables, so a key, its section and its default are written down once.
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class TVeltraplanOptions;

struct TPlanOptionKey {
    // How the value stands in the file: text, a whole number, or a flag read
    // as a truth value and written as 0 or 1.
    enum class TKind { Text, Number, Flag };
    QString Section;
    QString Key;
    TKind Kind = TKind::Text;
    // Evaluated at reading: some follow the host or forms folder of the options read into.
    std::function<QVariant(const TVeltraplanOptions&)> Default;
    std::function<QVariant(const TVeltraplanOptions&)> Get;
    std::function<void(TVeltraplanOptions&, const QVariant&)> Set;
    // False for settings an administrator writes by hand: read, never written back.
    bool Saved = true;
};

// The single keys, in the order SaveOptions writes them (a new file lists them
// so), which is also an order in which each default can rely on the keys
// read before it.
const std::vector<TPlanOptionKey>& PlanOptionKeys();
// The start times of the periods and the period length ("Anfangszeiten"):
// written after the marker and supervision lists.
const std::vector<TPlanOptionKey>& PlanStartTimeKeys();

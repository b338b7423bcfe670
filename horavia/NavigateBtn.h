/*
 * Defines the navigator buttons and a set of them stored as a 16-bit mask, with one bit per button
 * at its enum position.
 */
#pragma once
// The buttons of the plan navigator in their order on the bar, and a set of them.
#include <bit>
#include <cstdint>
#include <initializer_list>

enum TNavigateBtn : uint8_t { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
constexpr int NavigateBtnCount = 10;

class TButtonSet {
public:
    constexpr TButtonSet() = default;
    constexpr TButtonSet(std::initializer_list<TNavigateBtn> buttons) {
        for (TNavigateBtn b : buttons) FBits |= bit(b);
    }
    static constexpr TButtonSet All() {
        TButtonSet s;
        // (1 << 10) - 1 is 1023, the ten low bits; NavigateBtnCount must equal the number of
        // enumerators for All to match the enum.
        s.FBits = uint16_t((1u << NavigateBtnCount) - 1);
        return s;
    }
    constexpr bool contains(TNavigateBtn b) const { return (FBits & bit(b)) != 0; }
    constexpr void insert(TNavigateBtn b) { FBits |= bit(b); }
    // ~ promotes to int, so the result is cut back to 16 bits before masking.
    constexpr void remove(TNavigateBtn b) { FBits &= uint16_t(~bit(b)); }
    constexpr int count() const { return std::popcount(FBits); }
    constexpr bool operator==(const TButtonSet&) const = default;

private:
    static constexpr uint16_t bit(TNavigateBtn b) { return uint16_t(1u << b); }
    uint16_t FBits = 0;
};

#pragma once

#include <cstdint>

namespace pocherkon {

// A snapshot of the questionnaire: the chosen option of every trait group
// (zero-based, -1 when nothing is chosen) and whether each mark is ticked.
// There is no group numbered 10. A value-initialised record is all zeros;
// DefaultSelection() gives the questionnaire's start state.
struct TSelection {
    std::int32_t RG1 = 0;
    std::int32_t RG2 = 0;
    std::int32_t RG3 = 0;
    std::int32_t RG4 = 0;
    std::int32_t RG5 = 0;
    std::int32_t RG6 = 0;
    std::int32_t RG7 = 0;
    std::int32_t RG8 = 0;
    std::int32_t RG9 = 0;
    std::int32_t RG11 = 0;
    std::int32_t RG12 = 0;
    std::int32_t RG13 = 0;
    std::int32_t RG14 = 0;
    bool B1 = false;
    bool B2 = false;
    bool B3 = false;
    bool B4 = false;

    friend bool operator==(const TSelection &, const TSelection &) = default;
};

// The state at start-up, built from the model table's defaults.
TSelection DefaultSelection();

// Every group back to its default, every mark cleared.
void Reset(TSelection &selection);

} // namespace pocherkon

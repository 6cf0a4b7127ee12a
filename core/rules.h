#pragma once

#include "selection.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pocherkon {

// How the report reads one trait group: a heading and one sentence per
// option, in option order.
struct GroupRule {
    std::string_view name; // control name, e.g. "RG3"
    std::string_view heading;
    std::span<const std::string_view> sentences;
    std::int32_t TSelection::*field;
};

struct MarkRule {
    std::string_view name; // control name, e.g. "B1"
    std::string_view sentence;
    bool TSelection::*field;
};

// Group rules in report order (not control-number order).
std::span<const GroupRule> GroupRules();
// Mark rules in report order B1 ... B4.
std::span<const MarkRule> MarkRules();

// The sentence for an option index, or nothing when the index names no
// option (negative or past the last one).
std::optional<std::string_view> Sentence(const GroupRule &rule, std::int32_t index);

} // namespace pocherkon

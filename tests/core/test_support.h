#pragma once

#include "report.h"
#include "selection.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon::test {

// What the report must say for one trait group, typed out independently of
// the core's own tables so that a slip in either shows up.
struct ExpectedGroup {
    std::int32_t TSelection::*field;
    std::string_view heading;
    std::vector<std::string_view> sentences; // one per option
};

// The thirteen groups in report order.
const std::vector<ExpectedGroup> &ExpectedGroups();

struct ExpectedMark {
    bool TSelection::*field;
    std::string_view sentence;
};

// The four marks in report order.
const std::array<ExpectedMark, 4> &ExpectedMarks();

// Russian weekday and month names, ":" as time separator.
DateNames RussianNames();

// glibc's iconv, used as an independent reference for Windows-1251.
class Iconv {
public:
    Iconv(const char *to, const char *from);
    ~Iconv();
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    // The converted text, or nothing when iconv refuses any part of it.
    std::optional<std::string> operator()(std::string_view in);

private:
    iconv_t cd_;
};

// The text of one code point in UTF-8.
std::string Utf8(char32_t cp);

} // namespace pocherkon::test

#include "report_file.h"

#include "cp1251.h"
#include "report_file_save.h"

#include <algorithm>
#include <system_error>

namespace pocherkon {
namespace fs = std::filesystem;

namespace detail {

WriteResult CannotCreate(std::string_view shownPath, std::string_view description) {
    std::string message = "Cannot create file \"";
    message += shownPath;
    message += "\". ";
    message += TrimErrorDescription(description);
    return Failure(std::move(message));
}

} // namespace detail

std::optional<std::string> EncodeReport(std::span<const std::string> lines) {
    std::size_t size = 0;
    for (const auto &line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const auto &line : lines) {
        const auto encoded = EncodeCp1251(line);
        if (!encoded)
            return std::nullopt;
        bytes += *encoded;
        bytes += "\r\n";
    }
    return bytes;
}

namespace detail {

unsigned long TemporaryOwner(std::string_view name) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isAlnum = [&](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    const std::size_t mark = name.rfind(kTemporaryMark);
    // Alone at the start (Windows), or after ".<the target's name>." (POSIX).
    if (mark == std::string_view::npos ||
        (mark != 0 && (name.front() != '.' || mark < 2 || name[mark - 1] != '.')))
        return 0;
    std::string_view rest = name.substr(mark + kTemporaryMark.size());
    unsigned long pid = 0;
    std::size_t digits = 0;
    for (; digits < rest.size() && isDigit(rest[digits]) && digits < 10; ++digits)
        pid = pid * 10 + static_cast<unsigned long>(rest[digits] - '0');
    if (digits == 0 || digits >= rest.size() || rest[digits] != '-')
        return 0;
    rest.remove_prefix(digits + 1);
    const bool posix =
        mark != 0 && rest.size() == 6 && std::all_of(rest.begin(), rest.end(), isAlnum);
    const bool windows = mark == 0 && rest.size() == 12 && rest.substr(8) == ".tmp" &&
                         std::all_of(rest.begin(), rest.begin() + 8, isAlnum);
    return posix || windows ? pid : 0;
}

} // namespace detail

std::string DefaultErrorText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

std::string TrimErrorDescription(std::string_view description) {
    while (!description.empty()) {
        const auto last = static_cast<unsigned char>(description.back());
        if (last > 32 && last != '.')
            break;
        description.remove_suffix(1);
    }
    return std::string(description);
}

} // namespace pocherkon

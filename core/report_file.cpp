/*
 * Turns report lines into the bytes of the file and tidies the end of error messages, without
 * touching a file.
 */
#include "report_file.h"

#include "cp1251.h"

namespace pocherkon {

std::optional<std::string> EncodeReport(std::span<const std::string> lines) {
    std::size_t size = 0;
    // An upper bound: Windows-1251 takes one byte per character, UTF-8 at least one; the 2 is for
    // CR LF.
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

std::string DefaultErrorText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

std::string TrimErrorDescription(std::string_view description) {
    while (!description.empty()) {
        // Unsigned, since a UTF-8 byte above 127 could otherwise be negative, pass for a control
        // character and be cut off.
        const auto last = static_cast<unsigned char>(description.back());
        if (last > 32 && last != '.')
            break;
        description.remove_suffix(1);
    }
    return std::string(description);
}

} // namespace pocherkon

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pocherkon {

// UTF-8 text to Windows-1251 bytes; nothing when the text is not valid UTF-8
// or holds a character the code page cannot represent.
std::optional<std::string> EncodeCp1251(std::string_view utf8);

bool IsCp1251Encodable(std::string_view utf8);

// One Windows-1251 byte as a Unicode code point; nothing for 0x98, the only
// byte the code page leaves undefined.
std::optional<char32_t> Cp1251ToUnicode(unsigned char byte);

} // namespace pocherkon

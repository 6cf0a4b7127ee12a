#pragma once

#include <string>
#include <string_view>

// Text from the Windows API in the core's UTF-8. Windows only.

namespace pocherkon {

// UTF-16 as Windows keeps it (WTF-16) in UTF-8: a lone surrogate, legal in
// a file name, becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

// The system's own description of an error, in the language Windows picks
// for its messages, without the trailing line break, spaces and full stops
// it comes with; empty where it has none.
std::string SystemErrorDescription(unsigned long error);

} // namespace pocherkon

/*
 * Brings UTF-16 text and system error codes into UTF-8, the error path reusing the text conversion
 * before trimming.
 */
#include "system_text.h"

#include "report_file.h"

#include <windows.h>

namespace pocherkon {

std::string ToUtf8(std::wstring_view text) {
    // WideCharToMultiByte treats a zero length as an error, so empty text never reaches it.
    if (text.empty())
        return {};
    // Without WC_ERR_INVALID_CHARS a lone surrogate is replaced, not refused.
    const int length = static_cast<int>(text.size());
    // The null buffer makes this call only count bytes: two Cyrillic letters give 4, with no
    // terminator.
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string SystemErrorDescription(unsigned long error) {
    wchar_t *buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    // On failure the buffer stays null, which LocalFree accepts.
    const std::string text =
        length != 0 ? ToUtf8(std::wstring_view(buffer, length)) : std::string();
    ::LocalFree(buffer);
    return TrimErrorDescription(text);
}

} // namespace pocherkon

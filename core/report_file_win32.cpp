#include "report_file_detail.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace pocherkon::detail {
namespace fs = std::filesystem;

namespace {

// Attributes a saved report keeps from the file it replaces; the others
// (read-only is refused, compressed and the like are the folder's business)
// cannot be set through the basic information.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { Close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    bool Close() {
        const bool ok = h_ == INVALID_HANDLE_VALUE || ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

std::string Utf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                              size, nullptr, nullptr);
    return out;
}

// The system's own description of an error, in the language Windows picks
// for its messages; empty where it has none.
std::string SystemMessage(DWORD error) {
    wchar_t *buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::string text = length != 0 ? Utf8(std::wstring_view(buffer, length)) : std::string();
    ::LocalFree(buffer);
    return text;
}

WriteResult CannotCreateError(const std::string &shownPath, DWORD error) {
    return CannotCreate(shownPath, SystemMessage(error));
}

WriteResult StreamWriteError() { return Failure(std::string(kStreamWriteError)); }

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool SeekTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// What an existing target is, looked at through a handle that follows
// links and opens devices without touching their contents.
struct Existing {
    bool exists = false;
    DWORD attributes = 0;
    bool regularFile = false; // a file on a disk, not a folder or device
    DWORD links = 1;
    std::wstring finalPath; // the file a link leads to
};

Existing LookAt(const std::wstring &path) {
    Existing found;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return found;
    found.exists = true;
    found.attributes = attributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return found;
    Handle probe(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe || ::GetFileType(probe.get()) != FILE_TYPE_DISK)
        return found;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(probe.get(), &info))
        return found;
    found.regularFile = true;
    found.attributes = info.dwFileAttributes;
    found.links = info.nNumberOfLinks;
    std::wstring final(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            probe.get(), final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            break;
        if (length < final.size()) {
            final.resize(length);
            found.finalPath = std::move(final);
            break;
        }
        final.assign(length, L'\0');
    }
    return found;
}

// Used where no replacement can be made: the new text goes into the file
// itself, but only after the file has grown to hold all of it, so that a
// full disk leaves the old text untouched. Devices are simply written to.
WriteResult WriteInPlace(const std::wstring &target, const std::string &shownPath,
                         std::string_view bytes) {
    Handle file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return CannotCreateError(shownPath, ::GetLastError());
    const bool created = ::GetLastError() != ERROR_ALREADY_EXISTS;
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return WriteAll(file.get(), bytes) ? WriteResult{} : StreamWriteError();

    LARGE_INTEGER size{};
    const bool reserved = ::GetFileSizeEx(file.get(), &size) &&
                          (static_cast<std::uint64_t>(size.QuadPart) >= bytes.size() ||
                           (SeekTo(file.get(), bytes.size()) && ::SetEndOfFile(file.get())));
    if (!reserved) {
        file.Close();
        if (created)
            ::DeleteFileW(target.c_str());
        return StreamWriteError();
    }
    const bool written = SeekTo(file.get(), 0) && WriteAll(file.get(), bytes) &&
                         ::SetEndOfFile(file.get()) && ::FlushFileBuffers(file.get());
    const bool closed = file.Close();
    return written && closed ? WriteResult{} : StreamWriteError();
}

// A name of its own in the target's folder, short enough for any file
// system whatever the target's length; a clash with another file is simply
// tried again with the next name.
std::wstring TempName(const fs::path &folder, unsigned attempt) {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    const std::uint64_t seed = static_cast<std::uint64_t>(counter.QuadPart) * 0x9E3779B97F4A7C15u ^
                               (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
                               (attempt * 0xBF58476D1CE4E5B9u);
    std::wstring name = L"~pocherkon-00000000.tmp";
    auto bits = static_cast<std::uint32_t>(seed ^ (seed >> 32));
    for (std::size_t i = 18; i >= 11; --i, bits >>= 4)
        name[i] = L"0123456789abcdef"[bits & 0xF];
    return (folder / name).wstring();
}

} // namespace

WriteResult WriteFile(const fs::path &full, std::string_view bytes) {
    const std::u8string name = full.lexically_normal().u8string();
    const std::string shown(name.begin(), name.end());
    const std::wstring given = full.wstring();

    const Existing existing = LookAt(given);
    if (existing.exists && !existing.regularFile)
        return WriteInPlace(given, shown, bytes);
    // Windows refuses to write a read-only file, while a rename over it may
    // succeed (Samba, Wine), so the attribute decides.
    if (existing.exists && (existing.attributes & FILE_ATTRIBUTE_READONLY))
        return CannotCreateError(shown, ERROR_ACCESS_DENIED);
    const std::wstring target = existing.finalPath.empty() ? given : existing.finalPath;
    // Replacing would leave the other names of the file with the old text.
    if (existing.links > 1)
        return WriteInPlace(target, shown, bytes);

    const fs::path folder = fs::path(target).parent_path();
    std::wstring temp;
    HANDLE raw = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempName(folder, attempt);
        raw = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
        const DWORD error = raw == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    Handle file(raw);
    if (!file)
        return WriteInPlace(target, shown, bytes);

    // The new file looks like the one it replaces (or like any new file)
    // once it takes the name.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes =
        existing.exists ? (existing.attributes & kKeptAttributes) : FILE_ATTRIBUTE_ARCHIVE;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    const bool written =
        WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get()) &&
        ::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic);
    const bool closed = file.Close();
    if (!written || !closed) {
        ::DeleteFileW(temp.c_str());
        return StreamWriteError();
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Refused (the file is open elsewhere without delete sharing, the
        // folder allows writing files but not replacing them): the file
        // itself may still be writable.
        ::DeleteFileW(temp.c_str());
        return WriteInPlace(target, shown, bytes);
    }
    return {};
}

} // namespace pocherkon::detail

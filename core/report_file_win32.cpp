#include "report_file_detail.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// How a save is carried out once DecideSave has chosen the method:
//  - The path is made full as Windows itself would open it
//    (GetFullPathNameW), keeping "\\server\share" and "\\?\" paths; the
//    wide path goes to the system untouched, lone surrogates and all.
//  - Replace / Create: the report goes to a hidden temporary file in the
//    target's folder made with delete-on-close, so that the system removes
//    it if the program dies. A replacement first takes the old file's
//    access list and checks it took. When the file is complete and flushed
//    it takes the target's name (see WriteNewFile). A rename refused
//    because a reader holds the file is tried again for a short while. A
//    process killed between the complete file's last step and the rename
//    leaves it under its temporary name; the next save in the folder
//    removes such files of processes that are gone.
//  - InPlace: the part past the old end is written and flushed first, then
//    the old text overwritten, every write checked; a failure puts the old
//    bytes back from memory.
//  - Device: written as it is.
//  - The fallback: no temporary file, an access list the new file cannot
//    hold, a rename still refused: an old file is written in place, a new
//    one made directly.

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

// UTF-16 as Windows keeps it (WTF-16) in UTF-8 for the messages: a lone
// surrogate, legal in a file name, is shown as U+FFFD.
std::string ShownText(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
            static_cast<char16_t>(text[i + 1]) >= 0xDC00 &&
            static_cast<char16_t>(text[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The path as Windows opens it: relative to the current folder, a drive's
// own current folder for "C:name", "\\server\share\..." and "\\?\..." kept
// as they are. The standard library's absolute() takes the last two for
// relative paths in some runtimes.
std::wstring FullPath(const std::wstring &path) {
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');
    }
    return path;
}

bool IsDevicePath(std::wstring_view path) {
    return path.size() > 4 && path.substr(0, 4) == L"\\\\.\\";
}

struct Target {
    std::wstring path; // the file itself, links followed
    std::string shown; // the full path as the message shows it
    DWORD attributes = 0;
    TargetFacts facts;
};

std::wstring FinalPath(HANDLE file) {
    std::wstring final(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return {};
        if (length < final.size()) {
            final.resize(length);
            return final;
        }
        final.assign(length, L'\0');
    }
    return {};
}

// What the target is, looked at through a handle that follows links and
// opens devices without touching their contents.
Target LookAt(const std::wstring &full) {
    Target t;
    t.path = full;
    t.shown = ShownText(full);
    if (IsDevicePath(full)) {
        t.facts.kind = TargetKind::Device;
        return t;
    }
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        t.facts.kind = TargetKind::Missing;
        return t;
    }
    t.attributes = attributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        t.facts.kind = TargetKind::Directory;
        return t;
    }
    t.facts.kind = TargetKind::Regular;
    // Windows refuses to write a read-only file, while a rename over it may
    // succeed (Samba, Wine), so the attribute decides.
    t.facts.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    Handle probe(::CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!probe || !::GetFileInformationByHandle(probe.get(), &info)) {
        // Not to be looked at, so not to be replaced either.
        t.facts.ownerKeepable = false;
        return t;
    }
    if (::GetFileType(probe.get()) != FILE_TYPE_DISK) {
        t.facts.kind = TargetKind::Device;
        return t;
    }
    t.attributes = info.dwFileAttributes;
    t.facts.links = info.nNumberOfLinks;
    if (std::wstring final = FinalPath(probe.get()); !final.empty())
        t.path = std::move(final);
    return t;
}

// ---- Devices, in place, directly --------------------------------------------

WriteResult WriteToDevice(const Target &target, std::string_view bytes) {
    Handle file(::CreateFileW(target.path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return CannotCreateError(target.shown, ::GetLastError());
    const bool written = WriteAll(file.get(), bytes);
    return file.Close() && written ? WriteResult{} : StreamWriteError();
}

// The writes of one in-place save, each checked, where a test may make the
// device fail.
class InPlaceFile {
public:
    InPlaceFile(HANDLE file, const SaveOptions &options)
        : file_(file), fault_(options.inPlaceWriteFault) {}

    bool WriteAt(std::string_view bytes, std::uint64_t offset) {
        if (!SeekTo(file_, offset))
            return false;
        while (!bytes.empty()) {
            DWORD size =
                bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
            if (fault_) {
                const long allowed = fault_(++writes_, size);
                if (allowed < 0)
                    return false;
                size = std::min(size, static_cast<DWORD>(allowed));
            }
            DWORD written = 0;
            if (size == 0 || !::WriteFile(file_, bytes.data(), size, &written, nullptr) ||
                written == 0)
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }

    bool ReadAt(std::string &into, std::uint64_t offset) {
        if (!SeekTo(file_, offset))
            return false;
        std::size_t done = 0;
        while (done < into.size()) {
            DWORD got = 0;
            const DWORD chunk = into.size() - done > 0x10000000u
                                    ? 0x10000000u
                                    : static_cast<DWORD>(into.size() - done);
            if (!::ReadFile(file_, into.data() + done, chunk, &got, nullptr) || got == 0)
                return false;
            done += got;
        }
        return true;
    }

    bool CutAt(std::uint64_t size) { return SeekTo(file_, size) && ::SetEndOfFile(file_); }

private:
    HANDLE file_;
    const std::function<long(int, std::size_t)> &fault_;
    int writes_ = 0;
};

// Puts the old file back after a failed write, as far as the device still
// takes writes: the overwritten start from memory, the old length.
WriteResult Restore(InPlaceFile &file, HANDLE handle, const std::optional<std::string> &before,
                    std::uint64_t oldSize) {
    if (before)
        file.WriteAt(*before, 0);
    file.CutAt(oldSize);
    ::FlushFileBuffers(handle);
    return StreamWriteError();
}

// Writes an existing file over without replacing it, so that its other
// names, owner and access list stay. Whatever the file system makes of a
// length set ahead (sparse under Wine, not promised by every file system),
// the part past the old end is written and flushed first, after the old
// text: a full disk fails there with the old bytes untouched. Only then is
// the old text overwritten, every write checked, and the overwritten bytes
// put back from memory if one fails.
WriteResult WriteInPlace(const Target &target, std::string_view bytes, const SaveOptions &options) {
    bool readable = true;
    HANDLE raw = ::CreateFileW(target.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
        readable = false; // write-only: nothing can be put back
        raw = ::CreateFileW(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    Handle handle(raw);
    if (!handle)
        return CannotCreateError(target.shown, ::GetLastError());
    if (::GetFileType(handle.get()) != FILE_TYPE_DISK) {
        const bool written = WriteAll(handle.get(), bytes);
        return handle.Close() && written ? WriteResult{} : StreamWriteError();
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.get(), &size))
        return StreamWriteError();
    const auto oldSize = static_cast<std::uint64_t>(size.QuadPart);
    const std::uint64_t newSize = bytes.size();
    InPlaceFile file(handle.get(), options);

    std::optional<std::string> before;
    if (readable) {
        before.emplace(static_cast<std::size_t>(std::min(oldSize, newSize)), '\0');
        if (!file.ReadAt(*before, 0))
            return StreamWriteError();
    }
    std::string_view head = bytes;
    if (newSize > oldSize) {
        if (!file.WriteAt(bytes.substr(static_cast<std::size_t>(oldSize)), oldSize) ||
            !::FlushFileBuffers(handle.get())) {
            file.CutAt(oldSize);
            return StreamWriteError();
        }
        head = bytes.substr(0, static_cast<std::size_t>(oldSize));
    }
    if (!file.WriteAt(head, 0) || !::FlushFileBuffers(handle.get()))
        return Restore(file, handle.get(), before, oldSize);
    // Cut only once the new text is safely written, so that a failure before
    // this point can still restore the old end.
    if (newSize < oldSize && (!file.CutAt(newSize) || !::FlushFileBuffers(handle.get())))
        return Restore(file, handle.get(), before, oldSize);
    return handle.Close() ? WriteResult{} : StreamWriteError();
}

// A new file where no temporary file can be made: created exclusively, and
// removed again if it cannot be written whole.
WriteResult CreateDirect(const Target &target, std::string_view bytes) {
    Handle file(::CreateFileW(target.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return CannotCreateError(target.shown, ::GetLastError());
    const bool written = WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
    if (!file.Close() || !written) {
        ::DeleteFileW(target.path.c_str());
        return StreamWriteError();
    }
    return {};
}

// ---- New files and replacing --------------------------------------------

std::wstring Folder(const std::wstring &path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// "~pocherkon-<process id>-<8 hex digits>.tmp": short enough for any file
// system whatever the target's length; a clash with another file is simply
// tried again with the next name.
std::wstring TempName(const std::wstring &folder, unsigned attempt) {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    const std::uint64_t seed = static_cast<std::uint64_t>(counter.QuadPart) * 0x9E3779B97F4A7C15u ^
                               (attempt * 0xBF58476D1CE4E5B9u);
    std::wstring name(kTemporaryMark.begin(), kTemporaryMark.end());
    name += std::to_wstring(::GetCurrentProcessId());
    name += L"-00000000.tmp";
    auto bits = static_cast<std::uint32_t>(seed ^ (seed >> 32));
    for (std::size_t i = name.size() - 5; i >= name.size() - 12; --i, bits >>= 4)
        name[i] = L"0123456789abcdef"[bits & 0xF];
    return folder + L"\\" + name;
}

bool ProcessIsGone(DWORD pid) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return ::GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// Temporary files whose process is gone: a save killed between letting its
// complete new file be kept and renaming it.
void RemoveStaleTemporaries(const std::wstring &folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\~pocherkon-*.tmp";
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const unsigned long owner = TemporaryOwner(ShownText(found.cFileName));
        if (owner == 0 || owner == ::GetCurrentProcessId() ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !ProcessIsGone(static_cast<DWORD>(owner)))
            continue;
        ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// Takes the delete-on-close mark off a file opened with it (Windows 10
// and later); false where the system cannot.
bool KeepOnClose(HANDLE file) {
    // FILE_DISPOSITION_INFO_EX with FILE_DISPOSITION_FLAG_ON_CLOSE alone.
    struct {
        ULONG Flags;
    } keep{0x00000008};
    return ::SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &keep,
                                        sizeof keep);
}

bool RenameTo(HANDLE file, const std::wstring &target, bool replace) {
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) +
                                      (target.size() + 1) * sizeof(wchar_t));
    auto *rename = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size()));
}

// Marks a file whose delete-on-close mark was taken off for deletion
// again.
void DeleteLeftover(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Another program has the file open without letting it be deleted or
// renamed (most editors and viewers do, briefly).
bool HeldByAReader(const std::wstring &path) {
    Handle probe(::CreateFileW(path.c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// A file's access list as it stands, with whether it is protected from the
// folder's.
struct AccessList {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    bool isProtected = false;
    bool ok = false;

    explicit AccessList(HANDLE file) {
        ok = ::GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               &dacl, nullptr, &descriptor) == ERROR_SUCCESS;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (ok && ::GetSecurityDescriptorControl(descriptor, &control, &revision))
            isProtected = (control & SE_DACL_PROTECTED) != 0;
    }
    explicit AccessList(const std::wstring &path) {
        Handle file(::CreateFileW(path.c_str(), READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (file)
            *this = AccessList(file.get());
    }
    AccessList(AccessList &&other) noexcept { *this = std::move(other); }
    AccessList &operator=(AccessList &&other) noexcept {
        std::swap(descriptor, other.descriptor);
        std::swap(dacl, other.dacl);
        std::swap(isProtected, other.isProtected);
        std::swap(ok, other.ok);
        return *this;
    }
    ~AccessList() {
        if (descriptor)
            ::LocalFree(descriptor);
    }

    bool operator==(const AccessList &other) const {
        if (!ok || !other.ok || isProtected != other.isProtected ||
            (dacl == nullptr) != (other.dacl == nullptr))
            return false;
        if (!dacl)
            return true;
        if (dacl->AceCount != other.dacl->AceCount)
            return false;
        for (WORD i = 0; i < dacl->AceCount; ++i) {
            void *mine = nullptr;
            void *theirs = nullptr;
            if (!::GetAce(dacl, i, &mine) || !::GetAce(other.dacl, i, &theirs))
                return false;
            const auto size = static_cast<const ACE_HEADER *>(mine)->AceSize;
            if (size != static_cast<const ACE_HEADER *>(theirs)->AceSize ||
                std::memcmp(mine, theirs, size) != 0)
                return false;
        }
        return true;
    }
};

// Gives the new file the old one's access list and checks that it took:
// where it did not exactly (Wine keeps permissions as Unix modes, which
// cannot hold every list), replacing would change who may read the report.
bool TakeAccessList(HANDLE temp, const std::wstring &target) {
    const AccessList old(target);
    if (!old.ok)
        return false;
    if (AccessList(temp) == old)
        return true; // both inherited from the folder, as usual
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | (old.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                     : UNPROTECTED_DACL_SECURITY_INFORMATION);
    return ::SetSecurityInfo(temp, SE_FILE_OBJECT, what, nullptr, nullptr, old.dacl, nullptr) ==
               ERROR_SUCCESS &&
           AccessList(temp) == old;
}

// A reader holding the old file blocks the rename; readers usually let go
// within a second, so it is tried again for a while.
template <typename Rename>
bool RenameWithPatience(const Target &target, bool replace, const SaveOptions &options,
                        Rename rename) {
    const auto deadline = std::chrono::steady_clock::now() + options.sharingPatience;
    while (!rename()) {
        if (!replace || !HeldByAReader(target.path) || std::chrono::steady_clock::now() >= deadline)
            return false;
        ::Sleep(20);
    }
    return true;
}

// A second name for the complete temporary file, in the same folder; empty
// where the drive has no hard links.
std::wstring LinkInFolder(const std::wstring &folder, const std::wstring &temp) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring second = TempName(folder, attempt + 100);
        if (::CreateHardLinkW(second.c_str(), temp.c_str(), nullptr))
            return second;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    return {};
}

// Replace or Create; nothing when the fallback is to be taken. The new file
// is made with delete-on-close, so that the system removes it whenever the
// program dies before it has its name; the marked name always goes with
// the handle. A new target is linked straight to its name. An old one is
// replaced by a rename of a second name (a hard link) of the complete
// file. Where the drive has no hard links (FAT), the mark is taken off
// (Windows 10 and later) and the file renamed through its handle.
std::optional<WriteResult> WriteNewFile(const Target &target, bool replace, std::string_view bytes,
                                        const SaveOptions &options) {
    const std::wstring folder = Folder(target.path);
    RemoveStaleTemporaries(folder);
    std::wstring temp;
    HANDLE raw = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TempName(folder, attempt);
        raw = ::CreateFileW(temp.c_str(),
                            GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        const DWORD error = raw == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    Handle file(raw);
    if (!file)
        return std::nullopt;
    if (replace && !TakeAccessList(file.get(), target.path))
        return std::nullopt; // deleted on close

    // The new file looks like the one it replaces (or like any new file)
    // once it takes the name.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = replace ? (target.attributes & kKeptAttributes) : FILE_ATTRIBUTE_ARCHIVE;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!WriteAll(file.get(), bytes) || !::FlushFileBuffers(file.get()) ||
        !::SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic))
        return StreamWriteError();

    if (!replace) {
        if (::CreateHardLinkW(target.path.c_str(), temp.c_str(), nullptr))
            return file.Close() ? WriteResult{} : StreamWriteError();
    } else if (std::wstring second = LinkInFolder(folder, temp); !second.empty()) {
        const bool renamed = RenameWithPatience(target, replace, options, [&] {
            return ::MoveFileExW(second.c_str(), target.path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        });
        if (!renamed) {
            ::DeleteFileW(second.c_str());
            return std::nullopt;
        }
        return file.Close() ? WriteResult{} : StreamWriteError();
    }
    // No hard links on this drive (FAT).
    if (!KeepOnClose(file.get()))
        return std::nullopt;
    const bool renamed = RenameWithPatience(
        target, replace, options, [&] { return RenameTo(file.get(), target.path, replace); });
    if (!renamed) {
        DeleteLeftover(file.get());
        return std::nullopt;
    }
    if (!file.Close())
        return StreamWriteError();
    // Should a file system have kept the mark all the same, the report went
    // with the handle: it is then written under its name directly.
    if (::GetFileAttributesW(target.path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return CreateDirect(target, bytes);
    return WriteResult{};
}

WriteResult Carry(Method method, const SavePlan &plan, const Target &target, std::string_view bytes,
                  const SaveOptions &options, Method &used) {
    used = method;
    switch (method) {
    case Method::Refuse:
        return CannotCreateError(target.shown, plan.refusal == Refusal::LinkLoop
                                                   ? ERROR_CANT_RESOLVE_FILENAME
                                                   : ERROR_ACCESS_DENIED);
    case Method::Device:
        return WriteToDevice(target, bytes);
    case Method::InPlace:
        return WriteInPlace(target, bytes, options);
    case Method::CreateDirect:
        return CreateDirect(target, bytes);
    case Method::Replace:
    case Method::Create:
        if (auto done = WriteNewFile(target, method == Method::Replace, bytes, options))
            return *done;
        return Carry(plan.fallback, plan, target, bytes, options, used);
    }
    return StreamWriteError();
}

} // namespace

WriteResult WriteFile(const fs::path &path, std::string_view bytes, const SaveOptions &options) {
    const Target target = LookAt(FullPath(path.native()));
    const SavePlan plan = DecideSave(target.facts);
    Method used = plan.method;
    WriteResult result = Carry(plan.method, plan, target, bytes, options, used);
    if (options.methodUsed)
        *options.methodUsed = used;
    return result;
}

} // namespace pocherkon::detail

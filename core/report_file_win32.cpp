#include "report_file_save.h"
#include "system_text.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The saving primitives on Windows. The wide path goes to the system
// untouched, lone surrogates and all. A new report is a hidden file made
// delete-on-close, so that the system removes it if the program dies; it
// takes its name through a second name (a hard link) renamed over the old
// file, or on drives without hard links (FAT), once the mark is taken off
// and the file closed, by a rename of its own name.

namespace pocherkon::detail {
namespace fs = std::filesystem;

namespace {

// Attributes a saved report keeps from the file it replaces; the others
// (read-only is refused, compressed and the like are the folder's business)
// cannot be set through the basic information.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

HANDLE H(Handle file) { return reinterpret_cast<HANDLE>(file); }

SystemError LastError() { return ::GetLastError(); }

class Owned {
public:
    explicit Owned(HANDLE h) : h_(h) {}
    ~Owned() {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

Opened Result(HANDLE h) {
    return h != INVALID_HANDLE_VALUE ? Opened{.handle = reinterpret_cast<Handle>(h)}
                                     : Opened{.error = LastError()};
}

// Asks the system for a path of unknown length, growing the buffer.
template <typename Ask> std::wstring AskForPath(Ask ask) {
    std::wstring text(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ask(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0)
            return {};
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.assign(length, L'\0');
    }
    return {};
}

// The path as Windows opens it: relative to the current folder, a drive's
// own current folder for "C:name", "\\server\share\..." and "\\?\..." kept
// as they are. The standard library's absolute() takes the last two for
// relative paths in some runtimes.
std::wstring FullPath(const std::wstring &path) {
    std::wstring full = AskForPath([&](wchar_t *into, DWORD size) {
        return ::GetFullPathNameW(path.c_str(), size, into, nullptr);
    });
    return full.empty() ? path : full;
}

std::wstring Folder(const std::wstring &path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// What makes process ids mean the same processes: the computer, by name
// and by the id Windows gives its installation (under Wine, each prefix its
// own); empty where either is unknown.
std::string ProcessIdSpace() {
    wchar_t computer[256];
    DWORD length = 256;
    if (!::GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, computer, &length))
        return {};
    wchar_t installation[64];
    DWORD size = sizeof installation;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                       RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, installation,
                       &size) != ERROR_SUCCESS)
        return {};
    return "windows " + ToUtf8(std::wstring_view(computer, length)) + " " + ToUtf8(installation);
}

// Read once: the computer and its installation stay the same while the
// program runs.
TemporaryOwner ThisProcess() {
    static const std::string machine = MachineDigest(ProcessIdSpace());
    return {.machine = machine, .process = ::GetCurrentProcessId()};
}

// A temporary name in the folder (plain ASCII); a clash with another file
// is simply tried again with the next name.
std::wstring TempName(const std::wstring &folder) {
    const std::string name = TemporaryName(ThisProcess(), RandomBits());
    return folder + L"\\" + std::wstring(name.begin(), name.end());
}

bool Taken(DWORD error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

// A second name for the complete temporary file, in the same folder; empty
// where the drive has no hard links.
std::wstring LinkInFolder(const std::wstring &temp) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::wstring second = TempName(Folder(temp));
        if (::CreateHardLinkW(second.c_str(), temp.c_str(), nullptr))
            return second;
        if (!Taken(::GetLastError()))
            break;
    }
    return {};
}

// Takes the delete-on-close mark off a file opened with it (Windows 10
// and later); false where the system cannot.
bool KeepOnClose(HANDLE file) {
    // FILE_DISPOSITION_INFO_EX with FILE_DISPOSITION_FLAG_ON_CLOSE alone.
    struct {
        ULONG Flags;
    } keep{.Flags = 0x00000008};
    return ::SetFileInformationByHandle(file, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &keep,
                                        sizeof keep);
}

bool SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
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
    AccessList(const AccessList &) = delete;
    AccessList &operator=(const AccessList &) = delete;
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
    const Owned file(::CreateFileW(target.c_str(), READ_CONTROL,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return false;
    const AccessList old(file.get());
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

bool SeekTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

DWORD Chunk(std::size_t size) {
    return size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
}

class WindowsFileSystem final : public FileSystem {
public:
    // What the target is, looked at through a handle that follows links and
    // opens devices without touching their contents.
    Target LookAt(const fs::path &path) override {
        const std::wstring full = FullPath(path.native());
        Target t;
        t.path = full;
        t.shown = ToUtf8(full);
        t.refusal = ERROR_ACCESS_DENIED;
        if (full.size() > 4 && full.compare(0, 4, L"\\\\.\\") == 0) {
            t.facts.kind = TargetKind::Device;
            return t;
        }
        const DWORD attributes = ::GetFileAttributesW(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            t.facts.kind = TargetKind::Missing;
            return t;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            t.facts.kind = TargetKind::Directory;
            return t;
        }
        t.facts.kind = TargetKind::Regular;
        const Owned probe(::CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                        nullptr));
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
        t.facts.links = info.nNumberOfLinks;
        std::wstring final = AskForPath([&](wchar_t *into, DWORD size) {
            return ::GetFinalPathNameByHandleW(probe.get(), into, size, FILE_NAME_NORMALIZED);
        });
        if (!final.empty())
            t.path = std::move(final);
        // Windows refuses to write a read-only file while a rename over it
        // may succeed (Samba, Wine); an access list that denies writing
        // counts as much, whatever the folder allows. A file another
        // program holds is still the saver's to write.
        t.facts.writable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
        if (t.facts.writable) {
            const Owned writer(::CreateFileW(full.c_str(), FILE_WRITE_DATA,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
            t.facts.writable = writer || ::GetLastError() != ERROR_ACCESS_DENIED;
        }
        return t;
    }

    std::string Describe(SystemError error) override {
        return SystemErrorDescription(static_cast<unsigned long>(error));
    }

    Opened OpenToOverwrite(const Target &target) override {
        HANDLE file =
            ::CreateFileW(target.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_ACCESS_DENIED)
            return Result(file);
        Opened opened =
            Result(::CreateFileW(target.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        opened.readable = false;
        return opened;
    }

    // Opened for overlapped writes, so that a write a reader never takes can
    // be given up.
    Opened OpenStream(const Target &target) override {
        return Result(::CreateFileW(target.path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr));
    }

    Opened CreateExclusive(const Target &target) override {
        return Result(::CreateFileW(target.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    // Shared with no reader or writer, so that no one else reads it before
    // it has the access list it is to have.
    Temporary MakeTemporary(const Target &target, bool) override {
        const std::wstring folder = Folder(target.path.native());
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            std::wstring temp = TempName(folder);
            const HANDLE file = ::CreateFileW(
                temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC,
                FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return {.handle = reinterpret_cast<Handle>(file), .name = std::move(temp)};
            if (!Taken(::GetLastError()))
                break;
        }
        return {.error = LastError()};
    }

    bool IsDisk(Handle file) override { return ::GetFileType(H(file)) == FILE_TYPE_DISK; }

    SystemError Size(Handle file, std::uint64_t &size) override {
        LARGE_INTEGER got{};
        if (!::GetFileSizeEx(H(file), &got))
            return LastError();
        size = static_cast<std::uint64_t>(got.QuadPart);
        return 0;
    }

    Io ReadAt(Handle file, char *into, std::size_t size, std::uint64_t offset) override {
        DWORD got = 0;
        if (!SeekTo(H(file), offset) || !::ReadFile(H(file), into, Chunk(size), &got, nullptr))
            return {.error = LastError()};
        return {.done = got};
    }

    Io WriteAt(Handle file, std::string_view bytes, std::uint64_t offset) override {
        DWORD written = 0;
        if (!SeekTo(H(file), offset) ||
            !::WriteFile(H(file), bytes.data(), Chunk(bytes.size()), &written, nullptr))
            return {.error = LastError()};
        return {.done = written};
    }

    // A pipe's reader that takes nothing within the time leaves the write
    // pending: it is cancelled, and what went through counts.
    Io WriteStream(Handle file, std::string_view bytes,
                   std::chrono::milliseconds patience) override {
        OVERLAPPED overlapped{};
        overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!overlapped.hEvent)
            return {.error = LastError()};
        const Owned event(overlapped.hEvent);
        DWORD written = 0;
        if (::WriteFile(H(file), bytes.data(), Chunk(bytes.size()), &written, &overlapped))
            return {.done = written};
        if (::GetLastError() != ERROR_IO_PENDING)
            return {.error = LastError()};
        if (::WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(patience.count())) !=
            WAIT_OBJECT_0)
            ::CancelIoEx(H(file), &overlapped);
        if (::GetOverlappedResult(H(file), &overlapped, &written, TRUE))
            return {.done = written};
        return {.done = written,
                .error = ::GetLastError() == ERROR_OPERATION_ABORTED ? 0 : LastError()};
    }

    SystemError Sync(Handle file) override { return ::FlushFileBuffers(H(file)) ? 0 : LastError(); }

    SystemError Truncate(Handle file, std::uint64_t size) override {
        return SeekTo(H(file), size) && ::SetEndOfFile(H(file)) ? 0 : LastError();
    }

    SystemError Close(Handle file) override { return ::CloseHandle(H(file)) ? 0 : LastError(); }

    SystemError CopyMetadata(const Temporary &file, const Target &old) override {
        const DWORD attributes = ::GetFileAttributesW(old.path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return LastError();
        if (!TakeAccessList(H(file.handle), old.path.native()))
            return ERROR_ACCESS_DENIED;
        return SetAttributes(H(file.handle), attributes & kKeptAttributes) ? 0 : LastError();
    }

    SystemError SetNewFileMetadata(const Temporary &file) override {
        return SetAttributes(H(file.handle), FILE_ATTRIBUTE_ARCHIVE) ? 0 : LastError();
    }

    // The marked name always goes with the handle. A new target is linked
    // straight to its name; an old one is replaced by a rename of a second
    // name. Without hard links the mark is taken off and the file closed
    // before its own name is renamed: the target's name is never handed to
    // a file that closing could still delete.
    SystemError TakeName(Temporary &file, const Target &target, bool replace) override {
        const std::wstring &to = target.path.native();
        const std::wstring &temp = file.name.native();
        if (file.handle != kNoHandle) {
            if (!replace && ::CreateHardLinkW(to.c_str(), temp.c_str(), nullptr))
                return 0;
            if (const std::wstring second = replace ? LinkInFolder(temp) : L""; !second.empty()) {
                if (::MoveFileExW(second.c_str(), to.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                    return 0;
                const SystemError error = LastError();
                ::DeleteFileW(second.c_str());
                return error;
            }
            // No hard links on this drive (FAT).
            if (!KeepOnClose(H(file.handle)))
                return LastError();
            const bool closed = ::CloseHandle(H(std::exchange(file.handle, kNoHandle)));
            // Should a file system have kept the mark all the same, the
            // report went with the handle and the old file is untouched.
            if (::GetFileAttributesW(temp.c_str()) == INVALID_FILE_ATTRIBUTES) {
                file.name.clear();
                return ERROR_FILE_NOT_FOUND;
            }
            if (!closed)
                return ERROR_WRITE_FAULT;
        }
        return ::MoveFileExW(temp.c_str(), to.c_str(),
                             (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : LastError();
    }

    // While its handle is open the file is marked to go with it; once the
    // handle is closed to rename it, only its name is left to remove.
    void Discard(Temporary &file) override {
        if (file.handle != kNoHandle)
            ::CloseHandle(H(std::exchange(file.handle, kNoHandle)));
        else if (!file.name.empty())
            ::DeleteFileW(file.name.c_str());
        file.name.clear();
    }

    void RemoveName(const fs::path &path) override { ::DeleteFileW(path.c_str()); }

    // Another program has the file open without letting it be deleted or
    // renamed (most editors and viewers do, briefly).
    bool HeldByAReader(const Target &target) override {
        const Owned probe(::CreateFileW(
            target.path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return !probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
    }

    void Pause(std::chrono::milliseconds time) override {
        ::Sleep(static_cast<DWORD>(time.count()));
    }

    std::vector<std::string> TemporaryNames(const Target &target) override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found{};
        const std::wstring pattern = Folder(target.path.native()) + L"\\" +
                                     std::wstring(kTemporaryMark.begin(), kTemporaryMark.end()) +
                                     L"*";
        const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(ToUtf8(found.cFileName));
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }

    TemporaryOwner Self() override { return ThisProcess(); }

    bool ProcessGone(unsigned long id) override {
        const HANDLE process =
            ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (!process)
            return ::GetLastError() == ERROR_INVALID_PARAMETER; // no such process
        const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        ::CloseHandle(process);
        return ended;
    }

    // The names come from TemporaryNames: plain ASCII.
    void RemoveOwnFile(const Target &target, const std::string &name) override {
        const std::wstring path =
            Folder(target.path.native()) + L"\\" + std::wstring(name.begin(), name.end());
        ::DeleteFileW(path.c_str());
    }
};

} // namespace

FileSystem &SystemFileSystem() {
    static WindowsFileSystem files;
    return files;
}

} // namespace pocherkon::detail

#pragma once

// The report writer's one saving algorithm (report_file_save.cpp) and the
// file-system primitives it runs on, which each platform implements in a
// file of its own (report_file_posix.cpp, report_file_win32.cpp). Tests
// wrap the primitives to make chosen calls fail.

#include "report_file.h"
#include "report_file_plan.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon::detail {

inline constexpr std::string_view kStreamWriteError = "Stream write error";

inline WriteResult Failure(std::string message) {
    return WriteResult{.ok = false, .message = std::move(message)};
}

// errno, or GetLastError(); 0 for none.
using SystemError = unsigned long;

// A descriptor or a HANDLE.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// How much of a read or write was done, and why it stopped short.
struct Io {
    std::size_t done = 0;
    SystemError error = 0;
};

struct Opened {
    Handle handle = kNoHandle;
    SystemError error = 0; // why there is no handle
    bool readable = true;  // false: opened write-only, nothing can be put back
};

struct Target {
    std::filesystem::path path; // the file itself, symbolic links followed
    std::string shown;          // the full path as the message shows it
    TargetFacts facts;
    SystemError refusal = 0; // the system's reason should the plan refuse it
};

// A new report before it has the target's name: what there is of it, which
// the system that made it knows how to remove (FileSystem::Discard).
struct Temporary {
    Handle handle = kNoHandle;    // open until it has the name, or closed to take it
    std::filesystem::path name{}; // its own name in the folder; empty while it has none
    SystemError error = 0;        // why there is no handle
};

// Who made a temporary file: a process, and the set of process ids in which
// its id names it (`machine`, a digest: Linux, the boot and the process-id
// namespace; Windows, the computer and its installation, under Wine the
// prefix).
struct TemporaryOwner {
    std::string machine; // 16 hexadecimal digits
    unsigned long process = 0;

    bool operator==(const TemporaryOwner &) const = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // What the path names: made full as the system opens it, links followed.
    virtual Target LookAt(const std::filesystem::path &path) = 0;
    // The system's own description of an error.
    virtual std::string Describe(SystemError error) = 0;

    // An existing file opened to be written over (read and write, else
    // write only), without waiting for a reader should it be a pipe now.
    virtual Opened OpenToOverwrite(const Target &target) = 0;
    // A pipe or device, opened without waiting for a reader.
    virtual Opened OpenStream(const Target &target) = 0;
    // A new file made under the target's name; fails if the name is taken.
    virtual Opened CreateExclusive(const Target &target) = 0;
    // A new file in the target's folder with no name, or a hidden one, that
    // only the saver may open until its metadata is set.
    virtual Temporary MakeTemporary(const Target &target, bool replacing) = 0;

    virtual bool IsDisk(Handle file) = 0; // a file on a disk, not a pipe or device
    virtual SystemError Size(Handle file, std::uint64_t &size) = 0;
    virtual Io ReadAt(Handle file, char *into, std::size_t size, std::uint64_t offset) = 0;
    virtual Io WriteAt(Handle file, std::string_view bytes, std::uint64_t offset) = 0;
    // One write to a pipe or device that waits at most `patience` for room;
    // nothing done and no error when the time ran out.
    virtual Io WriteStream(Handle file, std::string_view bytes,
                           std::chrono::milliseconds patience) = 0;
    virtual SystemError Sync(Handle file) = 0;
    virtual SystemError Truncate(Handle file, std::uint64_t size) = 0;
    // A failed close can be the first report of a lost write (NFS).
    virtual SystemError Close(Handle file) = 0;

    // Gives the temporary file everything about the old file that decides
    // who may do what with it (owner, group, mode, access list, extended
    // attributes, file attributes), or fails where it cannot exactly.
    virtual SystemError CopyMetadata(const Temporary &file, const Target &old) = 0;
    // Makes the temporary file look like any file newly created there.
    virtual SystemError SetNewFileMetadata(const Temporary &file) = 0;
    // Gives the complete temporary file the target's name in one step,
    // replacing the file there when `replace`, else only while no file has
    // that name. On failure `file` is what is
    // left of the temporary (a name it was given, a handle closed), to be
    // tried again or discarded; nothing else made for the rename is left.
    virtual SystemError TakeName(Temporary &file, const Target &target, bool replace) = 0;
    // Removes a temporary file that did not take the target's name, as far
    // as it still exists (closed, and its name removed where closing does
    // not remove it), and leaves `file` empty.
    virtual void Discard(Temporary &file) = 0;
    virtual void RemoveName(const std::filesystem::path &path) = 0;
    // Another program holds the file and will not let it be replaced.
    virtual bool HeldByAReader(const Target &target) = 0;
    virtual void Pause(std::chrono::milliseconds time) = 0;

    // The names in the target's folder that begin with kTemporaryMark, and
    // the means to remove those left by a process that is gone.
    virtual std::vector<std::string> TemporaryNames(const Target &target) = 0;
    // This process as its temporary files name it.
    virtual TemporaryOwner Self() = 0;
    // No process of that id runs here (in Self()'s set of process ids).
    virtual bool ProcessGone(unsigned long id) = 0;
    // Removes a regular file of the saver's own from the target's folder.
    virtual void RemoveOwnFile(const Target &target, const std::string &name) = 0;
};

// The running system's primitives.
FileSystem &SystemFileSystem();

struct SaveSettings {
    // How long a replacement refused because another program holds the file
    // is tried again before the next step (Windows readers let go soon).
    std::chrono::milliseconds sharingPatience{1500};
    // How long a pipe's reader may take to make room before the save gives
    // up; the interface thread waits that long at most.
    std::chrono::milliseconds readerPatience{2000};
};

// Saves the encoded report to the file the path names, as DecideSave plans
// it; `used`, where given, is set to the step that ended the save.
WriteResult SaveBytes(FileSystem &files, const std::filesystem::path &path, std::string_view bytes,
                      const SaveSettings &settings = {}, Method *used = nullptr);

// Temporary files of the writer are named so that one left behind by a
// process that died can be recognised and removed by a later save:
// ".~pocherkon-<machine>-<process id>-<8 hexadecimal digits>.tmp", hidden
// on every system and short whatever the target's name.
inline constexpr std::string_view kTemporaryMark = ".~pocherkon-";

std::string TemporaryName(const TemporaryOwner &owner, std::uint32_t random);

// Who made a temporary file, or nothing where the name is not one.
std::optional<TemporaryOwner> TemporaryOwnerOf(std::string_view name);

// The digest of what identifies a set of process ids; where nothing certain
// is known (an empty identity), a random one of this process that no other
// shares.
std::string MachineDigest(std::string_view identity);

// Random bits for a temporary file's name, from one sequence for the
// process: no thread-local state, nothing that a constructor must have set up.
std::uint32_t RandomBits();

} // namespace pocherkon::detail

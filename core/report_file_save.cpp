#include "report_file_save.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <random>
#include <utility>

// The one saving algorithm, the same on every system: each method of the
// plan carried out over the platform's primitives.

namespace pocherkon::detail {
namespace fs = std::filesystem;

namespace {

// What a step ended with; `giveWay`: nothing was touched, so the plan's
// next step may try.
struct StepEnd {
    WriteResult result;
    bool giveWay = false;
};

StepEnd Done(WriteResult result = {}) { return {.result = std::move(result), .giveWay = false}; }

StepEnd GiveWay(WriteResult result) { return {.result = std::move(result), .giveWay = true}; }

WriteResult StreamWriteError() { return Failure(std::string(kStreamWriteError)); }

// The description trimmed of its trailing spaces, line breaks and full stops.
WriteResult CannotCreate(std::string_view shownPath, std::string_view description) {
    std::string message = "Cannot create file \"";
    message += shownPath;
    message += "\". ";
    message += TrimErrorDescription(description);
    return Failure(std::move(message));
}

// Complete reports a killed save left under a temporary name. A file is
// removed only when it is certainly this machine's and its maker certainly
// dead: its name carries the same set of process ids as ours (a digest of
// the boot and process-id namespace, or of the computer and installation),
// where that process id now runs nothing. A process id alone says nothing
// in a folder another computer, container or Wine prefix can write, and a
// file's age says nothing of a save that is slow, so anything else stays.
// True when one was removed.
bool RemoveStaleTemporaries(FileSystem &files, const Target &target) {
    const TemporaryOwner self = files.Self();
    bool removed = false;
    for (const std::string &name : files.TemporaryNames(target)) {
        const auto owner = TemporaryOwnerOf(name);
        if (owner && owner->machine == self.machine && owner->process != self.process &&
            files.ProcessGone(owner->process)) {
            files.RemoveOwnFile(target, name);
            removed = true;
        }
    }
    return removed;
}

class Saver {
public:
    Saver(FileSystem &files, const Target &target, std::string_view bytes,
          const SaveSettings &settings)
        : files_(files), target_(target), bytes_(bytes), settings_(settings) {}

    StepEnd Carry(Method method) {
        switch (method) {
        case Method::Refuse:
            return Done(CannotCreateFor(target_.refusal));
        case Method::Device:
            return Done(WriteToDevice());
        case Method::InPlace:
            return Done(WriteInPlace());
        case Method::CreateDirect:
            return Done(CreateDirect());
        case Method::Replace:
        case Method::Create:
            return WriteNewFile(method == Method::Replace);
        }
        return Done(StreamWriteError());
    }

private:
    WriteResult CannotCreateFor(SystemError error) {
        return CannotCreate(target_.shown, error != 0 ? files_.Describe(error) : std::string());
    }

    // An open file closed on every path; Close() reports what closing said.
    class Open {
    public:
        Open(FileSystem &files, Handle handle) : files_(files), handle_(handle) {}
        ~Open() { Close(); }
        Open(const Open &) = delete;
        Open &operator=(const Open &) = delete;
        Handle get() const { return handle_; }
        bool Close() {
            const Handle handle = std::exchange(handle_, kNoHandle);
            return handle == kNoHandle || files_.Close(handle) == 0;
        }

    private:
        FileSystem &files_;
        Handle handle_;
    };

    bool WriteAt(Handle file, std::string_view bytes, std::uint64_t offset) {
        while (!bytes.empty()) {
            const Io io = files_.WriteAt(file, bytes, offset);
            if (io.error != 0 || io.done == 0)
                return false;
            bytes.remove_prefix(io.done);
            offset += io.done;
        }
        return true;
    }

    bool ReadAt(Handle file, std::string &into, std::uint64_t offset) {
        std::size_t done = 0;
        while (done < into.size()) {
            const Io io =
                files_.ReadAt(file, into.data() + done, into.size() - done, offset + done);
            if (io.error != 0 || io.done == 0)
                return false;
            done += io.done;
        }
        return true;
    }

    // ---- Devices ----------------------------------------------------------

    WriteResult WriteToDevice() {
        const Opened opened = files_.OpenStream(target_);
        if (opened.handle == kNoHandle)
            return CannotCreateFor(opened.error);
        Open file(files_, opened.handle);
        const auto deadline = std::chrono::steady_clock::now() + settings_.readerPatience;
        for (std::string_view rest = bytes_; !rest.empty();) {
            const auto left = std::max(std::chrono::milliseconds(0),
                                       std::chrono::duration_cast<std::chrono::milliseconds>(
                                           deadline - std::chrono::steady_clock::now()));
            const Io io = files_.WriteStream(file.get(), rest, left);
            if (io.error != 0 || (io.done == 0 && left.count() == 0))
                return StreamWriteError();
            rest.remove_prefix(io.done);
        }
        return file.Close() ? WriteResult{} : StreamWriteError();
    }

    // ---- In place ---------------------------------------------------------

    // Puts the old file back after a failed write, as far as the device still
    // takes writes: the overwritten start from memory, the old length.
    WriteResult Restore(Handle file, const std::optional<std::string> &before,
                        std::uint64_t oldSize) {
        if (before)
            WriteAt(file, *before, 0);
        files_.Truncate(file, oldSize);
        files_.Sync(file);
        return StreamWriteError();
    }

    WriteResult Overwrite(Handle file, bool readable) {
        std::uint64_t oldSize = 0;
        if (files_.Size(file, oldSize) != 0)
            return StreamWriteError();
        const std::uint64_t newSize = bytes_.size();
        std::string_view head = bytes_;

        // Only the first min(old, new) bytes are written over, so keeping
        // them costs no more memory than the report itself.
        std::optional<std::string> before;
        if (readable) {
            before.emplace(static_cast<std::size_t>(std::min(oldSize, newSize)), '\0');
            if (!ReadAt(file, *before, 0))
                return StreamWriteError();
        }

        // Existing blocks are overwritten where they are, so only the part
        // past the old end needs new room: it is written and synced first,
        // after the old bytes, and cut off again if that fails.
        if (newSize > oldSize) {
            const auto old = static_cast<std::size_t>(oldSize);
            if (!WriteAt(file, bytes_.substr(old), oldSize) || files_.Sync(file) != 0) {
                files_.Truncate(file, oldSize);
                return StreamWriteError();
            }
            head = bytes_.substr(0, old);
        }

        if (!WriteAt(file, head, 0) || files_.Sync(file) != 0)
            return Restore(file, before, oldSize);
        if (newSize < oldSize) {
            // Cut only once the new text is safely on disk, so that a
            // failure before this point can still restore the old end.
            if (files_.Truncate(file, newSize) != 0)
                return Restore(file, before, oldSize);
            if (files_.Sync(file) != 0)
                return StreamWriteError();
        }
        return {};
    }

    // Writes an existing file over without replacing it, so that its other
    // names, owner and permissions stay.
    WriteResult WriteInPlace() {
        const Opened opened = files_.OpenToOverwrite(target_);
        if (opened.handle == kNoHandle)
            return CannotCreateFor(opened.error);
        Open file(files_, opened.handle);
        if (!files_.IsDisk(file.get())) {
            // Swapped for a pipe or device since it was looked at.
            file.Close();
            return WriteToDevice();
        }
        WriteResult result = Overwrite(file.get(), opened.readable);
        if (!file.Close() && result.ok)
            return StreamWriteError();
        return result;
    }

    // ---- New files ----------------------------------------------------------

    WriteResult CreateDirect() {
        const Opened opened = files_.CreateExclusive(target_);
        if (opened.handle == kNoHandle)
            return CannotCreateFor(opened.error);
        Open file(files_, opened.handle);
        const bool written = WriteAt(file.get(), bytes_, 0) && files_.Sync(file.get()) == 0;
        if (!file.Close() || !written) {
            files_.RemoveName(target_.path);
            return StreamWriteError();
        }
        return {};
    }

    // A temporary file discarded on every path but the one where it took
    // the target's name: the only place that decides it.
    class Discarded {
    public:
        Discarded(FileSystem &files, Temporary &temp) : files_(files), temp_(temp) {}
        ~Discarded() {
            if (!named_)
                files_.Discard(temp_);
        }
        Discarded(const Discarded &) = delete;
        Discarded &operator=(const Discarded &) = delete;
        // It is the target now: there is nothing left to remove.
        void Named() { named_ = true; }

    private:
        FileSystem &files_;
        Temporary &temp_;
        bool named_ = false;
    };

    // Replace or Create, giving way where DecideSave says a step may.
    StepEnd WriteNewFile(bool replace) {
        RemoveStaleTemporaries(files_, target_);
        Temporary temp = files_.MakeTemporary(target_, replace);
        if (temp.handle == kNoHandle)
            return GiveWay(CannotCreateFor(temp.error));
        Discarded discard(files_, temp);
        if (!WriteAt(temp.handle, bytes_, 0))
            return Done(StreamWriteError());
        // Only once it is written: a write takes set-ID bits and file
        // capabilities off a file.
        const SystemError metadata =
            replace ? files_.CopyMetadata(temp, target_) : files_.SetNewFileMetadata(temp);
        if (metadata != 0)
            return GiveWay(CannotCreateFor(metadata));
        if (files_.Sync(temp.handle) != 0)
            return Done(StreamWriteError());

        // A reader holding the old file blocks the rename; readers usually
        // let go within a second, so it is tried again for a while.
        const auto deadline = std::chrono::steady_clock::now() + settings_.sharingPatience;
        while (const SystemError refused = files_.TakeName(temp, target_, replace)) {
            if (!replace || !files_.HeldByAReader(target_) ||
                std::chrono::steady_clock::now() >= deadline)
                return GiveWay(CannotCreateFor(refused));
            files_.Pause(std::chrono::milliseconds(20));
        }
        discard.Named();
        // The folder is not synced: the rename is atomic, so after a crash
        // the folder shows the state before the save or after it.
        const Handle handle = std::exchange(temp.handle, kNoHandle);
        if (handle != kNoHandle && files_.Close(handle) != 0)
            return Done(StreamWriteError());
        return Done();
    }

    FileSystem &files_;
    const Target &target_;
    std::string_view bytes_;
    const SaveSettings &settings_;
};

} // namespace

WriteResult SaveBytes(FileSystem &files, const fs::path &path, std::string_view bytes,
                      const SaveSettings &settings, Method *used) {
    Target target = files.LookAt(path);
    // A save killed between linking a new file to its name and removing
    // the temporary name leaves that name as a second one of the file,
    // which would have every later save write it in place.
    if (target.facts.kind == TargetKind::Regular && target.facts.links > 1 &&
        RemoveStaleTemporaries(files, target))
        target = files.LookAt(path);
    Saver saver(files, target, bytes, settings);
    StepEnd end = GiveWay(StreamWriteError());
    for (const Method method : DecideSave(target.facts)) {
        if (used)
            *used = method;
        end = saver.Carry(method);
        if (!end.giveWay)
            break;
    }
    return end.result;
}

// ---- Temporary names ----------------------------------------------------------

namespace {

constexpr std::size_t kMachineDigits = 16;

std::string Hex(std::uint64_t value, std::size_t digits) {
    std::string text(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4)
        text[i] = "0123456789abcdef"[value & 0xF];
    return text;
}

} // namespace

std::string TemporaryName(const TemporaryOwner &owner, std::uint32_t random) {
    return std::string(kTemporaryMark) + owner.machine + "-" + std::to_string(owner.process) + "-" +
           Hex(random, 8) + ".tmp";
}

std::optional<TemporaryOwner> TemporaryOwnerOf(std::string_view name) {
    // Read field by field and written again: only a name exactly as
    // TemporaryName writes it has a maker.
    if (!name.starts_with(kTemporaryMark))
        return std::nullopt;
    const char *at = name.data() + kTemporaryMark.size();
    const char *const end = name.data() + name.size();
    const auto field = [&](auto &value, int base, char after) {
        const auto [next, error] = std::from_chars(at, end, value, base);
        if (error != std::errc() || next == end || *next != after)
            return false;
        at = next + 1;
        return true;
    };
    std::uint64_t machine = 0;
    std::uint32_t process = 0; // process ids have 32 bits on every system
    std::uint32_t random = 0;
    if (!field(machine, 16, '-') || !field(process, 10, '-') || !field(random, 16, '.') ||
        process == 0)
        return std::nullopt;
    const TemporaryOwner owner{.machine = Hex(machine, kMachineDigits), .process = process};
    if (TemporaryName(owner, random) != name)
        return std::nullopt;
    return owner;
}

std::string MachineDigest(std::string_view identity) {
    if (identity.empty()) {
        static const std::string unknown =
            Hex((std::uint64_t{RandomBits()} << 32) | RandomBits(), kMachineDigits);
        return unknown;
    }
    // FNV-1a: stable across builds and systems, which a standard hash is not.
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char c : identity)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return Hex(hash, kMachineDigits);
}

namespace {

// One sequence for the whole process: every call takes the next value of a
// counter stepped atomically and mixes it (SplitMix64's finaliser, a
// bijection), so that successive names look unrelated. The counter is
// constant-initialised and nothing is kept per thread, so it works in any
// program that links the saver, whatever its runtime has set up before.
constinit std::atomic<std::uint64_t> randomState{0};

constexpr std::uint64_t kRandomStep = 0x9E3779B97F4A7C15u; // 2^64 / golden ratio, odd

std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// Where this process's sequence starts.
std::uint64_t RandomSeed() {
    std::random_device device;
    const std::uint64_t random = (std::uint64_t{device()} << 32) | device();
    return random ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

std::uint32_t RandomBits() {
    std::uint64_t state = randomState.load(std::memory_order_relaxed);
    // Seeded by the first call; of two threads racing here, one seed stays.
    if (state == 0)
        randomState.compare_exchange_strong(state, RandomSeed() | 1, std::memory_order_relaxed);
    return static_cast<std::uint32_t>(
        Mix(randomState.fetch_add(kRandomStep, std::memory_order_relaxed)) >> 32);
}

} // namespace pocherkon::detail

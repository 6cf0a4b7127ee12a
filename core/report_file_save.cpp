#include "report_file_save.h"

#include <algorithm>
#include <optional>
#include <utility>

// How each method of a plan is carried out, the same on every system:
//  - Replace / Create: the report goes to a temporary file in the target's
//    folder (unnamed or hidden), for the saver alone, is written, takes the
//    old file's metadata (a new one: what any new file gets), is synced,
//    and only then takes the name in one step. Temporary files of saves that were
//    killed are removed first.
//  - InPlace: the room for the new text is reserved, or where the file
//    system cannot, the part past the old end is written and synced first;
//    then the old text is written over, synced and cut to length. If a
//    write fails, the overwritten bytes are put back from memory.
//  - CreateDirect: made exclusively under its name, removed again if the
//    report cannot be written whole.
//  - Device: written as it is, waiting a short while at most for a reader.

namespace pocherkon::detail {
namespace fs = std::filesystem;

namespace {

// What a step ended with; `giveWay`: nothing was touched, so the plan's
// next step may try.
struct StepEnd {
    WriteResult result;
    bool giveWay = false;
};

StepEnd Done(WriteResult result = {}) { return {std::move(result), false}; }

WriteResult StreamWriteError() { return Failure(std::string(kStreamWriteError)); }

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

        switch (files_.Reserve(file, newSize)) {
        case Reservation::Made:
            break;
        case Reservation::Refused:
            // Gives back any blocks that were reserved past the end.
            files_.Truncate(file, oldSize);
            return StreamWriteError();
        case Reservation::Unsupported:
            // Existing blocks are overwritten where they are, so only the
            // part past the old end needs new room: it is written and synced
            // first, after the old bytes, and cut off again if that fails.
            if (newSize > oldSize) {
                const auto old = static_cast<std::size_t>(oldSize);
                if (!WriteAt(file, bytes_.substr(old), oldSize) || files_.Sync(file) != 0) {
                    files_.Truncate(file, oldSize);
                    return StreamWriteError();
                }
                head = bytes_.substr(0, old);
            }
            break;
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

    // Temporary files of this program whose process is gone: a save killed
    // between naming its complete new file and renaming it.
    void RemoveStaleTemporaries() {
        const unsigned long self = files_.ProcessId();
        for (const std::string &name : files_.TemporaryNames(target_)) {
            const unsigned long owner = TemporaryOwner(name);
            if (owner != 0 && owner != self && files_.ProcessGone(owner))
                files_.RemoveOwnFile(target_, name);
        }
    }

    // A temporary file removed with whatever name it has unless it took the
    // target's.
    class Discarded {
    public:
        Discarded(FileSystem &files, Temporary &temp) : files_(files), temp_(temp) {}
        ~Discarded() {
            if (temp_.handle != kNoHandle)
                files_.Close(std::exchange(temp_.handle, kNoHandle));
            if (temp_.lasting)
                files_.RemoveName(temp_.name);
        }
        Discarded(const Discarded &) = delete;
        Discarded &operator=(const Discarded &) = delete;

    private:
        FileSystem &files_;
        Temporary &temp_;
    };

    // Replace or Create. Gives way where nothing of the target was touched:
    // no temporary file, metadata it cannot hold, a name refused.
    StepEnd WriteNewFile(bool replace) {
        RemoveStaleTemporaries();
        Temporary temp;
        const Opened opened = files_.MakeTemporary(target_, replace, temp);
        if (opened.handle == kNoHandle)
            return {CannotCreateFor(opened.error), true};
        Discarded discard(files_, temp);
        if (!WriteAt(temp.handle, bytes_, 0))
            return Done(StreamWriteError());
        // Only once it is written: a write takes set-ID bits and file
        // capabilities off a file.
        const SystemError metadata =
            replace ? files_.CopyMetadata(temp, target_) : files_.SetNewFileMetadata(temp);
        if (metadata != 0)
            return {CannotCreateFor(metadata), true};
        if (files_.Sync(temp.handle) != 0)
            return Done(StreamWriteError());

        // A reader holding the old file blocks the rename; readers usually
        // let go within a second, so it is tried again for a while.
        const auto deadline = std::chrono::steady_clock::now() + settings_.sharingPatience;
        while (const SystemError refused = files_.TakeName(temp, target_, replace)) {
            if (!replace || !files_.HeldByAReader(target_) ||
                std::chrono::steady_clock::now() >= deadline)
                return {CannotCreateFor(refused), true};
            files_.Pause(std::chrono::milliseconds(20));
        }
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
    const Target target = files.LookAt(path);
    const SavePlan plan = DecideSave(target.facts);
    Saver saver(files, target, bytes, settings);
    StepEnd end{StreamWriteError(), true};
    for (const Method method : plan.steps) {
        if (used)
            *used = method;
        end = saver.Carry(method);
        if (!end.giveWay)
            break;
    }
    return end.result;
}

} // namespace pocherkon::detail

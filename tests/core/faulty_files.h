/*
 * Forwards file operations to the real file system while counting selected kinds of call and
 * replacing chosen ones with failures. A test passes its faults to the constructor, hands the
 * object to the code that saves, and afterwards reads the counts. The selected operations ask Next
 * for a fault before or, for closing, after the real work; the remaining ones pass straight
 * through. The counts run on for the object's whole life, so fault numbers refer to calls since
 * construction.
 */
#pragma once

// The running system's saving primitives with chosen calls made to fail, as
// a full disk, a failing device or a refusing file system would.

#include "report_file_save.h"

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pocherkon::test {

enum class Call {
    MakeTemporary,
    CopyMetadata,
    WriteAt,
    Sync,
    Truncate,
    TakeName,
    Close,
    OpenToOverwrite,
    CreateExclusive,
};

// Describes a run of failing calls of one kind. With first = 2 and last = 3, call 1 goes through,
// calls 2 and 3 fail, and call 4 goes through again.
struct Fault {
    Call call;
    // The calls of that kind that fail, counted from 1.
    int first = 1;
    // By default the failure lasts from the first chosen call onwards.
    int last = INT_MAX;
    // WriteAt: 0 takes half the bytes.
    detail::SystemError error = 0;
};

class FaultyFiles final : public detail::FileSystem {
public:
    explicit FaultyFiles(std::vector<Fault> faults)
        : real_(detail::SystemFileSystem()), faults_(std::move(faults)) {}

    // Called before each call of the kinds above that is given a file,
    // with that file: a test may look at it as it stands then.
    std::function<void(Call, detail::Handle)> watch;

    // Where set, says which processes are gone in place of the system.
    std::function<bool(unsigned long)> processGone;

    // How often each kind of call was made.
    int Calls(Call call) const {
        // Looked up with find because indexing a map would insert an entry, which a const method
        // cannot do; a kind not yet called counts as 0.
        const auto found = calls_.find(call);
        return found == calls_.end() ? 0 : found->second;
    }

    detail::Target LookAt(const std::filesystem::path &path) override { return real_.LookAt(path); }
    std::string Describe(detail::SystemError error) override { return real_.Describe(error); }
    detail::Opened OpenToOverwrite(const detail::Target &target) override {
        // Next runs even when no fault is set, as it also does the counting. A chosen fault
        // returns before the system is touched, so no file is opened.
        if (const Fault *fault = Next(Call::OpenToOverwrite))
            return {.error = fault->error};
        return real_.OpenToOverwrite(target);
    }
    detail::Opened OpenStream(const detail::Target &target) override {
        return real_.OpenStream(target);
    }
    detail::Opened CreateExclusive(const detail::Target &target) override {
        if (const Fault *fault = Next(Call::CreateExclusive))
            return {.error = fault->error};
        return real_.CreateExclusive(target);
    }
    detail::Temporary MakeTemporary(const detail::Target &target, bool replacing) override {
        // On a fault no temporary file is created, so the caller receives just the error.
        if (const Fault *fault = Next(Call::MakeTemporary))
            return {.error = fault->error};
        return real_.MakeTemporary(target, replacing);
    }
    bool IsDisk(detail::Handle file) override { return real_.IsDisk(file); }
    detail::SystemError Size(detail::Handle file, std::uint64_t &size) override {
        return real_.Size(file, size);
    }
    detail::Io ReadAt(detail::Handle file, char *into, std::size_t size,
                      std::uint64_t offset) override {
        return real_.ReadAt(file, into, size, offset);
    }
    detail::Io WriteAt(detail::Handle file, std::string_view bytes, std::uint64_t offset) override {
        // The watcher runs before Next, so it sees the file before this write, and Calls does not
        // yet include it.
        Watch(Call::WriteAt, file);
        if (const Fault *fault = Next(Call::WriteAt)) {
            if (fault->error != 0)
                return {.error = fault->error};
            // The shortened write really takes place, leaving half the data in the file: 5 bytes
            // become 2, and 1 byte becomes 0. The caller gets the real result for that half.
            bytes = bytes.substr(0, bytes.size() / 2);
        }
        return real_.WriteAt(file, bytes, offset);
    }
    detail::Io WriteStream(detail::Handle file, std::string_view bytes,
                           std::chrono::milliseconds patience) override {
        return real_.WriteStream(file, bytes, patience);
    }
    detail::SystemError Sync(detail::Handle file) override {
        Watch(Call::Sync, file);
        // A failed sync skips the real one; what was written before stays in the file.
        if (const Fault *fault = Next(Call::Sync))
            return fault->error;
        return real_.Sync(file);
    }
    detail::SystemError Truncate(detail::Handle file, std::uint64_t size) override {
        if (const Fault *fault = Next(Call::Truncate))
            return fault->error;
        return real_.Truncate(file, size);
    }
    // A failed close still closes.
    detail::SystemError Close(detail::Handle file) override {
        // The real close comes first so that an injected failure does not leak the handle. The
        // chosen error then replaces the real result.
        const detail::SystemError error = real_.Close(file);
        if (const Fault *fault = Next(Call::Close))
            return fault->error;
        return error;
    }
    detail::SystemError CopyMetadata(const detail::Temporary &file,
                                     const detail::Target &old) override {
        Watch(Call::CopyMetadata, file.handle);
        if (const Fault *fault = Next(Call::CopyMetadata))
            return fault->error;
        return real_.CopyMetadata(file, old);
    }
    detail::SystemError SetNewFileMetadata(const detail::Temporary &file) override {
        return real_.SetNewFileMetadata(file);
    }
    detail::SystemError TakeName(detail::Temporary &file, const detail::Target &target,
                                 bool replace) override {
        Watch(Call::TakeName, file.handle);
        // The fault returns before the real call can change the temporary or the target, so both
        // stand as they were when the caller starts to clean up.
        if (const Fault *fault = Next(Call::TakeName))
            return fault->error;
        return real_.TakeName(file, target, replace);
    }
    void Discard(detail::Temporary &file) override { real_.Discard(file); }
    void RemoveName(const std::filesystem::path &path) override { real_.RemoveName(path); }
    bool HeldByAReader(const detail::Target &target) override {
        return real_.HeldByAReader(target);
    }
    void Pause(std::chrono::milliseconds time) override { real_.Pause(time); }
    std::vector<std::string> TemporaryNames(const detail::Target &target) override {
        return real_.TemporaryNames(target);
    }
    detail::TemporaryOwner Self() override { return real_.Self(); }
    bool ProcessGone(unsigned long id) override {
        // An empty function converts to false, which selects the system's own answer.
        return processGone ? processGone(id) : real_.ProcessGone(id);
    }
    void RemoveOwnFile(const detail::Target &target, const std::string &name) override {
        real_.RemoveOwnFile(target, name);
    }

private:
    // The check is needed because calling an empty std::function throws.
    void Watch(Call call, detail::Handle file) {
        if (watch)
            watch(call, file);
    }

    // The fault for this call, counted, if one is chosen.
    const Fault *Next(Call call) {
        // A new map entry starts at 0, so the first call gets number 1. The count grows whether or
        // not a fault matches.
        const int number = ++calls_[call];
        // Where ranges overlap, the earliest fault in the list wins. The returned pointer stays
        // valid because the list is not changed after construction.
        for (const Fault &fault : faults_)
            if (fault.call == call && number >= fault.first && number <= fault.last)
                return &fault;
        return nullptr;
    }

    detail::FileSystem &real_;
    std::vector<Fault> faults_;
    std::map<Call, int> calls_;
};

} // namespace pocherkon::test

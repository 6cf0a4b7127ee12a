#pragma once

// Which way a report is saved, decided from what is known about the target
// before anything is written. Pure: no file is touched here.

#include <vector>

namespace pocherkon::detail {

enum class TargetKind {
    Missing,   // nothing by that name (yet): a new file
    Regular,   // a file on a disk
    Directory, // a folder
    Device,    // a pipe, a console, a printer, /dev/null...
    LinkLoop,  // symbolic links that never end in a file
};

struct TargetFacts {
    TargetKind kind = TargetKind::Missing;
    unsigned links = 1;        // names of a regular file (hard links)
    bool writable = true;      // the saver may write the file itself
    bool ownerKeepable = true; // a new file can take the old one's owner and group
};

enum class Method {
    Replace,      // a complete new file takes the old one's name in one step
    Create,       // a complete new file is given the name, which is still free
    CreateDirect, // the new file is made under its name and written there
    InPlace,      // the old file is written over, the old bytes kept to put back
    Device,       // written to as it is, never waiting for ever
    Refuse,       // "Cannot create file", nothing is touched
};

// The methods to try, in order. A step gives way to the next when it could
// not start without touching the target: no temporary file, metadata the new
// file cannot hold exactly, a name the system will not hand over. The last
// step's failure is the save's; a refusal's reason is the system's, known
// from looking at the target.
std::vector<Method> DecideSave(const TargetFacts &facts);

} // namespace pocherkon::detail

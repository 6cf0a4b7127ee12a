#include "report_file_plan.h"

namespace pocherkon::detail {

std::vector<Method> DecideSave(const TargetFacts &facts) {
    switch (facts.kind) {
    case TargetKind::Directory:
    case TargetKind::LinkLoop:
        return {Method::Refuse};
    case TargetKind::Device:
        return {Method::Device};
    case TargetKind::Missing:
        // Without a temporary file the name is made exclusively and removed
        // again if the report cannot be written whole.
        return {Method::Create, Method::CreateDirect};
    case TargetKind::Regular:
        break;
    }
    // Replacing by rename would sidestep a read-only file's protection.
    if (!facts.writable)
        return {Method::Refuse};
    // A new file would leave the other names with the old text, or would
    // belong to the saver rather than to the file's owner.
    if (facts.links > 1 || !facts.ownerKeepable)
        return {Method::InPlace};
    return {Method::Replace, Method::InPlace};
}

} // namespace pocherkon::detail

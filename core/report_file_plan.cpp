#include "report_file_plan.h"

namespace pocherkon::detail {

SavePlan DecideSave(const TargetFacts &facts) {
    switch (facts.kind) {
    case TargetKind::Directory:
        return {{Method::Refuse}, Refusal::IsDirectory};
    case TargetKind::LinkLoop:
        return {{Method::Refuse}, Refusal::LinkLoop};
    case TargetKind::Device:
        return {{Method::Device}, Refusal::None};
    case TargetKind::Missing:
        // Without a temporary file the name is made exclusively and removed
        // again if the report cannot be written whole.
        return {{Method::Create, Method::CreateDirect}, Refusal::None};
    case TargetKind::Regular:
        break;
    }
    // Replacing by rename would sidestep a read-only file's protection.
    if (!facts.writable)
        return {{Method::Refuse}, Refusal::ReadOnly};
    // A new file would leave the other names with the old text, or would
    // belong to the saver rather than to the file's owner.
    if (facts.links > 1 || !facts.ownerKeepable)
        return {{Method::InPlace}, Refusal::None};
    return {{Method::Replace, Method::InPlace}, Refusal::None};
}

std::string_view MethodName(Method method) {
    switch (method) {
    case Method::Replace:
        return "replace";
    case Method::Create:
        return "create";
    case Method::CreateDirect:
        return "create directly";
    case Method::InPlace:
        return "in place";
    case Method::Device:
        return "device";
    case Method::Refuse:
        return "refuse";
    }
    return "?";
}

} // namespace pocherkon::detail

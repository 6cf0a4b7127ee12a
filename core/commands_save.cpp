// Apart from the other commands: it needs the platform's savers, which a
// browser's build has none of.
#include "commands.h"

#include "report_file.h"

namespace pocherkon {

void SaveReport(Host &host, std::span<const std::string> report) {
    const std::optional<std::filesystem::path> name = host.AskSaveName();
    if (!name)
        return;
    if (const WriteResult result = WriteReportFile(report, *name); !result)
        host.ShowError(result.message);
}

} // namespace pocherkon

// Saves one fixed report as "Диагноз.txt" in the current folder: the same
// selection, clock and date names on every platform, so the files written
// by the Linux and the Windows builds can be compared byte for byte.
#include "model.h"
#include "report.h"
#include "report_file.h"
#include "test_support.h"

#include <cstdio>
#include <filesystem>

int main() {
    using namespace pocherkon;
    TSelection selection = DefaultSelection();
    selection.RG2 = 4;
    selection.RG9 = -1;
    selection.B1 = true;
    selection.B3 = true;
    const ReportLines lines = ComposeReport(selection, {2008, 3, 5, 3, 0, 7}, test::RussianNames());
    const WriteResult result = WriteReportFile(lines, std::filesystem::path(u8"Диагноз.txt"));
    if (!result.ok) {
        std::fprintf(stderr, "%s\n", result.message.c_str());
        return 1;
    }
    return 0;
}

// Saves two reports in turn until it is killed: the other half of the
// kill-loop test. Arguments: the file, and the handle of a semaphore to
// release once when it starts and once after each save.
#include "model.h"
#include "report.h"
#include "report_file.h"
#include "test_support.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <filesystem>

int wmain(int argc, wchar_t **argv) {
    using namespace pocherkon;
    if (argc != 3)
        return 2;
    const std::filesystem::path path = argv[1];
    const auto progress =
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[2], nullptr, 10)));
    TSelection other = DefaultSelection();
    other.RG1 = -1;
    other.B3 = true;
    const ReportLines first =
        ComposeReport(DefaultSelection(), {2008, 3, 5, 3, 14, 7}, test::RussianNames());
    const ReportLines second = ComposeReport(other, {2008, 3, 5, 3, 14, 7}, test::RussianNames());
    ::ReleaseSemaphore(progress, 1, nullptr);
    for (unsigned i = 0;; ++i) {
        if (!WriteReportFile(i % 2 ? second : first, path).ok)
            return 1;
        ::ReleaseSemaphore(progress, 1, nullptr);
    }
}

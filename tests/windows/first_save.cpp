// A program whose one use of the core is saving one new report, as a
// program that links the core might: nothing of the core has run before.
// The definition FROM_<way> picks where the save is made, each a way a
// program may start; the exit status says whether it succeeded.
#include "report_file.h"

#include <windows.h>

#include <string>

namespace {

bool SaveNewReport() {
    const std::string lines[] = {"Почерк", "нажим"};
    return pocherkon::WriteReportFile(lines, L"Диагноз.txt").ok;
}

int Status(bool saved) { return saved ? 0 : 1; }

} // namespace

#if defined(FROM_main)
int main() { return Status(SaveNewReport()); }

#elif defined(FROM_wmain) // -municode
int wmain() { return Status(SaveNewReport()); }

#elif defined(FROM_wWinMain) // -municode -mwindows
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Status(SaveNewReport()); }

#elif defined(FROM_entry)
// The program's entry point (-e): the C runtime never starts, no
// constructor runs.
extern "C" void FirstSaveEntry() { ::ExitProcess(static_cast<UINT>(Status(SaveNewReport()))); }
int main() { return 2; } // linked for the runtime's start-up code, never run

#elif defined(FROM_tls_callback)
// Called by the loader as the process starts, before the C runtime does.
namespace {
int status = 2;
void NTAPI SaveAsTheProcessStarts(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        status = Status(SaveNewReport());
}
// Before the runtime's own callbacks (".CRT$XLC" and later).
[[gnu::section(".CRT$XLB"), gnu::used]] const PIMAGE_TLS_CALLBACK callback = SaveAsTheProcessStarts;
} // namespace
int main() { return status; }

#elif defined(FROM_constructor)
// During the program's static initialisation, in whatever order it runs.
namespace {
const int status = Status(SaveNewReport());
}
int main() { return status; }

#elif defined(FROM_thread)
// A thread the system made, not the runtime's thread library.
namespace {
DWORD WINAPI SaveOnThisThread(void *) { return static_cast<DWORD>(Status(SaveNewReport())); }
} // namespace
int main() {
    const HANDLE thread = ::CreateThread(nullptr, 0, SaveOnThisThread, nullptr, 0, nullptr);
    DWORD status = 2;
    if (!thread || ::WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeThread(thread, &status))
        return 2;
    ::CloseHandle(thread);
    return static_cast<int>(status);
}

#else
#error "no FROM_<way> defined"
#endif

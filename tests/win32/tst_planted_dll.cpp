// A library planted beside the program under a system library's name is
// never loaded: the program, run from that folder, opens the Save dialog
// (which brings in the common dialogs library) from the system folder.

#include "WinTestSupport.h"

#include <filesystem>

using namespace pocherkon;
using pocherkon::test::DialogScript;
namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

fs::path ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

// Whether a module loaded in this process comes from `path`. Asked of the
// loader in this process: a snapshot read through the server comes out
// wrong where Wine runs under qemu.
bool Loaded(const fs::path &path) { return GetModuleHandleW(path.c_str()) != nullptr; }

} // namespace

TEST(PlantedLibrary, NeverLoaded) {
    const fs::path planted = ProgramFolder() / L"comdlg32.dll";
    const fs::path marker = ProgramFolder() / L"planted.marker";
    ASSERT_TRUE(fs::exists(planted));
    std::error_code ignored;
    fs::remove(marker, ignored);

    bool dialogShown = false;
    fs::path loadedFrom;
    {
        test::Forms forms;
        Form1->Show();
        DialogScript script;
        script.then([](Dialogs::Request &request) -> INT_PTR {
            test::CallLater(100, [] {
                SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
                PostMessageW(Form2->Handle, WM_CLOSE, 0, 0);
            });
            const test::ScopedLater guard(test::kHangGuard,
                                          [] { Form2->ModalResult = -1; }); // never hang
            return request.show();
        });
        script.then([](Dialogs::Request &request) { return request.show(); });
        test::WhenFound([] { return test::OwnedDialog(Form2->Handle); },
                        [&](HWND dialog) {
                            dialogShown = true;
                            loadedFrom = ModulePath(GetModuleHandleW(L"comdlg32.dll"));
                            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                        });
        SendMessageW(Form1->Handle, WM_COMMAND, MAKEWPARAM(Form1->N7.Command, 0), 0);
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_TRUE(dialogShown);
    EXPECT_FALSE(Loaded(planted));
    EXPECT_FALSE(fs::exists(marker));
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    EXPECT_TRUE(fs::equivalent(loadedFrom.parent_path(), fs::path(system), ignored))
        << loadedFrom.string();

    // The planted library does leave its marker once it is loaded (as a
    // copy: a library of the same name is in the process by now).
    const fs::path copy = ProgramFolder() / L"planted-copy.dll";
    // Removed first rather than overwritten: libstdc++ here takes any two
    // files on one drive for the same file and refuses to copy.
    fs::remove(copy, ignored);
    fs::copy_file(planted, copy);
    HMODULE module = LoadLibraryExW(copy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_TRUE(module);
    EXPECT_TRUE(Loaded(copy));
    EXPECT_TRUE(fs::exists(marker));
    FreeLibrary(module);
    fs::remove(marker, ignored);
    fs::remove(copy, ignored);
}

// The report window on real Win32 controls: layout and keys, modal display,
// placement, the Save dialog through the seam and for real, the report file
// and the error report.

#include "WinTestSupport.h"

#include "Geometry.h"
#include "captions.h"
#include "layout.h"
#include "report.h"
#include "report_file.h"
#include "sample_report.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace pocherkon;
using pocherkon::test::BoxSeen;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;
namespace fs = std::filesystem;

namespace {

ReportLines SampleReport() {
    return test::SampleReport(test::WithMarks(true, false, false, false));
}

void ShowInMemo(const ReportLines &lines) { Form2->SetReport(lines); }

std::string FileBytes(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ExpectedBytes(const ReportLines &lines) { return EncodeReport(lines).value_or(""); }

// A folder of its own for each test, removed afterwards.
class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        dir_ = fs::path(temp) / (L"pocherkon-test-" + std::to_wstring(GetCurrentProcessId()) +
                                 L"-" + std::to_wstring(GetTickCount64()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool DirEmpty() const { return fs::is_empty(dir_); }

    Forms forms_;
    fs::path dir_;
};

// What the Save dialog was set up with when it ran.
struct SaveDialogSeen {
    HWND owner = nullptr;
    std::wstring filter; // both strings of every entry, NULs as '|'
    std::wstring defaultExtension;
    std::wstring initialName;
    DWORD flags = 0;
    DWORD filterIndex = 0;
    bool titleOrFolderSet = true;
    bool hooked = false;
};

// A Save dialog step: records the settings, then "types" the name and
// confirms, or cancels when there is no name.
DialogScript::Step SaveAs(std::wstring name, SaveDialogSeen *seen = nullptr) {
    return [name, seen](Dialogs::Request &request) -> INT_PTR {
        if (request.kind != Dialogs::Request::Kind::SaveDialog || !request.save)
            return IDCANCEL;
        OPENFILENAMEW &settings = *request.save;
        if (seen) {
            seen->owner = settings.hwndOwner;
            for (const wchar_t *p = settings.lpstrFilter; p && *p; p += lstrlenW(p) + 1)
                seen->filter += std::wstring(p) + L"|";
            seen->defaultExtension = settings.lpstrDefExt ? settings.lpstrDefExt : L"";
            seen->initialName = settings.lpstrFile;
            seen->flags = settings.Flags;
            seen->filterIndex = settings.nFilterIndex;
            seen->titleOrFolderSet = settings.lpstrTitle || settings.lpstrInitialDir;
            seen->hooked = settings.lpfnHook != nullptr;
        }
        if (name.empty() || name.size() >= settings.nMaxFile)
            return FALSE;
        lstrcpyW(settings.lpstrFile, name.c_str());
        return TRUE;
    };
}

LONG Style(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

// The report window is up and its modal loop runs (the waits poll from it).
bool ReportShown() { return IsWindowVisible(Form2->Handle); }

// Ends the report window's modal loop when a wait gives up, so that the
// checks report what was not seen.
void EndReport() { Form2->ModalResult = -1; }

} // namespace

TEST_F(ReportWindow, Layout) {
    TForm2 &form = *Form2;
    EXPECT_FALSE(IsWindowVisible(form.Handle));
    EXPECT_EQ(WindowText(form.Handle), L"Врачебное заключение");
    EXPECT_EQ(GetWindow(form.Handle, GW_OWNER), Form1->Handle);
    RECT client{};
    GetClientRect(form.Handle, &client);
    EXPECT_EQ(client.right, 582);
    EXPECT_EQ(client.bottom, 470);
    EXPECT_FALSE(Style(form.Handle) & WS_THICKFRAME);
    EXPECT_TRUE(Style(form.Handle) & WS_MAXIMIZEBOX);

    EXPECT_EQ(FromRECT(PlaceOf(form.Memo1.Handle)), (Rect{8, 8, 569, 425}));
    const LONG memo = Style(form.Memo1.Handle);
    for (LONG style : {LONG(ES_MULTILINE), LONG(ES_READONLY), LONG(WS_HSCROLL), LONG(WS_VSCROLL),
                       LONG(ES_AUTOHSCROLL)}) // no wrapping
        EXPECT_TRUE(memo & style) << std::hex << style;
    EXPECT_TRUE(GetWindowLongW(form.Memo1.Handle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(WindowText(form.Memo1.Handle), L"");

    EXPECT_EQ(WindowText(form.Button1), L"Закрыть");
    EXPECT_EQ(FromRECT(PlaceOf(form.Button1)), (Rect{504, 440, 75, 25}));
    EXPECT_EQ(WindowText(form.Button2), L"Сохранить");
    EXPECT_EQ(FromRECT(PlaceOf(form.Button2)), (Rect{400, 440, 99, 25}));
    HFONT font = Application::FormFont(kDesignDpi);
    for (HWND control : {form.Memo1.Handle, form.Button1, form.Button2})
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), font);
    for (HWND button : {form.Button1, form.Button2}) {
        // Neither is a default button.
        EXPECT_EQ(Style(button) & BS_TYPEMASK, BS_PUSHBUTTON);
        EXPECT_FALSE(SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
    }

    // One memo line per report line, blank lines included.
    ShowInMemo(SampleReport());
    EXPECT_EQ(form.Lines(), SampleReport());
    EXPECT_EQ(SendMessageW(form.Memo1.Handle, EM_GETLINECOUNT, 0, 0),
              static_cast<LRESULT>(SampleReport().size()));
}

TEST_F(ReportWindow, SavesTheMemoAsWindows1251) {
    const ReportLines lines = SampleReport();
    ShowInMemo(lines);
    const fs::path target = dir_ / ToWide(kReportFileName);

    DialogScript script;
    SaveDialogSeen first;
    script.then(SaveAs(target.wstring(), &first));
    SendMessageW(Form2->Button2, BM_CLICK, 0, 0);

    EXPECT_EQ(first.owner, Form2->Handle);
    // One entry, "Диагноз", matching only the file of that name.
    EXPECT_EQ(first.filter, L"Диагноз|Диагноз.txt|");
    EXPECT_EQ(first.filterIndex, 1u);
    EXPECT_EQ(first.defaultExtension, L"txt");
    EXPECT_EQ(first.initialName, L"Диагноз.txt");
    // The hook checks the typed name before the dialog closes.
    EXPECT_EQ(first.flags, DWORD(OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLESIZING |
                                 OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLEHOOK));
    EXPECT_TRUE(first.hooked);
    EXPECT_FALSE(first.flags & OFN_OVERWRITEPROMPT);
    EXPECT_FALSE(first.titleOrFolderSet);
    EXPECT_EQ(FileBytes(target), ExpectedBytes(lines));

    // The next save starts from the path confirmed last; saving over the
    // file replaces it without a question. The bytes, spelled out: one
    // byte a letter in Windows-1251, CR LF after every line.
    ShowInMemo(ReportLines{"одна строка", "", "Ёж"});
    SaveDialogSeen second;
    script.then(SaveAs(target.wstring(), &second));
    SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
    EXPECT_EQ(second.initialName, target.wstring());
    EXPECT_EQ(FileBytes(target), "\xEE\xE4\xED\xE0 \xF1\xF2\xF0\xEE\xEA\xE0\r\n\r\n\xA8\xE6\r\n");
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);
}

// The memo is only a view of the report: what it shows is not saved.
TEST_F(ReportWindow, SavesTheKeptLinesWhateverTheMemoShows) {
    const ReportLines lines = SampleReport();
    ShowInMemo(lines);
    EXPECT_EQ(SendMessageW(Form2->Memo1.Handle, EM_GETLINECOUNT, 0, 0), LRESULT(lines.size()));
    SetWindowTextW(Form2->Memo1.Handle, L"только на экране");
    const fs::path target = dir_ / ToWide(kReportFileName);
    DialogScript script;
    script.then(SaveAs(target.wstring()));
    SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
    EXPECT_EQ(FileBytes(target), ExpectedBytes(lines));
    EXPECT_EQ(Form2->Lines(), lines);
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(ReportWindow, CancelWritesNothing) {
    ShowInMemo(SampleReport());
    DialogScript script;
    SaveDialogSeen seen;
    script.then(SaveAs(L"", &seen));
    SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
    EXPECT_TRUE(DirEmpty());
    EXPECT_EQ(script.unexpected, 0); // no message either
    EXPECT_EQ(Form2->SaveDialog1.FileName, L"Диагноз.txt");
    EXPECT_EQ(Form2->Lines(), SampleReport());
}

// Through the real modal report window, as "Диагноз" shows it.
TEST_F(ReportWindow, FailedSaveShowsTheErrorBox) {
    // A folder where the file should go: it cannot be written as a file.
    const fs::path target = dir_ / ToWide(kReportFileName);
    fs::create_directory(target);
    Form1->Show();

    DialogScript script;
    BoxSeen error;
    bool visibleDuringError = false;
    bool ownerDisabled = false;
    ReportLines memoDuringError;
    script.then([&](Dialogs::Request &request) -> INT_PTR {
        ownerDisabled = false;
        test::WhenReady(
            ReportShown,
            [&] {
                ownerDisabled = !IsWindowEnabled(Form1->Handle);
                SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
                SendMessageW(Form2->Handle, WM_CLOSE, 0, 0);
            },
            test::kWaitLimit, EndReport);
        const test::ScopedLater guard(test::kHangGuard, EndReport); // never hang
        return request.show();
    });
    script.then(SaveAs(target.wstring()));
    script.then([&](Dialogs::Request &request) -> INT_PTR {
        visibleDuringError = IsWindowVisible(Form2->Handle);
        memoDuringError = Form2->Lines();
        error = test::Describe(request);
        return IDOK;
    });
    SendMessageW(Form1->Handle, WM_COMMAND, MAKEWPARAM(Form1->N7.Command, 0), 0);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle));
    EXPECT_FALSE(IsWindowVisible(Form2->Handle));

    const std::wstring start = L"Cannot create file \"" + target.wstring() + L"\". ";
    EXPECT_EQ(error.kind, Dialogs::Request::Kind::MessageBox);
    EXPECT_EQ(error.caption, L"Почеркон");
    EXPECT_EQ(error.icon, UINT(MB_ICONERROR));
    EXPECT_EQ(error.owner, Form2->Handle);
    EXPECT_EQ(error.text.substr(0, start.size()), start) << ToUtf8(error.text);
    EXPECT_GT(error.text.size(), start.size() + 1);
    EXPECT_EQ(error.text.back(), L'.');
    EXPECT_NE(error.text.substr(error.text.size() - 2), L"..");
    EXPECT_TRUE(visibleDuringError);
    EXPECT_EQ(memoDuringError.size(), 46u);
    EXPECT_EQ(Form2->Lines(), memoDuringError);
    EXPECT_TRUE(fs::is_directory(target));
}

// Escape does not close the window, Enter presses only a focused button, the
// focus comes back where it was left, and the place is kept.
TEST_F(ReportWindow, ModalDisplayKeysAndFocus) {
    TForm2 &form = *Form2;
    ShowInMemo(SampleReport());
    Form1->Show();

    struct Seen {
        bool ownerDisabled = false;
        HWND focus = nullptr;
        bool openAfterEscape = false;
        bool openAfterEnterInMemo = false;
        bool openAfterEnterOnSave = false;
        RECT place{};
    };
    Seen first, second;
    DialogScript script;
    const auto key = [](HWND window, WPARAM code) {
        PostMessageW(window, WM_KEYDOWN, code, 1);
        PostMessageW(window, WM_KEYUP, code, test::kKeyUp);
    };
    const auto runModal = [&](Seen *seen, bool leaveWithSaveFocused) {
        script.then([&, seen, leaveWithSaveFocused](Dialogs::Request &request) -> INT_PTR {
            test::Steps steps;
            steps.wait("the report shown", ReportShown, [&, seen] {
                seen->ownerDisabled = !IsWindowEnabled(Form1->Handle);
                seen->focus = GetFocus();
                GetWindowRect(form.Handle, &seen->place);
                key(GetFocus(), VK_ESCAPE);
            });
            steps.wait("Escape handled", test::KeysHandled, [&, seen] {
                seen->openAfterEscape = form.ModalResult == 0;
                SetFocus(form.Memo1.Handle);
                key(form.Memo1.Handle, VK_RETURN);
            });
            steps.wait("Enter in the text handled", test::KeysHandled, [&, seen] {
                seen->openAfterEnterInMemo = form.ModalResult == 0;
                // Enter on the focused "Сохранить" presses it: the Save
                // dialog comes up, and is cancelled.
                SetFocus(form.Button2);
                script.then(SaveAs(L""));
                key(form.Button2, VK_RETURN);
            });
            steps.wait(
                "the Save dialog asked for",
                [&] { return script.pending() == 0 && test::KeysHandled(); },
                [&, seen, leaveWithSaveFocused] {
                    seen->openAfterEnterOnSave = form.ModalResult == 0;
                    if (leaveWithSaveFocused) {
                        PostMessageW(form.Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
                    } else {
                        SetFocus(form.Button1);
                        key(form.Button1, VK_RETURN);
                    }
                });
            steps.start(EndReport);
            const test::ScopedLater guard(test::kHangGuard, EndReport); // never hang
            return request.show();
        });
    };

    runModal(&first, true);
    SendMessageW(Form1->Handle, WM_COMMAND, MAKEWPARAM(Form1->N7.Command, 0), 0);
    EXPECT_FALSE(IsWindowVisible(form.Handle));
    // Moved by the user: the next showing keeps that place and the focus
    // where it was left.
    SetWindowPos(form.Handle, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    runModal(&second, false);
    SendMessageW(Form1->Handle, WM_COMMAND, MAKEWPARAM(Form1->N7.Command, 0), 0);
    EXPECT_FALSE(IsWindowVisible(form.Handle));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);

    for (const Seen *seen : {&first, &second}) {
        EXPECT_TRUE(seen->ownerDisabled);
        EXPECT_TRUE(seen->openAfterEscape);
        EXPECT_TRUE(seen->openAfterEnterInMemo);
        EXPECT_TRUE(seen->openAfterEnterOnSave);
    }
    EXPECT_EQ(first.focus, form.Memo1.Handle);
    EXPECT_EQ(first.place.left, 473);
    EXPECT_EQ(first.place.top, 352);
    EXPECT_EQ(second.focus, form.Button2);
    EXPECT_EQ(second.place.left, 100);
    EXPECT_EQ(second.place.top, 120);
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle));
}

// Where 473, 352 does not fit the work area, the window moves left and up
// just enough; a window larger than the work area sits at its top-left.
TEST_F(ReportWindow, KeptInsideTheWorkArea) {
    TForm2 &form = *Form2;
    Form1->Show();
    MONITORINFO monitor{sizeof monitor, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(Form1->Handle, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT outer{};
    GetWindowRect(form.Handle, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;

    DialogScript script;
    RECT seen{};
    const auto showOnce = [&] {
        script.then([&](Dialogs::Request &request) -> INT_PTR {
            const auto close = [&form] { form.ModalResult = IDOK; };
            test::WhenReady(
                ReportShown,
                [&, close] {
                    GetWindowRect(form.Handle, &seen);
                    close();
                },
                test::kWaitLimit, close);
            const test::ScopedLater guard(test::kHangGuard, close); // never hang
            return request.show();
        });
        form.ShowModal();
    };
    // Left where it would reach past the bottom-right corner of the screen.
    SetWindowPos(form.Handle, nullptr, work.right - width / 2, work.bottom - height / 3, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    showOnce(); // the first showing goes to 473, 352, which fits here
    EXPECT_EQ(seen.left, 473);
    SetWindowPos(form.Handle, nullptr, work.right - width / 2, work.bottom - height / 3, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    showOnce();
    EXPECT_EQ(seen.right, work.right);
    EXPECT_EQ(seen.bottom, work.bottom);
    EXPECT_EQ(seen.right - seen.left, width);
    EXPECT_EQ(script.unexpected, 0);
}

// Minimising the report window takes the blocked main window with it.
TEST_F(ReportWindow, MinimisedTogetherWithTheMainWindow) {
    TForm2 &form = *Form2;
    Form1->Show();
    DialogScript script;
    bool mainMinimised = false, reportHidden = false, reportBack = false;
    const auto record = [&] {
        mainMinimised = IsIconic(Form1->Handle);
        reportHidden = !IsWindowVisible(form.Handle);
    };
    script.then([&](Dialogs::Request &request) -> INT_PTR {
        test::Steps steps;
        steps.wait("the report shown", ReportShown,
                   [&] { SendMessageW(form.Handle, WM_SYSCOMMAND, SC_MINIMIZE, 0); });
        steps.wait(
            "both minimised",
            [&] { return IsIconic(Form1->Handle) && !IsWindowVisible(form.Handle); },
            [&] {
                record();
                ShowWindow(Form1->Handle, SW_RESTORE);
                reportBack = IsWindowVisible(form.Handle);
                form.ModalResult = IDOK;
            });
        // What is seen when the wait gives up is what the checks report.
        steps.start([&] {
            record();
            EndReport();
        });
        const test::ScopedLater guard(test::kHangGuard, EndReport); // never hang
        return request.show();
    });
    form.ShowModal();
    EXPECT_TRUE(mainMinimised);
    EXPECT_TRUE(reportHidden);
    EXPECT_TRUE(reportBack);
    EXPECT_FALSE(IsIconic(Form1->Handle));
}

// The system's own Save dialog over the real report window, driven as a
// user would: a name typed without extension, the create prompt answered
// where there is one, the file written.
TEST_F(ReportWindow, RealSaveDialog) {
    Form1->Show();
    std::wstring dialogCaption, filterShown;
    bool prompted = false;
    DialogScript script;
    script.then([](Dialogs::Request &request) -> INT_PTR {
        test::WhenReady(
            ReportShown,
            [] {
                test::Screenshot("report-window", Form2->Handle);
                SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
                PostMessageW(Form2->Handle, WM_CLOSE, 0, 0);
            },
            test::kWaitLimit, EndReport);
        const test::ScopedLater guard(test::kHangGuard, EndReport); // never hang
        return request.show();
    });
    script.then([](Dialogs::Request &request) { return request.show(); });
    test::WhenFound([] { return test::OwnedDialog(Form2->Handle); },
                    [&](HWND dialog) {
                        dialogCaption = WindowText(dialog);
                        // The file type box (cmb1) shows the one filter.
                        filterShown = WindowText(GetDlgItem(dialog, 0x470));
                        test::Screenshot("save-dialog", dialog);
                        HWND name = GetDlgItem(dialog, 0x47c); // file name box
                        if (!name)
                            name = GetDlgItem(dialog, 0x480);
                        SetWindowTextW(name, (dir_ / L"отчет").c_str());
                        // The create prompt, owned by the Save dialog.
                        test::WhenFound([dialog] { return test::OwnedDialog(dialog); },
                                        [&](HWND prompt) {
                                            prompted = true;
                                            SendMessageW(GetDlgItem(prompt, IDYES), BM_CLICK, 0, 0);
                                        });
                        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                    });
    // Cancelled if it is still open long after the waits gave up, so the
    // test ends.
    const test::ScopedLater cancel(test::kHangGuard, [] {
        if (HWND dialog = test::OwnedDialog(Form2->Handle))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(Form1->Handle, WM_COMMAND, MAKEWPARAM(Form1->N7.Command, 0), 0);
    std::printf("Save dialog: \"%s\", file types: \"%s\"\n", ToUtf8(dialogCaption).c_str(),
                ToUtf8(filterShown).c_str());
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_FALSE(dialogCaption.empty());
    EXPECT_EQ(filterShown, L"Диагноз");
    // Wine's Save dialog asks before creating a file only when opening one;
    // Windows asks when saving too.
    EXPECT_EQ(prompted, !test::UnderWine());
    const ReportLines lines = Form2->Lines();
    EXPECT_EQ(lines.size(), 46u);
    EXPECT_EQ(FileBytes(dir_ / L"отчет.txt"), ExpectedBytes(lines));
    EXPECT_FALSE(fs::exists(dir_ / L"отчет"));
    EXPECT_EQ(Form2->SaveDialog1.FileName, (dir_ / L"отчет.txt").wstring());
}

// A name typed in the Save dialog is refused, with the dialog left open,
// when it holds a '"' (the dialog would read a list of names) or when the
// dialog made another name of it.
TEST_F(ReportWindow, SaveDialogRefusesNamesItWouldMisread) {
    const std::wstring quote =
        L"Имя файла «%1» содержит двойную кавычку (\").\r\nТакое имя сохранить нельзя: "
        L"введите имя без кавычек.";
    const std::wstring unreadable = L"Имя файла «%1» не удалось разобрать.\r\nВведите другое имя.";
    struct Case {
        std::wstring typed, chosen;
        const std::wstring *warning; // nullptr: accepted
    };
    const Case cases[] = {
        {L"a\"b.txt", L"C:\\другая\\b.txt", &quote},
        {L"\"a.txt\" \"b.txt\"", L"C:\\папка\\a.txt", &quote},
        {L"C:\\папка\\x\"", L"C:\\папка\\x", &quote},
        {L"отчет", L"C:\\папка\\отчет.txt", nullptr},
        {L"отчет.txt", L"C:\\папка\\отчет.txt", nullptr},
        {L"C:\\папка\\отчет", L"C:\\папка\\отчет.txt", nullptr},
        {L"Report.TXT", L"C:\\папка\\report.txt", nullptr},
        {L"a.txt", L"C:\\папка\\b.txt", &unreadable},
        {L"отчет", L"C:\\папка\\отчет", nullptr},
        {L"отчет ", L"C:\\папка\\отчет.txt", &unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ToUtf8(c.typed));
        DialogScript script;
        BoxSeen box;
        if (c.warning)
            script.thenBox(&box);
        const bool accepted = TSaveDialog::Accepts(Form2->Handle, c.typed, c.chosen);
        EXPECT_EQ(accepted, c.warning == nullptr);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.unexpected, 0);
        if (!c.warning)
            continue;
        std::wstring expected = *c.warning;
        expected.replace(expected.find(L"%1"), 2, c.typed);
        EXPECT_EQ(box.kind, Dialogs::Request::Kind::MessageBox);
        EXPECT_EQ(box.owner, Form2->Handle);
        EXPECT_EQ(box.caption, L"Почеркон");
        EXPECT_EQ(box.icon, UINT(MB_ICONWARNING));
        EXPECT_EQ(box.text, expected);
    }
}

// Whatever name the dialog returns, lone UTF-16 halves included, the save
// ends in a written file or an error box, and the window carries on.
TEST_F(ReportWindow, AnyReturnedNameSavesOrReports) {
    const ReportLines lines = SampleReport();
    ShowInMemo(lines);
    const std::wstring names[] = {std::wstring(L"a\xD800") + L"b.txt",
                                  std::wstring(L"\xDC00") + L".txt", L"z\xDBFF"};
    for (const std::wstring &name : names) {
        const fs::path target = dir_ / name;
        DialogScript script;
        BoxSeen error;
        script.then(SaveAs(target.wstring()));
        script.thenBox(&error);
        SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
        const bool saved = FileBytes(target) == ExpectedBytes(lines);
        const bool reported =
            error.kind == Dialogs::Request::Kind::MessageBox && error.icon == UINT(MB_ICONERROR);
        EXPECT_TRUE(saved != reported) << "saved " << saved << ", reported " << reported;
        EXPECT_EQ(script.pending(), saved ? 1u : 0u);
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(Form2->Lines(), lines);
    }
}

// The system's dialog with the hook: a typed '"' brings the warning, the
// dialog stays open and nothing is written.
TEST_F(ReportWindow, RealSaveDialogRefusesAQuote) {
    Form1->Show();
    const std::wstring typed = (dir_ / L"a\"b.txt").wstring();
    BoxSeen warning;
    bool openAfterWarning = false;
    DialogScript script;
    script.then([](Dialogs::Request &request) -> INT_PTR {
        test::WhenReady(
            ReportShown,
            [] {
                SendMessageW(Form2->Button2, BM_CLICK, 0, 0);
                PostMessageW(Form2->Handle, WM_CLOSE, 0, 0);
            },
            test::kWaitLimit, EndReport);
        const test::ScopedLater guard(test::kHangGuard, EndReport); // never hang
        return request.show();
    });
    script.then([](Dialogs::Request &request) { return request.show(); });
    script.then([&](Dialogs::Request &request) -> INT_PTR {
        warning = test::Describe(request);
        // Once the warning is answered, the dialog is still there; then it
        // is cancelled.
        test::CallLater(50, [&] {
            HWND dialog = test::OwnedDialog(Form2->Handle);
            openAfterWarning = dialog != nullptr;
            if (dialog)
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        return IDOK;
    });
    test::WhenFound([] { return test::OwnedDialog(Form2->Handle); },
                    [&](HWND dialog) {
                        HWND name = GetDlgItem(dialog, 0x47c);
                        if (!name)
                            name = GetDlgItem(dialog, 0x480);
                        SetWindowTextW(name, typed.c_str());
                        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                    });
    const test::ScopedLater cancel(test::kHangGuard, [] {
        if (HWND dialog = test::OwnedDialog(Form2->Handle))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(Form1->Handle, WM_COMMAND, MAKEWPARAM(Form1->N7.Command, 0), 0);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(warning.kind, Dialogs::Request::Kind::MessageBox);
    EXPECT_EQ(warning.icon, UINT(MB_ICONWARNING));
    EXPECT_EQ(warning.text.substr(0, 11), L"Имя файла «");
    EXPECT_NE(warning.text.find(L"двойную кавычку"), std::wstring::npos);
    EXPECT_TRUE(openAfterWarning);
    EXPECT_TRUE(DirEmpty());
    EXPECT_EQ(Form2->SaveDialog1.FileName, L"Диагноз.txt");
}

// The report window's context menu and keys, driven by real input (SendInput
// through Wine's input queue, as a keyboard and a mouse would): the menu's
// entries from right-click, the menu key and Shift+F10, copying to the
// clipboard, and the Print and Save dialogs reached from the keyboard. Then
// the Print dialog's answers and a printer that fails.

#include "WinTestSupport.h"

#include "ReportCommands.h"
#include "ReportPrint.h"
#include "captions.h"
#include "config.h"
#include "report.h"
#include "sample_report.h"

#include <cderr.h>

#include <cstdio>

using namespace pocherkon;
using pocherkon::test::BoxSeen;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;

namespace {

ReportLines SampleReport() {
    return test::SampleReport(test::WithMarks(false, true, false, false));
}

std::wstring Joined(const ReportLines &lines) {
    std::wstring text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? L"\r\n" : L"") + ToWide(lines[i]);
    return text;
}

void ShowInMemo(const ReportLines &lines) { Form2->SetReport(lines); }

// Real input, in the order given: keys of a chord pressed in order and
// released in reverse.
INPUT Key(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    if (key == VK_APPS)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}

void PressChord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD key : keys)
        inputs.push_back(Key(key, false));
    for (auto key = keys.end(); key != keys.begin();)
        inputs.push_back(Key(*--key, true));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void Click(POINT at, bool right) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    for (INPUT &input : inputs)
        input.type = INPUT_MOUSE;
    inputs[0].mi.dx = (at.x * 65535 + width / 2) / (width - 1);
    inputs[0].mi.dy = (at.y * 65535 + height / 2) / (height - 1);
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    SendInput(3, inputs, sizeof(INPUT));
}

POINT Centre(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

BOOL CALLBACK FindPopupMenu(HWND window, LPARAM data) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32768" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND *>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// The popup menu window shown by this thread, if any.
HWND PopupMenuWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindPopupMenu, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct MenuItem {
    std::wstring text; // before the tab
    std::wstring key;  // after it
    bool separator = false;
    bool enabled = false;
};

std::vector<MenuItem> ReadMenu(HMENU menu) {
    std::vector<MenuItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 127;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        MenuItem item;
        const std::wstring whole = text;
        item.text = whole.substr(0, whole.find(L'\t'));
        if (whole.find(L'\t') != std::wstring::npos)
            item.key = whole.substr(whole.find(L'\t') + 1);
        item.separator = info.fType & MFT_SEPARATOR;
        item.enabled = !(info.fState & (MFS_GRAYED | MFS_DISABLED));
        items.push_back(item);
    }
    return items;
}

std::wstring ClipboardText() {
    std::wstring text;
    // Another program may hold the clipboard for a moment.
    for (const ULONGLONG end = GetTickCount64() + test::kWaitLimit;
         !OpenClipboard(nullptr) && GetTickCount64() < end;)
        Sleep(10);
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const wchar_t *>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::pair<DWORD, DWORD> Selection(HWND memo) {
    DWORD start = 0, end = 0;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

BOOL CALLBACK FindDialog(HWND window, LPARAM data) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND *>(data) = window;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of this thread. Wine gives its Print dialog an owner of
// its own rather than the report window (which it disables all the same).
HWND AnyDialog() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The DEVNAMES block the Print dialog leaves for a printer of that name.
HGLOBAL DevNames(const std::wstring &printer) {
    const std::wstring strings =
        L"winspool" + std::wstring(1, L'\0') + printer + L'\0' + L"FILE:" + L'\0';
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                 sizeof(DEVNAMES) + strings.size() * sizeof(wchar_t));
    auto *names = static_cast<DEVNAMES *>(GlobalLock(memory));
    auto *text = reinterpret_cast<wchar_t *>(names + 1);
    std::copy(strings.begin(), strings.end(), text);
    const WORD first = sizeof(DEVNAMES) / sizeof(wchar_t);
    names->wDriverOffset = first;
    names->wDeviceOffset = static_cast<WORD>(first + 9);
    names->wOutputOffset = static_cast<WORD>(first + 9 + printer.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

// A scripted visit of the report window: each step waits until its
// condition holds (polled from the window's own modal loop and from the
// menu's), then acts. A step that waits longer than the limit stops the
// visit and is reported.
struct Step {
    const char *waitsFor;
    std::function<bool()> ready;
    std::function<void()> act;
};

void RunSteps(std::shared_ptr<std::vector<Step>> steps, std::size_t index, ULONGLONG deadline,
              std::string *failure) {
    test::CallLater(20, [=] {
        if (index == steps->size())
            return;
        const Step &step = (*steps)[index];
        if (step.ready()) {
            step.act();
            RunSteps(steps, index + 1, GetTickCount64() + test::kWaitLimit, failure);
        } else if (GetTickCount64() > deadline) {
            *failure = std::string("timed out waiting for: ") + step.waitsFor;
            EndMenu();
            Form2->ModalResult = -1;
        } else {
            RunSteps(steps, index, deadline, failure);
        }
    });
}

// The report window is in front with the keyboard in the memo: real keys
// go to it.
bool ReadyForKeys() {
    if (GetForegroundWindow() != Form2->Handle)
        SetForegroundWindow(Form2->Handle);
    return GetForegroundWindow() == Form2->Handle && GetFocus() == Form2->Memo1.Handle;
}

class ReportCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ShowInMemo(SampleReport());
        Form1->Show();
        // Something else on the clipboard, so that a copy is seen.
        SetClipboardText(Form1->Handle, L"before");
    }

    // Shows the report window modally as "Диагноз" does and walks the steps
    // in it; the last step closes it. Returns what went wrong, if anything.
    std::string Visit(DialogScript &script, std::vector<Step> steps) {
        std::string failure;
        auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
        script.then([&, shared](Dialogs::Request &request) -> INT_PTR {
            RunSteps(shared, 0, GetTickCount64() + test::kWaitLimit, &failure);
            return request.show();
        });
        Form2->ShowModal();
        return failure;
    }

    Forms forms_;
};

// What the Print dialog was asked with, and the answer to give.
struct PrintSeen {
    int count = 0;
    HWND owner = nullptr;
    DWORD flags = 0;
    WORD minPage = 0, maxPage = 0, copies = 0;
    HGLOBAL devMode = nullptr;
};

DialogScript::Step PrintAnswer(PrintSeen *seen, INT_PTR answer, HDC dc = nullptr) {
    return [=](Dialogs::Request &request) -> INT_PTR {
        if (request.kind != Dialogs::Request::Kind::PrintDialog || !request.print)
            return IDCANCEL;
        PRINTDLGW &settings = *request.print;
        ++seen->count;
        seen->owner = settings.hwndOwner;
        seen->flags = settings.Flags;
        seen->minPage = settings.nMinPage;
        seen->maxPage = settings.nMaxPage;
        seen->copies = settings.nCopies;
        seen->devMode = settings.hDevMode;
        settings.hDC = dc;
        return answer;
    };
}

} // namespace

// The menu from the mouse and from both keyboard ways: its four entries in
// Russian, "Копировать" only with a selection, at the pointer or the caret;
// each entry does its command.
TEST_F(ReportCommands, ContextMenu) {
    enum class Opener { RightClick, MenuKey, ShiftF10 };
    enum class Choice { Escape, Copy, SelectAll, Print };
    const struct {
        const char *name;
        Opener opener;
        bool firstLineSelected;
        Choice choice;
    } cases[] = {
        {"right-click, then Выделить всё", Opener::RightClick, false, Choice::SelectAll},
        {"right-click on a selection, then Копировать", Opener::RightClick, true, Choice::Copy},
        {"menu key, then Печать…", Opener::MenuKey, false, Choice::Print},
        {"Shift+F10, then Escape", Opener::ShiftF10, false, Choice::Escape},
    };
    const ReportLines lines = SampleReport();
    const std::wstring firstLine = ToWide(lines.front());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetClipboardText(Form1->Handle, L"before");
        DialogScript script;
        PrintSeen print;
        std::vector<MenuItem> items;
        RECT menuPlace{};
        POINT clicked{};
        HMENU menu = nullptr;
        const std::pair<DWORD, DWORD> before =
            c.firstLineSelected ? std::pair<DWORD, DWORD>{0, DWORD(firstLine.size())}
                                : std::pair<DWORD, DWORD>{0, 0};
        std::pair<DWORD, DWORD> after{};

        const std::string failure = Visit(
            script,
            {{"the report window in front", ReadyForKeys,
              [&] {
                  SendMessageW(Form2->Memo1.Handle, EM_SETSEL, before.first, before.second);
                  if (c.choice == Choice::Print)
                      script.then(PrintAnswer(&print, FALSE)); // cancelled
                  switch (c.opener) {
                  case Opener::RightClick:
                      clicked = Centre(Form2->Memo1.Handle);
                      Click(clicked, true);
                      break;
                  case Opener::MenuKey:
                      PressChord({VK_APPS});
                      break;
                  case Opener::ShiftF10:
                      PressChord({VK_SHIFT, VK_F10});
                      break;
                  }
              }},
             {"the context menu", [] { return PopupMenuWindow() != nullptr; },
              [&] {
                  HWND window = PopupMenuWindow();
                  GetWindowRect(window, &menuPlace);
                  menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
                  items = ReadMenu(menu);
                  test::Screenshot(std::string("report-context-menu-") +
                                       (c.opener == Opener::RightClick ? "mouse" : "keyboard"),
                                   window);
                  const int position = c.choice == Choice::Copy        ? 0
                                       : c.choice == Choice::SelectAll ? 1
                                                                       : 3;
                  RECT item{};
                  if (c.choice == Choice::Escape ||
                      !GetMenuItemRect(nullptr, menu, position, &item))
                      PressChord({VK_ESCAPE});
                  else
                      Click({(item.left + item.right) / 2, (item.top + item.bottom) / 2}, false);
              }},
             {"the menu closed", [] { return PopupMenuWindow() == nullptr; },
              [&] { after = Selection(Form2->Memo1.Handle); }},
             {"the command done",
              [&] {
                  switch (c.choice) {
                  case Choice::Copy:
                      return ClipboardText() != L"before";
                  case Choice::SelectAll:
                      return Selection(Form2->Memo1.Handle).second > before.second;
                  case Choice::Print:
                      return print.count > 0;
                  case Choice::Escape:
                      return true;
                  }
                  return true;
              },
              [&] {
                  after = Selection(Form2->Memo1.Handle);
                  Form2->Button1Click();
              }}});
        ASSERT_EQ(failure, "");

        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[0].text, L"Копировать");
        EXPECT_EQ(items[0].key, L"Ctrl+C");
        EXPECT_EQ(items[1].text, L"Выделить всё");
        EXPECT_EQ(items[1].key, L"Ctrl+A");
        EXPECT_TRUE(items[2].separator);
        EXPECT_EQ(items[3].text, L"Печать…");
        EXPECT_EQ(items[3].key, L"Ctrl+P");
        EXPECT_EQ(items[0].enabled, c.firstLineSelected);
        EXPECT_TRUE(items[1].enabled);
        EXPECT_TRUE(items[3].enabled);

        // At the pointer; from the keyboard, within the memo.
        RECT memo{};
        GetWindowRect(Form2->Memo1.Handle, &memo);
        if (c.opener == Opener::RightClick) {
            EXPECT_NEAR(menuPlace.left, clicked.x, 2);
            EXPECT_NEAR(menuPlace.top, clicked.y, 2);
        } else {
            EXPECT_GE(menuPlace.left, memo.left);
            EXPECT_LT(menuPlace.left, memo.right);
            EXPECT_GE(menuPlace.top, memo.top);
            EXPECT_LT(menuPlace.top, memo.bottom);
        }

        const std::wstring whole = Joined(lines);
        switch (c.choice) {
        case Choice::Copy:
            EXPECT_EQ(ClipboardText(), firstLine);
            EXPECT_EQ(after, before);
            break;
        case Choice::SelectAll:
            EXPECT_EQ(after, (std::pair<DWORD, DWORD>{0, DWORD(whole.size())}));
            EXPECT_EQ(ClipboardText(), L"before");
            break;
        case Choice::Print:
            EXPECT_EQ(print.count, 1);
            EXPECT_EQ(print.owner, Form2->Handle);
            EXPECT_EQ(ClipboardText(), L"before");
            EXPECT_EQ(after, before);
            break;
        case Choice::Escape:
            EXPECT_EQ(after, before);
            EXPECT_EQ(ClipboardText(), L"before");
            break;
        }
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(Form2->Lines(), lines);
    }
}

// Ctrl+A, Ctrl+C: the whole report on the clipboard, lines joined by CR LF.
// Ctrl+P and Ctrl+S from a button: the Print and the Save dialog, both
// cancelled, which leaves everything as it was.
TEST_F(ReportCommands, Keys) {
    const ReportLines lines = SampleReport();
    DialogScript script;
    PrintSeen print;
    bool saveAsked = false;
    HWND saveOwner = nullptr;
    std::wstring copied;
    const std::string failure = Visit(
        script, {{"the report window in front", ReadyForKeys,
                  [] {
                      SendMessageW(Form2->Memo1.Handle, EM_SETSEL, 0, 0);
                      PressChord({VK_CONTROL, 'A'});
                  }},
                 {"everything selected",
                  [] {
                      return Selection(Form2->Memo1.Handle).second ==
                             DWORD(GetWindowTextLengthW(Form2->Memo1.Handle));
                  },
                  [] {
                      PressChord({VK_CONTROL, 'C'});
                  }},
                 {"the copy", [] { return ClipboardText() != L"before"; },
                  [&] {
                      copied = ClipboardText();
                      script.then(PrintAnswer(&print, FALSE));
                      SetFocus(Form2->Button1);
                      PressChord({VK_CONTROL, 'P'});
                  }},
                 {"the Print dialog", [&] { return print.count > 0; },
                  [&] {
                      script.then([&](Dialogs::Request &request) -> INT_PTR {
                          saveAsked = request.kind == Dialogs::Request::Kind::SaveDialog;
                          saveOwner = request.save ? request.save->hwndOwner : nullptr;
                          return FALSE;
                      });
                      PressChord({VK_CONTROL, 'S'});
                  }},
                 {"the Save dialog", [&] { return saveAsked; }, [] { Form2->Button1Click(); }}});
    ASSERT_EQ(failure, "");
    EXPECT_EQ(copied, Joined(lines));
    EXPECT_EQ(print.count, 1);
    EXPECT_EQ(print.owner, Form2->Handle);
    EXPECT_EQ(print.flags & (PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE),
              DWORD(PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE));
    EXPECT_EQ(print.minPage, 1);
    EXPECT_GE(print.maxPage, 1);
    EXPECT_TRUE(saveAsked);
    EXPECT_EQ(saveOwner, Form2->Handle);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(Form2->Lines(), lines);
    EXPECT_EQ(Form2->SaveDialog1.FileName, L"Диагноз.txt");
}

// A printer that fails at the start of the document (here a device context
// that is no printer): the error box with the system's reason, through the
// seam, over the report window, which stays open with its text.
TEST_F(ReportCommands, PrinterFailureShowsTheReason) {
    const ReportLines lines = SampleReport();
    DialogScript script;
    PrintSeen print;
    HDC notAPrinter = CreateCompatibleDC(nullptr);
    BoxSeen error;
    bool openDuringBox = false;
    bool openAfter = false;
    const std::string failure =
        Visit(script, {{"the report window in front", ReadyForKeys,
                        [&] {
                            script.then([&](Dialogs::Request &request) -> INT_PTR {
                                request.print->hDevNames = DevNames(L"Тестовый принтер");
                                return PrintAnswer(&print, TRUE, notAPrinter)(request);
                            });
                            script.then([&](Dialogs::Request &request) -> INT_PTR {
                                error = test::Describe(request);
                                openDuringBox =
                                    IsWindowVisible(Form2->Handle) && Form2->ModalResult == 0;
                                return IDOK;
                            });
                            PressChord({VK_CONTROL, 'P'});
                        }},
                       {"the error box", [&] { return !error.caption.empty(); },
                        [&] {
                            openAfter = IsWindowVisible(Form2->Handle) && Form2->ModalResult == 0;
                            Form2->Button1Click();
                        }}});
    ASSERT_EQ(failure, "");
    EXPECT_EQ(print.count, 1);
    EXPECT_EQ(error.kind, Dialogs::Request::Kind::MessageBox);
    EXPECT_EQ(error.caption, ToWide(ApplicationTitle));
    EXPECT_EQ(error.icon, UINT(MB_ICONERROR));
    EXPECT_EQ(error.owner, Form2->Handle);
    // The context gives no reason of its own; the box names the printer.
    EXPECT_EQ(
        error.text,
        L"Не удалось напечатать заключение.\r\nПринтер «Тестовый принтер» не принял задание.");
    EXPECT_TRUE(openDuringBox);
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(Form2->Lines(), lines);
    EXPECT_EQ(script.unexpected, 0);
}

// The Print dialog's answers: cancel and a system without printers (whose
// dialog has said so itself) show nothing more; another failure of the
// dialog is reported; the printer chosen last is where the next print
// starts.
TEST_F(ReportCommands, PrintDialogAnswers) {
    const struct {
        const char *name;
        INT_PTR answer;
        bool errorBox;
    } cases[] = {
        {"cancelled", 0, false},
        {"no printer installed", -INT_PTR(PDERR_NODEFAULTPRN), false},
        {"no printer drivers", -INT_PTR(PDERR_NODEVICES), false},
        {"printer not found", -INT_PTR(PDERR_PRINTERNOTFOUND), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script;
        PrintSeen first, second;
        BoxSeen box;
        TPrintDialog dialog;
        HGLOBAL chosen = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEW));
        script.then([&](Dialogs::Request &request) -> INT_PTR {
            const INT_PTR answer = PrintAnswer(&first, c.answer)(request);
            request.print->hDevMode = chosen;
            return answer;
        });
        if (c.errorBox)
            script.thenBox(&box);
        EXPECT_FALSE(dialog.Execute(Form2->Handle, SampleReport()));
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(first.devMode, nullptr);
        if (c.errorBox) {
            EXPECT_EQ(box.icon, UINT(MB_ICONERROR));
            EXPECT_EQ(box.owner, Form2->Handle);
            const std::wstring start = L"Не удалось напечатать заключение.\r\n";
            EXPECT_EQ(box.text.substr(0, start.size()), start);
        }
        // The next time starts from the settings the dialog left.
        script.then(PrintAnswer(&second, 0));
        dialog.Execute(Form2->Handle, SampleReport());
        EXPECT_EQ(second.devMode, chosen);
        EXPECT_EQ(script.unexpected, 0);
    }
}

// The system's own Print dialog over the report window, reached by Ctrl+P.
// Wine has no printer here, so its dialog says so (or shows no printer to
// choose) and is dismissed; the window carries on with nothing printed and
// no error box of its own.
TEST_F(ReportCommands, RealPrintDialog) {
    DialogScript script;
    INT_PTR answer = 1;
    bool reportDisabled = false;
    std::wstring seenCaption;
    const std::string failure =
        Visit(script, {{"the report window in front", ReadyForKeys,
                        [&] {
                            script.then([&](Dialogs::Request &request) -> INT_PTR {
                                answer = request.show();
                                return answer;
                            });
                            PressChord({VK_CONTROL, 'P'});
                        }},
                       {"a dialog over the report window", [] { return AnyDialog() != nullptr; },
                        [&] {
                            HWND dialog = AnyDialog();
                            reportDisabled = !IsWindowEnabled(Form2->Handle);
                            seenCaption = WindowText(dialog);
                            test::Screenshot("print-dialog", dialog);
                            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                        }},
                       {"the dialog gone", [] { return AnyDialog() == nullptr; },
                        [] { Form2->Button1Click(); }}});
    ASSERT_EQ(failure, "");
    std::printf("print dialog: \"%s\", answer %lld\n", ToUtf8(seenCaption).c_str(),
                static_cast<long long>(answer));
    EXPECT_FALSE(seenCaption.empty());
    EXPECT_TRUE(reportDisabled);
    EXPECT_LE(answer, 0);
    EXPECT_TRUE(IsWindowEnabled(Form2->Handle));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);
}

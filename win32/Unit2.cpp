#include "Unit2.h"

#include "Accessibility.h"
#include "Application.h"
#include "Boundary.h"
#include "Dialogs.h"
#include "Geometry.h"
#include "Main.h"
#include "ReportCommands.h"
#include "Text.h"
#include "captions.h"
#include "commands.h"
#include "layout.h"
#include "placement.h"

#include <commctrl.h>

namespace pocherkon {

TForm2 *Form2 = nullptr;

namespace {

constexpr wchar_t kClassName[] = L"TForm2";
constexpr DWORD kStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// Not IDOK or IDCANCEL: Enter and Escape send those, and neither button is a
// default or cancel button.
enum : int { kMemo1Id = 100, kButton1Id = 101, kButton2Id = 102 };

// Files of longer paths than MAX_PATH can be chosen.
constexpr std::size_t kPathBuffer = 32768;

// The dialog's names: either slash separates folders, and names that differ
// only in case are the same file's.
const FileNameRules kNameRules{"\\/", [](std::string_view a, std::string_view b) {
                                   const std::wstring x = ToWide(a), y = ToWide(b);
                                   return CompareStringOrdinal(x.data(), static_cast<int>(x.size()),
                                                               y.data(), static_cast<int>(y.size()),
                                                               TRUE) == CSTR_EQUAL;
                               }};

// A text the Save dialog gives on request (CDM_GETSPEC, CDM_GETFILEPATH).
std::wstring DialogText(HWND dialog, UINT request) {
    std::wstring text(kPathBuffer, L'\0');
    const LRESULT length = SendMessageW(dialog, request, static_cast<WPARAM>(text.size()),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return text;
}

// Checks the typed name when the user confirms it; a refused name keeps the
// dialog open.
UINT_PTR SaveDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR *>(lParam)->code != CDN_FILEOK)
        return FALSE;
    try {
        HWND dialog = GetParent(hook);
        const auto &notice = *reinterpret_cast<const OFNOTIFYW *>(lParam);
        const std::wstring typed = DialogText(dialog, CDM_GETSPEC);
        const std::wstring chosen =
            notice.lpOFN && notice.lpOFN->lpstrFile ? notice.lpOFN->lpstrFile : L"";
        if (TSaveDialog::Accepts(dialog, typed, chosen))
            return FALSE;
    } catch (...) {
        // Refused rather than saved under a name that could not be checked.
    }
    SetWindowLongPtrW(hook, DWLP_MSGRESULT, 1);
    return TRUE;
}

} // namespace

bool TSaveDialog::Accepts(HWND owner, std::wstring_view typed, std::wstring_view chosen) {
    const auto refusal = TypedNameRefusal(ToUtf8(typed), ToUtf8(chosen), kNameRules);
    if (!refusal)
        return true;
    Dialogs::ShowWarning(owner, Dialogs::BoxText(*refusal));
    return false;
}

TSaveDialog::TSaveDialog() : FileName(ToWide(kReportFileName)) {}

bool TSaveDialog::Execute(HWND owner) {
    std::wstring buffer = FileName;
    buffer.resize(kPathBuffer, L'\0');
    // One filter entry: its description, then the one name it matches.
    std::wstring filter = ToWide(kReportFilterName);
    filter += L'\0';
    filter += ToWide(kReportFilterPattern);
    filter += L'\0';
    const std::wstring extension = ToWide(kReportDefaultExtension);

    OPENFILENAMEW settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = owner;
    settings.lpstrFilter = filter.c_str(); // ends in two NULs with the string's own
    settings.nFilterIndex = 1;
    settings.lpstrFile = buffer.data();
    settings.nMaxFile = static_cast<DWORD>(buffer.size());
    settings.lpstrDefExt = extension.c_str();
    settings.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT | OFN_ENABLESIZING |
                     OFN_EXPLORER | OFN_ENABLEHOOK;
    settings.lpfnHook = SystemCallback<&SaveDialogHook>;
    if (!Dialogs::ExecuteSave(settings))
        return false;
    FileName = buffer.c_str();
    return true;
}

// A multi-line edit asks for every key, Tab included, so the dialog
// navigation never leaves it. The read-only memo keeps its arrows and page
// keys for scrolling and lets Tab and Shift+Tab move on; Enter and Escape are
// the window's. Without DLGC_HASSETSEL its text is not selected as the focus
// comes in, so the caret stays where the user left it.
LRESULT TForm2::MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                         DWORD_PTR form) {
    if (message == WM_GETDLGCODE)
        return DefSubclassProc(window, message, wParam, lParam) &
               ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_HASSETSEL);
    if (message == WM_GETOBJECT)
        reinterpret_cast<TForm2 *>(form)->AnnotateForReaders();
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, SystemCallback<&TForm2::MemoProc>, 0);
    return DefSubclassProc(window, message, wParam, lParam);
}

SIZE TForm2::OuterSize(UINT dpi) {
    const Size client = ScaledSize(kForm2ClientSize, dpi);
    const RECT outer = Application::OuterForClient({0, 0, client.width, client.height}, kStyle,
                                                   kExStyle, false, dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

TForm2::TForm2(HWND owner) {
    CreateHandle({kClassName, ToWide(kReportWindowCaption), kStyle, kExStyle, owner, nullptr});
    // Created in tab order.
    Memo1.Handle = CreateControl(Handle, L"EDIT", L"",
                                 WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                     ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                                 kMemo1Id, WS_EX_CLIENTEDGE);
    Memo1.RemoveLimit();
    SetWindowSubclass(Memo1.Handle, SystemCallback<&TForm2::MemoProc>, 0,
                      reinterpret_cast<DWORD_PTR>(this));
    Button1 = CreateControl(Handle, L"BUTTON", PlainCaption(kButton1Caption),
                            WS_TABSTOP | BS_PUSHBUTTON, kButton1Id);
    Button2 = CreateControl(Handle, L"BUTTON", PlainCaption(kButton2Caption),
                            WS_TABSTOP | BS_PUSHBUTTON, kButton2Id);
    FitToDensity();
    const Point first{Scale(kForm2FirstPosition.x, dpi_), Scale(kForm2FirstPosition.y, dpi_)};
    SetWindowPos(Handle, nullptr, first.x, first.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    focus_ = Memo1.Handle;
    commands_ = std::make_unique<TReportCommands>(*this);
    Application::SetMessageFilter(Handle, [this](MSG &msg) { return FilterMessage(msg); });
}

// Here, where the commands' class is complete.
TForm2::~TForm2() = default;

// For screen readers: the text has no label of its own, and the window is a
// modal dialog in all but its class. The services that take this load the
// COM libraries (and under Wine start a service process), too dear for
// start-up, where the window is made hidden: it is done when the window
// first shows or a reader first asks for the window's or the text's object,
// before the answer, so that the reader meets the annotations all the same.
void TForm2::AnnotateForReaders() {
    if (annotated_ || !Memo1.Handle)
        return;
    annotated_ = true;
    Accessibility::Annotate({Memo1.Handle, ToWide(kMemo1AccessibleName), 0});
    Accessibility::Annotate({Handle, {}, ROLE_SYSTEM_DIALOG});
}

SIZE TForm2::ClientSize(UINT dpi) const {
    const Size client = ScaledSize(kForm2ClientSize, dpi);
    return {client.width, client.height};
}

void TForm2::ArrangeControls(UINT dpi) {
    HFONT font = Application::FormFont(dpi);
    SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const std::pair<HWND, Rect> places[] = {{Memo1.Handle, kMemo1Place.rect},
                                            {Button1, kButton1Place.rect},
                                            {Button2, kButton2Place.rect}};
    for (const auto &[control, rect] : places)
        PlaceControl(control, ScaledRect(rect, dpi), font);
    InvalidateRect(Handle, nullptr, TRUE);
}

void TForm2::SetReport(ReportLines report) {
    report_ = std::move(report);
    std::wstring text;
    for (std::size_t i = 0; i < report_.size(); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += ToWide(report_[i]);
    }
    Memo1.SetText(text);
    // The report opens at its title rather than at its last line.
    Memo1.GoToStart();
}

INT_PTR TForm2::ShowModal() {
    Dialogs::Request request;
    request.kind = Dialogs::Request::Kind::Window;
    request.owner = GetWindow(Handle, GW_OWNER);
    request.window = Handle;
    request.show = [this] { return RunModal(); };
    return Dialogs::Run(request);
}

INT_PTR TForm2::RunModal() {
    HWND owner = GetWindow(Handle, GW_OWNER);
    AnnotateForReaders();
    Place();
    ModalResult = 0;
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(Handle, SW_SHOW);
    // In front and active, so that keys and Alt+F4 come here rather than to
    // the blocked main window.
    SetForegroundWindow(Handle);
    SetActiveWindow(Handle);
    SetFocus(focus_ && IsWindow(focus_) ? focus_ : Memo1.Handle);
    // The focus rectangle is always shown: the window is used from the
    // keyboard as much as with the mouse.
    SendMessageW(Handle, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    MSG msg{};
    while (ModalResult == 0) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The application is ending: leave the quit for the main loop.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            ModalResult = IDCANCEL;
            break;
        }
        Application::HandleMessage(msg);
    }
    if (HWND focus = GetFocus(); focus && IsChild(Handle, focus))
        focus_ = focus;
    // The owner is enabled before this window hides, so that it becomes the
    // active window again.
    if (owner)
        EnableWindow(owner, TRUE);
    ShowWindow(Handle, SW_HIDE);
    return ModalResult;
}

// The first showing goes to 473, 352; later ones keep the place the user
// left it at. Either way the window is brought to the main window's
// monitor at the same offset if it would open on another one, and moved
// left and up as far as needed to lie inside that monitor's work area.
void TForm2::Place() {
    RECT now{};
    GetWindowRect(Handle, &now);
    const Size outer{now.right - now.left, now.bottom - now.top};
    Point wanted{now.left, now.top};
    if (!shown_)
        wanted = {Scale(kForm2FirstPosition.x, dpi_), Scale(kForm2FirstPosition.y, dpi_)};
    shown_ = true;

    // Without an owner the window stays on the monitor it would open on.
    HWND owner = GetWindow(Handle, GW_OWNER);
    const Rect main =
        owner ? FromRECT(PlaceOf(owner)) : Rect{wanted.x, wanted.y, outer.width, outer.height};
    const Point place = PlaceOnMainWindowsMonitor(Monitors(), main, wanted, outer);
    SetWindowPos(Handle, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TForm2::FilterMessage(MSG &msg) {
    if (commands_->HandleKey(msg))
        return true;
    if (msg.message == WM_KEYDOWN || msg.message == WM_CHAR) {
        // Escape does not close the window, and Enter presses only a button
        // that has the focus.
        if (msg.wParam == VK_ESCAPE)
            return true;
        if (msg.wParam == VK_RETURN) {
            if (msg.message == WM_KEYDOWN && (msg.hwnd == Button1 || msg.hwnd == Button2))
                SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
            return true;
        }
    }
    // Tab moves between the controls.
    return IsDialogMessageW(Handle, &msg) != FALSE;
}

void TForm2::Button1Click() { ModalResult = IDOK; }

// Through the main window's host, as every command.
void TForm2::Button2Click() {
    if (Form1)
        SaveReport(Form1->Host(), Lines());
}

LRESULT TForm2::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kButton1Id)
            Button1Click();
        else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kButton2Id)
            Button2Click();
        return 0;
    case WM_CTLCOLORSTATIC:
        // The read-only memo keeps the window colour of an editable one.
        if (reinterpret_cast<HWND>(lParam) == Memo1.Handle) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_GETOBJECT:
        AnnotateForReaders();
        break;
    case WM_CLOSE:
        // The close box, the system menu and Alt+F4 close it like "Закрыть".
        ModalResult = IDCANCEL;
        return 0;
    case WM_SYSCOMMAND:
        // Minimising the report minimises the application: the main window,
        // which it blocks, goes too, and both come back together.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            if (HWND owner = GetWindow(Handle, GW_OWNER)) {
                ShowOwnedPopups(owner, FALSE);
                ShowWindow(owner, SW_MINIMIZE);
                return 0;
            }
        }
        break;
    default:
        break;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

} // namespace pocherkon

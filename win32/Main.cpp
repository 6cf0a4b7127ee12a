#include "Main.h"

#include "Application.h"
#include "Boundary.h"
#include "Geometry.h"
#include "LocaleNames.h"
#include "Text.h"
#include "captions.h"
#include "layout.h"
#include "model.h"
#include "placement.h"

#include <utility>

namespace pocherkon {

TForm1 *Form1 = nullptr;

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
// No WS_CLIPCHILDREN: group boxes do not paint their inside, the window
// does, under the options.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// Menu command ids, one per entry of the menu's table in its order; control
// ids start above them.
constexpr UINT kFirstMenuId = 101;
// Posted to bring the window that blocks this one to the front once the
// activation or restore under way has finished.
constexpr UINT kActivateBlocker = WM_APP + 1;
constexpr int kFirstControlId = 1000;
constexpr int kControlIdsPerGroup = 20;

struct GroupMember {
    std::string_view name;
    TRadioGroup *TForm1::*member;
};
const GroupMember kGroupMembers[] = {
    {"RG1", &TForm1::RG1},   {"RG2", &TForm1::RG2},   {"RG3", &TForm1::RG3},
    {"RG4", &TForm1::RG4},   {"RG5", &TForm1::RG5},   {"RG6", &TForm1::RG6},
    {"RG7", &TForm1::RG7},   {"RG8", &TForm1::RG8},   {"RG9", &TForm1::RG9},
    {"RG11", &TForm1::RG11}, {"RG12", &TForm1::RG12}, {"RG13", &TForm1::RG13},
    {"RG14", &TForm1::RG14},
};

struct MarkMember {
    std::string_view name;
    TCheckBox TForm1::*member;
};
const MarkMember kMarkMembers[] = {
    {"B1", &TForm1::B1}, {"B2", &TForm1::B2}, {"B3", &TForm1::B3}, {"B4", &TForm1::B4}};

TRadioGroup *TForm1::*GroupMemberOf(std::string_view name) {
    for (const auto &entry : kGroupMembers)
        if (entry.name == name)
            return entry.member;
    return nullptr;
}

TCheckBox TForm1::*MarkMemberOf(std::string_view name) {
    for (const auto &entry : kMarkMembers)
        if (entry.name == name)
            return entry.member;
    return nullptr;
}

// The menu's entries, each with its member.
const std::pair<std::string_view, TMenuItem TForm1::*> kMenuMembers[] = {
    {"N1", &TForm1::N1}, {"N2", &TForm1::N2}, {"N3", &TForm1::N3}, {"N4", &TForm1::N4},
    {"N5", &TForm1::N5}, {"N6", &TForm1::N6}, {"N7", &TForm1::N7}, {"N8", &TForm1::N8}};

// A mark's place in the window, the marks box being at `box`.
RECT MarkPlace(const ControlPlace &mark, const RECT &box, UINT dpi) {
    RECT place = ScaledRect(mark.rect, dpi);
    OffsetRect(&place, box.left, box.top);
    return place;
}

} // namespace

SIZE TForm1::OuterSize(UINT dpi) {
    const Size size = ScaledSize(kForm1OuterSize, dpi);
    return {size.width, size.height};
}

TForm1::TForm1() {
    localeNames_ = LocaleDateNames();
    CreateMenu();
    CreateHandle({kClassName, Application::Title(), kStyle, kExStyle, nullptr, MainMenu1});
    // The controls are made as the window is first laid out.
    FitToDensity();
    // First focus: the chosen option of the first group.
    const int chosen = RG1->ItemIndex();
    focus_ = RG1->Buttons[static_cast<std::size_t>(chosen >= 0 ? chosen : 0)];
    Application::SetMessageFilter(Handle, [this](MSG &msg) {
        // Tab and the arrow keys move between the controls.
        return IsDialogMessageW(Handle, &msg) != FALSE;
    });
}

void TForm1::CreateMenu() {
    MainMenu1 = ::CreateMenu();
    const std::span<const MenuEntry> entries = MainMenuEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry &entry = entries[i];
        TMenuItem item;
        item.Parent = MainMenu1;
        for (const auto &[name, member] : kMenuMembers)
            if (name == entry.parent)
                item.Parent = (this->*member).Menu;
        if (entry.command) {
            item.Command = kFirstMenuId + static_cast<UINT>(i);
            AppendMenuW(item.Parent, MF_STRING, item.Command, PlainCaption(entry.caption).c_str());
        } else {
            item.Menu = CreatePopupMenu();
            AppendMenuW(item.Parent, MF_POPUP, reinterpret_cast<UINT_PTR>(item.Menu),
                        PlainCaption(entry.caption).c_str());
        }
        for (const auto &[name, member] : kMenuMembers)
            if (name == entry.name)
                this->*member = item;
    }
}

// Made in tab order: the window's order of children is the order Tab visits.
// Each is made at its place in its font while the window is hidden.
void TForm1::CreateControls(UINT dpi, HFONT font) {
    int id = kFirstControlId;
    for (const ControlPlace &place : Form1Layout()) {
        const RECT rect = ScaledRect(place.rect, dpi);
        if (place.name == kMarksBoxName) {
            GroupBox1 = CreateControl(Handle, L"BUTTON", PlainCaption(kMarksCaption),
                                      BS_GROUPBOX | WS_GROUP, id, rect, font);
            int markId = id + 1;
            for (const ControlPlace &markPlace : MarksLayout()) {
                const MarkModel *mark = FindMark(markPlace.name);
                (this->*MarkMemberOf(markPlace.name)).Handle =
                    CreateControl(Handle, L"BUTTON", PlainCaption(mark->caption),
                                  BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, markId++,
                                  MarkPlace(markPlace, rect, dpi), font);
            }
        } else {
            auto group =
                std::make_unique<TRadioGroup>(Handle, *FindGroup(place.name), id, rect, font, dpi);
            this->*GroupMemberOf(place.name) = group.get();
            groups_.push_back(std::move(group));
        }
        id += kControlIdsPerGroup;
    }
}

bool TForm1::WantsClientSize(UINT dpi) const { return dpi != kDesignDpi; }

SIZE TForm1::ClientSize(UINT dpi) const {
    const Size size = ScaledSize(kForm1ClientSize, dpi);
    return {size.width, size.height};
}

// The font that scales with the density where every caption fits in it;
// where one would be cut, a pixel smaller until none is. The first time the
// controls are made in it, hidden: nothing to repaint yet.
void TForm1::ArrangeControls(UINT dpi) {
    const int smallest = Scale(8, dpi);
    int height = Application::FormFontHeight(dpi);
    while (height > smallest && !CaptionsFit(dpi, Application::FormFont(dpi, height)))
        --height;
    if (groups_.empty()) {
        CreateControls(dpi, Application::FormFont(dpi, height));
        return;
    }
    PlaceControls(dpi, Application::FormFont(dpi, height));
    InvalidateRect(Handle, nullptr, TRUE);
}

void TForm1::PlaceControls(UINT dpi, HFONT font) {
    for (const ControlPlace &place : Form1Layout()) {
        const RECT rect = ScaledRect(place.rect, dpi);
        if (place.name != kMarksBoxName) {
            (this->*GroupMemberOf(place.name))->SetBounds(rect, font, dpi);
            continue;
        }
        PlaceControl(GroupBox1, rect, font);
        for (const ControlPlace &markPlace : MarksLayout())
            PlaceControl((this->*MarkMemberOf(markPlace.name)).Handle,
                         MarkPlace(markPlace, rect, dpi), font);
    }
}

// Measured from the texts and the places the controls have (or get) in
// that font, not through the controls.
bool TForm1::CaptionsFit(UINT dpi, HFONT font) {
    // A radio or check box needs its indicator, the gap after it and its
    // text; a group box its caption between the frame's ends.
    const int indicator = Application::MetricForDpi(SM_CXMENUCHECK, dpi) + Scale(4, dpi);
    const int frameEnds = Scale(16, dpi);
    const auto fits = [font](std::string_view caption, int extra, int width) {
        return TextWidth(PlainCaption(caption), font) + extra <= width;
    };
    for (const ControlPlace &place : Form1Layout()) {
        const RECT rect = ScaledRect(place.rect, dpi);
        const int width = rect.right - rect.left;
        if (place.name == kMarksBoxName) {
            if (!fits(kMarksCaption, frameEnds, width))
                return false;
            for (const ControlPlace &markPlace : MarksLayout()) {
                const RECT mark = MarkPlace(markPlace, rect, dpi);
                if (!fits(FindMark(markPlace.name)->caption, indicator, mark.right - mark.left))
                    return false;
            }
            continue;
        }
        const GroupModel &group = *FindGroup(place.name);
        if (!fits(group.caption, frameEnds, width))
            return false;
        for (std::string_view option : group.options)
            if (!fits(option, indicator, TRadioGroup::OptionWidth(width, dpi)))
                return false;
    }
    return true;
}

TSelection TForm1::Snapshot() const {
    TSelection selection;
    for (const GroupModel &group : Groups())
        selection.*group.field = (this->*GroupMemberOf(group.name))->ItemIndex();
    for (const MarkModel &mark : Marks())
        selection.*mark.field = (this->*MarkMemberOf(mark.name)).Checked();
    return selection;
}

void TForm1::Apply(const TSelection &selection) {
    for (const GroupModel &group : Groups())
        (this->*GroupMemberOf(group.name))->SetItemIndex(selection.*group.field);
    for (const MarkModel &mark : Marks())
        (this->*MarkMemberOf(mark.name)).SetChecked(selection.*mark.field);
}

void TForm1::Show() {
    if (!placed_) {
        placed_ = true;
        const SIZE outer = OuterSize(dpi_);
        const Point place = PlaceMainWindow(Monitors(), {outer.cx, outer.cy});
        SetWindowPos(Handle, nullptr, place.x, place.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(Handle, SW_SHOW);
    UpdateWindow(Handle);
}

TRadioGroup *TForm1::GroupOf(HWND button) const {
    for (const auto &group : groups_)
        if (group->Owns(button))
            return group.get();
    return nullptr;
}

void TForm1::MenuCommand(UINT id) {
    const std::span<const MenuEntry> entries = MainMenuEntries();
    const std::size_t index = id - kFirstMenuId;
    if (id >= kFirstMenuId && index < entries.size() && entries[index].command)
        Run(*entries[index].command);
}

void TForm1::Run(Command command) { RunCommand(command, host_); }

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (lParam == 0 && HIWORD(wParam) == 0) {
            MenuCommand(LOWORD(wParam));
        } else if (HIWORD(wParam) == BN_CLICKED) {
            if (TRadioGroup *group = GroupOf(reinterpret_cast<HWND>(lParam)))
                group->UpdateTabStops();
        }
        return 0;
    case WM_NOTIFY: {
        // Radio and check boxes are drawn at the window's density.
        const auto &draw = *reinterpret_cast<const NMCUSTOMDRAW *>(lParam);
        if (draw.hdr.code == NM_CUSTOMDRAW) {
            const LONG type = GetWindowLongW(draw.hdr.hwndFrom, GWL_STYLE) & BS_TYPEMASK;
            if (type == BS_AUTORADIOBUTTON || type == BS_AUTOCHECKBOX)
                return DrawOptionButton(draw, dpi_);
        }
        break;
    }
    case WM_GETMINMAXINFO: {
        // The size never changes: no frame dragging, and maximising moves the
        // window without enlarging it.
        auto *info = reinterpret_cast<MINMAXINFO *>(lParam);
        const SIZE outer = fittedSize_.cx ? fittedSize_ : OuterSize(dpi_);
        info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = {outer.cx, outer.cy};
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        auto *position = reinterpret_cast<WINDOWPOS *>(lParam);
        if (!(position->flags & SWP_NOSIZE)) {
            const SIZE outer = fittedSize_.cx ? fittedSize_ : OuterSize(dpi_);
            position->cx = outer.cx;
            position->cy = outer.cy;
        }
        return 0;
    }
    case WM_ACTIVATE:
        // Activated while a modal window blocks it (clicked, chosen in the
        // taskbar or by Alt+Tab): the modal window takes the activation over.
        if (LOWORD(wParam) != WA_INACTIVE && !IsWindowEnabled(Handle))
            PostMessageW(Handle, kActivateBlocker, 0, 0);
        break;
    case WM_SYSCOMMAND:
        // Restored from the taskbar or by Alt+Tab while the report window
        // blocks this one: the system refuses a disabled window its restore,
        // so it is done here, and the report comes back with it.
        if ((wParam & 0xFFF0) == SC_RESTORE && IsIconic(Handle) && !IsWindowEnabled(Handle)) {
            ShowWindow(Handle, SW_RESTORE);
            return 0;
        }
        // A window manager that still takes this window for the active one
        // sends it Alt+F4 and the close box while the report is in front:
        // the request is the front window's.
        if ((wParam & 0xFFF0) == SC_CLOSE && !IsWindowEnabled(Handle)) {
            if (HWND blocker = Blocker())
                PostMessageW(blocker, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        break;
    case WM_SIZE:
        // Restored after being minimised with the report window: the windows
        // hidden along with it come back, the report in front.
        if (wParam == SIZE_RESTORED) {
            ShowOwnedPopups(Handle, TRUE);
            PostMessageW(Handle, kActivateBlocker, 0, 0);
        }
        break;
    case kActivateBlocker:
        ActivateBlocker();
        return 0;
    case WM_SETTINGCHANGE:
        if (lParam && lstrcmpiW(reinterpret_cast<const wchar_t *>(lParam), L"intl") == 0)
            localeNames_ = LocaleDateNames();
        break;
    case WM_CLOSE:
        // Closing the main window ends the application normally.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

namespace {

BOOL FindBlocker(HWND window, LPARAM data) {
    auto &found = *reinterpret_cast<std::pair<HWND, HWND> *>(data);
    if (GetWindow(window, GW_OWNER) == found.first && IsWindowVisible(window) &&
        IsWindowEnabled(window)) {
        found.second = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND TForm1::Blocker() const {
    if (IsWindowEnabled(Handle))
        return nullptr;
    std::pair<HWND, HWND> found{Handle, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), SystemCallback<&FindBlocker>,
                      reinterpret_cast<LPARAM>(&found));
    return found.second;
}

void TForm1::ActivateBlocker() {
    if (IsIconic(Handle))
        return;
    if (HWND blocker = Blocker(); blocker && GetForegroundWindow() != blocker) {
        SetForegroundWindow(blocker);
        SetActiveWindow(blocker);
    }
}

void TForm1::N2Click() { Run(Command::Reset); }

void TForm1::N3Click() { Run(Command::About); }

void TForm1::N4Click() { Run(Command::Source); }

void TForm1::N5Click() { Run(Command::Walkthrough); }

void TForm1::N6Click() { Run(Command::Exit); }

void TForm1::N7Click() { Run(Command::Report); }

void TForm1::N8Click() { Run(Command::Needed); }

} // namespace pocherkon

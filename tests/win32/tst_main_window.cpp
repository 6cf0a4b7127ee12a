// The main window on real Win32 controls: questionnaire, menu, layout,
// keyboard, the diagnosis and reset commands, "Выход", and density changes.

#include "WinTestSupport.h"

#include "RealInput.h"

#include "Geometry.h"
#include "LocaleNames.h"
#include "layout.h"
#include "model.h"
#include "placement.h"
#include "questionnaire_texts.h"
#include "report.h"

#include <vector>

using namespace pocherkon;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;
using pocherkon::test::GroupTexts;
using pocherkon::test::kMarksBoxCaption;
using pocherkon::test::MarkTexts;
using pocherkon::test::QuestionnaireGroups;
using pocherkon::test::QuestionnaireMarks;

namespace {

// Every group on another option than its default, every mark ticked.
TSelection NonDefaultSelection() {
    TSelection selection;
    for (const GroupModel &group : Groups())
        selection.*group.field =
            (group.defaultIndex + 1) % static_cast<std::int32_t>(group.options.size());
    for (const MarkModel &mark : Marks())
        selection.*mark.field = true;
    return selection;
}

TRadioGroup *GroupControl(TForm1 &form, std::string_view name) {
    const std::pair<std::string_view, TRadioGroup *> groups[] = {
        {"RG1", form.RG1},   {"RG2", form.RG2},   {"RG3", form.RG3},   {"RG4", form.RG4},
        {"RG5", form.RG5},   {"RG6", form.RG6},   {"RG7", form.RG7},   {"RG8", form.RG8},
        {"RG9", form.RG9},   {"RG11", form.RG11}, {"RG12", form.RG12}, {"RG13", form.RG13},
        {"RG14", form.RG14},
    };
    for (const auto &[groupName, group] : groups)
        if (groupName == name)
            return group;
    return nullptr;
}

HWND MarkControl(TForm1 &form, std::string_view name) {
    const std::pair<std::string_view, HWND> marks[] = {{"B1", form.B1.Handle},
                                                       {"B2", form.B2.Handle},
                                                       {"B3", form.B3.Handle},
                                                       {"B4", form.B4.Handle}};
    for (const auto &[markName, mark] : marks)
        if (markName == name)
            return mark;
    return nullptr;
}

// Sets the questionnaire by clicking the controls, as a user would.
void ClickSelection(TForm1 &form, const TSelection &selection) {
    for (const GroupModel &group : Groups())
        SendMessageW(GroupControl(form, group.name)->Buttons[std::size_t(selection.*group.field)],
                     BM_CLICK, 0, 0);
    for (const MarkModel &mark : Marks()) {
        HWND box = MarkControl(form, mark.name);
        if ((SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != selection.*mark.field)
            SendMessageW(box, BM_CLICK, 0, 0);
    }
}

void Menu(TForm1 &form, const TMenuItem &item) {
    SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(item.Command, 0), 0);
}

// The next request is the report window, shown by the main window: counted
// and closed at once.
void ExpectReportWindow(DialogScript &script, int *windowRequests) {
    script.then([windowRequests](Dialogs::Request &request) -> INT_PTR {
        if (request.kind != Dialogs::Request::Kind::Window || request.window != Form2->Handle ||
            request.owner != Form1->Handle)
            return IDCANCEL;
        if (windowRequests)
            ++*windowRequests;
        return IDOK;
    });
}

// Runs "Диагноз" with the report window answered at once; returns the clock
// readings just before and after.
std::pair<SYSTEMTIME, SYSTEMTIME> RunDiagnosis(TForm1 &form, DialogScript &script,
                                               int *windowRequests = nullptr) {
    ExpectReportWindow(script, windowRequests);
    SYSTEMTIME before{}, after{};
    GetLocalTime(&before);
    Menu(form, form.N7);
    GetLocalTime(&after);
    return {before, after};
}

// The lines the memo displays, CR LF between them.
std::wstring MemoText(const ReportLines &lines) {
    std::wstring text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? L"\r\n" : L"") + ToWide(lines[i]);
    return text;
}

bool MemoHoldsReport(const TSelection &selection, std::pair<SYSTEMTIME, SYSTEMTIME> clock) {
    const ReportLines shown = Form2->Lines();
    // The memo displays exactly the lines the window keeps.
    if (WindowText(Form2->Memo1.Handle) != MemoText(shown))
        return false;
    for (const SYSTEMTIME &when : {clock.first, clock.second})
        if (shown == ComposeReport(selection, ToLocalDateTime(when), Form1->LocaleNames()))
            return true;
    return false;
}

// Whether the window manager shows the window: mapped in its frame.
bool Viewable(HWND window) {
    return test::UnixOutput("xwininfo -id " + std::to_string(test::XWindowOf(window)))
               .find("IsViewable") != std::string::npos;
}

// Shown, and everything the window manager answered handled.
void ShowAndSettle(TForm1 &form) {
    form.Show();
    ASSERT_TRUE(test::PumpUntil([&form] { return Viewable(form.Handle); }));
    test::Pump();
}

// Whether the window manager's answer to a maximise or restore has reached
// the program: the window is maximised to the program exactly when the
// window manager shows it maximised. Right after ShowWindow the program
// alone has decided; a window manager that refuses to maximise a window of
// fixed size then has it restored.
bool MaximisedAsTheManagerSays(HWND window) {
    const std::string state =
        test::UnixOutput("xprop -id " + std::to_string(test::XWindowOf(window)) + " _NET_WM_STATE");
    const bool shown = state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos;
    return state.find("_NET_WM_STATE") != std::string::npos && (IsZoomed(window) != FALSE) == shown;
}

std::wstring MenuText(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

int CALLBACK FamilyFound(const LOGFONTW *, const TEXTMETRICW *, DWORD, LPARAM found) {
    *reinterpret_cast<bool *>(found) = true;
    return 0;
}

LONG Style(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

SIZE OuterSize(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

TEST(MainWindow, ControlsShowTheModel) {
    Forms forms;
    TForm1 &form = *forms.form1;
    EXPECT_EQ(WindowText(form.Handle), L"Почеркон");
    for (const GroupTexts &group : QuestionnaireGroups()) {
        TRadioGroup *control = GroupControl(form, group.name);
        ASSERT_TRUE(control) << group.name;
        EXPECT_EQ(WindowText(control->Handle), ToWide(group.caption));
        EXPECT_EQ(Style(control->Handle) & BS_TYPEMASK, BS_GROUPBOX);
        ASSERT_EQ(control->Count(), static_cast<int>(group.options.size()));
        for (int i = 0; i < control->Count(); ++i) {
            HWND button = control->Buttons[std::size_t(i)];
            EXPECT_EQ(WindowText(button), ToWide(group.options[std::size_t(i)]));
            EXPECT_EQ(Style(button) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
            // The first option starts the group its buttons check each other in.
            EXPECT_EQ((Style(button) & WS_GROUP) != 0, i == 0);
        }
    }
    EXPECT_EQ(WindowText(form.GroupBox1), ToWide(kMarksBoxCaption));
    for (const MarkTexts &mark : QuestionnaireMarks()) {
        HWND box = MarkControl(form, mark.name);
        EXPECT_EQ(WindowText(box), ToWide(mark.caption));
        EXPECT_EQ(Style(box) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    }
}

TEST(MainWindow, DefaultsAtStartAndAfterReset) {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.Show();
    EXPECT_EQ(form.Snapshot(), DefaultSelection());
    for (const GroupModel &group : Groups())
        EXPECT_EQ(
            SendMessageW(GroupControl(form, group.name)->Buttons[std::size_t(group.defaultIndex)],
                         BM_GETCHECK, 0, 0),
            BST_CHECKED);

    const TSelection changed = NonDefaultSelection();
    ClickSelection(form, changed);
    EXPECT_EQ(form.Snapshot(), changed);
    // One option per group: clicking another clears the one before.
    EXPECT_EQ(SendMessageW(form.RG1->Buttons[1], BM_GETCHECK, 0, 0), BST_UNCHECKED);

    Form2->SetReport({"earlier report"});
    Menu(form, form.N2);
    EXPECT_EQ(form.Snapshot(), DefaultSelection());
    EXPECT_EQ(Form2->Lines(), ReportLines{"earlier report"});
    EXPECT_EQ(WindowText(Form2->Memo1.Handle), L"earlier report");
    EXPECT_FALSE(IsWindowVisible(Form2->Handle));

    // A group can hold no choice at all; the snapshot says -1.
    form.RG7->SetItemIndex(-1);
    EXPECT_EQ(form.Snapshot().RG7, -1);
    Menu(form, form.N2);
    EXPECT_EQ(form.Snapshot(), DefaultSelection());
}

TEST(MainWindow, DiagnosisFillsTheMemoWithTheReport) {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.Show();
    DialogScript script;
    int shown = 0;

    TSelection firstOptions;
    firstOptions.B2 = true;
    firstOptions.B4 = true;
    for (const TSelection &selection : {NonDefaultSelection(), firstOptions}) {
        ClickSelection(form, selection);
        const auto clock = RunDiagnosis(form, script, &shown);
        EXPECT_TRUE(MemoHoldsReport(selection, clock));
        // One memo line per report line: nothing is wrapped.
        EXPECT_EQ(SendMessageW(Form2->Memo1.Handle, EM_GETLINECOUNT, 0, 0),
                  static_cast<LRESULT>(Form2->Lines().size()));
    }
    // Twice in a row: the report is replaced, never appended.
    const auto again = RunDiagnosis(form, script, &shown);
    EXPECT_TRUE(MemoHoldsReport(firstOptions, again));

    // "Очистить" then "Диагноз" gives the report of the default state.
    Menu(form, form.N2);
    const auto reset = RunDiagnosis(form, script, &shown);
    EXPECT_TRUE(MemoHoldsReport(DefaultSelection(), reset));
    EXPECT_EQ(Form2->Lines().size(), 46u);
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(script.unexpected, 0);
}

TEST(MainWindow, MenuStructure) {
    Forms forms;
    TForm1 &form = *forms.form1;
    EXPECT_EQ(GetMenu(form.Handle), form.MainMenu1);
    ASSERT_EQ(GetMenuItemCount(form.MainMenu1), 4);
    EXPECT_EQ(GetSubMenu(form.MainMenu1, 0), form.N1.Menu);
    const TMenuItem *bar[] = {&form.N2, &form.N7, &form.N5};
    for (UINT i = 1; i < 4; ++i) {
        // Commands straight on the bar, not drop-down menus.
        EXPECT_EQ(GetSubMenu(form.MainMenu1, int(i)), nullptr);
        EXPECT_EQ(GetMenuItemID(form.MainMenu1, int(i)), bar[i - 1]->Command);
    }
    ASSERT_EQ(GetMenuItemCount(form.N1.Menu), 4);
    const TMenuItem *program[] = {&form.N3, &form.N4, &form.N8, &form.N6};
    for (UINT i = 0; i < 4; ++i)
        EXPECT_EQ(GetMenuItemID(form.N1.Menu, int(i)), program[i]->Command);

    const std::pair<std::wstring, const wchar_t *> captions[] = {
        {MenuText(form.MainMenu1, 0), L"Программа"},
        {MenuText(form.MainMenu1, 1), L"Очистить"},
        {MenuText(form.MainMenu1, 2), L"Диагноз"},
        {MenuText(form.MainMenu1, 3), L"Как проводить исследование"},
        {MenuText(form.N1.Menu, 0), L"О программе"},
        {MenuText(form.N1.Menu, 1), L"Источник"},
        {MenuText(form.N1.Menu, 2), L"Образцы для исследования"},
        {MenuText(form.N1.Menu, 3), L"Выход"},
    };
    for (const auto &[shown, caption] : captions) {
        // No accelerator letters (no '&') and no shortcut text after a tab.
        EXPECT_EQ(shown, caption);
        EXPECT_EQ(shown.find_first_of(L"&\t"), std::wstring::npos);
    }

    // All four fit on one row of the bar.
    form.Show();
    RECT first{}, last{};
    GetMenuItemRect(form.Handle, form.MainMenu1, 0, &first);
    GetMenuItemRect(form.Handle, form.MainMenu1, 3, &last);
    EXPECT_EQ(first.top, last.top);
    RECT window{};
    GetWindowRect(form.Handle, &window);
    EXPECT_LE(last.right, window.right);
}

TEST(MainWindow, FixedSizeAndLayout) {
    Forms forms;
    TForm1 &form = *forms.form1;
    ShowAndSettle(form);
    ASSERT_EQ(Application::DpiOf(form.Handle), kDesignDpi);
    const SIZE outer = OuterSize(form.Handle);
    EXPECT_EQ(outer.cx, 790);
    EXPECT_EQ(outer.cy, 533);
    EXPECT_FALSE(Style(form.Handle) & WS_THICKFRAME);
    EXPECT_TRUE(Style(form.Handle) & WS_MINIMIZEBOX);
    EXPECT_TRUE(Style(form.Handle) & WS_MAXIMIZEBOX);

    // Neither resizing nor maximising changes the size.
    SetWindowPos(form.Handle, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(OuterSize(form.Handle).cx, 790);
    EXPECT_EQ(OuterSize(form.Handle).cy, 533);
    // Compared once the window manager's answer has been handled: it would
    // resize a window it maximises.
    ShowWindow(form.Handle, SW_MAXIMIZE);
    ASSERT_TRUE(test::PumpUntil([&form] { return MaximisedAsTheManagerSays(form.Handle); }));
    EXPECT_EQ(OuterSize(form.Handle).cx, 790);
    EXPECT_EQ(OuterSize(form.Handle).cy, 533);
    ShowWindow(form.Handle, SW_RESTORE);
    ASSERT_TRUE(test::PumpUntil([&form] { return MaximisedAsTheManagerSays(form.Handle); }));
    EXPECT_FALSE(IsZoomed(form.Handle));

    for (const ControlPlace &place : Form1Layout()) {
        HWND control =
            place.name == kMarksBoxName ? form.GroupBox1 : GroupControl(form, place.name)->Handle;
        EXPECT_EQ(FromRECT(PlaceOf(control)), place.rect) << place.name;
    }
    const RECT box = PlaceOf(form.GroupBox1);
    for (const ControlPlace &place : MarksLayout()) {
        RECT mark = PlaceOf(MarkControl(form, place.name));
        OffsetRect(&mark, -box.left, -box.top);
        EXPECT_EQ(FromRECT(mark), place.rect) << place.name;
    }
    // Every control lies inside the client area that the frame, title bar
    // and menu bar leave.
    RECT client{};
    GetClientRect(form.Handle, &client);
    for (const ControlPlace &place : Form1Layout()) {
        EXPECT_LE(place.rect.left + place.rect.width, client.right) << place.name;
        EXPECT_LE(place.rect.top + place.rect.height, client.bottom) << place.name;
    }
}

// Options spread over the inside of their frame, none touching another, and
// every label and caption wide enough for its text in the window's font.
TEST(MainWindow, NothingClippedOrCramped) {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.Show();
    const std::wstring face = Application::FormFontFace();
    std::printf("form font: %s\n", ToUtf8(face).c_str());
    // "MS Sans Serif" where it is installed, else the platform's own.
    HDC screen = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpyW(wanted.lfFaceName, L"MS Sans Serif");
    bool sansSerifPresent = false;
    EnumFontFamiliesExW(screen, &wanted, FamilyFound, reinterpret_cast<LPARAM>(&sansSerifPresent),
                        0);
    ReleaseDC(nullptr, screen);
    if (sansSerifPresent)
        EXPECT_EQ(face, L"MS Sans Serif");
    else
        EXPECT_NE(face, L"MS Sans Serif");

    const int check = GetSystemMetrics(SM_CXMENUCHECK);
    HDC dc = GetDC(form.Handle);
    SelectObject(dc, Application::FormFont(kDesignDpi));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const auto textWidth = [dc](HWND control) {
        const std::wstring text = WindowText(control);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        return int(size.cx);
    };
    const auto fits = [&](HWND control) {
        const RECT place = PlaceOf(control);
        // Indicator, the gap after it, and the text.
        EXPECT_LE(check + 4 + textWidth(control), place.right - place.left)
            << ToUtf8(WindowText(control));
        EXPECT_GE(place.bottom - place.top, std::max<int>(metrics.tmHeight, check))
            << ToUtf8(WindowText(control));
    };
    for (const GroupModel &group : Groups()) {
        TRadioGroup *control = GroupControl(form, group.name);
        const RECT box = PlaceOf(control->Handle);
        const RECT inside = control->Contents();
        EXPECT_LE(textWidth(control->Handle) + 16, box.right - box.left) << group.name;
        LONG previousBottom = box.top + inside.top;
        for (HWND button : control->Buttons) {
            fits(button);
            const RECT place = PlaceOf(button);
            EXPECT_GE(place.top, previousBottom) << ToUtf8(WindowText(button));
            EXPECT_LE(place.bottom, box.top + inside.bottom) << ToUtf8(WindowText(button));
            EXPECT_GT(place.left, box.left + inside.left);
            EXPECT_LE(place.right, box.left + inside.right);
            previousBottom = place.bottom;
        }
        // Spread over the inside: less than a row of room left at the bottom.
        const RECT lastButton = PlaceOf(control->Buttons.back());
        EXPECT_LT(box.top + inside.bottom - lastButton.bottom, lastButton.bottom - lastButton.top)
            << group.name;
    }
    for (HWND mark : {form.B1.Handle, form.B2.Handle, form.B3.Handle, form.B4.Handle})
        fits(mark);
    ReleaseDC(form.Handle, dc);
}

TEST(MainWindow, CentredOnceOnTheDesktop) {
    Forms forms;
    TForm1 &form = *forms.form1;
    ShowAndSettle(form);
    const Rect desktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                       GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT window{};
    GetWindowRect(form.Handle, &window);
    test::Screenshot("main-window", form.Handle);
    // On the test's single 1280 by 1024 screen, the plain formula.
    EXPECT_EQ(window.left, std::max(0, (desktop.width - 790) / 2));
    EXPECT_EQ(window.top, std::max(0, (desktop.height - 533) / 2));

    ShowWindow(form.Handle, SW_HIDE);
    SetWindowPos(form.Handle, nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowAndSettle(form);
    GetWindowRect(form.Handle, &window);
    EXPECT_EQ(window.left, 3);
    EXPECT_EQ(window.top, 4);
}

// Several monitors, faked through the monitors' seam: the window goes where
// the rule shared with the other front-end puts it. The arrangements keep it
// on the test's real screen, where the window system leaves it be.
TEST(MainWindow, OnTheMonitorItOverlapsMost) {
    const Monitor primary{{0, 0, 1280, 1024}, {0, 0, 1280, 994}};
    const Monitor wideLeft{{-1920, 0, 1920, 1200}, {-1920, 0, 1920, 1200}};
    const Monitor above{{0, -1024, 1280, 1024}, {0, -1024, 1280, 1024}};
    struct Case {
        const char *name;
        std::vector<Monitor> monitors;
        Point expected;
    };
    const Case cases[] = {
        // Centred at 1205: its middle lies off the primary monitor, most of
        // what it overlaps is the primary's.
        {"wider monitor left of the primary", {primary, wideLeft}, {490, 333}},
        {"the same, listed the other way", {wideLeft, primary}, {490, 333}},
        {"monitor above the primary: above the panel", {above, primary}, {245, 461}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedMonitors fake([&c] { return c.monitors; });
        Forms forms;
        TForm1 &form = *forms.form1;
        ShowAndSettle(form);
        RECT window{};
        GetWindowRect(form.Handle, &window);
        ASSERT_EQ(window.right - window.left, 790);
        EXPECT_EQ((Point{window.left, window.top}), c.expected);
    }
}

TEST(MainWindow, TabOrderAndFirstFocus) {
    Forms forms;
    TForm1 &form = *forms.form1;
    // Not on the default everywhere, so that Tab is seen to find the chosen
    // option rather than the first one.
    TSelection selection = DefaultSelection();
    selection.RG2 = 3;
    form.Apply(selection);
    form.Show();
    SetForegroundWindow(form.Handle);
    SetActiveWindow(form.Handle);
    test::PumpUntil([&form] { return GetActiveWindow() == form.Handle && GetFocus(); });
    ASSERT_EQ(GetFocus(), form.RG1->Buttons[1]);

    const auto press = [](WPARAM key) {
        MSG msg{GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
        Application::HandleMessage(msg);
        test::Pump();
    };
    std::vector<HWND> expected;
    for (TRadioGroup *group :
         {form.RG2, form.RG3, form.RG4, form.RG5, form.RG6, form.RG7, form.RG8, form.RG9})
        expected.push_back(group->Buttons[std::size_t(group->ItemIndex())]);
    for (HWND mark : {form.B1.Handle, form.B2.Handle, form.B3.Handle, form.B4.Handle})
        expected.push_back(mark);
    for (TRadioGroup *group : {form.RG11, form.RG12, form.RG13, form.RG14})
        expected.push_back(group->Buttons[std::size_t(group->ItemIndex())]);
    expected.push_back(form.RG1->Buttons[1]); // round again

    std::vector<HWND> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        press(VK_TAB);
        visited.push_back(GetFocus());
    }
    EXPECT_EQ(visited, expected);

    // The arrow keys choose within a group; Tab then stops at the new choice.
    press(VK_DOWN);
    EXPECT_EQ(form.RG1->ItemIndex(), 2);
    EXPECT_EQ(GetFocus(), form.RG1->Buttons[2]);
    for (std::size_t i = 0; i < expected.size(); ++i)
        press(VK_TAB);
    EXPECT_EQ(GetFocus(), form.RG1->Buttons[2]);
}

// F10, and Alt alone, open the menu bar at its first entry; the arrow keys
// and Enter reach "Диагноз".
TEST(MainWindow, MenuBarByKeyboard) {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.Show();
    SetForegroundWindow(form.Handle);
    SetActiveWindow(form.Handle);
    test::PumpUntil([&form] { return GetActiveWindow() == form.Handle; });
    DialogScript script;

    struct Way {
        const char *name;
        UINT down, up;
        WPARAM key;
        LPARAM downFlags, upFlags;
    };
    // Alt is held while its own key goes down (context code, bit 29).
    const Way ways[] = {
        {"F10", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_F10, 1, test::kKeyUp},
        {"Alt", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, 0x20000001, test::kKeyUp},
    };
    for (const Way &way : ways) {
        int reports = 0;
        bool highlighted = false;
        ExpectReportWindow(script, &reports);
        PostMessageW(form.Handle, way.down, way.key, way.downFlags);
        PostMessageW(form.Handle, way.up, way.key, way.upFlags);
        // Once the keys are handled the menu loop runs (timers come from it).
        test::WhenReady(
            test::KeysHandled,
            [&form, &highlighted] {
                // Inside the menu loop: the first entry is the active one.
                highlighted = (GetMenuState(form.MainMenu1, 0, MF_BYPOSITION) & MF_HILITE) != 0;
                for (WPARAM key : {VK_RIGHT, VK_RIGHT, VK_RETURN}) {
                    PostMessageW(form.Handle, WM_KEYDOWN, key, 1);
                    PostMessageW(form.Handle, WM_KEYUP, key, test::kKeyUp);
                }
            },
            test::kWaitLimit, [] { EndMenu(); });
        // Until the report has been asked for and nothing posted is left.
        test::PumpUntil(
            [&] { return reports > 0 && script.pending() == 0 && test::KeysHandled(); });
        EXPECT_TRUE(highlighted) << way.name;
        EXPECT_EQ(reports, 1) << way.name;
        EXPECT_EQ(script.pending(), 0u) << way.name;
    }
    EXPECT_EQ(script.unexpected, 0);
}

// "Очистить" from the keyboard (F10, Right, Enter): the focus moves with the
// group's choice back to its default option.
TEST(MainWindow, ResetMovesTheFocusToTheChosenOption) {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.Show();
    SetForegroundWindow(form.Handle);
    SetActiveWindow(form.Handle);
    test::PumpUntil([&form] { return GetActiveWindow() == form.Handle; });
    TSelection selection = DefaultSelection();
    selection.RG2 = 2;
    form.Apply(selection);
    SetFocus(form.RG2->Buttons[2]);
    ASSERT_EQ(GetFocus(), form.RG2->Buttons[2]);

    PostMessageW(form.Handle, WM_SYSKEYDOWN, VK_F10, 1);
    PostMessageW(form.Handle, WM_SYSKEYUP, VK_F10, test::kKeyUp);
    test::WhenReady(
        test::KeysHandled,
        [&form] {
            for (WPARAM key : {VK_RIGHT, VK_RETURN}) {
                PostMessageW(form.Handle, WM_KEYDOWN, key, 1);
                PostMessageW(form.Handle, WM_KEYUP, key, test::kKeyUp);
            }
        },
        test::kWaitLimit, [] { EndMenu(); });
    test::PumpUntil([&form] { return form.RG2->ItemIndex() == 0 && test::KeysHandled(); });
    EXPECT_EQ(form.Snapshot(), DefaultSelection());
    EXPECT_EQ(GetFocus(), form.RG2->Buttons[0]);
    // The arrow keys go on from there.
    MSG down{GetFocus(), WM_KEYDOWN, VK_DOWN, 1, 0, {}};
    Application::HandleMessage(down);
    test::Pump();
    EXPECT_EQ(form.RG2->ItemIndex(), 1);
    EXPECT_EQ(GetFocus(), form.RG2->Buttons[1]);
}

TEST(MainWindow, ExitAndClose) {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.Show();
    std::vector<int> codes;
    const ExitProcessFunction previous =
        SetExitProcess([&codes](int code) { codes.push_back(code); });
    Menu(form, form.N6);
    SetExitProcess(previous);
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_TRUE(IsWindowVisible(form.Handle));

    // The close box ends the message loop normally, with exit code 0.
    SendMessageW(form.Handle, WM_CLOSE, 0, 0);
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST(MainWindow, ScalesWithTheMonitorDensity) {
    Forms forms;
    TForm1 &form = *forms.form1;
    ShowAndSettle(form);
    RECT suggested{100, 50, 100 + 1185, 50 + 800};
    SendMessageW(form.Handle, WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    test::Pump();
    RECT window{};
    GetWindowRect(form.Handle, &window);
    EXPECT_EQ(window.left, 100);
    // The client area scales (782 by 479 at 96 dots per inch); the frame is
    // whatever the window really has, so the margins scale too.
    RECT client{};
    GetClientRect(form.Handle, &client);
    EXPECT_EQ(client.right, 1173);
    EXPECT_EQ(client.bottom, 719);
    EXPECT_EQ(FromRECT(PlaceOf(form.RG4->Handle)), (Rect{12, 204, 614, 158}));
    // 11 pixels scaled (17 at 144), a pixel or two smaller where a caption
    // would be cut in the face there.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form.B1.Handle, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    EXPECT_LE(font.lfHeight, -15);
    EXPECT_GE(font.lfHeight, -17);

    suggested = {100, 50, 100 + 790, 50 + 533};
    SendMessageW(form.Handle, WM_DPICHANGED, MAKEWPARAM(96, 96),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(FromRECT(PlaceOf(form.RG4->Handle)), (Rect{8, 136, 409, 105}));
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form.B1.Handle, WM_GETFONT, 0, 0)), sizeof font,
               &font);
    EXPECT_EQ(font.lfHeight, -11);
}

// A change of the regional settings reaches the next report.
TEST(MainWindow, RegionalSettingsReadAgain) {
    Forms forms;
    TForm1 &form = *forms.form1;
    wchar_t before[16] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, before, 16), 0);
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, L"."));
    SendMessageW(form.Handle, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    const std::optional<std::string> changed = form.LocaleNames().timeSeparator;
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, before);
    SendMessageW(form.Handle, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(changed, std::optional<std::string>("."));
    EXPECT_EQ(form.LocaleNames().timeSeparator, std::optional<std::string>(ToUtf8(before)));
}

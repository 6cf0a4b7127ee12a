// Both windows at the densities laptops ship with: every caption fits its
// control in the font the control really uses, indicators and margins scale,
// nothing overlaps. The windows get the density as a per-monitor aware
// window does when it moves to a monitor of that density (WM_DPICHANGED).

#include "WinTestSupport.h"

#include "Geometry.h"
#include "layout.h"
#include "messages.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace pocherkon;
using pocherkon::test::Forms;

namespace {

const UINT kDensities[] = {96, 120, 144, 168, 192};

void MoveToDensity(HWND window, UINT dpi) {
    RECT place{};
    GetWindowRect(window, &place);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&place));
}

struct Text {
    int width = 0;
    int height = 0; // the font's cell height
    int pixels = 0; // the font's pixel height (cell minus internal leading)
};

// A control's text measured in the font the control reports it uses.
Text Measure(HWND control) {
    const std::wstring text = WindowText(control);
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {size.cx, metrics.tmHeight, metrics.tmHeight - metrics.tmInternalLeading};
}

bool Overlap(const RECT &a, const RECT &b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != FALSE;
}

// The width of the indicator a radio or check box really draws: the span
// of dark pixels at the left of its picture, rendered by the control.
int DrawnIndicatorWidth(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    HDC screen = GetDC(control);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
                 PRF_CLIENT | PRF_ERASEBKGND);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Columns from the left until the first column without any pixel that
    // differs from the face, after the indicator began.
    int first = -1, last = -1;
    for (int x = 0; x < client.right; ++x) {
        bool marked = false;
        for (int y = 0; y < client.bottom && !marked; ++y)
            marked = GetPixel(dc, x, y) != face;
        if (marked) {
            if (first < 0)
                first = x;
            last = x;
        } else if (first >= 0) {
            break;
        }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(control, screen);
    return first < 0 ? 0 : last - first + 1;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

LONG ButtonType(HWND control) { return GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK; }

std::wstring Joined(const MessageText &message) {
    std::wstring text;
    for (const std::string_view line : message.lines) {
        if (!text.empty())
            text += L"\r\n";
        text += ToWide(line);
    }
    return text;
}

// The height a static text control needs for its whole text at its width,
// in the font it uses, wrapping as it does.
int NeededHeight(HWND control) {
    const std::wstring text = WindowText(control);
    RECT rect{};
    GetClientRect(control, &rect);
    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return rect.bottom - rect.top;
}

} // namespace

TEST(Density, MainWindowFitsAtEveryDensity) {
    Forms forms;
    TForm1 &form = *forms.form1;
    form.Show();
    // At the screen's top left, so that as much of it as possible is seen
    // at the higher densities (at 192 it is wider than the 1280 pixels).
    SetWindowPos(form.Handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The room left below and right of the controls at 96 dots per inch.
    int lowest = 0, rightmost = 0;
    for (const ControlPlace &place : Form1Layout()) {
        lowest = std::max(lowest, place.rect.top + place.rect.height);
        rightmost = std::max(rightmost, place.rect.left + place.rect.width);
    }
    for (UINT dpi : kDensities) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        MoveToDensity(form.Handle, dpi);
        test::Pump();
        EXPECT_EQ(form.Dpi(), dpi);

        RECT client{};
        GetClientRect(form.Handle, &client);
        if (dpi != kDesignDpi) {
            EXPECT_EQ(client.right, Scale(kForm1ClientSize.width, dpi));
            EXPECT_EQ(client.bottom, Scale(kForm1ClientSize.height, dpi));
        }
        const int indicator = Application::MetricForDpi(SM_CXMENUCHECK, dpi);
        std::vector<RECT> boxes, options;
        int bottom = 0, right = 0, fontPixels = 0;
        for (HWND control : Children(form.Handle)) {
            const RECT place = PlaceOf(control);
            const Text text = Measure(control);
            fontPixels = text.pixels;
            const std::string name = ToUtf8(WindowText(control));
            bottom = std::max<int>(bottom, place.bottom);
            right = std::max<int>(right, place.right);
            if (ButtonType(control) == BS_GROUPBOX) {
                // The caption between the frame's rounded ends.
                EXPECT_LE(text.width + Scale(16, dpi), place.right - place.left) << name;
                boxes.push_back(place);
                continue;
            }
            // Indicator, the gap after it, and the text.
            EXPECT_LE(indicator + Scale(4, dpi) + text.width, place.right - place.left) << name;
            EXPECT_GE(place.bottom - place.top, std::max(text.height, indicator)) << name;
            // The line the option shows: its text's height, centred.
            const int top = (place.top + place.bottom - text.height) / 2;
            options.push_back({place.left, top, place.right, top + text.height});
        }
        // The font follows the density: 11 pixels at 96, smaller only
        // where a caption would otherwise be cut.
        EXPECT_LE(fontPixels, Scale(11, dpi));
        EXPECT_GE(fontPixels, Scale(11, dpi) * 8 / 10);
        if (dpi == kDesignDpi) {
            EXPECT_EQ(fontPixels, 11);
        }
        std::printf("%u dpi: font %d px, indicator %d px (drawn %d px)\n", dpi, fontPixels,
                    indicator, DrawnIndicatorWidth(form.RG1->Buttons[0]));
        // The margins scale with the layout (at 96 the window's outer size
        // is its own, whatever the frame).
        if (dpi != kDesignDpi) {
            EXPECT_NEAR(client.bottom - bottom, Scale(kForm1ClientSize.height - lowest, dpi), 1);
            EXPECT_NEAR(client.right - right, Scale(kForm1ClientSize.width - rightmost, dpi), 1);
        }
        // No two option lines and no two boxes overlap.
        for (std::size_t i = 0; i < options.size(); ++i)
            for (std::size_t j = i + 1; j < options.size(); ++j)
                EXPECT_FALSE(Overlap(options[i], options[j])) << i << " " << j;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << i << " " << j;
        // Indicators are drawn at the density's size.
        for (HWND button : {form.RG1->Buttons[0], form.B1.Handle})
            EXPECT_NEAR(DrawnIndicatorWidth(button), indicator, Scale(2, dpi))
                << ToUtf8(WindowText(button));
        if (dpi == 144 || dpi == 192)
            test::Screenshot("main-window-" + std::to_string(dpi) + "dpi", form.Handle);
    }
}

TEST(Density, ReportWindowFitsAtEveryDensity) {
    Forms forms;
    TForm2 &form = *forms.form2;
    forms.form1->Show();
    SetWindowPos(form.Handle, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(form.Handle, SW_SHOWNOACTIVATE);
    for (UINT dpi : kDensities) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        MoveToDensity(form.Handle, dpi);
        test::Pump();
        RECT client{};
        GetClientRect(form.Handle, &client);
        EXPECT_EQ(client.right, Scale(kForm2ClientSize.width, dpi));
        EXPECT_EQ(client.bottom, Scale(kForm2ClientSize.height, dpi));
        const std::pair<HWND, Rect> places[] = {{form.Memo1.Handle, kMemo1Place.rect},
                                                {form.Button1, kButton1Place.rect},
                                                {form.Button2, kButton2Place.rect}};
        for (const auto &[control, rect] : places)
            EXPECT_EQ(FromRECT(PlaceOf(control)), FromRECT(ScaledRect(rect, dpi)))
                << ToUtf8(WindowText(control));
        for (HWND button : {form.Button1, form.Button2}) {
            const Text text = Measure(button);
            const RECT place = PlaceOf(button);
            EXPECT_LE(text.width + Scale(8, dpi), place.right - place.left);
            EXPECT_LE(text.height + Scale(4, dpi), place.bottom - place.top);
            EXPECT_LE(text.pixels, Scale(11, dpi));
            EXPECT_GE(text.pixels, Scale(11, dpi) * 8 / 10);
        }
        if (dpi == 144 || dpi == 192)
            test::Screenshot("report-window-" + std::to_string(dpi) + "dpi", form.Handle);
    }
    ShowWindow(form.Handle, SW_HIDE);
}

// The message boxes hold their whole text in a static text control, which
// screen readers read when a box opens, at every density: the longest
// walkthrough step (wrapped on a narrow screen), the one with leading spaces,
// and an error box with its icon.
TEST(Density, BoxTextWholeAtEveryDensity) {
    struct Case {
        const char *name;
        std::wstring caption;
        std::wstring text;
        UINT icon;
    };
    const Case cases[] = {
        {"walkthrough-10", ToWide(WalkthroughSteps()[9].caption), Joined(WalkthroughSteps()[9]), 0},
        {"walkthrough-11", ToWide(WalkthroughSteps()[10].caption), Joined(WalkthroughSteps()[10]),
         0},
        {"error", L"Почеркон", L"Cannot create file \"C:\\нет\\Диагноз.txt\". Отказано в доступе.",
         MB_ICONERROR},
    };
    Forms forms;
    forms.form1->Show();
    for (const Case &box : cases) {
        SCOPED_TRACE(box.name);
        int densities = 0;
        test::WhenFound([&forms] { return test::OwnedDialog(forms.form1->Handle); },
                        [&](HWND dialog) {
                            for (UINT dpi : kDensities) {
                                SCOPED_TRACE("dpi " + std::to_string(dpi));
                                MoveToDensity(dialog, dpi);
                                test::Pump();
                                HWND text = GetDlgItem(dialog, Dialogs::kMessageTextId);
                                wchar_t name[16] = {};
                                GetClassNameW(text, name, 16);
                                EXPECT_STREQ(name, L"Static");
                                const LONG style = GetWindowLongW(text, GWL_STYLE);
                                EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT);
                                EXPECT_TRUE(style & SS_NOPREFIX);
                                EXPECT_FALSE(style & WS_TABSTOP);
                                EXPECT_EQ(WindowText(text), box.text);
                                RECT client{};
                                GetClientRect(text, &client);
                                EXPECT_LE(NeededHeight(text), client.bottom);
                                RECT outer{};
                                GetClientRect(dialog, &outer);
                                EXPECT_LE(PlaceOf(text).right, outer.right);
                                ++densities;
                                if (dpi == 96 || dpi == 144)
                                    test::Screenshot(std::string("box-") + box.name + "-" +
                                                         std::to_string(dpi) + "dpi",
                                                     dialog);
                            }
                            SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
                        });
        Dialogs::ShowMessageBox(forms.form1->Handle, box.caption, box.text, box.icon);
        EXPECT_EQ(densities, static_cast<int>(std::size(kDensities)));
    }
}

#include "RadioGroup.h"

#include "Application.h"
#include "Form.h"
#include "Gdi.h"
#include "Geometry.h"
#include "Text.h"
#include "model.h"

namespace pocherkon {
namespace {

// Room between the inside of the frame and the column of options, at 96
// dots per inch.
constexpr int kLeftMargin = 6;
// The frame's lines.
constexpr int kFrame = 2;

} // namespace

LRESULT DrawOptionButton(const NMCUSTOMDRAW &draw, UINT dpi) {
    if (draw.dwDrawStage != CDDS_PREPAINT)
        return CDRF_DODEFAULT;
    HWND button = draw.hdr.hwndFrom;
    HDC dc = draw.hdc;
    RECT rect{};
    GetClientRect(button, &rect);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));

    const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    const bool enabled = IsWindowEnabled(button) != FALSE;
    const int size = Application::MetricForDpi(SM_CXMENUCHECK, dpi);
    RECT box{rect.left, (rect.top + rect.bottom - size) / 2, rect.left + size, 0};
    box.bottom = box.top + size;
    UINT state = radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
        state |= DFCS_CHECKED;
    if (!enabled)
        state |= DFCS_INACTIVE;
    if (draw.uItemState & CDIS_SELECTED)
        state |= DFCS_PUSHED;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);

    const SelectedObject font(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const std::wstring caption = WindowText(button);
    RECT text = rect;
    text.left = box.right + Scale(4, dpi);
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_HIDEPREFIX;
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, kFormat);
    const bool focusShown = !(SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
    if ((draw.uItemState & CDIS_FOCUS) && focusShown) {
        RECT measured = text;
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
                  kFormat | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        RECT focus{text.left - 1, (rect.top + rect.bottom - height) / 2 - 1, measured.right + 1, 0};
        focus.bottom = focus.top + height + 2;
        DrawFocusRect(dc, &focus);
    }
    return CDRF_SKIPDEFAULT;
}

RECT GroupBoxContents(HWND box) {
    RECT client{};
    GetClientRect(box, &client);
    const WindowDC dc(box);
    const SelectedObject font(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The caption is drawn across the top line of the frame.
    return {kFrame, metrics.tmHeight, client.right - kFrame, client.bottom - kFrame};
}

TRadioGroup::TRadioGroup(HWND parent, const GroupModel &model, int firstId) {
    Handle = CreateControl(parent, L"BUTTON", PlainCaption(model.caption), BS_GROUPBOX | WS_GROUP,
                           firstId);
    int id = firstId + 1;
    for (std::string_view option : model.options) {
        // The first button starts the group the buttons check each other in.
        const DWORD style = BS_AUTORADIOBUTTON | (Buttons.empty() ? WS_GROUP : 0);
        Buttons.push_back(CreateControl(parent, L"BUTTON", PlainCaption(option), style, id++));
    }
    SetItemIndex(model.defaultIndex);
}

int TRadioGroup::ItemIndex() const {
    for (int i = 0; i < Count(); ++i)
        if (SendMessageW(Buttons[static_cast<std::size_t>(i)], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index) {
    for (int i = 0; i < Count(); ++i)
        SendMessageW(Buttons[static_cast<std::size_t>(i)], BM_SETCHECK,
                     i == index ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateTabStops();
}

bool TRadioGroup::Owns(HWND control) const {
    for (HWND button : Buttons)
        if (button == control)
            return true;
    return false;
}

void TRadioGroup::UpdateTabStops() {
    const int chosen = ItemIndex();
    for (int i = 0; i < Count(); ++i) {
        HWND button = Buttons[static_cast<std::size_t>(i)];
        const LONG style = GetWindowLongW(button, GWL_STYLE);
        const bool stop = chosen < 0 || i == chosen;
        SetWindowLongW(button, GWL_STYLE, stop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
}

RECT TRadioGroup::Contents() const { return GroupBoxContents(Handle); }

void TRadioGroup::SetBounds(const RECT &rect, HFONT font, UINT dpi) {
    PlaceControl(Handle, rect, font);
    const RECT inside = Contents();
    const int left = inside.left + Scale(kLeftMargin, dpi);
    const Rect column{left, inside.top, inside.right - left, inside.bottom - inside.top};
    const std::vector<Rect> rows = ArrangeOptions(column, Count());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RECT row = ToRECT(rows[i]);
        OffsetRect(&row, rect.left, rect.top);
        PlaceControl(Buttons[i], row, font);
    }
    InvalidateRect(GetParent(Handle), &rect, TRUE);
}

} // namespace pocherkon

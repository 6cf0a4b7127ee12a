#include "RadioGroup.h"

#include "Application.h"
#include "Form.h"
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

RECT GroupBoxContents(HWND box) {
    RECT client{};
    GetClientRect(box, &client);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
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
    SendMessageW(Handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(Handle, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT inside = Contents();
    const int left = inside.left + Scale(kLeftMargin, dpi);
    const Rect column{left, inside.top, inside.right - left, inside.bottom - inside.top};
    const std::vector<Rect> rows = ArrangeOptions(column, Count());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SendMessageW(Buttons[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetWindowPos(Buttons[i], nullptr, rect.left + rows[i].left, rect.top + rows[i].top,
                     rows[i].width, rows[i].height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(GetParent(Handle), &rect, TRUE);
}

} // namespace pocherkon

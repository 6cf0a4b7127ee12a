/*
 * Builds a captioned box of radio buttons from plain window controls, lays its options out in rows
 * and paints radio and check boxes to suit a density. The chosen option is kept nowhere but in the
 * buttons' own check marks, which ItemIndex reads back and SetItemIndex writes. UpdateTabStops
 * derives the tab stops from those marks, so it must run after they change. Construction and
 * SetBounds both take their rows from OptionPlaces, which measures the caption font through
 * GroupBoxContents, so font and density have to match those the controls are given.
 */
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
    // The whole button is painted in the prepaint stage; other stages are left to the control.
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
    // Centres the indicator vertically: in a row 25 pixels high a 13 pixel indicator runs from 6
    // to 19.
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
    // The window's UI state can hide focus cues, so having the focus is not enough to show the
    // rectangle.
    const bool focusShown = !(SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
    if ((draw.uItemState & CDIS_FOCUS) && focusShown) {
        // DT_CALCRECT draws nothing and shrinks the copy to the caption's extent, so the focus
        // rectangle hugs the text and not the full row.
        RECT measured = text;
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
                  kFormat | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        RECT focus{text.left - 1, (rect.top + rect.bottom - height) / 2 - 1, measured.right + 1, 0};
        focus.bottom = focus.top + height + 2;
        DrawFocusRect(dc, &focus);
    }
    // Without this the control would paint its own indicator and caption over the ones drawn here.
    return CDRF_SKIPDEFAULT;
}

RECT GroupBoxContents(HWND box) {
    RECT client{};
    GetClientRect(box, &client);
    return GroupBoxContents({client.right, client.bottom},
                            reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
}

RECT GroupBoxContents(SIZE size, HFONT font) {
    HDC dc = MeasuringDC();
    // A window without a font of its own answers WM_GETFONT with null and draws in the system
    // font, so that one is measured instead.
    const SelectedObject selected(dc, font ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The caption is drawn across the top line of the frame.
    return {kFrame, metrics.tmHeight, size.cx - kFrame, size.cy - kFrame};
}

TRadioGroup::TRadioGroup(HWND parent, const GroupModel &model, int firstId, const RECT &rect,
                         HFONT font, UINT dpi) {
    // The box takes firstId and option i takes firstId + 1 + i: with firstId 100 and three
    // options, the ids 100 to 103 are used.
    Handle = CreateControl(parent, L"BUTTON", PlainCaption(model.caption), BS_GROUPBOX | WS_GROUP,
                           firstId, rect, font);
    const int count = static_cast<int>(model.options.size());
    const std::vector<RECT> rows = OptionPlaces(rect, count, font, dpi);
    for (int i = 0; i < count; ++i) {
        // The first button starts the group the buttons check each other in;
        // the tab stop is made where UpdateTabStops would put it.
        const bool stop = model.defaultIndex < 0 || i == model.defaultIndex;
        // WS_GROUP on the first button also ends the group the box began.
        const DWORD style = BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0) | (stop ? WS_TABSTOP : 0);
        const auto index = static_cast<std::size_t>(i);
        Buttons.push_back(CreateControl(parent, L"BUTTON", PlainCaption(model.options[index]),
                                        style, firstId + 1 + i, rows[index], font));
    }
    // Sets the check marks, then recomputes the tab stops from them.
    SetItemIndex(model.defaultIndex);
}

int TRadioGroup::ItemIndex() const {
    for (int i = 0; i < Count(); ++i)
        if (SendMessageW(Buttons[static_cast<std::size_t>(i)], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return i;
    return -1;
}

// Writes every button, because BM_SETCHECK does not clear the others in the group. An index that
// matches no button, such as -1, leaves all unchecked.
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
        // With option 2 of four chosen only that button is a stop; with none chosen all four are.
        const bool stop = chosen < 0 || i == chosen;
        // Each change is a request to the window system; most are none.
        if (const LONG wanted = stop ? style | WS_TABSTOP : style & ~WS_TABSTOP; wanted != style)
            SetWindowLongW(button, GWL_STYLE, wanted);
    }
}

RECT TRadioGroup::Contents() const { return GroupBoxContents(Handle); }

// Must agree with the column in OptionPlaces: at 96 dots per inch a box 200 wide gives 200 - 4 - 6
// = 190, the span from 8 to 198.
int TRadioGroup::OptionWidth(int boxWidth, UINT dpi) {
    return boxWidth - 2 * kFrame - Scale(kLeftMargin, dpi);
}

std::vector<RECT> TRadioGroup::OptionPlaces(const RECT &rect, int count, HFONT font, UINT dpi) {
    const RECT inside = GroupBoxContents({rect.right - rect.left, rect.bottom - rect.top}, font);
    const int left = inside.left + Scale(kLeftMargin, dpi);
    const Rect column{left, inside.top, inside.right - left, inside.bottom - inside.top};
    std::vector<RECT> places;
    for (const Rect &row : ArrangeOptions(column, count)) {
        RECT place = ToRECT(row);
        // The rows were computed relative to the box, but the buttons are the parent's children,
        // so they move by the box's corner.
        OffsetRect(&place, rect.left, rect.top);
        places.push_back(place);
    }
    return places;
}

void TRadioGroup::SetBounds(const RECT &rect, HFONT font, UINT dpi) {
    PlaceControl(Handle, rect, font);
    const std::vector<RECT> rows = OptionPlaces(rect, Count(), font, dpi);
    for (std::size_t i = 0; i < rows.size(); ++i)
        PlaceControl(Buttons[i], rows[i], font);
    // The box and buttons are siblings, so the parent is asked to erase and repaint the area
    // beneath them all.
    InvalidateRect(GetParent(Handle), &rect, TRUE);
}

} // namespace pocherkon

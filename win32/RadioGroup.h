#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string_view>
#include <vector>

namespace pocherkon {

struct GroupModel;

// A captioned box of mutually exclusive options in one column, spread evenly
// over the box's inside. The box and its automatic radio buttons are
// siblings in the window, the box first, so that the buttons form one
// dialog group and the arrow keys move within it. The selected option is an
// index into the list, -1 when none is selected.
class TRadioGroup {
public:
    // Makes the box at `rect` (the parent's client pixels) and its buttons
    // in their rows, in the given font and density, at the end of the
    // parent's tab order; their control ids start at `firstId`.
    TRadioGroup(HWND parent, const GroupModel &model, int firstId, const RECT &rect, HFONT font,
                UINT dpi);

    // The rows of `count` options in a box at `rect`, in the parent's client
    // pixels; each is as wide as `OptionWidth` gives.
    static std::vector<RECT> OptionPlaces(const RECT &rect, int count, HFONT font, UINT dpi);
    static int OptionWidth(int boxWidth, UINT dpi);

    HWND Handle = nullptr; // the group box
    std::vector<HWND> Buttons;

    int Count() const { return static_cast<int>(Buttons.size()); }
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool Owns(HWND control) const;

    // Places the box at `rect` (the parent's client pixels) and shares its
    // inside out among the options, in the given font and density.
    void SetBounds(const RECT &rect, HFONT font, UINT dpi);
    // The inside of the frame below the caption, relative to the box, for
    // the font the box shows.
    RECT Contents() const;

    // Tab stops only at the chosen option (at every one while none is
    // chosen); the arrow keys move between the options.
    void UpdateTabStops();
};

// The inside of a group box's frame below its caption, relative to the box.
RECT GroupBoxContents(HWND box);
// The same for a box of `size` in `font`.
RECT GroupBoxContents(SIZE size, HFONT font);

// Draws a radio or check box at a density (its parent's answer to the
// button's NM_CUSTOMDRAW): the indicator at the density's size, the gap
// after it, the caption in the button's font, and the focus rectangle. The
// buttons' own drawing keeps the indicator at its 96-dots size.
LRESULT DrawOptionButton(const NMCUSTOMDRAW &draw, UINT dpi);

} // namespace pocherkon

#pragma once

#include <windows.h>

#include <string>

namespace pocherkon {

// Makes a child control of `parent`: a window of the class `windowClass`
// with its text, style (WS_CHILD and WS_VISIBLE added) and control id. It
// has no size yet; the form's layout places it.
HWND CreateControl(HWND parent, const wchar_t *windowClass, const std::wstring &text, DWORD style,
                   int id, DWORD exStyle = 0);
// The same, made at `place` (the parent's client pixels) in `font`: a
// control made where it belongs is not moved again, each move being a
// request to the window system and a repaint.
HWND CreateControl(HWND parent, const wchar_t *windowClass, const std::wstring &text, DWORD style,
                   int id, const RECT &place, HFONT font, DWORD exStyle = 0);

// The width of a text in a font.
int TextWidth(const std::wstring &text, HFONT font);

// A top-level window of the application, the base of both forms. It owns
// its window (destroyed with the form) and handles every message through
// `HandleMessage`, behind the boundary no exception crosses (Boundary.h):
// one that gets there goes to the application's default error report and
// the program carries on. It
// gives the focus back to the control that had it whenever the window is
// active again, and lays the window out anew when its density changes (a
// monitor of another density, a changed scale). A form supplies its window
// class and style, its outer size and its layout at a density.
class TForm {
public:
    TForm(const TForm &) = delete;
    TForm &operator=(const TForm &) = delete;
    virtual ~TForm();

    HWND Handle = nullptr;

    // The density the window is laid out for.
    UINT Dpi() const { return dpi_; }

protected:
    TForm() = default;

    struct WindowSettings {
        const wchar_t *className = nullptr;
        std::wstring caption;
        DWORD style = 0;
        DWORD exStyle = 0;
        HWND owner = nullptr;
        HMENU menu = nullptr;
    };
    // Creates the hidden window, first at the owner's (or the system's)
    // density; the form then makes its controls and calls `FitToDensity`.
    void CreateHandle(const WindowSettings &settings);
    // Takes the density of the monitor the window is on and sizes and lays
    // the window out for it, keeping its top-left corner.
    void FitToDensity();

    // The outer size of the window and the places of its controls at a
    // density.
    virtual SIZE FormSize(UINT dpi) const = 0;
    virtual void ArrangeControls(UINT dpi) = 0;
    // The client size the window must have at a density, where it is given
    // by the client rather than by the outer size: the outer size is then
    // corrected by the frame the window really has (a window manager's
    // frame, or a title bar and menu that do not follow the density).
    virtual bool WantsClientSize(UINT) const { return false; }
    virtual SIZE ClientSize(UINT) const { return {0, 0}; }

    // The outer size the window was last fitted to.
    SIZE fittedSize_{0, 0};

    // A form's own messages; what it leaves goes to TForm::HandleMessage.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The control that gets the focus when the window is next active.
    HWND focus_ = nullptr;
    UINT dpi_ = 96;

private:
    // The window procedure, given to the system through the boundary.
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyDensity(UINT dpi, const RECT *suggested);
};

} // namespace pocherkon

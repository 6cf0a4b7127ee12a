#pragma once

#include <windows.h>

#include <utility>

namespace pocherkon {

// Owners of the system's drawing resources, each given back on every path
// out of the scope that holds it.

// A window's device context (the screen's for nullptr): GetDC, ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC &) = delete;
    WindowDC &operator=(const WindowDC &) = delete;

    operator HDC() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A device context of the program's own (a printer's): DeleteDC.
class OwnedDC {
public:
    explicit OwnedDC(HDC dc) : dc_(dc) {}
    ~OwnedDC() {
        if (dc_)
            DeleteDC(dc_);
    }
    OwnedDC(const OwnedDC &) = delete;
    OwnedDC &operator=(const OwnedDC &) = delete;

    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

// A memory device context like the screen's, made once and kept for the
// life of the process, where text is measured: a window's device context
// costs a request to the window system for every control measured, and every
// font selected into it is realised for that window again.
inline HDC MeasuringDC() {
    static const OwnedDC dc(CreateCompatibleDC(nullptr));
    return dc;
}

// A font, pen, brush or bitmap the program made: DeleteObject.
template <class Handle> class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle handle) : handle_(handle) {}
    ~GdiObject() {
        if (handle_)
            DeleteObject(handle_);
    }
    GdiObject(GdiObject &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    GdiObject &operator=(GdiObject &&other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    GdiObject(const GdiObject &) = delete;
    GdiObject &operator=(const GdiObject &) = delete;

    Handle get() const { return handle_; }
    operator Handle() const { return handle_; }

private:
    Handle handle_ = nullptr;
};
using Font = GdiObject<HFONT>;

// An object selected into a device context: the one it replaced is
// selected again, before the object itself may be deleted.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_ && previous_ != HGDI_ERROR)
            SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject &) = delete;
    SelectedObject &operator=(const SelectedObject &) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A device context's whole state (objects, modes, colours): SaveDC, then
// RestoreDC.
class SavedState {
public:
    explicit SavedState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
    ~SavedState() {
        if (saved_)
            RestoreDC(dc_, saved_);
    }
    SavedState(const SavedState &) = delete;
    SavedState &operator=(const SavedState &) = delete;

private:
    HDC dc_;
    int saved_;
};

} // namespace pocherkon

#include "Application.h"

#include "Dialogs.h"
#include "Gdi.h"
#include "Geometry.h"
#include "Text.h"
#include "config.h"
#include "layout.h"

#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

namespace pocherkon::Application {
namespace {

HINSTANCE instance_ = nullptr;

struct Filter {
    HWND window;
    MessageFilter filter;
};
std::vector<Filter> &Filters() {
    static std::vector<Filter> filters;
    return filters;
}

// The per-monitor functions came with Windows 10; looked up at run time so
// that the program still starts where they are missing.
template <typename Function> Function Lookup(const wchar_t *module, const char *name) {
    HMODULE handle = GetModuleHandleW(module);
    if (!handle)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

struct DpiApi {
    UINT(WINAPI *getDpiForWindow)
    (HWND) = Lookup<decltype(getDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
    UINT(WINAPI *getDpiForSystem)
    () = Lookup<decltype(getDpiForSystem)>(L"user32.dll", "GetDpiForSystem");
    int(WINAPI *getSystemMetricsForDpi)(int, UINT) =
        Lookup<decltype(getSystemMetricsForDpi)>(L"user32.dll", "GetSystemMetricsForDpi");
    BOOL(WINAPI *systemParametersInfoForDpi)
    (UINT, UINT, PVOID, UINT,
     UINT) = Lookup<decltype(systemParametersInfoForDpi)>(L"user32.dll",
                                                          "SystemParametersInfoForDpi");
    BOOL(WINAPI *adjustWindowRectExForDpi)
    (LPRECT, DWORD, BOOL, DWORD,
     UINT) = Lookup<decltype(adjustWindowRectExForDpi)>(L"user32.dll", "AdjustWindowRectExForDpi");
};
const DpiApi &Dpi() {
    static const DpiApi api;
    return api;
}

// True when text in the font shows the Cyrillic letters the application
// writes, rather than boxes.
bool ShowsCyrillic(HDC dc) {
    WORD glyphs[2] = {};
    return GetGlyphIndicesW(dc, L"Жя", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS) == 2 &&
           glyphs[0] != 0xffff && glyphs[1] != 0xffff;
}

HFONT MakeFont(const wchar_t *face, int height) {
    return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

// Whether the font mapper really gives `family` at `height` pixels (not a
// stand-in for a missing family, nor a bitmap face at another of its sizes)
// with the Cyrillic letters.
bool Realises(HDC dc, const wchar_t *family, int height) {
    const Font font(MakeFont(family, height));
    const SelectedObject selected(dc, font);
    wchar_t got[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, got);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    return lstrcmpiW(got, family) == 0 && ShowsCyrillic(dc) &&
           metrics.tmHeight - metrics.tmInternalLeading == height;
}

// The family of the form font at a height: the first of the families that
// is there at exactly that height, else the last (the platform's dialog
// font, which the mapper always gives).
std::wstring FaceForHeight(int height) {
    const WindowDC dc;
    for (const wchar_t *family : FormFontFamilies())
        if (Realises(dc, family, height))
            return family;
    return FormFontFamilies().back();
}

} // namespace

void Initialize(HINSTANCE instance) {
    instance_ = instance;
    // Libraries loaded at run time come from the system folder only, never
    // from the program's own folder or the current one, where a planted copy
    // could wait. (Present since Windows 8 and in updated Windows 7.)
    using SetDirectories = BOOL(WINAPI *)(DWORD);
    if (const auto set = Lookup<SetDirectories>(L"kernel32.dll", "SetDefaultDllDirectories"))
        set(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Version 6 of the common controls (the manifest asks for it) gives the
    // buttons, boxes and edits the system's visual style.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

HINSTANCE Instance() { return instance_ ? instance_ : GetModuleHandleW(nullptr); }

const std::wstring &Title() {
    static const std::wstring title = ToWide(ApplicationTitle);
    return title;
}

void SetMessageFilter(HWND window, MessageFilter filter) {
    RemoveMessageFilter(window);
    Filters().push_back({window, std::move(filter)});
}

void RemoveMessageFilter(HWND window) {
    std::erase_if(Filters(), [window](const Filter &f) { return f.window == window; });
}

void HandleMessage(MSG &msg) {
    // An exception ends the command that raised it, as the default error
    // report, and the application carries on.
    try {
        if (msg.hwnd) {
            HWND root = GetAncestor(msg.hwnd, GA_ROOT);
            for (Filter &entry : Filters())
                if (entry.window == root && entry.filter(msg))
                    return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    } catch (const std::exception &error) {
        ReportException(GetAncestor(msg.hwnd, GA_ROOT), error);
    } catch (...) {
    }
}

void ReportException(HWND owner, const std::exception &error) noexcept {
    try {
        Dialogs::ShowError(owner, error.what());
    } catch (...) {
    }
}

int Run() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        HandleMessage(msg);
    return static_cast<int>(msg.wParam);
}

void ProcessMessages() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the loop that owns the application's end.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        HandleMessage(msg);
    }
}

UINT SystemDpi() {
    if (Dpi().getDpiForSystem)
        return Dpi().getDpiForSystem();
    const int dpi = GetDeviceCaps(WindowDC(), LOGPIXELSY);
    return dpi > 0 ? static_cast<UINT>(dpi) : kDesignDpi;
}

UINT DpiOf(HWND window) {
    if (window && Dpi().getDpiForWindow)
        if (const UINT dpi = Dpi().getDpiForWindow(window))
            return dpi;
    return SystemDpi();
}

int MetricForDpi(int index, UINT dpi) {
    if (Dpi().getSystemMetricsForDpi)
        return Dpi().getSystemMetricsForDpi(index, dpi);
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

NONCLIENTMETRICSW NonClientMetricsForDpi(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!Dpi().systemParametersInfoForDpi ||
        !Dpi().systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                          dpi))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics;
}

RECT OuterForClient(RECT client, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
    if (Dpi().adjustWindowRectExForDpi)
        Dpi().adjustWindowRectExForDpi(&client, style, menu, exStyle, dpi);
    else
        AdjustWindowRectEx(&client, style, menu, exStyle);
    return client;
}

std::span<const wchar_t *const> FormFontFamilies() {
    // The bitmap "MS Sans Serif" has a few sizes only; the scalable faces
    // take the others.
    static const wchar_t *const families[] = {L"MS Sans Serif", L"Microsoft Sans Serif", L"Tahoma",
                                              L"MS Shell Dlg"};
    return families;
}

int FormFontHeight(UINT dpi) { return Scale(kFormFontPixelHeight, dpi); }

std::wstring FormFontFace() { return FaceForHeight(FormFontHeight(kDesignDpi)); }

HFONT FormFont(UINT dpi, int height) {
    if (height <= 0)
        height = FormFontHeight(dpi);
    // Kept for the life of the process: every window of a height shares it.
    static std::map<int, HFONT> fonts;
    HFONT &font = fonts[height];
    if (!font)
        font = MakeFont(FaceForHeight(height).c_str(), height);
    return font;
}

HFONT MessageFont(UINT dpi) {
    static std::map<UINT, HFONT> fonts;
    HFONT &font = fonts[dpi];
    if (!font) {
        const NONCLIENTMETRICSW metrics = NonClientMetricsForDpi(dpi);
        font = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    return font;
}

HMODULE LoadSystemLibrary(const wchar_t *name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HICON ApplicationIcon(int size) {
    if (auto icon = static_cast<HICON>(
            LoadImageW(Instance(), L"IDI_ICON1", IMAGE_ICON, size, size, LR_DEFAULTCOLOR)))
        return icon;
    return static_cast<HICON>(
        LoadImageW(nullptr, MAKEINTRESOURCEW(32512), IMAGE_ICON, size, size, LR_SHARED));
}

} // namespace pocherkon::Application

#pragma once

#include <windows.h>

#include <tuple>
#include <type_traits>

namespace pocherkon {

// The boundary between the system and the program. Every procedure the
// system calls (window, subclass and dialog procedures, hooks, enumeration
// callbacks) is the program's own function handed over as
// `SystemCallback<&Function>`, whose body runs through `Guarded`: an
// exception must not unwind into the system's code that called it, which
// cannot pass it on. One that gets there goes to the application's default
// error report, and the procedure answers with its type's zero (0, FALSE:
// not handled, stop enumerating).

// Reports the exception being handled, in a box owned by the window's
// top-level window (none for nullptr). Called from a catch block only.
void ReportEscapedException(HWND window) noexcept;

template <class Result, class Body>
Result Guarded(HWND window, Result fallback, Body &&body) noexcept {
    try {
        return body();
    } catch (...) {
        ReportEscapedException(window);
    }
    return fallback;
}

template <auto Function> struct SystemEntry;

template <class Result, class First, class... Rest, Result (*Function)(First, Rest...)>
struct SystemEntry<Function> {
    static Result CALLBACK Call(First first, Rest... rest) noexcept {
        // A window's own procedure (window, message, ...) reports over that
        // window; others (an enumeration's window is just one it visits)
        // over none.
        HWND window = nullptr;
        if constexpr (std::is_same_v<std::tuple<First, Rest...>,
                                     std::tuple<HWND, UINT, WPARAM, LPARAM>> ||
                      std::is_same_v<std::tuple<First, Rest...>,
                                     std::tuple<HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR>>)
            window = first;
        return Guarded(window, Result{}, [&] { return Function(first, rest...); });
    }
};

// The function the system is given for `Function`, of the same parameters,
// in the system's calling convention.
template <auto Function> constexpr auto SystemCallback = &SystemEntry<Function>::Call;

} // namespace pocherkon

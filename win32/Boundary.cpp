#include "Boundary.h"

#include "Application.h"

#include <exception>

namespace pocherkon {

void ReportEscapedException(HWND window) noexcept {
    HWND owner = window ? GetAncestor(window, GA_ROOT) : nullptr;
    try {
        throw;
    } catch (const std::exception &error) {
        Application::ReportException(owner, error);
    } catch (...) {
        // Nothing to tell of an exception that is no std::exception.
    }
}

} // namespace pocherkon

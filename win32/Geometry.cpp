/*
 * Lists the monitors with their bounds and work areas, from the installed source if there is one,
 * otherwise from the system.
 */
#include "Geometry.h"

#include "Boundary.h"

namespace pocherkon {
namespace {

BOOL AddMonitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{sizeof info, {}, {}, 0};
    if (GetMonitorInfoW(handle, &info))
        reinterpret_cast<std::vector<Monitor> *>(data)->push_back(
            {FromRECT(info.rcMonitor), FromRECT(info.rcWork)});
    // TRUE keeps the enumeration going, so a monitor whose details cannot be read is merely left
    // out.
    return TRUE;
}

} // namespace

std::vector<Monitor> Monitors() {
    if (const MonitorSource &source = Hook<MonitorSource>::Installed())
        return source();
    std::vector<Monitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, SystemCallback<&AddMonitor>,
                        reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

} // namespace pocherkon

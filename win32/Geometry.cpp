#include "Geometry.h"

namespace pocherkon {

std::vector<Monitor> Monitors() {
    if (const MonitorSource &source = Hook<MonitorSource>::Installed())
        return source();
    std::vector<Monitor> monitors;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR handle, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{sizeof info, {}, {}, 0};
            if (GetMonitorInfoW(handle, &info))
                reinterpret_cast<std::vector<Monitor> *>(data)->push_back(
                    {FromRECT(info.rcMonitor), FromRECT(info.rcWork)});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

} // namespace pocherkon

// Launch-to-main-window time and peak memory of the program, side by side
// with a minimal Qt Widgets window built by the same project; and of the
// Windows program under Wine, side by side with a minimal Win32 window
// (both cross-built in the win64 build, see wine_startup.sh).
//
// Each iteration starts both programs, in alternating order, on an X server
// and times them from fork until their first top-level window is mapped and
// until its first frame has been drawn (a corner pixel of the window's
// background stops being black). The program is then stopped and its peak
// resident set (ru_maxrss from wait4) read. The X server is the one in
// DISPLAY, or a private Xvfb started for the run. Under Wine the process
// timed and measured is the Windows program's own (wine-run.sh and the Wine
// loader exec into it); the wineserver and Wine's desktop process are shared
// by both programs, started before the first run and not counted.

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Launch {
    double mapped = 0; // seconds from fork until the window is mapped
    double drawn = 0;  // ... until its first frame is on the screen
    double cpu = 0;    // seconds of processor time, user and system
    long maxRssKiB = 0;
    bool ok = false;
};

// A private X server for the run, when none is given.
class XServer {
public:
    XServer() {
        if (const char *display = std::getenv("DISPLAY"); display && *display)
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (!number.empty())
            setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// Watches the root window for top-level windows being mapped.
class MapWatcher {
public:
    MapWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~MapWatcher() { xcb_disconnect(connection_); }

    bool ok() const { return ok_; }

    void drain() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // Waits for the next top-level window to be mapped; nothing on time-out.
    xcb_window_t waitForMap(Clock::time_point deadline) {
        const int fd = xcb_get_file_descriptor(connection_);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                xcb_window_t window = 0;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                    if (!map->override_redirect)
                        window = map->window;
                }
                std::free(event);
                if (window)
                    return window;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return 0;
            pollfd pfd{fd, POLLIN, 0};
            poll(&pfd, 1, static_cast<int>(left.count()));
        }
    }

    // Waits until the window's bottom-right corner, which both programs fill
    // with their background, is no longer black: the first frame is drawn.
    bool waitForFirstFrame(xcb_window_t window, Clock::time_point deadline) {
        xcb_get_geometry_reply_t *geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return false;
        const int16_t x = static_cast<int16_t>(geometry->width - 3);
        const int16_t y = static_cast<int16_t>(geometry->height - 3);
        std::free(geometry);
        while (Clock::now() < deadline) {
            xcb_get_image_reply_t *image = xcb_get_image_reply(
                connection_,
                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u),
                nullptr);
            bool drawn = false;
            if (image) {
                const uint8_t *data = xcb_get_image_data(image);
                for (int i = 0; i < xcb_get_image_data_length(image); ++i)
                    drawn = drawn || data[i] != 0;
                std::free(image);
            }
            if (drawn)
                return true;
            usleep(250);
        }
        return false;
    }

private:
    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool ok_ = false;
};

using Command = std::vector<std::string>;

Launch Run(MapWatcher &watcher, const Command &command) {
    Launch result;
    watcher.drain();
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        std::vector<char *> argv;
        for (const std::string &arg : command)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return result;
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    if (const xcb_window_t window = watcher.waitForMap(deadline)) {
        result.mapped = std::chrono::duration<double>(Clock::now() - start).count();
        result.ok = watcher.waitForFirstFrame(window, deadline);
        result.drawn = std::chrono::duration<double>(Clock::now() - start).count();
    }
    // A moment for anything that follows the first frame.
    usleep(200 * 1000);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.maxRssKiB = usage.ru_maxrss;
    result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void SideBySide(benchmark::State &state, const Command &program, const Command &minimal) {
    static XServer server;
    MapWatcher watcher;
    if (!watcher.ok()) {
        state.SkipWithError("no X server (set DISPLAY, or install Xvfb)");
        return;
    }
    // Warm the font and file caches first; neither program gets them cold.
    Run(watcher, program);
    Run(watcher, minimal);

    std::vector<double> appTime, minTime, appMap, minMap, appCpu, minCpu, appRss, minRss;
    bool appFirst = true;
    for (auto _ : state) {
        Launch app, other;
        if (appFirst) {
            app = Run(watcher, program);
            other = Run(watcher, minimal);
        } else {
            other = Run(watcher, minimal);
            app = Run(watcher, program);
        }
        appFirst = !appFirst;
        if (!app.ok || !other.ok) {
            state.SkipWithError("a window was not drawn within 30 s");
            return;
        }
        state.SetIterationTime(app.drawn);
        appTime.push_back(app.drawn * 1000);
        minTime.push_back(other.drawn * 1000);
        appMap.push_back(app.mapped * 1000);
        minMap.push_back(other.mapped * 1000);
        appCpu.push_back(app.cpu * 1000);
        minCpu.push_back(other.cpu * 1000);
        appRss.push_back(app.maxRssKiB / 1024.0);
        minRss.push_back(other.maxRssKiB / 1024.0);
    }
    const double appMs = Median(appTime), minMs = Median(minTime);
    const double appMiB = Median(appRss), minMiB = Median(minRss);
    state.counters["pocherkon_ms"] = appMs;
    state.counters["minimal_ms"] = minMs;
    state.counters["time_ratio"] = minMs > 0 ? appMs / minMs : 0;
    state.counters["pocherkon_map_ms"] = Median(appMap);
    state.counters["minimal_map_ms"] = Median(minMap);
    const double appCpuMs = Median(appCpu), minCpuMs = Median(minCpu);
    state.counters["pocherkon_cpu_ms"] = appCpuMs;
    state.counters["minimal_cpu_ms"] = minCpuMs;
    state.counters["cpu_ratio"] = minCpuMs > 0 ? appCpuMs / minCpuMs : 0;
    state.counters["pocherkon_MiB"] = appMiB;
    state.counters["minimal_MiB"] = minMiB;
    state.counters["memory_ratio"] = minMiB > 0 ? appMiB / minMiB : 0;
}

void BM_StartupSideBySide(benchmark::State &state) {
    SideBySide(state, {POCHERKON_PROGRAM}, {MINIMAL_PROGRAM});
}

// The Windows program and a minimal Win32 window, each under Wine in the
// win64 build's prefix.
void BM_WineStartupSideBySide(benchmark::State &state) {
    for (const char *file : {WINE_PROGRAM, WINE_MINIMAL_PROGRAM}) {
        if (access(file, R_OK) != 0) {
            state.SkipWithError("build the Windows programs first: bench/startup/wine_startup.sh");
            return;
        }
    }
    const auto underWine = [](const char *program) {
        return Command{WINE_RUN, "--arch=x86_64", "--prefix=" WINE_PREFIX, program};
    };
    SideBySide(state, underWine(WINE_PROGRAM), underWine(WINE_MINIMAL_PROGRAM));
}

// Medians of the iterations are reported as counters: wall time to the
// first frame (*_ms, time_ratio), to the map (*_map_ms), processor time
// (*_cpu_ms, cpu_ratio, steadier on a busy machine) and peak memory (*_MiB,
// memory_ratio). The time column is the program's own time to its first
// frame.
BENCHMARK(BM_StartupSideBySide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WineStartupSideBySide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();

// Start-up of the program against two yardsticks built by the same project:
// the bare window (Qt Widgets' hello world) and the stock copy (the main
// window's widgets and texts in stock Qt, stock_window.cpp); and of the
// Windows program under Wine against a bare Win32 window with the same
// manifest and common controls (see wine_startup.sh).
//
// Each iteration is a round that starts every program once, one after the
// other, the order reversed every other round, on an X server; the figures
// are the medians of the rounds and of the paired differences within a
// round. Every program started runs pinned to one processor (the last one
// the benchmark may use, or BENCH_STARTUP_CPU), so that the X server and
// this harness, on the others, do not take its time.
//
// A launch is timed from fork until its first top-level window is mapped,
// and until the last drawing into that window before it stays still for a
// while (X Damage): the frame with every control drawn. Processor time
// (user and system, every thread) is read at that frame too: the program's
// own, and, under Wine, that of the prefix's shared processes (the
// wineserver, the desktop process and services), which do part of its
// work. The program is then stopped and its peak resident set read.
//
// BM_StartupInstructions counts the instructions each Qt program runs until
// its first frame has been painted and flushed to the X server, with
// callgrind: steady on a busy machine, where times are not.
//
// BENCH_STARTUP_ROUNDS sets the number of rounds (30); BENCH_STARTUP_TRACE
// prints every drawing seen.

#include <benchmark/benchmark.h>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Command = std::vector<std::string>;

// The program measured, or another build of it to compare (before and after
// a change): BENCH_STARTUP_PROGRAM, BENCH_STARTUP_WINE_PROGRAM.
std::string ProgramPath(const char *variable, const char *built) {
    const char *other = std::getenv(variable);
    return other && *other ? other : built;
}

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The processor the programs run on.
int ProgramCpu() {
    if (const char *cpu = std::getenv("BENCH_STARTUP_CPU"); cpu && *cpu)
        return std::atoi(cpu);
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    int last = 0;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            last = i;
    return last;
}

// The harness and the X server keep off the programs' processor where they
// have another one.
void KeepOffProgramCpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    CPU_CLR(ProgramCpu(), &set);
    if (CPU_COUNT(&set) > 0)
        sched_setaffinity(0, sizeof set, &set);
}

// Processor time of a process so far, every thread of it, in seconds: the
// scheduler's own account, to the nanosecond.
double ProcessCpu(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns)
            total += static_cast<double>(ns) / 1e9;
    }
    closedir(dir);
    return total;
}

// The processes whose environment holds `entry` (such as WINEPREFIX=...).
std::vector<pid_t> ProcessesWith(const std::string &entry) {
    std::vector<pid_t> found;
    DIR *dir = opendir("/proc");
    if (!dir)
        return found;
    while (const dirent *item = readdir(dir)) {
        const pid_t pid = std::atoi(item->d_name);
        if (pid <= 0)
            continue;
        std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
        std::string variable;
        while (std::getline(file, variable, '\0')) {
            if (variable == entry) {
                found.push_back(pid);
                break;
            }
        }
    }
    closedir(dir);
    return found;
}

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

// Watches the root window for top-level windows, and each of them for
// drawing into it.
class Watcher {
public:
    Watcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_query_extension_reply_t *damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        // The pointer off every window: a control under it would be drawn
        // again for the hover, after the frame.
        xcb_warp_pointer(connection_, XCB_NONE, root_, 0, 0, 0, 0, 0, 0);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~Watcher() { xcb_disconnect(connection_); }

    bool ok() const { return ok_; }

    void reset() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            std::free(event);
        target_ = 0;
        damages_.clear();
    }

    struct Drawing {
        Clock::time_point mapped;
        Clock::time_point drawn; // the last drawing before the window stays still
        bool ok = false;
    };

    // Waits for the first top-level window to be mapped, then for drawing
    // into it to stop for `still`; `onDrawing` is called at every drawing.
    template <class OnDrawing>
    Drawing watch(Clock::time_point deadline, Clock::duration still, OnDrawing onDrawing) {
        Drawing result;
        bool drawn = false;
        const int fd = xcb_get_file_descriptor(connection_);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                const Clock::time_point now = Clock::now();
                handle(*event, now, result, drawn, onDrawing);
                std::free(event);
            }
            if (xcb_connection_has_error(connection_))
                return result;
            const Clock::time_point now = Clock::now();
            Clock::time_point until = deadline;
            if (drawn)
                until = std::min(deadline, result.drawn + still);
            if (now >= until) {
                result.ok = drawn && now < deadline;
                return result;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
            pollfd pfd{fd, POLLIN, 0};
            poll(&pfd, 1, static_cast<int>(left.count()) + 1);
        }
    }

private:
    template <class OnDrawing>
    void handle(const xcb_generic_event_t &event, Clock::time_point now, Drawing &result,
                bool &drawn, OnDrawing &onDrawing) {
        const uint8_t type = event.response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // Watched from its creation: drawing may follow its mapping at once.
            const auto &create = reinterpret_cast<const xcb_create_notify_event_t &>(event);
            if (!create.override_redirect && create.parent == root_) {
                const xcb_damage_damage_t damage = xcb_generate_id(connection_);
                xcb_damage_create(connection_, damage, create.window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(connection_);
                damages_[create.window] = damage;
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto &map = reinterpret_cast<const xcb_map_notify_event_t &>(event);
            if (!target_ && !map.override_redirect && damages_.count(map.window)) {
                target_ = map.window;
                result.mapped = now;
            }
        } else if (type == damageEvent_) {
            const auto &notify = reinterpret_cast<const xcb_damage_notify_event_t &>(event);
            // Told once until taken away; taken away, the next drawing is told.
            xcb_damage_subtract(connection_, notify.damage, XCB_NONE, XCB_NONE);
            xcb_flush(connection_);
            if (target_ && notify.drawable == target_) {
                if (std::getenv("BENCH_STARTUP_TRACE"))
                    std::fprintf(stderr, "drawn %.1f ms after the map: %dx%d at %d,%d\n",
                                 Seconds(now - result.mapped) * 1000, notify.area.width,
                                 notify.area.height, notify.area.x, notify.area.y);
                result.drawn = now;
                drawn = true;
                onDrawing();
            }
        }
    }

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = 0;
    uint8_t damageEvent_ = 0;
    xcb_window_t target_ = 0;
    std::map<xcb_window_t, xcb_damage_damage_t> damages_;
    bool ok_ = false;
};

struct Program {
    std::string name;
    Command command;
};

struct Launch {
    double mapped = 0; // seconds from fork until the window is mapped
    double drawn = 0;  // ... until every control in it is drawn
    double cpu = 0;    // its processor time by then, in seconds
    double shared = 0; // the shared processes' processor time meanwhile
    double rssMiB = 0; // peak resident set
    bool ok = false;
};

pid_t Start(const Command &command, int cpu) {
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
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
    return pid;
}

rusage Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return usage;
}

// `shared`: the environment entry of the processes shared between
// launches, whose time is counted too; `still`: how long a window must stay
// unchanged to be taken as drawn.
Launch Run(Watcher &watcher, const Command &command, const std::string &shared,
           Clock::duration still) {
    Launch result;
    watcher.reset();
    std::map<pid_t, double> sharedBefore;
    if (!shared.empty())
        for (pid_t pid : ProcessesWith(shared))
            sharedBefore[pid] = ProcessCpu(pid);
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(command, ProgramCpu());
    if (pid < 0)
        return result;
    const auto drawing = watcher.watch(start + std::chrono::seconds(60), still, [&] {
        result.cpu = ProcessCpu(pid);
        double sharedNow = 0;
        for (const auto &[other, before] : sharedBefore)
            sharedNow += ProcessCpu(other) - before;
        result.shared = sharedNow;
    });
    const rusage usage = Stop(pid);
    result.ok = drawing.ok;
    result.mapped = Seconds(drawing.mapped - start);
    result.drawn = Seconds(drawing.drawn - start);
    result.rssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return result;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Rounds of every program, the first being the one compared with the
// others. Counters: per program the medians (name_ms, name_map_ms,
// name_cpu_ms, name_MiB, with name_shared_cpu_ms where processes are
// shared), and against each yardstick the median of the paired differences
// (vs_name_*_diff) and the ratio it makes with the yardstick's median
// (vs_name_*_ratio; for processor time the program's and the shared
// processes' together).
void Rounds(benchmark::State &state, const std::vector<Program> &programs,
            const std::string &shared, Clock::duration still) {
    static XServer server;
    KeepOffProgramCpu();
    Watcher watcher;
    if (!watcher.ok()) {
        state.SkipWithError("no X server with the Damage extension (set DISPLAY, or install Xvfb)");
        return;
    }
    // Warm the font and file caches (and start Wine's shared processes)
    // first; no program gets them cold.
    for (const Program &program : programs)
        Run(watcher, program.command, shared, still);

    struct Series {
        std::vector<double> time, map, cpu, shared, total, rss;
    };
    std::vector<Series> series(programs.size());
    bool forward = true;
    for (auto _ : state) {
        std::vector<std::size_t> order(programs.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = forward ? i : order.size() - 1 - i;
        forward = !forward;
        std::vector<Launch> round(programs.size());
        for (std::size_t i : order) {
            round[i] = Run(watcher, programs[i].command, shared, still);
            if (!round[i].ok) {
                state.SkipWithError((programs[i].name + ": no window drawn within 60 s").c_str());
                return;
            }
        }
        state.SetIterationTime(round[0].drawn);
        for (std::size_t i = 0; i < programs.size(); ++i) {
            Series &s = series[i];
            s.time.push_back(round[i].drawn * 1000);
            s.map.push_back(round[i].mapped * 1000);
            s.cpu.push_back(round[i].cpu * 1000);
            s.shared.push_back(round[i].shared * 1000);
            s.total.push_back((round[i].cpu + round[i].shared) * 1000);
            s.rss.push_back(round[i].rssMiB);
        }
    }
    const auto counter = [&](const std::string &name, double value) {
        state.counters[name] = value;
    };
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string &name = programs[i].name;
        counter(name + "_ms", Median(series[i].time));
        counter(name + "_map_ms", Median(series[i].map));
        counter(name + "_cpu_ms", Median(series[i].cpu));
        if (!shared.empty())
            counter(name + "_shared_cpu_ms", Median(series[i].shared));
        counter(name + "_MiB", Median(series[i].rss));
    }
    const auto compare = [&](const std::string &what, std::vector<double> Series::*field,
                             std::size_t other) {
        const std::vector<double> &mine = series[0].*field;
        const std::vector<double> &theirs = series[other].*field;
        std::vector<double> differences;
        for (std::size_t r = 0; r < mine.size(); ++r)
            differences.push_back(mine[r] - theirs[r]);
        const double difference = Median(differences);
        const double base = Median(theirs);
        const std::string prefix = "vs_" + programs[other].name + "_" + what;
        counter(prefix + "_diff", difference);
        counter(prefix + "_ratio", base > 0 ? 1 + difference / base : 0);
    };
    for (std::size_t other = 1; other < programs.size(); ++other) {
        compare("time", &Series::time, other);
        compare("cpu", shared.empty() ? &Series::cpu : &Series::total, other);
        compare("MiB", &Series::rss, other);
    }
}

void BM_StartupSideBySide(benchmark::State &state) {
    Rounds(state,
           {{"pocherkon", {ProgramPath("BENCH_STARTUP_PROGRAM", POCHERKON_PROGRAM)}},
            {"stock", {STOCK_PROGRAM}},
            {"bare", {MINIMAL_PROGRAM}}},
           {}, std::chrono::milliseconds(300));
}

// The Windows program and the bare Win32 window, each under Wine, in a
// prefix of the benchmark's own whose server it ends when done.
void BM_WineStartupSideBySide(benchmark::State &state) {
    for (const std::string &file : {ProgramPath("BENCH_STARTUP_WINE_PROGRAM", WINE_PROGRAM),
                                    std::string(WINE_MINIMAL_PROGRAM)}) {
        if (access(file.c_str(), R_OK) != 0) {
            state.SkipWithError("build the Windows programs first: bench/startup/wine_startup.sh");
            return;
        }
    }
    // The prefix is made (once) before anything is timed.
    if (const pid_t pid =
            Start({WINE_RUN, "--arch=x86_64", "--prefix=" WINE_PREFIX, "--prepare"}, ProgramCpu());
        pid > 0)
        waitpid(pid, nullptr, 0);
    const auto underWine = [](const std::string &program) {
        return Command{WINE_RUN, "--arch=x86_64", "--prefix=" WINE_PREFIX, program};
    };
    // Wine draws a window's controls one after another, some of them after
    // a pause of its own: a longer stillness is asked for.
    Rounds(state,
           {{"pocherkon", underWine(ProgramPath("BENCH_STARTUP_WINE_PROGRAM", WINE_PROGRAM))},
            {"bare", underWine(WINE_MINIMAL_PROGRAM)}},
           std::string("WINEPREFIX=") + WINE_PREFIX, std::chrono::milliseconds(1000));
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("WINEPREFIX", WINE_PREFIX, 1);
        execl(WINESERVER, WINESERVER, "-k", static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid > 0)
        waitpid(pid, nullptr, 0);
}

// The instructions a program runs until its first paint has been flushed,
// with callgrind.
std::optional<double> InstructionsToFirstFrame(const std::string &program) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_startup." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "callgrind.out").string();
    const pid_t pid = Start({VALGRIND, "--tool=callgrind", "--callgrind-out-file=" + out,
                             "--dump-after=QWidgetRepaintManager::paintAndFlush*", program},
                            ProgramCpu());
    // The first dump is the first frame's; its totals line ends it.
    const std::string first = out + ".1";
    std::optional<double> result;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
    while (Clock::now() < deadline) {
        std::ifstream file(first);
        std::string line;
        bool complete = false;
        while (std::getline(file, line)) {
            if (line.rfind("totals:", 0) == 0) {
                result = std::strtod(line.c_str() + 7, nullptr);
                complete = true;
            }
        }
        if (complete)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        usleep(20 * 1000);
    }
    Stop(pid);
    std::filesystem::remove_all(dir);
    return result;
}

void BM_StartupInstructions(benchmark::State &state) {
    static XServer server;
    KeepOffProgramCpu();
    if (access(VALGRIND, X_OK) != 0) {
        state.SkipWithError("install valgrind");
        return;
    }
    const std::vector<Program> programs = {
        {"pocherkon", {ProgramPath("BENCH_STARTUP_PROGRAM", POCHERKON_PROGRAM)}},
        {"stock", {STOCK_PROGRAM}},
        {"bare", {MINIMAL_PROGRAM}}};
    std::vector<std::vector<double>> counts(programs.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const std::optional<double> count = InstructionsToFirstFrame(programs[i].command[0]);
            if (!count) {
                state.SkipWithError(
                    (programs[i].name + ": no first frame under callgrind").c_str());
                return;
            }
            counts[i].push_back(*count);
        }
    }
    for (std::size_t i = 0; i < programs.size(); ++i)
        state.counters[programs[i].name + "_Minstr"] = Median(counts[i]) / 1e6;
    for (std::size_t i = 1; i < programs.size(); ++i)
        state.counters["vs_" + programs[i].name + "_instr_ratio"] =
            Median(counts[0]) / Median(counts[i]);
}

// 30 rounds, or BENCH_STARTUP_ROUNDS.
int RoundCount() {
    const char *rounds = std::getenv("BENCH_STARTUP_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 30;
}

BENCHMARK(BM_StartupSideBySide)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(RoundCount());
BENCHMARK(BM_StartupInstructions)->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_WineStartupSideBySide)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(RoundCount());

} // namespace

BENCHMARK_MAIN();

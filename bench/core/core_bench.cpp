// ComposeReport against copying the lines it returns, and saving a report
// (by replacement, and in place for a file with a second hard link) against
// the least any durable save must do: open, write, fsync, close.
#include "model.h"
#include "report.h"
#include "report_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pocherkon {
namespace {

namespace fs = std::filesystem;

// Five timings over one fixed input: the default selection, this moment and the Russian names, so
// that what is composed does not vary with the day of the run. The first two loops stay in memory
// and pass each result to the optimizer barriers, or the work could be dropped as unused. The
// other three save over the same path under BenchDir every turn, with the lines or bytes prepared
// before the loop. A failed save ends its benchmark with an error in place of a time.
const LocalDateTime kWhen{2008, 3, 5, 3, 14, 7};

DateNames RussianNames() {
    return DateNames{
        {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"},
        {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь",
         "октябрь", "ноябрь", "декабрь"},
        ":"};
}

fs::path BenchDir() {
    const fs::path dir = POCHERKON_BENCH_DIR;
    // No error when the directory is already there, so each benchmark can ask for it anew; a real
    // failure throws.
    fs::create_directories(dir);
    return dir;
}

void BM_ComposeReport(benchmark::State &state) {
    const TSelection selection = DefaultSelection();
    const DateNames names = RussianNames();
    for (auto _ : state) {
        ReportLines lines = ComposeReport(selection, kWhen, names);
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeReport);

void BM_CopyLines(benchmark::State &state) {
    const ReportLines source = ComposeReport(DefaultSelection(), kWhen, RussianNames());
    for (auto _ : state) {
        ReportLines lines = source;
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyLines);

void BM_SaveReport(benchmark::State &state) {
    const ReportLines lines = ComposeReport(DefaultSelection(), kWhen, RussianNames());
    const fs::path path = BenchDir() / "Диагноз.txt";
    for (auto _ : state) {
        const WriteResult result = WriteReportFile(lines, path);
        if (!result.ok) {
            state.SkipWithError(result.message.c_str());
            // SkipWithError only marks the run as failed; leaving the loop is up to the caller.
            break;
        }
    }
}
// By wall clock, since processor time leaves out the waiting for the disk.
BENCHMARK(BM_SaveReport)->UseRealTime();

// A second name makes every save write the file in place: reserve, read the
// bytes to be overwritten, overwrite, fsync.
void BM_SaveReportInPlace(benchmark::State &state) {
    const ReportLines lines = ComposeReport(DefaultSelection(), kWhen, RussianNames());
    const fs::path path = BenchDir() / "in-place.txt";
    const fs::path other = BenchDir() / "in-place, second name.txt";
    // Names left by an earlier run go first: create_hard_link throws if its new name exists.
    fs::remove(path);
    fs::remove(other);
    if (!WriteReportFile(lines, path).ok) {
        state.SkipWithError("first save failed");
        return;
    }
    fs::create_hard_link(path, other);
    for (auto _ : state) {
        const WriteResult result = WriteReportFile(lines, path);
        if (!result.ok) {
            state.SkipWithError(result.message.c_str());
            break;
        }
    }
}
BENCHMARK(BM_SaveReportInPlace)->UseRealTime();

void BM_PlainWriteFsync(benchmark::State &state) {
    const auto bytes =
        EncodeReport(ComposeReport(DefaultSelection(), kWhen, RussianNames())).value();
    const std::string path = (BenchDir() / "plain.txt").string();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok =
            fd >= 0 &&
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
            ::fsync(fd) == 0;
        // The descriptor is closed even after a failed or short write, because close is tried
        // before ok is looked at; with no descriptor, close is not reached.
        if (fd < 0 || ::close(fd) != 0 || !ok) {
            state.SkipWithError("plain write failed");
            break;
        }
    }
}
BENCHMARK(BM_PlainWriteFsync)->UseRealTime();

} // namespace
} // namespace pocherkon

BENCHMARK_MAIN();

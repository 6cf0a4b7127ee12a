// Time per image of `pocherkon --measure`, on 2-megapixel samples (the goal:
// at most 150 ms each on one desktop core, so run it under `taskset -c N`:
// Qt spreads large image conversions over threads): the whole of a file's
// turn (decoding, grey, measuring, the JSON line) in the program's own
// code, its parts apart, and the program itself run on a batch of files,
// its start-up shared by the batch.
//
// The samples are drawn handwriting (tests/qt/DrawnSample.h), clean, and as
// a photo: uneven light, noise, JPEG.
#include "DrawnSample.h"
#include "SampleImage.h"
#include "measure/json.h"
#include "measure/measure.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace pocherkon {
namespace {

constexpr int kWidth = 1732; // 1732 x 1155: 2.0 megapixels
constexpr int kHeight = 1155;

test::DrawnSample TwoMegapixels() {
    test::DrawnSample s;
    s.width = kWidth;
    s.height = kHeight;
    s.lines = 9;
    s.xHeight = 26;
    s.stroke = 3.5;
    s.slantDeg = 72;
    s.baselineDeg = 1.5;
    return s;
}

// Light falling off across the page, and sensor noise.
QImage AsPhoto(const QImage &grey) {
    QImage photo = grey.copy();
    unsigned noise = 12345;
    for (int y = 0; y < photo.height(); ++y) {
        uchar *row = photo.scanLine(y);
        for (int x = 0; x < photo.width(); ++x) {
            const double light =
                1.0 - 0.35 * (double(x) / photo.width()) * (double(y) / photo.height());
            noise = noise * 1103515245u + 12345u;
            const int jitter = int((noise >> 16) % 25) - 12;
            row[x] = uchar(std::clamp(int(row[x] * light) + jitter, 0, 255));
        }
    }
    return photo;
}

struct Samples {
    std::string cleanPng, cleanJpeg, photoJpeg;
};

const Samples &Files() {
    static const Samples samples = [] {
        const QString dir = POCHERKON_BENCH_DIR;
        QDir().mkpath(dir);
        const QImage clean = test::DrawGrey(TwoMegapixels());
        const auto save = [&dir](const QString &name, const QByteArray &bytes) {
            QFile file(dir + "/" + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                std::abort();
            return QFile::encodeName(file.fileName()).toStdString();
        };
        return Samples{save("clean.png", test::Encode(clean, "png")),
                       save("clean.jpg", test::Encode(clean, "jpeg", 90)),
                       save("photo.jpg", test::Encode(AsPhoto(clean), "jpeg", 80))};
    }();
    return samples;
}

const std::string &FileOf(int which) {
    const Samples &s = Files();
    return which == 0 ? s.cleanPng : which == 1 ? s.cleanJpeg : s.photoJpeg;
}

void Label(benchmark::State &state) {
    static const char *const kNames[] = {"clean PNG", "clean JPEG", "photo JPEG"};
    state.SetLabel(kNames[state.range(0)]);
}

// A file's whole turn in --measure.
void BM_MeasureFile(benchmark::State &state) {
    const std::string &file = FileOf(int(state.range(0)));
    for (auto _ : state) {
        const SampleImage sample = ReadSample(file);
        const measure::Measurement m = measure::Measure(sample.View());
        std::string line = measure::JsonLine(
            {file, sample.failure, sample.width, sample.height, sample.pixelScale, &m});
        benchmark::DoNotOptimize(line.data());
    }
    Label(state);
}
BENCHMARK(BM_MeasureFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Its parts: decoding to the grey raster, and measuring it.
void BM_Decode(benchmark::State &state) {
    const std::string &file = FileOf(int(state.range(0)));
    for (auto _ : state) {
        SampleImage sample = ReadSample(file);
        benchmark::DoNotOptimize(sample.grey.data());
    }
    Label(state);
}
BENCHMARK(BM_Decode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_MeasureRaster(benchmark::State &state) {
    const SampleImage sample = ReadSample(FileOf(int(state.range(0))));
    for (auto _ : state) {
        measure::Measurement m = measure::Measure(sample.View());
        benchmark::DoNotOptimize(m.lines.data());
    }
    Label(state);
}
BENCHMARK(BM_MeasureRaster)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The program on a batch of the photo, with no display, its output thrown
// away: "ms_per_image" is the run's time over the batch, and
// "cpu_ms_per_image" its processor time (which a busy machine inflates
// less).
void BM_MeasureCommand(benchmark::State &state) {
    const int files = int(state.range(0));
    std::vector<std::string> arguments{POCHERKON_PROGRAM, "--measure"};
    for (int i = 0; i < files; ++i)
        arguments.push_back(FileOf(2));
    std::vector<char *> argv;
    for (std::string &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("QT_QPA_PLATFORM="))
            environment.push_back(entry);
    }
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double seconds = 0;
    double cpu = 0; // the program's own, user and system
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("could not start the program");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not measure every file");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (state.iterations() > 0) {
        const double images = double(state.iterations()) * double(files);
        state.counters["ms_per_image"] = 1000 * seconds / images;
        state.counters["cpu_ms_per_image"] = 1000 * cpu / images;
    }
}
BENCHMARK(BM_MeasureCommand)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace pocherkon

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // For Qt's image plugins, as in the program.
    const QCoreApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "MeasureCommand.h"

#include "SampleImage.h"
#include "command_line.h"
#include "measure/json.h"

#include <QCoreApplication>

#include <iostream>
#include <new>
#include <optional>

namespace pocherkon {

int MeasureFiles(int argc, char *argv[], std::span<const std::string> files) {
    // Only for Qt's image plugins; no GUI application, so no display.
    int arguments = argc;
    const QCoreApplication application(arguments, argv);
    bool allMeasured = true;
    for (const std::string &file : files) {
        SampleImage sample;
        std::optional<measure::Measurement> measurement;
        int turnedDeg = 0;
        try {
            sample = ReadSample(file);
            if (sample.failure == measure::FileFailure::None)
                measurement = measure::Measure(sample.View());
            // Lines that run up or down the picture: a scan fed in sideways,
            // or a photo whose camera did not say how it was held. Turned a
            // quarter they read, and the line says it was turned.
            if (measurement && measurement->failure == measure::Failure::Sideways) {
                sample.TurnClockwise();
                measurement = measure::Measure(sample.View());
                turnedDeg = 90;
            }
        } catch (const std::bad_alloc &) {
            // Too large for the memory there is: this file fails, the
            // others are still measured.
            measurement.reset();
            turnedDeg = 0;
            sample = SampleImage{};
            sample.failure = measure::FileFailure::NoMemory;
        }
        const measure::FileReport report{
            file,          sample.failure,    sample.width,
            sample.height, sample.pixelScale, measurement ? &*measurement : nullptr,
            turnedDeg};
        // A line at a time, so that a script reading along sees each file
        // as soon as it is done.
        std::cout << measure::JsonLine(report) << std::flush;
        std::cerr << measure::FailureLine(report);
        if (measure::Outcome(report) != measure::FileFailure::None)
            allMeasured = false;
    }
    return allMeasured && std::cout ? kMeasuredExitStatus : kNotMeasuredExitStatus;
}

} // namespace pocherkon

#pragma once

// Small robust statistics the measurement reads its figures with.

#include "measure.h"

#include <vector>

namespace pocherkon::measure::detail {

// The q-quantile (0 to 1), interpolated; 0 for none.
double Quantile(std::vector<double> values, double q);
double WeightedQuantile(const std::vector<double> &values, const std::vector<double> &weights,
                        double q);
// The mean with the lowest and highest `part` of the values left out.
double TrimmedMean(std::vector<double> values, double part);
// The mean of the values within the window of 2 * halfWidth that holds
// the most of them (the lower one on a tie).
double Densest(std::vector<double> values, double halfWidth);
// The same with weights: the weighted mean in the heaviest window.
double WeightedDensest(const std::vector<double> &values, const std::vector<double> &weights,
                       double halfWidth);
// A moving mean over 2 * radius + 1 values.
std::vector<double> BoxSmooth(const std::vector<double> &values, int radius);

// Least squares y = intercept + slope * x.
struct Fit {
    double slope = 0;
    double intercept = 0;
    double rms = 0; // of the residuals
    double At(double x) const { return intercept + slope * x; }
};
Fit FitLine(const std::vector<Point> &points);
// The residuals' RMS of a least-squares parabola.
double FitParabola(const std::vector<Point> &points);
// The median of the slopes between all pairs: a straight trend that a few
// strays do not bend.
double TheilSen(const std::vector<Point> &points);

} // namespace pocherkon::measure::detail

/*
 * Summarises lists of numbers and points: quantiles, trimmed means, densest windows, a moving
 * mean, and line or parabola fits. The functions share no state. Those that sort work on a copy of
 * the list or on an array of indices, so the caller's data keeps its order. Empty input gives 0,
 * an empty list or a zero fit instead of failing. FitParabola falls back on FitLine, and TheilSen
 * takes its median from Quantile.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pocherkon::measure::detail {

double Quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // The position runs from 0 to size - 1 and its fraction blends two neighbours: {1, 2, 3, 4} at
    // q 0.5 gives position 1.5, so 2 + 0.5 * 1 = 2.5.
    const double at = std::clamp(q, 0.0, 1.0) * double(values.size() - 1);
    const std::size_t i = std::size_t(at);
    if (i + 1 >= values.size()) {
        return values.back();
    }
    return values[i] + (at - double(i)) * (values[i + 1] - values[i]);
}

// Walks the values in ascending order until their summed weight reaches q of the total, and
// returns that value without interpolating. Values 1, 2, 3 with weights 1, 1, 4 have a goal of 3
// at q 0.5, reached at value 3. Needs one weight per value.
double WeightedQuantile(const std::vector<double> &values, const std::vector<double> &weights,
                        double q) {
    if (values.empty()) {
        return 0;
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    const double goal = std::clamp(q, 0.0, 1.0) * total;
    double seen = 0;
    for (std::size_t i : order) {
        seen += weights[i];
        if (seen >= goal) {
            return values[i];
        }
    }
    // Rounding can leave the running sum just short of the goal when q is 1.
    return values[order.back()];
}

double TrimmedMean(std::vector<double> values, double part) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Rounds down: 10 values with part 0.25 lose 2 at each end. The bounds below still keep one
    // value when the cuts meet, as with 4 values and part 0.5, so the divisor stays above zero.
    const std::size_t cut = std::size_t(double(values.size()) * part);
    const std::size_t from = std::min(cut, values.size() - 1);
    const std::size_t to = std::max(from + 1, values.size() - cut);
    return std::accumulate(values.begin() + std::ptrdiff_t(from),
                           values.begin() + std::ptrdiff_t(to), 0.0) /
           double(to - from);
}

double Densest(std::vector<double> values, double halfWidth) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double width = std::max(1.0, 2 * halfWidth);
    std::size_t bestFrom = 0;
    std::size_t bestTo = 1;
    std::size_t to = 0;
    // Both ends of the window only move forward over the sorted values, so the scan itself is
    // linear. For {1, 2, 10} and halfWidth 1, the window holding 1 and 2 wins and the mean is 1.5.
    for (std::size_t from = 0; from < values.size(); ++from) {
        to = std::max(to, from + 1);
        while (to < values.size() && values[to] - values[from] <= width) {
            ++to;
        }
        if (to - from >= bestTo - bestFrom) {
            bestFrom = from;
            bestTo = to;
        }
    }
    return std::accumulate(values.begin() + std::ptrdiff_t(bestFrom),
                           values.begin() + std::ptrdiff_t(bestTo), 0.0) /
           double(bestTo - bestFrom);
}

// Keeps the window's weight and its sum of weight times value up to date as it slides, instead of
// summing anew. Values 1, 2, 10 with weights 1, 1, 5 and halfWidth 1 give 10, since 5 outweighs 1
// + 1. Needs one weight per value and a halfWidth of at least 0.
double WeightedDensest(const std::vector<double> &values, const std::vector<double> &weights,
                       double halfWidth) {
    if (values.empty()) {
        return 0;
    }
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    double best = -1;
    // The lowest value is the answer if no window has a positive weight.
    double bestMean = values[order[0]];
    double weight = 0;
    double moment = 0;
    std::size_t to = 0;
    for (std::size_t from = 0; from < order.size(); ++from) {
        while (to < order.size() && values[order[to]] - values[order[from]] <= 2 * halfWidth) {
            weight += weights[order[to]];
            moment += weights[order[to]] * values[order[to]];
            ++to;
        }
        // The strict comparison keeps the lower window on a tie; the second test guards the
        // division.
        if (weight > best && weight > 0) {
            best = weight;
            bestMean = moment / weight;
        }
        weight -= weights[order[from]];
        moment -= weights[order[from]] * values[order[from]];
    }
    return bestMean;
}

std::vector<double> BoxSmooth(const std::vector<double> &values, int radius) {
    const int n = int(values.size());
    // prefix[i] sums the first i values, so a window's sum is one subtraction whatever the radius.
    std::vector<double> prefix(values.size() + 1, 0);
    for (int i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + values[i];
    }
    std::vector<double> out(values.size());
    for (int i = 0; i < n; ++i) {
        const int a = std::max(0, i - radius);
        const int b = std::min(n, i + radius + 1);
        // The divisor stays the full width at the ends, so places beyond the list count as zero:
        // {3, 3, 3} with radius 1 gives 2, 3, 2.
        out[i] = (prefix[b] - prefix[a]) / (2 * radius + 1);
    }
    return out;
}

Fit FitLine(const std::vector<Point> &points) {
    Fit fit;
    const double n = double(points.size());
    if (points.empty()) {
        return fit;
    }
    double mx = 0;
    double my = 0;
    for (const Point &p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= n;
    my /= n;
    double sxx = 0;
    double sxy = 0;
    for (const Point &p : points) {
        sxx += (p.x - mx) * (p.x - mx);
        sxy += (p.x - mx) * (p.y - my);
    }
    // Points that all share one x get slope 0, a level line at their mean y, and rms then measures
    // their spread around it.
    fit.slope = sxx > 0 ? sxy / sxx : 0;
    fit.intercept = my - fit.slope * mx;
    double squares = 0;
    for (const Point &p : points) {
        const double r = p.y - fit.At(p.x);
        squares += r * r;
    }
    fit.rms = std::sqrt(squares / n);
    return fit;
}

double FitParabola(const std::vector<Point> &points) {
    if (points.size() < 3) {
        return 0;
    }
    // Centred and scaled x keeps the normal equations well conditioned.
    double mx = 0;
    for (const Point &p : points) {
        mx += p.x;
    }
    mx /= double(points.size());
    // Starting at 1 avoids dividing by zero when all x are equal; the scaled x stays within -1 to
    // 1.
    double span = 1;
    for (const Point &p : points) {
        span = std::max(span, std::abs(p.x - mx));
    }
    // s[k] sums x^k and t[k] sums x^k * y. Points at x 0, 1, 2 scale to -1, 0, 1 and give s = 3,
    // 0, 2, 0, 2, with determinant 4.
    double s[5] = {0, 0, 0, 0, 0};
    double t[3] = {0, 0, 0};
    for (const Point &p : points) {
        const double x = (p.x - mx) / span;
        double xp = 1;
        for (int k = 0; k < 5; ++k) {
            s[k] += xp;
            if (k < 3) {
                t[k] += xp * p.y;
            }
            xp *= x;
        }
    }
    // Solve [[s0 s1 s2][s1 s2 s3][s2 s3 s4]] c = t by Cramer's rule.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                   double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    // Fewer than three distinct x make the determinant vanish, as no single parabola fits best;
    // the line's residual is used instead.
    if (std::abs(d) < 1e-12) {
        return FitLine(points).rms;
    }
    const double c0 = det3(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d;
    const double c1 = det3(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
    const double c2 = det3(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d;
    double squares = 0;
    for (const Point &p : points) {
        // The coefficients belong to the scaled x, so the residuals must use the same scaling.
        const double x = (p.x - mx) / span;
        const double r = p.y - (c0 + c1 * x + c2 * x * x);
        squares += r * r;
    }
    return std::sqrt(squares / double(points.size()));
}

double TheilSen(const std::vector<Point> &points) {
    std::vector<double> slopes;
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            // Pairs with equal x have no finite slope. If no pair is left, Quantile returns 0.
            if (points[j].x != points[i].x) {
                slopes.push_back((points[j].y - points[i].y) / (points[j].x - points[i].x));
            }
        }
    }
    // Points (0,0), (1,1), (2,2), (3,3), (4,14) give ten slopes, six of them 1, so the median
    // stays 1 despite the stray.
    return Quantile(slopes, 0.5);
}

} // namespace pocherkon::measure::detail

#include "raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace pocherkon::measure::detail {

Raster Downscale(const GreyImage &image, int factor) {
    Raster out;
    out.width = image.width / factor;
    out.height = image.height / factor;
    out.pixels.resize(std::size_t(out.width) * out.height);
    if (factor == 1) {
        std::copy_n(image.pixels.begin(), out.pixels.size(), out.pixels.begin());
        return out;
    }
    std::vector<std::uint32_t> sums(out.width);
    const std::uint32_t count = std::uint32_t(factor) * factor;
    for (int y = 0; y < out.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const std::uint8_t *row =
                image.pixels.data() + std::size_t(y * factor + dy) * image.width;
            for (int x = 0; x < out.width; ++x) {
                std::uint32_t s = 0;
                for (int dx = 0; dx < factor; ++dx) {
                    s += row[x * factor + dx];
                }
                sums[x] += s;
            }
        }
        for (int x = 0; x < out.width; ++x) {
            out.pixels[std::size_t(y) * out.width + x] =
                std::uint8_t((sums[x] + count / 2) / count);
        }
    }
    return out;
}

double NoiseSigma(const Raster &raster) {
    // Differences of horizontal neighbours on a sparse grid; their median
    // absolute value over sqrt(2) and 0.6745 estimates one pixel's noise.
    std::array<std::uint32_t, 256> histogram{};
    std::uint32_t total = 0;
    for (int y = 0; y < raster.height; y += 3) {
        for (int x = 0; x + 1 < raster.width; x += 3) {
            ++histogram[std::abs(int(raster.At(x, y)) - int(raster.At(x + 1, y)))];
            ++total;
        }
    }
    if (total == 0) {
        return 0;
    }
    // The median, interpolated within its level: differences come in whole
    // levels, and clean paper has most of them at 0.
    const double half = total / 2.0;
    double seen = 0;
    int level = 0;
    while (level < 255 && seen + histogram[level] < half) {
        seen += histogram[level];
        ++level;
    }
    const double median = level + (half - seen) / std::max<std::uint32_t>(1, histogram[level]);
    return median / (0.6745 * std::sqrt(2.0));
}

void Smooth(Raster &raster) {
    const int w = raster.width;
    const int h = raster.height;
    std::vector<std::uint16_t> across(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int l = std::max(0, x - 1);
            const int r = std::min(w - 1, x + 1);
            across[std::size_t(y) * w + x] =
                std::uint16_t(raster.At(l, y) + raster.At(x, y) + raster.At(r, y));
        }
    }
    for (int y = 0; y < h; ++y) {
        const int u = std::max(0, y - 1);
        const int d = std::min(h - 1, y + 1);
        for (int x = 0; x < w; ++x) {
            const int s = across[std::size_t(u) * w + x] + across[std::size_t(y) * w + x] +
                          across[std::size_t(d) * w + x];
            raster.pixels[std::size_t(y) * w + x] = std::uint8_t((s + 4) / 9);
        }
    }
}

Bits Threshold(const Raster &raster, int window, double k, double range, double minContrast) {
    const int w = raster.width;
    const int h = raster.height;
    const std::size_t stride = std::size_t(w) + 1;
    std::vector<std::uint32_t> sum(stride * (h + 1), 0);
    std::vector<std::uint64_t> squares(stride * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        std::uint32_t rowSum = 0;
        std::uint64_t rowSquares = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = raster.At(x, y);
            rowSum += v;
            rowSquares += v * v;
            sum[(y + 1) * stride + x + 1] = sum[y * stride + x + 1] + rowSum;
            squares[(y + 1) * stride + x + 1] = squares[y * stride + x + 1] + rowSquares;
        }
    }
    Bits bits{w, h, std::vector<std::uint8_t>(std::size_t(w) * h, 0)};
    const int half = window / 2;
    for (int y = 0; y < h; ++y) {
        const int y0 = std::max(0, y - half);
        const int y1 = std::min(h, y + half + 1);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x - half);
            const int x1 = std::min(w, x + half + 1);
            const double n = double(y1 - y0) * (x1 - x0);
            const double s = double(sum[y1 * stride + x1]) - sum[y0 * stride + x1] -
                             sum[y1 * stride + x0] + sum[y0 * stride + x0];
            const double q = double(squares[y1 * stride + x1]) - squares[y0 * stride + x1] -
                             squares[y1 * stride + x0] + squares[y0 * stride + x0];
            const double mean = s / n;
            const double deviation = std::sqrt(std::max(0.0, q / n - mean * mean));
            const double limit = mean * (1 + k * (deviation / range - 1));
            const double v = raster.At(x, y);
            bits.on[std::size_t(y) * w + x] = v < limit && mean - v >= minContrast;
        }
    }
    return bits;
}

PaperLevel::PaperLevel(const Raster &raster, int block) : block_(std::max(1, block)) {
    columns_ = (raster.width + block_ - 1) / block_;
    rows_ = (raster.height + block_ - 1) / block_;
    level_.assign(std::size_t(columns_) * rows_, 255.0f);
    std::array<std::uint32_t, 256> histogram{};
    for (int by = 0; by < rows_; ++by) {
        for (int bx = 0; bx < columns_; ++bx) {
            histogram.fill(0);
            std::uint32_t total = 0;
            for (int y = by * block_; y < std::min(raster.height, (by + 1) * block_); ++y) {
                for (int x = bx * block_; x < std::min(raster.width, (bx + 1) * block_); ++x) {
                    ++histogram[raster.At(x, y)];
                    ++total;
                }
            }
            // The 90th percentile: paper, above the ink and the shade.
            std::uint32_t seen = 0;
            int v = 255;
            while (v > 0 && (seen += histogram[v]) < total / 10) {
                --v;
            }
            level_[std::size_t(by) * columns_ + bx] = float(v);
        }
    }
}

double PaperLevel::At(int x, int y) const {
    const int bx = std::clamp(x / block_, 0, columns_ - 1);
    const int by = std::clamp(y / block_, 0, rows_ - 1);
    return level_[std::size_t(by) * columns_ + bx];
}

namespace {

int Find(std::vector<int> &parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

Components Label(const Bits &bits) {
    Components out;
    out.rowStart.assign(bits.height + 1, 0);
    for (int y = 0; y < bits.height; ++y) {
        out.rowStart[y] = int(out.runs.size());
        const std::uint8_t *row = bits.on.data() + std::size_t(y) * bits.width;
        int x = 0;
        while (x < bits.width) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < bits.width && row[x]) {
                ++x;
            }
            out.runs.push_back(Run{y, start, x - 1, -1});
        }
    }
    out.rowStart[bits.height] = int(out.runs.size());

    std::vector<int> parent(out.runs.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int y = 1; y < bits.height; ++y) {
        int above = out.rowStart[y - 1];
        const int aboveEnd = out.rowStart[y];
        for (int i = out.rowStart[y]; i < out.rowStart[y + 1]; ++i) {
            const Run &run = out.runs[i];
            while (above < aboveEnd && out.runs[above].x1 < run.x0 - 1) {
                ++above;
            }
            for (int j = above; j < aboveEnd && out.runs[j].x0 <= run.x1 + 1; ++j) {
                const int a = Find(parent, i);
                const int b = Find(parent, j);
                if (a != b) {
                    parent[std::max(a, b)] = std::min(a, b);
                }
            }
        }
    }
    std::vector<int> labelOf(out.runs.size(), -1);
    for (int i = 0; i < int(out.runs.size()); ++i) {
        const int root = Find(parent, i);
        if (labelOf[root] < 0) {
            labelOf[root] = int(out.parts.size());
            Run &first = out.runs[i];
            out.parts.push_back(Component{Box{first.x0, first.y, 0, 0}, 0, {}});
        }
        Run &run = out.runs[i];
        run.label = labelOf[root];
        Component &part = out.parts[run.label];
        const int right = std::max(part.box.x + part.box.width, run.x1 + 1);
        part.box.x = std::min(part.box.x, run.x0);
        part.box.width = right - part.box.x;
        part.box.height = run.y + 1 - part.box.y;
        part.area += run.x1 - run.x0 + 1;
        part.runs.push_back(i);
    }
    return out;
}

std::vector<float> InkDistance(const Bits &bits) {
    const int w = bits.width;
    const int h = bits.height;
    constexpr int kBig = 1 << 28;
    std::vector<int> d(std::size_t(w) * h);
    for (std::size_t i = 0; i < d.size(); ++i) {
        d[i] = bits.on[i] ? kBig : 0;
    }
    auto at = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return 0;
        }
        return d[std::size_t(y) * w + x];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int &v = d[std::size_t(y) * w + x];
            if (v == 0) {
                continue;
            }
            v = std::min({v, at(x - 1, y) + 3, at(x, y - 1) + 3, at(x - 1, y - 1) + 4,
                          at(x + 1, y - 1) + 4});
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            int &v = d[std::size_t(y) * w + x];
            if (v == 0) {
                continue;
            }
            v = std::min({v, at(x + 1, y) + 3, at(x, y + 1) + 3, at(x + 1, y + 1) + 4,
                          at(x - 1, y + 1) + 4});
        }
    }
    std::vector<float> out(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        out[i] = float(d[i]) / 3.0f;
    }
    return out;
}

} // namespace pocherkon::measure::detail

/*
 * Prepares a grey picture for measuring: it shrinks it by averaging, estimates its noise, smooths
 * it, splits ink from paper, and describes the ink as connected parts and as distances to the
 * paper. The functions share no state and pass everything through their arguments. Pictures and
 * masks are stored row by row, one byte a pixel. Smooth overwrites its raster, so an estimate of
 * the unsmoothed noise has to be taken before it. PaperLevel, Label and InkDistance work from a
 * mask such as Threshold returns.
 */
#include "raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace pocherkon::measure::detail {

// The factor must be at least 1. Columns and rows that do not fill a whole block are dropped: 1003
// pixels at factor 4 become 250, and the last three are not read.
Raster Downscale(const GreyImage &image, int factor) {
    Raster out;
    out.width = image.width / factor;
    out.height = image.height / factor;
    out.pixels.resize(std::size_t(out.width) * out.height);
    if (factor == 1) {
        std::copy_n(image.pixels.begin(), out.pixels.size(), out.pixels.begin());
        return out;
    }
    // One running sum for each output column lets the source be read row by row in memory order.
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
            // Half the count is added to round to the nearest level: four pixels summing to 10
            // give 12 / 4 = 3.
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
    // A picture one pixel wide has no neighbours to compare and is reported as free of noise.
    if (total == 0) {
        return 0;
    }
    // The median, interpolated within its level: differences come in whole
    // levels, and clean paper has most of them at 0.
    const double half = total / 2.0;
    double seen = 0;
    int level = 0;
    // With 100 differences, 80 of them at level 0, the half of 50 falls inside that level: the
    // median is 50 / 80 = 0.625 and the noise about 0.66.
    while (level < 255 && seen + histogram[level] < half) {
        seen += histogram[level];
        ++level;
    }
    const double median = level + (half - seen) / std::max<std::uint32_t>(1, histogram[level]);
    return median / (0.6745 * std::sqrt(2.0));
}

// A mean over 3 by 3 pixels, done as a pass across and a pass down. The sums across go to a buffer
// of their own, so writing the result into the raster cannot disturb the pixels still to come.
// Three pixels add up to at most 765, which is why the buffer is wider than a byte.
void Smooth(Raster &raster) {
    const int w = raster.width;
    const int h = raster.height;
    std::vector<std::uint16_t> across(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // At the border the edge pixel stands in for the neighbour it lacks, so the divisor
            // stays 9 everywhere.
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

// Ink has to be darker than a limit that follows the local contrast, and darker than the local
// mean by minContrast. The faint mask, filled only when asked for, needs just faintContrast; it
// contains all the ink as long as faintContrast is no larger than minContrast.
Bits Threshold(const Raster &raster, int window, double k, double range, double minContrast,
               double faintContrast, Bits *faint) {
    // The window's mean and deviation change slowly: they are read on a
    // grid of small cells, summed exactly over the cells the window covers,
    // and each pixel takes its cell's threshold.
    constexpr int kCell = 4;
    const int w = raster.width;
    const int h = raster.height;
    const int cw = (w + kCell - 1) / kCell;
    const int ch = (h + kCell - 1) / kCell;
    std::vector<double> cellSum(std::size_t(cw) * ch, 0);
    std::vector<double> cellSquares(std::size_t(cw) * ch, 0);
    std::vector<int> cellCount(std::size_t(cw) * ch, 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = raster.pixels.data() + std::size_t(y) * w;
        const std::size_t base = std::size_t(y / kCell) * cw;
        for (int cx = 0; cx < cw; ++cx) {
            std::uint32_t s = 0;
            std::uint32_t q = 0;
            const int x1 = std::min(w, (cx + 1) * kCell);
            for (int x = cx * kCell; x < x1; ++x) {
                const std::uint32_t v = row[x];
                s += v;
                q += v * v;
            }
            cellSum[base + cx] += s;
            cellSquares[base + cx] += q;
            // Cells at the right and bottom edges may hold fewer than 16 pixels, so the true
            // number is kept for the mean.
            cellCount[base + cx] += x1 - cx * kCell;
        }
    }
    const std::size_t stride = std::size_t(cw) + 1;
    // Each table holds the total of all cells above and to the left. The extra row and column of
    // zeros let a box touching the edge be read without special cases.
    std::vector<double> sum(stride * (ch + 1), 0);
    std::vector<double> squares(stride * (ch + 1), 0);
    std::vector<double> count(stride * (ch + 1), 0);
    for (int y = 0; y < ch; ++y) {
        double rs = 0;
        double rq = 0;
        double rc = 0;
        for (int x = 0; x < cw; ++x) {
            rs += cellSum[std::size_t(y) * cw + x];
            rq += cellSquares[std::size_t(y) * cw + x];
            rc += cellCount[std::size_t(y) * cw + x];
            sum[(y + 1) * stride + x + 1] = sum[y * stride + x + 1] + rs;
            squares[(y + 1) * stride + x + 1] = squares[y * stride + x + 1] + rq;
            count[(y + 1) * stride + x + 1] = count[y * stride + x + 1] + rc;
        }
    }
    // In cells to either side: a window of 40 gives 5, so the box spans 11 cells or 44 pixels. It
    // is at least 1, so even a tiny window sees the neighbouring cells.
    const int half = std::max(1, window / kCell / 2);
    std::vector<float> limit(std::size_t(cw) * ch);
    std::vector<float> faintLimit(std::size_t(cw) * ch);
    for (int y = 0; y < ch; ++y) {
        // Near the edge the box is cut to the picture. It still holds its own cell, so the count
        // divided by below is not zero.
        const int y0 = std::max(0, y - half);
        const int y1 = std::min(ch, y + half + 1);
        for (int x = 0; x < cw; ++x) {
            const int x0 = std::max(0, x - half);
            const int x1 = std::min(cw, x + half + 1);
            auto box = [&](const std::vector<double> &t) {
                return t[y1 * stride + x1] - t[y0 * stride + x1] - t[y1 * stride + x0] +
                       t[y0 * stride + x0];
            };
            const double n = box(count);
            const double mean = box(sum) / n;
            // On flat paper rounding can take the variance just below zero, and its root would not
            // be a number.
            const double deviation = std::sqrt(std::max(0.0, box(squares) / n - mean * mean));
            const std::size_t i = std::size_t(y) * cw + x;
            // With a mean of 200, k of 0.2 and range of 128, flat paper gets a limit of 160 and a
            // deviation of 64 raises it to 180. A minContrast of 25 then holds it at 175, so that
            // weak texture does not become ink.
            limit[i] =
                float(std::min(mean * (1 + k * (deviation / range - 1)), mean - minContrast));
            faintLimit[i] = float(mean - faintContrast);
        }
    }
    Bits bits{w, h, std::vector<std::uint8_t>(std::size_t(w) * h, 0)};
    // Copied while still all zero, to give the faint mask its size.
    if (faint != nullptr) {
        *faint = bits;
    }
    // Each cell row's limits spread out per pixel, as whole grey levels: a
    // pixel is below the limit where it is below its ceiling.
    std::vector<std::uint8_t> rowLimit(w);
    std::vector<std::uint8_t> rowFaint(w);
    auto spread = [&](const std::vector<float> &cells, int cy, std::vector<std::uint8_t> &out) {
        for (int x = 0; x < w; ++x) {
            // A limit of 170.3 becomes 171, and a whole grey level is below one exactly when it is
            // below the other. The clamp at 255 means pure white is not marked.
            out[x] = std::uint8_t(
                std::clamp(std::ceil(cells[std::size_t(cy) * cw + x / kCell]), 0.0f, 255.0f));
        }
    };
    for (int y = 0; y < h; ++y) {
        // The limits are the same for all pixel rows of a cell, so they are spread out once every
        // four rows.
        if (y % kCell == 0) {
            spread(limit, y / kCell, rowLimit);
            spread(faintLimit, y / kCell, rowFaint);
        }
        const std::uint8_t *row = raster.pixels.data() + std::size_t(y) * w;
        std::uint8_t *out = bits.on.data() + std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            out[x] = row[x] < rowLimit[x];
        }
        if (faint != nullptr) {
            std::uint8_t *f = faint->on.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                f[x] = row[x] < rowFaint[x];
            }
        }
    }
    return bits;
}

// Takes the median of the pixels that are not ink in each block, so writing does not pull the
// paper's level down.
PaperLevel::PaperLevel(const Raster &raster, const Bits &ink, int block)
    : block_(std::max(1, block)) {
    columns_ = (raster.width + block_ - 1) / block_;
    rows_ = (raster.height + block_ - 1) / block_;
    // A block covered wholly by ink has no paper to read and keeps this white.
    level_.assign(std::size_t(columns_) * rows_, 255.0f);
    std::array<std::uint32_t, 256> histogram{};
    for (int by = 0; by < rows_; ++by) {
        for (int bx = 0; bx < columns_; ++bx) {
            histogram.fill(0);
            std::uint32_t total = 0;
            for (int y = by * block_; y < std::min(raster.height, (by + 1) * block_); ++y) {
                for (int x = bx * block_; x < std::min(raster.width, (bx + 1) * block_); ++x) {
                    if (!ink.At(x, y)) {
                        ++histogram[raster.At(x, y)];
                        ++total;
                    }
                }
            }
            if (total == 0) {
                continue;
            }
            std::uint32_t seen = 0;
            int v = 0;
            // The running total grows inside the condition itself. The loop stops at the lower
            // median: with five pixels at the third, with four at the second.
            while (v < 255 && (seen += histogram[v]) < (total + 1) / 2) {
                ++v;
            }
            level_[std::size_t(by) * columns_ + bx] = float(v);
        }
    }
}

// Coordinates outside the picture take the level of the nearest block. The raster must have had at
// least one pixel, or there is no block to clamp to.
double PaperLevel::At(int x, int y) const {
    const int bx = std::clamp(x / block_, 0, columns_ - 1);
    const int by = std::clamp(y / block_, 0, rows_ - 1);
    return level_[std::size_t(by) * columns_ + bx];
}

namespace {

// Follows the parents to the root and shortens the path on the way. It ends because Label links
// only larger indices to smaller ones.
int Find(std::vector<int> &parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

// Groups ink that touches along a side or at a corner. Each row is cut into runs, touching runs of
// neighbouring rows are joined, and parts are numbered in the order in which their first run
// appears from the top.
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
    // This closing entry lets the runs of row y be read as rowStart[y] up to rowStart[y + 1] for
    // the last row too.
    out.rowStart[bits.height] = int(out.runs.size());

    std::vector<int> parent(out.runs.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int y = 1; y < bits.height; ++y) {
        int above = out.rowStart[y - 1];
        const int aboveEnd = out.rowStart[y];
        for (int i = out.rowStart[y]; i < out.rowStart[y + 1]; ++i) {
            const Run &run = out.runs[i];
            // A run above that ends too far left for this run is too far left for the later ones
            // as well, so this cursor only moves forward. For a run starting at 10, one ending at
            // 9 touches at the corner and one ending at 8 does not.
            while (above < aboveEnd && out.runs[above].x1 < run.x0 - 1) {
                ++above;
            }
            // A second cursor is used because one long run above may touch several runs in this
            // row.
            for (int j = above; j < aboveEnd && out.runs[j].x0 <= run.x1 + 1; ++j) {
                const int a = Find(parent, i);
                const int b = Find(parent, j);
                if (a != b) {
                    // The smaller index becomes the root, so the root of a part is its first run
                    // in raster order.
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
            // Width and height start at 0 and are filled in just below. The top is final already,
            // since later runs of the part lie in the same row or lower.
            out.parts.push_back(Component{Box{first.x0, first.y, 0, 0}, 0, {}});
        }
        Run &run = out.runs[i];
        run.label = labelOf[root];
        Component &part = out.parts[run.label];
        // The right edge is worked out first, because the old width counts from the old left edge,
        // which the next line may move.
        const int right = std::max(part.box.x + part.box.width, run.x1 + 1);
        part.box.x = std::min(part.box.x, run.x0);
        part.box.width = right - part.box.x;
        part.box.height = run.y + 1 - part.box.y;
        part.area += run.x1 - run.x0 + 1;
        part.runs.push_back(i);
    }
    return out;
}

// Steps to a side cost 3 and diagonal ones 4, so the result is about three times the distance in
// pixels. Across a long stroke five pixels wide the values are 3, 6, 9, 6, 3. Ink at the picture's
// border counts as next to paper.
std::vector<std::uint16_t> InkDistance(const Bits &bits) {
    // On a frame one pixel wider all round, of paper: no edge tests.
    const int w = bits.width;
    const int h = bits.height;
    const int pw = w + 2;
    // Marks ink not reached yet. Candidates are added up as int, so a step added to this value
    // does not wrap round before it is compared.
    constexpr std::uint16_t kBig = 60000;
    std::vector<std::uint16_t> d(std::size_t(pw) * (h + 2), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            d[std::size_t(y + 1) * pw + x + 1] = bits.on[std::size_t(y) * w + x] ? kBig : 0;
        }
    }
    auto relax = [](std::uint16_t &v, int candidate) {
        if (candidate < v) {
            v = std::uint16_t(candidate);
        }
    };
    // This pass brings distances from the paper above and to the left; the one after it improves
    // them from below and the right. Both go in the order in which the neighbours they read are
    // already settled for that pass.
    for (int y = 1; y <= h; ++y) {
        std::uint16_t *row = d.data() + std::size_t(y) * pw;
        const std::uint16_t *up = row - pw;
        for (int x = 1; x <= w; ++x) {
            if (row[x] == 0) {
                continue;
            }
            relax(row[x], row[x - 1] + 3);
            relax(row[x], up[x] + 3);
            relax(row[x], up[x - 1] + 4);
            relax(row[x], up[x + 1] + 4);
        }
    }
    for (int y = h; y >= 1; --y) {
        std::uint16_t *row = d.data() + std::size_t(y) * pw;
        const std::uint16_t *down = row + pw;
        for (int x = w; x >= 1; --x) {
            if (row[x] == 0) {
                continue;
            }
            relax(row[x], row[x + 1] + 3);
            relax(row[x], down[x] + 3);
            relax(row[x], down[x + 1] + 4);
            relax(row[x], down[x - 1] + 4);
        }
    }
    std::vector<std::uint16_t> out(std::size_t(w) * h);
    // The frame is taken off again, so the result lines up with the mask pixel for pixel.
    for (int y = 0; y < h; ++y) {
        std::copy_n(d.begin() + std::ptrdiff_t(std::size_t(y + 1) * pw + 1), w,
                    out.begin() + std::ptrdiff_t(std::size_t(y) * w));
    }
    return out;
}

} // namespace pocherkon::measure::detail

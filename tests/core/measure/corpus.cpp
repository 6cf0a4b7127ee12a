/*
 * Draws synthetic pages of handwriting, and pictures that are no handwriting, with known
 * properties to measure against. Generate lays out words from glyph paths, passes their points
 * through slant, line shape, direction and camera tilt, and strokes them onto coverage canvases.
 * These are blended into grey levels, which Photograph then shades, blurs, roughens and
 * compresses. One random stream serves a whole picture, so a seed and its parameters repeat it,
 * while an added or moved draw changes what follows. Cases combines parameter sets with each kind
 * of damage.
 */
#include "corpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace pocherkon::measure::corpus {

namespace {

constexpr double kPi = std::numbers::pi;
// Grey levels run from 0 for black to 255 for white; Generate blends rules, margin and ink over
// the paper in that order.
constexpr double kPaperGrey = 235;
constexpr double kInkGrey = 35;
constexpr double kRuleGrey = 165;
constexpr double kMarginGrey = 140;

// Used for both letter frames, where y points up, and pictures, where y points down; the place
// function in Generate turns one into the other.
struct P {
    double x = 0;
    double y = 0;
};

// A letter's pen path in its own frame: x to the right and y up in
// x-heights (capitals: y in capital heights), the baseline at y = 0.
struct Cmd {
    char op; // 'M' move, 'L' line, 'Q' quadratic curve (control, end)
    P a;
    P b;
};

// The width is the pen's advance in x-heights before the gap is added. A path must begin with a
// move, and a single move per glyph is assumed where letters are joined.
struct Glyph {
    double width;
    std::vector<Cmd> path;
    bool capital = false;
};

// Moves and lines use the first point alone; a curve has its control point first and its end
// second.
Cmd M(double x, double y) { return {'M', {x, y}, {}}; }
Cmd L(double x, double y) { return {'L', {x, y}, {}}; }
Cmd Q(double cx, double cy, double x, double y) { return {'Q', {cx, cy}, {x, y}}; }

// Built once and left unchanged, because Generate keeps pointers to the elements while it lays out
// a word.
const std::vector<Glyph> &Lowercase() {
    static const std::vector<Glyph> glyphs = {
        // и
        {0.7, {M(0.08, 1), L(0.08, 0), Q(0.5, 0, 0.5, 1), L(0.5, 0), Q(0.6, 0, 0.7, 0.25)}},
        // ш
        {1.0,
         {M(0.08, 1), L(0.08, 0), Q(0.45, 0, 0.45, 1), L(0.45, 0), Q(0.82, 0, 0.82, 1), L(0.82, 0),
          Q(0.9, 0, 1.0, 0.25)}},
        // о
        {0.72,
         {M(0.35, 1), Q(0.05, 1, 0.05, 0.5), Q(0.05, 0, 0.35, 0), Q(0.65, 0, 0.65, 0.5),
          Q(0.65, 1, 0.35, 1), Q(0.55, 1.0, 0.72, 0.85)}},
        // а
        {0.75,
         {M(0.52, 0.8), Q(0.45, 1, 0.3, 1), Q(0.05, 1, 0.05, 0.5), Q(0.05, 0, 0.3, 0),
          Q(0.5, 0, 0.52, 0.5), L(0.55, 1), L(0.55, 0), Q(0.65, 0, 0.75, 0.25)}},
        // е
        {0.6,
         {M(0.08, 0.45), Q(0.55, 0.5, 0.5, 0.8), Q(0.45, 1.02, 0.28, 1), Q(0.05, 0.95, 0.05, 0.5),
          Q(0.05, 0, 0.32, 0), Q(0.5, 0, 0.6, 0.25)}},
        // с
        {0.55,
         {M(0.5, 0.85), Q(0.4, 1.02, 0.25, 1), Q(0.04, 0.95, 0.04, 0.5), Q(0.04, 0, 0.3, 0),
          Q(0.45, 0, 0.55, 0.25)}},
        // л
        {0.7,
         {M(0.02, 0.05), Q(0.25, 0.05, 0.3, 1), Q(0.45, 1.1, 0.5, 1), L(0.5, 0),
          Q(0.6, 0, 0.7, 0.25)}},
        // б, with its ascender
        {0.72,
         {M(0.62, 1.9), Q(0.2, 1.95, 0.17, 1.3), L(0.15, 0.45), Q(0.15, 0.95, 0.42, 0.95),
          Q(0.66, 0.95, 0.66, 0.45), Q(0.66, 0, 0.4, 0), Q(0.15, 0, 0.15, 0.35)}},
        // у, with its descender
        {0.75,
         {M(0.08, 1), L(0.08, 0.25), Q(0.08, 0, 0.28, 0), Q(0.52, 0, 0.52, 1), L(0.52, -0.75),
          Q(0.5, -1.0, 0.3, -0.95), Q(0.1, -0.85, 0.35, -0.4), Q(0.55, -0.1, 0.75, 0.25)}},
        // т, as handwritten (like a short ш)
        {0.95,
         {M(0.05, 0.75), Q(0.08, 1, 0.2, 1), L(0.2, 0), Q(0.2, 1.05, 0.5, 1), L(0.5, 0),
          Q(0.5, 1.05, 0.8, 1), L(0.8, 0), Q(0.85, 0, 0.95, 0.25)}},
    };
    return glyphs;
}

// The capital flag makes Generate scale y by the capital height; x still scales with the x-height.
const std::vector<Glyph> &Capitals() {
    static const std::vector<Glyph> glyphs = {
        // П
        {1.2, {M(0.15, 0), L(0.15, 1), L(0.95, 1), L(0.95, 0), Q(1.05, 0, 1.2, 0.12)}, true},
        // Ш
        {1.3,
         {M(0.1, 1), L(0.1, 0), Q(0.6, 0, 0.6, 1), L(0.6, 0), Q(1.1, 0, 1.1, 1), L(1.1, 0),
          Q(1.2, 0, 1.3, 0.12)},
         true},
    };
    return glyphs;
}

// Thick antialiased strokes, as coverage from 0 to 1.
class Canvas {
public:
    // The cast comes before the multiplication so that the product is computed as a size and not
    // as an int.
    Canvas(int width, int height)
        : width_(width), height_(height), cover_(std::size_t(width) * height, 0.0f) {}

    // Gives each pixel near the segment a coverage from the distance of its centre to the segment.
    // At thickness 3 the radius is 1.5: a centre 1 pixel away is fully covered, one 1.8 away gets
    // 0.2, and one 2 away gets nothing.
    void Segment(P a, P b, double thickness) {
        const double r = thickness / 2;
        // The box holds every pixel the stroke can reach and is clipped to the canvas, so a
        // segment wholly outside gives an empty loop and needs no special case.
        const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - r - 1)));
        const int x1 = std::min(width_ - 1, int(std::ceil(std::max(a.x, b.x) + r + 1)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - r - 1)));
        const int y1 = std::min(height_ - 1, int(std::ceil(std::max(a.y, b.y) + r + 1)));
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - a.x;
                const double py = y + 0.5 - a.y;
                // The nearest point is held between the two ends, which rounds them off. A segment
                // of zero length would divide by zero, so it is treated as a point and drawn as a
                // dot.
                const double t =
                    length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0;
                const double ex = px - t * dx;
                const double ey = py - t * dy;
                const double d = std::sqrt(ex * ex + ey * ey);
                const double c = std::clamp(r + 0.5 - d, 0.0, 1.0);
                float &v = cover_[std::size_t(y) * width_ + x];
                // The maximum is kept, not the sum; otherwise the shared ends of neighbouring
                // segments and crossing strokes would come out darker than a single stroke's edge.
                v = std::max(v, float(c));
            }
        }
    }

    // Fewer than two points draw nothing.
    void Polyline(const std::vector<P> &points, double thickness) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            Segment(points[i - 1], points[i], thickness);
        }
    }

    // The index is row by row, y * width + x, the same order as the grey levels and the finished
    // pixels.
    float At(std::size_t i) const { return cover_[i]; }

private:
    int width_;
    int height_;
    std::vector<float> cover_;
};

// The page's geometry: millimetre page coordinates to image pixels, with the
// camera's tilt about the picture's centre.
struct Camera {
    double pxPerMm;
    double tilt; // radians, counterclockwise
    double cx;
    double cy;
    P operator()(P page) const {
        // page: x right, y down, in pixels before the tilt.
        const double x = page.x - cx;
        const double y = page.y - cy;
        // With a tilt of 90 degrees the cosine is 0 and the sine 1, so a point 10 pixels right of
        // the centre lands 10 pixels above it. The centre itself stays put.
        const double c = std::cos(tilt);
        const double s = std::sin(tilt);
        // Counterclockwise as seen, with y downwards.
        return P{cx + x * c + y * s, cy - x * s + y * c};
    }
};

// Turns a path into polylines appended to the output, starting a new one at each move. Lines and
// curves extend the last polyline, so a path without a leading move would reach into an empty
// vector.
void Flatten(const std::vector<Cmd> &path, const std::function<P(P)> &place,
             std::vector<std::vector<P>> &out) {
    // The current point is kept in the letter's frame, because curves are evaluated there and
    // placed afterwards.
    P at{};
    for (const Cmd &c : path) {
        if (c.op == 'M') {
            out.push_back({place(c.a)});
            at = c.a;
        } else if (c.op == 'L') {
            out.back().push_back(place(c.a));
            at = c.a;
        } else {
            // Starts at 1 because the curve's start is already the polyline's last point;
            // repeating it would add a segment of zero length.
            for (int i = 1; i <= 8; ++i) {
                const double t = i / 8.0;
                const double u = 1 - t;
                // Halfway along, at t = 0.5, the start, control and end points weigh 0.25, 0.5 and
                // 0.25.
                const P q{u * u * at.x + 2 * u * t * c.a.x + t * t * c.b.x,
                          u * u * at.y + 2 * u * t * c.a.y + t * t * c.b.y};
                out.back().push_back(place(q));
            }
            at = c.b;
        }
    }
}

std::array<int, 64> JpegTable(int quality) {
    static constexpr std::array<int, 64> kLuminance = {
        16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
        14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
        18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
        49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // The lower bound of 1 also keeps the division below from dividing by zero.
    const int q = std::clamp(quality, 1, 100);
    // Scales the table in the manner of libjpeg. Quality 50 gives 100 and leaves it as it is;
    // quality 35 gives 5000 / 35 = 142, which turns the first entry from 16 into (16 * 142 + 50) /
    // 100 = 23.
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    std::array<int, 64> table{};
    for (int i = 0; i < 64; ++i) {
        // At quality 100 the scale is 0, and the lower bound of 1 keeps Jpeg from dividing by
        // zero.
        table[i] = std::clamp((kLuminance[i] * scale + 50) / 100, 1, 255);
    }
    return table;
}

// The lossy part of baseline JPEG for one grey channel: 8x8 DCT, quantised
// and back.
void Jpeg(std::vector<double> &v, int width, int height, int quality) {
    const std::array<int, 64> table = JpegTable(quality);
    double basis[8][8];
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n < 8; ++n) {
            // These factors make the rows orthonormal, so the inverse transform is the transpose
            // and the same table serves both directions.
            basis[k][n] = (k == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * n + 1) * k * kPi / 16);
        }
    }
    for (int by = 0; by < height; by += 8) {
        for (int bx = 0; bx < width; bx += 8) {
            double block[8][8];
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // Blocks that stick out past the picture repeat its last column or row. The
                    // clamped position still lies in the present block, so writing back in place
                    // does not disturb the input of another block.
                    const int sx = std::min(width - 1, bx + x);
                    const int sy = std::min(height - 1, by + y);
                    // Shifts the levels to lie around zero, as JPEG does before the transform; 128
                    // is added back at the end.
                    block[y][x] = v[std::size_t(sy) * width + sx] - 128;
                }
            }
            // Separable: rows, then columns, each way.
            double half[8][8];
            double coef[8][8];
            for (int y = 0; y < 8; ++y) {
                for (int u = 0; u < 8; ++u) {
                    double s = 0;
                    for (int x = 0; x < 8; ++x) {
                        s += basis[u][x] * block[y][x];
                    }
                    // After this pass, half is indexed by pixel row and horizontal frequency; the
                    // next pass replaces the row with a vertical frequency.
                    half[y][u] = s;
                }
            }
            for (int r = 0; r < 8; ++r) {
                for (int u = 0; u < 8; ++u) {
                    double s = 0;
                    for (int y = 0; y < 8; ++y) {
                        s += basis[r][y] * half[y][u];
                    }
                    const double q = table[r * 8 + u];
                    // The loss happens here. With a step of 23, a coefficient of 40 becomes 2 * 23
                    // = 46 and one of 10 becomes 0.
                    coef[r][u] = std::round(s / q) * q;
                }
            }
            for (int r = 0; r < 8; ++r) {
                for (int x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int u = 0; u < 8; ++u) {
                        s += basis[u][x] * coef[r][u];
                    }
                    // The buffer can be reused because all coefficients are already computed. It
                    // now holds vertical frequency by pixel column.
                    half[r][x] = s;
                }
            }
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int r = 0; r < 8; ++r) {
                        s += basis[r][y] * half[r][x];
                    }
                    const int sx = bx + x;
                    const int sy = by + y;
                    // The repeated pixels outside the picture are dropped.
                    if (sx < width && sy < height) {
                        v[std::size_t(sy) * width + sx] =
                            std::clamp(std::round(s + 128), 0.0, 255.0);
                    }
                }
            }
        }
    }
}

// A Gaussian blur done as two one-dimensional passes, which costs two kernel widths per pixel and
// not their square. Sigma must be above zero, as it is a divisor; Photograph checks that before
// calling.
void Blur(std::vector<double> &v, int width, int height, double sigma) {
    // Three sigmas on each side hold nearly all of the weight: a sigma of 1.3 gives a radius of 4
    // and 9 weights.
    const int radius = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * radius + 1);
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
        total += kernel[i + radius];
    }
    // Weights that sum to 1 leave an even area's grey level unchanged.
    for (double &k : kernel) {
        k /= total;
    }
    std::vector<double> tmp(v.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                // Beyond the edge the nearest pixel is repeated, so the borders do not darken.
                s += kernel[i + radius] *
                     v[std::size_t(y) * width + std::clamp(x + i, 0, width - 1)];
            }
            // A second buffer is needed, since writing in place would feed blurred pixels into
            // their neighbours' sums.
            tmp[std::size_t(y) * width + x] = s;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double s = 0;
            for (int i = -radius; i <= radius; ++i) {
                s += kernel[i + radius] *
                     tmp[std::size_t(std::clamp(y + i, 0, height - 1)) * width + x];
            }
            v[std::size_t(y) * width + x] = s;
        }
    }
}

// The photo's damage to a clean page (grey levels as doubles).
std::vector<std::uint8_t> Photograph(std::vector<double> v, int width, int height,
                                     const Damage &damage, Random &random) {
    // The order follows a picture's making: light falls on the page, the lens blurs it, the sensor
    // adds grain, and compression comes last. Noise before the blur would be smoothed away. The
    // tilt is not applied here, as Generate has already drawn with it.
    if (damage.light > 0) {
        // Brighter in one corner, shaded towards the other, with a vignette.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double fx = double(x) / width;
                const double fy = double(y) / height;
                const double r2 = (fx - 0.5) * (fx - 0.5) + (fy - 0.5) * (fy - 0.5);
                // At the top left corner the slope adds nothing and the vignette 0.7 * 0.5, so
                // light = 0.5 gives a shade of 0.175 and dims paper of 235 to about 194. Towards
                // the opposite corner the shade approaches 0.5.
                const double shade = damage.light * (0.65 * (0.6 * fx + 0.4 * fy) + 0.7 * r2);
                // The floor keeps strong shading from turning pixels black or negative.
                v[std::size_t(y) * width + x] *= std::max(0.05, 1 - shade);
            }
        }
    }
    if (damage.blurPx > 0) {
        Blur(v, width, height, damage.blurPx);
    }
    if (damage.noise > 0) {
        for (double &p : v) {
            p += damage.noise * random.Normal();
        }
    }
    // Noise can leave the grey range, and Jpeg is to start from whole levels such as a camera
    // would store.
    for (double &p : v) {
        p = std::clamp(std::round(p), 0.0, 255.0);
    }
    if (damage.jpegQuality > 0) {
        Jpeg(v, width, height, damage.jpegQuality);
    }
    std::vector<std::uint8_t> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        // The values are whole by now, with or without compression, so the cast loses no fraction.
        out[i] = std::uint8_t(std::clamp(v[i], 0.0, 255.0));
    }
    return out;
}

} // namespace

// Multiplying by an odd constant and mixing by exclusive or are both reversible in 64 bits, so
// different seeds start from different states.
Random::Random(std::uint32_t seed)
    : state_(0x9E3779B97F4A7C15ull ^ (std::uint64_t(seed) * 0xD1B54A32D192ED03ull)) {}

double Random::Uniform() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fill a double's precision, and dividing by 2 to the 53rd gives values from 0
    // up to but not including 1.
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

// Box-Muller: two uniform values make one normal one with mean 0 and deviation 1. The floor avoids
// the logarithm of zero and limits the result to about 7.4 either way.
double Random::Normal() {
    const double u = std::max(1e-12, Uniform());
    const double v = Uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
}

Sample Generate(const Spec &spec) {
    // Layout and noise share this stream, so changing the number of draws in the layout also
    // changes the noise.
    Random random(spec.seed);
    Sample sample;
    sample.width = spec.width;
    sample.height = spec.height;
    // From here on lengths are in pixels; the millimetres of the parameters are multiplied by
    // this.
    const double mm = spec.pxPerMm;
    const double xh = spec.xHeightMm * mm;
    const double pen = spec.strokeMm * mm;
    const Camera camera{mm, spec.damage.tiltDeg * kPi / 180, spec.width / 2.0, spec.height / 2.0};

    // Separate canvases let each layer be blended with its own grey level and keep overlaps within
    // a layer from adding up.
    Canvas ink(spec.width, spec.height);
    Canvas rules(spec.width, spec.height);
    Canvas margin(spec.width, spec.height);

    // The paper, drawn well past the picture's edges so that the tilt
    // leaves no corner bare.
    const double pitch = spec.paper == Paper::Squared ? 5 * mm
                         : spec.paper == Paper::Ruled ? 8 * mm
                                                      : spec.lineSpacingMm * mm;
    // The longer side is added beyond the edges, so lines still cross the whole picture once they
    // are turned about its centre.
    const double reach = std::max(spec.width, spec.height);
    if (spec.paper != Paper::Plain) {
        const double rule = 0.15 * mm;
        for (double y = std::fmod(spec.height / 2.0, pitch) - reach; y < spec.height + reach;
             y += pitch) {
            rules.Segment(camera(P{-reach, y}), camera(P{spec.width + reach, y}), rule);
        }
        if (spec.paper == Paper::Squared) {
            for (double x = std::fmod(spec.width / 2.0, pitch) - reach; x < spec.width + reach;
                 x += pitch) {
                rules.Segment(camera(P{x, -reach}), camera(P{x, spec.height + reach}), rule);
            }
        }
    }
    // With a margin the text starts 8 mm to the right of the line drawn at 20 mm.
    const double left = spec.margin ? 28 * mm : 14 * mm;
    if (spec.margin) {
        margin.Segment(camera(P{20 * mm, -reach}), camera(P{20 * mm, spec.height + reach}),
                       0.3 * mm);
    }

    // Baselines on the paper's rules where it has them: every rule of
    // ruled paper, every other one of squared paper.
    const double spacing = spec.paper == Paper::Squared ? 2 * pitch
                           : spec.paper == Paper::Ruled ? pitch
                                                        : spec.lineSpacingMm * mm;
    double firstBaseline = 18 * mm;
    if (spec.paper != Paper::Plain) {
        const double origin = std::fmod(spec.height / 2.0, pitch);
        firstBaseline = origin + std::ceil((firstBaseline - origin) / pitch) * pitch;
    }
    const double direction = spec.directionDeg * kPi / 180;
    const double lineLength = spec.width - left - 10 * mm;

    // The expected values are computed from the parameters, not measured from the drawing. The
    // counts of letters, lines and joins are filled in while the text is laid out.
    Truth &truth = sample.truth;
    truth.slantDeg = spec.slantDeg;
    // Variation between letters does not count as a mixed slant; a spread between words does.
    truth.mixedSlant = spec.wordSlantSpreadDeg > 0;
    truth.shape = spec.shape;
    truth.strokePx = pen;
    // As a ruler on the paper reads them: outer edge to outer edge of the ink.
    truth.xHeightPx = xh + pen;
    // The path runs along the middle of the stroke, so half a pen width is added above and half
    // below: 7 mm at 10 pixels per mm with a pen of 5 pixels reads as 75.
    truth.capitalPx = spec.capitalMm * mm + pen;
    truth.mmPerPx = 1 / mm;
    truth.paper = spec.paper;
    // Without rules on the paper the picture's rows are the only reference,
    // and the camera's tilt adds to the lines' own direction.
    truth.baselineDeg = spec.directionDeg + (spec.paper == Paper::Plain ? spec.damage.tiltDeg : 0);

    int joinable = 0;
    int joins = 0;
    std::vector<double> trends;
    const double lineCount = spec.lines;
    for (int li = 0; li < spec.lines; ++li) {
        const double y0 = firstBaseline + li * spacing;
        // Stops above the bottom edge, so a small picture may hold fewer lines than asked for; the
        // true count grows after this check.
        if (y0 + 1.5 * xh > spec.height - 8 * mm) {
            break;
        }
        ++truth.lines;
        const double phase = random.Uniform(0, 2 * kPi);
        // Two to three waves a line: one alone would pass for an arch.
        const double period = lineLength / random.Uniform(2.0, 2.8);
        // How far the baseline is raised at distance u along the line, in pixels. The captured
        // phase and period are drawn afresh for each line.
        auto lift = [&](double u) {
            switch (spec.shape) {
            case LineShape::Wavy:
                return spec.shapeXh * xh * std::sin(2 * kPi * u / period + phase);
            case LineShape::Arched: {
                // Runs from -1 at the line's start to 1 at its end, so both ends stay level and
                // the middle gets the full height; a quarter of the way along, t is -0.5 and the
                // lift is 0.75 of it.
                const double t = (u - lineLength / 2) / (lineLength / 2);
                return spec.shapeXh * xh * (1 - t * t);
            }
            case LineShape::Straight:
                break;
            }
            return 0.0;
        };
        // Page pixels of a point of the line's frame: u along, v up.
        auto page = [&](double u, double v) {
            const double c = std::cos(direction);
            const double s = std::sin(direction);
            // Height is subtracted because the picture's y points down, so a positive direction
            // climbs to the right. The camera is applied last, to the whole page.
            return camera(P{left + u * c - v * s, y0 - (u * s + v * c)});
        };
        double u = random.Uniform(0, 2) * xh;
        int wordIndex = 0;
        // Ends when the next word does not fit. The position grows with each word, so this is
        // reached on any line of finite length.
        while (true) {
            const int length = 2 + random.Below(6);
            // The first word of a line starts with a capital without using a draw; later ones do
            // so about 15 times in 100.
            const bool capital = wordIndex == 0 || random.Uniform() < 0.15;
            // Word widths are checked before drawing: a word never runs off.
            std::vector<const Glyph *> glyphs;
            double width = 0;
            for (int k = 0; k < length; ++k) {
                const Glyph *g = k == 0 && capital
                                     ? &Capitals()[random.Below(int(Capitals().size()))]
                                     : &Lowercase()[random.Below(int(Lowercase().size()))];
                glyphs.push_back(g);
                // Reckons every letter at the largest size the trend can bring: a trend of 0.6
                // counts as 1.6, and a shrinking one as 1.
                width += (g->width + 0.3) * xh * (1 + std::max(0.0, spec.heightTrend));
            }
            if (u + width > lineLength) {
                break;
            }
            // Drawn once per word, so words differ from each other while the letters of one share
            // a slant, apart from the jitter added below.
            const double wordSlant =
                spec.slantDeg + spec.wordSlantSpreadDeg * random.Uniform(-1, 1);
            // The word is collected before it is inked, because a joined letter extends the
            // polyline of the one before.
            std::vector<std::vector<P>> paths;
            P wordStart{};
            bool started = false;
            for (int k = 0; k < length; ++k) {
                const Glyph &g = *glyphs[k];
                // Grows evenly from the first letter to the last: with a trend of 0.6, five
                // letters measure 1, 1.15, 1.3, 1.45 and 1.6. The test for length avoids dividing
                // by zero.
                const double grow = length > 1 ? 1 + spec.heightTrend * k / (length - 1) : 1;
                const double size = xh * grow;
                const double letterSlant = wordSlant + spec.slantJitterDeg * random.Normal();
                // The slant is the angle to the baseline: 90 degrees gives practically no shear,
                // 45 moves a point right by its height, and 135 moves it left by as much. Angles
                // near 0 or 180 would stretch the letter without bound.
                const double shear = 1 / std::tan(letterSlant * kPi / 180);
                // Capitals keep their own height whatever the trend.
                const double height = g.capital ? spec.capitalMm * mm : size;
                // The lift is taken once, at the letter's middle, so a curved line shifts letters
                // without bending them. A small random offset keeps them from standing perfectly
                // even.
                const double base = lift(u + g.width * size / 2) + 0.02 * xh * random.Normal();
                auto place = [&](P q) {
                    // The height is scaled first because the shear depends on the final height
                    // above the baseline, not on the glyph's own units.
                    const double up = q.y * height;
                    return page(u + q.x * size + up * shear, base + up);
                };
                // A value of 1 joins all letters within words and 0 none, since the draw is below
                // 1. A word's first letter is not joined and uses no draw.
                const bool join = k > 0 && random.Uniform() < spec.joined;
                std::vector<std::vector<P>> letter;
                Flatten(g.path, place, letter);
                if (join && !paths.empty()) {
                    // The pen runs on from the last letter's exit to this one's
                    // start along a garland.
                    const P from = paths.back().back();
                    const P to = letter.front().front();
                    // Lying level with the last letter's exit, the control point makes the pen
                    // leave horizontally before it turns to the next letter.
                    const P control{from.x + 0.7 * (to.x - from.x), from.y};
                    for (int i = 1; i <= 8; ++i) {
                        const double t = i / 8.0;
                        const double r = 1 - t;
                        paths.back().push_back(
                            P{r * r * from.x + 2 * r * t * control.x + t * t * to.x,
                              r * r * from.y + 2 * r * t * control.y + t * t * to.y});
                    }
                    // The first point is skipped because the connecting curve ended on it. Taking
                    // the front polyline takes the whole letter, as the glyphs here have one
                    // stroke; a glyph with more would lose the rest when joined.
                    paths.back().insert(paths.back().end(), letter.front().begin() + 1,
                                        letter.front().end());
                    ++joins;
                } else {
                    paths.insert(paths.end(), letter.begin(), letter.end());
                }
                if (k > 0) {
                    ++joinable;
                }
                if (!started) {
                    // Half the height at the first letter's left side is remembered as the start
                    // of a possible crossing out.
                    wordStart = place(P{0, 0.5});
                    started = true;
                }
                // Must follow the drawing, which still uses the letter's own position. A joined or
                // last letter gets a gap of 0.2 and a detached one 0.35, so a joined letter of
                // width 0.7 advances by 0.9 of its size.
                u += (g.width + (join || k + 1 == length ? 0.2 : 0.35)) * size;
                ++truth.letters;
            }
            if (length >= 4) {
                const double grow = spec.heightTrend;
                // Expresses the change relative to the mean letter size: growing by 0.6 means a
                // mean of 1.3 and a trend of about 0.46, while -0.45 gives about -0.58. Words
                // under four letters are left out.
                trends.push_back(grow / (1 + grow / 2));
            }
            for (const auto &path : paths) {
                ink.Polyline(path, pen);
            }
            // Strikes through the second word of the second line with two strokes, so a text
            // without such a word gets none.
            if (spec.crossedOut && li == 1 && wordIndex == 1) {
                const P end = page(u, lift(u) + 0.5 * xh);
                ink.Polyline(
                    {wordStart, P{(wordStart.x + end.x) / 2, wordStart.y - 0.15 * xh}, end}, pen);
                ink.Polyline({P{wordStart.x, wordStart.y + 0.2 * xh}, end}, pen);
            }
            // The space between words is added to the gap already left after the last letter.
            u += 1.2 * xh;
            ++wordIndex;
        }
    }
    (void)lineCount;
    if (spec.signature) {
        // A flourish below the text: loops three x-heights tall.
        std::vector<P> loop;
        const double sx = spec.width - 70 * mm;
        const double sy = spec.height - 12 * mm;
        // Four and a half turns are drawn in 240 steps, fine enough to look round. These strokes
        // do not enter the letter counts.
        for (int i = 0; i <= 240; ++i) {
            const double t = i / 240.0;
            loop.push_back(camera(P{sx + t * 50 * mm + 6 * mm * std::cos(9 * kPi * t),
                                    sy - 1.5 * xh * (1 + std::sin(9 * kPi * t + 0.5)) *
                                             (0.6 + 0.4 * std::sin(3 * kPi * t))}));
        }
        ink.Polyline(loop, pen);
    }
    // Joins made per gap between neighbouring letters: 3 joins in a word of 5 letters give 0.75.
    // Without any gap the ratio is 0.
    truth.connectedRatio = joinable > 0 ? double(joins) / joinable : 0;
    if (!trends.empty()) {
        // Every entry comes from the same parameter, so the first stands for all; without a long
        // enough word the default remains.
        truth.heightTrend = trends.front();
    }

    std::vector<double> grey(std::size_t(spec.width) * spec.height);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        double v = kPaperGrey;
        // Moves the level towards the layer's grey by its coverage, so 0 changes nothing and 1
        // replaces it. Ink half covering bare paper gives 235 - 200 * 0.5 = 135. Ink goes last to
        // lie on top.
        v += (kRuleGrey - v) * rules.At(i);
        v += (kMarginGrey - v) * margin.At(i);
        v += (kInkGrey - v) * ink.At(i);
        grey[i] = v;
    }
    sample.pixels = Photograph(std::move(grey), spec.width, spec.height, spec.damage, random);
    return sample;
}

// Makes pictures without writing, leaving the sample's expected values at their defaults. The kind
// decides the clean grey levels, and all kinds then go through Photograph.
Sample GenerateOther(Other kind, int width, int height, std::uint32_t seed) {
    Random random(seed);
    Sample sample;
    sample.width = width;
    sample.height = height;
    std::vector<double> v(std::size_t(width) * height, kPaperGrey);
    switch (kind) {
    case Other::Empty:
        break;
    case Other::Noise:
        for (double &p : v) {
            p = random.Uniform(0, 255);
        }
        break;
    case Other::Shapes:
        // Filled discs and boxes: a drawing, or things on a table.
        for (int i = 0; i < 6; ++i) {
            // Centres may lie close to an edge, so shapes can be cut off, and later ones cover
            // earlier ones.
            const double cx = random.Uniform(0, width);
            const double cy = random.Uniform(0, height);
            const double r = random.Uniform(0.08, 0.25) * std::min(width, height);
            const double grey = random.Uniform(20, 160);
            const bool disc = i % 2 == 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const double dx = x - cx;
                    const double dy = y - cy;
                    // A disc has radius r; a box reaches r to each side but half of that up and
                    // down, so it is twice as wide as high.
                    if (disc ? dx * dx + dy * dy < r * r
                             : std::abs(dx) < r && std::abs(dy) < r / 2) {
                        v[std::size_t(y) * width + x] = grey;
                    }
                }
            }
        }
        break;
    case Other::Gradient:
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Rises from 40 at the left to just under 240 at the right; the floating constant
                // keeps the division from being done in whole numbers.
                v[std::size_t(y) * width + x] = 40 + 200.0 * x / width;
            }
        }
        break;
    case Other::Checks: {
        // About twelve squares fit the shorter side, so 480 pixels give squares of 40; the minimum
        // of 4 also keeps the divisions below from dividing by zero in tiny pictures.
        const int cell = std::max(4, std::min(width, height) / 12);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                v[std::size_t(y) * width + x] = ((x / cell + y / cell) % 2) ? 30 : 220;
            }
        }
        break;
    }
    }
    Damage damage;
    // Light grain keeps even the empty sheet from being one flat grey.
    damage.noise = 3;
    sample.pixels = Photograph(std::move(v), width, height, damage, random);
    return sample;
}

// The name "all" matches each test and combines the damages. A name that matches none, such as
// "clean", returns the default without complaint.
Damage NamedDamage(const std::string &name) {
    Damage d;
    if (name == "light" || name == "all") {
        d.light = 0.5;
    }
    if (name == "blur" || name == "all") {
        d.blurPx = 1.3;
    }
    if (name == "noise" || name == "all") {
        d.noise = 12;
    }
    if (name == "jpeg" || name == "all") {
        d.jpegQuality = 35;
    }
    if (name == "tilt" || name == "all") {
        d.tiltDeg = 3;
    }
    return d;
}

// Builds seven cases for each damage and round, so a count of 1 gives 49 and a count of 0 none.
// The alternatives inside a case are chosen by the round number and need several rounds to appear.
std::vector<Case> Cases(int count, int width, int height, double pxPerMm) {
    static const char *const kDamages[] = {"clean", "light", "blur", "noise",
                                           "jpeg",  "tilt",  "all"};
    std::vector<Case> cases;
    // Runs on through all damages, so no two cases share a seed within the range of the type.
    std::uint32_t seed = 1;
    for (const char *damage : kDamages) {
        for (int i = 0; i < count; ++i) {
            // Parameters come from a stream of their own, seeded before the round's cases advance
            // the counter. The order of the blocks below therefore decides which values each gets.
            Random r(seed * 7919u + 13u);
            auto base = [&]() {
                Spec s;
                s.seed = seed++;
                s.width = width;
                s.height = height;
                s.pxPerMm = pxPerMm * r.Uniform(0.85, 1.15);
                s.damage = NamedDamage(damage);
                // The sign is drawn only where there is a tilt, so the damages that tilt use one
                // more draw per case.
                if (s.damage.tiltDeg != 0 && r.Uniform() < 0.5) {
                    s.damage.tiltDeg = -s.damage.tiltDeg;
                }
                s.slantDeg = r.Uniform(40, 135);
                s.directionDeg = r.Uniform(-4, 4);
                return s;
            };
            {
                Spec s = base();
                cases.push_back({"slant", damage, s});
            }
            {
                Spec s = base();
                // Takes the shape values 0, 1 and 2 in turn, so three rounds are needed to cover
                // them.
                s.shape = LineShape(i % 3);
                s.lineSpacingMm = 12;
                cases.push_back({"lines", damage, s});
            }
            {
                Spec s = base();
                s.joined = i % 2 == 0 ? 1 : 0;
                cases.push_back({"joins", damage, s});
            }
            {
                Spec s = base();
                s.paper = i % 2 == 0 ? Paper::Squared : Paper::Ruled;
                // Ruled lines are 8 mm apart, while writing on every other squared rule has 10 mm,
                // so the letters on ruled paper are made smaller.
                s.xHeightMm = s.paper == Paper::Ruled ? 2.6 : 3.5;
                s.capitalMm = s.paper == Paper::Ruled ? 5.5 : 7;
                // Replaces the direction drawn in the base with a narrower range; both draws are
                // used up.
                s.directionDeg = r.Uniform(-2, 2);
                cases.push_back({"paper", damage, s});
            }
            {
                Spec s = base();
                static constexpr double kTrends[] = {-0.45, 0, 0.6};
                // Shrinking, even and growing words change every three rounds and the capital
                // height every two, so all six pairs appear after six rounds.
                s.heightTrend = kTrends[i % 3];
                s.lineSpacingMm = 14;
                s.capitalMm = i % 2 == 0 ? 7 : 11;
                cases.push_back({"words", damage, s});
            }
            {
                Spec s = base();
                // Starting near upright leaves room for the spread: with 45 degrees either way the
                // words stay between 35 and 145, clear of the angles where the shear grows without
                // bound.
                s.slantDeg = r.Uniform(80, 100);
                s.wordSlantSpreadDeg = i % 2 == 0 ? 20 : 45;
                cases.push_back({"mixed", damage, s});
            }
            {
                Spec s = base();
                s.margin = true;
                s.crossedOut = true;
                s.signature = true;
                // Margin, crossing out and signature are present in all of these cases; the paper
                // alone alternates, with smaller letters where it is ruled.
                s.paper = i % 2 == 0 ? Paper::Plain : Paper::Ruled;
                s.xHeightMm = s.paper == Paper::Ruled ? 2.6 : 3.5;
                cases.push_back({"clutter", damage, s});
            }
        }
    }
    return cases;
}

} // namespace pocherkon::measure::corpus

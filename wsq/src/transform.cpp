#include "transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wsq::detail {

namespace {

// Index i folded into [0, n) by whole-sample symmetric reflection about the
// first and the last sample (period 2n - 2).
inline int reflectWhole(int i, int n)
{
    if (n == 1)
        return 0;
    const int period = 2 * n - 2;
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

// Index folded by half-sample symmetric reflection (period 2n); `flipped` is
// set when the fold crossed an edge an odd number of times.
inline int reflectHalf(int i, int n, bool &flipped)
{
    const int period = 2 * n;
    i %= period;
    if (i < 0)
        i += period;
    flipped = i >= n;
    return flipped ? period - 1 - i : i;
}

int lowCount(int n) { return (n + 1) / 2; }

// Scratch buffers reused across rows and columns.
thread_local std::vector<float> tIn, tExt, tOut;

void analyseEven(const float *x, int n, float *low, float *high, const Filters &f);

// Synthesis filters of the odd pair: the lowpass one from the analysis
// highpass, the highpass one from the analysis lowpass, with alternating signs.
// Interleaved the two kernels give one kernel per output parity.
struct OddKernels {
    int r = 0;
    std::vector<double> even, odd;   // index d + r, d = output - input position
};

OddKernels oddKernels(const Filters &f)
{
    const int a = int(f.lowpass.size()) / 2, b = int(f.highpass.size()) / 2;
    OddKernels k;
    k.r = std::max(a, b);
    k.even.assign(std::size_t(2 * k.r + 1), 0.0);
    k.odd.assign(std::size_t(2 * k.r + 1), 0.0);
    for (int d = -k.r; d <= k.r; ++d) {
        const int ad = d < 0 ? -d : d;
        const double sign = (ad & 1) ? -1.0 : 1.0;
        const double g0 = ad <= b ? sign * f.highpass[std::size_t(b + ad)] : 0.0;
        const double g1 = ad <= a ? sign * f.lowpass[std::size_t(a + ad)] : 0.0;
        // Even output: even inputs (even d) carry the low band, odd inputs the high.
        k.even[std::size_t(d + k.r)] = (ad & 1) ? g1 : g0;
        k.odd[std::size_t(d + k.r)] = (ad & 1) ? g0 : g1;
    }
    return k;
}

// Even-length pair: half-sample symmetric extension; both bands are centred
// between samples 2i and 2i + 1; the highpass filter is antisymmetric.
void analyseEven(const float *x, int n, float *low, float *high, const Filters &f)
{
    const int l0 = int(f.lowpass.size()), l1 = int(f.highpass.size());
    const int m = std::max(l0, l1);
    tExt.resize(std::size_t(n + 2 * m));
    float *e = tExt.data() + m;
    for (int i = -m; i < n + m; ++i) {
        bool flipped;
        e[i] = x[(i >= 0 && i < n) ? i : reflectHalf(i, n, flipped)];
    }
    const int nl = lowCount(n), nh = n / 2;
    for (int i = 0; i < nl; ++i) {
        double s = 0;
        for (int j = 0; j < l0; ++j)
            s += f.lowpass[std::size_t(j)] * e[2 * i + j - (l0 / 2 - 1)];
        low[i] = float(s);
    }
    for (int i = 0; i < nh; ++i) {
        double s = 0;
        for (int j = 0; j < l1; ++j)
            s += f.highpass[std::size_t(j)] * e[2 * i + j - (l1 / 2 - 1)];
        high[i] = float(s);
    }
}

void synthesiseEvenRaw(const float *low, const float *high, int n, float *y, const Filters &f, double gain)
{
    // The bands extended as the analysis leaves them: over a period of n
    // band samples, the low band symmetric and the high band antisymmetric
    // about the half-sample points; then the synthesis pair (the lowpass
    // from the analysis highpass with alternating signs and the other way
    // round), both centred like the analysis filters.
    const int l0 = int(f.lowpass.size()), l1 = int(f.highpass.size());
    const int nl = lowCount(n), nh = n / 2;
    const int c0 = l0 / 2 - 1, c1 = l1 / 2 - 1;
    auto lowAt = [&](int i) -> double {
        i %= n;
        if (i < 0)
            i += n;
        return i < nl ? low[i] : low[n - 1 - i];
    };
    auto highAt = [&](int i) -> double {
        i %= n;
        if (i < 0)
            i += n;
        if (i < nh)
            return high[i];
        if ((n & 1) && i == nh)
            return 0.0;
        return -high[n - 1 - i];
    };
    for (int m = 0; m < n; ++m) {
        double s = 0;
        // g0(k) = (-1)^k h1[k] at k = m - 2i + c1
        for (int k = (m + c1) & 1; k < l1; k += 2) {
            const int i = (m + c1 - k) / 2;
            s += ((k & 1) ? -1.0 : 1.0) * f.highpass[std::size_t(k)] * lowAt(i);
        }
        for (int k = (m + c0) & 1; k < l0; k += 2) {
            const int i = (m + c0 - k) / 2;
            s += ((k & 1) ? -1.0 : 1.0) * f.lowpass[std::size_t(k)] * highAt(i);
        }
        y[m] = float(s * gain);
    }
}

// Encoders differ in the polarity (and may differ in the scale) of the
// highpass filter they send; the synthesis pair above reconstructs up to one
// constant factor, which a short test signal measures.
double evenGain(const Filters &f)
{
    static thread_local std::vector<double> cLow, cHigh;
    static thread_local double cGain = 1.0;
    if (cLow == f.lowpass && cHigh == f.highpass)
        return cGain;
    constexpr int n = 32;
    float x[n], c[n], y[n];
    for (int i = 0; i < n; ++i)
        x[i] = float((i * 37 + 11) % 23) - 11.0f;
    analyseEven(x, n, c, c + lowCount(n), f);
    synthesiseEvenRaw(c, c + lowCount(n), n, y, f, 1.0);
    double xy = 0, yy = 0;
    for (int i = 0; i < n; ++i) {
        xy += double(x[i]) * y[i];
        yy += double(y[i]) * y[i];
    }
    double g = yy > 0 ? xy / yy : 1.0;
    if (!std::isfinite(g) || g == 0.0)
        g = 1.0;
    cLow = f.lowpass;
    cHigh = f.highpass;
    cGain = g;
    return g;
}

void synthesiseEven(const float *low, const float *high, int n, float *y, const Filters &f)
{
    synthesiseEvenRaw(low, high, n, y, f, evenGain(f));
}

bool isOdd(const Filters &f) { return (f.lowpass.size() & 1) != 0; }

// One line through the even-length pair: n samples at `in` with `stride`
// to `out` (contiguous), low part then high part, or the other way round
// when inverted; and back.
void analyseLineEven(const float *in, int stride, int n, float *out, const Filters &f, bool inverted)
{
    if (n <= 0)
        return;
    tIn.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        tIn[std::size_t(i)] = in[std::size_t(i) * std::size_t(stride)];
    const int nl = lowCount(n), nh = n / 2;
    analyseEven(tIn.data(), n, inverted ? out + nh : out, inverted ? out : out + nl, f);
}

void synthesiseLineEven(const float *in, int n, float *out, int stride, const Filters &f, bool inverted)
{
    if (n <= 0)
        return;
    const int nl = lowCount(n), nh = n / 2;
    tOut.resize(std::size_t(n));
    synthesiseEven(inverted ? in + nh : in, inverted ? in : in + nl, n, tOut.data(), f);
    for (int i = 0; i < n; ++i)
        out[std::size_t(i) * std::size_t(stride)] = tOut[std::size_t(i)];
}

} // namespace

namespace {

// The odd-length bank in single precision, set up once per image: the
// analysis taps from the centre outwards and the two interleaved synthesis
// kernels.
struct OddBank {
    int a = 0, b = 0, r = 0;
    std::vector<float> h0, h1;       // centre first
    std::vector<float> even, odd;    // index d + r
    explicit OddBank(const Filters &f)
    {
        a = int(f.lowpass.size()) / 2;
        b = int(f.highpass.size()) / 2;
        for (int k = 0; k <= a; ++k)
            h0.push_back(float(f.lowpass[std::size_t(a + k)]));
        for (int k = 0; k <= b; ++k)
            h1.push_back(float(f.highpass[std::size_t(b + k)]));
        const OddKernels k = oddKernels(f);
        r = k.r;
        even.assign(k.even.begin(), k.even.end());
        odd.assign(k.odd.begin(), k.odd.end());
    }
};

thread_local std::vector<float> tBlock;
thread_local std::vector<const float *> tRows;

float *rowAt(std::vector<float> &img, int width, const Rect &r, int y)
{
    return img.data() + std::size_t(r.y + y) * std::size_t(width) + std::size_t(r.x);
}

// dst[x] = sum of taps[k] * (rows[k][x] + rows[-k][x]) over a symmetric filter.
void symmetricRows(float *dst, const float *const *rows, const float *taps, int half, int w)
{
    const float *c = rows[0];
    const float t0 = taps[0];
    for (int x = 0; x < w; ++x)
        dst[x] = t0 * c[x];
    for (int k = 1; k <= half; ++k) {
        const float *p = rows[k], *m = rows[-k];
        const float t = taps[k];
        for (int x = 0; x < w; ++x)
            dst[x] += t * (p[x] + m[x]);
    }
}

// dst[i] += t * (p[i] + q[i]), the inner step of a symmetric filter.
inline void addPair(float *dst, const float *p, const float *q, float t, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] += t * (p[i] + q[i]);
}

thread_local std::vector<float> tEven, tOdd;

// Rows are split into their even and odd samples first, so that every tap
// of both filters runs over contiguous memory.
void analyseRowsOdd(std::vector<float> &img, int width, const Split &s, const OddBank &bank)
{
    const Rect &r = s.r;
    const int n = r.w, nl = lowCount(n), nh = n / 2;
    if (n == 1)
        return;
    const int half = (std::max(bank.a, bank.b) + 2) / 2;   // margin in phase samples
    const int len = nl + 2 * half + 1;
    tEven.resize(std::size_t(len));
    tOdd.resize(std::size_t(len));
    float *ev = tEven.data() + half, *od = tOdd.data() + half;   // ev[j] = x[2j], od[j] = x[2j + 1]
    std::vector<float> line(static_cast<std::size_t>(n));
    float *low = s.invRows ? line.data() + nh : line.data();
    float *high = s.invRows ? line.data() : line.data() + nl;
    for (int y = 0; y < r.h; ++y) {
        float *row = rowAt(img, width, r, y);
        for (int j = -half; j < nl + half + 1 - 1; ++j) {
            const int e = 2 * j, o = 2 * j + 1;
            ev[j] = row[(e >= 0 && e < n) ? e : reflectWhole(e, n)];
            od[j] = row[(o >= 0 && o < n) ? o : reflectWhole(o, n)];
        }
        // low[i] = sum over k of h0[|k|] x[2i + k]
        for (int i = 0; i < nl; ++i)
            low[i] = bank.h0[0] * ev[i];
        for (int k = 1; k <= bank.a; ++k) {
            if (k & 1)
                addPair(low, od + (k - 1) / 2, od - (k + 1) / 2, bank.h0[std::size_t(k)], nl);
            else
                addPair(low, ev + k / 2, ev - k / 2, bank.h0[std::size_t(k)], nl);
        }
        // high[i] = sum over k of h1[|k|] x[2i + 1 + k]
        for (int i = 0; i < nh; ++i)
            high[i] = bank.h1[0] * od[i];
        for (int k = 1; k <= bank.b; ++k) {
            if (k & 1)
                addPair(high, ev + (k + 1) / 2, ev - (k - 1) / 2, bank.h1[std::size_t(k)], nh);
            else
                addPair(high, od + k / 2, od - k / 2, bank.h1[std::size_t(k)], nh);
        }
        std::memcpy(row, line.data(), sizeof(float) * std::size_t(n));
    }
}

void analyseColumnsOdd(std::vector<float> &img, int width, const Split &s, const OddBank &bank)
{
    const Rect &r = s.r;
    const int n = r.h, w = r.w, nl = lowCount(n), nh = n / 2;
    if (n == 1)
        return;
    const int m = std::max(bank.a, bank.b) + 1;
    tRows.resize(std::size_t(n + 2 * m));
    const float **rows = tRows.data() + m;
    for (int j = -m; j < n + m; ++j)
        rows[j] = rowAt(img, width, r, reflectWhole(j, n));
    tBlock.resize(std::size_t(w) * std::size_t(n));
    const int lowStart = s.invCols ? nh : 0, highStart = s.invCols ? 0 : nl;
    for (int i = 0; i < nl; ++i)
        symmetricRows(tBlock.data() + std::size_t(lowStart + i) * std::size_t(w), rows + 2 * i, bank.h0.data(), bank.a, w);
    for (int i = 0; i < nh; ++i)
        symmetricRows(tBlock.data() + std::size_t(highStart + i) * std::size_t(w), rows + 2 * i + 1, bank.h1.data(), bank.b, w);
    for (int y = 0; y < n; ++y)
        std::memcpy(rowAt(img, width, r, y), tBlock.data() + std::size_t(y) * std::size_t(w), sizeof(float) * std::size_t(w));
}

void synthesiseColumnsOdd(std::vector<float> &img, int width, const Split &s, const OddBank &bank)
{
    const Rect &r = s.r;
    const int n = r.h, w = r.w, nl = lowCount(n), nh = n / 2;
    if (n == 1)
        return;
    const int m = bank.r + 1;
    const int lowStart = s.invCols ? nh : 0, highStart = s.invCols ? 0 : nl;
    // Rows of the interleaved signal: even positions from the low band, odd
    // positions from the high band, folded at the edges.
    tRows.resize(std::size_t(n + 2 * m));
    const float **u = tRows.data() + m;
    for (int j = -m; j < n + m; ++j) {
        const int jj = reflectWhole(j, n);
        u[j] = rowAt(img, width, r, (jj & 1) ? highStart + (jj >> 1) : lowStart + (jj >> 1));
    }
    tBlock.resize(std::size_t(w) * std::size_t(n));
    for (int y = 0; y < n; ++y) {
        const float *k = ((y & 1) ? bank.odd.data() : bank.even.data()) + bank.r;
        float *dst = tBlock.data() + std::size_t(y) * std::size_t(w);
        std::fill(dst, dst + w, 0.0f);
        for (int d = -bank.r; d <= bank.r; ++d) {
            const float t = k[d];
            if (t == 0.0f)
                continue;
            const float *src = u[y - d];
            for (int x = 0; x < w; ++x)
                dst[x] += t * src[x];
        }
    }
    for (int y = 0; y < n; ++y)
        std::memcpy(rowAt(img, width, r, y), tBlock.data() + std::size_t(y) * std::size_t(w), sizeof(float) * std::size_t(w));
}

// The same by phases: even outputs and odd outputs each sum the low and
// the high band over contiguous memory, and are interleaved at the end.
void synthesiseRowsOdd(std::vector<float> &img, int width, const Split &s, const OddBank &bank)
{
    const Rect &r = s.r;
    const int n = r.w, nl = lowCount(n), nh = n / 2;
    if (n == 1)
        return;
    const int half = bank.r / 2 + 2;
    const int len = nl + 2 * half + 1;
    tEven.resize(std::size_t(len));
    tOdd.resize(std::size_t(len));
    tOut.resize(std::size_t(2 * nl + 2));
    float *lo = tEven.data() + half, *hi = tOdd.data() + half;   // lo[j] = u[2j], hi[j] = u[2j + 1]
    float *ye = tOut.data(), *yo = tOut.data() + nl + 1;
    const int lowStart = s.invRows ? nh : 0, highStart = s.invRows ? 0 : nl;
    const float *ke = bank.even.data() + bank.r, *ko = bank.odd.data() + bank.r;
    for (int y = 0; y < r.h; ++y) {
        float *row = rowAt(img, width, r, y);
        for (int j = -half; j < nl + half; ++j) {
            const int e = reflectWhole(2 * j, n), o = reflectWhole(2 * j + 1, n);
            lo[j] = row[(e & 1) ? highStart + (e >> 1) : lowStart + (e >> 1)];
            hi[j] = row[(o & 1) ? highStart + (o >> 1) : lowStart + (o >> 1)];
        }
        std::fill(ye, ye + nl, 0.0f);
        std::fill(yo, yo + nh, 0.0f);
        for (int d = -bank.r; d <= bank.r; ++d) {
            // even output 2j takes u[2j - d]; odd output 2j + 1 takes u[2j + 1 - d]
            const float te = ke[d], to = ko[d];
            const int de = (d >= 0) ? d / 2 : -((-d + 1) / 2);   // floor(d / 2)
            const float *srcE = (d & 1) ? hi - de - 1 : lo - de;
            const float *srcO = (d & 1) ? lo - de : hi - de;
            if (te != 0.0f)
                for (int j = 0; j < nl; ++j)
                    ye[j] += te * srcE[j];
            if (to != 0.0f)
                for (int j = 0; j < nh; ++j)
                    yo[j] += to * srcO[j];
        }
        for (int j = 0; j < nh; ++j) {
            row[2 * j] = ye[j];
            row[2 * j + 1] = yo[j];
        }
        if (n & 1)
            row[n - 1] = ye[nl - 1];
    }
}

void splitRectEven(std::vector<float> &img, int width, const Split &s, const Filters &f)
{
    const Rect &r = s.r;
    if (r.w <= 0 || r.h <= 0)
        return;
    std::vector<float> line(std::size_t(std::max(r.w, r.h)));
    for (int y = 0; y < r.h; ++y) {
        float *row = img.data() + std::size_t(r.y + y) * std::size_t(width) + std::size_t(r.x);
        analyseLineEven(row, 1, r.w, line.data(), f, s.invRows);
        std::memcpy(row, line.data(), sizeof(float) * std::size_t(r.w));
    }
    for (int x = 0; x < r.w; ++x) {
        float *col = img.data() + std::size_t(r.y) * std::size_t(width) + std::size_t(r.x + x);
        analyseLineEven(col, width, r.h, line.data(), f, s.invCols);
        for (int y = 0; y < r.h; ++y)
            col[std::size_t(y) * std::size_t(width)] = line[std::size_t(y)];
    }
}

void joinRectEven(std::vector<float> &img, int width, const Split &s, const Filters &f)
{
    const Rect &r = s.r;
    if (r.w <= 0 || r.h <= 0)
        return;
    std::vector<float> line(std::size_t(std::max(r.w, r.h)));
    for (int x = 0; x < r.w; ++x) {
        float *col = img.data() + std::size_t(r.y) * std::size_t(width) + std::size_t(r.x + x);
        for (int y = 0; y < r.h; ++y)
            line[std::size_t(y)] = col[std::size_t(y) * std::size_t(width)];
        synthesiseLineEven(line.data(), r.h, col, width, f, s.invCols);
    }
    for (int y = 0; y < r.h; ++y) {
        float *row = img.data() + std::size_t(r.y + y) * std::size_t(width) + std::size_t(r.x);
        std::memcpy(line.data(), row, sizeof(float) * std::size_t(r.w));
        synthesiseLineEven(line.data(), r.w, row, 1, f, s.invRows);
    }
}

// The four quarters of a split in frequency order (low/low, high-across,
// high-down, high/high) and the inversion each of them inherits.
struct Quarter {
    Rect r;
    bool invRows, invCols;
};

std::array<Quarter, 4> quarters(const Split &s)
{
    const Rect &r = s.r;
    const int lw = lowCount(r.w), hw = r.w / 2, lh = lowCount(r.h), hh = r.h / 2;
    // Geometric order: left part then right part; the left part is the
    // highpass half when the rows are inverted.
    const int leftW = s.invRows ? hw : lw, rightW = r.w - leftW;
    const int topH = s.invCols ? hh : lh, bottomH = r.h - topH;
    // A part that holds highpass output flips the inversion of what is split
    // below it, lowpass output keeps it: so the first part is never inverted
    // and the second always is.
    const bool leftInv = false, rightInv = true;
    const bool topInv = false, bottomInv = true;
    return {{
        {{r.x, r.y, leftW, topH}, leftInv, topInv},
        {{r.x + leftW, r.y, rightW, topH}, rightInv, topInv},
        {{r.x, r.y + topH, leftW, bottomH}, leftInv, bottomInv},
        {{r.x + leftW, r.y + topH, rightW, bottomH}, rightInv, bottomInv},
    }};
}

} // namespace

Tree buildTree(int width, int height)
{
    Tree t;
    auto add = [&](const Rect &r, bool ir, bool ic) {
        Split s{r, ir, ic};
        t.splits.push_back(s);
        return quarters(s);
    };
    const auto top = add({0, 0, width, height}, false, false);
    const auto ll = add(top[0].r, top[0].invRows, top[0].invCols);
    // The three outer quarters: subbands 52..63, four each.
    for (int qi = 1; qi < 4; ++qi) {
        const auto q = add(top[qi].r, top[qi].invRows, top[qi].invCols);
        for (int c = 0; c < 4; ++c)
            t.subbands[std::size_t(52 + 4 * (qi - 1) + c)] = q[c].r;
    }
    // Inside the low quarter: the first three quarters become sixteen
    // subbands each (four groups of four); the last one stays whole.
    const int firsts[3] = {3, 19, 35};
    for (int qi = 0; qi < 3; ++qi) {
        const auto g = add(ll[qi].r, ll[qi].invRows, ll[qi].invCols);
        for (int gi = 0; gi < 4; ++gi) {
            const auto c = add(g[gi].r, g[gi].invRows, g[gi].invCols);
            for (int ci = 0; ci < 4; ++ci)
                t.subbands[std::size_t(firsts[qi] + 4 * gi + ci)] = c[ci].r;
        }
    }
    t.subbands[51] = ll[3].r;
    // The lowest of all is split once more: subbands 0..3.
    // (it lies on the all-lowpass path, so nothing is inverted).
    const auto q = add(t.subbands[3], false, false);
    for (int c = 0; c < 4; ++c)
        t.subbands[std::size_t(c)] = q[c].r;
    return t;
}

// Odd-length banks (the usual case) run whole rows at a time; even-length
// ones take the general one-dimensional path.
void analyse(std::vector<float> &image, int width, const Tree &tree, const Filters &filters)
{
    if (!isOdd(filters)) {
        for (const auto &s : tree.splits)
            splitRectEven(image, width, s, filters);
        return;
    }
    const OddBank bank(filters);
    for (const auto &s : tree.splits) {
        if (s.r.w <= 0 || s.r.h <= 0)
            continue;
        analyseRowsOdd(image, width, s, bank);
        analyseColumnsOdd(image, width, s, bank);
    }
}

void synthesise(std::vector<float> &image, int width, const Tree &tree, const Filters &filters)
{
    if (!isOdd(filters)) {
        for (auto it = tree.splits.rbegin(); it != tree.splits.rend(); ++it)
            joinRectEven(image, width, *it, filters);
        return;
    }
    const OddBank bank(filters);
    for (auto it = tree.splits.rbegin(); it != tree.splits.rend(); ++it) {
        if (it->r.w <= 0 || it->r.h <= 0)
            continue;
        synthesiseColumnsOdd(image, width, *it, bank);
        synthesiseRowsOdd(image, width, *it, bank);
    }
}

} // namespace wsq::detail

#include "analysis/PreparedPicture.h"

#include "analysis/DataBar.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace analysis {

namespace {

constexpr float kBinsPerLevel = 8; // signal histograms: an eighth of a grey level a bin
constexpr int kSignalRange = 256;  // signals run from -256 to 256 grey levels
constexpr int kBins = int(2 * kSignalRange * kBinsPerLevel);

// A grid map of `block` rows read at picture row `py`, from column `x0`: the two grid rows about
// it, blended.
struct GridRow {
    const float* r0;
    const float* r1;
    float f;
    GridRow(const cv::Mat& grid, int block, int py, int x0)
    {
        const float pos = std::clamp((py + 0.5f) / block - 0.5f, 0.f, float(grid.rows - 1));
        const int i0 = int(pos), i1 = std::min(i0 + 1, grid.rows - 1);
        f = pos - float(i0);
        r0 = grid.ptr<float>(i0) + x0;
        r1 = grid.ptr<float>(i1) + x0;
    }
    float operator[](int x) const { return r0[x] + f * (r1[x] - r0[x]); }
};

bool keepGoing(const Progress& progress, double fraction)
{
    return !progress || progress(std::clamp(fraction, 0.0, 1.0));
}

// The background on a coarse grid: the mean of each block, then a closing (dark particles) or
// an opening (bright ones) wider than any particle, so that only the background is left, and a
// blur to smooth the grid away.
cv::Mat coarseBackground(const cv::Mat& blocks, Polarity polarity)
{
    const int cells = std::max(5, (std::min(blocks.cols, blocks.rows) / 6) | 1);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {cells, cells});
    cv::Mat background;
    cv::morphologyEx(blocks, background,
                     polarity == Polarity::Dark ? cv::MORPH_CLOSE : cv::MORPH_OPEN, kernel,
                     {-1, -1}, 1, cv::BORDER_REPLICATE);
    cv::GaussianBlur(background, background, {0, 0}, cells / 3.0, 0, cv::BORDER_REPLICATE);
    return background;
}

// The grey picture's noise from neighbour differences: robust against edges and texture.
float rawNoise(const cv::Mat& grey)
{
    std::vector<int> histogram(256, 0);
    long total = 0;
    for (int y = 0; y < grey.rows; y += 4) {
        const uchar* row = grey.ptr<uchar>(y);
        for (int x = 1; x < grey.cols; ++x, ++total)
            ++histogram[std::abs(row[x] - row[x - 1])];
    }
    long seen = 0;
    int median = 0;
    while (median < 255 && (seen += histogram[median]) < total / 2)
        ++median;
    return std::max(0.5f, float(1.4826 * median / std::sqrt(2.0)));
}

// The smoothed picture, in strips so that progress can be reported and cancelled.
bool smooth(const cv::Mat& grey, float sigma, cv::Mat& out, const Progress& progress, double from,
            double to)
{
    out.create(grey.size(), CV_16U);
    const int margin = int(std::ceil(4 * sigma)) + 1;
    const int strip = std::max(64, (1 << 22) / std::max(1, grey.cols));
    for (int y0 = 0; y0 < grey.rows; y0 += strip) {
        if (!keepGoing(progress, from + (to - from) * y0 / grey.rows))
            return false;
        const int y1 = std::min(grey.rows, y0 + strip);
        const int a = std::max(0, y0 - margin), b = std::min(grey.rows, y1 + margin);
        cv::Mat wide;
        grey.rowRange(a, b).convertTo(wide, CV_16U, 256);
        cv::GaussianBlur(wide, wide, {0, 0}, sigma, 0, cv::BORDER_REFLECT);
        wide.rowRange(y0 - a, y1 - a).copyTo(out.rowRange(y0, y1));
    }
    return true;
}

struct SignalHistogram {
    std::vector<long> bins = std::vector<long>(kBins, 0);
    long total = 0;
    float value(int bin) const { return (bin + 0.5f) / kBinsPerLevel - kSignalRange; }
    void add(float signal)
    {
        const int bin = int((signal + kSignalRange) * kBinsPerLevel);
        ++bins[size_t(std::clamp(bin, 0, kBins - 1))];
        ++total;
    }
    // The smallest signal below which `share` of the samples lie.
    float quantile(double share) const
    {
        long seen = 0;
        for (int i = 0; i < kBins; ++i)
            if ((seen += bins[i]) >= share * total)
                return value(i);
        return value(kBins - 1);
    }
};

SignalHistogram histogramOf(const ParticleFinder::Prepared& p, Polarity polarity)
{
    SignalHistogram h;
    const int step = std::max(1, p.denoised.rows / 1024);
    cv::Mat row;
    for (int y = 0; y < p.denoised.rows; y += step) {
        p.signal(polarity, cv::Rect(0, y, p.denoised.cols, 1), row);
        const float* s = row.ptr<float>(0);
        for (int x = 0; x < row.cols; ++x)
            h.add(s[x]);
    }
    return h;
}

// Background, noise and particle levels from the histogram of the signal. The background is the
// commonest signal among the lower half (the particles lie above it); its spread below that
// peak, where no particle lies, is the noise.
SignalLevels levelsOf(const SignalHistogram& h, double& tailShare)
{
    SignalLevels levels;
    const float median = h.quantile(0.5);
    const int medianBin = int((median + kSignalRange) * kBinsPerLevel);
    // A mildly smoothed mode, so that 8-bit steps do not decide it.
    int modeBin = 0;
    long best = -1;
    for (int i = 2; i <= std::min(medianBin, kBins - 3); ++i) {
        const long n = h.bins[i - 2] + h.bins[i - 1] + h.bins[i] + h.bins[i + 1] + h.bins[i + 2];
        if (n > best) {
            best = n;
            modeBin = i;
        }
    }
    levels.background = h.value(modeBin);
    long below = 0;
    for (int i = 0; i < modeBin; ++i)
        below += h.bins[i];
    below += h.bins[modeBin] / 2;
    long seen = 0;
    int sigmaBin = modeBin;
    for (int i = 0; i < modeBin; ++i)
        if ((seen += h.bins[i]) >= 0.3174 * below) {
            sigmaBin = i;
            break;
        }
    levels.noise = std::max(0.05f, levels.background - h.value(sigmaBin));
    // The particles: what lies clearly above the noise.
    const float clear = levels.background + 5 * levels.noise;
    long tail = 0;
    for (int i = 0; i < kBins; ++i)
        if (h.value(i) > clear)
            tail += h.bins[i];
    tailShare = double(tail) / std::max(1L, h.total);
    if (tail > 0) {
        long acc = 0;
        for (int i = 0; i < kBins; ++i) {
            if (h.value(i) <= clear)
                continue;
            if ((acc += h.bins[i]) >= 0.75 * tail) {
                levels.particle = h.value(i);
                break;
            }
        }
    } else {
        levels.particle = levels.background + 8 * levels.noise;
    }
    const float contrast = std::max(levels.particle - levels.background, 1e-3f);
    levels.top = levels.background + 2 * contrast;
    // Clear of the noise, where it is strong. The noise read here holds the background's texture
    // too, which smoothing leaves: in a texture a fifth of the contrast, a threshold 3.5 of its
    // widths clear climbs past 0.6 of a particle's contrast, and the texture's dips open bays
    // into larger particles that split them.
    constexpr float kNoiseWidths = 3;
    const float threshold =
        levels.background +
        std::max(0.45f * contrast, std::min(kNoiseWidths * levels.noise, 0.8f * contrast));
    levels.automatic = std::clamp(
        int(std::lround((threshold - levels.background) / (levels.top - levels.background) * 255)),
        1, 254);
    return levels;
}

// How the particles' contrast follows the light: the power of the background's level it goes
// with, 0 (it does not: an uneven background added to the picture) to 1 (it is in proportion:
// light falling unevenly on the specimen). Read from the particles' contrast where the
// background is darker than its median, against where it is lighter. An even light, or too few
// particles in either half to tell, gives 0.
double contrastFollowsLight(const ParticleFinder::Prepared& p, Polarity polarity)
{
    const cv::Mat& bg = p.background[polarityIndex(polarity)];
    std::vector<float> levels(bg.begin<float>(), bg.end<float>());
    std::nth_element(levels.begin(), levels.begin() + long(levels.size() / 2), levels.end());
    const float median = levels[levels.size() / 2];
    std::array<SignalHistogram, 2> halves; // darker, lighter
    std::array<double, 2> lightSum = {0, 0};
    const int step = std::max(1, p.denoised.rows / 512);
    cv::Mat row;
    for (int y = 0; y < p.denoised.rows; y += step) {
        p.signal(polarity, cv::Rect(0, y, p.denoised.cols, 1), row);
        const float* s = row.ptr<float>(0);
        const GridRow b(bg, p.block, y, 0);
        for (int x = 0; x < row.cols; ++x) {
            const float light = b[x];
            const size_t half = light > median ? 1 : 0;
            halves[half].add(s[x]);
            lightSum[half] += light;
        }
    }
    constexpr double kLeastTail = 0.002;  // of each half: particles enough to read their level
    constexpr double kLeastChange = 1.15; // of the light between the halves' means
    // Near black the background is clipped with its noise, and neither light nor contrast can
    // be read there.
    constexpr double kDarkest = 8; // grey levels
    std::array<double, 2> contrast{}, light{};
    for (size_t half : {0u, 1u}) {
        if (halves[half].total == 0)
            return 0;
        double tail = 0;
        const SignalLevels l = levelsOf(halves[half], tail);
        if (tail < kLeastTail)
            return 0;
        contrast[half] = l.particle - l.background;
        light[half] = lightSum[half] / double(halves[half].total);
    }
    if (light[0] < kDarkest || light[1] < kLeastChange * light[0] || contrast[0] <= 0 ||
        contrast[1] <= 0)
        return 0;
    return std::clamp(std::log(contrast[1] / contrast[0]) / std::log(light[1] / light[0]), 0.0,
                      1.0);
}

// The gain that brings the particles' contrast everywhere to what it is under the typical light.
cv::Mat lightGain(const ParticleFinder::Prepared& p, Polarity polarity)
{
    const double power = contrastFollowsLight(p, polarity);
    if (power < 0.05)
        return {};
    const cv::Mat& bg = p.background[polarityIndex(polarity)];
    const double typical = cv::mean(bg)[0];
    constexpr float kMostGain = 4;
    cv::Mat gain(bg.size(), CV_32F);
    for (int y = 0; y < bg.rows; ++y)
        for (int x = 0; x < bg.cols; ++x)
            gain.at<float>(y, x) =
                std::clamp(float(std::pow(typical / std::max(bg.at<float>(y, x), 0.5f), power)),
                           1 / kMostGain, kMostGain);
    return gain;
}

// Particles lie to one side of the background: the longer tail of the picture's departures
// from a background that favours neither side (a median) is theirs.
Polarity detectPolarity(const cv::Mat& blocks, const ParticleFinder::Prepared& p)
{
    cv::Mat blocks8, median;
    blocks.convertTo(blocks8, CV_8U);
    const int cells = std::min(255, std::max(5, (std::min(blocks.cols, blocks.rows) / 6) | 1));
    cv::medianBlur(blocks8, median, cells);
    median.convertTo(median, CV_32F);
    ParticleFinder::Prepared neutral;
    neutral.block = p.block;
    neutral.denoised = p.denoised;
    cv::Mat spread;
    cv::resize(median, spread, {median.cols * p.block, median.rows}, 0, 0, cv::INTER_LINEAR);
    neutral.background[0] = spread.colRange(0, p.area.width);
    const SignalHistogram h = histogramOf(neutral, Polarity::Dark); // particles dark: positive
    const float middle = h.quantile(0.5);
    const float darkTail = h.quantile(0.998) - middle, brightTail = middle - h.quantile(0.002);
    return brightTail > darkTail ? Polarity::Bright : Polarity::Dark;
}

} // namespace

void ParticleFinder::Prepared::signal(Polarity polarity, const cv::Rect& roi, cv::Mat& out) const
{
    out.create(roi.size(), CV_32F);
    const cv::Mat& bg = background[polarityIndex(polarity)];
    const cv::Mat& scale = gain[polarityIndex(polarity)];
    const float sign = polarity == Polarity::Dark ? -1.f : 1.f;
    cv::parallel_for_(cv::Range(0, roi.height), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const int py = roi.y + y;
            const GridRow b(bg, block, py, roi.x);
            const ushort* dn = denoised.ptr<ushort>(py) + roi.x;
            float* o = out.ptr<float>(y);
            for (int x = 0; x < roi.width; ++x)
                o[x] = sign * (dn[x] * (1.f / 256) - b[x]);
            if (scale.empty())
                continue;
            const GridRow g(scale, block, py, roi.x);
            for (int x = 0; x < roi.width; ++x)
                o[x] *= g[x];
        }
    });
}

ParticleFinder::Prepared::ScratchLoan::ScratchLoan(const Prepared& prepared) : m_prepared(prepared)
{
    const std::lock_guard lock(prepared.m_scratchLock);
    m_scratch = prepared.m_scratch ? std::move(prepared.m_scratch) : std::make_unique<Scratch>();
}

ParticleFinder::Prepared::ScratchLoan::~ScratchLoan()
{
    // Beyond 4096 x 4096 pixels a find runs with a progress bar anyway; the idle dialog should
    // not hold gigabytes.
    constexpr double kLargestKept = 4096.0 * 4096.0;
    if (double(m_scratch->labels.total()) > kLargestKept)
        return;
    const std::lock_guard lock(m_prepared.m_scratchLock);
    m_prepared.m_scratch = std::move(m_scratch);
}

bool preparePicture(const cv::Mat& fullGrey, ParticleFinder::Prepared& p, const Progress& progress)
{
    p.pictureSize = QSize(fullGrey.cols, fullGrey.rows);
    p.dataBar = findDataBar(fullGrey);
    p.area = p.dataBar.empty() ? cv::Rect(0, 0, fullGrey.cols, fullGrey.rows)
                               : cv::Rect(0, 0, fullGrey.cols, p.dataBar.y);
    const cv::Mat grey = fullGrey(p.area);
    if (!keepGoing(progress, 0.05))
        return false;

    // The background for each polarity.
    p.block = std::clamp(std::max(grey.cols, grey.rows) / 128, 8, 64);
    const int cw = (grey.cols + p.block - 1) / p.block, ch = (grey.rows + p.block - 1) / p.block;
    cv::Mat blocks;
    cv::resize(grey, blocks, {cw, ch}, 0, 0, cv::INTER_AREA);
    blocks.convertTo(blocks, CV_32F);
    for (Polarity polarity : {Polarity::Dark, Polarity::Bright}) {
        cv::Mat spread;
        cv::resize(coarseBackground(blocks, polarity), spread, {cw * p.block, ch}, 0, 0,
                   cv::INTER_LINEAR);
        p.background[polarityIndex(polarity)] = spread.colRange(0, grey.cols).clone();
    }
    if (!keepGoing(progress, 0.1))
        return false;

    // Denoise enough that particles stand ten noise widths clear of the background.
    const float noise = rawNoise(grey);
    p.denoiseSigma = 1.0f;
    if (!smooth(grey, p.denoiseSigma, p.denoised, progress, 0.1, 0.5))
        return false;
    double tail[2] = {0, 0};
    for (Polarity polarity : {Polarity::Dark, Polarity::Bright}) {
        p.gain[polarityIndex(polarity)] = lightGain(p, polarity);
        p.levels[polarityIndex(polarity)] =
            levelsOf(histogramOf(p, polarity), tail[polarityIndex(polarity)]);
    }
    p.polarity = detectPolarity(blocks, p);
    const SignalLevels& found = p.levels[polarityIndex(p.polarity)];
    const float snr = (found.particle - found.background) / found.noise;
    if (snr < 10 && snr > 0) {
        p.denoiseSigma = std::min(2.0f, p.denoiseSigma * 10 / snr);
        if (!smooth(grey, p.denoiseSigma, p.denoised, progress, 0.5, 0.9))
            return false;
        for (Polarity polarity : {Polarity::Dark, Polarity::Bright})
            p.levels[polarityIndex(polarity)] =
                levelsOf(histogramOf(p, polarity), tail[polarityIndex(polarity)]);
    }

    // A flat picture: no grey level differs from the commonest by more than noise would make.
    cv::Mat sample;
    cv::resize(grey, sample, {std::min(grey.cols, 512), std::min(grey.rows, 512)}, 0, 0,
               cv::INTER_NEAREST);
    double lo = 0, hi = 0;
    cv::minMaxLoc(sample, &lo, &hi);
    if (hi - lo <= 2 || (tail[0] < 1e-5 && tail[1] < 1e-5 && hi - lo <= 6 * noise))
        p.problem = FindProblem::FlatPicture;
    return keepGoing(progress, 1.0);
}

} // namespace analysis

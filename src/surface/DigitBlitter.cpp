#include "surface/DigitBlitter.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PELLISK_SSE2 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PELLISK_AVX2 1
#endif

namespace surface {

namespace {

// A colour channel times a coverage, over 255, rounded: the painter's own formula, four
// channels of a pixel at a time.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// `color` laid over a pixel with coverage `a`, exactly as the painter lays a glyph's coverage.
inline void blendPixel(quint32& pixel, quint32 color, quint32 a)
{
    if (a == 0)
        return;
    const quint32 s = byteMul(color, a);
    pixel = s + byteMul(pixel, 255 - qAlpha(s));
}

void blendRow(quint32* dst, const quint8* alpha, int n, quint32 color)
{
    int i = 0;
#ifdef PELLISK_SSE2
    // The same sums on four pixels at once: each channel in 16 bits, where no step overflows
    // (255 × 255 plus the rounding stays below 65536). `color` is opaque, so the coverage is
    // also the alpha of its share.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255), kHalf = _mm_set1_epi16(0x80);
    const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
    const auto mul = [&](__m128i x, __m128i a) {
        const __m128i t = _mm_mullo_epi16(x, a);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), kHalf), 8);
    };
    for (; i + 4 <= n; i += 4) {
        quint32 four;
        std::memcpy(&four, alpha + i, 4);
        if (four == 0)
            continue;
        __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero);
        a = _mm_unpacklo_epi16(a, a);
        const __m128i aLow = _mm_unpacklo_epi32(a, a), aHigh = _mm_unpackhi_epi32(a, a);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i low = _mm_add_epi16(
            mul(color16, aLow), mul(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, aLow)));
        const __m128i high = _mm_add_epi16(
            mul(color16, aHigh), mul(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, aHigh)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i)
        blendPixel(dst[i], color, alpha[i]);
}

#ifdef PELLISK_AVX2
__attribute__((target("avx2"))) inline __m256i byteMul16(__m256i x, __m256i a)
{
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
}

// Eight pixels at a time where the processor has AVX2: the same sums as blendRow().
__attribute__((target("avx2"))) void blendRowAvx2(quint32* dst, const quint8* alpha, int n,
                                                  quint32 color)
{
    int i = 0;
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256i spread = _mm256_set1_epi32(0x00010001);
    const __m256i color16 = _mm256_cvtepu8_epi16(_mm_set1_epi32(int(color)));
    for (; i + 8 <= n; i += 8) {
        quint64 eight;
        std::memcpy(&eight, alpha + i, 8);
        if (eight == 0)
            continue;
        // Each pixel's coverage in the four 16-bit lanes of its channels.
        const __m128i a16 = _mm_cvtepu8_epi16(_mm_cvtsi64_si128(qint64(eight)));
        const __m256i aLow =
            _mm256_mullo_epi32(_mm256_cvtepu16_epi32(_mm_unpacklo_epi16(a16, a16)), spread);
        const __m256i aHigh =
            _mm256_mullo_epi32(_mm256_cvtepu16_epi32(_mm_unpackhi_epi16(a16, a16)), spread);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i dLow = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d));
        const __m256i dHigh = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1));
        const __m256i low = _mm256_add_epi16(byteMul16(color16, aLow),
                                             byteMul16(dLow, _mm256_sub_epi16(k255, aLow)));
        const __m256i high = _mm256_add_epi16(byteMul16(color16, aHigh),
                                              byteMul16(dHigh, _mm256_sub_epi16(k255, aHigh)));
        // Packing works within each half; the permutation puts the pixels back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), packed);
    }
    blendRow(dst + i, alpha + i, n - i, color);
}
#endif

using RowBlend = void (*)(quint32*, const quint8*, int, quint32);

void blendRowPlain(quint32* dst, const quint8* alpha, int n, quint32 color)
{
    for (int i = 0; i < n; ++i)
        blendPixel(dst[i], color, alpha[i]);
}

RowBlend blendFor(int pixels)
{
#ifdef PELLISK_AVX2
    if (pixels >= 8 && __builtin_cpu_supports("avx2"))
        return blendRowAvx2;
#endif
    return pixels >= 4 ? blendRow : blendRowPlain;
}

RowBlend s_blend = blendFor(8);

bool isPowerOfTwo(qreal v, int& n)
{
    n = int(v);
    return qreal(n) == v && n >= 1 && n <= 8 && (n & (n - 1)) == 0;
}

// A deterministic noisy background: every channel value and coverage meets many others.
void fillWithNoise(QImage& image)
{
    quint32 state = 2463534242u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = state | 0xff000000u;
        }
    }
}

} // namespace

void DigitBlitter::setVectorWidth(int pixels) { s_blend = blendFor(pixels); }

void DigitBlitter::setFont(const QRawFont& font, const quint32 (&glyphs)[10])
{
    m_font = font;
    std::copy(std::begin(glyphs), std::end(glyphs), std::begin(m_glyphs));
    m_scales.clear();
}

bool DigitBlitter::fractionOf(qreal device, int& whole, int& sixtyFourths)
{
    const qreal floor = std::floor(device);
    const qreal sixtyFourthsExact = (device - floor) * 64;
    if (!std::isfinite(device) || std::abs(floor) > 1e6 ||
        sixtyFourthsExact != std::floor(sixtyFourthsExact))
        return false;
    whole = int(floor);
    sixtyFourths = int(sixtyFourthsExact);
    return true;
}

// The coverage of a digit, read off the painter's own drawing of it in white on black: the
// red channel of each pixel is then the coverage the painter blended with.
const DigitBlitter::Coverage& DigitBlitter::coverage(Scale& scale, int factor, int digit,
                                                     int sixtyFourths)
{
    Coverage& c = scale.coverage[std::size_t(digit * 64 + sixtyFourths)];
    if (c.taken)
        return c;
    c.taken = true;
    const int h = int(std::ceil(m_font.ascent() + m_font.descent())) + 4;
    QImage sheet(4 * h * factor, 4 * h * factor, QImage::Format_RGB32);
    sheet.setDevicePixelRatio(factor);
    sheet.fill(Qt::black);
    {
        QPainter p(&sheet);
        p.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes({m_glyphs[digit]});
        run.setPositions({QPointF(h + sixtyFourths / 64.0 / factor, 2 * h)});
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    QRect ink;
    for (int y = 0; y < sheet.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(sheet.constScanLine(y));
        for (int x = 0; x < sheet.width(); ++x)
            if (line[x] & 0x00ffffffu)
                ink |= QRect(x, y, 1, 1);
    }
    if (ink.isEmpty())
        return c;
    c.left = ink.left() - h * factor;
    c.top = ink.top() - 2 * h * factor;
    c.width = ink.width();
    c.height = ink.height();
    c.stride = (c.width + 7) & ~7;
    c.alpha.assign(std::size_t(c.stride * c.height), 0);
    for (int y = 0; y < c.height; ++y) {
        const auto* line =
            reinterpret_cast<const quint32*>(sheet.constScanLine(ink.top() + y)) + ink.left();
        for (int x = 0; x < c.width; ++x)
            c.alpha[std::size_t(y * c.stride + x)] = quint8(qRed(line[x]));
    }
    return c;
}

// Whether digits blitted into pictures of `format` at `factor` come out as the painter draws
// them: a sample of digits at all the offsets their advances give, in several colours, over a
// noisy background, drawn both ways.
bool DigitBlitter::agrees(Scale& scale, int factor, QImage::Format format)
{
    const auto known = scale.agrees.find(format);
    if (known != scale.agrees.end())
        return known->second;
    bool& result = scale.agrees[format];
    result = false;
    const QList<QPointF> advances =
        m_font.advancesForGlyphIndexes(QList<quint32>(std::begin(m_glyphs), std::end(m_glyphs)));
    if (advances.size() != 10)
        return false;
    const QString texts[] = {QStringLiteral("0123456789"), QStringLiteral("9876543210"),
                             QStringLiteral("1357924680"), QStringLiteral("3141592653")};
    const QRgb colors[] = {qRgb(255, 0, 0), qRgb(128, 64, 200), qRgb(255, 255, 255), qRgb(0, 0, 0),
                           qRgb(0, 255, 255)};
    const int h = int(std::ceil(m_font.ascent() + m_font.descent())) + 2;
    const qreal width = 12 * (advances[8].x() + 2);
    QImage painted(int(width * factor), 6 * h * factor, format);
    painted.setDevicePixelRatio(factor);
    fillWithNoise(painted);
    QImage blitted = painted.copy();
    QPainter p(&painted);
    std::vector<quint8> digits;
    QList<QPointF> positions;
    for (int row = 0; row < 5; ++row) {
        digits.clear();
        positions.clear();
        for (int t = 0; t < 4; ++t) {
            // Texts overlap, across rows too, as labels of neighbouring markers do.
            QPointF at(1 + 3 * t, (row + 1) * h + 2 * t);
            for (QChar ch : texts[t]) {
                const int d = ch.unicode() - '0';
                digits.push_back(quint8(d));
                positions.push_back(at);
                at.rx() += advances[d].x();
            }
        }
        drawByPainter(p, digits, positions, colors[row]);
        Target target{
            blitted.bits(), blitted.bytesPerLine(), factor, QPoint(0, 0), {blitted.rect()}};
        if (!blit(scale, target, digits, positions, colors[row]))
            return false;
    }
    p.end();
    result = painted == blitted;
    return result;
}

bool DigitBlitter::blit(Scale& scale, const Target& target, const std::vector<quint8>& digits,
                        const QList<QPointF>& positions, QRgb color)
{
    struct Place {
        const Coverage* coverage;
        QPoint at;
    };
    std::vector<Place> places;
    places.reserve(digits.size());
    qreal lastY = qQNaN();
    int y = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const QPointF at = positions[qsizetype(i)];
        if (at.y() != lastY) {
            int yFraction = 0;
            if (!fractionOf(at.y() * target.scale + target.offset.y(), y, yFraction) ||
                yFraction != 0)
                return false;
            lastY = at.y();
        }
        int x = 0, xFraction = 0;
        if (digits[i] > 9 || !fractionOf(at.x() * target.scale + target.offset.x(), x, xFraction))
            return false;
        const Coverage& c = coverage(scale, target.scale, digits[i], xFraction);
        places.push_back({&c, QPoint(x + c.left, y + c.top)});
    }
    for (const Place& place : places) {
        const Coverage& c = *place.coverage;
        const QRect glyph(place.at, QSize(c.width, c.height));
        for (const QRect& clip : target.clip) {
            const QRect part = glyph & clip;
            if (part.isEmpty())
                continue;
            const int skipped = part.left() - glyph.left();
            // The padding of a row has no coverage and leaves its pixels as they are, so a
            // whole row may be blended in eights where its padding stays inside the clip.
            int width = part.width();
            const int padded = (width + 7) & ~7;
            if (skipped + padded <= c.stride && part.left() + padded - 1 <= clip.right())
                width = padded;
            const quint8* alpha =
                &c.alpha[std::size_t((part.top() - glyph.top()) * c.stride + skipped)];
            uchar* line = target.bits + qsizetype(part.top()) * target.bytesPerLine;
            for (int row = part.top(); row <= part.bottom(); ++row) {
                s_blend(reinterpret_cast<quint32*>(line) + part.left(), alpha, width, color);
                alpha += c.stride;
                line += target.bytesPerLine;
            }
        }
    }
    return true;
}

void DigitBlitter::drawByPainter(QPainter& p, const std::vector<quint8>& digits,
                                 const QList<QPointF>& positions, QRgb color) const
{
    QList<quint32> glyphs;
    glyphs.reserve(qsizetype(digits.size()));
    for (quint8 d : digits)
        glyphs.append(m_glyphs[d]);
    QGlyphRun run;
    run.setRawFont(m_font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.setPen(QColor::fromRgba(color));
    p.drawGlyphRun(QPointF(0, 0), run);
}

bool DigitBlitter::draw(QPainter& p, const std::vector<quint8>& digits,
                        const QList<QPointF>& positions, QRgb color)
{
    QPaintEngine* engine = p.paintEngine();
    if (!m_font.isValid() || qAlpha(color) != 255 || !engine ||
        engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached() || p.hasClipping() || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !p.testRenderHint(QPainter::TextAntialiasing) ||
        p.worldTransform().type() > QTransform::TxTranslate)
        return false;
    // The painter's scale must be the picture's own, a whole power of two, and its origin
    // must sit on a device pixel, so that every glyph meets the pixels at an offset its
    // coverage was taken at.
    const QTransform device = p.deviceTransform();
    int factor = 1;
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() ||
        !isPowerOfTwo(device.m11(), factor) || image->devicePixelRatio() != device.m11() ||
        device.dx() != std::floor(device.dx()) || device.dy() != std::floor(device.dy()))
        return false;
    Scale& scale = m_scales[factor];
    if (!agrees(scale, factor, format))
        return false;
    Target target{const_cast<uchar*>(image->constBits()),
                  image->bytesPerLine(),
                  factor,
                  QPoint(int(device.dx()), int(device.dy())),
                  {}};
    const QRegion systemClip = engine->systemClip();
    const QRect whole = image->rect();
    if (systemClip.isEmpty())
        target.clip.push_back(whole);
    for (const QRect& r : systemClip)
        if (!(r & whole).isEmpty())
            target.clip.push_back(r & whole);
    return blit(scale, target, digits, positions, color);
}

} // namespace surface

#include "engine/render/SoftBlit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::soft {

namespace {

// SDL's per-pixel alpha blend for like formats: clear pixels keep the canvas, solid ones replace
// it, the rest mix with >>8 arithmetic, and the canvas alpha is raised the same way.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const uint32_t inv = 255 - a;
    const uint32_t b = ((s & 0xff) * a >> 8) + ((d & 0xff) * inv >> 8);
    const uint32_t g = (((s >> 8) & 0xff) * a >> 8) + (((d >> 8) & 0xff) * inv >> 8);
    const uint32_t r = (((s >> 16) & 0xff) * a >> 8) + (((d >> 16) & 0xff) * inv >> 8);
    const uint32_t da = (a * 255 >> 8) + ((d >> 24) * inv >> 8);
    return (da << 24) | (r << 16) | (g << 8) | b;
}

void BlendRow(uint32_t* dst, const uint32_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i solid = _mm_set1_epi32(255);
    const __m128i low8 = _mm_set1_epi16(0x00ff);
    // The alpha lane of each pixel mixes with a factor of 255, not with the alpha itself.
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i a = _mm_srli_epi32(s, 24);
        const __m128i clear = _mm_cmpeq_epi32(a, zero);
        const int clearMask = _mm_movemask_epi8(clear);
        if (clearMask == 0xffff) continue;
        const __m128i full = _mm_cmpeq_epi32(a, solid);
        if (_mm_movemask_epi8(full) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // A in both 16-bit halves
        const __m128i aLo = _mm_unpacklo_epi32(a2, a2), aHi = _mm_unpackhi_epi32(a2, a2);
        const __m128i fLo = _mm_or_si128(aLo, alphaLane), fHi = _mm_or_si128(aHi, alphaLane);
        const __m128i iLo = _mm_xor_si128(aLo, low8), iHi = _mm_xor_si128(aHi, low8);
        const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
        const __m128i rLo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sLo, fLo), 8),
                                          _mm_srli_epi16(_mm_mullo_epi16(dLo, iLo), 8));
        const __m128i rHi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sHi, fHi), 8),
                                          _mm_srli_epi16(_mm_mullo_epi16(dHi, iHi), 8));
        __m128i out = _mm_packus_epi16(rLo, rHi);
        out = _mm_or_si128(_mm_andnot_si128(full, out), _mm_and_si128(full, s));
        if (clearMask != 0) out = _mm_or_si128(_mm_andnot_si128(clear, out), _mm_and_si128(clear, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) dst[i] = BlendPixel(src[i], dst[i]);
}

// SDL's general blitter with colour and alpha modulation, blended or not.
inline uint32_t ModulatePixel(uint32_t s, uint32_t d, const Paint& p) {
    {
        uint32_t sr = (s >> 16) & 0xff, sg = (s >> 8) & 0xff, sb = s & 0xff, sa = s >> 24;
        sr = sr * p.r / 255;
        sg = sg * p.g / 255;
        sb = sb * p.b / 255;
        sa = sa * p.a / 255;
        if (!p.blend) return (sa << 24) | (sr << 16) | (sg << 8) | sb;
        if (sa < 255) {
            sr = sr * sa / 255;
            sg = sg * sa / 255;
            sb = sb * sa / 255;
        }
        const uint32_t inv = 255 - sa;
        const uint32_t dr = sr + inv * ((d >> 16) & 0xff) / 255;
        const uint32_t dg = sg + inv * ((d >> 8) & 0xff) / 255;
        const uint32_t db = sb + inv * (d & 0xff) / 255;
        const uint32_t da = sa + inv * (d >> 24) / 255;
        return (da << 24) | (dr << 16) | (dg << 8) | db;
    }
}

void ModulateRow(uint32_t* dst, const uint32_t* src, int n, const Paint& p) {
    for (int i = 0; i < n; ++i) dst[i] = ModulatePixel(src[i], dst[i], p);
}

// a and b mixed by f/256, two channels at a time.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f) >> 8) & 0x00ff00ffu;
    const uint32_t ag = ((((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f)) & 0xff00ff00u;
    return rb | ag;
}

}  // namespace

void Blit(const Canvas& dst, const Image& src, int x, int y, const Paint& paint) {
    if (!dst.pixels || !src.pixels) return;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + src.width, dst.width), y1 = std::min(y + src.height, dst.height);
    if (x1 <= x0 || y1 <= y0) return;
    const int n = x1 - x0;
    const bool plain = paint.Plain();
    for (int row = y0; row < y1; ++row) {
        uint32_t* d = dst.pixels + static_cast<ptrdiff_t>(row) * dst.pitch + x0;
        const uint32_t* s = src.pixels + static_cast<ptrdiff_t>(row - y) * src.pitch + (x0 - x);
        if (!plain)
            ModulateRow(d, s, n, paint);
        else if (paint.blend)
            BlendRow(d, s, n);
        else
            std::memcpy(d, s, static_cast<size_t>(n) * sizeof(uint32_t));
    }
}

void BlitAffine(const Canvas& dst, const Image& src, const Affine& to, const Paint& paint) {
    if (!dst.pixels || !src.pixels || src.width <= 0 || src.height <= 0) return;
    const float det = to.ex.x * to.ey.y - to.ex.y * to.ey.x;
    if (std::fabs(det) < 1e-6f) return;
    // From a canvas pixel's centre back to texel space: (s, t) in [0, 1] spans the image.
    const float W = static_cast<float>(src.width), H = static_cast<float>(src.height);
    const float sx = to.ey.y / det * W, sy = -to.ey.x / det * W;  // texel u per canvas x, y
    const float tx = -to.ex.y / det * H, ty = to.ex.x / det * H;  // texel v per canvas x, y
    float minX = to.origin.x, maxX = minX, minY = to.origin.y, maxY = minY;
    const Vec2 corners[3] = {to.origin + to.ex, to.origin + to.ey, to.origin + to.ex + to.ey};
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
    const int x1 = std::min(dst.width, static_cast<int>(std::ceil(maxX)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
    const int y1 = std::min(dst.height, static_cast<int>(std::ceil(maxY)) + 1);
    const bool plain = paint.Plain() && paint.blend;
    constexpr float kOne = 256.0f;  // texel coordinates in 24.8 fixed point
    for (int y = y0; y < y1; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - to.origin.y;
        const float dx = static_cast<float>(x0) + 0.5f - to.origin.x;
        // Texel position minus half a texel, so a texel's centre samples it alone.
        float u = dx * sx + dy * sy - 0.5f, v = dx * tx + dy * ty - 0.5f;
        // The span of this row whose samples can touch the image (one texel of fade around it).
        int from = x0, until = x1;
        const auto clip = [&](float start, float step, float hi) {
            if (std::fabs(step) < 1e-9f) {
                if (start < -1.0f || start > hi) until = from;
                return;
            }
            float a = (-1.0f - start) / step, b = (hi - start) / step;
            if (a > b) std::swap(a, b);
            from = std::max(from, x0 + static_cast<int>(std::floor(a)));
            until = std::min(until, x0 + static_cast<int>(std::ceil(b)) + 1);
        };
        clip(u, sx, W);
        clip(v, tx, H);
        if (until <= from) continue;
        u += sx * static_cast<float>(from - x0);
        v += tx * static_cast<float>(from - x0);
        int32_t fu = static_cast<int32_t>(std::floor(u * kOne)), fv = static_cast<int32_t>(std::floor(v * kOne));
        const int32_t du = static_cast<int32_t>(std::lround(sx * kOne)), dv = static_cast<int32_t>(std::lround(tx * kOne));
        uint32_t* out = dst.pixels + static_cast<ptrdiff_t>(y) * dst.pitch;
        const int32_t lastU = src.width - 1, lastV = src.height - 1;
        for (int x = from; x < until; ++x, fu += du, fv += dv) {
            const int32_t iu = fu >> 8, iv = fv >> 8;
            if (iu < -1 || iv < -1 || iu > lastU || iv > lastV) continue;
            uint32_t p00, p10, p01, p11;
            if (iu >= 0 && iv >= 0 && iu < lastU && iv < lastV) {
                const uint32_t* q = src.pixels + static_cast<ptrdiff_t>(iv) * src.pitch + iu;
                p00 = q[0];
                p10 = q[1];
                p01 = q[src.pitch];
                p11 = q[src.pitch + 1];
            } else {
                // Texels outside the image are its edge colour with no cover, so edges fade
                // without darkening.
                const auto at = [&](int32_t cu, int32_t cv) {
                    const bool inside = cu >= 0 && cv >= 0 && cu <= lastU && cv <= lastV;
                    const uint32_t p = src.pixels[static_cast<ptrdiff_t>(std::clamp(cv, 0, lastV)) * src.pitch +
                                                  std::clamp(cu, 0, lastU)];
                    return inside ? p : p & 0x00ffffffu;
                };
                p00 = at(iu, iv);
                p10 = at(iu + 1, iv);
                p01 = at(iu, iv + 1);
                p11 = at(iu + 1, iv + 1);
            }
            if (((p00 | p10 | p01 | p11) >> 24) == 0) continue;
            const uint32_t wu = static_cast<uint32_t>(fu & 0xff), wv = static_cast<uint32_t>(fv & 0xff);
            const uint32_t texel = Mix(Mix(p00, p10, wu), Mix(p01, p11, wu), wv);
            out[x] = plain ? BlendPixel(texel, out[x]) : ModulatePixel(texel, out[x], paint);
        }
    }
}

}  // namespace eng::soft

// sushi-levels: loudness figures of a recording made with --audio-out (and its --audio-stems).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The number of arguments picks the report: the mix alone gives length and peak, the two stems add
// loudness, and --at needs both stems and at least one time.
constexpr const char* kUsage =
    "usage: sushi-levels MIX.wav [MUSIC.wav EFFECTS.wav [--at SECONDS...]]\n"
    "  --at: the effects' loudest window in the 0.35 s from each time (when an event's sound is heard)\n";
constexpr double kAtSpan = 0.35;
constexpr double kWindow = 0.05;       // seconds per loudness window
// -50 dB is an RMS of about 0.0032 of full scale, or roughly 104 in 16-bit sample units.
constexpr double kSoundingDb = -50.0;  // a stem window under this is silence

struct Wav {
    int rate = 0;
    std::vector<int16_t> samples;  // interleaved stereo
};

// A file that can't be opened reads as empty and fails the size check. On false, w may be partly
// filled and must not be used.
bool Load(const std::string& path, Wav& w) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto le32 = [&](size_t p) {
        return uint32_t(b[p]) | uint32_t(b[p + 1]) << 8 | uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 3]) << 24;
    };
    // The size is checked first, because the header bytes up to offset 43 are then read without
    // further checks.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF") return false;
    // Only what --audio-out writes: 16-bit stereo PCM with a 44-byte header.
    if (b[22] != 2 || b[34] != 16) return false;
    w.rate = static_cast<int>(le32(24));
    // Takes the smaller of the size the header claims and the bytes present: a claim of 1000 bytes
    // in a 544-byte file gives 500 bytes, so 250 samples.
    const size_t n = std::min<size_t>(le32(40), b.size() - 44) / 2;
    w.samples.resize(n);
    for (size_t i = 0; i < n; ++i) w.samples[i] = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
    return w.rate > 0;
}

// The floor of 1e-9 keeps the logarithm finite, so digital silence reads as -180 dB.
double Db(double x) {
    return 20.0 * std::log10(std::max(x, 1e-9));
}

// RMS of each window, full scale 1.
std::vector<double> Windows(const Wav& w) {
    const size_t frames = static_cast<size_t>(kWindow * w.rate);
    std::vector<double> out;
    // Steps by whole windows; a shorter rest at the end is left out. At 48000 Hz a window is 2400
    // frames, or 4800 samples over both channels.
    for (size_t start = 0; (start + frames) * 2 <= w.samples.size(); start += frames) {
        double sum = 0.0;
        for (size_t i = 2 * start; i < 2 * (start + frames); ++i) sum += double(w.samples[i]) * w.samples[i];
        out.push_back(std::sqrt(sum / (2.0 * frames)) / 32768.0);
    }
    return out;
}

// Averages squares, not levels. As the windows are equally long, this equals the RMS over all
// their samples: 0.3 and 0.4 give 0.354. An empty range gives 0.
double Rms(const std::vector<double>& windows, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += windows[i] * windows[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool at = argc > 5 && std::string(argv[4]) == "--at";
    if (argc != 2 && argc != 4 && !at) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Wav mix;
    if (!Load(argv[1], mix)) {
        std::fprintf(stderr, "%s: not a 16-bit stereo WAV\n", argv[1]);
        return 1;
    }
    int peak = 0;
    // Widened to int before abs, so -32768 gives 32768, which is 0 dBFS.
    for (int16_t s : mix.samples) peak = std::max(peak, std::abs(int(s)));
    std::printf("seconds %.2f\npeak_dbfs %.2f\n", double(mix.samples.size() / 2) / mix.rate,
                Db(peak / 32768.0));
    if (argc == 2) return 0;
    Wav music, effects;
    if (!Load(argv[2], music) || !Load(argv[3], effects)) {
        std::fprintf(stderr, "the stems are not 16-bit stereo WAVs\n");
        return 1;
    }
    const auto m = Windows(music);
    const auto e = Windows(effects);
    const size_t perSecond = static_cast<size_t>(std::lround(1.0 / kWindow));
    // When the music is first heard, and how loud its first second is.
    size_t firstHeard = 0;
    while (firstHeard < m.size() && Db(m[firstHeard]) <= kSoundingDb) ++firstHeard;
    // Counted from the start of the file, not from where the music is first heard; the minimum
    // covers stems under a second.
    const double firstSecond = Rms(m, 0, std::min(perSecond, m.size()));
    // Effects come and go: their level is the one they have while they sound.
    std::vector<double> sounding;
    for (double x : e)
        if (Db(x) > kSoundingDb) sounding.push_back(x);
    // Includes silent windows, unlike the effects' level.
    const double musicDb = Db(Rms(m, 0, m.size()));
    std::printf("music_first_heard_s %.2f\nmusic_first_second_db %.1f\nmusic_db %.1f\n",
                firstHeard < m.size() ? double(firstHeard) * kWindow : -1.0, Db(firstSecond), musicDb);
    if (sounding.empty()) {
        std::printf("effects_db none\n");
    } else {
        const double effectsDb = Db(Rms(sounding, 0, sounding.size()));
        std::printf("effects_db %.1f\neffects_over_music_db %.1f\n", effectsDb, effectsDb - musicDb);
    }
    for (int i = 5; at && i < argc; ++i) {
        const double t = std::atof(argv[i]);
        const size_t from = static_cast<size_t>(std::max(0.0, t / kWindow));
        // Seven windows plus one, because a time usually falls inside a window: 1.02 s starts at
        // window 20 and ends before 28, covering 1.00 to 1.40 s. Past the stem's end the loop is
        // skipped and -180 is printed.
        const size_t to = std::min(e.size(), from + static_cast<size_t>(std::lround(kAtSpan / kWindow)) + 1);
        double loudest = 0.0;
        for (size_t w = from; w < to; ++w) loudest = std::max(loudest, e[w]);
        std::printf("effects_at %s %.1f\n", argv[i], Db(loudest));
    }
    return 0;
}

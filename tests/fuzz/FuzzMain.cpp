// Without libFuzzer the same targets replay their corpus and a fixed number of inputs derived
// from it, so the normal test command runs them on every build.
//   fuzz_TARGET CORPUS_DIR [N]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target that is linked with this main.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Reads the files directly in the folder, not those in subfolders, as raw bytes.
std::vector<std::string> ReadCorpus(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());  // the same order, so the same derived inputs
    std::vector<std::string> out;
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        out.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return out;
}

// Byte flips, inserted and removed runs, cuts and splices of two corpus entries.
std::string Mutate(const std::vector<std::string>& corpus, std::mt19937_64& rng) {
    // The corpus must not be empty, or the remainder would divide by zero; main checks this before
    // calling.
    std::string s = corpus[rng() % corpus.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    static const char* kTokens[] = {"\n",    "\t",       "\r\n",
                                    "{",     "}",        "[",
                                    "\"",    "<",        ">",
                                    "</",    "=",        "nan",
                                    "1e999", "-1",       "99999999999999999999",
                                    "1e38",  "\\",       "\xEF\xBB\xBF",
                                    "&#0;",  "<![CDATA["};
    for (int i = 0; i < edits; ++i) {
        // The position may equal the length, which is valid for inserting, erasing and resizing,
        // and means the end of the string.
        const size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 6) {
            case 0:
                // Here the end is not a valid index, so the remainder wraps it round to the first
                // byte.
                if (!s.empty()) s[at % s.size()] = static_cast<char>(rng());
                break;
            case 1:
                s.insert(at, kTokens[rng() % std::size(kTokens)]);
                break;
            case 2:
                // Removes up to 15 bytes; erase stops at the end by itself.
                s.erase(at, rng() % 16);
                break;
            case 3:
                // Only ever shortens, because the position is at most the length.
                s.resize(at);
                break;
            case 4: {
                const std::string& other = corpus[rng() % corpus.size()];
                const size_t from = other.empty() ? 0 : rng() % other.size();
                // Up to 63 bytes of an entry, possibly the same one, and fewer where it ends
                // sooner.
                s.insert(at, other.substr(from, rng() % 64));
                break;
            }
            case 5:
                s.insert(at, std::string(rng() % 64, static_cast<char>(rng())));
                break;
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [N]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> corpus = ReadCorpus(argv[1]);
    if (corpus.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[1]);
        return 2;
    }
    // Text that is not a number reads as 0, and then only the corpus itself is replayed.
    const long n = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    for (const std::string& s : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    // The fixed seed and the sorted corpus let a run of the same build derive the same inputs
    // again, so a failure can be repeated.
    std::mt19937_64 rng(20240601);
    for (long i = 0; i < n; ++i) {
        const std::string s = Mutate(corpus, rng);
        // The result is ignored: a target reports a failure by ending the process, as FuzzPrefs
        // does with abort. Reaching the message below means that all inputs passed.
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    std::printf("%zu corpus inputs and %ld derived ones ran\n", corpus.size(), n);
    return 0;
}

// kistenbote-serve-bench: how fast serveAppRequest answers from the embedded
// export, beside Debian's `brotli -d` on the same stored bytes. Prints figures;
// not a test. The brotli figures include starting the process.
//
//   kistenbote-serve-bench [seconds per measurement, default 1]
#include "core/embedded_assets.hpp"
#include "core/origin.hpp"
#include "core/serve.hpp"

#include <brotli/decode.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "kistenbote-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error{"mkdtemp failed"};
        }
        path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const noexcept { return path_; }

private:
    fs::path path_;
};

struct Rate {
    double megabytesPerSecond;
    std::size_t rounds;
    double secondsPerRound;
};

// Repeats `once` (which yields the bytes it produced) until `seconds` have passed.
Rate measure(double seconds, const std::function<std::size_t()>& once) {
    std::size_t bytes = once(); // warm-up
    bytes = 0;
    std::size_t rounds = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        bytes += once();
        ++rounds;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < seconds);
    return Rate{static_cast<double>(bytes) / 1e6 / elapsed.count(), rounds,
                elapsed.count() / static_cast<double>(rounds)};
}

// Runs `brotli -d -c file > /dev/null`; false when it fails.
bool brotliDecompress(const std::string& file) {
    std::vector<std::string> words{"brotli", "-d", "-c", file};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "brotli", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `startup`: seconds one `brotli -d` run of an empty stream takes, subtracted
// once per spawned process for the net figure.
// The library's one-shot decoder into a buffer of the known size: the floor
// for what decompression alone costs.
std::size_t decodeKnownSize(std::span<const std::uint8_t> compressed, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::size_t produced = out.size();
    if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &produced, out.data()) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
        std::exit(1);
    }
    return produced;
}

void report(const char* label, std::size_t files, std::size_t bytes, Rate ours, Rate theirs, double startup,
            Rate library) {
    const double net = theirs.secondsPerRound - startup * static_cast<double>(files);
    const double netRate = net > 0 ? static_cast<double>(bytes) / 1e6 / net : 0.0;
    std::printf("%s: %zu file(s), %zu bytes\n", label, files, bytes);
    std::printf("  serveAppRequest          %10.1f MB/s  (%zu rounds)\n", ours.megabytesPerSecond, ours.rounds);
    std::printf("  brotli -d                %10.1f MB/s  (%zu rounds, one process per file)\n",
                theirs.megabytesPerSecond, theirs.rounds);
    std::printf("  brotli -d minus start-up %10.1f MB/s  (estimate)\n", netRate);
    std::printf("  libbrotli one-shot       %10.1f MB/s  (in process, output buffer of known size)\n",
                library.megabytesPerSecond);
    std::printf("  ratio serveAppRequest / brotli -d: %.2f (minus start-up: %.2f)\n",
                ours.megabytesPerSecond / theirs.megabytesPerSecond,
                netRate > 0 ? ours.megabytesPerSecond / netRate : 0.0);
}

} // namespace

int runBenchmark(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const kistenbote::core::EmbeddedAssetTable& table = kistenbote::core::embeddedAssetTable();
    if (table.entries.empty()) {
        std::fprintf(stderr, "kistenbote-serve-bench: the embedded table is empty\n");
        return 1;
    }

    struct File {
        std::string url;
        std::string stored; // path of the stored bytes on disk, for brotli -d
        std::size_t size = 0;
        const std::span<const std::uint8_t>* compressed = nullptr;
    };
    const TemporaryFolder folder;
    std::vector<File> files;
    std::size_t total = 0;
    files.reserve(table.entries.size());
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const auto& entry = table.entries[i];
        File file{std::string{kistenbote::core::AppOrigin} + std::string{entry.key},
                  (folder.path() / (std::to_string(i) + ".br")).string(), 0, &entry.compressed};
        std::ofstream{file.stored, std::ios::binary}.write(reinterpret_cast<const char*>(entry.compressed.data()),
                                                           static_cast<std::streamsize>(entry.compressed.size()));
        file.size = kistenbote::core::serveAppRequest(table, {"GET", file.url}).body.size();
        total += file.size;
        files.push_back(std::move(file));
    }
    const File& largest = *std::max_element(files.begin(), files.end(),
                                            [](const File& a, const File& b) { return a.size < b.size; });

    const auto serveAll = [&] {
        std::size_t bytes = 0;
        for (const File& file : files) {
            bytes += kistenbote::core::serveAppRequest(table, {"GET", file.url}).body.size();
        }
        return bytes;
    };
    const auto brotliOnce = [](const std::string& stored) {
        if (!brotliDecompress(stored)) {
            std::fprintf(stderr, "kistenbote-serve-bench: brotli -d failed (is Debian's brotli installed?)\n");
            std::exit(1);
        }
    };
    const auto brotliAll = [&] {
        for (const File& file : files) {
            brotliOnce(file.stored);
        }
        return total;
    };
    // An empty brotli stream: what starting the process costs.
    const std::string empty = (folder.path() / "empty.br").string();
    std::ofstream{empty, std::ios::binary}.put(static_cast<char>(0x06));
    const double startup = measure(seconds, [&] {
                               brotliOnce(empty);
                               return std::size_t{0};
                           }).secondsPerRound;
    std::printf("brotli -d start-up: %.3f ms per process\n", startup * 1e3);
    const auto decodeAll = [&] {
        std::size_t bytes = 0;
        for (const File& file : files) {
            bytes += decodeKnownSize(*file.compressed, file.size);
        }
        return bytes;
    };
    report("every file of the export", files.size(), total, measure(seconds, serveAll), measure(seconds, brotliAll),
           startup, measure(seconds, decodeAll));

    const auto serveLargest = [&] {
        return kistenbote::core::serveAppRequest(table, {"GET", largest.url}).body.size();
    };
    const auto brotliLargest = [&] {
        brotliOnce(largest.stored);
        return largest.size;
    };
    report(("largest file " + largest.url).c_str(), 1, largest.size, measure(seconds, serveLargest),
           measure(seconds, brotliLargest), startup,
           measure(seconds, [&] { return decodeKnownSize(*largest.compressed, largest.size); }));
    return 0;
}

int main(int argc, char** argv) {
    try {
        return runBenchmark(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kistenbote-serve-bench: %s\n", error.what());
        return 1;
    }
}

// kistenbote-serve-bench: how fast serveAppRequest answers from the embedded
// export, file by file and over the whole export, beside Debian's `brotli -t`
// decoding the same stored bytes in one process (the file named many times on
// one command line, the process start-up taken off). Prints figures; not a test.
//
//   kistenbote-serve-bench [seconds per measurement, default 0.2] [part of the path: only those files]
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
#include <string_view>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kistenbote-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error{"mkdtemp failed"};
        }
        path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const noexcept { return path_; }

private:
    fs::path path_;
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Bytes per second of `once` (which yields the bytes it produced): the best of
// several batches within `seconds`, so a stray scheduling hiccup does not count.
double bestRate(double seconds, const std::function<std::size_t()>& once)
{
    (void)once(); // warm-up
    double best = 0;
    const auto start = Clock::now();
    do {
        const auto batchStart = Clock::now();
        std::size_t bytes = 0;
        do {
            bytes += once();
        } while (secondsSince(batchStart) < seconds / 8);
        best = std::max(best, static_cast<double>(bytes) / secondsSince(batchStart));
    } while (secondsSince(start) < seconds);
    return best;
}

// Wall time of one `brotli -t` process over `files`; throws when it fails.
double brotliTestSeconds(const std::vector<std::string>& files)
{
    std::vector<std::string> words{"brotli", "-t"};
    words.insert(words.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "brotli", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error{"brotli -t failed (is Debian's brotli installed?)"};
    }
    return secondsSince(start);
}

// The fastest of a few runs, so the figure is the tool's and not the machine's noise.
double bestBrotliTestSeconds(const std::vector<std::string>& files, int runs)
{
    double best = brotliTestSeconds(files);
    for (int i = 1; i < runs; ++i) {
        best = std::min(best, brotliTestSeconds(files));
    }
    return best;
}

struct File {
    std::string url;
    std::string stored; // the stored stream on disk, for brotli -t
    std::size_t size = 0;
    std::span<const std::uint8_t> compressed;
};

// Bytes per second of `brotli -t` over `files`, named again and again on one
// command line until they hold about `targetBytes`, start-up taken off.
double brotliTestRate(const std::vector<const File*>& files, std::size_t targetBytes, double startup)
{
    std::size_t once = 0;
    for (const File* file : files) {
        once += file->size;
    }
    const std::size_t repeats = std::clamp<std::size_t>(targetBytes / std::max<std::size_t>(once, 1), 1,
                                                        std::max<std::size_t>(4000 / files.size(), 1));
    std::vector<std::string> arguments;
    for (std::size_t r = 0; r < repeats; ++r) {
        for (const File* file : files) {
            arguments.push_back(file->stored);
        }
    }
    const double seconds = bestBrotliTestSeconds(arguments, 5) - startup;
    return seconds > 0 ? static_cast<double>(once * repeats) / seconds : 0.0;
}

std::size_t serve(const kistenbote::core::EmbeddedAssetTable& table, const File& file)
{
    const auto response = kistenbote::core::serveAppRequest(table, {"GET", file.url});
    if (response.status != 200) {
        std::fprintf(stderr, "kistenbote-serve-bench: %s answered %d\n", file.url.c_str(), response.status);
        std::exit(1);
    }
    return response.body.size();
}

// The library's one-shot decoder into a fresh buffer of the known size, with
// fresh decoder memory each time: what the naive way costs.
std::size_t decodeKnownSize(const File& file)
{
    std::vector<std::uint8_t> out(file.size);
    std::size_t produced = out.size();
    if (BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &produced, out.data()) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
        std::exit(1);
    }
    return produced;
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.2;
    const kistenbote::core::EmbeddedAssetTable& table = kistenbote::core::embeddedAssetTable();

    const TemporaryFolder folder;
    std::vector<File> files;
    files.reserve(table.entries.size());
    const std::string_view only = argc > 2 ? argv[2] : "";
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const auto& entry = table.entries[i];
        if (entry.key.find(only) == std::string_view::npos) {
            continue;
        }
        File file{std::string{kistenbote::core::AppOrigin} + std::string{entry.key},
                  (folder.path() / (std::to_string(i) + ".br")).string(), entry.decodedSize, entry.compressed};
        std::ofstream{file.stored, std::ios::binary}.write(reinterpret_cast<const char*>(entry.compressed.data()),
                                                           static_cast<std::streamsize>(entry.compressed.size()));
        files.push_back(std::move(file));
    }
    if (files.empty()) {
        std::fprintf(stderr, "kistenbote-serve-bench: no file to measure\n");
        return 1;
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.size > b.size; });

    // An empty brotli stream: what starting the process costs.
    const std::string empty = (folder.path() / "empty.br").string();
    std::ofstream{empty, std::ios::binary}.put(static_cast<char>(0x06));
    const double startup = bestBrotliTestSeconds({empty}, 20);
    std::printf("brotli -t start-up: %.3f ms per process (taken off its figures)\n\n", startup * 1e3);

    constexpr std::size_t TargetBytes = 64U << 20U;
    constexpr double MB = 1e6;
    std::printf("%-58s %10s %12s %12s %12s %6s\n", "file", "bytes", "serve MB/s", "brotli -t", "libbrotli", "ratio");
    double slowest = 1e300;
    const File* slowestFile = nullptr;
    for (const File& file : files) {
        const double ours = bestRate(seconds, [&] { return serve(table, file); });
        const double theirs = brotliTestRate({&file}, TargetBytes, startup);
        const double library = bestRate(seconds, [&] { return decodeKnownSize(file); });
        const double ratio = theirs > 0 ? ours / theirs : 0.0;
        if (ratio < slowest) {
            slowest = ratio;
            slowestFile = &file;
        }
        std::string name = file.url.substr(kistenbote::core::AppOrigin.size());
        if (name.size() > 58) {
            name = "…" + name.substr(name.size() - 56);
        }
        std::printf("%-58s %10zu %12.1f %12.1f %12.1f %6.2f\n", name.c_str(), file.size, ours / MB, theirs / MB,
                    library / MB, ratio);
    }

    std::vector<const File*> all;
    std::size_t total = 0;
    for (const File& file : files) {
        all.push_back(&file);
        total += file.size;
    }
    const double ours = bestRate(seconds * 4, [&] {
        std::size_t bytes = 0;
        for (const File& file : files) {
            bytes += serve(table, file);
        }
        return bytes;
    });
    const double theirs = brotliTestRate(all, TargetBytes, startup);
    std::printf("\nevery file of the export: %zu files, %zu bytes\n", files.size(), total);
    std::printf("  serveAppRequest %8.1f MB/s\n  brotli -t       %8.1f MB/s (one process)\n  ratio %.2f\n", ours / MB,
                theirs / MB, theirs > 0 ? ours / theirs : 0.0);
    std::printf("largest file %s: ratio %.2f\n", files.front().url.c_str(),
                bestRate(seconds, [&] { return serve(table, files.front()); }) /
                    brotliTestRate({&files.front()}, TargetBytes, startup));
    std::printf("slowest ratio serveAppRequest / brotli -t: %.2f (%s)%s\n", slowest, slowestFile->url.c_str(),
                slowest >= 1.0 ? " — every file at least as fast as brotli -t" : "");
    return 0;
}

int main(int argc, char** argv)
{
    try {
        return runBenchmark(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kistenbote-serve-bench: %s\n", error.what());
        return 1;
    }
}

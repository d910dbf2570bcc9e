// kistenbote-table-gen: turns a folder (the web export) into a generated .cpp
// plus the blob of compressed files it includes.
//
//   kistenbote-table-gen --input DIR --cpp OUT.cpp --blob OUT.bin --symbol NAME
//                        --namespace NS --function NAME [--embed incbin|array]
#include "tools/emit_cpp.hpp"
#include "tools/table_builder.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

using kistenbote::tools::Error;
using kistenbote::tools::Result;

struct Arguments {
    std::filesystem::path input;
    std::filesystem::path cpp;
    std::filesystem::path blob;
    kistenbote::tools::EmitOptions emit;
};

// Takes "--name value" pairs after argv[0]. A repeated name keeps the last value. Names other than
// the required ones are accepted, and of those only "embed" is read.
Result<Arguments> parseArguments(std::span<char*> argv)
{
    std::map<std::string, std::string, std::less<>> values;
    for (std::size_t i = 1; i < argv.size(); i += 2) {
        const std::string_view name = argv[i];
        if (!name.starts_with("--") || i + 1 >= argv.size()) {
            return Error{"unexpected argument " + std::string{name}};
        }
        values[std::string{name.substr(2)}] = argv[i + 1];
    }
    for (const char* required : {"input", "cpp", "blob", "symbol", "namespace", "function"}) {
        if (!values.contains(required)) {
            return Error{std::string{"missing --"} + required};
        }
    }
    Arguments arguments;
    arguments.input = values["input"];
    arguments.cpp = values["cpp"];
    // Only the blob path is made absolute, because it is handed to emitCpp as blobPath.
    arguments.blob = std::filesystem::absolute(values["blob"]);
    arguments.emit.symbol = values["symbol"];
    arguments.emit.nameSpace = values["namespace"];
    arguments.emit.function = values["function"];
    arguments.emit.blobPath = arguments.blob.string();
    // This is the last path component of the input, so "out/web/" with a trailing slash gives an
    // empty name.
    arguments.emit.sourceFolder = arguments.input.filename().string();
    if (const auto form = values.find("embed"); form != values.end()) {
        if (form->second == "array") {
            arguments.emit.form = kistenbote::tools::BlobForm::Array;
        } else if (form->second != "incbin") {
            return Error{"--embed takes incbin or array"};
        }
    }
    return arguments;
}

// Writes beside the target and renames, so an interrupted build leaves no half file.
std::optional<Error> writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out{temporary, std::ios::binary | std::ios::trunc};
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open leaves the stream failed, so this check also catches a file that could not
        // be created.
        if (!out.flush()) {
            return Error{"cannot write " + temporary.string()};
        }
    }
    std::error_code error;
    // rename replaces an existing target. A failure leaves the temporary file behind.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        return Error{"cannot write " + path.string() + ": " + error.message()};
    }
    return std::nullopt;
}

int fail(const Error& error)
{
    std::fprintf(stderr, "kistenbote-table-gen: %s\n", error.message.c_str());
    return 1;
}

int generate(int argc, char** argv)
{
    auto arguments = parseArguments(std::span{argv, static_cast<std::size_t>(argc)});
    if (!arguments) {
        return fail(arguments.error());
    }
    const Arguments& args = arguments.value();
    auto files = kistenbote::tools::readFolder(args.input);
    if (!files) {
        return fail(files.error());
    }
    auto image = kistenbote::tools::buildTableImage(files.value());
    if (!image) {
        return fail(image.error());
    }
    const auto& blob = image.value().blob;
    // The blob is written before the generated source.
    if (auto error = writeFile(args.blob, {reinterpret_cast<const char*>(blob.data()), blob.size()})) {
        return fail(*error);
    }
    if (auto error = writeFile(args.cpp, kistenbote::tools::emitCpp(image.value(), args.emit))) {
        return fail(*error);
    }
    // The first total counts every file, duplicates included, while the blob holds each distinct
    // content once.
    std::printf(
        "kistenbote-table-gen: %zu files, %zu bytes compressed into %zu\n", files.value().size(),
        [&] {
            std::size_t total = 0;
            for (const auto& file : files.value()) {
                total += file.bytes.size();
            }
            return total;
        }(),
        blob.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Exceptions such as failed allocations or filesystem::absolute errors become an exit status
    // of 1 with the message.
    try {
        return generate(argc, argv);
    } catch (const std::exception& error) { // out of memory, file-system errors
        return fail(Error{error.what()});
    }
}

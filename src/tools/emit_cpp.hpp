// Writing a TableImage as C++ source plus a binary blob of the compressed bytes.
#pragma once

#include "tools/table_builder.hpp"

#include <string>

namespace kistenbote::tools {

enum class BlobForm {
    Incbin, // the assembler includes the blob file: compiles in no time, GNU assembler
    Array,  // the bytes as a C++ array: portable, slow to compile for big exports
};

struct EmitOptions {
    std::string symbol;       // assembler-level name of the blob, unique per program
    std::string nameSpace;    // e.g. "kistenbote::core"
    std::string function;     // e.g. "embeddedAssetTable"
    std::string blobPath;     // absolute path of the blob file (Incbin)
    std::string sourceFolder; // named in the header comment
    BlobForm form = BlobForm::Incbin;
};

std::string emitCpp(const TableImage& image, const EmitOptions& options);

// A C++ string literal that holds exactly `bytes`.
std::string cppStringLiteral(std::string_view bytes);

} // namespace kistenbote::tools

// l10ncompile <source.txt> <table.res>: compiles a string-table source into a wide "L10N" table.
#include "l10ncompile/TableSource.h"
#include "l10ncompile/TableWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

void printErrors(const char* source, const std::vector<L10nCompile::SourceError>& errors)
{
    for (const auto& error : errors) {
        std::fprintf(stderr, "%s:%d: %s\n", source, error.line, error.message.c_str());
    }
}

} // namespace

// Exits with 2 for wrong usage and 1 for any other failure. Nothing is written until both parsing
// and table building have finished without errors.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: l10ncompile <source.txt> <table.res>\n");
        return 2;
    }
    const char* sourcePath = argv[1];
    const std::filesystem::path tablePath = argv[2];

    // Binary mode passes the bytes on unchanged; the parser deals with '\r' itself.
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", sourcePath);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    // The parser views a temporary string here, which is fine because the entries it returns own
    // their texts.
    const auto parsed = L10nCompile::parseTableSource(text.str());
    if (!parsed.errors.empty()) {
        printErrors(sourcePath, parsed.errors);
        return 1;
    }
    const auto table = L10nCompile::writeWideTable(parsed.entries);
    if (!table.errors.empty()) {
        printErrors(sourcePath, table.errors);
        return 1;
    }

    std::error_code error;
    // A bare file name has no folder to make. The result is not examined, as a folder that is
    // still missing makes opening the temporary file fail.
    if (tablePath.has_parent_path()) {
        std::filesystem::create_directories(tablePath.parent_path(), error);
    }
    // Written beside the target, as in "table.res.tmp", and renamed over it afterwards, so an
    // older table stays whole until the new one is ready.
    std::filesystem::path temporary = tablePath;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(table.bytes.data()), static_cast<std::streamsize>(table.bytes.size()));
        // Covers a failed open as well, since writing to an unopened stream leaves it failed.
        if (!out) {
            std::fprintf(stderr, "%s: cannot be written\n", temporary.c_str());
            return 1;
        }
    }
    std::filesystem::rename(temporary, tablePath, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", tablePath.c_str(), error.message().c_str());
        // Reuses `error`, so the rename's message has to be printed first.
        std::filesystem::remove(temporary, error);
        return 1;
    }
    return 0;
}

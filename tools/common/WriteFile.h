#pragma once
// The generators' one way of writing a file: its folder is made when missing, and a file that
// already holds the content is left untouched (so a rerun on unchanged input changes nothing).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace ToolCommon {

inline bool writeFileIfChanged(const std::filesystem::path& path, const std::string& content)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream current;
            current << in.rdbuf();
            if (current.str() == content) {
                return true;
            }
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out);
}

} // namespace ToolCommon

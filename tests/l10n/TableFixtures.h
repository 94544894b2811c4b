#pragma once
#include "l10n/KeyHash.h"
#include "l10n/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace l10ntest {

using Bytes = std::vector<std::uint8_t>;

// The three table layouts: "L10N" with wide entries (hash A), "L10N" with classic entries and
// the older table without magic (both hash B).
enum class Layout { Wide, Classic, Older };

inline const char* layoutName(Layout layout)
{
    switch (layout) {
    case Layout::Wide: return "Wide";
    case Layout::Classic: return "Classic";
    case Layout::Older: return "Older";
    }
    return "?";
}

struct Text {
    std::string id;
    std::u16string text;
};

struct RawEntry {
    std::uint32_t key;
    std::uint32_t offset;
    std::uint32_t length; // bytes
};

inline void putU32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline std::size_t entrySize(Layout layout)
{
    return layout == Layout::Wide ? 12 : 16;
}

// A table with the given entries written as they are, followed by the text bytes. Wide tables
// get version 2 and flag 1 unless told otherwise, classic tables version 1.
inline Bytes rawTable(Layout layout, const std::vector<RawEntry>& entries, const Bytes& texts, std::uint32_t count,
                      int version = -1, int flag = 1)
{
    Bytes out;
    if (layout != Layout::Older) {
        out = {'L', '1', '0', 'N'};
        out.push_back(static_cast<std::uint8_t>(version >= 0 ? version : layout == Layout::Wide ? 2 : 1));
        out.push_back(static_cast<std::uint8_t>(flag));
        out.push_back(0);
        out.push_back(0);
    }
    putU32(out, count);
    for (const RawEntry& e : entries) {
        putU32(out, e.key);
        putU32(out, e.offset);
        if (layout != Layout::Wide) {
            putU32(out, 0xDEADBEEF); // reserved
        }
        putU32(out, e.length);
    }
    out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

// A well-formed table of the texts: keys under the layout's hash, sorted.
inline Bytes buildTable(Layout layout, std::vector<Text> texts, int version = -1, int flag = 1)
{
    const NL10nIntern::HashFunction hash = layout == Layout::Wide ? &NL10nIntern::hashA : &NL10nIntern::hashB;
    std::sort(texts.begin(), texts.end(),
              [&](const Text& a, const Text& b) { return hash(a.id.c_str()) < hash(b.id.c_str()); });
    std::vector<RawEntry> entries;
    Bytes textBytes;
    const auto entryBytes = static_cast<std::uint32_t>(texts.size() * entrySize(layout));
    for (const Text& t : texts) {
        entries.push_back({hash(t.id.c_str()), entryBytes + static_cast<std::uint32_t>(textBytes.size()),
                           static_cast<std::uint32_t>(t.text.size() * 2)});
        for (char16_t unit : t.text) {
            textBytes.push_back(static_cast<std::uint8_t>(unit));
            textBytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    return rawTable(layout, entries, textBytes, static_cast<std::uint32_t>(texts.size()), version, flag);
}

// A folder of its own under the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("merchant-l10n-" + std::to_string(random()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const auto path = m_path / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Every test starts and ends without library singletons.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { NL10nIntern::shutdown(); }
    void TearDown() override { NL10nIntern::shutdown(); }
};

inline std::u16string textOf(const char16_t* text, int length)
{
    return text != nullptr ? std::u16string(text, static_cast<std::size_t>(length)) : std::u16string();
}

} // namespace l10ntest

#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Core {

class FsWriterHandle;

// One section of an INI document: key/value pairs found by key (byte-wise, case-sensitive).
class IniSection {
public:
    explicit IniSection(std::string name) : m_name(std::move(name)) {}

    const std::string& name() const { return m_name; }
    // The value of the key, or null for a missing key or one that begins with "+".
    const char* getValue(const char* key) const;

    struct Pair {
        std::string key;
        std::string value;
    };
    // The pairs in index order (the order in which their keys were first entered).
    const std::vector<Pair>& pairs() const { return m_pairs; }

private:
    friend class IniDocument;

    // Numbers the repeated keys of the pairs as read and folds keys read twice; `keys` is room
    // for the work.
    void finish(std::vector<std::string*>& keys);
    void enter(Pair pair);
    // The index of the key's pair among the first `count`; `count` when it is not there.
    std::size_t findAmong(std::string_view key, std::size_t count) const;
    // The pair at count - 1 joins the index, which is built once a section has many pairs.
    void indexUpTo(std::size_t count);

    // A section of few pairs is searched in order; a larger one through the index.
    static constexpr std::size_t kFewPairs = 16;

    std::string m_name;
    std::vector<Pair> m_pairs;
    std::unordered_map<std::string, std::size_t> m_index;
};

// INI text read into sections of key/value pairs. A ";" starts a comment anywhere in a line;
// sections and keys whose names begin with "+" repeat and are numbered from 0 in text order.
class IniDocument {
public:
    IniDocument() = default;
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Clears the document, then parses length bytes of text (up to a zero byte among them).
    void parse(std::size_t length, const char* text);
    void clear();

    // Makes the named section current; false (no current section) when there is none.
    bool selectSection(const char* name);
    IniSection* currentSection() const { return m_current; }
    const std::vector<std::unique_ptr<IniSection>>& sections() const { return m_sections; }

    // Typed array reads: elements are separated by ",". Missing sections or keys give the
    // defaults (strings: empty) and false.
    bool getUIntArray(const char* section, const char* key, std::uint32_t* out, int count, std::uint32_t defaultValue);
    bool getFloatArray(const char* section, const char* key, float* out, int count, float defaultValue);
    bool getStringArray(const char* section, const char* key, std::string* out, int count);

    // False when the section or key is empty or begins with "+".
    bool setValue(const char* section, const char* key, const char* value);
    bool setString(const char* value, const char* section, const char* key);
    bool setInt(const char* section, const char* key, std::int32_t value);

    // The document as text: "[name]\r\n" per section, then "key = value\r\n" per pair.
    std::string toText() const;
    // Writes the text to the stream; nothing for no stream.
    void write(FsWriterHandle* stream) const;

private:
    const char* findValue(const char* section, const char* key);
    void parseText(char* text, char* end);
    void parseSectionLine(char* line);
    void finish();

    std::unique_ptr<char[]> m_text;
    IniSection* m_current = nullptr;
    std::vector<std::unique_ptr<IniSection>> m_sections;
    // The last section of each name, which a look-up finds; while parsing, the one section of
    // each name that does not repeat.
    std::unordered_map<std::string, IniSection*> m_byName;
};

} // namespace Core

#pragma once
// The text of one ini file, written in the order given. Texts are bytes as the game reads them
// (Windows-1252: "\xE4" is an a with umlaut); numbers are written the same on every machine.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Worldgen {

class IniText {
public:
    IniText& comment(const std::string& text);
    IniText& blank();
    IniText& section(const std::string& name);
    IniText& key(const std::string& name, const std::string& value);
    IniText& key(const std::string& name, std::int64_t value);
    IniText& keyReal(const std::string& name, double value);
    IniText& keyInts(const std::string& name, const std::vector<std::int64_t>& values);
    IniText& keyReals(const std::string& name, const std::vector<double>& values);

    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// A real with up to two decimals and no trailing zeros ("12", "0.5", "-3.25").
std::string real(double value);
// "%u"-style names.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string joinInts(const std::vector<std::int64_t>& values);
// A UTF-8 text of the Latin-1 letters in Windows-1252.
std::string windows1252(const std::string& utf8);

} // namespace Worldgen

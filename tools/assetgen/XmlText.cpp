/*
 * Builds XML text by appending whole lines to one string. Each line is indented two spaces per
 * open element. A name is pushed after its start tag is written and popped before its end tag, so
 * both sit at one depth. Each close needs an element still open.
 */
#include "XmlText.h"

#include <cstdio>
#include <string>

namespace Assetgen {

namespace {

std::string attributesText(const XmlText::Attributes& attributes)
{
    std::string text;
    for (const auto& [key, value] : attributes) {
        text += " " + key + "=\"" + value + "\"";
    }
    return text;
}

} // namespace

void XmlText::line(const std::string& content)
{
    m_text += std::string(2 * m_open.size(), ' ') + content + "\n";
}

void XmlText::open(const std::string& name, const Attributes& attributes)
{
    line("<" + name + attributesText(attributes) + ">");
    m_open.push_back(name);
}

void XmlText::close()
{
    const std::string name = m_open.back();
    m_open.pop_back();
    line("</" + name + ">");
}

void XmlText::leaf(const std::string& name, const Attributes& attributes)
{
    line("<" + name + attributesText(attributes) + "/>");
}

void XmlText::comment(const std::string& text) { line("<!-- " + text + " -->"); }

std::string XmlText::text() const { return m_text; }

std::string number(int value) { return std::to_string(value); }

std::string number(double value)
{
    if (value == static_cast<double>(static_cast<int>(value))) {
        return number(static_cast<int>(value));
    }
    char buffer[32];
    // Tries more digits until the text reads back as the same float: 0.25 gives "0.2" at one
    // digit, which differs, then "0.25". Nine digits tell all finite floats apart.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (static_cast<float>(std::stod(buffer)) == static_cast<float>(value)) {
            return buffer;
        }
    }
    return buffer;
}

} // namespace Assetgen

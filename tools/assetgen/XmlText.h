#pragma once
// A small writer of indented XML text: elements with attributes in the order given.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Assetgen {

class XmlText {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    // <name a="…" …> on a line of its own; children follow until close().
    void open(const std::string& name, const Attributes& attributes = {});
    void close();
    // <name a="…" …/>
    void leaf(const std::string& name, const Attributes& attributes);
    void comment(const std::string& text);

    std::string text() const;

private:
    void line(const std::string& content);

    std::string m_text;
    std::vector<std::string> m_open;
};

// The shortest text that reads back as the value ("0.25", "3", "-1").
std::string number(double value);
std::string number(int value);

} // namespace Assetgen

#pragma once
#include <tinyxml.h>

#include <string>

namespace Core {

// A node that carries one processing-instruction text: through the printer it comes out as
// "<" text ">", printed directly as "<?xml" text "?>". It never parses anything.
class TiXmlMeta : public TiXmlNode {
public:
    explicit TiXmlMeta(const std::string& text);

    void Print(FILE* file, int depth) const override;
    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;
    TiXmlNode* Clone() const override;
    bool Accept(TiXmlVisitor* visitor) const override;

protected:
    void StreamIn(std::istream* in, TIXML_STRING* tag) override;
};

} // namespace Core

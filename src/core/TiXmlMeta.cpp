#include "core/TiXmlMeta.h"

namespace Core {

TiXmlMeta::TiXmlMeta(const std::string& text) : TiXmlNode(TiXmlNode::TINYXML_DECLARATION)
{
    SetValue(text);
}

void TiXmlMeta::Print(FILE* file, int) const
{
    std::fprintf(file, "<?xml%s?>", Value());
}

const char* TiXmlMeta::Parse(const char*, TiXmlParsingData*, TiXmlEncoding) { return nullptr; }

TiXmlNode* TiXmlMeta::Clone() const { return new TiXmlMeta(ValueStr()); }

bool TiXmlMeta::Accept(TiXmlVisitor* visitor) const
{
    // The printer has no visit of its own for this node: it is shown as an unknown node is.
    TiXmlUnknown unknown;
    unknown.SetValue(ValueStr());
    return visitor->Visit(unknown);
}

void TiXmlMeta::StreamIn(std::istream*, TIXML_STRING*) {}

} // namespace Core

/*
 * Turns the bytes of an XML movie description into a MovieDefinition, or into a line of text
 * saying why the input was refused. readMovie checks size, zero bytes, encoding and nesting before
 * TinyXML parses the text, then gives the root element to a Reader, which walks the tree
 * recursively and builds nested NodeDefinitions. Helpers and Reader methods report bad input by
 * throwing a Refusal, which readMovie turns into the error text. Within a clip the children are
 * read before the changes its frames make, because those changes are resolved against finished
 * children. A Reader keeps the movie and two running totals as members, so one instance serves one
 * read.
 */
#include "platform/movie/MovieReader.h"

#include "platform/kit/MarkupChecks.h"
#include "platform/os/Utf.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

namespace movie {

namespace {

// Thrown on refused input and caught in readMovie. The text is an owned string because the TinyXML
// document is destroyed during unwinding, before the handler reads it; a pointer into an element's
// name or value would dangle there.
struct Refusal {
    std::string text;
};

// A name for the refusal text, cut so that a huge name does not make a huge report.
std::string shown(std::string_view text) { return std::string(text.substr(0, 32)); }

// Element readers call this with the full list of attributes they accept, so a misspelt attribute
// is refused instead of silently falling back to its default. An attribute that gains a reader
// must also be added to its element's list, or files using it are refused.
void checkAttributes(const TiXmlElement& element, std::initializer_list<std::string_view> known)
{
    if (const std::optional<std::string> name = kit::unknownAttribute(element, known)) {
        throw Refusal{"unknown attribute \"" + shown(*name) + "\" of <" + shown(element.ValueStr()) + ">"};
    }
}

std::string where(const TiXmlElement& element, const char* attribute)
{
    return std::string("\"") + attribute + "\" of <" + shown(element.ValueStr()) + ">";
}

// An absent attribute and an empty one both give an empty string, so callers for which the two
// differ test Attribute() themselves. A value of exactly `limit` bytes still passes.
std::string narrowText(const TiXmlElement& element, const char* attribute, std::size_t limit)
{
    const char* value = element.Attribute(attribute);
    if (value == nullptr) {
        return {};
    }
    const std::string result(value);
    if (result.size() > limit) {
        throw Refusal{where(element, attribute) + " is longer than " + std::to_string(limit) + " bytes"};
    }
    return result;
}

// The length limit counts UTF-8 bytes before conversion, not UTF-16 units. readMovie has already
// checked the raw file, but the parser expands character references, so the bytes of a value are
// not simply those of the file and the conversion is tested again.
std::u16string wideText(const TiXmlElement& element, const char* attribute)
{
    const std::string narrow = narrowText(element, attribute, MovieLimits::kMaxText);
    std::optional<std::u16string> wide = os::utf8ToUtf16(narrow);
    if (!wide) {
        throw Refusal{where(element, attribute) + " is not UTF-8"};
    }
    return std::move(*wide);
}

// A null `fallback` makes the attribute mandatory. The fallback covers only an absent attribute:
// name="" is still refused, because isNodeName rejects an empty string.
std::string name(const TiXmlElement& element, const char* fallback)
{
    const char* value = element.Attribute("name");
    if (value == nullptr) {
        if (fallback == nullptr) {
            throw Refusal{"<" + shown(element.ValueStr()) + "> without \"name\""};
        }
        return fallback;
    }
    if (!isNodeName(value)) {
        throw Refusal{where(element, "name") + " is not a name of 1 to 64 letters, digits and '_'"};
    }
    return value;
}

// Decimal numbers only: an optional sign, digits with an optional fraction and exponent.
bool isDecimal(const char* text)
{
    const char* p = text;
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // Digits before and after the point share one counter, so "5." and ".5" pass while "." and an
    // empty string fail.
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-' || *p == '+') {
            ++p;
        }
        // An exponent needs a digit of its own: "1e5" and "1e-5" pass, "1e" and "1e+" do not.
        if (*p < '0' || *p > '9') {
            return false;
        }
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
    }
    // The whole text must have been consumed, which shuts out trailing blanks and units. The cap
    // of 32 characters includes sign, point and exponent.
    return *p == '\0' && p - text <= 32;
}

// The bounds are inclusive and apply only to a value the file gives. The fallback is returned
// unchecked, so a caller may pass one outside the range to mark an absent attribute, as readClip
// does with -1 for "cursor".
double number(const TiXmlElement& element, const char* attribute, double fallback, double low, double high)
{
    const char* value = element.Attribute(attribute);
    if (value == nullptr) {
        return fallback;
    }
    // This has to come before strtod, which by itself also accepts leading blanks, hexadecimal,
    // "inf" and "nan", and stops quietly at the first character it cannot use.
    if (!isDecimal(value)) {
        throw Refusal{where(element, attribute) + " is not a number"};
    }
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    const double parsed = std::strtod(value, nullptr);
    if (errno != 0 || !std::isfinite(parsed) || parsed < low || parsed > high) {
        throw Refusal{where(element, attribute) + " is out of range"};
    }
    return parsed;
}

// Goes through number(), so any decimal spelling of an integer counts: "30", "30.0" and "3e1" all
// give 30, while "2.5" is refused. The range check has already kept the value between two ints, so
// the cast cannot overflow.
int whole(const TiXmlElement& element, const char* attribute, int fallback, int low, int high)
{
    const double value = number(element, attribute, fallback, low, high);
    if (value != std::floor(value)) {
        throw Refusal{where(element, attribute) + " is not a whole number"};
    }
    return static_cast<int>(value);
}

// Accepts exactly "0" and "1"; words such as "true" and an empty value are refused rather than
// read as the fallback.
bool flag(const TiXmlElement& element, const char* attribute, bool fallback)
{
    const char* value = element.Attribute(attribute);
    if (value == nullptr) {
        return fallback;
    }
    if (std::strcmp(value, "0") == 0) {
        return false;
    }
    if (std::strcmp(value, "1") == 0) {
        return true;
    }
    throw Refusal{where(element, attribute) + " is neither 0 nor 1"};
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Returns nullopt only for an absent attribute, so callers can tell "no colour" from black; a
// malformed value throws instead.
std::optional<std::uint32_t> colour(const TiXmlElement& element, const char* attribute)
{
    const char* value = element.Attribute(attribute);
    if (value == nullptr) {
        return std::nullopt;
    }
    // The exact length is checked first, which keeps the loop's indexes 1 to 6 inside the string.
    if (std::strlen(value) != 7 || value[0] != '#') {
        throw Refusal{where(element, attribute) + " is not a colour #RRGGBB"};
    }
    std::uint32_t result = 0;
    for (int i = 1; i < 7; ++i) {
        const int digit = hexDigit(value[i]);
        if (digit < 0) {
            throw Refusal{where(element, attribute) + " is not a colour #RRGGBB"};
        }
        // Each digit moves the earlier ones up four bits, so red ends in bits 16 to 23, green in 8
        // to 15 and blue in 0 to 7, with the top byte zero. For "#0001F4" the running value is 0,
        // 0, 0, 1, 31, 500.
        result = (result << 4) | static_cast<std::uint32_t>(digit);
    }
    return result;
}

// Text between the elements is not part of the format; comments are.
const TiXmlElement* elementOf(const TiXmlNode& node, const TiXmlElement& parent)
{
    if (node.Type() == TiXmlNode::TINYXML_COMMENT) {
        return nullptr;
    }
    const TiXmlElement* element = node.ToElement();
    if (element == nullptr) {
        throw Refusal{"<" + shown(parent.ValueStr()) + "> holds text or markup that is not an element"};
    }
    return element;
}

class Reader {
public:
    // Works once per Reader: the result is moved out of m_movie and the totals are not reset.
    MovieDefinition read(const TiXmlElement& root)
    {
        checkAttributes(root, {"width", "height", "background", "frameRate"});
        m_movie.width = whole(root, "width", 1920, 1, MovieLimits::kMaxStage);
        m_movie.height = whole(root, "height", 1200, 1, MovieLimits::kMaxStage);
        m_movie.background = colour(root, "background").value_or(0);
        m_movie.frameRate = whole(root, "frameRate", 30, 1, MovieLimits::kMaxFrameRate);
        m_movie.root.name = "_level0";
        m_movie.root.width = m_movie.width;
        m_movie.root.height = m_movie.height;
        // The movie itself may not hold frames, so `frames` is null, and it is the one element
        // that passes a font list. A <frame> directly in the movie or a <font> inside a clip
        // therefore falls through to the "unknown element" refusal.
        readChildren(root, m_movie.root, 0, nullptr, &m_movie.fonts);
        // Taken after the children are read, when the count is complete; it includes the root.
        m_movie.nodeCount = m_nodes;
        return std::move(m_movie);
    }

private:
    // Called for clips, text fields and images before anything else of the node is read, so the
    // limit stops a huge movie early. Arrays, fonts and frames are not counted here.
    void countNode()
    {
        if (++m_nodes > MovieLimits::kMaxNodes) {
            throw Refusal{"the movie holds more than " + std::to_string(MovieLimits::kMaxNodes) + " nodes"};
        }
    }

    // The placement attributes shared by clips, text fields and images. Positions may be negative,
    // sizes may not, and alpha runs from 0 to 100 with 100 as the default.
    static void readPlacement(const TiXmlElement& element, NodeDefinition& node)
    {
        constexpr double c = MovieLimits::kMaxCoordinate;
        node.x = number(element, "x", 0.0, -c, c);
        node.y = number(element, "y", 0.0, -c, c);
        node.width = number(element, "width", 0.0, 0.0, c);
        node.height = number(element, "height", 0.0, 0.0, c);
        node.visible = flag(element, "visible", true);
        node.alpha = number(element, "alpha", 100.0, 0.0, 100.0);
    }

    // Frames are read into the clip's labels and frames; their changes wait in `frames` until
    // the nodes they change are read.
    void readChildren(const TiXmlElement& element, NodeDefinition& node, int depth,
                      std::vector<const TiXmlElement*>* frames, std::vector<FontDefinition>* fonts = nullptr)
    {
        // Lives for one call, so a name must be unique among the direct children and arrays of one
        // clip but may recur in another clip. frameTarget depends on this: it takes the first
        // child with a matching name.
        std::set<std::string, std::less<>> names;
        const auto claim = [&names](const std::string& name) {
            if (!names.insert(name).second) {
                throw Refusal{"the name \"" + name + "\" is taken twice in one clip"};
            }
        };
        for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
            const TiXmlElement* e = elementOf(*child, element);
            if (e == nullptr) {
                continue;
            }
            const std::string& tag = e->ValueStr();
            if (tag == "frame" && frames != nullptr) {
                checkAttributes(*e, {"label", "stop", "report"});
                const char* label = e->Attribute("label");
                if (label != nullptr && !isNodeName(label)) {
                    throw Refusal{"a frame label is not a name of 1 to 64 letters, digits and '_'"};
                }
                // Labels and frames grow together, one entry each per <frame>, so the number of
                // labels is the number of frames read so far.
                if (node.labels.size() == MovieLimits::kMaxFrames) {
                    throw Refusal{"a clip holds more than 256 frames"};
                }
                // A frame without a label still stores an empty string, which keeps labels[i] and
                // frames[i] on the same frame. readClip uses a label's position as the frame
                // number.
                node.labels.emplace_back(label != nullptr ? label : "");
                FrameDefinition& frame = node.frames.emplace_back();
                frame.stop = flag(*e, "stop", false);
                if (const char* report = e->Attribute("report")) {
                    if (std::strcmp(report, "5") != 0) {
                        throw Refusal{"a frame reports something else than 5, the state refresh"};
                    }
                    frame.reportsState = true;
                }
                // Keeps the element at the same index as its FrameDefinition, which
                // readFrameChanges relies on. The frame's content is not looked at until then.
                frames->push_back(e);
            } else if (tag == "font" && fonts != nullptr) {
                if (fonts->size() == MovieLimits::kMaxFonts) {
                    throw Refusal{"a movie names more than 64 fonts"};
                }
                fonts->push_back(readFont(*e));
            } else if (tag == "clip") {
                node.children.push_back(readClip(*e, depth + 1));
                // The child is named only once it is read, so the claim follows the push. A
                // duplicate throws and the whole movie is dropped, so the extra entry does not
                // matter.
                claim(node.children.back().name);
            } else if (tag == "text") {
                node.children.push_back(readText(*e));
                claim(node.children.back().name);
            } else if (tag == "image") {
                node.children.push_back(readImage(*e));
                claim(node.children.back().name);
            } else if (tag == "array") {
                node.arrays.push_back(readArray(*e));
                claim(node.arrays.back().name);
            } else {
                throw Refusal{"unknown element <" + shown(tag) + "> in <" + shown(element.ValueStr()) + ">"};
            }
        }
    }

    NodeDefinition readClip(const TiXmlElement& element, int depth)
    {
        // The movie's own children are read at depth 0, so an outermost clip has depth 1 and a
        // clip at exactly kMaxDepth is still accepted.
        if (depth > MovieLimits::kMaxDepth) {
            throw Refusal{"clips nest deeper than " + std::to_string(MovieLimits::kMaxDepth) + " levels"};
        }
        countNode();
        checkAttributes(element, {"name", "class", "x", "y", "width", "height", "color", "border", "visible", "alpha",
                                  "xscale", "yscale", "cursor", "label"});
        NodeDefinition node;
        node.kind = NodeKind::Clip;
        node.name = name(element, nullptr);
        readPlacement(element, node);
        node.colour = colour(element, "color");
        node.border = colour(element, "border");
        node.xscale = number(element, "xscale", 100.0, -MovieLimits::kMaxScale, MovieLimits::kMaxScale);
        node.yscale = number(element, "yscale", 100.0, -MovieLimits::kMaxScale, MovieLimits::kMaxScale);
        // -1 stands for an absent attribute. The file cannot write it itself, since the lowest
        // accepted value is 0.
        node.cursor = whole(element, "cursor", -1, 0, MovieLimits::kMaxCursor);
        if (const char* className = element.Attribute("class")) {
            if (!isNodeName(className)) {
                throw Refusal{where(element, "class") + " is not a name of 1 to 64 letters, digits and '_'"};
            }
            node.className = className;
        }
        std::vector<const TiXmlElement*> frames;
        // The order matters: readFrameChanges looks up targets in node.children and keeps pointers
        // to them, so the children must be complete and must not be moved while it runs.
        readChildren(element, node, depth, &frames);
        readFrameChanges(frames, node);
        if (const char* label = element.Attribute("label")) {
            // An empty label is refused outright, because it would otherwise match the empty
            // string stored for the first frame without a label. Where two frames share a label,
            // the first one wins.
            const auto found = *label == '\0' ? node.labels.end()
                                               : std::find(node.labels.begin(), node.labels.end(), std::string_view(label));
            if (found == node.labels.end()) {
                throw Refusal{"the clip \"" + node.name + "\" starts at a label it does not have"};
            }
            // Zero-based: with labels "up", "" and "down", a clip with label="down" starts at
            // frame 2.
            node.frame = static_cast<std::size_t>(found - node.labels.begin());
        }
        return node;
    }

    // The node a frame change's target names below the clip, its index among the clip's targets.
    static std::pair<const NodeDefinition*, std::uint16_t> frameTarget(const TiXmlElement& set, NodeDefinition& clip)
    {
        // The path from the clip down to the target, one name per level. It stays empty when there
        // is no "target", which addresses the clip itself.
        std::vector<std::string> names;
        const NodeDefinition* node = &clip;
        if (const char* target = set.Attribute("target")) {
            std::string_view rest(target);
            // Takes one name per round. For "menu.title" the first round finds child "menu" and
            // leaves "title"; the second finds "title" inside it, sees no further dot and stops.
            // An empty part, as in "a..b", "a." or target="", fails isNodeName.
            while (true) {
                const std::size_t dot = rest.find('.');
                const std::string_view name = rest.substr(0, dot);
                if (!isNodeName(name) || names.size() == MovieLimits::kMaxTargetDepth) {
                    throw Refusal{"a frame change's \"target\" is not a path of up to 8 names"};
                }
                const auto child = std::find_if(node->children.begin(), node->children.end(),
                                                [name](const NodeDefinition& c) { return c.name == name; });
                if (child == node->children.end()) {
                    throw Refusal{"a frame of \"" + clip.name + "\" changes \"" + shown(target) +
                                  "\", which the clip does not hold"};
                }
                node = &*child;
                names.emplace_back(name);
                if (dot == std::string_view::npos) {
                    break;
                }
                rest.remove_prefix(dot + 1);
            }
        }
        // Equal paths share one index, so readFrameChanges can compare indexes to tell whether two
        // changes concern the same node. The stored form is the path of names, not the pointer, so
        // it stays valid when the finished clip is moved into its parent.
        const auto known = std::find(clip.frameTargets.begin(), clip.frameTargets.end(), names);
        if (known != clip.frameTargets.end()) {
            return {node, static_cast<std::uint16_t>(known - clip.frameTargets.begin())};
        }
        // The bound also keeps the index within 16 bits.
        if (clip.frameTargets.size() == MovieLimits::kMaxItems) {
            throw Refusal{"the frames of a clip change more than 1024 nodes"};
        }
        clip.frameTargets.push_back(std::move(names));
        return {node, static_cast<std::uint16_t>(clip.frameTargets.size() - 1)};
    }

    // Converts one attribute of a <set>. The caller walks the attributes that are there, so
    // `attribute` exists on `set` and the fallbacks passed below do not come into play.
    static FrameChange changeOf(const TiXmlElement& set, const char* attribute, const NodeDefinition& target,
                                std::uint16_t index)
    {
        FrameChange change;
        change.target = index;
        const std::string_view name(attribute);
        constexpr double c = MovieLimits::kMaxCoordinate;
        // Refuses a property that the target's kind does not have, for example "src" on a clip.
        const auto need = [&](NodeKind kind, const char* what) {
            if (target.kind != kind) {
                throw Refusal{std::string("a frame sets \"") + attribute + "\" of a node that is not " + what};
            }
        };
        if (name == "visible") {
            change.property = FrameProperty::Visible;
            change.flag = flag(set, attribute, true);
        } else if (name == "alpha") {
            change.property = FrameProperty::Alpha;
            change.number = number(set, attribute, 100.0, 0.0, 100.0);
        } else if (name == "x" || name == "y") {
            change.property = name == "x" ? FrameProperty::X : FrameProperty::Y;
            change.number = number(set, attribute, 0.0, -c, c);
        } else if (name == "color" || name == "border") {
            need(NodeKind::Clip, "a clip");
            change.property = name == "color" ? FrameProperty::Colour : FrameProperty::Border;
            const char* value = set.Attribute(attribute);
            // "none" takes the colour away: flag is false and colour 0. Any other value must be a
            // valid #RRGGBB and sets flag to true, the same pairing placedChange uses for an
            // optional colour.
            change.flag = std::strcmp(value, "none") != 0;
            change.colour = change.flag ? colour(set, attribute).value_or(0) : 0;
        } else if (name == "src") {
            need(NodeKind::Image, "an image");
            change.property = FrameProperty::Source;
            change.source = imageSource(set, attribute);
        } else {
            // Reached only for "text", because checkAttributes has limited the names beforehand. A
            // new attribute of <set> needs its own branch above, or it would be read as text.
            need(NodeKind::Text, "a text field");
            change.property = FrameProperty::Text;
            change.text = wideText(set, attribute);
        }
        return change;
    }

    // What the node shows as the file places it: the change a frame that does not set it makes.
    static FrameChange placedChange(const NodeDefinition& node, std::uint16_t index, FrameProperty property)
    {
        FrameChange change;
        change.target = index;
        change.property = property;
        switch (property) {
        case FrameProperty::Visible: change.flag = node.visible; break;
        case FrameProperty::Alpha: change.number = node.alpha; break;
        case FrameProperty::X: change.number = node.x; break;
        case FrameProperty::Y: change.number = node.y; break;
        case FrameProperty::Colour:
            change.flag = node.colour.has_value();
            change.colour = node.colour.value_or(0);
            break;
        case FrameProperty::Border:
            change.flag = node.border.has_value();
            change.colour = node.border.value_or(0);
            break;
        case FrameProperty::Source: change.source = node.source; break;
        case FrameProperty::Text:
            change.text = node.text;
            change.flag = node.html;
            break;
        }
        return change;
    }

    // Works in two passes. The first reads what each frame sets and collects every property
    // touched by some frame; the second gives each frame the placed value of those it leaves
    // alone. If only frame 1 of three sets a child's alpha to 50 and the child is placed at 100,
    // frames 0 and 2 receive alpha 100. Each frame then carries a value for every touched
    // property, whichever frame was shown before it.
    void readFrameChanges(const std::vector<const TiXmlElement*>& elements, NodeDefinition& clip)
    {
        // Every (target, property) some frame sets, with the node it belongs to.
        std::vector<std::tuple<std::uint16_t, FrameProperty, const NodeDefinition*>> touched;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            FrameDefinition& frame = clip.frames[i];
            for (const TiXmlNode* child = elements[i]->FirstChild(); child != nullptr; child = child->NextSibling()) {
                const TiXmlElement* set = elementOf(*child, *elements[i]);
                if (set == nullptr) {
                    continue;
                }
                if (set->ValueStr() != "set") {
                    throw Refusal{"unknown element <" + shown(set->ValueStr()) + "> in <frame>"};
                }
                if (set->FirstChild() != nullptr) {
                    throw Refusal{"<set> holds content"};
                }
                checkAttributes(*set, {"target", "visible", "alpha", "x", "y", "color", "border", "src", "text"});
                const std::pair<const NodeDefinition*, std::uint16_t> found = frameTarget(*set, clip);
                const NodeDefinition* target = found.first;
                const std::uint16_t index = found.second;
                // "target" alone changes nothing, so a <set> needs at least one other attribute.
                bool any = false;
                for (const TiXmlAttribute* a = set->FirstAttribute(); a != nullptr; a = a->Next()) {
                    if (std::strcmp(a->Name(), "target") == 0) {
                        continue;
                    }
                    any = true;
                    FrameChange change = changeOf(*set, a->Name(), *target, index);
                    // Looks at the changes of this frame only. It also catches two separate <set>
                    // elements that name the same node and property, while different frames may
                    // set the same property freely.
                    for (const FrameChange& earlier : frame.changes) {
                        if (earlier.target == index && earlier.property == change.property) {
                            throw Refusal{std::string("a frame sets \"") + a->Name() + "\" of one node twice"};
                        }
                    }
                    // Keeps each pair of target and property once, however many frames set it; the
                    // count below depends on that.
                    if (std::none_of(touched.begin(), touched.end(), [&](const auto& t) {
                            return std::get<0>(t) == index && std::get<1>(t) == change.property;
                        })) {
                        touched.emplace_back(index, change.property, target);
                    }
                    frame.changes.push_back(std::move(change));
                }
                if (!any) {
                    throw Refusal{"a frame's <set> sets nothing"};
                }
            }
        }
        if (touched.empty()) {
            return;
        }
        // After the second pass every frame holds exactly touched.size() changes, so this product
        // is the final number for the clip: 2 properties over 3 frames make 6. It is added up over
        // all clips and checked before the second pass allocates the missing ones.
        m_frameChanges += touched.size() * clip.frames.size();
        if (m_frameChanges > MovieLimits::kMaxFrameChanges) {
            throw Refusal{"the frames of the movie change more than " + std::to_string(MovieLimits::kMaxFrameChanges) +
                          " properties"};
        }
        for (FrameDefinition& frame : clip.frames) {
            for (const auto& set : touched) {
                const std::uint16_t index = std::get<0>(set);
                const FrameProperty property = std::get<1>(set);
                if (std::none_of(frame.changes.begin(), frame.changes.end(), [&](const FrameChange& c) {
                        return c.target == index && c.property == property;
                    })) {
                    // The nodes still hold the values from their own attributes, since frame
                    // changes are stored in the frames and not applied to the nodes.
                    frame.changes.push_back(placedChange(*std::get<2>(set), index, property));
                }
            }
        }
    }

    // Serves both an image's own "src" and a frame's change of it, so both follow the same rules.
    // An absent and an empty attribute are refused alike.
    static std::string imageSource(const TiXmlElement& element, const char* attribute)
    {
        std::string source = narrowText(element, attribute, 259);
        if (source.empty()) {
            throw Refusal{"an image without \"src\""};
        }
        for (const char c : source) {
            // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
            // negative, compare below 0x20 and be refused.
            if (static_cast<unsigned char>(c) < 0x20) {
                throw Refusal{"an image source holds a control character"};
            }
        }
        return source;
    }

    NodeDefinition readText(const TiXmlElement& element)
    {
        countNode();
        checkAttributes(element, {"name", "x", "y", "width", "height", "visible", "alpha", "text", "htmlText", "size",
                                  "align", "verticalAlign", "multiline", "type", "maxChars", "restrict",
                                  "selectable", "color", "font"});
        if (element.FirstChild() != nullptr) {
            throw Refusal{"<text> holds content"};
        }
        NodeDefinition node;
        node.kind = NodeKind::Text;
        // A text field may go unnamed, but the fallback is claimed like any other name, so a
        // second unnamed field in the same clip is refused as a duplicate.
        node.name = name(element, "textfeld");
        readPlacement(element, node);
        if (element.Attribute("text") != nullptr && element.Attribute("htmlText") != nullptr) {
            throw Refusal{"a text field has both \"text\" and \"htmlText\""};
        }
        // Decides which of the two attributes the next line reads. With neither present the field
        // is plain and its text empty.
        node.html = element.Attribute("htmlText") != nullptr;
        node.text = wideText(element, node.html ? "htmlText" : "text");
        node.size = number(element, "size", 12.0, 1.0, MovieLimits::kMaxFontSize);
        const std::string align = narrowText(element, "align", 16);
        if (align.empty() || align == "left") {
            node.align = TextAlign::Left;
        } else if (align == "right") {
            node.align = TextAlign::Right;
        } else if (align == "center") {
            node.align = TextAlign::Center;
        } else {
            throw Refusal{"\"align\" is not left, right or center"};
        }
        const std::string vertical = narrowText(element, "verticalAlign", 16);
        if (vertical.empty() || vertical == "top") {
            node.verticalAlign = VerticalAlign::Top;
        } else if (vertical == "center") {
            node.verticalAlign = VerticalAlign::Center;
        } else if (vertical == "bottom") {
            node.verticalAlign = VerticalAlign::Bottom;
        } else {
            throw Refusal{"\"verticalAlign\" is not top, center or bottom"};
        }
        node.multiline = flag(element, "multiline", false);
        const std::string type = narrowText(element, "type", 16);
        if (type.empty() || type == "dynamic") {
            node.input = false;
        } else if (type == "input") {
            node.input = true;
        } else {
            throw Refusal{"\"type\" is not input or dynamic"};
        }
        node.maxChars = whole(element, "maxChars", 0, 0, MovieLimits::kMaxChars);
        // Assigned only when the attribute is there, so that an absent one leaves the member at
        // its default.
        if (element.Attribute("restrict") != nullptr) {
            node.restriction = wideText(element, "restrict");
        }
        // Must follow the reading of "type": without the attribute, input fields are selectable
        // and dynamic ones are not.
        node.selectable = flag(element, "selectable", node.input);
        node.textColour = colour(element, "color").value_or(0);
        node.font = fontName(element);
        return node;
    }

    // Used for a text field's "font" and for the "name" of a <font>, which gives both sides the
    // same length and character rules. An empty result is allowed here; readFont refuses it for
    // itself.
    static std::string fontName(const TiXmlElement& element, const char* attribute = "font")
    {
        std::string result = narrowText(element, attribute, MovieLimits::kMaxName);
        for (const char c : result) {
            if (static_cast<unsigned char>(c) < 0x20) {
                throw Refusal{where(element, attribute) + " holds a control character"};
            }
        }
        return result;
    }

    static FontDefinition readFont(const TiXmlElement& element)
    {
        checkAttributes(element, {"name", "file"});
        if (element.FirstChild() != nullptr) {
            throw Refusal{"<font> holds content"};
        }
        FontDefinition font;
        font.name = fontName(element, "name");
        if (font.name.empty()) {
            throw Refusal{"a font without \"name\""};
        }
        font.file = narrowText(element, "file", MovieLimits::kMaxName);
        // An absent "file" arrives as an empty string and is refused here too.
        if (!isFontFileName(font.file)) {
            throw Refusal{"a font's \"file\" is not a plain file name"};
        }
        return font;
    }

    NodeDefinition readImage(const TiXmlElement& element)
    {
        countNode();
        checkAttributes(element, {"name", "src", "x", "y", "width", "height", "visible", "alpha"});
        if (element.FirstChild() != nullptr) {
            throw Refusal{"<image> holds content"};
        }
        NodeDefinition node;
        node.kind = NodeKind::Image;
        node.name = name(element, nullptr);
        readPlacement(element, node);
        node.source = imageSource(element, "src");
        return node;
    }

    // Item order is kept. A number item must have a value, whereas a string item without one
    // becomes empty and a bool item false. A missing "type" reads as empty and ends in the last
    // refusal.
    ArrayDefinition readArray(const TiXmlElement& element)
    {
        checkAttributes(element, {"name"});
        ArrayDefinition array;
        array.name = name(element, nullptr);
        for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
            const TiXmlElement* item = elementOf(*child, element);
            if (item == nullptr) {
                continue;
            }
            if (item->ValueStr() != "item") {
                throw Refusal{"unknown element <" + shown(item->ValueStr()) + "> in <array>"};
            }
            if (item->FirstChild() != nullptr) {
                throw Refusal{"<item> holds content"};
            }
            if (array.items.size() == MovieLimits::kMaxItems) {
                throw Refusal{"an array holds more than 1024 items"};
            }
            checkAttributes(*item, {"type", "value"});
            const std::string type = narrowText(*item, "type", 16);
            if (type == "number") {
                constexpr double c = MovieLimits::kMaxCoordinate * 1000.0;
                if (item->Attribute("value") == nullptr) {
                    throw Refusal{"a number item without \"value\""};
                }
                array.items.emplace_back(number(*item, "value", 0.0, -c, c));
            } else if (type == "string") {
                array.items.emplace_back(wideText(*item, "value"));
            } else if (type == "bool") {
                array.items.emplace_back(flag(*item, "value", false));
            } else {
                throw Refusal{"an item's \"type\" is not number, string or bool"};
            }
        }
        return array;
    }

    MovieDefinition m_movie;
    // Starts at 1 for the root node, which does not pass through countNode.
    std::size_t m_nodes = 1;
    std::size_t m_frameChanges = 0;
};

} // namespace

// Letters are compared as ASCII ranges, so the result does not depend on the locale. The dot is
// excluded, which lets frameTarget use it to separate names in a path.
bool isNodeName(std::string_view name)
{
    if (name.empty() || name.size() > MovieLimits::kMaxName) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Neither slash, backslash nor colon is accepted, so the name cannot carry a directory or drive.
// Refusing a leading dot also rules out "." and "..".
bool isFontFileName(std::string_view name)
{
    if (name.empty() || name.size() > MovieLimits::kMaxName || name.front() == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

// Only a Refusal is caught here; other exceptions, such as std::bad_alloc, reach the caller.
MovieReadResult readMovie(const void* bytes, std::size_t size)
{
    MovieReadResult result;
    try {
        if (bytes == nullptr || size == 0) {
            throw Refusal{"the file is empty"};
        }
        if (size > MovieLimits::kMaxBytes) {
            throw Refusal{"the file is larger than 4 MiB"};
        }
        // The copy adds the terminating zero that Parse needs, which the caller's buffer need not
        // have.
        const std::string source(static_cast<const char*>(bytes), size);
        // Parse takes a C string and would stop at an embedded zero, leaving the rest of the file
        // unread without an error.
        if (source.find('\0') != std::string::npos) {
            throw Refusal{"the file holds a zero byte"};
        }
        // The markup reader steps past the end of a text on a broken multi-byte sequence.
        if (!os::utf8ToUtf16(source)) {
            throw Refusal{"the file is not UTF-8"};
        }
        // Clips, plus the movie, an array and its item around them.
        if (kit::markupNestsTooDeep(source, MovieLimits::kMaxDepth + 3)) {
            throw Refusal{"the file nests too deep"};
        }
        // TinyXML descends into nested elements by recursion, as Reader does, so the nesting check
        // has to come first to bound the stack. The document owns the elements Reader points to
        // and must outlive the read; the finished movie keeps its own strings.
        TiXmlDocument document;
        document.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
        if (document.Error()) {
            throw Refusal{std::string("not well-formed: ") + document.ErrorDesc()};
        }
        const TiXmlElement* root = document.RootElement();
        if (root == nullptr || root->ValueStr() != "movie") {
            throw Refusal{"the root is not <movie>"};
        }
        Reader reader;
        // The movie is set only once the whole tree has been read, so a refusal halfway leaves no
        // partial movie. It is shared as const, so holders cannot alter it through this pointer.
        result.movie = std::make_shared<const MovieDefinition>(reader.read(*root));
    } catch (const Refusal& refusal) {
        result.movie.reset();
        result.error = refusal.text;
    }
    return result;
}

} // namespace movie

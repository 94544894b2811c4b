#include "platform/movie/DisplayNode.h"

#include "platform/movie/FontLibrary.h"

#include "platform/movie/MovieView.h"
#include "platform/os/Utf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace movie {

namespace {

constexpr double kRouteLineWidth = 3.0;

// A value as a script's String() writes it.
std::u16string textOf(const Value& value)
{
    switch (value.type()) {
    case Value::Type::String: return value.toWide();
    case Value::Type::Number: {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", value.toNumber());
        return os::utf8ToUtf16(text).value_or(u"");
    }
    case Value::Type::Boolean: return value.toBool() ? u"true" : u"false";
    case Value::Type::Null: return u"null";
    case Value::Type::Undefined: return u"undefined";
    default: return u"[object Object]";
    }
}

// Numbers for numeric members: a number, or a Boolean as 0 or 1; nothing else.
std::optional<double> numberOf(const Value& value)
{
    if (value.isNumber() && std::isfinite(value.toNumber())) {
        return value.toNumber();
    }
    if (value.isBool()) {
        return value.toBool() ? 1.0 : 0.0;
    }
    return std::nullopt;
}

std::optional<bool> flagOf(const Value& value)
{
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isNumber()) {
        return value.toNumber() != 0.0;
    }
    return std::nullopt;
}

constexpr double kLimit = MovieLimits::kMaxCoordinate;

double clamped(double value, double low, double high) { return std::min(std::max(value, low), high); }

const char* alignName(TextAlign align)
{
    switch (align) {
    case TextAlign::Right: return "right";
    case TextAlign::Center: return "center";
    default: return "left";
    }
}

const char* verticalName(VerticalAlign align)
{
    switch (align) {
    case VerticalAlign::Center: return "center";
    case VerticalAlign::Bottom: return "bottom";
    default: return "top";
    }
}

// "&", "<" and ">" as HTML writes them.
std::u16string escapedHtml(std::u16string_view text)
{
    std::u16string result;
    for (const char16_t c : text) {
        switch (c) {
        case u'&': result += u"&amp;"; break;
        case u'<': result += u"&lt;"; break;
        case u'>': result += u"&gt;"; break;
        default: result += c;
        }
    }
    return result;
}

} // namespace

DisplayNode::DisplayNode(MovieView& view, DisplayNode* parent, const NodeDefinition& definition)
    : x(definition.x), y(definition.y), width(definition.width), height(definition.height),
      xscale(definition.xscale), yscale(definition.yscale), alpha(definition.alpha), visible(definition.visible),
      colour(definition.colour), border(definition.border), labels(definition.labels), frame(definition.frame), cursor(definition.cursor),
      className(definition.className), text(definition.text), html(definition.html), size(definition.size),
      align(definition.align), verticalAlign(definition.verticalAlign), multiline(definition.multiline),
      input(definition.input), maxChars(definition.maxChars), restriction(definition.restriction),
      selectable(definition.selectable), textColour(definition.textColour), font(definition.font),
      source(definition.source),
      m_view(&view), m_parent(parent), m_kind(definition.kind), m_name(definition.name)
{
    caret = plainText().size();
    for (const ArrayDefinition& array : definition.arrays) {
        Value value = Value::newArray();
        for (const ItemDefinition& item : array.items) {
            std::visit([&value](const auto& v) { value.pushBack(Value(v)); }, item);
        }
        variables.insert_or_assign(array.name, std::move(value));
    }
    addChildren(definition);
    if (!definition.frames.empty()) {
        m_frames = &definition.frames;
    }
    if (!definition.frameTargets.empty()) {
        for (const std::vector<std::string>& names : definition.frameTargets) {
            DisplayNode* target = this;
            for (const std::string& name : names) {
                target = target != nullptr ? target->child(name) : nullptr;
            }
            m_frameTargets.push_back(target);
        }
        if (frame < m_frames->size()) {
            enterFrame(frame, false);
        }
    }
}

void DisplayNode::enterFrame(std::size_t index, bool report)
{
    if (m_frames == nullptr || index >= m_frames->size()) {
        return;
    }
    const FrameDefinition& shown = (*m_frames)[index];
    for (const FrameChange& change : shown.changes) {
        DisplayNode* node = change.target < m_frameTargets.size() ? m_frameTargets[change.target] : nullptr;
        if (node == nullptr) {
            continue;
        }
        switch (change.property) {
        case FrameProperty::Visible: node->visible = change.flag; break;
        case FrameProperty::Alpha: node->alpha = change.number; break;
        case FrameProperty::X: node->x = change.number; break;
        case FrameProperty::Y: node->y = change.number; break;
        case FrameProperty::Colour:
            node->colour = change.flag ? std::optional<std::uint32_t>(change.colour) : std::nullopt;
            break;
        case FrameProperty::Border:
            node->border = change.flag ? std::optional<std::uint32_t>(change.colour) : std::nullopt;
            break;
        case FrameProperty::Source: node->source = change.source; break;
        case FrameProperty::Text: {
            const auto translated = m_frameTexts.find(&change);
            node->text = translated != m_frameTexts.end() ? translated->second : change.text;
            node->html = change.flag;
            node->caret = node->plainText().size();
            node->selectionBegin = node->selectionEnd = node->caret;
            break;
        }
        }
    }
    if (report && shown.reportsState) {
        m_view->queueStateReport(*this);
    }
}

void DisplayNode::addChildren(const NodeDefinition& definition)
{
    m_children.reserve(definition.children.size());
    for (const NodeDefinition& child : definition.children) {
        m_children.push_back(std::make_shared<DisplayNode>(*m_view, this, child));
    }
}

DisplayNode* DisplayNode::child(std::string_view name) const
{
    for (const auto& node : m_children) {
        if (node->m_name == name) {
            return node.get();
        }
    }
    return nullptr;
}

std::string DisplayNode::path() const
{
    if (m_parent == nullptr) {
        return m_name;
    }
    return m_parent->path() + "." + m_name;
}

struct DisplayNode::KeptLayout {
    std::u16string text;
    bool html = false;
    double size = 0.0;
    bool multiline = false;
    double width = 0.0;
    std::uint32_t face = 0; // the face's serial
    LaidText laid;
};

const LaidText& DisplayNode::laidText(const FontFace& face) const
{
    if (!m_layout || m_layout->text != text || m_layout->html != html || m_layout->size != size ||
        m_layout->multiline != multiline || m_layout->width != width || m_layout->face != face.serial()) {
        auto kept = std::make_shared<KeptLayout>();
        kept->text = text;
        kept->html = html;
        kept->size = size;
        kept->multiline = multiline;
        kept->width = width;
        kept->face = face.serial();
        const std::u16string plain = plainText();
        TextLayout layout;
        layout.text = plain;
        layout.size = effectiveSize();
        layout.multiline = multiline;
        layout.width = width;
        layout.font = font;
        kept->laid = layOutText(face, layout);
        m_layout = std::move(kept);
    }
    return m_layout->laid;
}

std::u16string DisplayNode::plainText() const { return html ? plainTextOfHtml(text) : text; }

double DisplayNode::effectiveSize() const
{
    double result = size;
    if (html) {
        plainTextOfHtml(text, &result);
    }
    return result;
}

TextExtent DisplayNode::textExtent() const
{
    const std::u16string plain = plainText();
    TextLayout layout;
    layout.text = plain;
    layout.size = effectiveSize();
    layout.multiline = multiline;
    layout.width = width;
    layout.font = font;
    return m_view->metrics().measure(layout);
}

bool DisplayNode::accepts(char16_t character) const
{
    if (!restriction) {
        return true;
    }
    // A Flash character set: ranges "a-z", single characters, '\' escaping the next one, a
    // leading '^' excluding what follows (everything else then passes).
    std::u16string_view set = *restriction;
    bool excluding = false;
    if (!set.empty() && set.front() == u'^') {
        excluding = true;
        set.remove_prefix(1);
    }
    bool listed = false;
    for (std::size_t i = 0; i < set.size(); ++i) {
        char16_t first = set[i];
        if (first == u'\\' && i + 1 < set.size()) {
            first = set[++i];
        }
        char16_t last = first;
        if (i + 2 < set.size() && set[i + 1] == u'-') {
            last = set[i + 2];
            i += 2;
        }
        if (character >= first && character <= last) {
            listed = true;
        }
    }
    return excluding ? !listed : listed;
}

double DisplayNode::scaleX() const
{
    if (m_parent == nullptr) {
        return 1.0;
    }
    return m_parent->scaleX() * xscale / 100.0;
}

double DisplayNode::scaleY() const
{
    if (m_parent == nullptr) {
        return 1.0;
    }
    return m_parent->scaleY() * yscale / 100.0;
}

double DisplayNode::originX() const
{
    if (m_parent == nullptr) {
        return 0.0;
    }
    return m_parent->originX() + m_parent->scaleX() * x;
}

double DisplayNode::originY() const
{
    if (m_parent == nullptr) {
        return 0.0;
    }
    return m_parent->originY() + m_parent->scaleY() * y;
}

const std::string& DisplayNode::currentLabel() const
{
    static const std::string none;
    for (std::size_t i = std::min(frame + 1, labels.size()); i-- > 0;) {
        if (!labels[i].empty()) {
            return labels[i];
        }
    }
    return none;
}

void DisplayNode::translateFrameTexts(
    const std::function<std::optional<std::u16string>(std::u16string_view)>& translate)
{
    if (m_frames == nullptr) {
        return;
    }
    for (const FrameDefinition& shown : *m_frames) {
        for (const FrameChange& change : shown.changes) {
            if (change.property == FrameProperty::Text && !change.text.empty()) {
                if (std::optional<std::u16string> result = translate(change.text)) {
                    m_frameTexts.insert_or_assign(&change, std::move(*result));
                }
            }
        }
    }
}

void DisplayNode::setPlaying(bool play)
{
    playing = play && labels.size() > 1;
    if (playing) {
        m_view->startPlaying(*this);
    }
}

bool DisplayNode::stepFrame()
{
    if (!playing || labels.size() < 2) {
        playing = false;
        return false;
    }
    frame = frame + 1 < labels.size() ? frame + 1 : 0;
    enterFrame(frame, true);
    if (m_frames != nullptr && frame < m_frames->size() && (*m_frames)[frame].stop) {
        playing = false;
    }
    return playing;
}

void DisplayNode::gotoFrame(const Value& target, bool play)
{
    if (target.isString()) {
        const std::string label = target.toUtf8();
        const auto found = label.empty() ? labels.end() : std::find(labels.begin(), labels.end(), label);
        if (found == labels.end()) {
            return;
        }
        frame = static_cast<std::size_t>(found - labels.begin());
    } else if (const auto number = numberOf(target)) {
        const double count = static_cast<double>(std::max<std::size_t>(labels.size(), 1));
        frame = static_cast<std::size_t>(clamped(std::floor(*number), 1.0, count)) - 1;
    } else {
        return;
    }
    enterFrame(frame, true);
    const bool stops = m_frames != nullptr && frame < m_frames->size() && (*m_frames)[frame].stop;
    setPlaying(play && !stops);
}

Value DisplayNode::getMember(std::string_view name) const
{
    if (DisplayNode* node = child(name)) {
        return Value::displayObject(node->shared_from_this());
    }
    if (name == "_x") {
        return Value(x);
    }
    if (name == "_y") {
        return Value(y);
    }
    if (name == "_width") {
        return Value(width * std::fabs(xscale) / 100.0);
    }
    if (name == "_height") {
        return Value(height * std::fabs(yscale) / 100.0);
    }
    if (name == "_visible") {
        return Value(visible);
    }
    if (name == "_alpha") {
        return Value(alpha);
    }
    if (name == "_xscale") {
        return Value(xscale);
    }
    if (name == "_yscale") {
        return Value(yscale);
    }
    if (name == "_name") {
        return Value::fromUtf8(m_name);
    }
    if (name == "_target") {
        return Value::fromUtf8(path());
    }
    if (name == "_parent") {
        return m_parent != nullptr ? Value::displayObject(m_parent->shared_from_this()) : Value();
    }
    if (name == "_xmouse") {
        return Value((m_view->rootMouseX() - originX()) / (scaleX() != 0.0 ? scaleX() : 1.0));
    }
    if (name == "_ymouse") {
        return Value((m_view->rootMouseY() - originY()) / (scaleY() != 0.0 ? scaleY() : 1.0));
    }
    if (m_kind == NodeKind::Clip) {
        if (name == "_currentframe") {
            return Value(static_cast<double>(frame + 1));
        }
        if (name == "_totalframes") {
            return Value(static_cast<double>(std::max<std::size_t>(labels.size(), 1)));
        }
    }
    if (m_kind == NodeKind::Text) {
        if (name == "text") {
            return Value(plainText());
        }
        if (name == "htmlText") {
            return Value(html ? text : escapedHtml(text));
        }
        if (name == "textWidth") {
            return Value(textExtent().width);
        }
        if (name == "textHeight") {
            return Value(textExtent().height);
        }
        if (name == "type") {
            return Value::fromUtf8(input ? "input" : "dynamic");
        }
        if (name == "multiline") {
            return Value(multiline);
        }
        if (name == "html") {
            return Value(html);
        }
        if (name == "verticalAlign") {
            return Value::fromUtf8(verticalName(verticalAlign));
        }
        if (name == "selectable") {
            return Value(selectable);
        }
        if (name == "textColor") {
            return Value(static_cast<double>(textColour));
        }
        if (name == "maxChars") {
            return maxChars > 0 ? Value(static_cast<double>(maxChars)) : Value::null();
        }
        if (name == "restrict") {
            return restriction ? Value(*restriction) : Value::null();
        }
        if (name == "length") {
            return Value(static_cast<double>(plainText().size()));
        }
    }
    if (m_kind == NodeKind::Image && name == "source") {
        return Value::fromUtf8(source);
    }
    const auto found = variables.find(name);
    return found != variables.end() ? found->second : Value();
}

bool DisplayNode::setMember(std::string_view name, const Value& value)
{
    const auto number = numberOf(value);
    const auto flag = flagOf(value);
    if (name == "_x" || name == "_y" || name == "_width" || name == "_height" || name == "_alpha" ||
        name == "_xscale" || name == "_yscale") {
        if (!number) {
            return false;
        }
        if (name == "_x") {
            x = clamped(*number, -kLimit, kLimit);
        } else if (name == "_y") {
            y = clamped(*number, -kLimit, kLimit);
        } else if (name == "_width") {
            if (xscale != 0.0) {
                width = clamped(*number / (std::fabs(xscale) / 100.0), 0.0, kLimit);
            }
        } else if (name == "_height") {
            if (yscale != 0.0) {
                height = clamped(*number / (std::fabs(yscale) / 100.0), 0.0, kLimit);
            }
        } else if (name == "_alpha") {
            alpha = clamped(*number, 0.0, 100.0);
        } else if (name == "_xscale") {
            xscale = clamped(*number, -MovieLimits::kMaxScale, MovieLimits::kMaxScale);
        } else {
            yscale = clamped(*number, -MovieLimits::kMaxScale, MovieLimits::kMaxScale);
        }
        return true;
    }
    if (name == "_visible") {
        if (!flag) {
            return false;
        }
        visible = *flag;
        return true;
    }
    if (name == "_name" || name == "_target" || name == "_parent" || name == "_xmouse" || name == "_ymouse" ||
        name == "_currentframe" || name == "_totalframes" || child(name) != nullptr) {
        return false;
    }
    if (m_kind == NodeKind::Text) {
        if (name == "text" || name == "htmlText") {
            text = textOf(value);
            html = name == "htmlText";
            caret = plainText().size();
            selectionBegin = selectionEnd = caret;
            return true;
        }
        if (name == "textWidth" || name == "textHeight" || name == "length") {
            return false;
        }
        if (name == "type") {
            const std::u16string type = textOf(value);
            if (type != u"input" && type != u"dynamic") {
                return false;
            }
            input = type == u"input";
            return true;
        }
        if (name == "multiline" || name == "selectable" || name == "html") {
            if (!flag) {
                return false;
            }
            (name == "multiline" ? multiline : name == "selectable" ? selectable : html) = *flag;
            return true;
        }
        if (name == "verticalAlign") {
            const std::u16string align = textOf(value);
            if (align == u"top") {
                verticalAlign = VerticalAlign::Top;
            } else if (align == u"center") {
                verticalAlign = VerticalAlign::Center;
            } else if (align == u"bottom") {
                verticalAlign = VerticalAlign::Bottom;
            } else {
                return false;
            }
            return true;
        }
        if (name == "textColor") {
            if (!number) {
                return false;
            }
            textColour = static_cast<std::uint32_t>(clamped(*number, 0.0, 16777215.0));
            return true;
        }
        if (name == "maxChars") {
            maxChars = number ? static_cast<int>(clamped(*number, 0.0, MovieLimits::kMaxChars)) : 0;
            return number.has_value() || value.isNull() || value.isUndefined();
        }
        if (name == "restrict") {
            if (value.isNull() || value.isUndefined()) {
                restriction.reset();
            } else {
                restriction = textOf(value).substr(0, MovieLimits::kMaxText);
            }
            return true;
        }
    }
    variables.insert_or_assign(std::string(name), value);
    return true;
}

Value DisplayNode::textFormat() const
{
    Value format = Value::newObject();
    format.setMember("size", Value(effectiveSize()));
    format.setMember("align", Value::fromUtf8(alignName(align)));
    format.setMember("color", Value(static_cast<double>(textColour)));
    return format;
}

void DisplayNode::applyTextFormat(const Value& format)
{
    if (const auto value = numberOf(format.getMember("size"))) {
        size = clamped(*value, 1.0, MovieLimits::kMaxFontSize);
    }
    const Value alignment = format.getMember("align");
    if (alignment.isString()) {
        const std::u16string& name = alignment.toWide();
        if (name == u"left") {
            align = TextAlign::Left;
        } else if (name == u"right") {
            align = TextAlign::Right;
        } else if (name == u"center") {
            align = TextAlign::Center;
        }
    }
    if (const auto value = numberOf(format.getMember("color"))) {
        textColour = static_cast<std::uint32_t>(clamped(*value, 0.0, 16777215.0));
    }
}

bool DisplayNode::invoke(std::string_view method, std::span<const Value> args, Value* result)
{
    if (m_kind == NodeKind::Clip) {
        if (method == "gotoAndPlay" || method == "gotoAndStop") {
            if (!args.empty()) {
                gotoFrame(args[0], method == "gotoAndPlay");
            }
            return true;
        }
        if (method == "play" || method == "stop") {
            setPlaying(method == "play");
            return true;
        }
        // The route map's legs: (map, x and y of the later stop, x and y of the earlier one,
        // colour), in the clip's coordinates.
        if (method == "drawRoute") {
            const auto number = [args](std::size_t i) { return i < args.size() ? args[i].toNumber() : 0.0; };
            const auto colour = static_cast<std::uint32_t>(std::clamp(number(5), 0.0, 16777215.0));
            drawings["route"].push_back({number(3), number(4), number(1), number(2), colour, 1.0, kRouteLineWidth});
            return true;
        }
        if (method == "clearRoute") {
            drawings.erase("route");
            return true;
        }
        return false;
    }
    if (m_kind == NodeKind::Text) {
        if (method == "getTextFormat" || method == "getNewTextFormat") {
            if (result != nullptr) {
                *result = textFormat();
            }
            return true;
        }
        if (method == "setTextFormat" || method == "setNewTextFormat") {
            // setTextFormat takes the format last, after optional character positions.
            if (!args.empty() && args.back().type() == Value::Type::Object) {
                applyTextFormat(args.back());
            }
            return true;
        }
    }
    return false;
}

} // namespace movie

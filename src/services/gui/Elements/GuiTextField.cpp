/*
 * Keeps a text with its fitting flags, writes it into the child text field and brings clip and
 * text into line. The text, alignment and size setters store their state and then call autoSize
 * while m_fitEnabled is set; writeText is the path by which m_text reaches the movie. bindClip has
 * to run first, since it takes the child handle and the position and width that alignment is
 * measured from. The utility class adds a step after the fit that shifts the parent clip by its
 * change in width.
 */
#include "services/gui/Elements/GuiTextField.h"

#include "core/Report.h"
#include "l10n/L10n.h"
#include "platform/movie/MovieView.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace NGFxGUI {

namespace {

constexpr const char* kUninitialised =
    "GuiElement: Trying to access member \"%s\" of uninitialized object. Check if the object is in the movie clip!";
constexpr const char* kSource = ".\\Elements\\GuiTextField";

// The number's whole part, 0 when it has none that fits.
std::int64_t wholePart(double value)
{
    // Casting NaN, an infinity or a number beyond the integer's range is undefined, so those give
    // 0; 12.9 gives 12.
    return std::isfinite(value) && std::fabs(value) < 9.0e15 ? static_cast<std::int64_t>(value) : 0;
}

// An alignment past the end of the name table, such as 3, reads as "left".
const char* alignName(std::uint32_t alignment)
{
    return alignment < GuiTextField::kAlignNames.size() ? GuiTextField::kAlignNames[alignment] : "left";
}

} // namespace

GuiTextField::GuiTextField(const char* path) : GuiFocusElement(path) { setKind(kKindTextField); }

GuiTextField::~GuiTextField() = default;

void GuiTextField::bindClip()
{
    GuiElement::bindClip();
    // The position and bound width read here stay fixed as the reference for every later fit,
    // while m_width and m_height follow setSize and the text.
    m_x = getElementDouble("_x", 0.0);
    m_y = getElementDouble("_y", 0.0);
    m_width = getElementDouble("_width", 0.0);
    m_height = getElementDouble("_height", 0.0);
    m_boundWidth = m_width;
    m_boundHeight = m_height;
    m_fitEnabled = true;
    m_applySize = true;
    // Binding again discards the stored text, so the owner has to set it anew afterwards.
    m_text = u" ";
    const movie::MovieView* instance = view();
    m_child = instance != nullptr ? instance->getVariable(memberPath(kChildName)) : movie::Value();
    // Only a display object is kept; anything else leaves m_child undefined, which the isObject
    // checks in the other methods rely on.
    if (m_child.isDisplayObject()) {
        const movie::Value width = m_child.getMember("_width");
        const movie::Value height = m_child.getMember("_height");
        m_childWidth = width.isNumber() ? width.toNumber() : m_width;
        m_childHeight = height.isNumber() ? height.toNumber() : m_height;
    } else {
        m_child = movie::Value();
    }
}

void GuiTextField::releaseClip()
{
    GuiElement::releaseClip();
    m_child = movie::Value();
}

movie::Value GuiTextField::childMember(const char* member) const
{
    return m_child.isObject() ? m_child.getMember(member) : movie::Value();
}

double GuiTextField::childNumber(const char* member, double fallback) const
{
    const movie::Value value = childMember(member);
    return value.isNumber() ? value.toNumber() : fallback;
}

bool GuiTextField::childFlag(const char* member) const
{
    const movie::Value value = childMember(member);
    return value.isBool() && value.toBool();
}

// Reads from a missing child quietly give a fallback, but a write is reported with the member's
// name and then dropped.
void GuiTextField::setChildMember(const char* member, const movie::Value& value)
{
    if (!m_child.isObject()) {
        Core::raiseReport(kReportChannel, kSource, __LINE__, "NGFxGUI::GuiTextField::setChildMember", kUninitialised,
                          member);
        return;
    }
    m_child.setMember(member, value);
}

// An empty text is stored as a single space, so text() returns that space and not an empty string.
void GuiTextField::storeText(std::u16string_view text, bool html)
{
    m_text = text.empty() ? std::u16string(u" ") : std::u16string(text);
    m_html = html;
}

void GuiTextField::writeText()
{
    if (!m_html) {
        setChildMember("text", movie::Value(m_text));
        return;
    }
    // The markup carries its own size and alignment, so both are looked up on each write. A format
    // size of 14.5 with alignment 2 gives font size 14 and "center"; without a format the size is
    // 0.
    movie::Value format;
    if (m_child.isObject()) {
        m_child.invoke("getNewTextFormat", {}, &format);
    }
    const movie::Value size = format.isObject() ? format.getMember("size") : movie::Value();
    char head[64];
    std::snprintf(head, sizeof head, "<font size='%lld'>",
                  static_cast<long long>(wholePart(size.isNumber() ? size.toNumber() : 0.0)));
    std::string open = head;
    open += "<p align='";
    open += alignName(m_alignment);
    open += "'>";
    std::u16string html(open.begin(), open.end());
    html += m_text;
    html += u"</p>";
    setChildMember("htmlText", movie::Value(std::move(html)));
}

void GuiTextField::setText(std::u16string_view text)
{
    storeText(text, false);
    if (!isReleased()) {
        writeText();
    }
    if (m_fitEnabled) {
        autoSize();
    }
}

void GuiTextField::setHtmlText(std::u16string_view text)
{
    storeText(text, true);
    if (!isReleased()) {
        writeText();
    }
    if (m_fitEnabled) {
        autoSize();
    }
}

void GuiTextField::setHtmlTextColored(std::u16string_view text, std::uint32_t colour)
{
    setHtmlText(text);
    setTextColor(colour);
}

void GuiTextField::setTextFormatted(std::u16string_view text, std::uint32_t alignment, std::uint32_t colour,
                                    bool autoWidth)
{
    // With fitting off, the four setters below only store and write, and one autoSize at the end
    // does the measuring. Fitting is on afterwards, whatever it was before.
    m_fitEnabled = false;
    setText(text);
    setAlignment(alignment);
    setTextColor(colour);
    setAutoWidth(autoWidth);
    m_fitEnabled = true;
    autoSize();
}

void GuiTextField::setTextColor(std::uint32_t colour)
{
    setChildMember("textColor", movie::Value(static_cast<double>(colour)));
}

// The changed format applies to text assigned later, so the new alignment shows after the next
// writeText; for plain text autoSize makes that write.
void GuiTextField::applyPlainAlignment()
{
    if (!m_child.isObject()) {
        return;
    }
    movie::Value format;
    m_child.invoke("getNewTextFormat", {}, &format);
    if (!format.isObject()) {
        return;
    }
    format.setMember("align", movie::Value::fromUtf8(alignName(m_alignment)));
    const movie::Value args[] = {format};
    m_child.invoke("setNewTextFormat", args);
}

void GuiTextField::setAlignment(std::uint32_t alignment)
{
    m_alignment = alignment;
    // HTML text has its alignment inside the markup, so the whole text is written again; plain
    // text takes it from the text format.
    if (m_html) {
        writeText();
    } else {
        applyPlainAlignment();
    }
    if (m_fitEnabled) {
        autoSize();
    }
}

void GuiTextField::setVerticalAlignCenter() { setChildMember("verticalAlign", movie::Value::fromUtf8("center")); }

void GuiTextField::setAutoWidth(bool autoWidth)
{
    // setSize clears m_autoWidth, so the flag must be stored after this call. Multiline text wraps
    // at the field's width, hence the wide 1024 box to measure in.
    if (autoWidth && childFlag("multiline")) {
        setSize(1024.0, -1.0);
    }
    m_autoWidth = autoWidth;
    if (m_fitEnabled) {
        autoSize();
    }
}

void GuiTextField::enableAutoHeight()
{
    m_autoHeight = true;
    if (m_fitEnabled) {
        autoSize();
    }
}

// A fixed size ends both automatic modes, so enableAutoHeight or setAutoWidth must come after it
// to have effect.
void GuiTextField::setSize(double width, double height)
{
    m_width = width;
    m_height = height;
    m_autoWidth = false;
    m_autoHeight = false;
    setElement("_width", width);
    if (height == -1.0) {
        setElementUndefined("_height");
    } else {
        setElement("_height", height);
    }
    if (m_fitEnabled) {
        autoSize();
    }
}

// Stops autoSize from resizing and aligning the child, and gives the child back the size it had at
// binding. setApplySize turns that step on again.
void GuiTextField::storeSize()
{
    m_applySize = false;
    if (m_child.isDisplayObject()) {
        m_child.setMember("_width", movie::Value(m_childWidth));
        m_child.setMember("_height", movie::Value(m_childHeight));
    }
}

void GuiTextField::setBlurFilter(double x, double y, double strength)
{
    setChildMember("blurX", movie::Value(x));
    setChildMember("blurY", movie::Value(y));
    setChildMember("blurStrength", movie::Value(strength));
}

void GuiTextField::setShadowFilter(double blurX, double blurY, double strength, double angle, double distance,
                                   std::uint32_t colour, double alpha)
{
    setChildMember("shadowBlurX", movie::Value(blurX));
    setChildMember("shadowBlurY", movie::Value(blurY));
    setChildMember("shadowStrength", movie::Value(strength));
    setChildMember("shadowAngle", movie::Value(angle));
    setChildMember("shadowDistance", movie::Value(distance));
    setChildMember("shadowColor", movie::Value(static_cast<double>(colour)));
    setChildMember("shadowAlpha", movie::Value(alpha));
    setChildMember("shadowQuality", movie::Value(2.0));
}

// Asks for the format of the present text first, then for that of new text, and takes the first
// numeric size.
double GuiTextField::fontSize()
{
    for (const char* method : {"getTextFormat", "getNewTextFormat"}) {
        movie::Value format;
        if (m_child.isObject() && m_child.invoke(method, {}, &format) && format.isObject()) {
            const movie::Value size = format.getMember("size");
            if (size.isNumber()) {
                return size.toNumber();
            }
        }
    }
    return kFallbackFontSize;
}

// Runs in a fixed order: measure the automatic width and height, apply size and alignment, then
// cut what still does not fit. The text is written before each measurement because textWidth and
// textHeight describe what the child currently holds.
void GuiTextField::autoSize()
{
    if (m_autoWidth) {
        writeText();
        m_width = childNumber("textWidth", 0.0) + kWidthMargin;
        setElement("_width", m_width);
    }
    if (m_autoHeight && childFlag("multiline")) {
        writeText();
        const double size = fontSize();
        // One font size is added as spare room: a text height of 30 at size 12 gives 42.
        m_height = childNumber("textHeight", 0.0) + size;
    }
    if (m_applySize) {
        setChildMember("_width", movie::Value(m_width));
        // A free height (-1) is left to the text field.
        if (m_height >= 0.0) {
            setChildMember("_height", movie::Value(m_height));
        }
        // Writing _width to a movie clip scales it, so the scales go back to 100 to keep the
        // letters from being stretched.
        setChildMember("_xscale", movie::Value(100.0));
        setChildMember("_yscale", movie::Value(100.0));
        setElement("_xscale", 100.0);
        setElement("_yscale", 100.0);
        const double w = childNumber("_width", 0.0);
        // The offset starts from the bound position, so repeated fits do not drift. With m_x 10, a
        // bound width of 200 and w 120, right gives 90 and center gives 50.
        switch (m_alignment) {
        case kAlignRight: setElement("_x", m_x + (m_boundWidth - w)); break;
        case kAlignCenter: setElement("_x", m_x + (m_boundWidth - w) * 0.5); break;
        case kAlignLeft:
        case 3: setElement("_x", m_x); break;
        default: break;
        }
    }
    // HTML is left out because cutting characters could split a tag, and auto width has already
    // made room. Whole parts are compared, so 120.9 against 120.2 does not count as too wide.
    if (!m_html && !m_autoWidth) {
        writeText();
        if (wholePart(childNumber("textWidth", 0.0)) > wholePart(childNumber("_width", 0.0))) {
            cutToFit();
        }
    }
}

// Drops one character per pass and writes the rest, so that the next pass measures the new width.
// The cut changes m_text itself; the full text returns only when it is set again.
void GuiTextField::cutToFit()
{
    for (int pass = 0; pass < kMaxCutPasses && !m_text.empty(); ++pass) {
        if (!(childNumber("_width", 0.0) < childNumber("textWidth", 0.0))) {
            break;
        }
        m_text.pop_back();
        writeText();
    }
    const Core::WideString dots = Core::fromTextId(kEllipsisId);
    const std::u16string_view ellipsis = dots.view();
    // The ellipsis replaces the last characters instead of being appended, so the count stays the
    // same: with three dots, "Hello wo" becomes "Hello...". A text of four characters or fewer
    // then stays without dots.
    if (m_text.size() > ellipsis.size() + 1) {
        m_text.replace(m_text.size() - ellipsis.size(), ellipsis.size(), ellipsis);
    }
    writeText();
}

GuiTextFieldUtility::GuiTextFieldUtility(const char* path, std::int32_t anchor, std::uint32_t placement)
    : GuiTextField(path), m_anchor(anchor), m_placement(placement)
{
}

// Must run before the parent is moved by setText, as these values are the start that every later
// shift is computed from.
void GuiTextFieldUtility::readParent()
{
    m_parentWidth = getVariableNumber("_parent._width", 0.0);
    m_parentStartX = getVariableNumber("_parent._x", 0.0);
    m_parentX = m_parentStartX;
}

GuiTextFieldUtility* GuiTextFieldUtility::createOnMovie(const char* path, GuiMovieBase* movie)
{
    if (movie == nullptr || path == nullptr) {
        return nullptr;
    }
    const auto field = Core::makeRef<GuiTextFieldUtility>(path, 2, 0);
    // Any other element coming back means the field was not accepted; it is then dropped with the
    // local reference. On success the caller gets a plain pointer that owns nothing.
    if (movie->addElement(field.get(), crc32(path)) != field.get()) {
        return nullptr;
    }
    field->readParent();
    return field.get();
}

void GuiTextFieldUtility::setText(std::u16string_view text, std::uint32_t colour)
{
    setTextFormatted(text, m_anchor == 1 ? kAlignLeft : kAlignRight, colour, true);
    const double w0 = m_parentWidth;
    const double x0 = m_parentStartX;
    // Read after the fit, because the parent's width now includes the resized text.
    const double w = getVariableNumber("_parent._width", 0.0);
    const bool left = m_anchor == 1;
    // With x0 100, w0 50 and w 70, anchor 1 gives 100, 80 and 90 for placements 0, 1 and 2; the
    // other anchors give 120, 100 and 110. Another placement keeps the last position.
    switch (m_placement) {
    case 0: m_parentX = left ? x0 : x0 + (w - w0); break;
    case 1: m_parentX = left ? x0 + (w0 - w) : x0; break;
    case 2: m_parentX = left ? x0 + (w0 - w) * 0.5 : x0 + (w - w0) * 0.5; break;
    default: break;
    }
    setVariableNumber("_parent._x", m_parentX);
}

} // namespace NGFxGUI

/*
 * Turns mesh nodes with reserved name prefixes into locators. LocatorSet::addNode matches the
 * prefix, derives the locator's name from the parts between underscores, refuses over-long names,
 * and appends a locator with the prefix's hash, the node's transform and interned names.
 */
#include "components/Locator.h"

#include "components/Component.h"
#include "components/Effects/EffectHandle.h"
#include "core/Hash.h"
#include "core/Report.h"

#include <algorithm>
#include <string>

namespace Components {

namespace {

// The piece of the name between the (index − 1)th and the index-th "_" (parts counted from 1);
// empty when the name has fewer parts.
std::string_view part(std::string_view name, std::size_t index)
{
    // For "fx_ps_fire" and index 3 the loop moves start past both underscores to 6; no further "_"
    // follows, so the rest, "fire", is returned.
    std::size_t start = 0;
    for (std::size_t i = 1; i < index; ++i) {
        const std::size_t underscore = name.find('_', start);
        if (underscore == std::string_view::npos) {
            return {};
        }
        start = underscore + 1;
    }
    const std::size_t end = name.find('_', start);
    return name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::size_t partCount(std::string_view name) { return static_cast<std::size_t>(std::ranges::count(name, '_')) + 1; }

} // namespace

Locator::Locator(std::uint32_t kind, const anim::Transform& transform, const char* name, const char* nodeName)
    : m_kind(kind), m_transform(transform), m_name(internName(name)), m_nodeName(internName(nodeName))
{
}

Locator::~Locator() = default;

std::uint32_t Locator::kindOf(PrefixIndex prefix)
{
    // The copy gives hashString a terminated string, which a string_view does not promise.
    return Core::hashString(0, std::string(kPrefixes[prefix].text).c_str());
}

std::size_t Locator::matchPrefix(std::string_view nodeName)
{
    for (std::size_t i = 0; i < kPrefixes.size(); ++i) {
        if (nodeName.starts_with(kPrefixes[i].text)) {
            return i;
        }
    }
    return kPrefixes.size();
}

std::string Locator::parseName(std::string_view nodeName, const Prefix& prefix)
{
    // "asset_lamp_2" gives "lamp": what follows the second part is dropped.
    if (!prefix.effectName) {
        return std::string(part(nodeName, 2));
    }
    std::string name(part(nodeName, 3));
    if (partCount(nodeName) > 3) {
        name += '_';
        name += part(nodeName, 4);
    }
    // "fx_ps_fire12_big3_x" joins parts 3 and 4 to "fire12_big3" and ends as "fire_big". The
    // separator survives even when part 4 is all digits: "fx_ps_fire_01" gives "fire_".
    std::erase_if(name, [](char c) { return c >= '0' && c <= '9'; });
    return name;
}

LocatorSet::LocatorSet(const char* key) : m_key(internName(key != nullptr ? key : "")) {}

LocatorSet::~LocatorSet() = default;

bool LocatorSet::addNode(const char* nodeName, const kit::Matrix4& nodeMatrix)
{
    const std::string_view node = nodeName != nullptr ? std::string_view(nodeName) : std::string_view();
    const std::size_t prefix = Locator::matchPrefix(node);
    // A null node name became an empty view, which matches no prefix, so nodeName is not null past
    // this test.
    if (prefix >= Locator::kPrefixes.size()) {
        return false;
    }
    const std::string name = Locator::parseName(node, Locator::kPrefixes[prefix]);
    // Names are kept to the format's length: a longer one is refused, never cut short into the
    // name of another locator.
    if (node.size() > Locator::kMaxNameLength || name.size() > Locator::kMaxNameLength) {
        Core::raiseReport(EffectHandle::kReportChannel, "EffectSystem", __LINE__, "Components::LocatorSet::addNode",
                          "Locator node name too long (%zu characters) in asset '%s'", node.size(), m_key);
        return false;
    }
    m_locators.push_back(Core::makeRef<Locator>(Locator::kindOf(static_cast<Locator::PrefixIndex>(prefix)),
                                                anim::Transform::fromMatrix(nodeMatrix), name.c_str(), nodeName));
    return true;
}

} // namespace Components

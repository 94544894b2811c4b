/*
 * Hangs child objects on named nodes of a parent object and writes shader parameters onto render
 * units. Critters and flags start from an asset's locators: each matching locator gives both the
 * asset to build and the node to hang it on. Icons and selection marks are built from fixed asset
 * names through createMarker. Either way the child goes into the one attachment that attachmentOf
 * finds on the parent or adds to it. Colours and palette values go through the object's
 * ColorInterface, and an object without that component keeps its look.
 */
#include "client/View/Object/ObjectDecorations.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/View/Object/ColorInterface.h"
#include "client/View/Object/ObjectLookups.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "components/Attachments.h"
#include "components/Container.h"
#include "components/EffectSystem.h"
#include "components/Locator.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "components/SkeletonComponent.h"
#include "core/MT19937.h"
#include "core/RefPtr.h"
#include "platform/animation/Quaternion.h"
#include "platform/kit/Matrix4.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/MatrixParameter.h"
#include "render/Unit.h"
#include "render/VectorParameter.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace Client {

namespace {

using ObjectLookup::componentOf;
using ObjectLookup::lookUpAsset;

using Components::internName;

Components::RenderableInterface* renderableOf(const Components::Object* object)
{
    return componentOf<Components::RenderableInterface>(object, Components::RenderableInterface::kInterfaceName);
}

// Stores a new vector parameter of the name on the state set of every render unit, the value
// computed per unit.
template <class ValueOf>
void setUnitParameter(Components::Object* object, const char* name, ValueOf valueOf)
{
    Components::RenderableInterface* renderable = renderableOf(object);
    if (renderable == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
        Render::Unit* unit = renderable->unit(i);
        if (unit == nullptr || unit->stateSet() == nullptr) {
            continue;
        }
        const auto parameter = Core::makeRef<Render::VectorParameter>(name, valueOf(*unit));
        unit->stateSet()->add(parameter.get());
    }
}

// The offset of a selection kind's child: kinds 52 and 53 are the wider circle.
anim::Transform selectionOffset(std::uint32_t kind)
{
    anim::Transform offset;
    // Only the x and z axes are set to length 2, so the circle doubles across the ground and not
    // in height.
    if (kind == 52 || kind == 53) {
        offset.setAxis(0, {2.0f, 0.0f, 0.0f, 0.0f});
        offset.setAxis(2, {0.0f, 0.0f, 2.0f, 0.0f});
    }
    return offset;
}

// The caller has already limited the kind to 47 to 53, so the default case stands for 47, 48, 49
// and 51.
const char* selectionAsset(std::uint32_t kind)
{
    switch (kind) {
    case 50:
        return "directionarrow0";
    case 52:
    case 53:
        return "selectioncircle1";
    default:
        return "selectioncircle0";
    }
}

} // namespace

// Walks the asset's locators, keeps those of the prefix's kind that accept lets through, and for
// each one builds, attaches and then decorates a child. Decorate serves twice: its offset() gives
// the transform passed to the attachment, and its call operator finishes the attached child.
template <class Accept, class Decorate>
void ObjectDecorations::attachLocatorChildren(const char* assetName, Components::Object* parent, const char* prefix,
                                              std::uint32_t flags, Accept accept, Decorate decorate)
{
    ClientData* owner = client();
    Components::EffectSystem* effects = owner != nullptr ? owner->getEffectSystem() : nullptr;
    const Components::LocatorSet* set = effects != nullptr ? effects->locatorSet(assetName) : nullptr;
    if (set == nullptr || parent == nullptr) {
        return;
    }
    const std::string_view wanted(prefix);
    const std::uint32_t kind = Components::Locator::kindOf(
        static_cast<Components::Locator::PrefixIndex>(Components::Locator::matchPrefix(wanted)));
    Core::RefPtr<Components::BaseAttachment> attachment;
    // A copy: creating the children may add sets to the effect system.
    const std::vector<Core::RefPtr<Components::Locator>> locators = set->locators();
    for (const Core::RefPtr<Components::Locator>& locator : locators) {
        if (locator->kind() != kind || !accept(*locator)) {
            continue;
        }
        // The attachment is fetched at the first match only, so a parent whose asset has no
        // fitting locator does not gain an empty one.
        if (!attachment) {
            attachment = attachmentOf(parent);
        }
        const Core::RefPtr<Components::Asset> asset = lookUpAsset(owner, locator->name());
        // Asked for before the child exists, so a critter's random angle is drawn even when the
        // creation then fails.
        const anim::Transform offset = decorate.offset();
        Components::Object* child =
            createFromAsset(attachment->nextObjectId(), asset.get(), nullptr, flags, nullptr);
        if (child == nullptr) {
            continue;
        }
        child->setTransform(anim::Transform::identity());
        // Every locator child goes under key 0, critters and flags alike, so detachChildren with
        // key 0 addresses them together.
        attachment->attachObject(child, locator->nodeName(), 0, 0, offset);
        decorate(*locator, child);
    }
}

void ObjectDecorations::attachCritters(const char* assetName, Components::Object* parent)
{
    // Keeps a reference to the registry because both the turn and the palette value draw from its
    // generator.
    struct Critter {
        ObjectDecorations& self;
        // A turn about y by a random angle.
        anim::Transform offset() const
        {
            // The 32-bit number times 2^-32 is a fraction of a full turn: 0x40000000 gives 0.25
            // and so a quarter turn. The product is taken in double, which holds all 32 bits; the
            // cast to float may round the largest values up to a full turn.
            const float angle = 2.0f * std::numbers::pi_v<float> *
                                static_cast<float>(static_cast<double>(self.random().nextUInt32()) *
                                                   (1.0 / 4294967296.0));
            anim::Vector4 rows[3];
            anim::Quaternion::fromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, angle).toRows(rows[0], rows[1], rows[2]);
            return anim::Transform(rows[0], rows[1], rows[2], {0.0f, 0.0f, 0.0f, 1.0f});
        }
        void operator()(const Components::Locator& locator, Components::Object* child) const
        {
            self.applyPaletteVariant(locator.name(), child);
            if (auto* puppeteer = componentOf<Components::PuppeteerInterface>(
                    child, Components::PuppeteerInterface::kInterfaceName)) {
                puppeteer->selectMotion(0);
            }
        }
    };
    attachLocatorChildren(
        assetName, parent, kCritterPrefix, kCritterFlags, [](const Components::Locator&) { return true; },
        Critter{*this});
}

void ObjectDecorations::attachFlags(const char* assetName, Components::Object* parent, std::uint32_t paletteValue,
                                    bool onFlatList)
{
    struct Flag {
        float palette;
        static anim::Transform offset() { return anim::Transform::identity(); }
        void operator()(const Components::Locator&, Components::Object* child) const
        {
            setObjectPaletteValue(child, palette);
        }
    };
    const auto isFlag = [](const Components::Locator& locator) {
        return std::string_view(locator.name()).starts_with(kFlagName);
    };
    attachLocatorChildren(assetName, parent, kSpawnPrefix, kFlagFlags | (onFlatList ? kOnFlatList : 0u), isFlag,
                          Flag{static_cast<float>(paletteValue)});
}

// The configured entry packs the range into one number, the first value in the low 16 bits and the
// last in the high 16. An entry of 0x00050002 means 2 to 5: the span is 4, and a random number of
// 10 gives 2 + 10 % 4 = 4.
void ObjectDecorations::applyPaletteVariant(const char* name, Components::Object* object)
{
    std::uint32_t from = kDefaultPalette;
    std::uint32_t to = kDefaultPalette;
    ClientData* owner = client();
    if (const ClientConfig* config = owner != nullptr ? owner->getClientConfig() : nullptr; config != nullptr) {
        if (const auto found = config->crittersByName.find(name != nullptr ? name : "");
            found != config->crittersByName.end()) {
            from = found->second & 0xFFFFu;
            to = found->second >> 16;
        }
    }
    // A range written backwards holds its first value alone (no division by an empty range).
    const std::uint32_t span = to >= from ? to - from + 1 : 1;
    // A number is drawn even when the span is 1, so each call takes one from the generator
    // whatever the configuration says.
    const std::uint32_t value = from + random().nextUInt32() % span;
    setObjectColour(object, {1.0f, 1.0f, 1.0f, static_cast<float>(value)}, true);
}

// Earlier children under the same key are not detached here, unlike in attachSelection; a caller
// that wants to replace an icon calls detachChildren first.
Components::Object* ObjectDecorations::attachIcons(Components::Object* parent, std::uint32_t iconIndex,
                                                   std::uint8_t n)
{
    if (parent == nullptr) {
        return nullptr;
    }
    Components::Object* child = createMarker(kIconAsset);
    if (child == nullptr) {
        return nullptr;
    }
    attachmentOf(parent)->attachObject(child, kIconNode, iconIndex, 0, anim::Transform::identity());
    setIconIndex(child, iconIndex, n);
    return child;
}

Components::Object* ObjectDecorations::attachSelection(Components::Object* parent, std::uint32_t kind,
                                                       const anim::Vector4& colour)
{
    if (parent == nullptr || kind < kFirstSelectionKind || kind > kLastSelectionKind) {
        return nullptr;
    }
    Components::Object* child = createMarker(selectionAsset(kind));
    if (child == nullptr) {
        return nullptr;
    }
    // The old mark goes only after the new one exists, so a failed creation leaves the earlier
    // selection in place.
    detachChildren(parent, kind);
    attachmentOf(parent)->attachObject(child, kSelectionNode, kind, Components::BaseAttachment::kIgnoreOwnerRotation,
                                       selectionOffset(kind));
    setObjectColour(child, colour, false);
    return child;
}

void ObjectDecorations::detachChildren(Components::Object* object, std::uint32_t key)
{
    if (auto* attachment = componentOf<Components::AttachmentsInterface>(
            object, Components::AttachmentsInterface::kInterfaceName)) {
        attachment->detachByKey(key);
    }
}

void ObjectDecorations::setIconIndex(Components::Object* object, std::uint32_t iconIndex, std::uint8_t n)
{
    // The powers alternate in sign: n = 3 gives -2 + 4 - 8 = -6, and n = 0 skips the loop and
    // leaves 0.
    float sum = 0.0f;
    float power = 1.0f;
    for (std::uint32_t k = 1; k <= n; ++k) {
        power *= -2.0f;
        sum += power;
    }
    const Render::Vector4 value{static_cast<float>(iconIndex), sum, 0.0f, 1.0f};
    setUnitParameter(object, kIconIndexName, [&](const Render::Unit&) { return value; });
}

void ObjectDecorations::updateFlatTransform(Components::Object* object)
{
    Components::RenderableInterface* renderable = renderableOf(object);
    if (renderable == nullptr) {
        return;
    }
    const char* worldName = internName(Components::RenderMeshComponent::kWorldName);
    // The world matrix is worked out here as the renderable works out "g_World" (its node's
    // matrix, then the object's), not read from the parameter: handlers of one position message
    // run in no set order, so the renderable may not have written it yet.
    const kit::Matrix4 own = object->transform().toMatrix();
    for (std::uint32_t i = 0; i < renderable->unitCount(); ++i) {
        Render::Unit* unit = renderable->unit(i);
        if (unit == nullptr || unit->stateSet() == nullptr) {
            continue;
        }
        kit::Matrix4 world = own;
        if (unit->stateSet()->find(worldName) != nullptr) {
            const std::int32_t node = renderable->unitNodeIndex(i);
            if (node >= 0 && static_cast<std::uint32_t>(node) < renderable->nodeCount()) {
                // With row vectors the left factor applies first, so the node's matrix must stand
                // before the object's.
                world = kit::multiply4(renderable->nodeMatrix(static_cast<std::uint32_t>(node)), own);
            }
        }
        // Row vectors: the x axis's image is the first row, the translation the fourth.
        const float length = std::sqrt(world[0] * world[0] + world[2] * world[2]);
        // A zero length gives a heading of (0, 0) instead of a division by zero. An x axis image
        // with x = 3 and z = 4 has length 5, so dx = 0.6 and dz = 0.8, stored below in the order
        // dz, dx.
        const float dx = length != 0.0f ? world[0] / length : 0.0f;
        const float dz = length != 0.0f ? world[2] / length : 0.0f;
        const auto parameter =
            Core::makeRef<Render::VectorParameter>(kFlatTransformName, Render::Vector4{world[12], world[14], dz, dx});
        unit->stateSet()->add(parameter.get());
    }
}

// The w component does double duty: it is part of the colour handed to setColour, and with
// withPalette it also becomes the palette value. Callers that must keep the object's palette value
// pass false, as attachSelection does.
void ObjectDecorations::setObjectColour(Components::Object* object, const anim::Vector4& colour, bool withPalette)
{
    if (auto* color = componentOf<ColorInterface>(object, ColorInterface::kInterfaceName)) {
        color->setColour(colour);
        if (withPalette) {
            color->setPaletteValue(colour.w);
        }
    }
}

void ObjectDecorations::setObjectPaletteValue(Components::Object* object, float value)
{
    if (auto* color = componentOf<ColorInterface>(object, ColorInterface::kInterfaceName)) {
        color->setPaletteValue(value);
    }
}

void ObjectDecorations::resetObjectColour(Components::Object* object)
{
    if (auto* color = componentOf<ColorInterface>(object, ColorInterface::kInterfaceName)) {
        color->resetColour();
    }
}

// The component is looked up under the AttachmentsInterface name but must be a BaseAttachment; one
// of another type counts as absent. The parent must not be null, since a new attachment is added
// through it; the callers in this class test it beforehand.
Core::RefPtr<Components::BaseAttachment> ObjectDecorations::attachmentOf(Components::Object* parent)
{
    if (auto* held = componentOf<Components::BaseAttachment>(parent, Components::AttachmentsInterface::kInterfaceName)) {
        return Core::RefPtr<Components::BaseAttachment>(held);
    }
    auto attachment = Core::makeRef<Components::BaseAttachment>(decorationContainer());
    parent->addInterface(attachment.get());
    attachment->bindRenderable();
    return attachment;
}

// The id is taken whether or not the creation succeeds, so a failed marker leaves a gap in the
// numbering. An asset that cannot be looked up is passed on as null.
Components::Object* ObjectDecorations::createMarker(const char* assetName)
{
    const Core::RefPtr<Components::Asset> asset = lookUpAsset(client(), assetName);
    return createFromAsset(takeAttachmentId(), asset.get(), nullptr, kMarkerFlags, nullptr);
}

} // namespace Client

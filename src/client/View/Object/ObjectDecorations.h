#pragma once
#include "core/RefPtr.h"
#include "platform/animation/Vector4.h"

#include <cstdint>

namespace Components {
class Asset;
class BaseAttachment;
class Container;
class Object;
} // namespace Components

namespace Core {
class MT19937;
} // namespace Core

namespace Client {

class ClientData;
class LogicInterface;

// The child objects and per-object shader values an object carries besides its own asset:
// critters and flags on the nodes its asset names, status icons, selection circles and arrows,
// palette colour variants, and the two per-unit parameters the instanced shaders read. The object
// registry derives from it and answers what the decorations need of it: its client, the container
// that holds the children, its generator, its attachment ids and its builder of objects.
class ObjectDecorations {
public:
    // Creation flags of the children: visible, sounds, effects, colour, the shared skeleton of
    // the second motion manager (critters); visible, sounds, effects, colour (flags); visible,
    // on the flat list, colour (icons and selection objects).
    static constexpr std::uint32_t kCritterFlags = 0x24E;
    static constexpr std::uint32_t kFlagFlags = 0x4E;
    static constexpr std::uint32_t kOnFlatList = 0x1;
    static constexpr std::uint32_t kMarkerFlags = 0x43;
    // The palette range of a critter without an entry in the configuration.
    static constexpr std::uint32_t kDefaultPalette = 63;

    // Selection kinds (also their attachment keys): circles 47 (sea map), 48 (town), 49 (sea
    // battle), the battle's direction arrow 50 and its target marks 51 to 53.
    static constexpr std::uint32_t kFirstSelectionKind = 47;
    static constexpr std::uint32_t kLastSelectionKind = 53;

    static constexpr const char* kCritterPrefix = "critter_";
    static constexpr const char* kSpawnPrefix = "spawn_";
    static constexpr const char* kFlagName = "flag";
    static constexpr const char* kIconAsset = "icons";
    static constexpr const char* kIconNode = "icon_top";
    static constexpr const char* kSelectionNode = "ROOT_NODE";
    static constexpr const char* kFlatTransformName = "i_CrippledTransform";
    static constexpr const char* kIconIndexName = "g_iconIndex";

    ObjectDecorations(const ObjectDecorations&) = delete;
    ObjectDecorations& operator=(const ObjectDecorations&) = delete;

    // The critters of the asset's "critter_" locators, each at its node, turned by a random
    // angle about y, with a palette variant of its name.
    void attachCritters(const char* assetName, Components::Object* parent);
    // The flags of the asset's "spawn_" locators whose names begin with "flag", with the palette
    // value; on the flat list when asked. They join the critters in one attachment.
    void attachFlags(const char* assetName, Components::Object* parent, std::uint32_t paletteValue, bool onFlatList);
    // A palette value from the name's configured range (from … to), 63 for a name without one.
    void applyPaletteVariant(const char* name, Components::Object* object);
    // An "icons" child at "icon_top" under the key of the icon index; null without a parent or
    // when the child cannot be made.
    Components::Object* attachIcons(Components::Object* parent, std::uint32_t iconIndex, std::uint8_t n);
    // The selection object of the kind (47 to 53) in place of the parent's earlier one of that
    // kind, tinted with the colour (the palette value untouched); null without a parent, for
    // another kind, or when the child cannot be made.
    Components::Object* attachSelection(Components::Object* parent, std::uint32_t kind, const anim::Vector4& colour);

    // Removes the parent's children under the key; nothing without an attachment.
    static void detachChildren(Components::Object* object, std::uint32_t key);
    // "g_iconIndex" = (index, s, 0, 1) on every render unit, s the sum of (−2)^k for k = 1 … n.
    static void setIconIndex(Components::Object* object, std::uint32_t iconIndex, std::uint8_t n);
    // "i_CrippledTransform" = (x, z, d.z, d.x) on every render unit: the ground position and the
    // heading (the x axis's image with its x and z made a unit vector) of the unit's "g_World",
    // or of the object's transform when the unit has none.
    static void updateFlatTransform(Components::Object* object);
    // The colour operations of the object's ColorInterface; nothing without one.
    static void setObjectColour(Components::Object* object, const anim::Vector4& colour, bool withPalette);
    static void setObjectPaletteValue(Components::Object* object, float value);
    static void resetObjectColour(Components::Object* object);

    // What the registry answers.
    virtual ClientData* client() const = 0;
    virtual Core::MT19937& random() = 0;
    // The id of the next icon or selection child; each call takes one.
    virtual std::uint32_t takeAttachmentId() = 0;

protected:
    ObjectDecorations() = default;
    virtual ~ObjectDecorations() = default;

    // The container that holds the children: the registry itself.
    virtual Components::Container* decorationContainer() = 0;
    // The registry's builder: the object of the id equipped for the asset and the flags; null
    // when none could be made.
    virtual Components::Object* createFromAsset(std::uint32_t id, Components::Asset* asset, LogicInterface* logic,
                                                std::uint32_t flags, const float* box) = 0;

private:
    // The children of the locators of the asset that pass the filter, in the parent's one
    // attachment.
    template <class Accept, class Decorate>
    void attachLocatorChildren(const char* assetName, Components::Object* parent, const char* prefix,
                               std::uint32_t flags, Accept accept, Decorate decorate);
    // The parent's attachment, or a new one stored in the parent and bound to its renderable.
    Core::RefPtr<Components::BaseAttachment> attachmentOf(Components::Object* parent);
    // A marker child (icon or selection) of the named asset under the next attachment id.
    Components::Object* createMarker(const char* assetName);
};

} // namespace Client

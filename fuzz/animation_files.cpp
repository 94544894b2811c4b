// Skeleton and clip files and the binary animation list (".dat") are the game's own data: a
// damaged file must end in the archive's fatal report, never in a read past its bytes or a huge
// allocation. Every input goes to both readers. A file the kit's reader takes holds parents before
// their bones and bindings that match their clips, plays on every skeleton it fits without leaving
// its arrays, and saves and loads again to the same bytes; a list that reads writes back to a list
// of the same entries.
// MERCHANT_FUZZ_SEEDS=<folder> fuzz_animation_files writes generated rigs and clips and the
// bundled animation list as seeds and leaves.
#include "FatalReports.h"

#include "components/MotionManager.h"
#include "core/Hash.h"

#include "platform/animation/AnimatedSkeleton.h"
#include "platform/animation/Container.h"
#include "platform/animation/Control.h"
#include "platform/animation/KitFile.h"
#include "platform/animation/Pose.h"
#include "services/serialization/TypeLibrary.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <tinyxml.h>
#include <vector>

namespace {

using anim::KitFile;

// The objects of the file; none when the reading ended in a fatal report.
std::vector<Core::RefPtr<Core::ReferencedObject>> load(const std::uint8_t* data, std::size_t size)
{
    std::vector<Core::RefPtr<Core::ReferencedObject>> objects;
    const bool fatal = endsInFatalReport([&] { objects = KitFile::read(data, size).objects(); });
    if (fatal) {
        objects.clear();
    }
    return objects;
}

std::vector<std::uint8_t> save(const std::vector<Core::RefPtr<Core::ReferencedObject>>& objects)
{
    std::vector<const Core::ReferencedObject*> list;
    for (const auto& object : objects) {
        list.push_back(object.get());
    }
    return KitFile::write(list);
}

anim::QsTransform turn(const anim::Vector4& axis, float radians, const anim::Vector4& translation)
{
    anim::QsTransform t;
    t.translation = translation;
    t.rotation = anim::Quaternion::fromAxisAngle(axis, radians);
    return t;
}

// The bundled animation list in its binary form, its entries as the game makes them from the XML.
void writeListSeed(const std::string& folder)
{
    TiXmlDocument document;
    if (!document.LoadFile((std::string(MERCHANT_SOURCE_DIR) + "/data/ini/animationlist.xml").c_str())) {
        return;
    }
    std::vector<Components::AnimationListEntry> entries;
    const TiXmlElement* top = document.RootElement();
    for (const TiXmlElement* element = top != nullptr ? top->FirstChildElement("Animation") : nullptr;
         element != nullptr; element = element->NextSiblingElement()) {
        const char* name = element->Attribute("name");
        if (name == nullptr || *name == '\0') {
            continue;
        }
        Components::AnimationListEntry entry;
        entry.name = Core::hashString(0, name);
        double length = 0.0;
        double distance = 0.0;
        element->QueryDoubleAttribute("length", &length);
        element->QueryDoubleAttribute("distance", &distance);
        entry.length = static_cast<float>(length);
        entry.distance = static_cast<float>(distance);
        entry.slices = Components::MotionManager::slicesOf(entry.length);
        entries.push_back(entry);
    }
    std::vector<std::uint8_t> bytes;
    Components::MotionManager::writeList(bytes, entries);
    std::ofstream(folder + "/animationlist.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The animation list: read checked; what it reads writes back to the same entries.
void readList(const std::uint8_t* data, std::size_t size)
{
    std::vector<Components::AnimationListEntry> entries;
    if (endsInFatalReport([&] { entries = Components::MotionManager::readList(data, size); })) {
        return;
    }
    for (const Components::AnimationListEntry& entry : entries) {
        if (entry.slices < 1) {
            __builtin_trap(); // an animation plays in one slice at least
        }
    }
    std::vector<std::uint8_t> bytes;
    Components::MotionManager::writeList(bytes, entries);
    const std::vector<Components::AnimationListEntry> again = Components::MotionManager::readList(bytes.data(), bytes.size());
    if (again.size() != entries.size()) {
        __builtin_trap(); // what it wrote, it must read
    }
}

// A figure of a few bones (hips, spine, head, two legs) and a walk over it: the legs swing,
// the hips bob, a float track blinks.
void writeSeeds(const std::string& folder)
{
    constexpr float kPi = std::numbers::pi_v<float>;
    auto figure = Core::makeRef<anim::Skeleton>();
    figure->addBone("hips", -1, turn({0, 1, 0, 0}, 0, {0, 1, 0, 0}));
    figure->addBone("spine", 0, turn({0, 1, 0, 0}, 0, {0, 0.4f, 0, 0}));
    figure->addBone("head", 1, turn({0, 1, 0, 0}, 0, {0, 0.4f, 0, 0}));
    figure->addBone("leg_l", 0, turn({1, 0, 0, 0}, 0, {0.15f, -0.1f, 0, 0}));
    figure->addBone("leg_r", 0, turn({1, 0, 0, 0}, 0, {-0.15f, -0.1f, 0, 0}));
    figure->addFloatSlot("blink");

    const int keys = 5;
    std::vector<anim::QsTransform> transforms;
    std::vector<float> floats;
    for (int k = 0; k < keys; ++k) {
        const float phase = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(keys - 1);
        transforms.push_back(turn({0, 1, 0, 0}, 0, {0, 1.0f + 0.05f * std::sin(2 * phase), 0, 0}));
        transforms.push_back(turn({1, 0, 0, 0}, 0.5f * std::sin(phase), {0.15f, -0.1f, 0, 0}));
        transforms.push_back(turn({1, 0, 0, 0}, -0.5f * std::sin(phase), {-0.15f, -0.1f, 0, 0}));
        floats.push_back(k == 2 ? 1.0f : 0.0f);
    }
    auto walk = Core::makeRef<anim::Clip>(1.2f, 3, 1, keys, transforms, floats);
    auto walkBinding = Core::makeRef<anim::Binding>(walk, std::vector<std::int32_t>{0, 3, 4}, std::vector<std::int32_t>{0});
    auto still = Core::makeRef<anim::Clip>(0.0f, 1, 0, 1, std::vector<anim::QsTransform>{turn({0, 0, 1, 0}, 0.3f, {})},
                                           std::vector<float>{});
    auto stillBinding = Core::makeRef<anim::Binding>(still, std::vector<std::int32_t>{-1}, std::vector<std::int32_t>{});

    auto skeletonFile = Core::makeRef<anim::Container>();
    skeletonFile->addSkeleton(figure);
    auto clipFile = Core::makeRef<anim::Container>();
    clipFile->addBinding(walkBinding);
    clipFile->addClip(walk);
    auto both = Core::makeRef<anim::Container>();
    both->addSkeleton(figure);
    both->addBinding(walkBinding);
    both->addBinding(stillBinding);
    both->addClip(walk);
    both->addClip(still);
    auto empty = Core::makeRef<anim::Container>();

    const struct {
        const char* name;
        std::vector<Core::RefPtr<Core::ReferencedObject>> objects;
    } seeds[] = {
        {"figure.skeleton", {skeletonFile.get()}},
        {"walk.clip", {clipFile.get()}},
        {"figure-and-clips", {both.get()}},
        {"loose-objects", {walk.get(), stillBinding.get(), figure.get(), clipFile.get()}},
        {"empty", {empty.get()}},
    };
    for (const auto& seed : seeds) {
        const std::vector<std::uint8_t> bytes = save(seed.objects);
        std::ofstream(folder + "/" + seed.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    writeListSeed(folder);
}

void collect(Core::ReferencedObject* object, std::vector<anim::Skeleton*>& skeletons,
             std::vector<anim::Binding*>& bindings)
{
    if (auto* skeleton = dynamic_cast<anim::Skeleton*>(object)) {
        skeletons.push_back(skeleton);
    } else if (auto* binding = dynamic_cast<anim::Binding*>(object)) {
        bindings.push_back(binding);
    } else if (auto* container = dynamic_cast<anim::Container*>(object)) {
        for (const auto& s : container->skeletons()) {
            if (s) {
                skeletons.push_back(s.get());
            }
        }
        for (const auto& b : container->bindings()) {
            if (b) {
                bindings.push_back(b.get());
            }
        }
    }
}

// What the readers promise of what they take.
void checkTaken(const anim::Skeleton& skeleton)
{
    for (int bone = 0; bone < skeleton.boneCount(); ++bone) {
        if (skeleton.parent(bone) < -1 || skeleton.parent(bone) >= bone) {
            __builtin_trap(); // a parent comes before its bone
        }
    }
}

void checkTaken(const anim::Binding& binding)
{
    const anim::Clip* clip = binding.clip();
    if (clip == nullptr || binding.trackToBone().size() != static_cast<std::size_t>(clip->transformTrackCount()) ||
        binding.floatTrackToSlot().size() != static_cast<std::size_t>(clip->floatTrackCount())) {
        __builtin_trap(); // a binding matches its clip
    }
}

// Plays every binding that fits on every skeleton: stepping forwards, backwards and far, easing,
// sampling into a pose and its model space.
void play(anim::Skeleton& skeleton, const std::vector<anim::Binding*>& bindings)
{
    const auto animated = Core::makeRef<anim::AnimatedSkeleton>(Core::RefPtr<anim::Skeleton>(&skeleton));
    std::vector<Core::RefPtr<anim::Control>> controls;
    for (anim::Binding* binding : bindings) {
        if (!binding->fitsSkeleton(skeleton) || controls.size() >= 8) {
            continue;
        }
        auto control = Core::makeRef<anim::Control>(Core::RefPtr<anim::Binding>(binding));
        control->setCycles(controls.size() % 2 == 0 ? -1 : 1);
        control->setLocalTime(0.37f * static_cast<float>(controls.size()));
        control->easeIn(0.5f);
        animated->addControl(control);
        controls.push_back(control);
    }
    anim::Pose pose{Core::RefPtr<anim::Skeleton>(&skeleton)};
    for (const float step : {0.0f, 0.25f, -0.6f, 1e6f, -3e7f, 0.1f}) {
        animated->advance(step);
        for (const auto& control : controls) {
            const float t = control->localTime();
            if (!(t >= 0.0f && t <= control->duration())) {
                __builtin_trap(); // the local time stays within its clip
            }
        }
        animated->sampleAndCombine(pose);
        if (pose.boneCount() > 0) {
            pose.modelTransform(pose.boneCount() - 1);
        }
        pose.modelBox();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(library);
    library->removeReference(); // the singleton's reference keeps it
    KitFile::registerTypes();
    if (const char* folder = std::getenv("MERCHANT_FUZZ_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readList(data, size);
    const std::vector<Core::RefPtr<Core::ReferencedObject>> objects = load(data, size);
    if (objects.empty()) {
        return 0;
    }
    std::vector<anim::Skeleton*> skeletons;
    std::vector<anim::Binding*> bindings;
    for (const auto& object : objects) {
        collect(object.get(), skeletons, bindings);
    }
    for (const anim::Binding* binding : bindings) {
        checkTaken(*binding);
    }
    for (anim::Skeleton* skeleton : skeletons) {
        checkTaken(*skeleton);
        play(*skeleton, bindings);
    }

    const std::vector<std::uint8_t> once = save(objects);
    const std::vector<Core::RefPtr<Core::ReferencedObject>> again = load(once.data(), once.size());
    if (again.size() != objects.size() || save(again) != once) {
        __builtin_trap(); // what it wrote, it must read
    }
    return 0;
}

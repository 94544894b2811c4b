/*
 * Turns the XML source of a particle effect into the bytes of its binary file. The constructor
 * requests the source; `generate` returns null until the source's bytes are there, then hands them
 * to `parse` once and lets the source go. `parse` walks the XML tree, fills an `EffectFile` and
 * returns what its `write` gives. Typed values are read through `Values`, a view of one element's
 * children that checks the kind of a value and decides what a missing or mismatched one leaves in
 * the record.
 */
#include "components/Effects/EffectHandle.h"

#include "components/Effects/EffectFile.h"
#include "core/Hash.h"
#include "core/Report.h"
#include "core/Vfs/ArrayBuffer.h"
#include "core/Vfs/Buffer.h"
#include "core/XmlText.h"
#include "render/Resources/Conversions/SourceFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace Components {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Value elements are looked up among the children of one element; the first character of their
// "type" attribute says how to read them.
class Values {
public:
    explicit Values(const TiXmlNode* parent) : m_parent(parent) {}

    // 'i': "value", else the default (also when absent or of another type).
    std::int32_t integer(const char* name, std::int32_t fallback) const
    {
        // `readInt` leaves its output alone when the text is null, so the default also survives an
        // element without a "value" attribute. Text without digits, such as "abc", reads as 0 and
        // not as the default.
        const TiXmlElement* element = typed(name, 'i');
        std::int32_t value = fallback;
        if (element != nullptr) {
            readInt(element->Attribute("value"), value);
        }
        return value;
    }

    // 'f': "value", else the default.
    float real(const char* name, float fallback) const
    {
        const TiXmlElement* element = typed(name, 'f');
        float value = fallback;
        if (element != nullptr) {
            readFloat(element->Attribute("value"), value);
        }
        return value;
    }

    // 'v': "x", "y", "z", "w", each missing one 0; else (0, 0, 0, 0).
    Render::ParticleVector vector(const char* name) const
    {
        Render::ParticleVector value{};
        if (const TiXmlElement* element = typed(name, 'v')) {
            const char* axes[4] = {"x", "y", "z", "w"};
            for (std::size_t i = 0; i < 4; ++i) {
                readFloat(element->Attribute(axes[i]), value[i]);
            }
        }
        return value;
    }

    // 'm': "min" and "max", a missing one unchanged; absent: both the default; another type:
    // unchanged.
    void range(const char* name, float& min, float& max, float fallback) const
    {
        // Uses `find` rather than `typed`, because an absent element sets both fields while one of
        // another type leaves them as they are, and `typed` returns null in both cases.
        const TiXmlElement* element = find(name);
        if (element == nullptr) {
            min = fallback;
            max = fallback;
        } else if (typeOf(*element) == 'm') {
            readFloat(element->Attribute("min"), min);
            readFloat(element->Attribute("max"), max);
        }
    }

    // 'c': the channels packed as ARGB and combined into the field; otherwise unchanged. A
    // missing channel repeats the one read before it.
    void colour(const char* name, std::uint32_t& field) const
    {
        const TiXmlElement* element = typed(name, 'c');
        if (element == nullptr) {
            return;
        }
        // The channel lives outside the loop, which is what makes a missing one repeat: a=255 and
        // r=16 alone pack as 0xFF101010. Only the low 8 bits count, so 256 packs as 0.
        std::int32_t channel = 0;
        std::uint32_t packed = 0;
        for (const char* key : {"a", "r", "g", "b"}) {
            readInt(element->Attribute(key), channel);
            packed = (packed << 8) | (static_cast<std::uint32_t>(channel) & 0xFFu);
        }
        field |= packed;
    }

    // 'l': "percentage" and the colours "Start" and "End"; absent: percentage 0 and white.
    void fade(const char* name, float& percentage, std::uint32_t& start, std::uint32_t& end) const
    {
        const TiXmlElement* element = find(name);
        if (element == nullptr) {
            percentage = 0.0f;
            start = kWhite;
            end = kWhite;
        } else if (typeOf(*element) == 'l') {
            readFloat(element->Attribute("percentage"), percentage);
            // "Start" and "End" are children of the fade element, so they need a view of their
            // own. If one is missing or not of type 'c', its colour stays unchanged instead of
            // becoming white.
            const Values inner(element);
            inner.colour("Start", start);
            inner.colour("End", end);
        }
    }

    // 'p': the plane of the animator's collision; absent: its defaults.
    void collision(const char* name, Render::ParticleAnimatorRecord& a) const
    {
        const TiXmlElement* element = find(name);
        if (element == nullptr) {
            a.collisionEnabled = 0;
            a.collisionAxis = 1;
            a.collisionDirection = 1.0f;
            a.collisionOffset = 0.0f;
            a.collisionBounce = 0.6f;
            return;
        }
        if (typeOf(*element) != 'p') {
            return;
        }
        const char* axis = element->Attribute("axis");
        // An element without a usable axis switches the collision off, yet its direction, offset
        // and bounce are still read.
        a.collisionEnabled = 0;
        if (axis != nullptr && (axis[0] == 'x' || axis[0] == 'y' || axis[0] == 'z')) {
            a.collisionAxis = static_cast<std::uint32_t>(axis[0] - 'x');
            a.collisionEnabled = 1;
        }
        if (const char* dir = element->Attribute("dir")) {
            if (dir[0] == '+') {
                a.collisionDirection = 1.0f;
            } else if (dir[0] == '-') {
                a.collisionDirection = -1.0f;
            }
        }
        readFloat(element->Attribute("offset"), a.collisionOffset);
        float friction = 0.0f; // a missing friction reads as 0
        readFloat(element->Attribute("friction"), friction);
        // Bounce is the complement of friction: 0.25 gives 0.75. A plane without friction gets
        // 1.0, not the 0.6 used when the whole element is absent.
        a.collisionBounce = 1.0f - friction;
    }

    // 'e': the spawned effect's name and the emitters it uses; otherwise unchanged.
    void spawn(const char* name, Render::ParticleSystemRecord& s) const
    {
        const TiXmlElement* element = typed(name, 'e');
        if (element == nullptr) {
            return;
        }
        if (const char* value = element->Attribute("value")) {
            s.spawnEnabled = 1;
            // The name is cut first and the id is hashed from the cut text, so the id matches the
            // name that ends up in the file.
            s.spawnName = limited(value);
            s.spawnId = Core::hashString(0, s.spawnName.c_str());
        }
        if (const char* used = element->Attribute("emitterUsed")) {
            // Base 0 lets the text choose its base: "0x10" is 16 and "010" is 8, unlike the
            // decimal `readInt`.
            s.emittersUsed = static_cast<std::uint32_t>(std::strtoul(used, nullptr, 0));
        }
    }

    // 'a': "to"; absent: -1; another type: unchanged.
    void attachment(const char* name, std::int32_t& field) const
    {
        const TiXmlElement* element = find(name);
        if (element == nullptr) {
            field = -1;
        } else if (typeOf(*element) == 'a') {
            readInt(element->Attribute("to"), field);
        }
    }

    // Looks at direct children only, so a force's "Type" is not confused with the "Type" inside
    // its "Volume". Of several elements with the same name, the first counts.
    const TiXmlElement* find(const char* name) const { return m_parent->FirstChildElement(name); }

    // Names are cut to what their slot holds.
    static std::string limited(const char* text)
    {
        std::string name(text);
        if (name.size() > EffectFile::kMaxNameLength) {
            name.resize(EffectFile::kMaxNameLength);
        }
        return name;
    }

private:
    static char typeOf(const TiXmlElement& element)
    {
        const char* type = element.Attribute("type");
        return type != nullptr ? type[0] : '\0';
    }

    const TiXmlElement* typed(const char* name, char type) const
    {
        const TiXmlElement* element = find(name);
        return element != nullptr && typeOf(*element) == type ? element : nullptr;
    }

    // Signed 32-bit; out-of-range numbers are held at the range's ends.
    static void readInt(const char* text, std::int32_t& out)
    {
        if (text == nullptr) {
            return;
        }
        // Parsed into a wider type first so that the clamp has something to work on: "3000000000"
        // becomes 2147483647.
        const long long value = std::strtoll(text, nullptr, 10);
        out = static_cast<std::int32_t>(std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
    }

    static void readFloat(const char* text, float& out)
    {
        if (text != nullptr) {
            out = std::strtof(text, nullptr);
        }
    }

    const TiXmlNode* m_parent;
};

// All four components divided by the length of x, y, z; as read when that length is 0.
Render::ParticleVector normalised(Render::ParticleVector v)
{
    // For (0, 3, 4, 10) the length is 5 and the result is (0, 0.6, 0.8, 2). The zero check keeps a
    // missing direction, which reads as all zeros, from being divided into NaN.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length != 0.0f) {
        for (float& component : v) {
            component /= length;
        }
    }
    return v;
}

// "param": 'l' 1, 'w' 0; otherwise unchanged.
void readParam(const TiXmlNode& node, std::int32_t& param)
{
    const TiXmlElement* element = node.ToElement();
    const char* text = element != nullptr ? element->Attribute("param") : nullptr;
    if (text == nullptr) {
        return;
    }
    if (text[0] == 'l') {
        param = 1;
    } else if (text[0] == 'w') {
        param = 0;
    }
}

Render::ParticleForceRecord readForce(const TiXmlNode& node)
{
    Render::ParticleForceRecord f;
    const Values values(&node);
    // Without a "Volume" the volume keeps the record's initial values. The defaults given here,
    // such as type -1, apply when the element exists but lacks the child.
    if (const TiXmlElement* volume = values.find("Volume")) {
        const Values v(volume);
        v.attachment("Attach", f.volume.attachedTo);
        f.volume.type = v.integer("Type", -1);
        f.volume.radius = v.real("Radius", 0.0f);
        f.volume.height = v.real("Height", 0.0f);
        f.volume.center = v.vector("Center");
        f.volume.dimension = v.vector("Dimension");
    }
    readParam(node, f.param);
    values.range("Time", f.timeMin, f.timeMax, -1.0f);
    f.type = static_cast<std::uint32_t>(values.integer("Type", 0));
    f.worldSpace = values.integer("WorldSpace", 0) > 0 ? 1 : 0;
    f.velocity = values.real("Velocity", 0.0f);
    f.acceleration = values.real("Acceleration", 0.0f);
    f.direction = normalised(values.vector("Direction"));
    return f;
}

// `range` takes the minimum before the maximum, although the file stores life, size and velocity
// the other way round. `reloadToggle` is not read from the source and keeps its initial value. The
// direction is normalised, while the divergence is stored as read.
Render::ParticleEmitterRecord readEmitter(const TiXmlNode& node)
{
    Render::ParticleEmitterRecord e;
    const Values values(&node);
    readParam(node, e.param);
    values.range("LifeTime", e.lifeMin, e.lifeMax, 0.0f);
    values.range("Size", e.sizeMin, e.sizeMax, 0.0f);
    values.range("Velocity", e.velocityMin, e.velocityMax, 0.0f);
    values.range("ParticlesPerSecond", e.rateMin, e.rateMax, 0.0f);
    values.range("RotationSpeed", e.rotationSpeedMin, e.rotationSpeedMax, 0.0f);
    values.colour("Color", e.colour);
    e.type = static_cast<std::uint32_t>(values.integer("Type", 0));
    e.limit = static_cast<std::uint32_t>(values.integer("Limit", 0));
    e.direction = normalised(values.vector("Direction"));
    e.divergence = values.vector("Divergence");
    e.dimension = values.vector("Dimension");
    e.position = values.vector("Position");
    e.initialRotation = values.real("InitialRotation", 0.0f);
    e.stepSize = values.real("StepSize", 0.0f);
    return e;
}

Render::ParticleAnimatorRecord readAnimator(const TiXmlElement& element)
{
    Render::ParticleAnimatorRecord a;
    const Values values(&element);
    values.fade("FadeIn", a.fadeInPercentage, a.fadeInStart, a.fadeInEnd);
    values.fade("FadeOut", a.fadeOutPercentage, a.fadeOutStart, a.fadeOutEnd);
    values.collision("Collision", a);
    // Derived from the two percentages, so both fades must be read first. One of them above 0 is
    // enough: 0.2 and 0 give 1.
    a.fades = a.fadeInPercentage > 0.0f || a.fadeOutPercentage > 0.0f ? 1 : 0;
    a.type = static_cast<std::uint32_t>(values.integer("Type", 0));
    a.varianceCount = static_cast<std::uint16_t>(values.integer("VarianceCount", 0));
    a.resize = values.real("Resize", 0.0f);
    return a;
}

void reportParseError()
{
    Core::raiseReport(EffectHandle::kReportChannel, "EffectHandle", __LINE__, "Components::EffectHandle::parse",
                      "ERROR: XmlHelper parse error.\n");
}

} // namespace

EffectHandle::EffectHandle(std::uint32_t sourcePathHash) : m_source(Render::requestSourceFile(sourcePathHash)) {}

EffectHandle::~EffectHandle() = default;

Core::RefPtr<Core::Buffer> EffectHandle::generate()
{
    // Reached after the one conversion or when there is no source. The empty buffer means nothing
    // more will come, while the null returned below means not yet.
    if (!m_due || !m_source) {
        return Core::makeRef<Core::Buffer>();
    }
    const Core::RefPtr<Core::Buffer> bytes = Render::loadedSourceBytes(m_source.get());
    if (!bytes) {
        return {};
    }
    // Cleared before the conversion, so it is made once whatever `parse` returns. The reference
    // held in `bytes` keeps the buffer alive for `parse` after the source is released.
    m_due = false;
    m_source.reset();
    return Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<char>(parse(Render::textOf(*bytes))));
}

std::vector<char> EffectHandle::parse(std::string_view text)
{
    // Owns the nodes that the `Values` views point into. The records copy what they need, so
    // nothing refers to the document once the function returns.
    TiXmlDocument document;
    if (!Core::parseXmlText(document, text)) {
        return {};
    }
    const TiXmlElement* root = document.FirstChildElement("ParticleSystem");
    const TiXmlElement* data = root != nullptr ? root->FirstChildElement("Data") : nullptr;
    if (data == nullptr) {
        reportParseError();
        return {};
    }

    EffectFile file;
    Render::ParticleSystemRecord& s = file.system;
    if (const char* name = root->Attribute("name")) {
        s.name = Values::limited(name);
    }
    const Values system(data);
    system.spawn("Spawn", s);
    // Only the low 16 bits are kept: 70000 is stored as 4464.
    s.particleMax = static_cast<std::uint16_t>(system.integer("ParticleMax", 0));
    s.worldSpace = system.integer("WorldSpace", 0) > 0 ? 1 : 0;
    s.position = system.vector("Position");
    s.atlas = system.vector("Atlas");
    // A missing value counts as 1 here, so it takes an integer of 0 or below to turn this off;
    // "WorldSpace" starts from 0 instead.
    s.emitOnCreation = system.integer("EmitOnCreation", 1) > 0 ? 1 : 0;
    s.initialTime = system.real("InitialTime", 0.0f);

    // The groups are siblings of "Data". A missing force or emitter group leaves its list empty
    // and is written as a count of 0, so an effect with neither comes to the minimum of 300 bytes.
    if (const TiXmlElement* group = root->FirstChildElement("ForceGroup")) {
        for (const TiXmlNode* node = group->FirstChildElement("Force"); node != nullptr; node = node->NextSibling()) {
            file.forces.push_back(readForce(*node));
        }
    }
    if (const TiXmlElement* group = root->FirstChildElement("EmitterGroup")) {
        for (const TiXmlNode* node = group->FirstChildElement("Emitter"); node != nullptr;
             node = node->NextSibling()) {
            file.emitters.push_back(readEmitter(*node));
        }
    }
    // Without an "Animator" the record is still written, with its initial values, because the file
    // has to end with one.
    if (const TiXmlElement* group = root->FirstChildElement("AnimatorGroup")) {
        if (const TiXmlElement* animator = group->FirstChildElement("Animator")) {
            file.animator = readAnimator(*animator);
        }
    }
    return file.write();
}

} // namespace Components

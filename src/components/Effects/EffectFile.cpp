/*
 * Converts an effect between its record structs and one flat run of bytes, in both directions.
 * Writing appends zeroed records of fixed size to a vector and puts each field at a set offset;
 * reading walks the same offsets with a cursor and checks that the bytes are there before it
 * touches them. The offsets and field widths stand once in the write functions and once in `read`,
 * so a change on one side needs the same change on the other.
 */
#include "components/Effects/EffectFile.h"

#include <algorithm>
#include <cstring>

namespace Components {

namespace {

// Grows the output by zero bytes. Kept out of line: inlined into a writer whose first record
// fills the reserved room exactly, the optimiser's bounds check sees a copy past that room in the
// vector's never-taken reallocation path and the build stops on the false warning.
[[gnu::noinline]] void growZeroed(std::vector<char>& out, std::size_t size)
{
    out.resize(out.size() + size, 0);
}

// Appends one record of a fixed size: fields go to their offsets, the rest stays zero.
class RecordWriter {
public:
    // The base is the output's size before the growth, so offsets count from this record's first
    // byte. It is kept as an index, not a pointer, because the growth may move the vector's
    // storage.
    RecordWriter(std::vector<char>& out, std::size_t size) : m_out(out), m_base(out.size())
    {
        growZeroed(out, size);
    }

    // The type of the value decides how many bytes are written, so changing a field's type in the
    // record struct changes the file. Nothing checks the bounds here: offset plus size must stay
    // within the record.
    template <class T>
    void put(std::size_t offset, T value)
    {
        std::memcpy(m_out.data() + m_base + offset, &value, sizeof(T));
    }
    void vector(std::size_t offset, const Render::ParticleVector& v)
    {
        for (std::size_t i = 0; i < 4; ++i) {
            put(offset + 4 * i, v[i]);
        }
    }
    // Copies at most 63 of the slot's 64 bytes; the terminator is the zero left there by the
    // growth. A name of 70 characters keeps its first 63 and can still be read back by
    // `RecordReader::name`.
    void name(std::size_t offset, const std::string& text)
    {
        const std::size_t length = std::min(text.size(), EffectFile::kMaxNameLength);
        std::memcpy(m_out.data() + m_base + offset, text.data(), length);
    }

private:
    std::vector<char>& m_out;
    std::size_t m_base;
};

// Reads fields of the record at the cursor; the caller checked the record's bytes are there.
class RecordReader {
public:
    RecordReader(const char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    // The subtraction cannot wrap as long as the cursor stays within the size, which holds because
    // `read` checks the bytes before `count` and `end` move it.
    bool has(std::size_t count) const { return m_size - m_at >= count; }
    void begin() { m_base = m_at; }
    // Moves past the whole record, counted from its base, whichever fields were read, so gaps and
    // trailing bytes are skipped.
    void end(std::size_t recordSize) { m_at = m_base + recordSize; }

    template <class T>
    T get(std::size_t offset) const
    {
        T value;
        std::memcpy(&value, m_bytes + m_base + offset, sizeof(T));
        return value;
    }
    Render::ParticleVector vector(std::size_t offset) const
    {
        return {get<float>(offset), get<float>(offset + 4), get<float>(offset + 8), get<float>(offset + 12)};
    }
    // False when the slot holds no terminator within its first 64 bytes.
    bool name(std::size_t offset, std::string& out) const
    {
        const char* slot = m_bytes + m_base + offset;
        // The search is limited to the slot, so an unterminated name cannot run on into the next
        // field. On failure `out` is left as it was.
        const void* terminator = std::memchr(slot, 0, EffectFile::kNameSlot);
        if (terminator == nullptr) {
            return false;
        }
        out.assign(slot, static_cast<const char*>(terminator));
        return true;
    }
    // Reads at the cursor, not at the record base, and steps over the 4 bytes. `begin` must follow
    // before fields of the next record are read.
    std::uint32_t count()
    {
        std::uint32_t value;
        std::memcpy(&value, m_bytes + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    std::size_t left() const { return m_size - m_at; }

private:
    const char* m_bytes;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::size_t m_base = 0;
};

// Bytes between the fields stay zero, for example 68 to 79, between the end of the name slot (4 +
// 64) and the position at 80.
void writeSystem(std::vector<char>& out, const Render::ParticleSystemRecord& s)
{
    RecordWriter w(out, EffectFile::kSystemBytes);
    w.name(4, s.name);
    w.vector(80, s.position);
    w.put(96, s.spawnEnabled);
    w.name(104, s.spawnName);
    w.put(168, s.spawnId);
    w.put(172, s.emittersUsed);
    w.put(176, s.worldSpace);
    w.put(178, s.particleMax);
    w.vector(192, s.atlas);
    w.put(208, s.emitOnCreation);
    w.put(212, s.initialTime);
}

void writeForce(std::vector<char>& out, const Render::ParticleForceRecord& f)
{
    RecordWriter w(out, EffectFile::kForceBytes);
    w.put(0, f.type);
    w.put(4, f.worldSpace);
    w.vector(16, f.direction);
    w.put(32, f.velocity);
    w.put(36, f.acceleration);
    w.put(40, f.timeMin);
    w.put(44, f.timeMax);
    w.put(48, f.param);
    w.put(64, f.volume.type);
    w.vector(80, f.volume.center);
    w.vector(96, f.volume.dimension);
    w.put(112, f.volume.radius);
    w.put(116, f.volume.height);
    w.put(120, f.volume.attachedTo);
}

void writeEmitter(std::vector<char>& out, const Render::ParticleEmitterRecord& e)
{
    RecordWriter w(out, EffectFile::kEmitterBytes);
    w.put(0, e.type);
    w.put(4, e.limit);
    w.put(8, e.reloadToggle);
    w.put(12, e.lifeMax);
    w.put(16, e.lifeMin);
    w.put(20, e.sizeMax);
    w.put(24, e.sizeMin);
    w.put(28, e.velocityMax);
    w.put(32, e.velocityMin);
    w.put(44, e.rateMin);
    w.put(48, e.rateMax);
    w.put(52, e.stepSize);
    w.vector(64, e.direction);
    w.vector(80, e.divergence);
    w.put(96, e.colour);
    w.put(100, e.initialRotation);
    w.put(104, e.rotationSpeedMin);
    w.put(108, e.rotationSpeedMax);
    w.vector(112, e.position);
    w.vector(128, e.dimension);
    w.put(144, e.param);
}

void writeAnimator(std::vector<char>& out, const Render::ParticleAnimatorRecord& a)
{
    RecordWriter w(out, EffectFile::kAnimatorBytes);
    w.put(0, a.type);
    w.put(4, a.fades);
    w.put(12, a.fadeInPercentage);
    w.put(16, a.fadeInStart);
    w.put(20, a.fadeInEnd);
    w.put(28, a.fadeOutPercentage);
    w.put(32, a.fadeOutStart);
    w.put(36, a.fadeOutEnd);
    // Widened to 32 bits to fill bytes 40 to 43; `read` takes back byte 40 alone, which holds the
    // flag in little-endian order.
    w.put(40, static_cast<std::uint32_t>(a.collisionEnabled));
    w.put(44, a.collisionAxis);
    w.put(48, a.collisionDirection);
    w.put(52, a.collisionOffset);
    w.put(56, a.collisionBounce);
    w.put(60, a.varianceCount);
    w.put(64, a.resize);
}

} // namespace

std::vector<char> EffectFile::write() const
{
    std::vector<char> out;
    // This is the exact final size, so the appends need no reallocation: 2 forces and 1 emitter
    // give 224 + 8 + 256 + 160 + 68 = 716 bytes.
    out.reserve(kSystemBytes + 8 + kForceBytes * forces.size() + kEmitterBytes * emitters.size() + kAnimatorBytes);
    writeSystem(out, system);
    // The count is a 4-byte record of its own, written even when it is 0, because `read` expects
    // it in either case.
    RecordWriter(out, 4).put(0, static_cast<std::uint32_t>(forces.size()));
    for (const auto& force : forces) {
        writeForce(out, force);
    }
    RecordWriter(out, 4).put(0, static_cast<std::uint32_t>(emitters.size()));
    for (const auto& emitter : emitters) {
        writeEmitter(out, emitter);
    }
    writeAnimator(out, animator);
    return out;
}

std::optional<EffectFile> EffectFile::read(const char* bytes, std::size_t size, std::string& error)
{
    RecordReader r(bytes, size);
    EffectFile file;
    // The 4 extra bytes are the force count, so this one check also covers the `count` call after
    // the record.
    if (!r.has(kSystemBytes + 4)) {
        error = "the file ends within the system record";
        return std::nullopt;
    }
    r.begin();
    Render::ParticleSystemRecord& s = file.system;
    if (!r.name(4, s.name) || !r.name(104, s.spawnName)) {
        error = "a name of the system record has no end";
        return std::nullopt;
    }
    s.position = r.vector(80);
    s.spawnEnabled = r.get<std::uint8_t>(96);
    s.spawnId = r.get<std::uint32_t>(168);
    s.emittersUsed = r.get<std::uint32_t>(172);
    s.worldSpace = r.get<std::uint8_t>(176);
    s.particleMax = r.get<std::uint16_t>(178);
    s.atlas = r.vector(192);
    s.emitOnCreation = r.get<std::uint8_t>(208);
    s.initialTime = r.get<float>(212);
    r.end(kSystemBytes);

    const std::uint32_t forceCount = r.count();
    // Dividing the bytes left, rather than multiplying the count, avoids overflow and bounds the
    // resize by the real file size. With 300 bytes left, 300 / 128 is 2, so a count of 3 is
    // refused before any record is allocated.
    if (r.left() / kForceBytes < forceCount) {
        error = "the force count exceeds the bytes";
        return std::nullopt;
    }
    file.forces.resize(forceCount);
    for (Render::ParticleForceRecord& f : file.forces) {
        r.begin();
        f.type = r.get<std::uint32_t>(0);
        f.worldSpace = r.get<std::uint8_t>(4);
        f.direction = r.vector(16);
        f.velocity = r.get<float>(32);
        f.acceleration = r.get<float>(36);
        f.timeMin = r.get<float>(40);
        f.timeMax = r.get<float>(44);
        f.param = r.get<std::int32_t>(48);
        f.volume.type = r.get<std::int32_t>(64);
        f.volume.center = r.vector(80);
        f.volume.dimension = r.vector(96);
        f.volume.radius = r.get<float>(112);
        f.volume.height = r.get<float>(116);
        f.volume.attachedTo = r.get<std::int32_t>(120);
        r.end(kForceBytes);
    }

    // The force records may use up the input exactly, so the emitter count needs its own check.
    if (!r.has(4)) {
        error = "the file ends before the emitter count";
        return std::nullopt;
    }
    const std::uint32_t emitterCount = r.count();
    if (r.left() / kEmitterBytes < emitterCount) {
        error = "the emitter count exceeds the bytes";
        return std::nullopt;
    }
    file.emitters.resize(emitterCount);
    for (Render::ParticleEmitterRecord& e : file.emitters) {
        r.begin();
        e.type = r.get<std::uint32_t>(0);
        e.limit = r.get<std::uint32_t>(4);
        e.reloadToggle = r.get<std::uint8_t>(8);
        e.lifeMax = r.get<float>(12);
        e.lifeMin = r.get<float>(16);
        e.sizeMax = r.get<float>(20);
        e.sizeMin = r.get<float>(24);
        e.velocityMax = r.get<float>(28);
        e.velocityMin = r.get<float>(32);
        e.rateMin = r.get<float>(44);
        e.rateMax = r.get<float>(48);
        e.stepSize = r.get<float>(52);
        e.direction = r.vector(64);
        e.divergence = r.vector(80);
        e.colour = r.get<std::uint32_t>(96);
        e.initialRotation = r.get<float>(100);
        e.rotationSpeedMin = r.get<float>(104);
        e.rotationSpeedMax = r.get<float>(108);
        e.position = r.vector(112);
        e.dimension = r.vector(128);
        e.param = r.get<std::int32_t>(144);
        r.end(kEmitterBytes);
    }

    // The animator has no count and must be the exact remainder: 67 bytes left means a truncated
    // file, 69 means something follows the record.
    if (r.left() != kAnimatorBytes) {
        error = r.left() < kAnimatorBytes ? "the file ends within the animator record"
                                          : "bytes follow the animator record";
        return std::nullopt;
    }
    r.begin();
    Render::ParticleAnimatorRecord& a = file.animator;
    a.type = r.get<std::uint32_t>(0);
    a.fades = r.get<std::uint8_t>(4);
    a.fadeInPercentage = r.get<float>(12);
    a.fadeInStart = r.get<std::uint32_t>(16);
    a.fadeInEnd = r.get<std::uint32_t>(20);
    a.fadeOutPercentage = r.get<float>(28);
    a.fadeOutStart = r.get<std::uint32_t>(32);
    a.fadeOutEnd = r.get<std::uint32_t>(36);
    a.collisionEnabled = r.get<std::uint8_t>(40);
    a.collisionAxis = r.get<std::uint32_t>(44);
    a.collisionDirection = r.get<float>(48);
    a.collisionOffset = r.get<float>(52);
    a.collisionBounce = r.get<float>(56);
    a.varianceCount = r.get<std::uint16_t>(60);
    a.resize = r.get<float>(64);
    r.end(kAnimatorBytes);
    return file;
}

} // namespace Components

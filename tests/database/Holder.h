#pragma once
// A test record that holds one structure of the database, so that the structure's form can be
// saved and loaded on its own: the holder's body is the body head (id 1) and the structure.
#include "TestRecords.h"
#include "database/DatabaseTypes.h"
#include "database/Record.h"
#include "services/serialization/ObjectBytes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace RecordTest {

template <std::size_t N>
struct HolderName {
    constexpr HolderName(const char (&name)[N]) { std::copy_n(name, N, text); } // NOLINT: a literal
    char text[N];
};

template <class S, HolderName name>
class Holder : public Database::Record<Holder<S, name>> {
public:
    static constexpr const char* kTypeName = name.text;
    static constexpr std::uint32_t kTypeVersion = 0;

    Holder() { this->setId(1); }

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.base(self);
        v.field(self.held);
    }

    S held;
};

// Record reference and body head of a holder: key, version 0, object 1, version byte 0, id 1.
constexpr std::size_t kHolderPrefix = 14;

// The sample records, the database's record classes and the holders of the test.
class DatabaseFixture : public RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        Database::registerDatabaseTypes(*Serialization::TypeLibrary::instance());
    }

    template <class... H>
    static void registerHolders()
    {
        (Serialization::TypeLibrary::instance()->registerType<H>(), ...);
    }

    static std::vector<std::uint8_t> save(const Core::ReferencedObject& object)
    {
        std::vector<std::uint8_t> bytes;
        Serialization::saveObjectToBytes(bytes, &object);
        return bytes;
    }

    // The structure's bytes inside the holder's body.
    template <class H>
    static std::vector<std::uint8_t> heldBytes(const H& holder)
    {
        const std::vector<std::uint8_t> bytes = save(holder);
        return {bytes.begin() + static_cast<std::ptrdiff_t>(kHolderPrefix), bytes.end()};
    }

    template <class H>
    static TestSupport::Bytes holderBody(const std::vector<std::uint8_t>& held)
    {
        TestSupport::Bytes b;
        b.u32(keyOf(H::kTypeName)).u8(0).u32(0x31000001).u8(0).u32(1).append(held);
        return b;
    }

    // Loads a holder of the structure bytes as outside input; null when refused.
    template <class H>
    static Core::RefPtr<H> loadHeld(const std::vector<std::uint8_t>& held)
    {
        const TestSupport::Bytes bytes = holderBody<H>(held);
        Core::RefPtr<H> holder;
        const Serialization::LoadResult result =
            Serialization::loadCheckedObjectFromBytes(bytes.get().data(), static_cast<int>(bytes.size()), holder);
        EXPECT_TRUE(result.ok()) << result.describe() << " at " << result.offset();
        return holder;
    }

    // Every cut of the bytes is refused by the checked reader.
    template <class T>
    static void expectEveryCutRefused(const std::vector<std::uint8_t>& bytes)
    {
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            Core::RefPtr<T> loaded;
            const Serialization::LoadResult result =
                Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(length), loaded);
            ASSERT_TRUE(result.error() == Serialization::LoadError::ShortRead ||
                        result.error() == Serialization::LoadError::CountTooLarge)
                << "cut at " << length << ": " << result.describe();
            ASSERT_FALSE(loaded);
        }
    }
};

} // namespace RecordTest

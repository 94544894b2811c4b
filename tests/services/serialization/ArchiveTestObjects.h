#pragma once
// Classes of the tests' own, saved through the type library with the member form of records:
// a version byte 0 before each reference.
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/StringDatabase.h"
#include "support/Singletons.h"
#include "services/serialization/TypeLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ArchiveTest {

inline int g_live = 0; // objects of the test classes alive

inline Serialization::TypeLibrary& library() { return *Serialization::TypeLibrary::instance(); }

template <class T>
void saveMember(Serialization::BinaryOutArchive& out, const Core::RefPtr<T>& member)
{
    out.writeInt8(0);
    library().saveConstruct(out, member.get());
}

template <class T>
void loadMember(Serialization::BinaryInArchive& in, Core::RefPtr<T>& member)
{
    std::int8_t version = 0;
    in.readInt8(version);
    library().loadConstruct(in, member);
}

class Counted : public Core::ReferencedObject {
public:
    Counted() { ++g_live; }
    ~Counted() override { --g_live; }
};

// R of the worked example: a u32, then three references.
class Root : public Counted {
public:
    static constexpr std::uint32_t kTypeVersion = 3;

    void saveBody(Serialization::BinaryOutArchive& out, std::uint32_t) const
    {
        out.saveScalar(value);
        saveMember(out, first);
        saveMember(out, second);
        saveMember(out, third);
    }
    void loadBody(Serialization::BinaryInArchive& in, std::uint32_t version)
    {
        loadedVersion = version;
        value = in.loadScalar<std::uint32_t>();
        loadMember(in, first);
        loadMember(in, second);
        loadMember(in, third);
    }
    void dropReferences()
    {
        first.reset();
        second.reset();
        third.reset();
    }

    std::uint32_t value = 0;
    std::uint32_t loadedVersion = 0xFFFFFFFF;
    Core::RefPtr<Core::ReferencedObject> first;
    Core::RefPtr<Core::ReferencedObject> second;
    Core::RefPtr<Core::ReferencedObject> third;
};

// A of the worked example: a u16.
class Leaf : public Counted {
public:
    static constexpr std::uint32_t kTypeVersion = 1;

    void saveBody(Serialization::BinaryOutArchive& out, std::uint32_t) const { out.saveScalar(value); }
    void loadBody(Serialization::BinaryInArchive& in, std::uint32_t version)
    {
        loadedVersion = version;
        value = in.loadScalar<std::uint16_t>();
    }
    void dropReferences() {}

    std::uint16_t value = 0;
    std::uint32_t loadedVersion = 0xFFFFFFFF;
};

// Holds a reference that must point to a Leaf.
class LeafHolder : public Counted {
public:
    static constexpr std::uint32_t kTypeVersion = 0;

    void saveBody(Serialization::BinaryOutArchive& out, std::uint32_t) const { saveMember(out, leaf); }
    void loadBody(Serialization::BinaryInArchive& in, std::uint32_t) { loadMember(in, leaf); }
    void dropReferences() { leaf.reset(); }

    Core::RefPtr<Leaf> leaf;
};

// Never registered.
class Stray : public Counted {};

// Installs a fresh type library with Root ("Root"), Leaf ("Leaf") and LeafHolder
// ("LeafHolder"), and a string database; checks that no test object outlives the test.
class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_live = 0;
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        library().registerType<Root>("Root");
        library().registerType<Leaf>("Leaf");
        library().registerType<LeafHolder>("LeafHolder");
    }
    void TearDown() override
    {
        m_singletons.reset();
        EXPECT_EQ(g_live, 0) << "test objects outlived the test";
    }

    static std::uint32_t keyOf(const char* name) { return Serialization::TypeLibrary::keyOf(name); }

private:
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace ArchiveTest

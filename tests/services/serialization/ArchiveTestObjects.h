#pragma once
// Classes of the tests' own, saved through the type library with field lists: a reference
// member is a version byte 0 and the type library's reference form.
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"
#include "core/StringDatabase.h"
#include "support/Singletons.h"
#include "services/serialization/TypeInfo.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ArchiveTest {

inline int g_live = 0; // objects of the test classes alive

inline Serialization::TypeLibrary& library() { return *Serialization::TypeLibrary::instance(); }

class Counted : public Core::ReferencedObject {
public:
    Counted() { ++g_live; }
    ~Counted() override { --g_live; }
};

// A saved test class: its own field list, and a drop of the references it holds.
template <class Derived>
class Archived : public Counted {
public:
    using FieldOwner = Derived;

    void dropReferences()
    {
        Serialization::ReferenceDropper dropper;
        Derived::fields(static_cast<Derived&>(*this), dropper, Derived::kTypeVersion);
    }
};

// R of the worked example: a u32, then three references.
class Root : public Archived<Root> {
public:
    static constexpr const char* kTypeName = "Root";
    static constexpr std::uint32_t kTypeVersion = 3;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.onLoad(self, [version](auto& root) { root.loadedVersion = version; });
        v.field(self.value, self.first, self.second, self.third);
    }

    std::uint32_t value = 0;
    std::uint32_t loadedVersion = 0xFFFFFFFF;
    Core::RefPtr<Core::ReferencedObject> first;
    Core::RefPtr<Core::ReferencedObject> second;
    Core::RefPtr<Core::ReferencedObject> third;
};

// A of the worked example: a u16.
class Leaf : public Archived<Leaf> {
public:
    static constexpr const char* kTypeName = "Leaf";
    static constexpr std::uint32_t kTypeVersion = 1;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t version)
    {
        v.onLoad(self, [version](auto& leaf) { leaf.loadedVersion = version; });
        v.field(self.value);
    }

    std::uint16_t value = 0;
    std::uint32_t loadedVersion = 0xFFFFFFFF;
};

// Holds a reference that must point to a Leaf.
class LeafHolder : public Archived<LeafHolder> {
public:
    static constexpr const char* kTypeName = "LeafHolder";
    static constexpr std::uint32_t kTypeVersion = 0;

    template <class Self, class V>
    static void fields(Self& self, V& v, std::uint32_t)
    {
        v.field(self.leaf);
    }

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
        library().registerType<Root>();
        library().registerType<Leaf>();
        library().registerType<LeafHolder>();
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

/*
 * Tests creation by type name: a factory looks a name up in its own map, then in its child
 * factories in the order they were added, and calls the creator found with itself and the
 * argument. The creators write the owner's name into the product, which reveals both which creator
 * ran and for whom.
 */
#include "core/Factory.h"
#include "core/ReferencedObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class Made : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Test::Made";
    // The parameters hide the members of the same name: inside the parentheses by and argument
    // mean the parameters.
    Made(std::string by, std::uint32_t argument) : by(std::move(by)), argument(argument) {}
    std::string by;
    std::uint32_t argument;
};

class Other : public Core::ReferencedObject {
public:
    static constexpr const char* kTypeName = "Test::Other";
};

// The class passes itself to the Factory template, so creators receive an Owner pointer and can
// read its name without a cast.
class Owner : public Core::ReferencedObject, public Core::Factory<Owner, Core::ReferencedObject, std::uint32_t> {
public:
    explicit Owner(std::string name) : name(std::move(name)) {}
    std::string name;
};

Core::ReferencedObject* makeMade(Owner* owner, std::uint32_t argument) { return new Made(owner->name, argument); }
Core::ReferencedObject* makeTagged(Owner* owner, std::uint32_t argument)
{
    // The suffix tells this creator's products from those of makeMade.
    return new Made(owner->name + "/tagged", argument);
}
Core::ReferencedObject* makeNothing(Owner*, std::uint32_t) { return nullptr; }

TEST(Factory, CreatesThroughTheCreatorWithTheOwnerAndTheArgument)
{
    auto device = Core::makeRef<Owner>("device");
    device->registerCreator(Made::kTypeName, &makeMade);

    Core::RefPtr<Made> made = device->create<Made>(0x1234u);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->by, "device");
    EXPECT_EQ(made->argument, 0x1234u);
    EXPECT_EQ(made->referenceCount(), 1u); // the caller's reference only

    // A later registration of the name replaces the creator; a null one removes it.
    device->registerCreator(Made::kTypeName, &makeTagged);
    EXPECT_EQ(device->create<Made>()->by, "device/tagged");
    device->registerCreator(Made::kTypeName, nullptr);
    EXPECT_EQ(device->findCreator(Made::kTypeName), nullptr);
    EXPECT_FALSE(device->create<Made>(1));
}

TEST(Factory, AnUnknownNameOrACreatorThatMakesNothingGivesNull)
{
    auto device = Core::makeRef<Owner>("device");
    EXPECT_FALSE(device->create<Other>(7));
    EXPECT_FALSE(device->create("Test::Unknown", 7));
    device->registerCreator(Other::kTypeName, &makeNothing);
    // The name is registered this time, so the null below comes from the creator and not from a
    // failed look-up.
    EXPECT_NE(device->findCreator(Other::kTypeName), nullptr);
    EXPECT_FALSE(device->create<Other>(7));
}

TEST(Factory, ChildrenAnswerInOrderAfterTheOwnMapAndCreateForTheAskingOwner)
{
    auto device = Core::makeRef<Owner>("device");
    auto first = Core::makeRef<Owner>("first");
    auto second = Core::makeRef<Owner>("second");
    device->addChildFactory(first.get());
    device->addChildFactory(second.get());

    // Neither the device nor the first child knows the name yet, so the look-up gets as far as the
    // second child.
    second->registerCreator(Made::kTypeName, &makeTagged);
    EXPECT_EQ(device->findCreator(Made::kTypeName), &makeTagged);
    first->registerCreator(Made::kTypeName, &makeMade);
    EXPECT_EQ(device->findCreator(Made::kTypeName), &makeMade); // the first child that answers

    // The creator comes from the first child, but the product carries the name of the device, on
    // which create was called.
    Core::RefPtr<Made> made = device->create<Made>(3);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->by, "device"); // the creator is called with the factory that was asked

    device->registerCreator(Made::kTypeName, &makeTagged);
    EXPECT_EQ(device->findCreator(Made::kTypeName), &makeTagged); // the own map comes first
    EXPECT_EQ(first->findCreator(Other::kTypeName), nullptr);     // a child does not ask its parent
}

} // namespace

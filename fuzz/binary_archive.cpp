// Save games and world snapshots from peers arrive as binary archives of records. The checked
// reader must refuse damaged data without ending the process or leaking what it had read, and
// whatever it accepts must save and load again to the same bytes. Every registered record class
// is read (the sample records yield where their keys collide); an accepted world is first taken
// apart by its own teardown.
#include "core/StringDatabase.h"
#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "database/World/World.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/kit/MemoryRouter.h"
#include "platform/kit/MemoryStreamReader.h"
#include "platform/kit/SingletonList.h"
#include "services/serialization/TypeLibrary.h"
#include "support/CountingAllocator.h"
#include "support/SampleRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Serialization::BinaryInArchive;
using Serialization::BinaryOutArchive;
using Serialization::ReadMode;

Serialization::TypeLibrary* g_library = nullptr;
Samples::Town* g_import = nullptr; // an outside record, import 1 of every archive
testsupport::CountingAllocator* g_counter = nullptr; // the counted objects of the fuzzing thread

int liveObjects() { return g_counter->allocations - g_counter->frees; }

// Loads with the import registered; null when refused.
Core::RefPtr<Core::ReferencedObject> loadChecked(const std::uint8_t* data, std::size_t size)
{
    kit::MemoryStreamReader stream(data, size);
    BinaryInArchive in(stream, ReadMode::Checked);
    in.registerImport(g_import);
    Core::RefPtr<Core::ReferencedObject> root;
    g_library->loadConstruct(in, root);
    if (in.failed()) {
        root.reset(); // the archive takes the rest apart
    }
    return root;
}

std::vector<std::uint8_t> save(const Core::ReferencedObject* root)
{
    std::vector<std::uint8_t> bytes;
    kit::ArrayStreamWriter stream(bytes);
    BinaryOutArchive out(stream);
    out.registerImport(g_import);
    g_library->saveConstruct(out, root);
    return bytes;
}

// Breaks every cycle of an accepted graph (the import stays as it is), then lets it go.
void takeApart(Core::RefPtr<Core::ReferencedObject>& root)
{
    if (auto* world = dynamic_cast<Database::World*>(root.get())) {
        world->destroyContents();
    }
    const Core::ReferencedObject* const outside[] = {g_import};
    Database::takeApart(root.get(), outside);
    root.reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(g_library);
    g_library->removeReference(); // the singleton's reference keeps it
    Samples::registerSampleRecords(*g_library);
    Database::registerDatabaseTypes(*g_library);
    g_import = new Samples::Town();
    g_counter = new testsupport::CountingAllocator(kit::MallocAllocator::instance());
    kit::MemoryRouter::setCurrent(new kit::MemoryRouter(*g_counter, "fuzz"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    const int liveBefore = liveObjects();

    Core::RefPtr<Core::ReferencedObject> root = loadChecked(data, size);
    if (root) {
        const std::vector<std::uint8_t> once = save(root.get());
        Core::RefPtr<Core::ReferencedObject> again = loadChecked(once.data(), once.size());
        if (!again) {
            __builtin_trap(); // what the game wrote, it must read
        }
        if (save(again.get()) != once) {
            __builtin_trap();
        }
        takeApart(again);
        takeApart(root);
    }
    if (Samples::g_live != 1 || g_import->referenceCount() != 1 || liveObjects() != liveBefore) {
        __builtin_trap(); // a record of the input outlived it, or the import lost a reference
    }

    Core::StringDatabase::replaceInstance(nullptr);
    return 0;
}

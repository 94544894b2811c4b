#pragma once

namespace kit {

// One registration record per singleton type. Records are pushed on the front of one
// process-wide list, so the list runs in the reverse order of registration.
struct SingletonRecord {
    const char* name = nullptr;
    void* (*create)() = nullptr;    // none: the instance is made elsewhere and stored in the slot
    void (*release)(void*) = nullptr;
    SingletonRecord* next = nullptr;
    void* instance = nullptr;
};

class SingletonList {
public:
    static void push(SingletonRecord& record);
    // Pushes the record unless it is in the list already.
    static void pushOnce(SingletonRecord& record);
    static bool contains(const SingletonRecord& record);
    static SingletonRecord* head();

    // Walks from the head creating every empty slot that has a create function; a create
    // function that returns null is retried once after the first pass. False when a slot is
    // still empty after the retry.
    static bool createAll();
    // Releases the instances from the end of the list backwards (registration order),
    // skipping empty slots.
    static void releaseAll();
    // Removes a record from the list (tests register records of their own).
    static void remove(SingletonRecord& record);
};

// Registers a record during static initialisation.
struct SingletonRegistrar {
    explicit SingletonRegistrar(SingletonRecord& record) { SingletonList::push(record); }
};

} // namespace kit

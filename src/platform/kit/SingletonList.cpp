#include "platform/kit/SingletonList.h"

#include <vector>

namespace kit {

namespace {
SingletonRecord*& listHead()
{
    static SingletonRecord* head = nullptr;
    return head;
}
} // namespace

void SingletonList::push(SingletonRecord& record)
{
    record.next = listHead();
    listHead() = &record;
}

SingletonRecord* SingletonList::head() { return listHead(); }

void SingletonList::pushOnce(SingletonRecord& record)
{
    if (!contains(record)) {
        push(record);
    }
}

bool SingletonList::contains(const SingletonRecord& record)
{
    for (const SingletonRecord* r = listHead(); r != nullptr; r = r->next) {
        if (r == &record) {
            return true;
        }
    }
    return false;
}

bool SingletonList::createAll()
{
    std::vector<SingletonRecord*> retry;
    for (SingletonRecord* r = listHead(); r != nullptr; r = r->next) {
        if (r->instance == nullptr && r->create != nullptr) {
            r->instance = r->create();
            if (r->instance == nullptr) {
                retry.push_back(r);
            }
        }
    }
    bool complete = true;
    for (SingletonRecord* r : retry) {
        r->instance = r->create();
        complete = complete && r->instance != nullptr;
    }
    return complete;
}

void SingletonList::releaseAll()
{
    std::vector<SingletonRecord*> records;
    for (SingletonRecord* r = listHead(); r != nullptr; r = r->next) {
        records.push_back(r);
    }
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        SingletonRecord* r = *it;
        if (r->instance != nullptr) {
            void* instance = r->instance;
            r->instance = nullptr;
            if (r->release != nullptr) {
                r->release(instance);
            }
        }
    }
}

void SingletonList::remove(SingletonRecord& record)
{
    for (SingletonRecord** link = &listHead(); *link != nullptr; link = &(*link)->next) {
        if (*link == &record) {
            *link = record.next;
            record.next = nullptr;
            return;
        }
    }
}

} // namespace kit

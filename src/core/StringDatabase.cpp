#include "core/StringDatabase.h"

#include "platform/kit/SingletonList.h"

namespace Core {

namespace {

kit::SingletonRecord s_record{
    "StringDatabase",
    []() -> void* { return new StringDatabase(); },
    [](void* p) { static_cast<StringDatabase*>(p)->removeReference(); },
};

} // namespace

const char* StringDatabase::intern(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(m_mutex);
    return m_texts.emplace(text).first->c_str();
}

std::size_t StringDatabase::size() const
{
    std::lock_guard lock(m_mutex);
    return m_texts.size();
}

StringDatabase* StringDatabase::instance() { return static_cast<StringDatabase*>(s_record.instance); }

kit::SingletonRecord& StringDatabase::singletonRecord() { return s_record; }

} // namespace Core

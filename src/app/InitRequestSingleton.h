#pragma once
#include "app/InitRequest.h"

namespace App {

// Loads the process-wide instance of T: one step of T::load per frame until it reports loaded.
template <class T>
class InitRequestSingleton : public InitRequest {
public:
    const std::type_info& type() const override { return typeid(T); }
    const void* object() const override { return T::instance(); }
    bool process() override { return T::load(); }
};

} // namespace App

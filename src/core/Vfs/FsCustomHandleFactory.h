#pragma once
#include "core/RefPtr.h"
#include "core/ReferencedObject.h"

#include <utility>

namespace Core {

class FsHandle;

// Makes a new handle on each open of a custom-handle node.
class FsCustomHandleFactoryBase : public ReferencedObject {
public:
    virtual RefPtr<FsHandle> create() = 0;
};

// Keeps one parameter value and makes a new handle of class H from it on each call
// (H's constructor takes the parameter; with P = void it takes nothing).
template <class H, class P = void>
class FsCustomHandleFactory : public FsCustomHandleFactoryBase {
public:
    explicit FsCustomHandleFactory(P parameter) : m_parameter(std::move(parameter)) {}

    RefPtr<FsHandle> create() override { return RefPtr<FsHandle>::adopt(new H(m_parameter)); }

    const P& parameter() const { return m_parameter; }

private:
    P m_parameter;
};

template <class H>
class FsCustomHandleFactory<H, void> : public FsCustomHandleFactoryBase {
public:
    RefPtr<FsHandle> create() override { return RefPtr<FsHandle>::adopt(new H()); }
};

} // namespace Core

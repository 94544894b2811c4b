/*
 * Keeps both references in function-local statics, empty from the first call until a caller
 * assigns through the returned reference.
 */
#include "app/WindowMessageDelegate.h"

namespace App {

Core::RefPtr<WindowMessageDelegate>& windowMessageDelegate()
{
    static Core::RefPtr<WindowMessageDelegate> delegate;
    return delegate;
}

WindowMessageDelegate::ConnectionRef& windowMessageConnection()
{
    static WindowMessageDelegate::ConnectionRef connection;
    return connection;
}

} // namespace App

#pragma once
#include "core/Messaging/Delegate.h"
#include "core/RefPtr.h"

struct tagMSG;

namespace App {

// Every message that reaches the main window, broadcast before the window procedure handles it;
// listeners are called at once on the main thread.
using WindowMessageDelegate = Core::Delegate<const tagMSG&>;

// The process-wide delegate (none outside the entry's run) and the application's connection.
Core::RefPtr<WindowMessageDelegate>& windowMessageDelegate();
WindowMessageDelegate::ConnectionRef& windowMessageConnection();

} // namespace App

#pragma once
#include <string_view>

namespace os {

// Exit code of a process ended by a fatal report (EX_SOFTWARE: internal software error).
inline constexpr int kFatalExitCode = 70;

// The fatal message box: the title and the text go to standard error.
void showFatalMessage(std::string_view title, std::string_view text);

// Ends the process at once with the code; no static destructors run.
[[noreturn]] void exitProcess(int code);

} // namespace os

#pragma once

namespace platform {

// Lets what the program prints reach the command prompt it was started from. A Windows program
// with windows (not a console program) has no standard streams of its own when started from a
// console, so `pellisk --version` would print nothing there; streams that a caller redirected
// to a file or pipe are kept. Elsewhere the streams are always there and nothing changes.
void useParentConsole();

} // namespace platform

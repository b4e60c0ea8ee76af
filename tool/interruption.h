// Ctrl-C (SIGINT, on Windows the console's Ctrl-C or close) or SIGTERM during
// a device action: the step under way ends, as a tracker half-written is worse
// than one left as it was, and no other begins, so that the action ends with
// what the tracker now holds said. A second interruption ends the process at
// once, status 7.
#pragma once

namespace device_tool {

// A result of Session::run for an operation not begun because of one.
constexpr int kInterrupted = -100;

// For the device command's own process (fleet and the production line keep their own).
void install_interruption();
bool interruption_requested();

} // namespace device_tool

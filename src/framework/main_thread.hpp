#pragma once
// Hands work to the GTK main loop from any thread.

#include <functional>

namespace framework {

/// Runs `work` on the main loop's thread, later; safe to call from any thread.
void post_to_main_thread(std::move_only_function<void()> work);

}  // namespace framework

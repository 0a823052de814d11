#include "framework/main_thread.hpp"

#include <glib.h>

namespace framework {

void post_to_main_thread(std::move_only_function<void()> work) {
    using Work = std::move_only_function<void()>;
    auto* heap = new Work(std::move(work));
    // The destroy notify frees the work even if the source never runs.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<Work*>(data); });
}

}  // namespace framework

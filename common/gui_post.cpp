/*
 * Passes calls to the installed posters, which are kept as one immutable pair and replaced
 * together. Callers take a shared reference under the mutex and use it after unlocking, so a
 * poster may itself post or install others, and a replaced pair lives until its last user
 * finishes.
 */
#include "common/gui_post.h"

#include <memory>
#include <mutex>

namespace vornix {
namespace {

struct Posters {
    GuiPoster post;
    GuiDelayedPoster post_later;
};

std::mutex posters_mutex;
std::shared_ptr<const Posters> current_posters;

std::shared_ptr<const Posters> posters() {
    std::lock_guard lock(posters_mutex);
    return current_posters;
}

}  // namespace

void set_gui_poster(GuiPoster post, GuiDelayedPoster post_later) {
    auto next = std::make_shared<const Posters>(Posters{std::move(post), std::move(post_later)});
    std::lock_guard lock(posters_mutex);
    current_posters = std::move(next);
}

void post_to_gui(GuiCall call) {
    // Invoking an empty std::function would throw.
    if (!call) return;
    auto current = posters();
    if (current && current->post) {
        current->post(std::move(call));
    } else {
        call();
    }
}

bool post_to_gui_later(std::chrono::milliseconds delay, GuiCall call) {
    auto current = posters();
    if (!current || !current->post_later) return false;
    current->post_later(delay, std::move(call));
    return true;
}

}  // namespace vornix

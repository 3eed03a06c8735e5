/*
 * Translates through a replaceable function held by shared pointer. The lock covers only copying
 * the pointer, so a slow lookup does not block other threads.
 */
#include "common/i18n.h"

#include <memory>
#include <mutex>

namespace vornix {
namespace {

std::mutex translator_mutex;
std::shared_ptr<const Translator> current_translator;

}  // namespace

void set_translator(Translator translator) {
    std::shared_ptr<const Translator> next;
    // An empty function leaves the pointer null, which `_` takes as no translation.
    if (translator) next = std::make_shared<const Translator>(std::move(translator));
    std::lock_guard lock(translator_mutex);
    current_translator = std::move(next);
}

std::string _(const std::string& message) {
    std::shared_ptr<const Translator> translator;
    {
        std::lock_guard lock(translator_mutex);
        translator = current_translator;
    }
    if (!translator) return message;
    try {
        return (*translator)(message);
    } catch (...) {
        return message;
    }
}

}  // namespace vornix

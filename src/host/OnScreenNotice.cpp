/*
 * Picks the short text while it lasts, else the lasting one, and reports only changes; when both
 * are empty after a message, update gives an empty string once, then nullopt.
 */
#include "host/OnScreenNotice.h"

#include <utility>

namespace quarnel {

void OnScreenNotice::flash(std::string text, std::uint64_t until) {
    shortText = std::move(text);
    shortUntil = until;
}

void OnScreenNotice::setLasting(std::string text) {
    lasting = std::move(text);
}

std::optional<std::string> OnScreenNotice::update(std::uint64_t now) {
    if (!shortText.empty() && now >= shortUntil) {
        shortText.clear();
    }
    const std::string& wanted = shortText.empty() ? lasting : shortText;
    if (wanted == shown) {
        return std::nullopt;
    }
    shown = wanted;
    return shown;
}

} // namespace quarnel

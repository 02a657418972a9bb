/*
 * Keeps a sorted list of element indices, with weights that are either absent or one per element,
 * so position i in one belongs to position i in the other.
 */
#include <host/graph/Component.h>

#include <algorithm>

namespace host {

int ComponentObject::addElement(int element) {
    // Elements usually arrive in increasing order: append without searching.
    if (elements.empty() || element > elements.back()) {
        elements.push_back(element);
        if (!weights.empty()) {
            weights.emplace_back();
        }
        completeCount = -1;
        return static_cast<int>(elements.size()) - 1;
    }
    const auto at = std::lower_bound(elements.begin(), elements.end(), element);
    const auto position = at - elements.begin();
    // No end check is needed: the append branch took every element above the last one. Adding 5 to
    // {1, 4, 7} inserts at position 2 and returns 2; adding 4 changes nothing and returns 1.
    if (*at != element) {
        elements.insert(at, element);
        if (!weights.empty()) {
            weights.insert(weights.begin() + position, ComponentWeight());
        }
        // -1 says the list is no longer known to be the full run 0 to count - 1 that setComplete
        // makes.
        completeCount = -1;
    }
    return static_cast<int>(position);
}

int ComponentObject::find(int element) const {
    const auto at = std::lower_bound(elements.begin(), elements.end(), element);
    return at != elements.end() && *at == element ? static_cast<int>(at - elements.begin()) : -1;
}

void ComponentObject::setComplete(int count) {
    elements.resize(static_cast<size_t>(std::max(0, count)));
    for (size_t i = 0; i < elements.size(); ++i) {
        elements[i] = static_cast<int>(i);
    }
    weights.clear();
    completeCount = std::max(0, count);
}

void ComponentObject::ensureWeights() {
    // A size mismatch resets every weight, not just the missing ones.
    if (weights.size() != elements.size()) {
        weights.assign(elements.size(), ComponentWeight());
    }
}

} // namespace host

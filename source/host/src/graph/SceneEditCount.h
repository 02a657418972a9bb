// The count of edits the change journal keeps for every scene: each change applied, undone or redone,
// and each edit noted with noteSceneEdited. A scene compares it with its value when the scene was made.
#pragma once

#include <cstdint>

namespace host {

std::uint64_t sceneEditCount();

} // namespace host

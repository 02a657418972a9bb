// The two scene file forms, each written from and read into a scene through the common model.
#pragma once

#include "SceneFileModel.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace files {

struct KeptDocument;

// The whole .ma text of the scene, in blocks to be written one after the other. `errors` lists values
// that could not be written (the save fails); `warnings` values that have no stored form and were left
// out.
// With the document the scene was read from, the file's statements are written back (see KeptDocument.h).
bool writeAscii(Scene& scene, const std::string& fileName, const KeptDocument* document,
                std::vector<std::string>& blocks, std::vector<std::string>& errors,
                std::vector<std::string>& warnings);
// Runs the statements of a .ma text against the builder and keeps them in `document` (whose node texts
// hold on to `contents` rather than copying it); `error` starts with "line N: ".
bool readAscii(const std::shared_ptr<const std::string>& contents, SceneBuilder& builder,
               KeptDocument& document, std::string& error);
// Notes in the document the state of each node it holds in the scene, as the file left it (see
// KeptNode::nameAtLoad).
void noteLoadedState(Scene& scene, KeptDocument& document);

// The whole .mb bytes of the scene, in blocks to be written one after the other; with the document
// the scene was read from (null for none), which the file keeps for saving the scene as .ma again.
bool writeBinary(Scene& scene, const KeptDocument* document, std::vector<std::string>& blocks,
                 std::vector<std::string>& errors, std::vector<std::string>& warnings);
// Decodes .mb bytes into the builder, and the document the file kept into `document` (`kept` tells
// whether it had one); `error` starts with "byte N: ".
bool readBinary(std::string_view contents, SceneBuilder& builder, KeptDocument& document, bool& kept,
                std::string& error);
// Whether the bytes start like a binary scene file.
bool looksBinary(std::string_view contents);

} // namespace files
} // namespace host

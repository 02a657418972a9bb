// Reading the JSON document of vlm2Tools: every tool takes its parameters through these, so that a key
// that is missing or of the wrong JSON type is refused the same way everywhere, naming the key.
//
// Every function throws StatusException on refusal: kInvalidParameter for a document that is wrong in
// itself, kFailure for a node name that names no layer stack. Nothing is changed by reading.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <vector>

class SkinLayerManager;

namespace ToolArguments {

// The node name with which the tools name the stack read from an imported file.
extern const char* const REFERENCE_MESH;

[[noreturn]] void refuse(const std::string& message);

// The key's value, which must be present and of the type isType checks (typeName is how the message
// names that type: "a string", "true or false").
const rapidjson::Value& requireMember(const rapidjson::Value& document, const char* key,
                                      bool (rapidjson::Value::*isType)() const, const char* typeName);
std::string requireString(const rapidjson::Value& document, const char* key);
// A JSON integer within the range of int.
int requireInt(const rapidjson::Value& document, const char* key);
std::vector<unsigned int> requireUnsignedArray(const rapidjson::Value& document, const char* key);

// Optional keys: absent -> the fallback; present -> must have the type. A number key takes any JSON
// number, an integer literal included ("overallEffect": 0 is zero, not "absent").
double optionalNumber(const rapidjson::Value& document, const char* key, double fallback);
bool optionalBool(const rapidjson::Value& document, const char* key, bool fallback);

// The stack named by the key's node (the skinned mesh, its skin cluster or layer data node), or the
// reference mesh's stack for "-reference-mesh-", which exists only after an import.
SkinLayerManager& requireManager(const rapidjson::Value& document, const char* key);

} // namespace ToolArguments

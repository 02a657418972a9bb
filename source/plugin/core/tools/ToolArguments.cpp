/*
 * Turns the keys of a JSON object into typed values, or throws an error that names the key. The
 * typed readers go through requireMember with a rapidjson type test and call the matching getter
 * only once that test has passed. The optional readers look for the key first, so a present key
 * meets the same check as a required one. requireManager resolves a string further, into a layer
 * stack, either from the shared reference mesh holder or through a Maya selection list.
 */
#include "core/tools/ToolArguments.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/transfer/ReferenceMeshHolder.h"

#include <maya/MSelectionList.h>
#include <maya/MString.h>

namespace ToolArguments {

const char* const REFERENCE_MESH = "-reference-mesh-";

void refuse(const std::string& message) {
    throwStatusException(message.c_str(), MStatus::kInvalidParameter);
}

namespace {

[[noreturn]] void refuseType(const char* key, const char* typeName) {
    refuse(std::string("the key \"") + key + "\" must be " + typeName);
}

} // namespace

// The document must already be a JSON object, because FindMember requires one. The returned
// reference points into the document and is valid only as long as that value lives unchanged.
const rapidjson::Value& requireMember(const rapidjson::Value& document, const char* key,
                                      bool (rapidjson::Value::*isType)() const, const char* typeName) {
    const auto member = document.FindMember(key);
    if (member == document.MemberEnd()) {
        refuse(std::string("the key \"") + key + "\" is required");
    }
    if (!(member->value.*isType)()) {
        refuseType(key, typeName);
    }
    return member->value;
}

std::string requireString(const rapidjson::Value& document, const char* key) {
    const rapidjson::Value& value = requireMember(document, key, &rapidjson::Value::IsString, "a string");
    // The length is passed along so that a string with an embedded null character is not cut
    // short.
    return std::string(value.GetString(), value.GetStringLength());
}

int requireInt(const rapidjson::Value& document, const char* key) {
    // IsInt looks at the parsed number: 3 passes, while 3.0 and 3000000000 are refused.
    return requireMember(document, key, &rapidjson::Value::IsInt, "an integer").GetInt();
}

std::vector<unsigned int> requireUnsignedArray(const rapidjson::Value& document, const char* key) {
    const char* const typeName = "an array of unsigned integers";
    const rapidjson::Value& array = requireMember(document, key, &rapidjson::Value::IsArray, typeName);
    std::vector<unsigned int> values;
    values.reserve(array.Size());
    for (const rapidjson::Value& element : array.GetArray()) {
        // One negative, fractional or too large element refuses the whole array; an empty array
        // passes and gives an empty vector.
        if (!element.IsUint()) {
            refuseType(key, typeName);
        }
        values.push_back(element.GetUint());
    }
    return values;
}

double optionalNumber(const rapidjson::Value& document, const char* key, double fallback) {
    // Only a missing key gets the fallback. A key holding null counts as present and is refused by
    // the type check.
    if (!document.HasMember(key)) {
        return fallback;
    }
    // GetDouble converts integer literals too: 0 and 1 are numbers like 0.0 and 1.0.
    return requireMember(document, key, &rapidjson::Value::IsNumber, "a number").GetDouble();
}

bool optionalBool(const rapidjson::Value& document, const char* key, bool fallback) {
    if (!document.HasMember(key)) {
        return fallback;
    }
    return requireMember(document, key, &rapidjson::Value::IsBool, "true or false").GetBool();
}

SkinLayerManager& requireManager(const rapidjson::Value& document, const char* key) {
    const std::string name = requireString(document, key);
    if (name == REFERENCE_MESH) {
        SkinLayerManager* manager = ReferenceMeshHolder::instance.getManager();
        if (manager == nullptr) {
            refuse(std::string("\"") + key + "\": there is no reference mesh; import a file first");
        }
        return *manager;
    }
    MSelectionList list;
    SkinLayerManager* manager = nullptr;
    // A name that matches no node makes add fail, which leaves the manager null and ends in the
    // same refusal as a node without a stack.
    if (list.add(MString(name.c_str()))) {
        manager = SkinLayerManager::findManager(list);
    }
    if (manager == nullptr) {
        throwStatusException(("\"" + std::string(key) + "\": no layer stack found for \"" + name + "\"").c_str(),
                             MStatus::kFailure);
    }
    return *manager;
}

} // namespace ToolArguments

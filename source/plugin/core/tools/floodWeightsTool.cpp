/*
 * Runs a flood: one paint operation over a layer, described by a JSON document. runFloodWeights
 * starts a SingleChangeTool, turns the document into paint settings and a target, and checks that
 * the target exists and can be painted in the chosen mode. Only then does floodPaint change
 * weights, recording into the tool's change, and the tool is returned as the undoable result. Bad
 * input ends in refuse, which does not return, so the helpers have no error values to pass back.
 */
#include "core/tools/floodWeightsTool.h"

#include "core/SkinClusterInfo.h"
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/paintcontext/BrushHandler.h"
#include "core/paintcontext/paintKernels.h"
#include "core/tools/SingleChangeTool.h"
#include "core/tools/ToolArguments.h"

#include <string>

using namespace ToolArguments;

namespace {

const char* const INFLUENCE = "influence";

// Being noreturn lets readPaintTarget end with this call and no return value.
[[noreturn]] void refuseInfluence() {
    refuse("the key \"influence\" must be null, \"mask\", \"dq\" or the index of an influence of the skin "
           "cluster");
}

// null: no target; "mask", "dq"; an index as a number or as a string of decimal digits.
int readPaintTarget(const rapidjson::Value& document) {
    const auto member = document.FindMember(INFLUENCE);
    // A missing key is refused, while an explicit null is accepted as "no target".
    if (member == document.MemberEnd()) {
        refuse("the key \"influence\" is required");
    }
    const rapidjson::Value& value = member->value;
    if (value.IsNull()) {
        return PAINT_TARGET_UNDEFINED;
    }
    // RapidJSON's IsInt holds only for whole numbers that fit 32 bits, so 3.0 and 3000000000 fall
    // through to the refusal, as do negative numbers.
    if (value.IsInt() && value.GetInt() >= 0) {
        return value.GetInt();
    }
    if (value.IsString()) {
        const std::string text(value.GetString(), value.GetStringLength());
        // At most nine digits: 999999999 still fits an int, so the conversion cannot overflow.
        // Signs and spaces are refused too.
        const bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
        if (text == "mask" || text == "dq" || digits) {
            return strToPaintTarget(text);
        }
    }
    refuseInfluence();
}

// An index must name an influence of the skin cluster: a column for anything else would weigh a slot
// nothing deforms with. The reference mesh has no skin cluster; its layers' own influences count.
void checkInfluence(SkinLayerManager& manager, const SkinLayer& layer, int target) {
    // Negative targets are not influence indexes; checkCanPaint deals with them.
    if (target < 0) {
        return;
    }
    const auto influence = static_cast<unsigned int>(target);
    if (manager.hasSkinCluster()) {
        SkinClusterInfo info(manager.getSkinCluster());
        info.ensureInfluencesCached();
        if (info.getInfluenceByLogicalId(influence) == nullptr) {
            refuse("\"influence\": the skin cluster has no influence " + std::to_string(influence));
        }
    } else if (!layer.influenceWeightList.hasLogicalInfluence(influence)) {
        refuse("\"influence\": the layer has no influence " + std::to_string(influence));
    }
}

PaintModeSettings readSettings(const rapidjson::Value& document) {
    PaintModeSettings settings;
    settings.mode = PaintKernels::checkedPaintMode(requireInt(document, "mode"));
    settings.intensity = static_cast<float>(
        requireMember(document, "intensity", &rapidjson::Value::IsNumber, "a number").GetDouble());
    settings.iterations = requireInt(document, "iterations");
    if (settings.iterations < 1) {
        refuse("the key \"iterations\" must be at least 1");
    }
    // Read as signed and tested before the cast, because -1 would otherwise turn into a limit of
    // 4294967295.
    const int limit = requireInt(document, "influencesLimit");
    if (limit < 0) {
        refuse("the key \"influencesLimit\" must be 0 (no limit) or more");
    }
    settings.influencesLimit = static_cast<uint32_t>(limit);
    const auto requireBool = [&](const char* key) {
        return requireMember(document, key, &rapidjson::Value::IsBool, "true or false").GetBool();
    };
    settings.interactiveMirror = requireBool("mirror");
    settings.redistributeRemovedWeight = requireBool("distributeRemovedWeight");
    settings.fixedInfluencesPerVertex = requireBool("fixedInfluencesPerVertex");
    // Not read from the document: a flood is always applied at full opacity, and intensity is what
    // the caller can vary.
    settings.opacity = 1.0f;
    return settings;
}

// A flood that cannot paint would change nothing and look like success.
void checkCanPaint(SkinLayer& layer, int target, PaintMode mode) {
    // Smooth and sharpen may run without a target, so "influence": null passes for them but is
    // refused for the other modes.
    const bool needsTarget = mode != PaintMode::smooth && mode != PaintMode::sharpen;
    if (needsTarget && !SkinLayer::isValidTarget(target)) {
        refuse("\"influence\": replace, add and scale need an influence, \"mask\" or \"dq\" to paint");
    }
    // Only the mask and dq lists are tested here; an influence index has already been through
    // checkInfluence.
    if (target == PAINT_TARGET_MASK || target == PAINT_TARGET_DQ) {
        const SkinLayerWeightList& list = target == PAINT_TARGET_MASK ? layer.maskWeights : layer.dqWeights;
        if (!WeightList::canPaint(list, mode)) {
            refuse(std::string("the layer has no ") + (target == PAINT_TARGET_MASK ? "mask" : "dual-quaternion weights") +
                   " to scale, smooth or sharpen");
        }
    }
}

} // namespace

std::unique_ptr<ToolsCommand::UndoableTool> runFloodWeights(const rapidjson::Value& document) {
    auto tool = std::make_unique<SingleChangeTool>();
    // Has to come first, as the checks below use the tool's manager and layer.
    tool->start(document);
    const PaintModeSettings settings = readSettings(document);
    const int target = readPaintTarget(document);
    checkInfluence(*tool->manager, *tool->layer, target);
    checkCanPaint(*tool->layer, target, settings.mode);
    // Every refusal above happens before this call, so refused settings or targets never reach the
    // weights.
    floodPaint(*tool->layer, target, settings, tool->change);
    return tool;
}

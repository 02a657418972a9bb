/*
 * Checks the small settings that steer a mirror or transfer: text forms of the axis and the vertex
 * mapping mode, the list of influence pairs, and the defaults of the option and configuration
 * types. The text tests send known values out and back, then feed in unknown ones to pin the
 * fallback. The mapping test follows one list through filling, copying and clearing. The last test
 * also fixes which command number selects which mirror direction.
 */
#include "core/VelmoraGlobal.h"
#include "core/transfer/InfluencesMapping.h"
#include "core/transfer/LocalMirrorConfiguration.h"
#include "core/transfer/MirrorOptions.h"
#include "core/transfer/VertexMappingMode.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

using VelmoraGlobal::Axis;

TEST(MirrorSettings, AxisTextFormsRoundTripAndRejectOtherText) {
    for (Axis axis : {VelmoraGlobal::X, VelmoraGlobal::Y, VelmoraGlobal::Z}) {
        EXPECT_EQ(VelmoraGlobal::stringToAxis(VelmoraGlobal::axisToString(axis)), axis);
    }
    // A value outside the named axes, above or below, still gives text. That text does not name an
    // axis: the loop below expects "undefined" to parse to UNDEFINED_AXIS.
    EXPECT_EQ(VelmoraGlobal::axisToString(static_cast<Axis>(7)), "undefined");
    EXPECT_EQ(VelmoraGlobal::axisToString(static_cast<Axis>(-1)), "undefined");
    // Matching is exact: upper case, an extra letter, a leading space and empty text are all
    // refused.
    for (const char* text : {"X", "", "xy", "undefined", " x"}) {
        EXPECT_EQ(VelmoraGlobal::stringToAxis(text), VelmoraGlobal::UNDEFINED_AXIS) << text;
    }
}

TEST(MirrorSettings, VertexMappingModeTextForms) {
    using namespace Transfer;
    for (VertexMappingMode mode : {CLOSEST_POINT, UV_SPACE, VERTEX_ID}) {
        EXPECT_EQ(fromStr(str(mode)), mode);
    }
    // Unlike an axis, an unknown mode turns into empty text.
    EXPECT_EQ(str(static_cast<VertexMappingMode>(7)), "");
    // Unknown text, in any case, falls back to the closest point.
    EXPECT_EQ(fromStr("UVSPACE"), CLOSEST_POINT);
    EXPECT_EQ(fromStr("nonsense"), CLOSEST_POINT);
}

TEST(MirrorSettings, InfluencesMappingKeepsOrderAndDuplicates) {
    Transfer::InfluencesMapping mapping;
    EXPECT_FALSE(mapping.isInitialized());
    mapping.add(3, 4);
    // The repeated pair shows that the mapping is a sequence and not a set, so a later pair does
    // not replace an earlier equal one.
    mapping.add(3, 4);
    mapping.add(1, 0);
    std::vector<std::pair<unsigned, unsigned>> seen;
    mapping.forEach([&](unsigned from, unsigned to) { seen.emplace_back(from, to); });
    EXPECT_EQ(seen, (std::vector<std::pair<unsigned, unsigned>>{{3, 4}, {3, 4}, {1, 0}}));

    Transfer::InfluencesMapping copy;
    // This pair must vanish: copyFrom replaces the contents, so the size below is 3 and not 4.
    copy.add(9, 9);
    copy.copyFrom(mapping);
    EXPECT_EQ(copy.size(), 3u);
    // Clearing the original after the copy shows that the two do not share storage.
    mapping.clear();
    EXPECT_FALSE(mapping.isInitialized());
    EXPECT_EQ(copy.size(), 3u);
}

TEST(MirrorSettings, DefaultsAndCommandDirectionNumbers) {
    const Transfer::MirrorOptions options;
    EXPECT_EQ(options.direction, Transfer::MirrorOptions::guess);
    EXPECT_FALSE(options.mirrorWeights || options.mirrorMask || options.mirrorDq);

    using O = Transfer::MirrorOptions;
    const std::pair<int, O::Direction> table[] = {{1, O::positiveToNegative},
                                                  {2, O::guess},
                                                  {3, O::flip},
                                                  {0, O::negativeToPositive},
                                                  {4, O::negativeToPositive},
                                                  {-1, O::negativeToPositive}};
    // Besides 1, 2 and 3, the numbers tried (0, 4 and -1) fall back to negativeToPositive.
    for (const auto& [value, direction] : table) {
        EXPECT_EQ(O::directionFromCommandValue(value), direction) << value;
    }

    // The configuration only keeps a reference to its manager; the manager is not needed here.
    alignas(std::max_align_t) unsigned char managerStorage[64];
    auto& manager = *reinterpret_cast<SkinLayerManager*>(managerStorage);
    const Transfer::LocalMirrorConfiguration config(manager);
    EXPECT_DOUBLE_EQ(config.mirrorWidth, 0.1);
    EXPECT_EQ(config.mirrorAxis, VelmoraGlobal::X);
    EXPECT_EQ(config.vertexTransferMode, Transfer::CLOSEST_POINT);
    EXPECT_FALSE(config.influencesMapping.isInitialized());
    EXPECT_EQ(&config.manager, &manager);
}

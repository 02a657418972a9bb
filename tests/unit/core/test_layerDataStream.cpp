// The layer data stream: exact layout, every readable version, and damaged input that must leave the
// manager as it was.
#include "core/SkinLayer.h"
#include "core/SkinLayerManager.h"
#include "core/layerDataStream.h"

#include "layerDataTestSupport.h"

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string save(SkinLayerManager& manager) {
    std::ostringstream out;
    saveManager(manager, out);
    return out.str();
}

// Returns what loadManager returns: the number of bytes left over after the stream's end, 0 when
// all were read.
size_t load(SkinLayerManager& manager, const std::string& bytes, DataVersion version = 14) {
    return loadManager(manager, bytes.data(), bytes.size(), version);
}

// The weights lie vertex by vertex, so one influence's values are getNumInfluences() apart: with 2
// influences, the second one's values sit at offsets 1, 3, 5. An influence without a column gives
// a null pointer, the loop never starts, and the result is empty.
std::vector<float> column(const SkinLayer& layer, unsigned int logical) {
    std::vector<float> values;
    const InfluenceWeightsMap& map = layer.influenceWeightList;
    const Weight* weight = map.getLogicalInfluence(logical);
    for (unsigned int v = 0; weight != nullptr && v < map.getNumVerts();
         v++, weight += map.getNumInfluences()) {
        values.push_back(*weight);
    }
    return values;
}

// The influence is mapped to a column before its weights are set, since the second call addresses
// the column by that logical index.
void setColumn(SkinLayer& layer, unsigned int logical, const std::vector<double>& values) {
    layer.influenceWeightList.addInfluenceMapping(logical);
    layer.influenceWeightList.setLogicalInfluenceWeights(logical, MDoubleArray(values.data(), values.size()));
}

// A list that was never initialized reads as an empty vector, so an unset list and a set one
// compare as different.
std::vector<float> listValues(const SkinLayerWeightList& list) {
    return list.isInitialized() ? std::vector<float>(list.getWeights(), list.getWeights() + list.getSize())
                                : std::vector<float>();
}

// The record of a childless layer with no weights, in the layout of `version`.
void emptyLayer(StreamBuilder& stream, DataVersion version, const std::string& name, unsigned int enabled) {
    stream.text(name).u32(enabled).f64(1.0).u32(0).u32(0).u32(0).u32(0);
    if (version >= 11) {
        stream.flag(true).flag(false).flag(true);
    }
    stream.u32(0);
}

// Holds a source manager of 4 vertices for the tests that need a filled stack. They save it and
// load the bytes into a second manager, so the source stays available as the expected value.
class LayerDataStreamTest : public LayerDataTest {
protected:
    static constexpr unsigned int VERTS = 4;
    SkinLayerManager source;

    void SetUp() override {
        LayerDataTest::SetUp();
        source.setMeshVertCount(VERTS);
    }

    // group(child a, child b) and a top layer c, with ids that are not 1, 2, 3, 4.
    void buildStack() {
        // A throwaway layer uses up an id before the real ones are made. Without it the source's
        // ids could equal the ones a load gives out, and the renumbering would not show.
        source.removeLayer(source.createLayer(SkinLayer::UNDEFINED_LAYER_ID)->getId());
        SkinLayer& group = addLayer(source);
        group.name = "group";
        SkinLayer& a = addLayer(source, &group);
        a.name = "a";
        // The columns are added in the order 0, 5, 3, so the logical index and the position in the
        // map differ. 1.0 / 3 has no exact float, which is why the tests compare with what the
        // source holds and not with these literals.
        setColumn(a, 0, {1.0, 0.5, 0.1f, 0.0});
        // A column of zeros only, which the round trip is expected to drop.
        setColumn(a, 5, {0, 0, 0, 0});
        setColumn(a, 3, {0.0, 0.5, 0.3f, 1.0 / 3});
        a.setOpacity(0.25f);
        a.setEnabled(false);
        SkinLayer& b = addLayer(source, &group);
        b.name = "b";
        b.maskWeights.setWeights(MDoubleArray(std::vector<double>{0.1, 0.2, 0.3, 0.4}.data(), VERTS));
        SkinLayer& c = addLayer(source);
        c.name = "c";
        c.dqWeights.setWeights(MDoubleArray(std::vector<double>{1, 0, 1, 0.7}.data(), VERTS));
        // The three flags differ from one to the next (weights yes, mask no, dual quaternion yes),
        // so a mix-up between neighbours would be noticed.
        c.getEffects().setMirrorOptions({Transfer::MirrorOptions::flip, true, false, true});
        // The group's own map holds its children's mix; it must not be stored.
        setColumn(group, 0, {1, 1, 1, 1});
    }
};

TEST_F(LayerDataStreamTest, EmptyManagerIs57Bytes) {
    SkinLayerManager empty;
    // The size adds up as four u32 before the doubles and one at the end: 4 x 4 + 2 x 8 + (4 + 1)
    // + (4 + 12) + 4 = 57. A text is a u32 length followed by its characters, without a
    // terminator.
    const std::string expected = StreamBuilder()
                                     .u32(0) // vertex count
                                     .u32(0) // root's children
                                     .u32(0) // associations
                                     .u32(0) // influence limit
                                     .f64(0) // prune threshold
                                     .f64(0.1)
                                     .text("x")
                                     .text("closestPoint")
                                     .u32(0)
                                     .bytes();
    ASSERT_EQ(expected.size(), 57u);
    EXPECT_EQ(save(empty), expected);
    std::ostringstream out;
    // The variant that takes no manager has to write the very same bytes as a new manager does.
    saveEmptyManager(out);
    EXPECT_EQ(out.str(), expected);
}

TEST_F(LayerDataStreamTest, RoundTripKeepsTheStackAndRenumbersIds) {
    buildStack();
    MIntArray associations;
    for (int value : {4, 1, 2, 7}) {
        associations.append(value);
    }
    source.setMirrorInfluenceAssociations(associations);
    source.setInfluenceLimitPerVert(3);
    // The threshold is a float stored as a double. Widening is exact, so the loaded value can be
    // compared with 0.01f by equality.
    source.setPruneWeightsFilterThreshold(0.01f);
    Transfer::LocalMirrorConfiguration& mirror = source.getMirrorConfiguration();
    mirror.mirrorWidth = 0.25;
    mirror.mirrorAxis = VelmoraGlobal::Z;
    mirror.vertexTransferMode = Transfer::UV_SPACE;
    // Added with the larger source first; the checks below expect the pairs back in this order,
    // not sorted.
    mirror.influencesMapping.add(3, 9);
    mirror.influencesMapping.add(1, 2);
    const std::string bytes = save(source);

    // No vertex count is set on this manager, so it takes over the 4 from the stream. A manager
    // that already has a different count refuses the load instead.
    SkinLayerManager loaded;
    EXPECT_EQ(load(loaded, bytes), 0u);
    EXPECT_EQ(loaded.getMeshVertCount(), VERTS);
    const SkinLayer* root = loaded.getRootLayer();
    ASSERT_EQ(root->getChildren().size(), 2u);
    const SkinLayer* group = root->getChildren()[0];
    ASSERT_EQ(group->getChildren().size(), 2u);
    const SkinLayer* a = group->getChildren()[0];
    const SkinLayer* b = group->getChildren()[1];
    const SkinLayer* c = root->getChildren()[1];
    // Ids are given out depth first: the group gets 1, its children 2 and 3, and the top layer
    // after it 4.
    EXPECT_EQ(std::vector<int>({group->getId(), a->getId(), b->getId(), c->getId()}),
              std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(std::vector<std::string>({group->name, a->name, b->name, c->name}),
              std::vector<std::string>({"group", "a", "b", "c"}));

    const SkinLayer& sourceA = *source.getRootLayer()->getChildren()[0]->getChildren()[0];
    EXPECT_EQ(column(*a, 0), column(sourceA, 0));
    EXPECT_EQ(column(*a, 3), column(sourceA, 3));
    EXPECT_EQ(a->influenceWeightList.getNumMappedInfluences(), 2u) << "the all-zero column is dropped";
    EXPECT_FALSE(a->influenceWeightList.hasLogicalInfluence(5));
    // The group's record: vertex count and root child count (8 bytes), name "group" (9), enabled (4),
    // opacity (8), empty mask and dq (8), then its map: vertex count 0, column count 0.
    EXPECT_EQ(bytes.substr(37, 8), std::string(8, '\0')) << "a group's map is not stored";
    // Offset 48 is 37 + 8 bytes of empty map + 3 one-byte effect flags. The string needs its
    // explicit length 4 because it contains zero bytes; the count is little-endian.
    EXPECT_EQ(bytes.substr(48, 4), std::string("\x02\0\0\0", 4))
        << "the group's child count follows its effects";
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->getOpacity(), 0.25f);
    EXPECT_EQ(listValues(b->maskWeights),
              listValues(source.getRootLayer()->getChildren()[0]->getChildren()[1]->maskWeights));
    EXPECT_FALSE(b->dqWeights.isInitialized());
    EXPECT_EQ(listValues(c->dqWeights), listValues(source.getRootLayer()->getChildren()[1]->dqWeights));
    EXPECT_TRUE(c->getEffects().mirrorOptions.mirrorWeights);
    EXPECT_FALSE(c->getEffects().mirrorOptions.mirrorMask);
    EXPECT_TRUE(c->getEffects().mirrorOptions.mirrorDq);

    EXPECT_EQ(loaded.getMirrorInfluenceAssociations(), source.getMirrorInfluenceAssociations());
    EXPECT_EQ(loaded.getInfluenceLimitPerVert(), 3u);
    EXPECT_EQ(loaded.getPruneWeightsFilterThreshold(), 0.01f);
    const Transfer::LocalMirrorConfiguration& loadedMirror = loaded.getMirrorConfiguration();
    EXPECT_EQ(loadedMirror.mirrorWidth, 0.25);
    EXPECT_EQ(loadedMirror.mirrorAxis, VelmoraGlobal::Z);
    EXPECT_EQ(loadedMirror.vertexTransferMode, Transfer::UV_SPACE);
    ASSERT_EQ(loadedMirror.influencesMapping.size(), 2u);
    EXPECT_EQ(loadedMirror.influencesMapping.pairs[0].from, 3u);
    EXPECT_EQ(loadedMirror.influencesMapping.pairs[1].to, 2u);

    // Layer records carry no id, so the new numbering cannot change the bytes. The dropped zero
    // column is not in the first save either.
    EXPECT_EQ(save(loaded), bytes) << "a reloaded stack writes the same bytes";
}

// The stack a refused binding leaves: what a new manager of the same vertex count writes.
TEST_F(LayerDataStreamTest, UnloadTakesOutEverythingTheLoadPutIn) {
    buildStack();
    source.setInfluenceLimitPerVert(3);
    source.setPruneWeightsFilterThreshold(0.01f);
    MIntArray associations;
    associations.append(4);
    associations.append(1);
    source.setMirrorInfluenceAssociations(associations);
    source.getMirrorConfiguration().mirrorAxis = VelmoraGlobal::Z;
    source.getMirrorConfiguration().influencesMapping.add(3, 9);
    SkinLayerManager loaded;
    load(loaded, save(source));
    // Gives the manager a current layer if it can find one, so the null check at the end also
    // covers that pointer being cleared.
    loaded.findDefaultCurrentLayer();

    unloadManager(loaded);
    SkinLayerManager fresh;
    // The vertex count is the one thing that outlives the unload, so the manager to compare with
    // gets it too.
    fresh.setMeshVertCount(VERTS);
    EXPECT_EQ(save(loaded), save(fresh));
    // Only the root is left. The layer list and the current layer are checked separately because
    // the saved bytes do not contain them.
    EXPECT_EQ(loaded.getLayers().size(), 1u);
    EXPECT_EQ(loaded.getCurrentLayer(), nullptr);
}

TEST_F(LayerDataStreamTest, ReadsEveryOlderVersion) {
    // The layout grows in two steps: version 11 adds the effect flags to each layer, version 12
    // the mirror settings at the end. Versions 13 and 14 are read here with the layout of 12; the
    // compression of 14 lies outside the bytes that loadManager gets.
    for (DataVersion version = 10; version <= 14; version++) {
        SCOPED_TRACE(version);
        StreamBuilder stream;
        stream.u32(2).u32(1);
        // Enabled is stored as a number. 2 is neither 0 nor 1, and must not be taken as true just
        // because it is nonzero.
        stream.text("old").u32(2).f64(0.5).u32(0).u32(0);
        stream.u32(2).u32(1).u32(4).f64(0.25).f64(0.75); // one column of influence 4
        if (version >= 11) {
            // Only the middle flag, the mask's, is set. Version 10 has no flags, and the mask
            // option is then expected to be off.
            stream.flag(false).flag(true).flag(false);
        }
        stream.u32(0);
        stream.u32(0).u32(2).f64(0.0);
        if (version >= 12) {
            // Axis y and mode vertexId both differ from the defaults x and closestPoint, so a
            // value that was read can be told from one left at its default in versions 10 and 11.
            stream.f64(0.5).text("y").text("vertexId").u32(1).u32(1).u32(2);
        }
        SkinLayerManager loaded;
        EXPECT_EQ(load(loaded, stream.bytes(), version), 0u);
        const SkinLayer& layer = *loaded.getRootLayer()->getChildren().at(0);
        EXPECT_FALSE(layer.isEnabled()) << "a stored 2 is not enabled";
        EXPECT_EQ(column(layer, 4), std::vector<float>({0.25f, 0.75f}));
        EXPECT_EQ(layer.getEffects().mirrorOptions.mirrorMask, version >= 11);
        const Transfer::LocalMirrorConfiguration& mirror = loaded.getMirrorConfiguration();
        EXPECT_EQ(mirror.mirrorAxis, version >= 12 ? VelmoraGlobal::Y : VelmoraGlobal::X);
        EXPECT_EQ(mirror.vertexTransferMode, version >= 12 ? Transfer::VERTEX_ID : Transfer::CLOSEST_POINT);
        EXPECT_EQ(mirror.influencesMapping.size(), version >= 12 ? 1u : 0u);
    }
}

// Unknown texts do not make the load fail. The axis is matched by case, so "X" gives the undefined
// axis just as an empty text does, while an unknown mode falls back to closestPoint.
TEST_F(LayerDataStreamTest, AxisAndModeTexts) {
    const struct {
        const char* axis;
        const char* mode;
        VelmoraGlobal::Axis expectedAxis;
        Transfer::VertexMappingMode expectedMode;
    } cases[] = {
        {"x", "uvSpace", VelmoraGlobal::X, Transfer::UV_SPACE},
        {"z", "vertexId", VelmoraGlobal::Z, Transfer::VERTEX_ID},
        {"X", "closestPoint", VelmoraGlobal::UNDEFINED_AXIS, Transfer::CLOSEST_POINT},
        {"", "bogus", VelmoraGlobal::UNDEFINED_AXIS, Transfer::CLOSEST_POINT},
    };
    for (const auto& c : cases) {
        const std::string bytes = StreamBuilder()
                                      .u32(0)
                                      .u32(0)
                                      .u32(0)
                                      .u32(0)
                                      .f64(0)
                                      .f64(0.1)
                                      .text(c.axis)
                                      .text(c.mode)
                                      .u32(0)
                                      .bytes();
        SkinLayerManager loaded;
        load(loaded, bytes);
        EXPECT_EQ(loaded.getMirrorConfiguration().mirrorAxis, c.expectedAxis) << c.axis;
        EXPECT_EQ(loaded.getMirrorConfiguration().vertexTransferMode, c.expectedMode) << c.mode;
    }
    // Saving must cope with an undefined axis as well; it is written as a word of its own, not as
    // one of the three axis letters.
    SkinLayerManager undefinedAxis;
    undefinedAxis.getMirrorConfiguration().mirrorAxis = VelmoraGlobal::UNDEFINED_AXIS;
    EXPECT_NE(save(undefinedAxis).find("undefined"), std::string::npos);
}

TEST_F(LayerDataStreamTest, TruncatedStreamFailsAtEveryOffsetAndChangesNothing) {
    buildStack();
    const std::string bytes = save(source);
    SkinLayerManager target;
    // The same vertex count as the stream's, so the load fails because bytes are missing and not
    // because the counts conflict.
    target.setMeshVertCount(VERTS);
    addLayer(target).name = "existing";
    const std::string before = save(target);
    // Tries each proper prefix, from no bytes at all to one byte short. All the failed loads go to
    // the same target, so a change left by any of them is still there for the comparison after the
    // loop.
    for (size_t length = 0; length < bytes.size(); length++) {
        EXPECT_THROW(loadManager(target, bytes.data(), length, 14), LayerDataFormatError) << length;
    }
    EXPECT_EQ(save(target), before);
    // The root and the existing layer: no layer created by a failed load may stay in the manager's
    // list.
    EXPECT_EQ(target.getLayers().size(), 2u);
}

TEST_F(LayerDataStreamTest, DamagedCountsAndConflictsAreRefused) {
    // A stream up to and including the first layer's opacity, so the bytes a case appends start at
    // the mask's count.
    const auto header = [](unsigned int verts) {
        return StreamBuilder().u32(verts).u32(1).text("l").u32(1).f64(1).bytes();
    };
    // Some counts are picked so that sizes wrap in 32 bits: 0x20000000 associations of 8 bytes
    // make 2^32, and 0x10000000 columns of 4 doubles make 2^33, both 0 after truncation. Such a
    // product would seem to fit into the remaining data. The last case is a complete stream, so
    // its vertex count of 5 against the mesh's 4 is the only reason to refuse it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"mask longer than the data", header(4) + StreamBuilder().u32(0xFFFFFFFF).bytes()},
        {"mask shorter than the mesh", header(4) + StreamBuilder().u32(2).f64(1).f64(1).bytes()},
        {"column count larger than the data",
         header(4) + StreamBuilder().u32(0).u32(0).u32(4).u32(0x10000000).bytes()},
        {"map of another vertex count holding columns",
         header(4) + StreamBuilder().u32(0).u32(0).u32(2).u32(1).u32(0).f64(1).f64(1).bytes()},
        {"influence index out of range",
         header(4) +
             StreamBuilder().u32(0).u32(0).u32(4).u32(1).u32(0xFFFFFFF0).f64(1).f64(1).f64(1).f64(1).bytes()},
        {"name longer than the data", StreamBuilder().u32(4).u32(1).u32(0x7FFFFFFF).bytes()},
        {"child count larger than the data", StreamBuilder().u32(4).u32(0xFFFFFFFF).bytes()},
        {"association count larger than the data", StreamBuilder().u32(4).u32(0).u32(0x20000000).bytes()},
        {"vertex count beyond any mesh", StreamBuilder().u32(0xFFFFFFF0).u32(0).bytes()},
        {"vertex count conflicting with the mesh's",
         StreamBuilder().u32(5).u32(0).u32(0).u32(0).f64(0).f64(0.1).text("x").text("").u32(0).bytes()},
    };
    for (const auto& c : cases) {
        // Each case gets its own target with the vertex count 4 that the layer cases use, so no
        // case depends on what an earlier one left behind.
        SkinLayerManager target;
        target.setMeshVertCount(VERTS);
        const std::string before = save(target);
        EXPECT_THROW(load(target, c.bytes), LayerDataFormatError) << c.what;
        EXPECT_EQ(save(target), before) << c.what;
        EXPECT_EQ(target.getLayers().size(), 1u) << c.what;
    }
}

TEST_F(LayerDataStreamTest, DeepNestingIsRefused) {
    // Each record ends with a child count of 1, so the next record is read as its child and the
    // 300 records form one chain, each a level deeper than the last.
    StreamBuilder stream;
    stream.u32(0).u32(1);
    for (unsigned int depth = 0; depth < 300; depth++) {
        stream.text("").u32(1).f64(1).u32(0).u32(0).u32(0).u32(0).flag(false).flag(false).flag(false).u32(1);
    }
    SkinLayerManager target;
    EXPECT_THROW(load(target, stream.bytes()), LayerDataFormatError);
    // Only the root remains: the outer layers read before the refusal must be gone again.
    EXPECT_EQ(target.getLayers().size(), 1u);
}

TEST_F(LayerDataStreamTest, TrailingBytesAreCountedAndIgnored) {
    StreamBuilder stream;
    stream.u32(0).u32(1);
    emptyLayer(stream, 14, "only", 1);
    // The complete tail of a stream, then one extra u32. Its 4 bytes are the number that load is
    // expected to return.
    stream.u32(0).u32(0).f64(0).f64(0.1).text("x").text("").u32(0).u32(77);
    SkinLayerManager loaded;
    EXPECT_EQ(load(loaded, stream.bytes()), 4u);
    EXPECT_EQ(loaded.getRootLayer()->getChildren().at(0)->name, "only");
}

} // namespace

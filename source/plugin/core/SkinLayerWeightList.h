// The per-layer weight containers: one value per vertex (mask, dual-quaternion weights), vertices x used
// influences (influence weights), and the snapshot record that restores part of either on undo.
#pragma once

#include "core/simpleBuffer.h"

#include <maya/MDoubleArray.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Weight = float;

class NeighbourAssociationInfo;

// Misuse of a weight container that a caller can provoke with bad arguments.
class SkinLayerException : public std::exception {
public:
    explicit SkinLayerException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// One weight per vertex, or nothing at all: an uninitialised mask means "no mask", an uninitialised
// dual-quaternion list means "no such weights". An initialised list has one entry per mesh vertex.
class SkinLayerWeightList {
public:
    unsigned int getSize() const { return static_cast<unsigned int>(weights.size); }
    bool isInitialized() const { return !weights.empty(); }

    Weight getWeight(unsigned int index) const {
        VLM_ASSERT(isInitialized());
        VLM_ASSERT(index < getSize());
        return *weights.get(index);
    }
    Weight* getWeightPtr(unsigned int index) {
        VLM_ASSERT(isInitialized());
        return weights.get(index);
    }
    const Weight* getWeightPtr(unsigned int index) const {
        VLM_ASSERT(isInitialized());
        return weights.get(index);
    }
    void setWeight(unsigned int index, Weight weight) {
        [[maybe_unused]] const unsigned int weightCount = getSize();
        VLM_ASSERT(isInitialized());
        VLM_ASSERT(weightCount > index);
        weights.set(index, weight);
    }
    Weight* getWeights() { return weights.get(); }
    const Weight* getWeights() const { return weights.get(); }

    // Grows only: existing entries are kept and new ones receive fill. A smaller count does nothing.
    void resize(unsigned int count, Weight fill);
    void release() { weights.release(); }

    // An empty array releases the list; otherwise the list grows to the array's length (new entries 0) and
    // receives the values.
    void setWeights(const MDoubleArray& values);
    void getWeights(MDoubleArray& values) const;

    // Entries firstVert..lastVert (inclusive) of other land at positions 0.. of this list.
    void copyFromRange(const SkinLayerWeightList& other, unsigned int firstVert, unsigned int lastVert);

    void pruneWeights(Weight threshold);

private:
    // The entry count is the buffer's size: the list has no other state to keep in step.
    SimpleBuffer<Weight> weights;
};

// Influence weights of one layer: a row per vertex and a column per influence the layer uses.
//
// A logical influence index is the influence's index in the skin cluster; a physical index is a column of
// this map. Columns are allocated in the order influences are first used, so a layer touching three joints of
// a big rig stores three columns. numInfluences is the row stride and may exceed the mapped columns; the
// spare columns hold 0. Mappings are only ever added, except when a copy replaces them wholesale.
//
// A map may be mixed into a parent map (layer groups): parentInfluences caches, per own column, where the
// parent's column of the same logical influence starts. It is valid only while the parent's array stays
// where it was (mappedParentWeights).
class InfluenceWeightsMap {
public:
    static constexpr unsigned int UNDEFINED_PHYSICAL_INFLUENCE = 0xFFFFFF00;
    static constexpr unsigned int UNDEFINED_LOGICAL_INFLUENCE = 0xFFFFFF01;

    InfluenceWeightsMap() = default;
    InfluenceWeightsMap(InfluenceWeightsMap&&) = default;
    InfluenceWeightsMap& operator=(InfluenceWeightsMap&&) = default;
    InfluenceWeightsMap(const InfluenceWeightsMap&) = delete;
    InfluenceWeightsMap& operator=(const InfluenceWeightsMap&) = delete;

    unsigned int getNumVerts() const { return numVerts; }
    unsigned int getNumInfluences() const { return numInfluences; }
    bool isInitialized() const { return !vertWeights.empty(); }
    // Only for a map that holds no weights yet or keeps its vertex count.
    void setNumVerts(unsigned int count);

    void resize(unsigned int numVerts, unsigned int numInfluences, bool preserveContents);
    void reserveInfluenceMappingMemory(unsigned int numInfluences, bool preserveContents);

    // Returns the column of the logical influence, adding one (and growing the array) when it has none.
    unsigned int addInfluenceMapping(unsigned int logicalInfluence);

    int getPhysicalIndex(unsigned int logicalInfluence) const {
        return inflLogicalToPhysical.get(logicalInfluence);
    }
    unsigned int getPhysicalIndexIfExists(unsigned int logicalInfluence,
                                          unsigned int defaultValue = UNDEFINED_PHYSICAL_INFLUENCE) const;
    bool hasLogicalInfluence(unsigned int logicalInfluence) const {
        return inflLogicalToPhysical.isDefined(logicalInfluence);
    }
    bool hasPhysicalInfluence(unsigned int physicalInfluence) const {
        return physicalInfluence < inflPhysicalToLogical.size();
    }
    unsigned int getNumMappedInfluences() const {
        return static_cast<unsigned int>(inflPhysicalToLogical.size());
    }
    unsigned int getLogicalIndex(unsigned int physicalInfluence) const {
        return hasPhysicalInfluence(physicalInfluence) ? inflPhysicalToLogical[physicalInfluence]
                                                       : UNDEFINED_LOGICAL_INFLUENCE;
    }
    const std::vector<unsigned int>& getPhysicalToLogicalMapping() const { return inflPhysicalToLogical; }

    Weight* getVertWeights() { return vertWeights.get(); }
    const Weight* getVertWeights() const { return vertWeights.get(); }
    Weight* getVertWeights(unsigned int vertIndex) {
        VLM_ASSERT(isInitialized());
        VLM_ASSERT(vertIndex < this->numVerts);
        return vertWeights.get() + static_cast<size_t>(vertIndex) * numInfluences;
    }
    const Weight* getVertWeights(unsigned int vertIndex) const {
        return const_cast<InfluenceWeightsMap*>(this)->getVertWeights(vertIndex);
    }
    Weight* getVertWeights(unsigned int vertIndex, unsigned int influence) {
        VLM_ASSERT(influence < this->inflPhysicalToLogical.size());
        return getVertWeights(vertIndex) + influence;
    }
    const Weight* getVertWeights(unsigned int vertIndex, unsigned int influence) const {
        return const_cast<InfluenceWeightsMap*>(this)->getVertWeights(vertIndex, influence);
    }
    // One past the last weight of the row that starts at rowStart.
    Weight* getVertWeightsEnd(Weight* rowStart) const {
        VLM_ASSERT(isRowStart(rowStart));
        return rowStart + numInfluences;
    }
    const Weight* getVertWeightsEnd(const Weight* rowStart) const {
        VLM_ASSERT(isRowStart(rowStart));
        return rowStart + numInfluences;
    }

    // The vertex-0 weight of a logical influence's column (step numInfluences to the next vertex), or null
    // when the influence has no column.
    Weight* getLogicalInfluence(unsigned int logicalInfluence);
    const Weight* getLogicalInfluence(unsigned int logicalInfluence) const;
    Weight* getLogicalInfluence(unsigned int logicalInfluence, unsigned int vertIndex);
    const Weight* getLogicalInfluence(unsigned int logicalInfluence, unsigned int vertIndex) const;

    // Whole columns, one value per vertex; a column without weights reads as zeros.
    void getInfluenceWeights(unsigned int physicalInfluence, MDoubleArray& values) const;
    void getLogicalInfluenceWeights(unsigned int logicalInfluence, MDoubleArray& values) const;
    // Writes a column and scales each row's other columns down so that no row sums above 1.
    // Throws SkinLayerException for an unmapped column or a value count other than the vertex count.
    void setInfluenceWeights(unsigned int physicalInfluence, const MDoubleArray& values);
    void setLogicalInfluenceWeights(unsigned int logicalInfluence, const MDoubleArray& values);

    Weight vertexWeightSum(unsigned int vertIndex) const;
    bool isPhysicalInfluenceUsed(unsigned int physicalInfluence) const;
    bool isLogicalInfluenceUsed(unsigned int logicalInfluence) const;
    // Calls callback(logical index) for every influence with a weight above 0, in column order.
    void enumerateUsedInfluences(const std::function<void(unsigned int)>& callback) const;

    // Removes weights at or below the threshold, rescaling the rest so that the row keeps its sum.
    void pruneWeights(unsigned int vertIndex, Weight threshold);
    void pruneWeights(Weight threshold);
    // Caps every weight of the row at 1 and returns the row sum afterwards.
    Weight forceWeightCap(unsigned int vertIndex);
    // Fills vertices without weights from their weighted surroundings, one ring of neighbours per wave.
    void floodToTransparency(NeighbourAssociationInfo& neighbourInfo);

    // Copies replace this map's influence mapping with the source's.
    void copyFromRange(const InfluenceWeightsMap& other, unsigned int firstVert, unsigned int lastVert);
    // Row i receives other's row indices[i], or zeros when that vertex is beyond other's vertex count.
    void copyFromRandomAccess(const InfluenceWeightsMap& other, const unsigned int* indices,
                              unsigned int count);

    void setParentMap(InfluenceWeightsMap* map);
    InfluenceWeightsMap* getParentMap() const { return parentMap; }
    bool isParentMapValid() const;
    void initializeParentMapping();
    void invalidateParentMapping() { parentInfluences.release(); }
    // The parent's weight, at vertexIndex, of the logical influence held in own column physicalInfluence.
    Weight* getParentInfluence(unsigned int physicalInfluence, unsigned int vertIndex) const {
        VLM_ASSERT(physicalInfluence < parentInfluences.size);
        return *parentInfluences.get(physicalInfluence) +
               static_cast<size_t>(vertIndex) * parentMap->numInfluences;
    }

private:
    InfluenceWeightsMap* parentMap = nullptr;
    const Weight* mappedParentWeights = nullptr;
    SimpleBuffer<Weight> vertWeights;
    unsigned int numVerts = 0;
    unsigned int numInfluences = 0;
    BufferBasedMap inflLogicalToPhysical;
    std::vector<unsigned int> inflPhysicalToLogical;
    SimpleBuffer<Weight*> parentInfluences;

    bool isRowStart(const Weight* rowStart) const;
    void copyMappingFrom(const InfluenceWeightsMap& other);
};

// A snapshot of part of one container (a map or a list, never both), restored on undo.
// The vertices are either firstVert..lastVert (inclusive) or the listed randomAccess indices; the k-th
// vertex corresponds to row or entry k of the saved copy.
class WeightsChange {
public:
    WeightsChange() = default;
    WeightsChange(WeightsChange&&) = default;
    WeightsChange& operator=(WeightsChange&&) = default;

    void initializeMapRange(unsigned int firstVert, unsigned int lastVert, InfluenceWeightsMap& map);
    void initializeMapRandomAccess(std::unique_ptr<unsigned int[]> indices, unsigned int count,
                                   InfluenceWeightsMap& map);
    void initializeListRange(unsigned int firstVert, unsigned int lastVert, SkinLayerWeightList& weightList);
    void restore();

    unsigned int getFirstVert() const { return firstVert; }
    unsigned int getLastVert() const { return lastVert; }
    const unsigned int* getRandomAccess() const { return randomAccess.get(); }
    unsigned int getRandomAccessLength() const { return randomAccessLength; }

private:
    InfluenceWeightsMap savedMap;
    SkinLayerWeightList savedList;
    InfluenceWeightsMap* targetMap = nullptr;
    SkinLayerWeightList* targetList = nullptr;
    unsigned int firstVert = 0;
    unsigned int lastVert = 0;
    unsigned int targetSize = 0;
    std::unique_ptr<unsigned int[]> randomAccess;
    unsigned int randomAccessLength = 0;

    void forget();
    void restoreMap();
    void restoreList();
};

// A handle to an array attribute inside a node's data block during compute: walks the existing
// elements in ascending logical order and gives a handle per element.
#pragma once

#include <maya/MDataHandle.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <vector>

class MArrayDataBuilder;

class HOSTAPI_EXPORT MArrayDataHandle {
public:
    MArrayDataHandle() = default;
    // The array below an element handle (an array child of a compound element).
    explicit MArrayDataHandle(const MDataHandle& handle, MStatus* status = nullptr);

    unsigned int elementCount(MStatus* status = nullptr) const;
    // Moves to the element with this logical index; fails when there is none.
    MStatus jumpToElement(unsigned int logicalIndex);
    // Moves to the element at this position (0 = lowest logical index).
    MStatus jumpToArrayElement(unsigned int position);
    // Moves to the next element; fails after the last.
    MStatus next();
    unsigned int elementIndex(MStatus* status = nullptr) const;
    MDataHandle inputValue(MStatus* status = nullptr);
    MDataHandle outputValue(MStatus* status = nullptr);
    MArrayDataHandle inputArrayValue(MStatus* status = nullptr);
    MArrayDataHandle outputArrayValue(MStatus* status = nullptr);
    MArrayDataBuilder builder(MStatus* status = nullptr);
    // Takes over the elements added through a builder.
    MStatus set(MArrayDataBuilder& builder);
    MStatus setClean();
    MStatus setAllClean();

    // Host side.
    MArrayDataHandle(host::Node* node, const host::Attribute* attribute, std::vector<unsigned int> indices);

private:
    MDataHandle elementHandle(bool evaluate, MStatus* status);
    void refresh();

    host::Node* node_ = nullptr;
    const host::Attribute* attribute_ = nullptr;
    std::vector<unsigned int> indices_;
    std::vector<unsigned int> elements_;
    unsigned int position_ = 0;
};

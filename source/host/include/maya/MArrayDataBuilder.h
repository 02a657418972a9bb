// Adds or removes elements of an array attribute in a node's data block during compute.
#pragma once

#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <vector>

class MDataBlock;

class HOSTAPI_EXPORT MArrayDataBuilder {
public:
    MArrayDataBuilder() = default;
    MArrayDataBuilder(MDataBlock* block, const MObject& attribute, unsigned int numElements,
                      MStatus* status = nullptr);

    // The element with this logical index, created with the default value when missing.
    MDataHandle addElement(unsigned int logicalIndex, MStatus* status = nullptr);
    // A new element after the highest existing logical index.
    MDataHandle addLast(MStatus* status = nullptr);
    MStatus removeElement(unsigned int logicalIndex);
    unsigned int elementCount(MStatus* status = nullptr) const;

    // Host side.
    MArrayDataBuilder(host::Node* node, const host::Attribute* attribute, std::vector<unsigned int> indices);
    host::Node* hostNode() const { return node_; }

private:
    host::Node* node_ = nullptr;
    const host::Attribute* attribute_ = nullptr;
    std::vector<unsigned int> indices_;
};

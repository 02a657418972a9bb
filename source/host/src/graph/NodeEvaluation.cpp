// Evaluation: pull-based and lazy. Reading a plug brings it up to date first: a connected input pulls
// its source's value, a computed output asks the node's compute, and a plain input is current as stored.
#include <host/graph/Node.h>

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace host {

namespace {

// Starts at 1 so that the stamp 0 written by markClean never equals the current count.
std::uint64_t evaluations = 1;

// Copies the values of `source` into `target`, converting leaves to what `attribute` stores.
void copyValues(DataTree& target, const DataTree& source, const Attribute& attribute, bool asElement) {
    // For a whole array the old elements go first, so the target ends up with just the indices the
    // source has. Each element is then copied with asElement set, which stops it from being taken
    // for the array again.
    if (attribute.array && !asElement) {
        target.elements.clear();
        for (const auto& element : source.elements) {
            auto copy = std::make_unique<DataTree>();
            copyValues(*copy, *element.second, attribute, true);
            target.elements.emplace(element.first, std::move(copy));
        }
        return;
    }
    if (attribute.isCompound()) {
        target.children.resize(attribute.children.size());
        // If the compounds differ in size, the surplus target children keep the values they had.
        const std::size_t count = std::min(attribute.children.size(), source.children.size());
        for (std::size_t i = 0; i < count; ++i) {
            copyValues(target.children[i], source.children[i], *attribute.children[i], false);
        }
        return;
    }
    Value converted;
    std::string reason;
    // A value that does not convert leaves the target's old value in place, and the reason is
    // dropped.
    if (convertForAttribute(attribute, source.value, converted, reason)) {
        target.value = std::move(converted);
    }
}

} // namespace

std::uint64_t Node::evaluationCount() {
    return evaluations;
}

// Advancing the count makes earlier dirty stamps stale, so markTree marks those positions again
// instead of stopping at them.
void Node::countEvaluation() {
    ++evaluations;
}

void Node::evaluate(const PlugPath& path) {
    if (path.attribute == nullptr || !path.ancestorsResolved() || !type_->hasAttribute(path.attribute)) {
        return;
    }
    // A connection on the plug or above it wins over compute, even for a computed attribute.
    if (const Connection* connection = incomingCovering(path)) {
        if (isDirty(path)) {
            pull(*connection, path);
        }
        return;
    }
    if (type_->isComputed(*path.attribute)) {
        if (isDirty(path)) {
            compute(path);
        }
        return;
    }
    if (!hasIncomingBelow(path)) {
        return; // a plain input: its stored value is current
    }
    // Only something below the plug is connected, so the walk goes down until each connected part
    // is covered by its own connection and gets pulled.
    if (path.isArray()) {
        for (const unsigned int index : existingIndices(path)) {
            PlugPath element = path;
            element.indices.back() = index;
            evaluate(element);
        }
    } else {
        for (const auto& child : path.attribute->children) {
            evaluate(path.child(child.get()));
        }
    }
}

void Node::pull(const Connection& connection, const PlugPath& path) {
    // If node b's compound t is fed by a's compound s, reading the first child of t pulls the
    // first child of s.
    const PlugPath sourcePath = translatePath(path, connection.destinationPath, connection.sourcePath);
    if (sourcePath.isNull()) {
        return;
    }
    // readTree evaluates the source first, so a pull recurses upstream until it meets clean or
    // plain plugs.
    const DataTree value = connection.source->readTree(sourcePath);
    copyValues(findOrCreate(path), value, *path.attribute, path.isElement());
    countEvaluation();
    markClean(path);
}

void Node::compute(const PlugPath& path) {
    // A compute that reads its own output sees the stored value instead of recursing.
    if (std::find(computing_.begin(), computing_.end(), path.attribute) != computing_.end()) {
        return;
    }
    // The guard holds attributes, not indices, so a nested read of another element of the same
    // array output also gets its stored value.
    computing_.push_back(path.attribute);
    const MPlug plug = this->plug(path);
    MDataBlock block(this);
    MStatus status = implementation_->compute(plug, block);
    // kUnknownParameter means the implementation does not handle this plug; the type's own compute
    // then gets a turn with the same data block.
    if (status == MStatus::kUnknownParameter && type_->baseCompute) {
        type_->baseCompute(*this, plug, block);
    }
    computing_.pop_back();
    countEvaluation();
    // The plug is marked clean whatever status compute returned, so a failed compute is not
    // repeated until the plug is dirtied again.
    markClean(path);
}

Value Node::readValue(const PlugPath& path) {
    evaluate(path);
    if (path.attribute->isInternal()) {
        MDataHandle handle = MDataHandle::standalone(path.attribute);
        // The handle starts with the stored value, so getInternalValue can see it; when it returns
        // false, the stored value is the answer.
        const_cast<LocalValue*>(handle.localValue())->value = storedValue(path);
        if (implementation_->getInternalValue(plug(path), handle)) {
            return handle.localValue()->value;
        }
    }
    return storedValue(path);
}

DataTree Node::readTree(const PlugPath& path) {
    evaluate(path);
    // Leaves go through readValue so that internal attributes are asked for their value; larger
    // trees are copied as stored.
    if (path.attribute->isLeaf() && !path.isArray()) {
        DataTree leaf;
        leaf.value = readValue(path);
        return leaf;
    }
    if (const DataTree* tree = find(path)) {
        return *tree;
    }
    // A position that does not exist yields a freshly made tree and is not created by reading it.
    return makeTree(*path.attribute, path.isElement());
}

} // namespace host

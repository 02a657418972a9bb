// Plug-in node types used by the dependency graph tests, registered once per test process.
#pragma once

#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

#include <map>

namespace graphtest {

// sum = a + b (computes counted); total = the sum of the sparse array "values"; an internal "stash"
// kept by the node; "rows[].cells[]" a nested sparse array; "link" a message attribute; "inputs" an
// array whose elements go away with their connection.
class AdderNode : public MPxNode {
public:
    // Has to differ from the id of TableNode, because registerTestNodeTypes() looks the types up
    // by id and would skip the second of two that share one.
    static inline const MTypeId id{0x7F001u};
    // Filled by initialize() and shared by all instances. Until the type is registered they are
    // null objects, so plugs cannot be looked up by them before that.
    static inline MObject a, b, sum, values, total, rows, cells, stash, link, inputs;
    // Counts over all instances and is not reset here, so a test has to zero it or compare against
    // an earlier reading.
    static inline int sumComputes = 0;

    static void* creator() { return new AdderNode; }

    static MStatus initialize() {
        MFnNumericAttribute numeric;
        // The setters of a function set act on the attribute it created last, so each setWritable,
        // setArray or setInternal call has to stay directly below the create it belongs to.
        a = numeric.create("inputA", "a", MFnNumericData::kDouble, 0.0);
        b = numeric.create("inputB", "b", MFnNumericData::kDouble, 0.0);
        sum = numeric.create("sum", "s", MFnNumericData::kDouble, 0.0);
        numeric.setWritable(false);
        numeric.setStorable(false);
        values = numeric.create("values", "vals", MFnNumericData::kDouble, 0.0);
        numeric.setArray(true);
        total = numeric.create("total", "tot", MFnNumericData::kDouble, 0.0);
        numeric.setWritable(false);
        cells = numeric.create("cells", "c", MFnNumericData::kFloat, 0.5);
        numeric.setArray(true);
        stash = numeric.create("stash", "st", MFnNumericData::kInt, 0.0);
        // Sends reads and writes of stash through getInternalValue() and setInternalValue(), which
        // keep the number in stashValue.
        numeric.setInternal(true);
        inputs = numeric.create("inputs", "in", MFnNumericData::kDouble, 0.0);
        numeric.setArray(true);
        numeric.setDisconnectBehavior(MFnAttribute::kDelete);
        MFnCompoundAttribute compound;
        rows = compound.create("rows", "r");
        // Adding a compound attribute to the node also adds its children, which is why cells is
        // missing from the list passed to addAttribute below.
        compound.addChild(cells);
        compound.setArray(true);
        MFnMessageAttribute message;
        link = message.create("link", "lk");
        for (const MObject* attribute : {&a, &b, &sum, &values, &total, &rows, &stash, &link, &inputs}) {
            const MStatus status = addAttribute(*attribute);
            if (!status) {
                return status;
            }
        }
        // Both attributes of a pair must already have been added. These relations let a change of
        // a or b dirty sum but not total, and a change of values dirty total but not sum.
        attributeAffects(a, sum);
        attributeAffects(b, sum);
        attributeAffects(values, total);
        return MStatus::kSuccess;
    }

    void postConstructor() override { constructed = true; }

    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug == sum) {
            // Counted only in this branch: pulling total leaves the counter alone, and so does
            // reading a sum that is still clean.
            ++sumComputes;
            MDataHandle out = block.outputValue(sum);
            out.set(block.inputValue(a).asDouble() + block.inputValue(b).asDouble());
            out.setClean();
            return MStatus::kSuccess;
        }
        if (plug == total) {
            MArrayDataHandle elements = block.inputArrayValue(values);
            double result = 0.0;
            // Steps through the elements that exist, not through logical indices. With 1.5 at
            // index 2 and 2.0 at index 7 the loop runs twice and gives 3.5; an empty array gives
            // 0.
            for (unsigned int i = 0; i < elements.elementCount(); ++i, elements.next()) {
                result += elements.inputValue().asDouble();
            }
            block.outputValue(total).set(result);
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        // Tells the host that this node does not compute the plug.
        return MStatus::kUnknownParameter;
    }

    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override {
        // Returning false hands the plug back to the host's normal storage, so only stash is
        // served from the member.
        if (plug != stash) {
            return false;
        }
        handle.set(stashValue);
        return true;
    }

    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override {
        if (plug != stash) {
            return false;
        }
        stashValue = handle.asInt();
        return true;
    }

    bool constructed = false;
    int stashValue = 0;
};

// Keeps the elements of its internal array "rows" itself, the way a skin cluster keeps its weights.
class TableNode : public MPxNode, public host::NodeExtension {
public:
    static inline const MTypeId id{0x7F002u};
    static inline MObject rows;

    static void* creator() { return new TableNode; }

    static MStatus initialize() {
        MFnNumericAttribute numeric;
        rows = numeric.create("rows", "rw", MFnNumericData::kFloat, 0.0);
        numeric.setArray(true);
        numeric.setInternal(true);
        return addAttribute(rows);
    }

    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override {
        // The plug is not compared with rows, the one attribute this type adds. Using find instead
        // of operator[] keeps a read from creating a row, which internalArrayIndices() would then
        // report; an absent row reads as 0.
        const auto found = table.find(plug.logicalIndex());
        handle.set(found != table.end() ? found->second : 0.0f);
        return plug.isElement();
    }

    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override {
        if (!plug.isElement()) {
            return false;
        }
        // Creates the row or overwrites it. Writing 0 still leaves a row behind, so its index goes
        // on being listed.
        table[plug.logicalIndex()] = handle.asFloat();
        return true;
    }

    bool internalArrayIndices(const MPlug&, std::vector<unsigned int>& indices) override {
        // The map is ordered, so indices come out ascending whatever the order of writing: rows
        // written at 5 and then 2 are listed as 2, 5. They are appended, and what the vector
        // already held stays.
        for (const auto& row : table) {
            indices.push_back(row.first);
        }
        return true;
    }

    std::map<unsigned int, float> table;
};

// May be called from any number of tests: once both ids are found in the registry, a further call
// does nothing.
inline void registerTestNodeTypes() {
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    if (registry.find(AdderNode::id) == nullptr) {
        registry.registerPluginNode("testAdder", AdderNode::id, AdderNode::creator, AdderNode::initialize,
                                    MPxNode::kDependNode);
    }
    if (registry.find(TableNode::id) == nullptr) {
        registry.registerPluginNode("testTable", TableNode::id, TableNode::creator, TableNode::initialize,
                                    MPxNode::kDependNode);
    }
}

} // namespace graphtest

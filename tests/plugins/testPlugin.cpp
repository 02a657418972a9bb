// A small plug-in that registers one of each kind of thing a plug-in registers (a command, a context
// command with its tool command, a data type, a node type, a shape and a geometry override creator),
// so that tests can load and unload a real module. setTestPluginFaults makes it misbehave: an
// initializePlugin that fails (or throws) halfway, an uninitializePlugin that forgets a deregistration or
// fails.
#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDrawRegistry.h>
#include <maya/MEventMessage.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MSyntax.h>

#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>

#define TEST_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#if defined(__clang__)
// The host finds the entry points by their unmangled names and calls them as the C++ functions they are, so
// their MStatus result, which C could not return, is what the host API asks for.
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

namespace {

// Bits of setTestPluginFaults.
enum Fault {
    kFailInitialize = 1,                // initializePlugin returns a failure after registering everything
    kThrowInInitialize = 2,             // ... throws instead
    kForgetNodeOnUninitialize = 4,      // uninitializePlugin leaves the node type registered
    kFailUninitialize = 8,              // uninitializePlugin fails before deregistering anything
    kForgetCallbackOnUninitialize = 16, // uninitializePlugin leaves its event callback registered
};

int faults = 0;

// Counts selection changes while the plug-in is loaded.
MCallbackId selectionCallback = 0;
int selectionChanges = 0;

void onSelectionChanged(void*) {
    ++selectionChanges;
}

// testPluginHello [-name NAME]: the result is "Hello, NAME" ("Hello, world" without the flag).
// Undoable, with nothing to undo, so that it stays on the undo queue.
class HelloCommand : public MPxCommand {
public:
    static void* creator() { return new HelloCommand; }

    static MSyntax newSyntax() {
        MSyntax syntax;
        syntax.addFlag("-n", "-name", MSyntax::kString);
        return syntax;
    }

    MStatus doIt(const MArgList& args) override {
        MStatus status;
        const MArgDatabase arguments(syntax(), args, &status);
        if (!status) {
            return status;
        }
        MString name("world");
        if (arguments.isFlagSet("-name")) {
            arguments.getFlagArgument("-name", 0, name);
        }
        setResult(MString("Hello, ") + name);
        return MStatus::kSuccess;
    }

    MStatus undoIt() override { return MStatus::kSuccess; }
    MStatus redoIt() override { return MStatus::kSuccess; }
    bool isUndoable() const override { return true; }
};

// testPluginContext makes the tool context whose strokes run testPluginTool; neither does anything.
class ContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new ContextCommand; }
};

class ToolCommand : public MPxCommand {
public:
    static void* creator() { return new ToolCommand; }
    static MSyntax newSyntax() { return MSyntax(); }
    MStatus doIt(const MArgList&) override { return MStatus::kSuccess; }
};

// A single integer, stored as a decimal number in ASCII files and as four bytes in binary ones.
class TestData : public MPxData {
public:
    static inline const MTypeId id{0x7F102u};
    static inline const char* const typeName = "testPluginData";

    static void* creator() { return new TestData; }

    MStatus readASCII(const MArgList& arguments, unsigned int& lastParsedElement) override {
        MStatus status;
        const int read = arguments.asInt(lastParsedElement, &status);
        if (!status) {
            return MStatus::kFailure;
        }
        value = read;
        ++lastParsedElement;
        return MStatus::kSuccess;
    }

    MStatus writeASCII(std::ostream& out) override {
        out << value;
        return out ? MStatus::kSuccess : MStatus::kFailure;
    }

    MStatus readBinary(std::istream& in, unsigned int length) override {
        std::int32_t read = 0;
        if (length != sizeof(read) || !in.read(reinterpret_cast<char*>(&read), sizeof(read))) {
            return MStatus::kFailure;
        }
        value = read;
        return MStatus::kSuccess;
    }

    MStatus writeBinary(std::ostream& out) override {
        const std::int32_t written = value;
        out.write(reinterpret_cast<const char*>(&written), sizeof(written));
        return out ? MStatus::kSuccess : MStatus::kFailure;
    }

    void copy(const MPxData& source) override { value = static_cast<const TestData&>(source).value; }
    MTypeId typeId() const override { return id; }
    MString name() const override { return typeName; }

    std::int32_t value = 0;
};

// output = input * factor; payload holds a TestData value.
class TestNode : public MPxNode {
public:
    static inline const MTypeId id{0x7F101u};
    static inline MObject input, factor, output, payload;

    static void* creator() { return new TestNode; }

    static MStatus initialize() {
        MFnNumericAttribute numeric;
        input = numeric.create("input", "in", MFnNumericData::kDouble, 0.0);
        factor = numeric.create("factor", "f", MFnNumericData::kDouble, 2.0);
        output = numeric.create("output", "out", MFnNumericData::kDouble, 0.0);
        numeric.setWritable(false);
        numeric.setStorable(false);
        MFnTypedAttribute typed;
        payload = typed.create("payload", "pl", TestData::id);
        for (const MObject* attribute : {&input, &factor, &output, &payload}) {
            const MStatus status = addAttribute(*attribute);
            if (!status) {
                return status;
            }
        }
        attributeAffects(input, output);
        attributeAffects(factor, output);
        return MStatus::kSuccess;
    }

    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != output) {
            return MStatus::kUnknownParameter;
        }
        block.outputValue(output).set(block.inputValue(input).asDouble() *
                                      block.inputValue(factor).asDouble());
        block.setClean(plug);
        return MStatus::kSuccess;
    }
};

// A shape without attributes of its own; drawn (once the viewport exists) by the geometry override
// registered under its classification.
class TestShape : public MPxNode {
public:
    static inline const MTypeId id{0x7F103u};
    static inline const MString classification{"drawdb/geometry/testPluginShape"};

    static void* creator() { return new TestShape; }
    static void* uiCreator() { return nullptr; }
    static MStatus initialize() { return MStatus::kSuccess; }
    Type type() const override { return kSurfaceShape; }
};

MHWRender::MPxGeometryOverride* createGeometryOverride(const MObject&) {
    return nullptr;
}

} // namespace

TEST_PLUGIN_EXPORT void setTestPluginFaults(int bits) {
    faults = bits;
}

TEST_PLUGIN_EXPORT MStatus initializePlugin(MObject object) {
    MFnPlugin plugin(object, "Velmora tests", "1.0", "Any");
    MStatus status =
        plugin.registerCommand("testPluginHello", HelloCommand::creator, HelloCommand::newSyntax);
    if (status) {
        status = plugin.registerContextCommand("testPluginContext", ContextCommand::creator, "testPluginTool",
                                               ToolCommand::creator, ToolCommand::newSyntax);
    }
    // The node type's payload attribute holds the data type, which must exist first.
    if (status) {
        status = plugin.registerData(TestData::typeName, TestData::id, TestData::creator);
    }
    if (status) {
        status = plugin.registerNode("testPluginNode", TestNode::id, TestNode::creator, TestNode::initialize);
    }
    if (status) {
        status =
            plugin.registerShape("testPluginShape", TestShape::id, TestShape::creator, TestShape::initialize,
                                 TestShape::uiCreator, &TestShape::classification);
    }
    if (status) {
        status = MHWRender::MDrawRegistry::registerGeometryOverrideCreator(
            TestShape::classification, "testPlugin", createGeometryOverride);
    }
    if (status) {
        selectionCallback =
            MEventMessage::addEventCallback("SelectionChanged", onSelectionChanged, nullptr, &status);
    }
    if (!status) {
        return status;
    }
    if ((faults & kThrowInInitialize) != 0) {
        throw std::runtime_error("test plug-in asked to throw");
    }
    if ((faults & kFailInitialize) != 0) {
        return MStatus(MStatus::kFailure, "test plug-in asked to fail");
    }
    return MStatus::kSuccess;
}

TEST_PLUGIN_EXPORT MStatus uninitializePlugin(MObject object) {
    if ((faults & kFailUninitialize) != 0) {
        return MStatus(MStatus::kFailure, "test plug-in asked to fail");
    }
    MFnPlugin plugin(object);
    if ((faults & kForgetCallbackOnUninitialize) == 0) {
        MMessage::removeCallback(selectionCallback);
    }
    MStatus status =
        MHWRender::MDrawRegistry::deregisterGeometryOverrideCreator(TestShape::classification, "testPlugin");
    if (status) {
        status = plugin.deregisterNode(TestShape::id);
    }
    if (status && (faults & kForgetNodeOnUninitialize) == 0) {
        status = plugin.deregisterNode(TestNode::id);
    }
    if (status) {
        status = plugin.deregisterData(TestData::id);
    }
    if (status) {
        status = plugin.deregisterContextCommand("testPluginContext", "testPluginTool");
    }
    if (status) {
        status = plugin.deregisterCommand("testPluginHello");
    }
    return status;
}

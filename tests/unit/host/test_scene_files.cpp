// Scene files: value text, round trips of a rich scene through .ma and .mb, damaged files that fail
// cleanly and leave the scene as it was, plug-in data hooks that get back exactly what they wrote, and
// the file command.
#include <host/values/ArgToken.h>
#include <host/script/ScriptArguments.h>
#include <host/application/Application.h>
#include <host/commands/Commands.h>
#include <host/graph/DataObjects.h>
#include <host/graph/Node.h>
#include <host/graph/NodeRegistry.h>
#include <host/geometry/Primitives.h>
#include <host/graph/Scene.h>
#include <host/files/SceneFile.h>
#include <host/script/ScriptParser.h>
#include <host/skinning/SkinBinding.h>
#include <host/skinning/SkinClusterNode.h>
#include <host/commands/ValueText.h>
#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>

#include "graphTestNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <random>
#include <sstream>
#include <unistd.h>

using host::Application;

namespace {

// ---- a plug-in data type that records what its readers receive ----

struct ReceivedASCII {
    // The three lists run in parallel, one entry for each token: elements[k] holds the items of
    // token k when that token is a brace list.
    std::vector<MArgList::Kind> kinds;
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> elements;
};

// The host creates the object that reads a file, so a test has no handle on it in advance. The
// last input is therefore kept in static members, which each read overwrites.
class FileTestData : public MPxData {
public:
    static inline const MTypeId id{0x7F0A1u};
    static inline ReceivedASCII lastASCII;
    static inline std::string lastBinary;
    static inline unsigned int lastBinaryLength = 0;

    static void* creator() { return new FileTestData; }

    // Tokens: the version, the number of items and the items as one brace list of strings.
    MStatus writeASCII(std::ostream& out) override {
        // Version 3 with the three items of the rich scene gives 3 3 {"alpha", "with space",
        // "quote\"d"}. The count repeats the length of the list so that the reader can notice a
        // lost item, and quoteString keeps spaces and quotes inside one item.
        out << version << ' ' << items.size() << " {";
        for (std::size_t k = 0; k < items.size(); ++k) {
            out << (k > 0 ? ", " : "") << host::quoteString(items[k]);
        }
        out << '}';
        return MStatus::kSuccess;
    }

    MStatus readASCII(const MArgList& args, unsigned int& lastParsed) override {
        // The input is recorded before it is judged, so the record is there even when the data is
        // refused below.
        lastASCII = ReceivedASCII();
        for (const MArgList::Token& token : args.tokens()) {
            lastASCII.kinds.push_back(token.kind);
            lastASCII.texts.push_back(token.text);
            std::vector<std::string> elements;
            for (const MArgList::Token& element : token.elements) {
                elements.push_back(element.text);
            }
            lastASCII.elements.push_back(elements);
        }
        MStatus status;
        version = args.asInt(0, &status);
        const int count = args.asInt(1, &status);
        // asStringArray takes the index by reference, hence a variable instead of a literal.
        unsigned int index = 2;
        const MStringArray list = args.asStringArray(index, &status);
        // The announced count must match the list. For 1 5 {"a"} it is 5 against a length of 1,
        // and the read fails; a later test feeds in exactly that text.
        if (!status || static_cast<int>(list.length()) != count) {
            return MStatus::kFailure;
        }
        items.clear();
        for (unsigned int k = 0; k < list.length(); ++k) {
            items.push_back(list[k].str());
        }
        lastParsed = 2;
        return MStatus::kSuccess;
    }

    // Bytes: the version, then each item with a terminating zero byte.
    MStatus writeBinary(std::ostream& out) override {
        // The version takes one byte, so it survives only in the range 0 to 255; the reader
        // converts through unsigned char to get values above 127 back.
        out.put(static_cast<char>(version));
        for (const std::string& item : items) {
            out.write(item.data(), static_cast<std::streamsize>(item.size()));
            out.put('\0');
        }
        return MStatus::kSuccess;
    }

    // length is the number of bytes to be taken from the stream. A stream that ends early is a
    // failure, and so is a length of zero, because the version byte would be missing.
    MStatus readBinary(std::istream& in, unsigned int length) override {
        lastBinaryLength = length;
        lastBinary.assign(length, '\0');
        in.read(&lastBinary[0], length);
        if (static_cast<unsigned int>(in.gcount()) != length || length == 0) {
            return MStatus::kFailure;
        }
        version = static_cast<unsigned char>(lastBinary[0]);
        items.clear();
        std::string item;
        // Starts at 1, behind the version byte. Each zero byte closes an item, so an empty item is
        // kept, while an item that contains a zero byte itself would come back as two.
        for (std::size_t k = 1; k < lastBinary.size(); ++k) {
            if (lastBinary[k] == '\0') {
                items.push_back(item);
                item.clear();
            } else {
                item += lastBinary[k];
            }
        }
        return MStatus::kSuccess;
    }

    void copy(const MPxData& source) override {
        // The cast is unchecked, so source must be a FileTestData.
        const auto& other = static_cast<const FileTestData&>(source);
        version = other.version;
        items = other.items;
    }
    MTypeId typeId() const override { return id; }
    MString name() const override { return "fileTestData"; }

    int version = 1;
    std::vector<std::string> items;
};

// A node holding one FileTestData value.
class DataHolderNode : public MPxNode {
public:
    static inline const MTypeId id{0x7F0A2u};
    static inline MObject payload;

    static void* creator() { return new DataHolderNode; }
    static MStatus initialize() {
        MFnTypedAttribute typed;
        // The attribute is tied to the data type by id, so the file readers have to go through
        // that type's hooks to fill it.
        payload = typed.create("payload", "pl", FileTestData::id);
        return addAttribute(payload);
    }
};

// Runs before every scene file test, while the registries are shared by the whole process. The
// lookups keep a second run from registering the same ids again. The data type comes before the
// node type whose attribute names it.
void registerFileTestTypes() {
    graphtest::registerTestNodeTypes();
    host::NodeRegistry& registry = host::NodeRegistry::instance();
    if (registry.findDataType(FileTestData::id) == nullptr) {
        registry.registerDataType("fileTestData", FileTestData::id, FileTestData::creator);
    }
    if (registry.find(DataHolderNode::id) == nullptr) {
        registry.registerPluginNode("fileTestHolder", DataHolderNode::id, DataHolderNode::creator,
                                    DataHolderNode::initialize, MPxNode::kDependNode);
    }
}

// Binary mode keeps every byte as it is in the file, which the byte comparisons need. A file that
// cannot be opened gives an empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything observable of a scene, as text: each node (by name) with its type and DAG parent, every
// storable attribute's value at every existing element (computed ones evaluated, so deformed meshes
// count), and every connection.
class SceneDescription {
public:
    static std::string of(host::Scene& scene) {
        std::vector<host::Node*> nodes;
        for (const auto& node : scene.nodes()) {
            nodes.push_back(node.get());
        }
        // The order of nodes in a scene may differ after loading, so they are sorted by name
        // before two descriptions are compared.
        std::sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
        std::ostringstream out;
        for (host::Node* node : nodes) {
            const host::Node* parent = node->dagParent();
            out << node->type().name << ' ' << node->name() << " under "
                << (parent != nullptr ? parent->name() : "-") << '\n';
            for (const host::Attribute* attribute : node->type().topLevel()) {
                describe(*node, *attribute, host::PlugPath(attribute), out);
            }
        }
        // Connections are grouped by source node in the sorted order, but within one node they
        // keep the order of outgoing(). A round trip must therefore preserve that order too.
        std::vector<std::string> connections;
        for (host::Node* node : nodes) {
            for (const host::Connection& c : node->outgoing()) {
                connections.push_back(c.source->name() + "." + host::pathName(c.sourcePath) + " -> " +
                                      c.destination->name() + "." + host::pathName(c.destinationPath));
            }
        }
        for (const std::string& connection : connections) {
            out << connection << '\n';
        }
        return out.str();
    }

private:
    // Descends until the path names a single value: an array path is expanded into its elements, a
    // compound into its children, and what is left is read and printed. For the nested rows of an
    // adder this leads from rows to rows[2], its child and element 5.
    static void describe(host::Node& node, const host::Attribute& attribute, const host::PlugPath& path,
                         std::ostream& out) {
        if (!attribute.storable || attribute.kind == host::AttributeKind::Message) {
            return;
        }
        if (path.isArray()) {
            // Only elements that exist are visited. For values set at 3, 4 and 40 that is three
            // lines, not 41, so a reader that filled the gaps would change the description.
            for (const unsigned int index : node.existingIndices(path)) {
                host::PlugPath element = path;
                element.indices.back() = index;
                describe(node, attribute, element, out);
            }
            return;
        }
        // Comes after the array test because an array of compounds is both: its elements have to
        // be chosen before their children can be named.
        if (attribute.isCompound()) {
            for (const auto& child : attribute.children) {
                describe(node, *child, path.child(child.get()), out);
            }
            return;
        }
        const host::Value value = node.readValue(path);
        std::vector<std::string> items;
        std::string error;
        out << "  " << host::pathName(path) << " = ";
        // A value without a text form is printed as its error, so it still takes part in the
        // comparison.
        if (host::plainValueTokens(attribute, value, items, error)) {
            for (const std::string& item : items) {
                out << item << ' ';
            }
        } else {
            out << "(" << error << ")";
        }
        out << '\n';
    }
};

class SceneFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerFileTestTypes();
        app.reset();
        app.setConsoleEcho(false);
        directory =
            std::filesystem::temp_directory_path() / ("velmora_scene_files_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
    }

    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
        std::error_code ignored;
        // The overload with an error code does not throw, so a file that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(directory, ignored);
    }

    std::string file(const std::string& name) const { return (directory / name).string(); }

    static MPlug plug(const MObject& node, const char* name) {
        return MFnDependencyNode(node).findPlug(name, true);
    }

    // The modifier only queues the work, but the returned object can be used at once as the parent
    // of the next node or for renaming. The caller still has to call doIt().
    static MObject create(MDagModifier& modifier, const char* type, const char* name,
                          const MObject& parent = MObject::kNullObj) {
        const MObject node = modifier.createNode(type, parent);
        modifier.renameNode(node, name);
        return node;
    }

    // A bound cylinder under a group with a joint chain, sparse skin weights, blend weights and the
    // weight-blended method; a joint with a string full of escapes; adders with sparse and nested
    // arrays, an internal value and a connection chain; a node with internal array rows; plug-in data.
    void buildRichScene() {
        MDagModifier modifier;
        const MObject group = create(modifier, "transform", "group1");
        const MObject body = create(modifier, "transform", "body", group);
        joints[0] = create(modifier, "joint", "hip", group);
        joints[1] = create(modifier, "joint", "knee", joints[0]);
        joints[2] = create(modifier, "joint", "ankle", joints[1]);
        ASSERT_TRUE(modifier.doIt());
        MDGModifier dependencyNodes;
        adders[0] = dependencyNodes.createNode("testAdder");
        adders[1] = dependencyNodes.createNode("testAdder");
        adders[2] = dependencyNodes.createNode("testAdder");
        table = dependencyNodes.createNode("testTable");
        holder = dependencyNodes.createNode("fileTestHolder");
        ASSERT_TRUE(dependencyNodes.doIt());
        MDagModifier shapeModifier;
        shape = shapeModifier.createNode("mesh", body);
        ASSERT_TRUE(shapeModifier.doIt());
        // Eight vertices around and four sections along the height make 8 * (4 + 1) = 40 vertices
        // without caps. The expected mesh text in a later test begins with this 40.
        ASSERT_TRUE(host::nodeOf(shape)->setMeshGeometry(host::makeCylinder(0.5, 4.0, 8, 4, 0)));

        // The small and the large number make the text writer use exponents, and -2.5e-7 has no
        // exact binary form, so any digit lost in the file would show.
        ASSERT_TRUE(MFnTransform(group).setTranslation(MVector(0.1, -2.5e-7, 1e10), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[0]).setTranslation(MVector(0, -2, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[1]).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
        ASSERT_TRUE(MFnTransform(joints[2]).setTranslation(MVector(0, 2, 0), MSpace::kTransform));
        // The text holds quotes, a backslash, a line break and a tab, so each of these has to be
        // escaped in a .ma file to stay inside one string.
        ASSERT_TRUE(plug(joints[1], "otherType").setValue(MString("say \"hi\"\\\n\ttab")));

        host::SkinBindOptions options;
        options.maxInfluences = 2;
        MStatus status;
        cluster = host::bindSkin(body, {joints[0], joints[1], joints[2]}, options, bind, &status);
        ASSERT_TRUE(status) << status.errorString().asChar();
        host::Node& clusterNode = *host::nodeOf(cluster);
        host::SkinWeightTable& weights = *host::skinWeightsOf(clusterNode);
        // Vertex 5 gets weights for the first and third joint only. The gap at influence 1 checks
        // that rows are stored by influence index and not packed; the .ma file must show w[0] and
        // w[2].
        const unsigned int influences[] = {0, 2};
        const double values[] = {0.25, 0.75};
        ASSERT_TRUE(weights.setRow(5, influences, values, 2));
        // Leaves a vertex with no weights at all, which the files have to carry as an empty row.
        ASSERT_TRUE(weights.clearRow(6));
        (*host::blendWeightsOf(clusterNode)).assign({0.0, 0.5, 0.0, 1.0});
        // The rows and the blend weights were written straight into the node's tables and not
        // through plugs, so the node is told about the change here, after the last of these edits.
        host::skinWeightsChanged(clusterNode);
        ASSERT_TRUE(plug(cluster, "skinningMethod").setValue(2));
        // Only three joints are bound, so element 9 has no joint that belongs to it. It must be
        // saved all the same, without the elements in between.
        ASSERT_TRUE(plug(cluster, "bindPreMatrix")
                        .elementByLogicalIndex(9)
                        .setValue(MFnMatrixData().create(MMatrix())));
        // The joint is turned after binding. Without this the deformed mesh would equal the bound
        // one, and a file that lost the skinning could still pass the point comparison.
        ASSERT_TRUE(MFnTransform(joints[1]).setRotation(MEulerRotation(0, 0, 0.7)));

        ASSERT_TRUE(plug(adders[0], "inputA").setValue(1.5));
        // Two neighbouring elements and a distant one cover both runs and gaps in a sparse array.
        // The values 0.1 and 1e-300 need every digit and the full exponent range.
        ASSERT_TRUE(plug(adders[0], "values").elementByLogicalIndex(3).setValue(0.1));
        ASSERT_TRUE(plug(adders[0], "values").elementByLogicalIndex(4).setValue(-7.0));
        ASSERT_TRUE(plug(adders[0], "values").elementByLogicalIndex(40).setValue(1e-300));
        ASSERT_TRUE(plug(adders[0], "rows")
                        .elementByLogicalIndex(2)
                        .child(0)
                        .elementByLogicalIndex(5)
                        .setValue(0.1f));
        ASSERT_TRUE(plug(adders[0], "stash").setValue(42));
        MDGModifier connections;
        connections.connect(plug(adders[0], "sum"), plug(adders[1], "inputA"));
        connections.connect(plug(adders[1], "sum"), plug(adders[2], "inputB"));
        // The chain leads back to the first adder, to an element that has no value set by hand.
        // The element exists in the file through its connection.
        connections.connect(plug(adders[2], "sum"), plug(adders[0], "values").elementByLogicalIndex(9));
        ASSERT_TRUE(connections.doIt());
        // The higher row is set first, so the rows are neither dense nor filled in order.
        ASSERT_TRUE(plug(table, "rows").elementByLogicalIndex(1000).setValue(2.5f));
        ASSERT_TRUE(plug(table, "rows").elementByLogicalIndex(7).setValue(-1.0f));

        MFnPluginData dataFn;
        const MObject data = dataFn.create(FileTestData::id);
        // data() gives access to the object inside the handle, so its fields are filled in place
        // before the plug receives it.
        auto* value = static_cast<FileTestData*>(dataFn.data());
        value->version = 3;
        value->items = {"alpha", "with space", "quote\"d"};
        ASSERT_TRUE(plug(holder, "payload").setValue(data));
    }

    // Reads through the member shape, so a test that reopens the scene must point shape at the new
    // node first. The points are flattened to floats so that two meshes can be compared with ==,
    // without a tolerance.
    std::vector<float> deformedPoints() {
        MFnMesh mesh(shape);
        MPointArray points;
        mesh.getPoints(points, MSpace::kObject);
        std::vector<float> flat;
        for (unsigned int k = 0; k < points.length(); ++k) {
            flat.insert(flat.end(), {float(points[k].x), float(points[k].y), float(points[k].z)});
        }
        return flat;
    }

    Application& app = Application::instance();
    std::filesystem::path directory;
    MDagModifier bind;
    std::array<MObject, 3> joints;
    std::array<MObject, 3> adders;
    MObject shape, cluster, table, holder;
};

// ---- value text ----

// Parses `text` as the arguments after a plug, as a .ma reader sees them.
MArgList argumentsOf(const std::string& text) {
    // Wraps the text into one complete statement so that the real script parser does the
    // splitting. Problems are reported with EXPECT because a function that returns a value cannot
    // use the fatal assertions; the list is then returned as far as it was filled.
    std::vector<host::script::Statement> statements;
    host::script::ParseError error;
    EXPECT_TRUE(host::script::parse("setAttr " + text + ";", statements, error)) << error.message;
    MArgList list;
    std::string problem;
    if (!statements.empty()) {
        EXPECT_TRUE(host::toArgList(statements[0].args, 0, list, problem)) << problem;
    }
    return list;
}

// Splits off "-type NAME" the way setAttr does.
bool parseText(const host::Attribute& attribute, const std::string& text, host::Value& value,
               std::string& error) {
    const MArgList args = argumentsOf(text);
    std::string typeName;
    unsigned int first = 0;
    // For -type "double3" 0 -2 0 the type name is double3 and the values start at token 2. Without
    // the flag the name stays empty and the values start at token 0. The length is tested first,
    // as token 1 must exist.
    if (args.length() >= 2 && args.isFlag(0) && args.token(0)->text == "-type") {
        typeName = args.token(1)->text;
        first = 2;
    }
    return host::parseSetAttrValue(attribute, typeName, args, first, value, error);
}

TEST(ValueText, NumbersPrintShortestAndReadBackExactly) {
    // Covers a fraction without an exact binary form, the smallest and the largest double, and
    // negative zero.
    for (const double value :
         {0.1, -2.5e-7, 1e10, 1.0 / 3.0, 5e-324, std::numeric_limits<double>::max(), -0.0, 123456789.0}) {
        double back = 0.0;
        ASSERT_TRUE(host::parseNumberText(host::formatDouble(value), back)) << host::formatDouble(value);
        // The sign is compared separately because -0.0 == 0.0 holds, and a lost minus sign would
        // pass the next check.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(back, value);
    }
    EXPECT_EQ(host::formatDouble(0.1), "0.1");
    EXPECT_EQ(host::formatDouble(3.0), "3");
    EXPECT_EQ(host::formatFloat(0.1f), "0.1");
    EXPECT_EQ(host::quoteString("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
    double ignored = 0.0;
    // parseNumberText accepts only a text that is a number as a whole, so 5x is refused. The
    // scanner tested below would read the 5 and stop at the x.
    for (const char* text : {"+-5", "++5", "", "+", "5x"}) {
        EXPECT_FALSE(host::parseNumberText(text, ignored)) << text;
    }
}

TEST(ValueText, NumberScannerReadsTheDecimalFormAndStopsAtItsEnd) {
    struct Case {
        const char* text;
        std::size_t length; // of the number read; 0 for none
        double value;
    };
    // An exponent mark without digits does not belong to the number, so 1e and 1E+ are read as 1
    // with length 1. A value out of range such as 1e999 counts as no number at all, while the tiny
    // 5e-324 is still read.
    const Case cases[] = {
        {"12 ", 2, 12.0}, {"-2.5e-3;", 7, -2.5e-3}, {".5", 2, 0.5},    {"5.", 2, 5.0},        {"+1", 2, 1.0},
        {"1e", 1, 1.0},   {"1E+", 1, 1.0},          {"1.5x", 3, 1.5},  {"-", 0, 0.0},         {".", 0, 0.0},
        {"+.e1", 0, 0.0}, {"abc", 0, 0.0},          {"1e999", 0, 0.0}, {"5e-324", 6, 5e-324}, {"-0", 2, -0.0},
    };
    for (const Case& c : cases) {
        const char* first = c.text;
        const char* last = first + std::strlen(first);
        double value = 0.0;
        // The result points just past the number. When it equals first nothing was read, and value
        // is not looked at.
        const char* end = host::scanNumber(first, last, value);
        EXPECT_EQ(static_cast<std::size_t>(end - first), c.length) << c.text;
        if (c.length != 0) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
}

// Short plain decimals are read by a quicker path than from_chars; both must give the same double.
TEST(ValueText, NumberScannerGivesFromCharsValueForEverySpelling) {
    // The fixed seed gives the same spellings in each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    const char* const signs[] = {"", "-", "+"};
    for (int trial = 0; trial < 200000; ++trial) {
        std::string text = signs[random() % 3];
        const int digits = 1 + static_cast<int>(random() % 18);
        // For three digits the remainder is 0 to 4 and the position -1 to 3: no point, a leading
        // point as in .123, a point between digits, or a trailing one. The last case never comes
        // up inside the digit loop and is added after it.
        const int point = static_cast<int>(random() % (digits + 2)) - 1; // -1: no point
        for (int k = 0; k < digits; ++k) {
            if (k == point) {
                text += '.';
            }
            text += static_cast<char>('0' + random() % 10);
        }
        if (point == digits) {
            text += '.';
        }
        if (random() % 8 == 0) {
            // The exponent lies between -20 and 19. With at most 18 digits the values stay far
            // inside the range of a double, so each spelling must be accepted by both readers.
            text += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
        }
        const char* first = text.data();
        const char* last = first + text.size();
        double scanned = 0.0;
        ASSERT_EQ(host::scanNumber(first, last, scanned), last) << text;
        double expected = 0.0;
        // std::from_chars does not accept a leading plus sign, but the scanner does, so the sign
        // is skipped for the reference value.
        const char* unsigned_ = text[0] == '+' ? first + 1 : first;
        ASSERT_EQ(std::from_chars(unsigned_, last, expected).ptr, last) << text;
        ASSERT_EQ(std::memcmp(&scanned, &expected, sizeof(double)), 0) << text; // -0 too
    }
}

TEST_F(SceneFilesTest, ValueTextOfEachKindRoundTripsAndBadInputIsRefused) {
    buildRichScene();
    struct Case {
        MObject node;
        const char* attribute;
        // Only the beginning is compared, as the text of a mesh goes on with all its points. Null
        // marks the boolean case, whose whole text must be yes.
        const char* expectedPrefix;
    };
    const Case cases[] = {
        {joints[0], "translate", "-type \"double3\" 0 -2 0"},
        {joints[0], "visibility", nullptr},
        {joints[1], "otherType", "-type \"string\" \"say \\\"hi\\\"\\\\\\n\\ttab\""},
        {shape, "outMesh", "-type \"mesh\" 40 "},
        {holder, "payload", "-type \"fileTestData\" 3 3 {\"alpha\", \"with space\", \"quote\\\"d\"}"},
        {cluster, "skinningMethod", "2"},
    };
    for (const Case& c : cases) {
        host::Node& node = *host::nodeOf(c.node);
        const host::Attribute* attribute = node.findAttribute(c.attribute);
        ASSERT_NE(attribute, nullptr) << c.attribute;
        host::Value value;
        if (attribute->isCompound()) {
            // A compound has no single value of its own here. Its children are read one by one and
            // gathered into one numeric object, the form that -type "double3" is written from.
            // Each child must hold a double, or std::get throws.
            auto numeric = std::make_shared<host::NumericDataObject>(attribute->numericType);
            for (std::size_t i = 0; i < attribute->children.size(); ++i) {
                const host::Value child = node.readValue(host::PlugPath(attribute->children[i].get()));
                numeric->values[i] = std::get<double>(child);
            }
            value = MObject(numeric);
        } else {
            value = node.readValue(host::PlugPath(attribute));
        }
        std::string text, error;
        ASSERT_TRUE(host::formatSetAttrValue(*attribute, value, text, error)) << c.attribute << ": " << error;
        if (c.expectedPrefix != nullptr) {
            EXPECT_EQ(text.substr(0, std::string(c.expectedPrefix).size()), c.expectedPrefix) << text;
        } else {
            EXPECT_EQ(text, "yes");
        }
        host::Value back;
        ASSERT_TRUE(parseText(*attribute, text, back, error)) << c.attribute << ": " << error;
        std::string again;
        // The value is formatted, parsed and formatted again, and the two texts are compared. This
        // way meshes and plug-in data can be checked without an equality test of their own.
        ASSERT_TRUE(host::formatSetAttrValue(*attribute, back, again, error));
        EXPECT_EQ(again, text) << c.attribute;
    }

    const auto* matrix = host::nodeOf(cluster)->findAttribute("bindPreMatrix");
    const auto* translate = host::nodeOf(joints[0])->findAttribute("translate");
    const auto* outMesh = host::nodeOf(shape)->findAttribute("outMesh");
    const auto* method = host::nodeOf(cluster)->findAttribute("skinningMethod");
    struct Bad {
        const host::Attribute* attribute;
        const char* text;
        const char* reason;
    };
    // Each text breaks one rule: 15 numbers for a matrix of 16, a wrong type name, too few or too
    // many components, a mesh that announces a thousand million vertices, a face that names vertex
    // 7 of 3, and plug-in data whose count of 5 does not match its single item.
    const Bad bad[] = {
        {matrix, "-type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0", "too few"},
        {matrix, "-type \"string\" \"x\"", "expected -type \"matrix\""},
        {translate, "1 2", "too few"},
        {translate, "1 2 3 4", "too many"},
        {method, "\"text\"", "expected a number"},
        {outMesh, "-type \"mesh\" 1000000000 0 0 0", "more than the values given"},
        {outMesh, "-type \"mesh\" 3 0 0 0 1 0 0 1 0 0 1 3 0 1 7 0 0 \"map1\"", "bad mesh"},
        {host::nodeOf(holder)->findAttribute("payload"), "-type \"fileTestData\" 1 5 {\"a\"}", "refused"},
    };
    for (const Bad& b : bad) {
        host::Value value;
        std::string error;
        EXPECT_FALSE(parseText(*b.attribute, b.text, value, error)) << b.text;
        EXPECT_NE(error.find(b.reason), std::string::npos) << b.text << " gave: " << error;
    }
}

// ---- round trips ----

TEST_F(SceneFilesTest, RichSceneRoundTripsInBothForms) {
    buildRichScene();
    const std::string before = SceneDescription::of(app.scene());
    const std::vector<float> deformed = deformedPoints();
    // The tables are copied here, because the originals belong to a scene that is replaced in the
    // loop.
    const host::SkinWeightTable weights = *host::skinWeightsOf(*host::nodeOf(cluster));
    const std::vector<double> blend = *host::blendWeightsOf(*host::nodeOf(cluster));
    const std::string shapeName = host::nodeOf(shape)->name();

    // The second pass saves the scene that the first pass loaded. The .mb file is thus written
    // from a scene that has already been through the .ma form.
    for (const char* name : {"rich.ma", "rich.mb"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(host::saveScene(file(name)));
        ASSERT_TRUE(host::newScene());
        // Shows that the scene is really empty before loading, so that nothing of the old one can
        // make the comparison below succeed.
        ASSERT_TRUE(app.scene().nodes().empty());
        ASSERT_TRUE(host::openScene(file(name)))
            << (app.logEntries().empty() ? "" : app.logEntries().back().text);
        EXPECT_EQ(SceneDescription::of(app.scene()), before);

        // The old handle still reaches the node of the replaced scene, which supplies the name to
        // search for. At the end of the pass shape and cluster are moved to the reopened nodes for
        // the next one.
        host::Node* reopened = app.scene().findNode(host::nodeOf(cluster)->name());
        ASSERT_NE(reopened, nullptr);
        EXPECT_TRUE(*host::skinWeightsOf(*reopened) == weights);
        EXPECT_EQ(*host::blendWeightsOf(*reopened), blend);
        // The deformed mesh, through the function set, as a tool would read it.
        host::Node* shapeNode = app.scene().findNode(shapeName);
        ASSERT_NE(shapeNode, nullptr);
        shape = shapeNode->object();
        EXPECT_EQ(deformedPoints(), deformed);
        cluster = reopened->object();
    }
}

TEST_F(SceneFilesTest, AsciiSavedOpenedAndSavedAgainIsByteIdentical) {
    buildRichScene();
    ASSERT_TRUE(host::saveScene(file("first.ma")));
    ASSERT_TRUE(host::openScene(file("first.ma")));
    ASSERT_TRUE(host::saveScene(file("second.ma")));
    std::string first = readBytes(file("first.ma"));
    std::string second = readBytes(file("second.ma"));
    // Only the name lines differ.
    const auto unnamed = [](std::string text, const std::string& name) {
        // Starts the search from the beginning after each replacement. This ends because the
        // inserted NAME does not contain the file name.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
            text.replace(at, name.size(), "NAME");
        }
        return text;
    };
    EXPECT_EQ(unnamed(first, "first.ma"), unnamed(second, "second.ma"));
    EXPECT_NE(first.find("requires maya \"2019\";"), std::string::npos);
    // Attributes are written with their short names, and the weights are those set for vertex 5.
    // Influence 1 has no line between these two.
    EXPECT_NE(first.find("setAttr \".wl[5].w[0]\" 0.25;"), std::string::npos) << first;
    EXPECT_NE(first.find("setAttr \".wl[5].w[2]\" 0.75;"), std::string::npos);
    EXPECT_NE(first.find("connectAttr \"testAdder1.s\" \"testAdder2.a\";"), std::string::npos);

    ASSERT_TRUE(host::saveScene(file("first.mb")));
    ASSERT_TRUE(host::openScene(file("first.mb")));
    ASSERT_TRUE(host::saveScene(file("second.mb")));
    // The binary files are compared as they are, although they have different names, so the format
    // must not contain the file's own name.
    EXPECT_EQ(readBytes(file("first.mb")), readBytes(file("second.mb")));
}

// ---- plug-in data hooks ----

TEST_F(SceneFilesTest, PluginDataReadersReceiveExactlyWhatTheWritersWrote) {
    buildRichScene();
    ASSERT_TRUE(host::saveScene(file("data.ma")));
    ASSERT_TRUE(host::openScene(file("data.ma")));
    // The scene has one node with this data, so the last recorded input is the one read for it.
    // The reference stays valid because it names the static record itself.
    const ReceivedASCII& ascii = FileTestData::lastASCII;
    ASSERT_EQ(ascii.kinds.size(), 3u) << "version, count and ONE brace list";
    EXPECT_EQ(ascii.kinds[0], MArgList::Kind::Number);
    EXPECT_EQ(ascii.texts[0], "3");
    EXPECT_EQ(ascii.kinds[1], MArgList::Kind::Number);
    EXPECT_EQ(ascii.kinds[2], MArgList::Kind::Array);
    // The escaped quote arrives as a plain character: undoing the escapes is the parser's work,
    // not that of the data type.
    EXPECT_EQ(ascii.elements[2], (std::vector<std::string>{"alpha", "with space", "quote\"d"}));

    ASSERT_TRUE(host::saveScene(file("data.mb")));
    ASSERT_TRUE(host::openScene(file("data.mb")));
    // Built piece by piece because a single literal would be cut at its first zero byte. The total
    // is 1 + 6 + 11 + 8 = 26 bytes, and the reader must be given exactly this length.
    const std::string expected =
        std::string("\x03") + "alpha" + '\0' + "with space" + '\0' + "quote\"d" + '\0';
    EXPECT_EQ(FileTestData::lastBinary, expected);
    EXPECT_EQ(FileTestData::lastBinaryLength, expected.size());

    host::Node* holderNode = app.scene().findNode(host::nodeOf(holder)->name());
    ASSERT_NE(holderNode, nullptr);
    const host::Value value = holderNode->readValue(host::PlugPath(holderNode->findAttribute("payload")));
    // Goes from the value through its handle to the object that holds the data, to see what the
    // node itself ended up with and not only what passed through the reader.
    const auto* data = dynamic_cast<const host::PluginDataObject*>(std::get<MObject>(value).object().get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<const FileTestData&>(*data->data).items,
              (std::vector<std::string>{"alpha", "with space", "quote\"d"}));
}

// ---- damaged files ----

TEST_F(SceneFilesTest, DamagedFilesFailWithWhereAndWhatAndLeaveTheSceneAsItWas) {
    buildRichScene();
    ASSERT_TRUE(host::saveScene(file("good.mb")));
    ASSERT_TRUE(host::saveScene(file("good.ma")));
    const std::string binary = readBytes(file("good.mb"));
    const std::string ascii = readBytes(file("good.ma"));
    const std::string before = SceneDescription::of(app.scene());
    // The address is kept so that the loop can check that a failed open leaves the very same scene
    // object in place, and not an equal copy.
    const host::Scene* sceneBefore = &app.scene();

    // Writes the value with the lowest byte first, so 0xFFFFFF00 becomes 00 FF FF FF. The bytes
    // are taken by value, and the good file stays as it is for the next case.
    const auto patched = [](std::string bytes, std::size_t offset, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) {
            bytes[offset + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
        }
        return bytes;
    };
    // A chunk begins with its four letter tag, followed by its length at offset 4. The contents
    // start at offset 8 with the length of a string. The cases below overwrite these two numbers.
    const std::size_t firstNode = binary.find("NODE");
    // The kind byte of the mesh value: after the plug string ".o" (its u32 length 2, then the text).
    const std::size_t meshValue = binary.find(std::string("\x02\0\0\0.o\x05", 7)) + 6;
    struct Case {
        const char* name;
        std::string contents;
        const char* expected;
    };
    std::vector<Case> cases = {
        {"empty.mb", "", "bad magic"},
        {"magic.mb", "XLMB" + binary.substr(4), "bad magic"},
        {"chunkLength.mb", patched(binary, firstNode + 4, 0xFFFFFF00u), "larger than what is left"},
        {"stringLength.mb", patched(binary, firstNode + 8, 0x7FFFFFFFu), "longer than what is left"},
        {"meshCount.mb", patched(binary, meshValue + 1, 0x40000000u), "vertex count"},
        {"trailing.mb", binary + "junk", "after the END chunk"},
        {"syntax.ma", ascii + "setAttr \".t\" -type \"double3\" 1 2 \"3;\n", "line"},
        {"badValue.ma",
         ascii + "createNode transform -n \"extra\";\n\tsetAttr \".t\" -type \"double3\" 1 2;\n", "too few"},
        {"unknownParent.ma", ascii + "createNode joint -n \"j\" -p \"nowhere\";\n",
         "unknown parent 'nowhere'"},
        {"statement.ma", ascii + "delete \"body\";\n", "unexpected statement 'delete'"},
    };
    // The cuts fall inside the magic, near the start, inside the first node chunk, in the middle
    // and close to the end. Each must be reported with a byte position.
    for (const std::size_t cut : {std::size_t(3), std::size_t(8), std::size_t(13), firstNode + 10,
                                  binary.size() / 2, binary.size() - 9, binary.size() - 1}) {
        cases.push_back({"truncated.mb", binary.substr(0, cut), "byte"});
    }
    const std::size_t lastLine = ascii.rfind("connectAttr");
    // The word connectAttr and the space after it make 12 characters, so the file ends in a
    // statement that has lost its arguments.
    cases.push_back({"truncated.ma", ascii.substr(0, lastLine + 12), "line"});

    // Runs of numbers and meshes are read straight from the text; when one is bad the message is the
    // one the statement parser gives, with the statement's line.
    const auto lineAfter = [&](long added) {
        // The text ends with a line break, so the first line appended has the number of line
        // breaks plus 1, and added counts on from there. The skin prefix adds one line and its
        // setAttr is at lineAfter(1); the mesh prefix adds two and needs lineAfter(2).
        return "line " + std::to_string(std::count(ascii.begin(), ascii.end(), '\n') + added + 1);
    };
    const std::string nextLine = lineAfter(1);
    const std::string skin = ascii + "createNode skinCluster -n \"extraSkin\";\n";
    const std::string mesh =
        ascii +
        "createNode transform -n \"extraMesh\";\ncreateNode mesh -n \"extraShape\" -p \"extraMesh\";\n";
    const std::size_t meshLine = ascii.find("-type \"mesh\"");
    const std::size_t meshLineEnd = ascii.find('\n', meshLine);
    // In the form .wl[0:1].w each row is a count followed by pairs of index and weight. In 1 0 1 2
    // 0 0.5 row 0 has one pair, and row 1 promises two but has one. In 1 0 1 1 0 0.5 7 both rows
    // are complete and the 7 is left over.
    const std::vector<std::pair<std::string, std::string>> fastRead = {
        {skin + "\tsetAttr \".wl[0].w[0:3]\" 0.5 0.5;\n",
         nextLine + ": setAttr .wl[0].w[0:3]: too few values"},
        {skin + "\tsetAttr \".wl[0].w[0:3]\" 0.5 half 0 0;\n", "expected a number, got 'half'"},
        {skin + "\tsetAttr \".wl[0:1].w\" 1 0 1 2 0 0.5;\n",
         nextLine + ": setAttr .wl[0:1].w: vertex 1 has fewer weights than its count 2"},
        {skin + "\tsetAttr \".wl[0:1].w\" 1 0 1 1 0 0.5 7;\n", "1 values after the last weight row"},
        {mesh + "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n\tsetAttr -s 2 \".ed[0:1]\" 0 1 0 1 2 0;\n"
                "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 5;\n",
         "mesh 'extraShape': face edge 5 is not an edge of the mesh"},
        {mesh + "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0;\n", "5 values given for 9"},
        {skin + "\tsetAttr \".wl[0].w[0:1]\" 0.5 0.5 0.5;\n",
         nextLine + ": setAttr .wl[0].w[0:1]: 1 values too many"},
        {skin + "\tsetAttr \".wl[0].w[2:1]\" 0.5 0.5;\n", "bad index"},
        {skin + "\tsetAttr \".wl[0].w[0]\" 1e999;\n", "expected a number, got '1e999'"},
        {skin + "\tsetAttr \".wl[0].w[0]\" -0.5;\n", "bad skin weight -0.5"},
        {skin + "\tsetAttr -s 4000000000 \".wl\";\n", "array size 4000000000 is too large"},
        {skin + "\tsetAttr \".wl[4000000000].w[0]\" 1;\n", "vertex 4000000000 is out of range"},
        {mesh + "\tsetAttr \".o\" -type \"mesh\" 1000 0 0 0 1 3 0 0 0 0 0 \"map1\";\n",
         lineAfter(2) + ": setAttr .o: vertex count 1000 is more than the values given"},
        {mesh + "\tsetAttr \".o\" -type \"mesh\" 3 0 0 0 1 0 0 1 0 0 1 3 0 1 2.5 0 0 \"map1\";\n",
         "expected an integer, got '2.5'"},
        {ascii.substr(0, (meshLine + meshLineEnd) / 2) + "\n" + ascii.substr(meshLineEnd + 1), "line"},
        // A syntax error anywhere comes before what any statement does wrong.
        {ascii + "delete \"x\";\nsetAttr \".t\" \"open;\n",
         nextLine + ": unterminated string"},
    };
    for (const auto& [contents, expected] : fastRead) {
        // cases keeps only a pointer to the expected text, so fastRead must stay alive and
        // unchanged until the loop below has finished. The binding is a reference for the same
        // reason: a copy would leave the pointer dangling.
        cases.push_back({"fastRead.ma", contents, expected.c_str()});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" (") + std::to_string(c.contents.size()) + " bytes)");
        writeBytes(file(c.name), c.contents);
        app.clearLog();
        const MStatus status = host::openScene(file(c.name));
        // On an unexpected success the last 400 bytes are printed, since the text cases are mostly
        // damaged at the end.
        ASSERT_FALSE(status) << c.contents.substr(c.contents.size() > 400 ? c.contents.size() - 400 : 0);
        const std::string message = status.errorString().asChar();
        EXPECT_NE(message.find(file(c.name)), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // Binary files report a byte position and text files a line, chosen here by the ending of
        // the case's file name.
        const bool binaryFile = std::string(c.name).find(".mb") != std::string::npos;
        EXPECT_NE(message.find(binaryFile ? "byte " : "line "), std::string::npos) << message;
        EXPECT_EQ(&app.scene(), sceneBefore);
        // Checked after each case, so a statement that took effect before the error was found is
        // noticed at the file that caused it.
        EXPECT_EQ(SceneDescription::of(app.scene()), before);
    }
}

// ---- the file command ----

TEST_F(SceneFilesTest, FileCommandRefusesToDropUnsavedChanges) {
    host::CommandEngine& engine = host::CommandEngine::instance();
    host::CommandResult result;
    ASSERT_TRUE(engine.execute("file -q -modified", &result));
    EXPECT_EQ(result.text(), "false");
    buildRichScene();
    ASSERT_TRUE(engine.execute("file -q -amf", &result));
    EXPECT_EQ(result.text(), "true");
    EXPECT_FALSE(engine.execute("file -new"));
    // The file does not exist, yet the message is about unsaved changes: that check comes before
    // any attempt to read the file.
    EXPECT_FALSE(engine.execute("file -open \"" + file("none.ma") + "\""));
    EXPECT_NE(app.logEntries().back().text.find("Unsaved changes"), std::string::npos);
    EXPECT_NE(app.scene().findNode("hip"), nullptr);

    // The new name set by the first statement is the one the second saves under. Saving clears the
    // modified state, which is why file -new below works without -f.
    ASSERT_TRUE(engine.execute("file -rename \"" + file("saved.ma") + "\"; file -save"));
    ASSERT_TRUE(engine.execute("file -q -modified", &result));
    EXPECT_EQ(result.text(), "false");
    ASSERT_TRUE(engine.execute("file -new"));
}

TEST_F(SceneFilesTest, FileCommandSavesOpensAndKeepsTheSceneName) {
    host::CommandEngine& engine = host::CommandEngine::instance();
    host::CommandResult result;
    buildRichScene();
    // The scene has no name yet, so there is nowhere to save it. The next line checks that two
    // actions in one command are refused as well.
    EXPECT_FALSE(engine.execute("file -save"));
    EXPECT_FALSE(engine.execute("file -rename \"" + file("x.ma") + "\" -new"));

    ASSERT_TRUE(engine.execute("file -rename \"" + file("cmd.mb") + "\"", &result));
    ASSERT_TRUE(engine.execute("file -save", &result));
    EXPECT_EQ(result.text(), file("cmd.mb"));
    // The ending .mb alone selects the binary form; no -type was given.
    EXPECT_EQ(readBytes(file("cmd.mb")).substr(0, 4), "VLMB");
    ASSERT_TRUE(engine.execute("file -q -sn", &result));
    EXPECT_EQ(result.text(), file("cmd.mb"));

    ASSERT_TRUE(engine.execute("file -f -new"));
    EXPECT_TRUE(app.scene().nodes().empty());
    ASSERT_TRUE(engine.execute("file -q -sn", &result));
    EXPECT_EQ(result.text(), "");
    ASSERT_TRUE(engine.execute("file -f -o \"" + file("cmd.mb") + "\"", &result));
    EXPECT_EQ(result.text(), file("cmd.mb"));
    EXPECT_NE(app.scene().findNode("hip"), nullptr);
    // Opening a file leaves nothing to undo, since older entries would refer to the scene that was
    // replaced.
    EXPECT_EQ(host::UndoQueue::instance().size(), 0u);

    // A failing open keeps the scene and its name, also when the file was half read: the changes the
    // statement made to the scene being loaded are reverted with it.
    EXPECT_FALSE(engine.execute("file -f -o \"" + file("missing.ma") + "\""));
    // host::saveScene writes the file without giving the scene its name. The name is still that of
    // cmd.mb at the end of this block.
    ASSERT_TRUE(host::saveScene(file("damaged.ma")));
    // The bad statement comes after a complete, valid scene, so the load fails only when
    // everything before it has been read.
    writeBytes(file("damaged.ma"), readBytes(file("damaged.ma")) + "delete \"x\";\n");
    const std::string before = SceneDescription::of(app.scene());
    EXPECT_FALSE(engine.execute("file -f -o \"" + file("damaged.ma") + "\""));
    EXPECT_EQ(SceneDescription::of(app.scene()), before);
    EXPECT_NE(app.scene().findNode("hip"), nullptr);
    ASSERT_TRUE(engine.execute("file -q -sn", &result));
    EXPECT_EQ(result.text(), file("cmd.mb"));

    ASSERT_TRUE(engine.execute("file -rename \"" + file("cmd.ma") + "\""));
    // An explicit -type outweighs the ending of the name: cmd.ma keeps its name but starts with
    // the binary magic.
    ASSERT_TRUE(engine.execute("file -save -type \"mayaBinary\""));
    EXPECT_EQ(readBytes(file("cmd.ma")).substr(0, 4), "VLMB");
    ASSERT_TRUE(engine.execute("file -q -type", &result));
    EXPECT_EQ(result.text(), "mayaBinary");
    // A type name the command does not know is refused; it does not fall back to the ending or to
    // the last type used.
    EXPECT_FALSE(engine.execute("file -save -type \"mayaText\""));
}

} // namespace

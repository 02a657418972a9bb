// Scene files as the host application writes them: a rig with cameras, a constraint, a skinned mesh
// with its Orig shape, groupParts and tweak, a shading group with relationship lines and plug-in nodes
// (tests/data/hostRig.ma) opens with warnings for what it lacks, holds the weights, points and
// connections it gives, and saves back the same statements; what velmora edits is all that changes.
// Value types of setAttr are read and written back, and damaged values are refused with their line.
#include <host/application/Application.h>
#include <host/files/SceneFile.h>
#include <host/graph/Node.h>
#include <host/graph/DataObjects.h>
#include <host/graph/Scene.h>
#include <host/geometry/MeshGeometry.h>
#include <host/skinning/SkinClusterNode.h>
#include <host/skinning/SkinWeightTable.h>
#include <host/values/NumberText.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnMesh.h>
#include <maya/MMatrix.h>
#include <maya/MIntArray.h>
#include <maya/MFloatArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The statements of a scene file with their blanks and line breaks made single spaces, comments left
// out, in blocks: a top-level statement with the indented statements under it.
using Block = std::vector<std::string>;

std::vector<Block> blocksOf(const std::string& text) {
    std::vector<Block> blocks;
    std::string statement;
    bool indented = false;
    bool inString = false;
    bool lineStart = true;
    const auto finish = [&] {
        std::string normal;
        bool inQuotes = false;
        for (const char c : statement) {
            const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            inQuotes = c == '"' ? !inQuotes : inQuotes;
            if (blank && !inQuotes) {
                if (!normal.empty() && normal.back() != ' ') {
                    normal += ' ';
                }
            } else {
                normal += c;
            }
        }
        while (!normal.empty() && normal.back() == ' ') {
            normal.pop_back();
        }
        if (!normal.empty()) {
            if (!indented || blocks.empty()) {
                blocks.emplace_back();
            }
            blocks.back().push_back(normal);
        }
        statement.clear();
    };
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (statement.empty() && !inString) {
            if (c == '\n') {
                lineStart = true;
                continue;
            }
            if (c == ' ' || c == '\t') {
                indented = indented || lineStart;
                lineStart = false;
                continue;
            }
            if (c == '/' && k + 1 < text.size() && text[k + 1] == '/') {
                k = text.find('\n', k);
                k = k == std::string::npos ? text.size() : k;
                lineStart = true;
                continue;
            }
            if (lineStart) {
                indented = false;
            }
            lineStart = false;
        }
        if (c == '"' && (k == 0 || text[k - 1] != '\\')) {
            inString = !inString;
        }
        if (c == ';' && !inString) {
            finish();
            indented = false;
            continue;
        }
        statement += c;
    }
    finish();
    return blocks;
}

std::string describe(const std::vector<Block>& blocks) {
    std::string out;
    for (const Block& block : blocks) {
        for (std::size_t k = 0; k < block.size(); ++k) {
            out += (k == 0 ? "" : "    ") + block[k] + "\n";
        }
    }
    return out;
}

// The block of the createNode statement that names `name`.
const Block* nodeBlock(const std::vector<Block>& blocks, const std::string& name) {
    for (const Block& block : blocks) {
        if (block[0].rfind("createNode ", 0) == 0 && block[0].find("-n \"" + name + "\"") != std::string::npos) {
            return &block;
        }
    }
    return nullptr;
}

bool contains(const Block& block, const std::string& statement) {
    return std::find(block.begin(), block.end(), statement) != block.end();
}

class HostSceneFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        directory = fs::temp_directory_path() / ("velmora_host_scene_files_" + std::to_string(::getpid()));
        fs::create_directories(directory);
        rigText = readText(std::string(VELMORA_SOURCE_DIR) + "/tests/data/hostRig.ma");
        ASSERT_FALSE(rigText.empty());
    }

    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }

    std::string file(const std::string& name) const { return (directory / name).string(); }

    // Opens `text` as the file `name`; the warnings it gave.
    std::vector<std::string> open(const std::string& name, const std::string& text, MStatus* status = nullptr) {
        writeText(file(name), text);
        app.clearLog();
        const MStatus opened = host::openScene(file(name));
        if (status != nullptr) {
            *status = opened;
        } else {
            EXPECT_TRUE(opened) << opened.errorString().asChar();
        }
        std::vector<std::string> warnings;
        for (const host::LogEntry& entry : app.logEntries()) {
            if (entry.kind == host::MessageKind::Warning) {
                warnings.push_back(entry.text);
            }
        }
        return warnings;
    }

    std::string save(const std::string& name) {
        const MStatus saved = host::saveScene(file(name));
        EXPECT_TRUE(saved) << saved.errorString().asChar();
        return readText(file(name));
    }

    host::Node& node(const std::string& name) {
        host::Node* found = app.scene().findNode(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    static std::string plugName(host::Node& node, const host::PlugPath& path) {
        return node.plug(path).partialName(true, false, false, false, true, false).asChar();
    }

    bool connected(const std::string& source, const std::string& destination) {
        for (const auto& node : app.scene().nodes()) {
            for (const host::Connection& connection : node->outgoing()) {
                if (plugName(*connection.source, connection.sourcePath) == source &&
                    plugName(*connection.destination, connection.destinationPath) == destination) {
                    return true;
                }
            }
        }
        return false;
    }

    host::Application& app = host::Application::instance();
    fs::path directory;
    std::string rigText;
};

} // namespace

TEST_F(HostSceneFilesTest, HostWrittenRigOpensWithWarningsForWhatItLacks) {
    const std::vector<std::string> warnings = open("hostRig.ma", rigText);
    const auto warned = [&](const std::string& part) {
        return std::any_of(warnings.begin(), warnings.end(),
                           [&](const std::string& warning) { return warning.find(part) != std::string::npos; });
    };
    std::string all;
    for (const std::string& warning : warnings) {
        all += warning + "\n";
    }
    // Plug-ins that cannot be loaded, and node types nothing registered, named with their plug-in.
    EXPECT_TRUE(warned("the required plug-in 'stereoCamera' (10.0) cannot be loaded")) << all;
    EXPECT_TRUE(warned("the required plug-in 'mtoa' (3.1.2) cannot be loaded")) << all;
    EXPECT_TRUE(warned("unknown node type 'stereoRigCamera' (of the plug-in 'stereoCamera')")) << all;
    EXPECT_TRUE(warned("unknown node type 'simpleSelector' (of the plug-in 'mtoa')")) << all;
    EXPECT_TRUE(warned("unknown node type 'orientConstraint':")) << all;
    EXPECT_TRUE(warned("unknown node type 'lightLinker':")) << all;
    EXPECT_TRUE(warned("the file refers to other scene files; they are not loaded")) << all;
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("'lightLinker'") != std::string::npos; }),
              1)
        << "one warning per type";
    EXPECT_FALSE(warned("'groupParts'")) << "the deformer chain's nodes are the host's own";

    // Opaque nodes are not the scene's; known ones are (the deformer chain's too), with their DAG parents
    // (a path resolves).
    EXPECT_EQ(app.scene().findNode("elbow_orientConstraint1"), nullptr);
    EXPECT_NE(app.scene().findNode("tweak1"), nullptr);
    EXPECT_EQ(node("elbow").dagParent(), &node("shoulder"));
    EXPECT_EQ(node("shoulder").dagParent(), &node("rig"));
    EXPECT_EQ(node("perspShape").dagParent(), &node("persp"));

    // Weights in rows, per vertex and single.
    const host::SkinWeightTable& table = *host::skinWeightsOf(node("skinCluster1"));
    ASSERT_EQ(table.numVertices(), 6u);
    const std::vector<std::vector<double>> expected = {{1, 0}, {0.5, 0.5}, {0, 1}, {1, 0}, {0.25, 0.75}, {0, 1}};
    for (unsigned int vertex = 0; vertex < 6; ++vertex) {
        for (unsigned int influence = 0; influence < 2; ++influence) {
            EXPECT_DOUBLE_EQ(table.weight(vertex, influence), expected[vertex][influence])
                << "vertex " << vertex << " influence " << influence;
        }
    }

    // The Orig shape's points over two statements, with its tweak added; faces from edges (one walked
    // backwards) and their UVs.
    MFnMesh orig(node("armShapeOrig").object());
    MPointArray points;
    ASSERT_TRUE(orig.getPoints(points));
    ASSERT_EQ(points.length(), 6u);
    EXPECT_EQ(points[4], MPoint(2, 0.25, -1));
    EXPECT_EQ(points[5], MPoint(4, 0, -1));
    ASSERT_EQ(orig.numPolygons(), 2);
    const auto faceVertices = [&](int face) {
        MIntArray vertices;
        orig.getPolygonVertices(face, vertices);
        std::vector<int> list;
        for (unsigned int k = 0; k < vertices.length(); ++k) {
            list.push_back(vertices[k]);
        }
        return list;
    };
    EXPECT_EQ(faceVertices(0), (std::vector<int>{0, 1, 4, 3}));
    EXPECT_EQ(faceVertices(1), (std::vector<int>{1, 2, 5, 4}));

    // The skinned shape, fed through the tweak, the group parts and the skin cluster, is the linear blend of
    // its points by the file's weights: p' = sum_i w_i * p * gm * pm_i * wm_i * gm^-1 (gm, pm_0 identity;
    // pm_1 moves 2 back along X), with the joints where the file puts them (the shoulder turned by its
    // joint orient).
    const double backAlongX[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-2, 0, 0, 1}};
    const MMatrix skinning[2] = {MDagPath::getAPathTo(node("shoulder").object()).inclusiveMatrix(),
                                 MMatrix(backAlongX) * MDagPath::getAPathTo(node("elbow").object()).inclusiveMatrix()};
    MPointArray deformed;
    ASSERT_TRUE(MFnMesh(node("armShape").object()).getPoints(deformed));
    ASSERT_EQ(deformed.length(), 6u);
    for (unsigned int vertex = 0; vertex < 6; ++vertex) {
        MPoint blended(0, 0, 0);
        for (unsigned int influence = 0; influence < 2; ++influence) {
            const MPoint moved = points[vertex] * skinning[influence];
            blended += MVector(moved) * expected[vertex][influence];
        }
        EXPECT_TRUE(deformed[vertex].isEquivalent(blended, 1e-6))
            << "vertex " << vertex << ": " << deformed[vertex].x << " " << deformed[vertex].y << " "
            << deformed[vertex].z;
    }
    float u = 0.0f;
    float v = 0.0f;
    ASSERT_TRUE(orig.getPolygonUV(1, 2, u, v));
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);

    // Connections between the scene's plugs are made (an unindexed world attribute is element 0);
    // those with an end it lacks are only kept.
    EXPECT_TRUE(connected("shoulder.wm[0]", "skinCluster1.ma[0]"));
    EXPECT_TRUE(connected("elbow.wm[0]", "skinCluster1.ma[1]"));
    EXPECT_TRUE(connected("skinCluster1.og[0]", "armShape.i"));
}

TEST_F(HostSceneFilesTest, OpenedAndSavedGivesBackEveryStatement) {
    open("hostRig.ma", rigText);
    const std::string saved = save("saved.ma");
    EXPECT_EQ(describe(blocksOf(saved)), describe(blocksOf(rigText)));
    // The header comments stay, with the new name; the trailer names the new file.
    EXPECT_EQ(saved.rfind("//Maya ASCII 2019 scene\n//Name: saved.ma\n//Last modified: Tue, Apr 21, 2020", 0), 0u)
        << saved.substr(0, 200);
    EXPECT_NE(saved.find("\n// End of saved.ma\n"), std::string::npos);
    // Byte for byte but the file's name, down to the blanks the host writes before a typed value's ';'
    // and a ';' on a line of its own.
    ASSERT_NE(rigText.find(" ;\n"), std::string::npos);
    ASSERT_NE(rigText.find("\n\t\t;\n"), std::string::npos);
    std::string renamedRig = rigText;
    for (std::size_t at = renamedRig.find("hostRig.ma"); at != std::string::npos; at = renamedRig.find("hostRig.ma", at)) {
        renamedRig.replace(at, 10, "saved.ma");
    }
    EXPECT_EQ(saved, renamedRig);

    // A file with Windows line ends reads the same.
    std::string windows;
    for (const char c : rigText) {
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    open("windows.ma", windows);
    EXPECT_DOUBLE_EQ(host::skinWeightsOf(node("skinCluster1"))->weight(1, 1), 0.5);
    EXPECT_EQ(describe(blocksOf(save("windows.ma"))), describe(blocksOf(rigText)));

    // And again: the saved file is its own fixed point.
    open("saved.ma", saved);
    EXPECT_EQ(save("again.ma"), std::string(saved).replace(saved.find("saved.ma"), 8, "again.ma")
                                      .replace(saved.rfind("saved.ma"), 8, "again.ma"));
}

TEST_F(HostSceneFilesTest, EditsRewriteOnlyWhatVelmoraChanged) {
    open("hostRig.ma", rigText);
    host::Scene& scene = app.scene();
    host::Node& elbow = node("elbow");
    const host::Attribute* translateX = elbow.findAttribute("tx");
    ASSERT_TRUE(scene.setValue(elbow, host::PlugPath(translateX), 3.0, nullptr));
    ASSERT_TRUE(scene.renameNode(node("rig"), "skeleton", nullptr));
    ASSERT_TRUE(scene.renameNode(node("arm"), "limb", nullptr));
    ASSERT_TRUE(scene.deleteNode(node("persp"), nullptr));
    const std::string saved = save("edited.ma");
    const std::vector<Block> before = blocksOf(rigText);
    const std::vector<Block> after = blocksOf(saved);

    // Nodes and statements velmora did not touch are as they were.
    const std::vector<std::string> touched = {"\"elbow\"", "\"rig\"",      "\"persp\"",        "\"perspShape\"",
                                              "\"shoulder\"", "\"rigCtrlShape\"", "\"arm\"", "\"armShape\"",
                                              "\"armShapeOrig\""};
    for (const Block& block : before) {
        // (A connection that names the renamed group in a DAG path names its node again.)
        const bool isTouched = block[0].find("|rig|") != std::string::npos ||
                               std::any_of(touched.begin(), touched.end(), [&](const std::string& name) {
                                   return block[0].find("-n " + name) != std::string::npos;
                               });
        if (!isTouched) {
            EXPECT_NE(std::find(after.begin(), after.end(), block), after.end()) << describe({block});
        }
    }
    // The edited joint keeps its uuid, its dynamic attribute and its parent path, with the new value.
    const Block* edited = nodeBlock(after, "elbow");
    ASSERT_NE(edited, nullptr) << saved;
    EXPECT_EQ((*edited)[0], "createNode joint -n \"elbow\" -p \"shoulder\"");
    EXPECT_TRUE(contains(*edited, "rename -uid \"1A2B3C4D-0000-0000-0000-000000000005\"")) << describe({*edited});
    EXPECT_TRUE(contains(*edited, "addAttr -ci true -sn \"liw\" -ln \"lockInfluenceWeights\" -min 0 -max 1 -at \"bool\""));
    EXPECT_TRUE(contains(*edited, "setAttr \".t\" -type \"double3\" 3 0 0")) << describe({*edited});
    // The renamed parent is named again by its children, the opaque curve shape's too.
    ASSERT_NE(nodeBlock(after, "skeleton"), nullptr);
    EXPECT_EQ((*nodeBlock(after, "shoulder"))[0], "createNode joint -n \"shoulder\" -p \"skeleton\"");
    EXPECT_EQ((*nodeBlock(after, "rigCtrlShape"))[0], "createNode nurbsCurve -n \"rigCtrlShape\" -p \"skeleton\"");
    // The deleted camera is gone with its shape.
    EXPECT_EQ(nodeBlock(after, "persp"), nullptr);
    EXPECT_EQ(nodeBlock(after, "perspShape"), nullptr);

    // The Orig shape under the renamed transform is written again, keeping what the scene does not
    // hold of it.
    const Block* orig = nodeBlock(after, "armShapeOrig");
    ASSERT_NE(orig, nullptr);
    EXPECT_EQ((*orig)[0], "createNode mesh -n \"armShapeOrig\" -p \"limb\"");
    // Its mesh is the file's: the statements stay as read (the soft edge too).
    EXPECT_TRUE(contains(*orig, "setAttr \".vt[4:5]\" 2 0 -1 4 0 -1")) << describe({*orig});
    EXPECT_TRUE(contains(*orig, "setAttr \".pt[4]\" -type \"float3\" 0 0.25 0"));
    EXPECT_TRUE(contains(*orig, "setAttr -s 7 \".ed[0:6]\" 0 1 0 1 2 0 3 4 0 4 5 0 0 3 0 1 4 1 2 5 0"));
    EXPECT_TRUE(contains(*orig, "setAttr \".dcc\" -type \"string\" \"Ambient+Diffuse\""));
    EXPECT_TRUE(std::none_of(orig->begin(), orig->end(),
                             [](const std::string& line) { return line.find("\"mesh\"") != std::string::npos; }));
    MPointArray pointsBefore;
    ASSERT_TRUE(MFnMesh(node("armShapeOrig").object()).getPoints(pointsBefore));

    open("edited.ma", saved);
    EXPECT_EQ(std::get<double>(node("elbow").readValue(host::PlugPath(translateX))), 3.0);
    EXPECT_DOUBLE_EQ(host::skinWeightsOf(node("skinCluster1"))->weight(4, 1), 0.75);
    MFnMesh reread(node("armShapeOrig").object());
    MPointArray pointsAfter;
    ASSERT_TRUE(reread.getPoints(pointsAfter));
    ASSERT_EQ(pointsAfter.length(), pointsBefore.length());
    for (unsigned int k = 0; k < pointsAfter.length(); ++k) {
        EXPECT_EQ(pointsAfter[k], pointsBefore[k]) << k;
    }
    EXPECT_EQ(reread.numPolygons(), 2);
    float u = 0.0f;
    float v = 0.0f;
    ASSERT_TRUE(reread.getPolygonUV(1, 2, u, v));
    EXPECT_EQ(u, 1.0f);
}

TEST_F(HostSceneFilesTest, NamespacesRootNamesAndDagPathsResolve) {
    const std::string text = "//Maya ASCII 2019 scene\n"
                             "requires maya \"2019\";\n"
                             "createNode transform -n \"rig:grp\";\n"
                             "createNode joint -n \"rig:arm\" -p \"|rig:grp\";\n"
                             "createNode joint -n \"rig:hand\" -p \"|rig:grp|rig:arm\";\n"
                             "createNode skinCluster -n \"rig:skin\";\n"
                             "createNode transform -n \"left\";\n"
                             "createNode transform -n \"ctrl\" -p \"left\";\n"
                             "createNode transform -n \"right\";\n"
                             "createNode transform -n \"ctrl\" -p \"right\";\n"
                             "createNode joint -n \"tip\" -p \"|right|ctrl\";\n"
                             "connectAttr \"|rig:grp|rig:arm|rig:hand.wm\" \":rig:skin.ma[3]\";\n"
                             "connectAttr \"right|ctrl.wm\" \"rig:skin.ma[1]\";\n"
                             "connectAttr \"|left|ctrl.wm\" \"rig:skin.ma[0]\";\n"
                             "connectAttr \":time1.o\" \"rig:skin.en\";\n"
                             "// End of ns.ma\n";
    const std::vector<std::string> warnings = open("ns.ma", text);
    EXPECT_EQ(node("rig:hand").dagParent(), &node("rig:arm"));
    EXPECT_EQ(node("rig:arm").dagParent(), &node("rig:grp"));
    EXPECT_TRUE(connected("rig:hand.wm[0]", "rig:skin.ma[3]"));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Two DAG nodes of one name under different parents: the scene names the second apart, paths tell
    // them apart, and the file keeps the name it gave.
    host::Node& leftCtrl = node("ctrl");
    ASSERT_EQ(leftCtrl.dagParent(), &node("left"));
    host::Node& rightCtrl = *node("tip").dagParent();
    EXPECT_EQ(rightCtrl.dagParent(), &node("right"));
    EXPECT_TRUE(connected("ctrl.wm[0]", "rig:skin.ma[0]"));
    EXPECT_TRUE(connected(rightCtrl.name() + ".wm[0]", "rig:skin.ma[1]"));
    EXPECT_EQ(describe(blocksOf(save("ns.ma"))), describe(blocksOf(text)));

    MStatus status;
    open("clash.ma", "createNode transform -n \"a\";\ncreateNode transform -n \"b\" -p \"a\";\n"
                     "createNode joint -n \"b\" -p \"|a\";\n", &status);
    ASSERT_FALSE(status);
    EXPECT_NE(std::string(status.errorString().asChar()).find("line 3: a node named 'b' exists already"), std::string::npos)
        << status.errorString().asChar();
}

// setAttr of every value type a file may give, on an attribute the node's type has and on one it
// lacks: read, and written back as it was; damaged values refused with their line.
TEST_F(HostSceneFilesTest, SetAttrValueTypesAreReadAndWrittenBack) {
    struct Case {
        const char* name;
        std::string statement;
        const char* error; // null when it reads
    };
    const std::vector<Case> cases = {
        {"double2", "setAttr \".dd\" -type \"double2\" 1 2", nullptr},
        {"double3 known", "setAttr \".t\" -type \"double3\" 1 2 3", nullptr},
        {"float2", "setAttr \".ff\" -type \"float2\" 0.5 1", nullptr},
        {"float3 range", "setAttr -s 2 \".ff[0:1]\" -type \"float3\" 0 0 0 1 1 1", nullptr},
        {"matrix", "setAttr \".om\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1", nullptr},
        {"matrix xform",
         "setAttr \".xm\" -type \"matrix\" \"xform\" 1 1 1 0 0 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1"
         " 1 1 1 yes",
         nullptr},
        {"string", "setAttr \".nt\" -type \"string\" \"a \\\"quoted\\\" note\"", nullptr},
        {"stringArray", "setAttr \".sa\" -type \"stringArray\" 2 \"NURBS Curves\" \"Lights\"", nullptr},
        {"componentList", "setAttr \".ic\" -type \"componentList\" 2 \"vtx[0:3]\" \"e[2]\"", nullptr},
        {"polyFaces", "setAttr -s 2 \".pf[0:1]\" -type \"polyFaces\" f 3 0 1 2 mu 0 3 0 1 2 f 4 3 4 -6 -1 h 3 7 8 9 "
                      "mf 3 1 1 1 mh 3 0 0 0 mc 0 3 0 1 2",
         nullptr},
        {"dataPolyComponent", "setAttr \".dpc\" -type \"dataPolyComponent\" Index_Data Edge 2 0 0 1 0", nullptr},
        {"nurbsCurve", "setAttr \".cc\" -type \"nurbsCurve\" 3 1 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 0 0 2 1 0 3 1 0",
         nullptr},
        {"nurbsCurve rational", "setAttr \".cc\" -type \"nurbsCurve\" 1 1 0 yes 2 2 0 1 2 0 0 1 1 1 1", nullptr},
        {"Int32Array", "setAttr \".ia\" -type \"Int32Array\" 3 4 5 6", nullptr},
        {"doubleArray", "setAttr \".da\" -type \"doubleArray\" 2 0.5 0.25", nullptr},
        {"vectorArray", "setAttr \".va\" -type \"vectorArray\" 2 0 0 0 1 1 1", nullptr},
        {"attributeAlias", "setAttr \".aal\" -type \"attributeAlias\" {\"w0\",\"weight[0]\",\"w1\",\"weight[1]\"}",
         nullptr},
        {"nurbsSurface", "setAttr \".cc\" -type \"nurbsSurface\" 1 1 0 0 0 2 0 1 2 0 1 4 0 0 0 1 0 0 0 1 0 1 1 0",
         nullptr},
        {"lattice", "setAttr \".lt\" -type \"lattice\" 2 2 2 8 0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1", nullptr},
        {"plug-in data", "setAttr \".hd\" -type \"HIKCharacterState\" 4 {1, 2} \"x\"", nullptr},
        {"flags", "setAttr -k on -cb off -ca on \".w0\" 1", nullptr},
        {"flags alone", "setAttr -l on \".tx\"", nullptr},
        {"altered value", "setAttr -av \".rx\" 90", nullptr},
        {"booleans", "setAttr \".bl\" yes", nullptr},
        // The host holds some attributes as other kinds of values than this host does: kept as written.
        {"other kind", "setAttr \".v\" -type \"componentList\" 1 \"vtx[*]\"", nullptr},
        {"other kind, bad count", "setAttr \".v\" -type \"componentList\" 2 \"vtx[*]\"", "componentList count 2"},
        {"continued",
         "setAttr -s 3 \".da[0:2]\" -type \"double3\"\n\t\t1 2 3\n\t\t4 5 6\n\t\t7 8 9", nullptr},
        {"double3 too few", "setAttr \".t\" -type \"double3\" 1 2", "too few values"},
        {"double2 too many", "setAttr \".dd\" -type \"double2\" 1 2 3", "1 values too many"},
        {"matrix short", "setAttr \".om\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7", "too few values"},
        {"bad number", "setAttr \".ff\" -type \"float2\" 0.5 1x", "expected a number, got '1x'"},
        {"stringArray count", "setAttr \".sa\" -type \"stringArray\" 3 \"a\" \"b\"", "stringArray count 3"},
        {"Int32Array count", "setAttr \".ia\" -type \"Int32Array\" 4 4 5 6", "Int32Array count 4"},
        {"vectorArray count", "setAttr \".va\" -type \"vectorArray\" 2 0 0 0 1 1", "vectorArray count 2"},
        {"polyFaces count", "setAttr -s 2 \".pf[0:1]\" -type \"polyFaces\" f 3 0 1 2", "1 faces given for 2"},
        {"polyFaces entry", "setAttr \".pf[0]\" -type \"polyFaces\" f 3 0 1 2 q 1", "unknown face entry 'q'"},
        {"nurbsCurve knots", "setAttr \".cc\" -type \"nurbsCurve\" 1 1 0 no 3 20 0 1 2 0 0 0 1 0 0", "knot count 20"},
        {"nurbsCurve points", "setAttr \".cc\" -type \"nurbsCurve\" 1 1 0 no 3 3 0 1 2 3 0 0 0 1 0 0", "control point count 3"},
        {"bad range", "setAttr \".ff[2:1]\" -type \"float2\" 0 0", "bad plug '.ff[2:1]'"},
        {"attributeAlias odd", "setAttr \".aal\" -type \"attributeAlias\" {\"w0\"}", "pairs of names"},
        {"unterminated", "setAttr \".t\" -type \"double3\" 1 2\ncreateNode transform -n \"after\"",
         "expected a number, got 'createNode'"},
        {"unterminated string", "setAttr \".nt\" -type \"string\" \"open\n", "unterminated string"},
    };
    const std::string head = "//Maya ASCII 2019 scene\nrequires maya \"2019\";\n"
                             "createNode transform -n \"holder\";\n";
    const std::string headLines = "line 4: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = head + "\t" + c.statement + ";\ncreateNode transform -n \"next\";\n";
        MStatus status;
        open("types.ma", text, &status);
        if (c.error != nullptr) {
            ASSERT_FALSE(status);
            const std::string message = status.errorString().asChar();
            EXPECT_NE(message.find(headLines), std::string::npos) << message;
            EXPECT_NE(message.find(c.error), std::string::npos) << message;
            continue;
        }
        ASSERT_TRUE(status) << status.errorString().asChar();
        const std::vector<Block> saved = blocksOf(save("types.ma"));
        ASSERT_NE(nodeBlock(saved, "holder"), nullptr);
        EXPECT_EQ(describe({*nodeBlock(saved, "holder")}), describe({blocksOf(text)[1]}));
    }
}

// The mesh parts the host writes (.vt, .pt, .ed, .fc, .uvst) are read straight from the text when they
// are in the host's form, and through the statement parser otherwise: a comment inside a statement
// sends it to the parser. Each case is opened both ways ('~' marks where the comment goes: nothing, or
// "//c" at the end of a line, which moves no line) and must give the same mesh, warnings and saved
// text, or the same error with the same line.
TEST_F(HostSceneFilesTest, MeshPartsReadFromTheTextAsTheStatementParserReadsThem) {
    struct Case {
        const char* name;
        std::string statements; // under createNode mesh -n "boxShape"
        const char* error;      // null when it reads
        bool crlf = false;
        const char* saved = nullptr; // a statement the saved file holds once
        const char* mesh = nullptr;  // part of the mesh read (points, faces, UVs)
    };
    const char* const quadAndTriangle =
        "0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0.5 0, \nfaces 4 3: 0 1 2 3 1 4 2\nUVs 0,0 1,0 1,1 0,1 0.5,0.5: 0 1 2 3 1 4 2";
    // A quad and a triangle: vertices 0-3 and 4, edges 0-1 1-2 2-3 3-0 1-4 4-2, the triangle walking
    // edge 1 backwards.
    const std::string points = "\tsetAttr -s 5 \".vt[0:4]\"~\n\t\t0 0 0 1 0 0 1 1 0~\n\t\t0 1 0 2 0.5 0;\n";
    const std::string edges = "\tsetAttr -s 6 \".ed[0:5]\"~\n\t\t0 1 0 1 2 0 2 3 0~\n\t\t3 0 0 1 4 1 4 2 1;\n";
    const std::string uvs = "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
                            "\tsetAttr -s 5 \".uvst[0].uvsp[0:4]\" -type \"float2\"~\n\t\t0 0 1 0 1 1 0 1 0.5 0.5;\n";
    const std::string faces = "\tsetAttr -s 2 -ch 7 \".fc[0:1]\" -type \"polyFaces\"~\n"
                              "\t\tf 4 0 1 2 3~\n\t\tmu 0 4 0 1 2 3~\n\t\tf 3 4 5 -2 mu 0 3 1 4 2;\n";
    const std::vector<Case> cases = {
        {"points, edges, UVs and faces", points + edges + uvs + faces, nullptr, false, nullptr, quadAndTriangle},
        {"Windows line ends", points + edges + uvs + faces, nullptr, true, nullptr, quadAndTriangle},
        {"ranges split, overwritten and mixed with parsed statements, tweaks, face data and holes",
         "\tsetAttr \".vt[3:4]\"~\n\t\t0 1 0 9 9 9;\n\tsetAttr \".vt[0:2]\" // parsed in both\n\t\t0 0 0 1 0 0 1 1 0;\n"
         "\tsetAttr \".vrts[4]\"~\n\t\t2 0.5 0;\n\tsetAttr -s 2 \".pt[1:2]\" -type \"float3\"~\n\t\t0 0 0.5 0 0 -0.5;\n" + edges +
             "\tsetAttr \".fc[1]\" -type \"polyFaces\"~\n\t\tf 3 4 5 -2 mc 0 3 0 1 2;\n"
             "\tsetAttr \".face[0]\" -type \"polyFaces\"~\n\t\tf 4 0 1 2 3 h 3 0 1 2 mf 4 1 1 1 1 mh 3 0 0 0;\n",
         nullptr, false, nullptr, "0 0 0, 1 0 0.5, 1 1 -0.5, 0 1 0, 2 0.5 0, \nfaces 4 3: 0 1 2 3 1 4 2\nUVs"},
        // A mesh with no points (its shape comes from a construction node) keeps its statements as read.
        {"no points: kept", edges + faces + "\tsetAttr \".pt[0]\"~\n\t\t0 1 0;\n", nullptr, false,
         "\tsetAttr -s 2 -ch 7 \".fc[0:1]\" -type \"polyFaces\"\n\t\tf 4 0 1 2 3\n"},
        // Interface flags keep a statement as read; a mesh part with them is still written once.
        {"a mesh part with interface flags", points + edges + uvs + faces + "\tsetAttr -k on \".pt[4]\" 0 0 1;\n",
         nullptr, false, "\tsetAttr -k on \".pt[4]\" 0 0 1;\n", "2 0.5 1"},
        {"a mesh part with interface flags, no points: kept", edges + faces + "\tsetAttr -k on \".pt[4]\" 0 0 1;\n",
         nullptr, false, "\tsetAttr -k on \".pt[4]\" 0 0 1;\n"},
        {"bad number halfway", "\tsetAttr \".vt[0:2]\"~\n\t\t0 0 0 1 0 0~\n\t\t1 x 0;\n", "expected a number, got 'x'"},
        {"too many numbers", "\tsetAttr \".vt[0]\"~\n\t\t0 0 0 1;\n", "4 values given for 3"},
        {"edge vertex not a whole number", "\tsetAttr \".ed[0]\"~\n\t\t0 1.5 0;\n", "bad edge vertices '0 1.5'"},
        {"range beyond the file", "\tsetAttr \".vt[0:99999999]\"~\n\t\t0 0 0;\n", "index 99999999 is out of range"},
        {"a face far beyond what the file could give", "\tsetAttr \".fc[99999]\" -type \"polyFaces\"~\n\t\tf 3 0 1 2;\n",
         "index 99999 is out of range"},
        {"bad size", "\tsetAttr -s -2 \".vt[0]\"~\n\t\t0 0 0;\n", "-s needs a size"},
        {"faces without their type", "\tsetAttr \".fc[0]\"~\n\t\tf 3 0 1 2;\n", "faces need -type \"polyFaces\""},
        {"fewer faces than the range", "\tsetAttr \".fc[0:2]\" -type \"polyFaces\"~\n\t\tf 3 0 1 2~\n\t\tf 3 0 1 2;\n",
         "2 faces given for 3 face indices"},
        {"hole before a face", "\tsetAttr \".fc[0]\" -type \"polyFaces\"~\n\t\th 3 0 1 2 f 3 0 1 2;\n",
         "'h' before the first face"},
        {"face edge count beyond its edges", "\tsetAttr \".fc[0]\" -type \"polyFaces\"~\n\t\tf 9 0 1 2;\n",
         "face edge count 9"},
        {"face edge that is no edge", points + edges + "\tsetAttr \".fc[0]\" -type \"polyFaces\"~\n\t\tf 3 0 1 7;\n",
         "face edge 7 is not an edge of the mesh"},
        {"UVs too few", "\tsetAttr \".uvst[0].uvsp[0:1]\"~\n\t\t0 0 1;\n", "3 values given for 4"},
    };
    const auto describeMesh = [&]() {
        MFnMesh mesh(node("boxShape").object());
        MPointArray meshPoints;
        MIntArray counts;
        MIntArray connects;
        MFloatArray u;
        MFloatArray v;
        MIntArray uvCounts;
        MIntArray uvIds;
        std::ostringstream out;
        if (!mesh.getPoints(meshPoints) || !mesh.getVertices(counts, connects) || !mesh.getUVs(u, v) ||
            !mesh.getAssignedUVs(uvCounts, uvIds)) {
            return std::string("no mesh");
        }
        for (unsigned int k = 0; k < meshPoints.length(); ++k) {
            out << meshPoints[k].x << " " << meshPoints[k].y << " " << meshPoints[k].z << ", ";
        }
        out << "\nfaces";
        for (unsigned int k = 0; k < counts.length(); ++k) {
            out << " " << counts[k];
        }
        for (unsigned int k = 0; k < connects.length(); ++k) {
            out << (k == 0 ? ": " : " ") << connects[k];
        }
        out << "\nUVs";
        for (unsigned int k = 0; k < u.length(); ++k) {
            out << " " << u[k] << "," << v[k];
        }
        for (unsigned int k = 0; k < uvIds.length(); ++k) {
            out << (k == 0 ? ": " : " ") << uvIds[k];
        }
        return out.str();
    };
    struct Outcome {
        std::string error;
        std::vector<std::string> warnings;
        std::string mesh;
        std::string saved;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = [&](const char* marker) {
            std::string text = "//Maya ASCII 2019 scene\nrequires maya \"2019\";\ncreateNode transform -n \"box\";\n"
                               "createNode mesh -n \"boxShape\" -p \"box\";\n" +
                               c.statements + "createNode transform -n \"after\";\n";
            for (std::size_t at = text.find('~'); at != std::string::npos; at = text.find('~', at)) {
                text.replace(at, 1, marker);
            }
            for (std::size_t at = text.find('\n'); c.crlf && at != std::string::npos; at = text.find('\n', at + 2)) {
                text.insert(at, "\r");
            }
            Outcome result;
            MStatus status;
            result.warnings = open("parts.ma", text, &status);
            if (!status) {
                result.error = status.errorString().asChar();
                return result;
            }
            result.mesh = describeMesh();
            // Under a renamed parent the mesh is written again from the scene, with what it keeps.
            EXPECT_TRUE(app.scene().renameNode(node("box"), "boxed", nullptr));
            result.saved = save("parts.ma");
            if (c.crlf) {
                result.saved.erase(std::remove(result.saved.begin(), result.saved.end(), '\r'), result.saved.end());
            }
            return result;
        };
        const Outcome fast = outcome("");
        const Outcome parsed = outcome("//c");
        if (c.error != nullptr) {
            EXPECT_NE(fast.error.find(c.error), std::string::npos) << fast.error;
        } else {
            EXPECT_EQ(fast.error, "");
        }
        if (c.mesh != nullptr) {
            EXPECT_NE(fast.mesh.find(c.mesh), std::string::npos) << fast.mesh;
        }
        if (c.saved != nullptr) {
            const std::size_t at = fast.saved.find(c.saved);
            EXPECT_NE(at, std::string::npos) << fast.saved;
            EXPECT_EQ(fast.saved.find(c.saved, at + 1), std::string::npos) << fast.saved;
        }
        EXPECT_EQ(fast.error, parsed.error);
        EXPECT_EQ(fast.warnings, parsed.warnings);
        EXPECT_EQ(fast.mesh, parsed.mesh);
        EXPECT_EQ(fast.saved, parsed.saved);
    }
}

// A file names the plug-ins it was saved with; one that cannot be loaded is a warning, and a name that
// is a path is never loaded (a file cannot make the host load a module of its choosing).
TEST_F(HostSceneFilesTest, RequiredPluginsThatCannotBeLoadedAreWarnings) {
    const std::string text = "requires \"noSuchPlugin\" \"1.0\";\n"
                             "requires \"/tmp/module\" \"1.0\";\n"
                             "requires \"../module\" \"1.0\";\n"
                             "createNode transform -n \"a\";\n";
    const std::vector<std::string> warnings = open("plugins.ma", text);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("'noSuchPlugin' (1.0) cannot be loaded"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("'/tmp/module' (1.0) is not a plug-in name; it is not loaded"), std::string::npos);
    EXPECT_NE(warnings[2].find("'../module' (1.0) is not a plug-in name"), std::string::npos);
    for (const host::LogEntry& entry : app.logEntries()) {
        EXPECT_NE(entry.kind, host::MessageKind::Error) << entry.text;
    }
    EXPECT_EQ(describe(blocksOf(save("plugins.ma"))), describe(blocksOf(text)));
}

// A file in meters and radians: translations, pivots and points come into the scene in centimeters,
// rotations and joint orients in degrees; a node velmora changed is written back in the file's units.
TEST_F(HostSceneFilesTest, FileUnitsConvertLengthsAndAnglesBothWays) {
    const std::string text = "//Maya ASCII 2019 scene\n"
                             "currentUnit -l meter -a radian -t film;\n"
                             "createNode transform -n \"grp\";\n"
                             "\tsetAttr \".t\" -type \"double3\" 1 2 0.5 ;\n"
                             "\tsetAttr \".rp\" -type \"double3\" 0 0.25 0 ;\n"
                             "\tsetAttr \".ry\" 3.1415926535897931;\n"
                             "\tsetAttr \".s\" -type \"double3\" 2 2 2 ;\n"
                             // Attributes of length and angle types a rig adds, and a tuple of lengths.
                             "\taddAttr -ci true -sn \"rch\" -ln \"reach\" -at \"doubleLinear\";\n"
                             "\taddAttr -ci true -sn \"tw\" -ln \"twist\" -at \"doubleAngle\";\n"
                             "\taddAttr -ci true -sn \"ao\" -ln \"aimOffset\" -at \"double3\" -nc 3;\n"
                             "\taddAttr -ci true -sn \"aox\" -ln \"aimOffsetX\" -at \"doubleLinear\" -p \"aimOffset\";\n"
                             "\taddAttr -ci true -sn \"aoy\" -ln \"aimOffsetY\" -at \"doubleLinear\" -p \"aimOffset\";\n"
                             "\taddAttr -ci true -sn \"aoz\" -ln \"aimOffsetZ\" -at \"doubleLinear\" -p \"aimOffset\";\n"
                             "\tsetAttr \".rch\" 0.5;\n"
                             "\tsetAttr \".tw\" 1.5707963267948966;\n"
                             "\tsetAttr \".ao\" -type \"double3\" 0 0.25 0 ;\n"
                             "createNode joint -n \"j\" -p \"grp\";\n"
                             "\tsetAttr \".jo\" -type \"double3\" 0 0 -1.5707963267948966 ;\n"
                             "createNode mesh -n \"tri\" -p \"grp\";\n"
                             "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
                             "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
                             "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2;\n";
    open("units.ma", text);
    host::Node& group = node("grp");
    const auto number = [](host::Node& node, const char* attribute) {
        return std::get<double>(node.readValue(host::PlugPath(node.findAttribute(attribute))));
    };
    EXPECT_DOUBLE_EQ(number(group, "tx"), 100.0);
    EXPECT_DOUBLE_EQ(number(group, "tz"), 50.0);
    EXPECT_DOUBLE_EQ(number(group, "ry"), 180.0);
    EXPECT_DOUBLE_EQ(number(group, "sx"), 2.0) << "scale has no unit";
    EXPECT_DOUBLE_EQ(number(node("j"), "joz"), -90.0);
    EXPECT_DOUBLE_EQ(number(group, "reach"), 50.0);
    EXPECT_DOUBLE_EQ(number(group, "twist"), 90.0);
    EXPECT_DOUBLE_EQ(number(group, "aimOffsetY"), 25.0);
    if (group.findAttribute("rpy") != nullptr) {
        EXPECT_DOUBLE_EQ(number(group, "rpy"), 25.0);
    }
    MPointArray points;
    ASSERT_TRUE(MFnMesh(node("tri").object()).getPoints(points));
    ASSERT_EQ(points.length(), 3u);
    EXPECT_EQ(points[1], MPoint(100, 0, 0));

    // Unchanged, the file comes back as it was; changed, a node is written in meters and radians.
    EXPECT_EQ(describe(blocksOf(save("units.ma"))), describe(blocksOf(text)));
    ASSERT_TRUE(app.scene().setValue(group, host::PlugPath(group.findAttribute("tx")), 150.0, nullptr));
    ASSERT_TRUE(app.scene().setValue(group, host::PlugPath(group.findAttribute("ry")), 90.0, nullptr));
    const std::vector<Block> saved = blocksOf(save("units.ma"));
    const Block* edited = nodeBlock(saved, "grp");
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(contains(*edited, "setAttr \".t\" -type \"double3\" 1.5 2 0.5")) << describe({*edited});
    EXPECT_TRUE(contains(*edited, "setAttr \".r\" -type \"double3\" 0 1.5707963267948966 0")) << describe({*edited});
    EXPECT_TRUE(contains(*edited, "setAttr \".rch\" 0.5")) << describe({*edited});
    EXPECT_TRUE(contains(*edited, "setAttr \".ao\" -type \"double3\" 0 0.25 0")) << describe({*edited});
    open("units.ma", readText(file("units.ma")));
    EXPECT_DOUBLE_EQ(number(node("grp"), "tx"), 150.0);
    EXPECT_DOUBLE_EQ(number(node("grp"), "ry"), 90.0);
    EXPECT_DOUBLE_EQ(number(node("grp"), "twist"), 90.0);
}

// ---- dynamic attributes ----

namespace {

// A control with user attributes of the kinds the host writes, one of a kind this host does not model
// (a double array), a joint with the lock flag skin clusters read, and connections to and from them.
const char* const kDynamicAttributes =
    "//Maya ASCII 2019 scene\n"
    "requires maya \"2019\";\n"
    "currentUnit -l centimeter -a degree -t film;\n"
    "createNode transform -n \"ctrl\";\n"
    "\taddAttr -ci true -sn \"bl\" -ln \"blend\" -min 0 -max 10 -at \"double\";\n"
    "\taddAttr -ci true -sn \"md\" -ln \"mode\" -min 0 -max 2 -en \"off:on:auto\" -at \"enum\";\n"
    "\taddAttr -ci true -sn \"nt\" -ln \"note\" -dt \"string\";\n"
    "\taddAttr -ci true -m -sn \"tg\" -ln \"targets\" -at \"message\";\n"
    "\taddAttr -ci true -sn \"off\" -ln \"offset\" -at \"double3\" -nc 3;\n"
    "\taddAttr -ci true -sn \"ofx\" -ln \"offsetX\" -at \"double\" -p \"offset\";\n"
    "\taddAttr -ci true -sn \"ofy\" -ln \"offsetY\" -at \"double\" -p \"offset\";\n"
    "\taddAttr -ci true -sn \"ofz\" -ln \"offsetZ\" -at \"double\" -p \"offset\";\n"
    "\taddAttr -ci true -sn \"cache\" -ln \"cache\" -dt \"doubleArray\";\n"
    "\tsetAttr -k on \".bl\" 2.5;\n"
    "\tsetAttr \".md\" 2;\n"
    "\tsetAttr \".nt\" -type \"string\" \"left arm\";\n"
    "\tsetAttr \".off\" -type \"double3\" 1 2 3 ;\n"
    "\tsetAttr \".cache\" -type \"doubleArray\" 2 0.5 0.25 ;\n"
    "createNode joint -n \"bone\";\n"
    "\taddAttr -ci true -sn \"liw\" -ln \"lockInfluenceWeights\" -min 0 -max 1 -at \"bool\";\n"
    "\tsetAttr \".liw\" yes;\n"
    "createNode skinCluster -n \"skinCluster1\";\n"
    "connectAttr \"ctrl.bl\" \"bone.tx\";\n"
    "connectAttr \"bone.liw\" \"skinCluster1.lw[0]\";\n"
    "connectAttr \"bone.msg\" \"ctrl.tg\" -na;\n";

double numberAt(host::Node& node, const char* attribute, std::vector<unsigned int> indices = {}) {
    const host::Attribute* found = node.findAttribute(attribute);
    EXPECT_NE(found, nullptr) << attribute;
    return found != nullptr ? std::get<double>(node.readValue(host::PlugPath(found, std::move(indices)))) : 0.0;
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST_F(HostSceneFilesTest, AddAttrMakesTheAttributeSoValuesAndConnectionsApply) {
    open("dynamic.ma", kDynamicAttributes);
    host::Node& ctrl = node("ctrl");
    const host::Attribute* blend = ctrl.findAttribute("blend");
    ASSERT_NE(blend, nullptr);
    EXPECT_TRUE(blend->dynamic);
    EXPECT_EQ(blend->maximum, 10.0);
    EXPECT_EQ(numberAt(ctrl, "bl"), 2.5);
    EXPECT_EQ(numberAt(ctrl, "mode"), 2.0);
    ASSERT_NE(ctrl.findAttribute("md"), nullptr);
    EXPECT_EQ(ctrl.findAttribute("md")->enumFields.size(), 3u);
    EXPECT_EQ(std::get<MString>(ctrl.readValue(host::PlugPath(ctrl.findAttribute("nt")))), MString("left arm"));
    EXPECT_EQ(numberAt(ctrl, "offsetY"), 2.0);
    EXPECT_EQ(ctrl.findAttribute("cache"), nullptr) << "a kind this host does not model stays text";
    EXPECT_EQ(ctrl.type().registered().name, "transform");

    // The connections to and from them are made: the control drives the joint, the joint's lock flag
    // reaches the skin cluster, and the joint is listed on the control's message array.
    EXPECT_EQ(numberAt(node("bone"), "tx"), 2.5);
    EXPECT_EQ(numberAt(node("skinCluster1"), "lw", {0}), 1.0);
    EXPECT_TRUE(connected("bone.msg", "ctrl.tg[0]"));
    ASSERT_TRUE(app.scene().setValue(ctrl, host::PlugPath(blend), 4.0, nullptr));
    EXPECT_EQ(numberAt(node("bone"), "tx"), 4.0);

    // Saved, the edited control writes each addAttr once and its values from the scene; the kept
    // attribute and its value come back as read.
    const std::string saved = save("dynamic.ma");
    const std::vector<Block> savedBlocks = blocksOf(saved);
    const Block* edited = nodeBlock(savedBlocks, "ctrl");
    ASSERT_NE(edited, nullptr) << saved;
    EXPECT_EQ(countOf(saved, "addAttr"), 10u) << saved;
    EXPECT_TRUE(contains(*edited, "setAttr \".bl\" 4")) << describe({*edited});
    EXPECT_TRUE(contains(*edited, "setAttr \".cache\" -type \"doubleArray\" 2 0.5 0.25")) << describe({*edited});
    open("dynamic.ma", saved);
    EXPECT_EQ(numberAt(node("ctrl"), "blend"), 4.0);
    EXPECT_EQ(numberAt(node("ctrl"), "offsetZ"), 3.0);
    EXPECT_EQ(numberAt(node("bone"), "tx"), 4.0);
    EXPECT_EQ(numberAt(node("bone"), "liw"), 1.0);
}

TEST_F(HostSceneFilesTest, DynamicAttributesMadeInTheSceneAreSavedAndReadBack) {
    MFnDependencyNode fn;
    const MObject made = fn.create("transform", "holder");
    ASSERT_FALSE(made.isNull());
    MFnNumericAttribute numeric;
    const MObject amount = numeric.create("amount", "amt", MFnNumericData::kDouble, 0.0);
    numeric.setKeyable(true);
    numeric.setMin(-1.0);
    ASSERT_TRUE(fn.addAttribute(amount));
    MFnEnumAttribute enumeration;
    const MObject side = enumeration.create("side", "sd");
    enumeration.addField("left", 0);
    enumeration.addField("right", 5);
    ASSERT_TRUE(fn.addAttribute(side));
    EXPECT_FALSE(fn.addAttribute(numeric.create("translateX", "tx", MFnNumericData::kDouble, 0.0)))
        << "a name the node has";
    ASSERT_TRUE(fn.addAttribute(numeric.createPoint("aim", "am")));
    ASSERT_TRUE(fn.findPlug("amount", true).setDouble(0.75));
    ASSERT_TRUE(fn.findPlug("side", true).setShort(5));
    ASSERT_TRUE(fn.findPlug("aimY", true).setDouble(-2.0));

    const std::string saved = save("made.ma");
    EXPECT_EQ(countOf(saved, "addAttr"), 6u) << saved;
    open("made.ma", saved);
    EXPECT_EQ(numberAt(node("holder"), "amount"), 0.75);
    EXPECT_EQ(numberAt(node("holder"), "side"), 5.0);
    EXPECT_EQ(numberAt(node("holder"), "aimY"), -2.0);
    EXPECT_EQ(node("holder").findAttribute("amount")->minimum, -1.0);
    EXPECT_TRUE(node("holder").findAttribute("amount")->keyable);

    // The binary form keeps them too (a file of version 3, which has them).
    const std::string binary = save("made.mb");
    EXPECT_EQ(binary[4], 3);
    open("made.mb", binary);
    EXPECT_EQ(numberAt(node("holder"), "amount"), 0.75);
    EXPECT_EQ(numberAt(node("holder"), "side"), 5.0);
    EXPECT_EQ(numberAt(node("holder"), "aimY"), -2.0);
    EXPECT_EQ(node("holder").findAttribute("amount")->minimum, -1.0);
    EXPECT_TRUE(node("holder").findAttribute("am")->dynamic);

    // Damaged: an ATTR chunk in a file of an older version, or one whose statements do not make an
    // attribute, fails the open with its offset.
    const std::size_t chunk = binary.find("ATTR");
    ASSERT_NE(chunk, std::string::npos);
    std::string older = binary;
    older[4] = 2;
    std::string notAnAttribute = binary;
    const std::size_t statement = notAnAttribute.find("addAttr", chunk);
    notAnAttribute.replace(statement, 7, "setAttr");
    for (const std::string& damaged : {older, notAnAttribute}) {
        MStatus status;
        open("damaged.mb", damaged, &status);
        ASSERT_FALSE(status);
        EXPECT_NE(std::string(status.errorString().asChar()).find("byte " + std::to_string(chunk)), std::string::npos)
            << status.errorString().asChar();
    }
}

TEST_F(HostSceneFilesTest, DamagedAddAttrIsRefusedWithItsLine) {
    const std::string head = "//Maya ASCII 2019 scene\ncreateNode transform -n \"ctrl\";\n";
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"\taddAttr -ci true -sn \"a\" -ln;\n", "-ln needs a value"},
        {"\taddAttr -ci true -sn \"a\" -ln \"a\" -min high -at \"double\";\n", "-min needs a number"},
        {"\taddAttr -ci true -at \"double\";\n", "needs -ln or -sn"},
        {"\taddAttr -ci true -sn \"tx\" -ln \"translateX\" -at \"double\";\n", "translateX"},
    };
    for (const auto& c : cases) {
        MStatus status;
        open("damaged.ma", head + c.statement, &status);
        EXPECT_FALSE(status) << c.statement;
        const std::string message = status.errorString().asChar();
        EXPECT_NE(message.find("line 3"), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // A compound whose children do not all come is kept as text, with a warning.
    const std::vector<std::string> warnings =
        open("partial.ma", head + "\taddAttr -ci true -sn \"o\" -ln \"o\" -at \"double3\" -nc 3;\n"
                                  "\taddAttr -ci true -sn \"ox\" -ln \"ox\" -at \"double\" -p \"o\";\n");
    EXPECT_EQ(node("ctrl").findAttribute("o"), nullptr);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(countOf(save("partial.ma"), "addAttr"), 2u);
}

// ---- units ----

namespace {

// Two joints bending a strip of two quads, fed through a tweak (its newer control points) and a skin
// cluster whose bind pre-matrices and geometry matrix carry translations: every length in units of
// `centimetersPerUnit`.
std::string skinnedStrip(const char* unit, double centimetersPerUnit) {
    const auto length = [&](double centimeters) { return host::formatDouble(centimeters / centimetersPerUnit); };
    return std::string("//Maya ASCII 2019 scene\n") + "currentUnit -l " + unit + " -a degree -t film;\n" +
           "createNode joint -n \"root\";\n"
           "\tsetAttr \".t\" -type \"double3\" 0 " + length(10) + " 0 ;\n"
           "createNode joint -n \"tip\" -p \"root\";\n"
           "\tsetAttr \".t\" -type \"double3\" " + length(20) + " 0 0 ;\n"
           "\tsetAttr \".r\" -type \"double3\" 0 0 40 ;\n"
           "createNode transform -n \"strip\";\n"
           "createNode mesh -n \"stripShape\" -p \"strip\";\n"
           "createNode mesh -n \"stripShapeOrig\" -p \"strip\";\n"
           "\tsetAttr \".io\" yes;\n"
           "\tsetAttr -s 6 \".vt[0:5]\" 0 0 " + length(5) + " " + length(20) + " 0 " + length(5) + " " +
           length(40) + " 0 " + length(5) + " 0 0 " + length(-5) + " " + length(20) + " 0 " + length(-5) + " " +
           length(40) + " 0 " + length(-5) + ";\n"
           "\tsetAttr -s 7 \".ed[0:6]\" 0 1 0 1 2 0 3 4 0 4 5 0 0 3 0 1 4 1 2 5 0;\n"
           "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 0 5 -3 -5 f 4 1 6 -4 -6;\n"
           "createNode tweak -n \"tweak1\";\n"
           "\tsetAttr -s 2 \".pl[0].cp[4:5]\" -type \"double3\" 0 " + length(3) + " 0 0 0 " + length(1) + ";\n"
           "createNode skinCluster -n \"skinCluster1\";\n"
           "\tsetAttr -s 6 \".wl\";\n"
           "\tsetAttr \".wl[0:5].w\" 1 0 1 2 0 0.5 1 0.5 1 1 1 1 0 1 2 0 0.25 1 0.75 1 1 1;\n"
           "\tsetAttr \".pm[0]\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 " + length(-10) + " 0 1;\n"
           "\tsetAttr \".pm[1]\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 " + length(-20) + " " + length(-10) +
           " 0 1;\n"
           "\tsetAttr \".gm\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 " + length(10) + " " + length(2) + " 1;\n"
           "connectAttr \"stripShapeOrig.w\" \"tweak1.ip[0].ig\";\n"
           "connectAttr \"tweak1.og[0]\" \"skinCluster1.ip[0].ig\";\n"
           "connectAttr \"skinCluster1.og[0]\" \"stripShape.i\";\n"
           "connectAttr \"root.wm\" \"skinCluster1.ma[0]\";\n"
           "connectAttr \"tip.wm\" \"skinCluster1.ma[1]\";\n";
}

} // namespace

TEST_F(HostSceneFilesTest, FileInMetersSkinsAsTheSameRigInCentimeters) {
    const auto deformedPoints = [&](const char* unit, double size) {
        open(std::string("strip_") + unit + ".ma", skinnedStrip(unit, size));
        MPointArray points;
        EXPECT_TRUE(MFnMesh(node("stripShape").object()).getPoints(points));
        return points;
    };
    const MPointArray centimeters = deformedPoints("centimeter", 1.0);
    ASSERT_EQ(centimeters.length(), 6u);
    // Every length takes part: joint translations, points, the tweak's control points (which move
    // vertices 4 and 5 before they are skinned) and the matrices' translation rows.
    for (const auto& unit : {std::pair<const char*, double>{"meter", 100.0}, {"inch", 2.54}}) {
        const MPointArray converted = deformedPoints(unit.first, unit.second);
        ASSERT_EQ(converted.length(), 6u) << unit.first;
        for (unsigned int k = 0; k < 6; ++k) {
            EXPECT_TRUE(converted[k].isEquivalent(centimeters[k], 1e-4))
                << unit.first << " vertex " << k << ": " << converted[k].x << " " << converted[k].y << " "
                << converted[k].z << " against " << centimeters[k].x << " " << centimeters[k].y << " "
                << centimeters[k].z;
        }
    }

    // Edited and saved, the skin cluster's matrices go back into meters.
    open("strip_m.ma", skinnedStrip("meter", 100.0));
    host::Node& skin = node("skinCluster1");
    ASSERT_TRUE(app.scene().setValue(skin, host::PlugPath(skin.findAttribute("mi")), 3.0, nullptr));
    const std::vector<Block> savedBlocks = blocksOf(save("strip_m.ma"));
    const Block* saved = nodeBlock(savedBlocks, "skinCluster1");
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(contains(*saved, "setAttr \".pm[1]\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 -0.2 -0.1 0 1"))
        << describe({*saved});
    EXPECT_TRUE(contains(*saved, "setAttr \".gm\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0.1 0.02 1"))
        << describe({*saved});
}

TEST_F(HostSceneFilesTest, MeshesFedByHistoryVelmoraCannotEvaluateSaySoAtOpen) {
    const std::string text = "//Maya ASCII 2019 scene\n"
                             "createNode transform -n \"box\";\n"
                             "createNode mesh -n \"boxShape\" -p \"box\";\n"
                             "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 1 0;\n"
                             "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
                             "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2;\n"
                             "createNode transform -n \"pipe\";\n"
                             "createNode mesh -n \"pipeShape\" -p \"pipe\";\n"
                             "createNode transform -n \"plain\";\n"
                             "createNode mesh -n \"plainShape\" -p \"plain\";\n"
                             "createNode polyCube -n \"polyCube1\";\n"
                             "createNode polyExtrudeFace -n \"polyExtrudeFace1\";\n"
                             "createNode polyCylinder -n \"polyCylinder1\";\n"
                             "\tsetAttr \".rcp\" 1;\n"
                             "createNode polyPlane -n \"polyPlane1\";\n"
                             "connectAttr \"polyCube1.out\" \"polyExtrudeFace1.ip\";\n"
                             "connectAttr \"polyExtrudeFace1.out\" \"boxShape.i\";\n"
                             "connectAttr \"polyCylinder1.out\" \"pipeShape.i\";\n"
                             "connectAttr \"polyPlane1.out\" \"plainShape.i\";\n";
    const std::vector<std::string> warnings = open("history.ma", text);
    const auto named = [&](const std::string& part) {
        return std::count_if(warnings.begin(), warnings.end(),
                             [&](const std::string& warning) { return warning.find(part) != std::string::npos; });
    };
    EXPECT_EQ(named("mesh boxShape: its input comes from polyExtrudeFace1, which velmora cannot evaluate; the mesh "
                    "keeps its saved shape"),
              1)
        << ::testing::PrintToString(warnings);
    EXPECT_EQ(named("mesh pipeShape: its input comes from polyCylinder1, which velmora cannot evaluate; the mesh "
                    "keeps its saved shape (it has none)"),
              1)
        << ::testing::PrintToString(warnings);
    EXPECT_EQ(named("plainShape"), 0);

    // Reading the meshes afterwards says nothing again.
    app.clearLog();
    EXPECT_EQ(MFnMesh(node("boxShape").object()).numVertices(), 3);
    MFnMesh(node("pipeShape").object()).numVertices();
    EXPECT_EQ(MFnMesh(node("plainShape").object()).numVertices(), 121);
    const auto log = app.logEntries();
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const host::LogEntry& entry) {
        return entry.kind == host::MessageKind::Warning;
    })) << (log.empty() ? std::string() : log.front().text);
}

namespace {

// A mesh with what the scene's mesh does not model: a face with a hole, a second UV set, soft edges, a
// face colour, a tweak.
const char* const kHoledPlate = "//Maya ASCII 2019 scene\n"
                                "requires maya \"2019\";\n"
                                "currentUnit -l centimeter -a degree -t film;\n"
                                "createNode transform -n \"plate\";\n"
                                "createNode mesh -n \"plateShape\" -p \"plate\";\n"
                                "\tsetAttr -k off \".v\";\n"
                                "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
                                "\tsetAttr -s 8 \".uvst[0].uvsp[0:7]\" -type \"float2\" 0 0 1 0 1 1 0 1 0.25 0.25 "
                                "0.75 0.25 0.75 0.75 0.25 0.75;\n"
                                "\tsetAttr \".uvst[1].uvsn\" -type \"string\" \"map2\";\n"
                                "\tsetAttr -s 4 \".uvst[1].uvsp[0:3]\" -type \"float2\" 0 0 1 0 1 1 0 1;\n"
                                "\tsetAttr \".cuvs\" -type \"string\" \"map1\";\n"
                                "\tsetAttr -s 8 \".vt[0:7]\"  -2 0 2 2 0 2 2 0 -2 -2 0 -2 -1 0 1 1 0 1 1 0 -1 -1 0 -1;\n"
                                "\tsetAttr -s 8 \".ed[0:7]\"  0 1 0 1 2 1 2 3 0 3 0 1 4 5 1 5 6 1 6 7 1 7 4 1;\n"
                                "\tsetAttr -s 2 -ch 12 \".fc[0:1]\" -type \"polyFaces\" \n"
                                "\t\tf 4 0 1 2 3\n"
                                "\t\tmu 0 4 0 1 2 3\n"
                                "\t\th 4 4 5 6 7\n"
                                "\t\tmu 0 4 4 5 6 7\n"
                                "\t\tf 4 4 5 6 7\n"
                                "\t\tmu 0 4 4 5 6 7\n"
                                "\t\tmu 1 4 0 1 2 3\n"
                                "\t\tmc 0 4 0 1 2 3;\n"
                                "\tsetAttr \".pt[1]\" -type \"float3\" 0 0.5 0 ;\n"
                                "// End of plate.ma\n";

bool isMeshStatement(const std::string& statement) {
    for (const char* plug : {"\".uvst[", "\".vt[", "\".ed[", "\".fc[", "\".pt["}) {
        if (statement.find(plug) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<const host::MeshGeometry> meshOf(host::Node& node) {
    const host::Value value = node.readValue(host::PlugPath(node.findAttribute("outMesh")));
    return std::get<MObject>(value).object()->meshGeometry();
}

void setMesh(host::Scene& scene, host::Node& node, std::shared_ptr<const host::MeshGeometry> mesh) {
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(scene.setValue(node, host::PlugPath(node.findAttribute("outMesh")),
                               MObject(std::make_shared<host::MeshDataObject>(std::move(mesh))), nullptr));
}

} // namespace

// A mesh node written again (renamed parent, another value, moved points) keeps the file's statements
// for its faces, edges and UV sets while its faces and UVs are the file's; new faces are written from
// the scene with a warning naming what is lost.
TEST_F(HostSceneFilesTest, MeshWrittenAgainKeepsWhatItsMeshDoesNotModel) {
    const std::vector<Block> original = blocksOf(kHoledPlate);
    const Block& originalShape = *nodeBlock(original, "plateShape");
    struct Case {
        const char* name;
        std::function<void()> edit;
        bool pointsAsRead;
        bool facesAsRead;
    };
    const std::vector<Case> cases = {
        {"renamed parent", [this] { app.scene().renameNode(node("plate"), "board", nullptr); },
         true, true},
        {"hidden", [this] {
             host::Node& shape = node("plateShape");
             app.scene().setValue(shape, host::PlugPath(shape.findAttribute("v")), 0.0, nullptr);
         }, true, true},
        {"moved point", [this] {
             host::Node& shape = node("plateShape");
             std::vector<float> points = meshOf(shape)->pointArray();
             points[0] = -3.0f;
             setMesh(app.scene(), shape, meshOf(shape)->withPoints(points, nullptr));
         }, false, true},
        {"new faces", [this] {
             host::MeshArrays arrays;
             arrays.points = {0, 0, 0, 1, 0, 0, 0, 0, 1};
             arrays.polygonCounts = {3};
             arrays.polygonConnects = {0, 1, 2};
             setMesh(app.scene(), node("plateShape"), host::MeshGeometry::create(arrays, nullptr));
         }, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        open("plate.ma", kHoledPlate);
        ASSERT_EQ(meshOf(node("plateShape"))->uvCount(), 8) << "a hole's UVs leave the face's UVs whole";
        test.edit();
        app.clearLog();
        const std::string saved = save("plate_saved.ma");
        const std::vector<Block> savedBlocks = blocksOf(saved);
        const Block* shape = nodeBlock(savedBlocks, "plateShape");
        ASSERT_NE(shape, nullptr) << saved;
        for (const std::string& statement : originalShape) {
            if (!isMeshStatement(statement) || statement.find("\".uvst[0].uvsn\"") != std::string::npos) {
                continue; // the first UV set's name the scene writes too
            }
            const bool points = statement.find("\".vt[") != std::string::npos ||
                                statement.find("\".pt[") != std::string::npos;
            EXPECT_EQ(contains(*shape, statement), points ? test.pointsAsRead : test.facesAsRead)
                << statement << "\n" << describe({*shape});
        }
        bool warned = false;
        for (const host::LogEntry& entry : app.logEntries()) {
            warned = warned || entry.text.find("mesh 'plateShape': its faces or UVs changed, so it is written from "
                                               "the scene, without the file's holes in faces, UV sets after the "
                                               "first, edge smoothing, face colours") != std::string::npos;
        }
        EXPECT_EQ(warned, !test.facesAsRead);
        if (!test.pointsAsRead && test.facesAsRead) {
            // The scene's points, the tweak in them, in place of the file's .vt and .pt.
            EXPECT_TRUE(contains(*shape, "setAttr -s 8 \".vt[0:7]\" -3 0 2 2 0.5 2 2 0 -2 -2 0 -2 -1 0 1 1 0 1 1 0 -1 "
                                         "-1 0 -1"))
                << describe({*shape});
        }
        // What was saved reads back with the scene's mesh.
        const std::vector<float> points = meshOf(node("plateShape"))->pointArray();
        open("plate_saved.ma", saved);
        EXPECT_EQ(meshOf(node("plateShape"))->pointArray(), points);
    }
}

// Kept statements that name the file's nodes (relationship, select -ne, lockNode, connectAttr, an
// instance's parent -add) name them by their new names after a rename (a DAG path as a DAG path, through a renamed parent too); those naming a
// deleted node are left out with a warning, a select -ne block whole.
TEST_F(HostSceneFilesTest, KeptStatementsFollowRenamesAndDeletions) {
    const std::string text = "//Maya ASCII 2019 scene\n"
                             "requires maya \"2019\";\n"
                             "createNode transform -n \"grp\";\n"
                             "createNode transform -n \"ctrl\" -p \"grp\";\n"
                             "createNode transform -n \"spare\";\n"
                             "createNode objectSet -n \"sg\";\n"
                             "select -ne ctrl;\n"
                             "\tsetAttr \".tx\" 1;\n"
                             "\tsetAttr \".notAnAttribute\" 1;\n"
                             "select -ne :time1;\n"
                             "\tsetAttr \".o\" 1;\n"
                             "relationship \"link\" \":lightLinker1\" \"sg.message\" \":defaultLightSet.message\";\n"
                             "relationship \"shadowLink\" \":lightLinker1\" \"|grp|ctrl.message\" \":sg.message\";\n"
                             "lockNode -l 1 \"ctrl\";\n"
                             "connectAttr \"|grp|ctrl.msg\" \":defaultLightSet.dsm\" -na;\n"
                             "parent -s -nc -r -add \"|grp|ctrl\" \"spare\";\n"
                             "// End of names.ma\n";
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::vector<std::string> expected; // the top-level statements after the nodes
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"ctrl renamed", [this] { app.scene().renameNode(node("ctrl"), "handle", nullptr); },
         {"select -ne handle", "select -ne :time1",
          "relationship \"link\" \":lightLinker1\" \"sg.message\" \":defaultLightSet.message\"",
          "relationship \"shadowLink\" \":lightLinker1\" \"|grp|handle.message\" \":sg.message\"",
          "lockNode -l 1 \"handle\"", "connectAttr \"|grp|handle.msg\" \":defaultLightSet.dsm\" -na",
          "parent -s -nc -r -add \"|grp|handle\" \"spare\""},
         nullptr},
        {"grp renamed", [this] { app.scene().renameNode(node("grp"), "root", nullptr); },
         {"select -ne ctrl", "select -ne :time1",
          "relationship \"link\" \":lightLinker1\" \"sg.message\" \":defaultLightSet.message\"",
          "relationship \"shadowLink\" \":lightLinker1\" \"|root|ctrl.message\" \":sg.message\"",
          "lockNode -l 1 \"ctrl\"", "connectAttr \"|root|ctrl.msg\" \":defaultLightSet.dsm\" -na",
          "parent -s -nc -r -add \"|root|ctrl\" \"spare\""},
         nullptr},
        {"sg renamed and ctrl deleted", [this] {
             app.scene().renameNode(node("sg"), "skinSG", nullptr);
             app.scene().deleteNode(node("ctrl"), nullptr);
         },
         {"select -ne :time1", "relationship \"link\" \":lightLinker1\" \"skinSG.message\" \":defaultLightSet.message\""},
         "'select -ne ctrl' names 'ctrl', which was deleted: the statement is left out"},
    };
    // The instance is not made (one parent per node here): a warning says so, once.
    const std::vector<std::string> atOpen = open("names.ma", text);
    EXPECT_EQ(std::count_if(atOpen.begin(), atOpen.end(),
                            [](const std::string& warning) {
                                return warning.find("instances are not made") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(atOpen);
    EXPECT_EQ(node("ctrl").dagParent()->name(), "grp");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        open("names.ma", text);
        test.edit();
        app.clearLog();
        const std::vector<Block> saved = blocksOf(save("names_saved.ma"));
        std::vector<std::string> statements;
        for (const Block& block : saved) {
            if (block[0].rfind("createNode", 0) != 0 && block[0].rfind("requires", 0) != 0) {
                statements.push_back(block[0]);
            }
        }
        EXPECT_EQ(statements, test.expected) << describe(saved);
        bool warned = false;
        for (const host::LogEntry& entry : app.logEntries()) {
            warned = warned || (test.warning != nullptr && entry.text.find(test.warning) != std::string::npos);
        }
        EXPECT_EQ(warned, test.warning != nullptr);
    }
}

// A scene opened from a host-written .ma and saved as .mb keeps the file's statements: the .mb opened
// and saved as .ma gives what saving the .ma directly gives, edits included. A .mb without them is of
// the first version and opens as before; a damaged document is an error with its offset.
TEST_F(HostSceneFilesTest, BinaryFilesKeepTheStatementsOfTheAsciiFile) {
    const auto edit = [this] {
        host::Scene& scene = app.scene();
        host::Node& elbow = node("elbow");
        ASSERT_TRUE(scene.setValue(elbow, host::PlugPath(elbow.findAttribute("tx")), 3.0, nullptr));
        ASSERT_TRUE(scene.renameNode(node("arm"), "limb", nullptr));
        ASSERT_TRUE(scene.renameNode(node("skinCluster1Set"), "limbSet", nullptr));
        ASSERT_TRUE(scene.deleteNode(node("persp"), nullptr));
    };
    const auto withName = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "as read");
        open("hostRig.ma", rigText);
        if (edited) {
            edit();
        }
        const std::string direct = save("direct.ma");
        open("hostRig.ma", rigText);
        if (edited) {
            edit();
        }
        const std::string binary = save("rig.mb");
        open("rig.mb", binary);
        EXPECT_EQ(withName(save("throughBinary.ma"), "throughBinary.ma", "direct.ma"), direct);
    }
    // Attributes the file adds: made again from the binary file, and written once.
    for (const bool edited : {false, true}) {
        open("dynamic.ma", kDynamicAttributes);
        if (edited) {
            ASSERT_TRUE(app.scene().setValue(node("ctrl"), host::PlugPath(node("ctrl").findAttribute("bl")), 4.0, nullptr));
        }
        const std::string direct = save("dynamicDirect.ma");
        open("dynamic.mb", save("dynamic.mb"));
        EXPECT_EQ(numberAt(node("ctrl"), "offsetZ"), 3.0);
        EXPECT_EQ(withName(save("dynamicBack.ma"), "dynamicBack.ma", "dynamicDirect.ma"), direct);
    }
    open("plate.ma", kHoledPlate);
    const std::string plateDirect = save("plateDirect.ma");
    open("plate.ma", kHoledPlate);
    const std::string plateBinary = save("plate.mb");
    EXPECT_EQ(plateBinary[4], 2) << "the document without attributes the file adds: version 2";
    open("plate.mb", plateBinary);
    EXPECT_EQ(withName(save("plateBack.ma"), "plateBack.ma", "plateDirect.ma"), plateDirect);

    // Damaged: any byte of the document chunk set to 0xFF fails the open with an offset (kept text the
    // reading lets through fails the chunk's hash), and never crashes.
    open("hostRig.ma", rigText);
    const std::string binary = save("rig.mb");
    EXPECT_EQ(binary[4], 3) << "a file with the document and attributes the file adds is of version 3";
    const std::size_t chunk = binary.rfind("KDOC");
    ASSERT_NE(chunk, std::string::npos);
    for (std::size_t at = chunk + 8; at < binary.size() - 8; at += 7) {
        std::string damaged = binary;
        if (damaged[at] == static_cast<char>(0xFF)) {
            continue;
        }
        damaged[at] = static_cast<char>(0xFF);
        MStatus status;
        open("damaged.mb", damaged, &status);
        ASSERT_FALSE(status) << "byte " << at;
        EXPECT_NE(std::string(status.errorString().asChar()).find(": byte "), std::string::npos)
            << status.errorString().asChar();
    }

    // Without a document: version 1, as before, and it opens.
    app.reset();
    ASSERT_TRUE(host::saveScene(file("plain.mb")));
    const std::string plain = readText(file("plain.mb"));
    EXPECT_EQ(plain[4], 1);
    EXPECT_EQ(plain.find("KDOC"), std::string::npos);
    open("plain.mb", plain);
}

// A node written again from the scene writes what the scene does not hold of it after its values, as
// the host writes locks: a locked attribute or a locked node would refuse a value set after the lock. A
// kept line that also set a value the scene holds keeps only its flags, so it cannot undo an edit.
TEST_F(HostSceneFilesTest, LocksAndFlagsOfANodeWrittenAgainComeAfterItsValues) {
    const std::string text = "//Maya ASCII 2019 scene\n"
                             "requires maya \"2019\";\n"
                             "createNode transform -n \"ctrl\";\n"
                             "\taddAttr -ci true -sn \"bl\" -ln \"blend\" -at \"double\";\n"
                             "\tsetAttr -k on \".bl\" 0.5;\n"
                             "\tsetAttr -k on \".tx\" 1;\n"
                             "\tsetAttr -l on \".ty\";\n"
                             "\tsetAttr -l on \".unknownAttribute\" 3;\n"
                             "\tlockNode -l 1;\n";
    open("locks.ma", text);
    host::Node& ctrl = node("ctrl");
    ASSERT_TRUE(app.scene().setValue(ctrl, host::PlugPath(ctrl.findAttribute("tx")), 5.0, nullptr));
    ASSERT_TRUE(app.scene().setValue(ctrl, host::PlugPath(ctrl.findAttribute("ty")), 6.0, nullptr));
    ASSERT_TRUE(app.scene().setValue(ctrl, host::PlugPath(ctrl.findAttribute("bl")), 0.75, nullptr));
    const std::vector<Block> saved = blocksOf(save("locks.ma"));
    const Block* written = nodeBlock(saved, "ctrl");
    ASSERT_NE(written, nullptr);
    const Block expected = {"createNode transform -n \"ctrl\"",
                            "addAttr -ci true -sn \"bl\" -ln \"blend\" -at \"double\"",
                            "setAttr \".t\" -type \"double3\" 5 6 0",
                            "setAttr \".bl\" 0.75",
                            "setAttr -k on \".bl\"",
                            "setAttr -k on \".tx\"",
                            "setAttr -l on \".ty\"",
                            "setAttr -l on \".unknownAttribute\" 3",
                            "lockNode -l 1"};
    EXPECT_EQ(*written, expected) << describe(saved);
    open("locks.ma", readText(file("locks.ma")));
    EXPECT_EQ(numberAt(node("ctrl"), "tx"), 5.0);
    EXPECT_EQ(numberAt(node("ctrl"), "ty"), 6.0);
    EXPECT_EQ(numberAt(node("ctrl"), "blend"), 0.75);
}

// A select -ne block that set values on a file's node: written as read while the node is, and without
// the values the scene holds once the node is written again from the scene (they would undo velmora's
// changes on the next open); what the scene does not hold stays, through .mb too.
TEST_F(HostSceneFilesTest, SelectBlocksDoNotUndoChangesToTheirNode) {
    const std::string text = "//Maya ASCII 2019 scene\n"
                             "//Name: select.ma\n"
                             "requires maya \"2019\";\n"
                             "createNode transform -n \"plate\";\n"
                             "createNode transform -n \"other\";\n"
                             "select -ne plate;\n"
                             "\tsetAttr \".tx\" 1;\n"
                             "\tsetAttr \".notAnAttribute\" 2;\n"
                             "\tsetAttr -k on \".tz\" 4;\n"
                             "select -ne other;\n"
                             "\tsetAttr \".ty\" 3;\n"
                             "// End of select.ma\n";
    open("select.ma", text);
    EXPECT_EQ(save("select.ma"), text) << "unchanged: as read";

    const auto number = [this](const char* attribute) {
        host::Node& plate = node("plate");
        return std::get<double>(plate.readValue(host::PlugPath(plate.findAttribute(attribute))));
    };
    for (const bool throughBinary : {false, true}) {
        SCOPED_TRACE(throughBinary ? "through .mb" : ".ma");
        open("select.ma", text);
        host::Node& plate = node("plate");
        ASSERT_TRUE(app.scene().setValue(plate, host::PlugPath(plate.findAttribute("tx")), 5.0, nullptr));
        ASSERT_TRUE(app.scene().setValue(plate, host::PlugPath(plate.findAttribute("tz")), 6.0, nullptr));
        if (throughBinary) {
            open("select.mb", save("select.mb"));
        }
        const std::vector<Block> saved = blocksOf(save("selectEdited.ma"));
        std::vector<Block> selects;
        std::copy_if(saved.begin(), saved.end(), std::back_inserter(selects),
                     [](const Block& block) { return block[0].rfind("select", 0) == 0; });
        // A line with interface flags keeps them, without the value.
        const std::vector<Block> expected = {
            {"select -ne plate", "setAttr \".notAnAttribute\" 2", "setAttr -k on \".tz\""},
            {"select -ne other", "setAttr \".ty\" 3"}};
        EXPECT_EQ(selects, expected) << describe(saved);
        open("selectEdited.ma", readText(file("selectEdited.ma")));
        EXPECT_DOUBLE_EQ(number("tx"), 5.0);
        EXPECT_DOUBLE_EQ(number("tz"), 6.0);
    }
}

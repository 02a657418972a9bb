// Rigged assets through assimp: a small skinned glTF written here imports as joints at their bind pose, a
// mesh and a skin cluster holding the file's weights; exported files read back (through assimp) with the
// scene's current weights; bad files fail with the scene unchanged; and the skinned characters of the
// assimp-testmodels package, when it is installed, import with weight rows summing to 1 and a bind pose
// that reproduces their meshes.
#include <host/application/Application.h>
#include <host/assets/AssetFiles.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[group & 63] : '=';
    }
    return text;
}

template <typename T>
void append(std::string& buffer, const std::vector<T>& values) {
    buffer.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// The strip: 4 rows of 2 vertices up the Y axis (metres), 3 quads as 6 triangles, skinned to the chain
// hip (0,0,0) > spine (0,1,0) > head (0,2,0), under an "Armature" node that also holds the mesh.
constexpr int kStripVertices = 8;
const float kStripY[4] = {0.0f, 0.7f, 1.4f, 2.0f};
const char* const kJointNames[3] = {"hip", "spine", "head"};
// Each row's weights for hip, spine, head.
const double kRowWeights[4][3] = {{1.0, 0.0, 0.0}, {0.3, 0.5, 0.2}, {0.0, 0.6, 0.4}, {0.0, 0.0, 1.0}};

std::string stripGltf() {
    std::vector<float> positions, uvs, weights;
    std::vector<std::uint16_t> joints, indices;
    for (int row = 0; row < 4; ++row) {
        for (int side = 0; side < 2; ++side) {
            positions.insert(positions.end(), {side == 0 ? -0.25f : 0.25f, kStripY[row], 0.0f});
            uvs.insert(uvs.end(), {float(side), kStripY[row] / 2.0f});
            joints.insert(joints.end(), {0, 1, 2, 0});
            weights.insert(weights.end(), {float(kRowWeights[row][0]), float(kRowWeights[row][1]),
                                           float(kRowWeights[row][2]), 0.0f});
        }
    }
    for (std::uint16_t row = 0; row < 3; ++row) {
        const std::uint16_t a = 2 * row, b = a + 1, c = a + 3, d = a + 2;
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    // Inverse bind matrices (column-major): the joints' world translations undone.
    std::vector<float> inverseBinds;
    for (int j = 0; j < 3; ++j) {
        inverseBinds.insert(inverseBinds.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -float(j), 0, 1});
    }
    std::string buffer;
    std::vector<std::size_t> offsets;
    for (const auto* part : {&positions, &uvs, &weights, &inverseBinds}) {
        offsets.push_back(buffer.size());
        append(buffer, *part);
    }
    offsets.push_back(buffer.size());
    append(buffer, joints);
    offsets.push_back(buffer.size());
    append(buffer, indices);
    while (buffer.size() % 4 != 0) buffer.push_back('\0');

    const auto view = [&](int i, std::size_t length) {
        return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offsets[i]) + ",\"byteLength\":" +
               std::to_string(length) + "}";
    };
    std::ostringstream json;
    json << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
         << R"("nodes":[{"name":"Armature","children":[1,4]},)"
         << R"({"name":"hip","children":[2]},{"name":"spine","translation":[0,1,0],"children":[3]},)"
         << R"({"name":"head","translation":[0,1,0]},{"name":"body","mesh":0,"skin":0}],)"
         << R"("skins":[{"joints":[1,2,3],"inverseBindMatrices":4}],)"
         << R"("meshes":[{"name":"body","primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1,"WEIGHTS_0":2,"JOINTS_0":3},"indices":5}]}],)"
         << R"("accessors":[)"
         << R"({"bufferView":0,"componentType":5126,"count":8,"type":"VEC3","min":[-0.25,0,0],"max":[0.25,2,0]},)"
         << R"({"bufferView":1,"componentType":5126,"count":8,"type":"VEC2"},)"
         << R"({"bufferView":2,"componentType":5126,"count":8,"type":"VEC4"},)"
         << R"({"bufferView":4,"componentType":5123,"count":8,"type":"VEC4"},)"
         << R"({"bufferView":3,"componentType":5126,"count":3,"type":"MAT4"},)"
         << R"({"bufferView":5,"componentType":5123,"count":18,"type":"SCALAR"}],)"
         << "\"bufferViews\":[" << view(0, positions.size() * 4) << "," << view(1, uvs.size() * 4) << ","
         << view(2, weights.size() * 4) << "," << view(3, inverseBinds.size() * 4) << ","
         << view(4, joints.size() * 2) << "," << view(5, indices.size() * 2) << "],"
         << "\"buffers\":[{\"byteLength\":" << buffer.size() << ",\"uri\":\"data:application/octet-stream;base64,"
         << base64(buffer) << "\"}]}";
    return json.str();
}

// Weights by joint name for each vertex of an assimp mesh.
std::vector<std::map<std::string, double>> assimpWeights(const aiMesh& mesh) {
    std::vector<std::map<std::string, double>> rows(mesh.mNumVertices);
    for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
        for (unsigned int w = 0; w < mesh.mBones[b]->mNumWeights; ++w) {
            const aiVertexWeight& weight = mesh.mBones[b]->mWeights[w];
            rows[weight.mVertexId][mesh.mBones[b]->mName.C_Str()] += weight.mWeight;
        }
    }
    return rows;
}

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        directory = fs::temp_directory_path() / ("velmora_assets_" + std::to_string(::getpid()));
        fs::create_directories(directory);
    }
    void TearDown() override {
        app.reset();
        app.setConsoleEcho(true);
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }

    std::string file(const std::string& name) const { return (directory / name).string(); }

    std::string write(const std::string& name, const std::string& contents) const {
        std::ofstream(file(name), std::ios::binary) << contents;
        return file(name);
    }

    static std::string nameOf(const MObject& node) { return MFnDependencyNode(node).name().str(); }

    // The skin cluster's weights of a shape, by influence name, one map per vertex.
    static std::vector<std::map<std::string, double>> clusterWeights(const MObject& cluster, const MDagPath& shape) {
        MFnSkinCluster skin(cluster);
        MDagPathArray influences;
        skin.influenceObjects(influences);
        MDoubleArray weights;
        unsigned int columns = 0;
        EXPECT_TRUE(skin.getWeights(shape, MObject::kNullObj, weights, columns));
        std::vector<std::map<std::string, double>> rows(columns == 0 ? 0 : weights.length() / columns);
        for (std::size_t v = 0; v < rows.size(); ++v) {
            for (unsigned int i = 0; i < columns; ++i) {
                if (weights[static_cast<unsigned int>(v * columns + i)] > 0.0) {
                    rows[v][nameOf(influences[i].node())] = weights[static_cast<unsigned int>(v * columns + i)];
                }
            }
        }
        return rows;
    }

    static MDagPath shapeOf(const MObject& transform) {
        return MDagPath::getAPathTo(MFnDagNode(transform).child(0));
    }

    // Every node name of the scene, to see that a failed import changed nothing.
    static std::vector<std::string> sceneNodeNames() {
        std::vector<std::string> names;
        for (const auto& node : host::currentScene().nodes()) {
            names.push_back(node->name());
        }
        return names;
    }

    static void expectRowsSumToOne(const std::vector<std::map<std::string, double>>& rows) {
        for (std::size_t v = 0; v < rows.size(); ++v) {
            double sum = 0.0;
            for (const auto& entry : rows[v]) sum += entry.second;
            EXPECT_NEAR(sum, 1.0, 1e-5) << "vertex " << v;
        }
    }

    // The skin cluster's output at bind equals its input: each joint sits where its bind pre-matrix says.
    static void expectBindPoseReproducesMesh(const MObject& transform, double tolerance) {
        MPointArray deformed;
        ASSERT_TRUE(MFnMesh(shapeOf(transform)).getPoints(deformed));
        MObject original;
        for (unsigned int i = 0; i < MFnDagNode(transform).childCount(); ++i) {
            const MObject child = MFnDagNode(transform).child(i);
            if (MFnDagNode(child).isIntermediateObject()) original = child;
        }
        ASSERT_FALSE(original.isNull());
        MPointArray bind;
        ASSERT_TRUE(MFnMesh(original).getPoints(bind));
        ASSERT_EQ(deformed.length(), bind.length());
        for (unsigned int v = 0; v < bind.length(); ++v) {
            ASSERT_NEAR(deformed[v].distanceTo(bind[v]), 0.0, tolerance) << nameOf(transform) << " vertex " << v;
        }
    }

    host::Application& app = host::Application::instance();
    fs::path directory;
};

TEST_F(AssetsTest, SkinnedGltfImportsJointsMeshAndWeightsAtTheBindPose) {
    host::AssetImportSummary summary;
    ASSERT_TRUE(host::importAsset(write("strip.gltf", stripGltf()), &summary));

    // The armature holds the mesh too, so it is no joint; the chain keeps the file's names and parents.
    ASSERT_EQ(summary.jointNodes.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        const MObject joint = summary.jointNodes[j];
        EXPECT_EQ(nameOf(joint), kJointNames[j]);
        EXPECT_TRUE(joint.hasFn(MFn::kJoint));
        const MObject parent = MFnDagNode(joint).parent(0);
        EXPECT_EQ(j == 0 ? std::string("world") : nameOf(parent), j == 0 ? nameOf(parent) : kJointNames[j - 1]);
        // glTF metres become centimetres.
        const MVector position = MFnTransform(joint).getTranslation(MSpace::kWorld);
        EXPECT_NEAR((position - MVector(0, 100.0 * j, 0)).length(), 0.0, 1e-4) << kJointNames[j];
    }
    EXPECT_EQ(summary.unitScale, 100.0);

    ASSERT_EQ(summary.meshTransforms.size(), 1u);
    ASSERT_EQ(summary.skinClusters.size(), 1u);
    const MDagPath shape = shapeOf(summary.meshTransforms[0]);
    MFnMesh mesh(shape);
    EXPECT_EQ(mesh.numVertices(), kStripVertices);
    EXPECT_EQ(mesh.numPolygons(), 6);
    EXPECT_EQ(summary.vertices, static_cast<unsigned int>(kStripVertices));

    // The cluster's output at bind is the file's mesh (in centimetres), and the weights are the file's.
    MPointArray points;
    ASSERT_TRUE(mesh.getPoints(points));
    const auto rows = clusterWeights(summary.skinClusters[0], shape);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kStripVertices));
    for (int v = 0; v < kStripVertices; ++v) {
        const int row = v / 2;
        const MPoint expected((v % 2 == 0 ? -25.0 : 25.0), 100.0 * kStripY[row], 0.0);
        EXPECT_NEAR(points[v].distanceTo(expected), 0.0, 1e-3) << "vertex " << v;
        for (int j = 0; j < 3; ++j) {
            const auto found = rows[v].find(kJointNames[j]);
            EXPECT_NEAR(found == rows[v].end() ? 0.0 : found->second, kRowWeights[row][j], 1e-6)
                << "vertex " << v << " " << kJointNames[j];
        }
    }
    expectRowsSumToOne(rows);
    expectBindPoseReproducesMesh(summary.meshTransforms[0], 1e-3);

    // The UVs are the mesh's UV set; glTF's V runs down the texture, the host's up.
    float u = 0, v = 0;
    ASSERT_TRUE(mesh.getUV(7, u, v));
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST_F(AssetsTest, ImportThroughTheFileCommandRenamesClashesAndKeepsTheExistingNodes) {
    MDagModifier modifier;
    const MObject existing = modifier.createNode("joint");
    modifier.renameNode(existing, "spine");
    ASSERT_TRUE(modifier.doIt());

    const std::string path = write("strip.gltf", stripGltf());
    ASSERT_TRUE(MGlobal::executeCommand(MString("file -import \"" + path + "\"")));
    EXPECT_EQ(nameOf(existing), "spine");
    MSelectionList list;
    ASSERT_TRUE(list.add("hip"));
    ASSERT_TRUE(list.add("head"));
    MObject head;
    list.getDependNode(1, head);
    // The imported spine got another name, and it is the head's parent.
    const MObject importedSpine = MFnDagNode(head).parent(0);
    EXPECT_FALSE(importedSpine == existing);
    EXPECT_NE(nameOf(importedSpine), "spine");
    EXPECT_EQ(nameOf(importedSpine).rfind("spine", 0), 0u);
}

// Undo takes out every node the import made; redo brings the same nodes back with the file's weights and
// bind pose.
TEST_F(AssetsTest, ImportIsUndoneAndRedone) {
    MDagModifier modifier;
    modifier.renameNode(modifier.createNode("joint"), "spine");
    ASSERT_TRUE(modifier.doIt());
    const std::vector<std::string> before = sceneNodeNames();

    const std::string path = write("strip.gltf", stripGltf());
    ASSERT_TRUE(MGlobal::executeCommand(MString("file -import \"" + path + "\""), false, true));
    const std::vector<std::string> imported = sceneNodeNames();
    ASSERT_GT(imported.size(), before.size());
    MSelectionList list;
    ASSERT_TRUE(list.add("body"));
    MObject transform;
    ASSERT_TRUE(list.getDependNode(0, transform));
    const MDagPath shape = shapeOf(transform);
    MObject cluster;
    for (const auto& node : host::currentScene().nodes()) {
        if (node->object().hasFn(MFn::kSkinClusterFilter)) {
            cluster = node->object();
        }
    }
    ASSERT_FALSE(cluster.isNull());
    const auto weights = clusterWeights(cluster, shape);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(MGlobal::executeCommand("undo"));
        EXPECT_EQ(sceneNodeNames(), before) << "round " << round;
        ASSERT_TRUE(MGlobal::executeCommand("redo"));
        EXPECT_EQ(sceneNodeNames(), imported) << "round " << round;
        EXPECT_EQ(clusterWeights(cluster, shapeOf(transform)), weights) << "round " << round;
    }
    expectBindPoseReproducesMesh(transform, 1e-3);
}

TEST_F(AssetsTest, BadFilesFailWithAReasonAndLeaveTheSceneUnchanged) {
    const std::string valid = stripGltf();
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", file("nowhere.gltf")},
        {"truncated", write("truncated.gltf", valid.substr(0, valid.size() / 2))},
        {"not a model", write("notes.txt", "These are not the droids you are looking for.\n")},
        {"empty", write("empty.glb", "")},
        {"a folder", directory.string()},
    };
    ASSERT_TRUE(host::importAsset(write("strip.gltf", valid)));
    const std::vector<std::string> before = sceneNodeNames();
    for (const auto& bad : cases) {
        const MStatus status = host::importAsset(bad.path);
        EXPECT_FALSE(status) << bad.name;
        EXPECT_NE(status.errorString().str().find(bad.path), std::string::npos)
            << bad.name << ": " << status.errorString().asChar();
        EXPECT_EQ(sceneNodeNames(), before) << bad.name;
    }
    EXPECT_FALSE(MGlobal::executeCommand("file -import"));
}

// Export writes the current weights, not the imported ones: one vertex is repainted before writing.
TEST_F(AssetsTest, ExportedFilesReadBackWithTheCurrentWeightsJointsAndPoints) {
    host::AssetImportSummary summary;
    ASSERT_TRUE(host::importAsset(write("strip.gltf", stripGltf()), &summary));
    const MDagPath shape = shapeOf(summary.meshTransforms[0]);
    MFnSkinCluster skin(summary.skinClusters[0]);
    MIntArray all;
    for (int i = 0; i < 3; ++i) all.append(i);
    MDoubleArray repainted;
    for (double w : {0.1, 0.2, 0.7}) repainted.append(w);
    MSelectionList vertex;
    ASSERT_TRUE(vertex.add((shape.fullPathName().str() + ".vtx[2]").c_str()));
    MDagPath path;
    MObject component;
    ASSERT_TRUE(vertex.getDagPath(0, path, component));
    ASSERT_TRUE(skin.setWeights(shape, component, all, repainted, false));
    const auto expected = clusterWeights(summary.skinClusters[0], shape);
    MPointArray points;
    MFnMesh(shape).getPoints(points);

    const struct {
        const char* type;
        const char* name;
        double centimetresPerUnit;
    } cases[] = {{"glTF", "out.gltf", 100.0}, {"glb", "out.glb", 100.0}, {"FBX", "out.fbx", 1.0}};
    for (const auto& format : cases) {
        SCOPED_TRACE(format.type);
        const std::string out = file(format.name);
        ASSERT_TRUE(MGlobal::executeCommand(
            MString(std::string("file -export -type \"") + format.type + "\" \"" + out + "\"")));
        Assimp::Importer importer;
        // The FBX reader makes a vertex of every face corner: identical ones are joined again.
        const aiScene* scene =
            importer.ReadFile(out, aiProcess_ValidateDataStructure | aiProcess_JoinIdenticalVertices);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_GE(scene->mNumMeshes, 1u);
        const aiMesh& written = *scene->mMeshes[0];
        ASSERT_EQ(written.mNumVertices, static_cast<unsigned int>(kStripVertices));
        for (const char* joint : kJointNames) {
            EXPECT_NE(scene->mRootNode->FindNode(joint), nullptr) << joint;
        }
        const auto rows = assimpWeights(written);
        // Vertices are matched by position: a writer may reorder them.
        for (unsigned int w = 0; w < written.mNumVertices; ++w) {
            const MPoint position(written.mVertices[w].x * format.centimetresPerUnit,
                                  written.mVertices[w].y * format.centimetresPerUnit,
                                  written.mVertices[w].z * format.centimetresPerUnit);
            int match = -1;
            for (unsigned int v = 0; v < points.length(); ++v) {
                if (points[v].distanceTo(position) < 1e-3) match = static_cast<int>(v);
            }
            ASSERT_GE(match, 0) << "written vertex " << w << " lies on no vertex of the mesh";
            ASSERT_EQ(rows[w].size(), expected[match].size()) << "vertex " << match;
            for (const auto& [joint, weight] : expected[match]) {
                const auto found = rows[w].find(joint);
                ASSERT_NE(found, rows[w].end()) << "vertex " << match << " " << joint;
                EXPECT_NEAR(found->second, weight, 1e-5) << "vertex " << match << " " << joint;
            }
        }
    }

    EXPECT_FALSE(MGlobal::executeCommand(MString("file -export -type \"obj\" \"" + file("x.obj") + "\"")));
    EXPECT_FALSE(MGlobal::executeCommand(MString("select -clear; file -exportSelected -type \"glTF\" \"" +
                                                 file("none.gltf") + "\"")));
}

TEST_F(AssetsTest, ExportSelectedWritesOnlyTheSelectedSkinnedMeshes) {
    const std::string strip = write("strip.gltf", stripGltf());
    host::AssetImportSummary first, second;
    ASSERT_TRUE(host::importAsset(strip, &first));
    ASSERT_TRUE(host::importAsset(strip, &second));
    const std::string secondName = nameOf(second.meshTransforms[0]);
    ASSERT_NE(secondName, nameOf(first.meshTransforms[0]));

    const std::string out = file("selected.glb");
    ASSERT_TRUE(MGlobal::executeCommand(
        MString("select -r " + secondName + "; file -exportSelected -type \"glb\" \"" + out + "\"")));
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(out, aiProcess_ValidateDataStructure);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    // The mesh's node keeps the transform's name; its joints are the second import's.
    EXPECT_NE(scene->mRootNode->FindNode(secondName.c_str()), nullptr);
    for (const MObject& joint : second.jointNodes) {
        EXPECT_NE(scene->mRootNode->FindNode(nameOf(joint).c_str()), nullptr) << nameOf(joint);
    }
    for (const MObject& joint : first.jointNodes) {
        EXPECT_EQ(scene->mRootNode->FindNode(nameOf(joint).c_str()), nullptr) << nameOf(joint);
    }
}

// The skinned characters of the assimp-testmodels package.
TEST_F(AssetsTest, TestModelCharactersImportWithNormalisedWeightsAndTheirBindPose) {
    const fs::path models = "/usr/share/assimp/models";
    if (!fs::exists(models)) {
        GTEST_SKIP() << "assimp-testmodels is not installed (" << models << ")";
    }
    const struct {
        const char* file;
        unsigned int joints;
        unsigned int skinnedMeshes;
        unsigned int vertices;
        const char* dropped;  // the warning's list
    } cases[] = {
        {"X/Testwuson.X", 38, 1, 2093, "3 animations, 1 material"},
        {"X/BCN_Epileptic.X", 54, 3, 2633, "1 animation, 1 material"},
        // Two bones name frames the file lacks: they become root joints.
        {"X/anim_test.x", 4, 1, 422, "1 animation, 1 material"},
        {"glTF2/simple_skin/simple_skin.gltf", 2, 1, 10, "1 animation"},
        // Weight rows summing to 0.97 in the file.
        {"FBX/huesitos.fbx", 10, 1, 62, "1 animation, 1 material, 1 camera, 1 light"},
        {"FBX/animation_with_skeleton.fbx", 15, 1, 1058, "1 animation, 1 material, 1 camera, 1 light"},
        {"SMD/WusonSMD.smd", 1, 1, 2068, "1 animation, 1 material"},
        {"Collada/box_nested_animation.dae", 1, 1, 8, "1 animation, 1 material"},
        {"B3D/WusonBlitz.b3d", 0, 0, 2068, "1 material"},
        {"MS3D/Wuson.ms3d", 0, 0, 2068, ""},
    };
    for (const auto& model : cases) {
        SCOPED_TRACE(model.file);
        app.reset();
        host::AssetImportSummary summary;
        ASSERT_TRUE(host::importAsset((models / model.file).string(), &summary));
        EXPECT_EQ(summary.joints, model.joints);
        EXPECT_EQ(summary.skinnedMeshes, model.skinnedMeshes);
        EXPECT_EQ(summary.vertices, model.vertices);
        std::string dropped;
        for (const std::string& item : summary.dropped) dropped += (dropped.empty() ? "" : ", ") + item;
        EXPECT_EQ(dropped, model.dropped);
        for (std::size_t m = 0; m < summary.skinClusters.size(); ++m) {
            MFnSkinCluster skin(summary.skinClusters[m]);
            MObjectArray outputs;
            skin.getOutputGeometry(outputs);
            ASSERT_EQ(outputs.length(), 1u);
            const MDagPath shape = MDagPath::getAPathTo(outputs[0]);
            expectRowsSumToOne(clusterWeights(summary.skinClusters[m], shape));
            expectBindPoseReproducesMesh(MFnDagNode(outputs[0]).parent(0), 1e-2);
        }
    }
}

// A character with rotated joints out and back in: the re-imported rig has the same joints, and each of its
// vertices lies on a vertex of the original with the same weights by joint name and the other way round
// (the counts may differ by a few: split copies of a point that lie a hair apart are welded or not by a
// tolerance, and the trip through metres moves points by a float's last digit); its bind pose puts every
// vertex where the file has it. assimp's glTF writer joins vertices of the same position and UV whatever
// their weights, adding their weights up: the character has a few such pairs (copies of a point 1e-8 apart
// with other weights), and only their vertices may come back with other weights from glb.
TEST_F(AssetsTest, TestCharacterExportedAndImportedAgainKeepsWeightsAndBindPose) {
    const fs::path character = "/usr/share/assimp/models/X/Testwuson.X";
    if (!fs::exists(character)) {
        GTEST_SKIP() << "assimp-testmodels is not installed (" << character << ")";
    }
    struct Rig {
        std::vector<std::map<std::string, double>> weights;
        MPointArray points;
    };
    const auto rigOf = [](const host::AssetImportSummary& summary) {
        Rig rig;
        const MDagPath shape = shapeOf(summary.meshTransforms[0]);
        rig.weights = clusterWeights(summary.skinClusters[0], shape);
        MFnMesh(shape).getPoints(rig.points);
        return rig;
    };
    // The vertices of `from` that no vertex of `to` matches in position and weights.
    const auto unmatched = [](const Rig& from, const Rig& to) {
        unsigned int count = 0;
        for (unsigned int v = 0; v < from.points.length(); ++v) {
            bool matched = false;
            for (unsigned int w = 0; w < to.points.length() && !matched; ++w) {
                if (to.points[w].distanceTo(from.points[v]) > 1e-2 || to.weights[w].size() != from.weights[v].size()) {
                    continue;
                }
                matched = std::all_of(to.weights[w].begin(), to.weights[w].end(), [&](const auto& entry) {
                    const auto found = from.weights[v].find(entry.first);
                    return found != from.weights[v].end() && std::abs(found->second - entry.second) < 1e-4;
                });
            }
            count += matched ? 0 : 1;
        }
        return count;
    };
    // Vertices with another one within 1e-6 (a float's last digits) that has other weights.
    const auto coincidentWithOtherWeights = [](const Rig& rig) {
        unsigned int count = 0;
        for (unsigned int v = 0; v < rig.points.length(); ++v) {
            for (unsigned int w = 0; w < rig.points.length(); ++w) {
                if (w != v && rig.points[w].distanceTo(rig.points[v]) < 1e-6 && rig.weights[w] != rig.weights[v]) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    };
    for (const char* type : {"glb", "FBX"}) {
        SCOPED_TRACE(type);
        const bool joinsVertices = std::string(type) == "glb";
        app.reset();
        host::AssetImportSummary original;
        ASSERT_TRUE(host::importAsset(character.string(), &original));
        ASSERT_EQ(original.skinClusters.size(), 1u);
        const Rig before = rigOf(original);

        const std::string out = file(std::string("character.") + (type[0] == 'g' ? "glb" : "fbx"));
        ASSERT_TRUE(host::exportAssets(out, type));
        app.reset();
        host::AssetImportSummary again;
        ASSERT_TRUE(host::importAsset(out, &again));
        EXPECT_EQ(again.joints, original.joints);
        ASSERT_EQ(again.skinClusters.size(), 1u);
        const Rig after = rigOf(again);
        expectBindPoseReproducesMesh(again.meshTransforms[0], 1e-2);
        EXPECT_NEAR(double(after.points.length()), double(before.points.length()), 10.0);
        const unsigned int joined = joinsVertices ? coincidentWithOtherWeights(before) : 0;
        EXPECT_LE(unmatched(after, before), joined);
        EXPECT_LE(unmatched(before, after), joined);
    }
}

} // namespace

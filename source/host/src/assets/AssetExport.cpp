// file -export of skinned meshes through assimp: each skin cluster's input mesh (its bind pose) with the
// cluster's current weights, and the joints that influence it with their joint ancestors, placed where
// the clusters' bind pre-matrices put them. See host/assets/AssetFiles.h.
#include <host/assets/AssetFiles.h>

#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>

namespace host {

namespace {

struct ExportType {
    const char* name;       // as given to file -type
    const char* assimpId;   // assimp's exporter
    double unitScale;       // file units per centimetre
};

// glTF is in metres; assimp's FBX writer states centimetres. FBX is written in its ASCII form: the binary
// files of the assimp this builds with are refused by its own reader ("block offset is out of range"),
// and a file we cannot read back is no file to hand over. assimp's glTF writers always join vertices of
// the same position and UV, adding up their weights: two vertices a hair apart with other weights leave
// as one.
const ExportType kExportTypes[] = {
    {"glTF", "gltf2", 0.01},
    {"glb", "glb2", 0.01},
    {"FBX", "fbxa", 1.0},
};

const ExportType* exportTypeNamed(const std::string& name) {
    for (const ExportType& type : kExportTypes) {
        if (name == type.name) {
            return &type;
        }
    }
    return nullptr;
}

MStatus failWith(const std::string& message) {
    MGlobal::displayError(MString(message));
    return MStatus(MStatus::kFailure, MString(message));
}

std::string nameOf(const MObject& node) {
    return MFnDependencyNode(node).name().str();
}

aiMatrix4x4 columnMatrix(const MMatrix& matrix, double unitScale) {
    aiMatrix4x4 result;
    for (unsigned int row = 0; row < 4; ++row) {
        for (unsigned int column = 0; column < 4; ++column) {
            result[column][row] = static_cast<ai_real>(row == 3 && column < 3 ? matrix(row, column) * unitScale
                                                                                : matrix(row, column));
        }
    }
    return result;
}

// One skinned mesh as it is written: its bind-pose geometry, influences and weights.
struct SkinnedMesh {
    std::string name;
    std::shared_ptr<const MeshGeometry> geometry;
    std::vector<MObject> influences;
    std::vector<MMatrix> bindPreMatrices;
    std::vector<double> weights;  // vertex-major, one column per influence
    // The mesh's world matrix at bind (the cluster's geomMatrix, where the cluster has one): points are
    // written in world space, where the bind pre-matrices take them.
    MMatrix geomMatrix;
};

bool selectedOrAll(const std::vector<MObject>& only, const MObject& shape) {
    if (only.empty()) {
        return true;
    }
    const MObject transform = MFnDagNode(shape).parent(0);
    return std::any_of(only.begin(), only.end(),
                       [&](const MObject& node) { return node == shape || node == transform; });
}

MStatus collectSkinnedMeshes(const std::vector<MObject>& only, std::vector<SkinnedMesh>& meshes) {
    std::vector<MObject> clusters;
    for (const auto& node : currentScene().nodes()) {
        if (node->apiType() == MFn::kSkinClusterFilter) {
            clusters.push_back(node->object());
        }
    }
    for (const MObject& cluster : clusters) {
        MFnSkinCluster skin(cluster);
        MObjectArray outputs;
        skin.getOutputGeometry(outputs);
        MDagPathArray influencePaths;
        skin.influenceObjects(influencePaths);
        const MFnDependencyNode clusterNode(cluster);
        const MPlug bindPrePlug = clusterNode.findPlug("bindPreMatrix", true);
        MMatrix geomMatrix;
        if (clusterNode.hasAttribute("geomMatrix")) {
            const MObject data = clusterNode.findPlug("geomMatrix", true).asMObject();
            if (!data.isNull()) {
                geomMatrix = MFnMatrixData(data).matrix();
            }
        }
        for (unsigned int k = 0; k < outputs.length(); ++k) {
            const MObject shape = outputs[k];
            if (!shape.hasFn(MFn::kMesh) || !selectedOrAll(only, shape)) {
                continue;
            }
            SkinnedMesh mesh;
            mesh.name = nameOf(MFnDagNode(shape).parent(0));
            mesh.geomMatrix = geomMatrix;
            const unsigned int index = skin.indexForOutputShape(shape);
            MObject input = skin.inputShapeAtIndex(index);
            const auto inputNode = nodeOf(input.isNull() ? shape : input);
            mesh.geometry = inputNode != nullptr ? inputNode->meshGeometry() : nullptr;
            if (mesh.geometry == nullptr) {
                return MStatus(MStatus::kFailure, MString("no mesh goes into skin cluster " + nameOf(cluster)));
            }
            MDoubleArray weights;
            unsigned int influenceCount = 0;
            MStatus status =
                skin.getWeights(MDagPath::getAPathTo(shape), MObject::kNullObj, weights, influenceCount);
            if (!status) {
                return status;
            }
            for (unsigned int i = 0; i < weights.length(); ++i) {
                mesh.weights.push_back(weights[i]);
            }
            for (unsigned int i = 0; i < influencePaths.length(); ++i) {
                mesh.influences.push_back(influencePaths[i].node());
                const unsigned int logical = skin.indexForInfluenceObject(influencePaths[i]);
                const MObject data = bindPrePlug.elementByLogicalIndex(logical).asMObject();
                mesh.bindPreMatrices.push_back(data.isNull() ? influencePaths[i].inclusiveMatrixInverse()
                                                             : MFnMatrixData(data).matrix());
            }
            meshes.push_back(std::move(mesh));
        }
    }
    return MStatus::kSuccess;
}

// The aiScene handed to assimp's exporter. assimp owns and frees everything hanging off an aiScene
// (nodes, meshes, materials, bones, and their arrays), with delete and delete[]: the parts are allocated
// with new as its ownership demands, and the scene itself sits in a unique_ptr.
class ExportSceneBuilder {
public:
    explicit ExportSceneBuilder(double unitScale) : unitScale_(unitScale) {}

    std::unique_ptr<aiScene> build(const std::vector<SkinnedMesh>& meshes) {
        auto scene = std::make_unique<aiScene>();
        scene->mRootNode = new aiNode("Scene");
        chooseJoints(meshes);
        addJointNodes(*scene->mRootNode);

        scene->mNumMaterials = 1;
        scene->mMaterials = new aiMaterial*[1];
        scene->mMaterials[0] = new aiMaterial();
        // Writers want a material for every mesh; this one carries assimp's own default name, which
        // readers take for "no material".
        const aiString materialName(AI_DEFAULT_MATERIAL_NAME);
        scene->mMaterials[0]->AddProperty(&materialName, AI_MATKEY_NAME);

        scene->mNumMeshes = static_cast<unsigned int>(meshes.size());
        scene->mMeshes = new aiMesh*[meshes.size()];
        std::vector<aiNode*> meshNodes;
        for (std::size_t m = 0; m < meshes.size(); ++m) {
            scene->mMeshes[m] = buildMesh(meshes[m]);
            aiNode* node = new aiNode(meshes[m].name);
            node->mNumMeshes = 1;
            node->mMeshes = new unsigned int[1]{static_cast<unsigned int>(m)};
            meshNodes.push_back(node);
        }
        appendChildren(*scene->mRootNode, meshNodes);
        return scene;
    }

private:
    // Every influence and its joint ancestors; each influence at the bind pose its bind pre-matrix holds,
    // the ancestors that influence nothing where they are now.
    void chooseJoints(const std::vector<SkinnedMesh>& meshes) {
        for (const SkinnedMesh& mesh : meshes) {
            for (std::size_t i = 0; i < mesh.influences.size(); ++i) {
                const MObject& joint = mesh.influences[i];
                if (bindWorld_.count(nameOf(joint)) == 0) {
                    bindWorld_[nameOf(joint)] = mesh.bindPreMatrices[i].inverse();
                }
                for (MObject node = joint; !node.isNull() && node.hasFn(MFn::kTransform);
                     node = MFnDagNode(node).parent(0)) {
                    if (!joints_.insert({nameOf(node), node}).second) {
                        break;
                    }
                }
            }
        }
    }

    MMatrix worldOf(const MObject& joint) const {
        const auto bind = bindWorld_.find(nameOf(joint));
        return bind != bindWorld_.end() ? bind->second : MDagPath::getAPathTo(joint).inclusiveMatrix();
    }

    // The chosen node nearest above `node`, or null.
    MObject chosenParentOf(const MObject& node) const {
        for (MObject up = MFnDagNode(node).parent(0); !up.isNull() && up.hasFn(MFn::kTransform);
             up = MFnDagNode(up).parent(0)) {
            if (joints_.count(nameOf(up)) != 0) {
                return up;
            }
        }
        return MObject();
    }

    void addJointNodes(aiNode& root) {
        std::unordered_map<std::string, aiNode*> made;
        std::map<std::string, std::vector<aiNode*>> childrenOf;  // "" for the root
        for (const auto& [name, joint] : joints_) {
            const MObject parent = chosenParentOf(joint);
            MMatrix local = worldOf(joint);
            if (!parent.isNull()) {
                local = local * worldOf(parent).inverse();
            }
            aiNode* node = new aiNode(name);
            node->mTransformation = columnMatrix(local, unitScale_);
            childrenOf[parent.isNull() ? std::string() : nameOf(parent)].push_back(node);
            made[name] = node;
        }
        for (auto& [parentName, children] : childrenOf) {
            appendChildren(parentName.empty() ? root : *made.at(parentName), children);
        }
    }

    static void appendChildren(aiNode& parent, const std::vector<aiNode*>& children) {
        for (aiNode* child : children) {
            child->mParent = &parent;
        }
        std::vector<aiNode*> all(parent.mChildren, parent.mChildren + parent.mNumChildren);
        all.insert(all.end(), children.begin(), children.end());
        delete[] parent.mChildren;
        parent.mChildren = new aiNode*[all.size()];
        std::copy(all.begin(), all.end(), parent.mChildren);
        parent.mNumChildren = static_cast<unsigned int>(all.size());
    }

    // Triangles with a vertex per distinct (point, UV) pair, as glTF needs.
    aiMesh* buildMesh(const SkinnedMesh& source) const {
        const MeshGeometry& geometry = *source.geometry;
        std::map<std::pair<int, int>, unsigned int> vertexOf;  // (point, uv) -> exported vertex
        std::vector<std::pair<int, int>> vertices;
        std::vector<unsigned int> corners;
        const std::vector<int>& triangleCorners = geometry.triangleCorners();
        const std::vector<int>& connects = geometry.topology().connects;
        // Points first, in order, so that an exported mesh without UV seams keeps the vertex numbering.
        for (int point = 0; point < geometry.vertexCount(); ++point) {
            vertices.emplace_back(point, -1);
        }
        std::vector<int> firstUV(geometry.vertexCount(), -2);
        for (const int faceVertex : triangleCorners) {
            const int point = connects[faceVertex];
            const int uv = geometry.faceVertexUV(faceVertex);
            unsigned int vertex = 0;
            if (firstUV[point] == -2 || firstUV[point] == uv) {
                firstUV[point] = uv;
                vertices[point].second = uv;
                vertex = static_cast<unsigned int>(point);
            } else {
                const auto found = vertexOf.emplace(std::make_pair(point, uv), vertices.size());
                if (found.second) {
                    vertices.emplace_back(point, uv);
                }
                vertex = found.first->second;
            }
            corners.push_back(vertex);
        }

        aiMesh* mesh = new aiMesh();
        mesh->mName = source.name;
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mMaterialIndex = 0;
        mesh->mNumVertices = static_cast<unsigned int>(vertices.size());
        mesh->mVertices = new aiVector3D[vertices.size()];
        const bool hasUVs = geometry.uvCount() > 0;
        if (hasUVs) {
            mesh->mTextureCoords[0] = new aiVector3D[vertices.size()];
            mesh->mNumUVComponents[0] = 2;
        }
        for (std::size_t v = 0; v < vertices.size(); ++v) {
            const float* point = geometry.point(vertices[v].first);
            const MPoint world = MPoint(point[0], point[1], point[2]) * source.geomMatrix;
            mesh->mVertices[v] = aiVector3D(static_cast<ai_real>(world.x * unitScale_),
                                            static_cast<ai_real>(world.y * unitScale_),
                                            static_cast<ai_real>(world.z * unitScale_));
            if (hasUVs) {
                const int uv = vertices[v].second;
                mesh->mTextureCoords[0][v] =
                    uv >= 0 ? aiVector3D(geometry.uvSet().u[uv], geometry.uvSet().v[uv], 0) : aiVector3D();
            }
        }
        mesh->mNumFaces = static_cast<unsigned int>(corners.size() / 3);
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f) {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned int[3]{corners[3 * f], corners[3 * f + 1], corners[3 * f + 2]};
        }
        addBones(*mesh, source, vertices);
        return mesh;
    }

    void addBones(aiMesh& mesh, const SkinnedMesh& source, const std::vector<std::pair<int, int>>& vertices) const {
        const std::size_t columns = source.influences.size();
        mesh.mNumBones = static_cast<unsigned int>(columns);
        mesh.mBones = new aiBone*[columns];
        for (std::size_t i = 0; i < columns; ++i) {
            std::vector<aiVertexWeight> weights;
            for (std::size_t v = 0; v < vertices.size(); ++v) {
                const double weight = source.weights[static_cast<std::size_t>(vertices[v].first) * columns + i];
                if (weight > 0.0) {
                    weights.emplace_back(static_cast<unsigned int>(v), static_cast<ai_real>(weight));
                }
            }
            aiBone* bone = new aiBone();
            bone->mName = nameOf(source.influences[i]);
            bone->mOffsetMatrix = columnMatrix(source.bindPreMatrices[i], unitScale_);
            bone->mNumWeights = static_cast<unsigned int>(weights.size());
            bone->mWeights = new aiVertexWeight[weights.size()];
            std::copy(weights.begin(), weights.end(), bone->mWeights);
            mesh.mBones[i] = bone;
        }
    }

    double unitScale_;
    std::map<std::string, MObject> joints_;  // by name: node names are unique in the scene
    std::unordered_map<std::string, MMatrix> bindWorld_;
};

} // namespace

bool assetExportTypeKnown(const std::string& typeName) {
    return exportTypeNamed(typeName) != nullptr;
}

std::string assetExportTypeNames() {
    std::string names;
    for (const ExportType& type : kExportTypes) {
        names += (names.empty() ? "" : ", ") + std::string(type.name);
    }
    return names;
}

MStatus exportAssets(const std::string& path, const std::string& typeName, const std::vector<MObject>& only) {
    const std::string prefix = "file -export: cannot write \"" + path + "\": ";
    const ExportType* type = exportTypeNamed(typeName);
    if (type == nullptr) {
        return failWith("file -export: unknown type \"" + typeName + "\" (" + assetExportTypeNames() + ")");
    }
    std::vector<SkinnedMesh> meshes;
    MStatus status = collectSkinnedMeshes(only, meshes);
    if (!status) {
        return failWith(prefix + status.errorString().str());
    }
    if (meshes.empty()) {
        return failWith(prefix + (only.empty() ? "the scene has no skinned mesh" : "no skinned mesh is selected"));
    }
    const std::unique_ptr<aiScene> scene = ExportSceneBuilder(type->unitScale).build(meshes);
    Assimp::Exporter exporter;
    if (exporter.Export(scene.get(), type->assimpId, path) != aiReturn_SUCCESS) {
        return failWith(prefix + exporter.GetErrorString());
    }
    std::size_t vertices = 0, joints = 0;
    for (const SkinnedMesh& mesh : meshes) {
        vertices += static_cast<std::size_t>(mesh.geometry->vertexCount());
        joints += mesh.influences.size();
    }
    std::ostringstream report;
    report << "Exported " << meshes.size() << (meshes.size() == 1 ? " skinned mesh" : " skinned meshes") << " ("
           << vertices << " vertices, " << joints << " influences) to " << path << " as " << type->name;
    MGlobal::displayInfo(MString(report.str()));
    return MStatus::kSuccess;
}

} // namespace host

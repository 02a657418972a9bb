// file -import of rigged assets through assimp: the file is read into a scratch structure (ScratchAsset:
// joints with world bind matrices, meshes with their arrays, bind pre-matrices and dense weights), and the
// scene is built from it only when reading succeeded. See host/assets/AssetFiles.h for what is built.
#include <host/assets/AssetFiles.h>
#include <host/values/Progress.h>

#include <host/geometry/MeshGeometry.h>
#include <host/graph/Node.h>
#include <host/skinning/SkinBinding.h>
#include <host/values/MatrixParts.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace host {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- the scratch structure: everything the scene needs, read from the file ----

struct ScratchJoint {
    std::string name;
    int parent = -1;  // index into ScratchAsset::joints, -1 for a root joint
    MMatrix world;    // the bind pose, in centimetres
};

struct ScratchMesh {
    std::string name;
    MeshArrays arrays;  // skinned: world space; unskinned: the transform's space (centimetres)
    MMatrix world;      // unskinned meshes: where the transform goes
    std::vector<int> influences;  // skin influence i -> index into ScratchAsset::joints
    std::vector<MMatrix> bindPreMatrices;
    std::vector<double> weights;  // vertex-major, one column per influence, rows summing to 1
    unsigned int nonZeroWeights = 0;

    bool skinned() const { return !influences.empty(); }
    int vertexCount() const { return static_cast<int>(arrays.points.size() / 3); }
};

struct ScratchAsset {
    std::vector<ScratchJoint> joints;
    std::vector<ScratchMesh> meshes;
    double unitScale = 1.0;
    std::string unitNote;
    std::vector<std::string> dropped;
    std::vector<std::string> problems;  // kept data that needed mending (weights normalised, ...)
};

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lowerExtensionOf(const std::string& path) {
    const std::string name = fileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A node name the host accepts: letters, digits and '_', not starting with a digit ("Bip01 L-Hand" becomes
// "Bip01_L_Hand", "3ds" "_3ds"); `fallback` for an empty name.
std::string nodeNameFrom(const std::string& fileName, const char* fallback) {
    std::string name = fileName.empty() ? std::string(fallback) : fileName;
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    if (std::isdigit(static_cast<unsigned char>(name[0])) != 0) {
        name.insert(name.begin(), '_');
    }
    return name;
}

std::string counted(unsigned int count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

// assimp's matrices act on column vectors (translation in the last column); the host's on row vectors.
MMatrix rowMatrix(const aiMatrix4x4& matrix, double unitScale) {
    MMatrix result;
    for (unsigned int row = 0; row < 4; ++row) {
        for (unsigned int column = 0; column < 4; ++column) {
            result(row, column) = matrix[column][row];
        }
    }
    for (unsigned int column = 0; column < 3; ++column) {
        result(3, column) *= unitScale;
    }
    return result;
}

// The uniform scale of a matrix's upper 3x3, or 0 when its rows differ in length.
double uniformScaleOf(const aiMatrix4x4& matrix) {
    double lengths[3];
    for (unsigned int row = 0; row < 3; ++row) {
        lengths[row] = std::sqrt(double(matrix[0][row]) * matrix[0][row] + double(matrix[1][row]) * matrix[1][row] +
                                 double(matrix[2][row]) * matrix[2][row]);
    }
    const double tolerance = 1e-5 * lengths[0];
    return std::abs(lengths[1] - lengths[0]) <= tolerance && std::abs(lengths[2] - lengths[0]) <= tolerance
               ? lengths[0]
               : 0.0;
}

// Reads the file's nodes, bones and meshes into the scratch structure.
class SceneReader {
public:
    SceneReader(const aiScene& scene, const std::string& extension) : scene_(scene) {
        chooseUnits(extension);
    }

    bool read(ScratchAsset& asset, std::string& error) {
        asset_ = &asset;
        asset.unitScale = unitScale_;
        asset.unitNote = unitNote_;
        collectMeshInstances(scene_.mRootNode);
        if (!findBoneNodes(error)) {
            return false;
        }
        chooseJoints();
        for (const auto& [node, meshIndex] : instances_) {
            readMesh(*node, *scene_.mMeshes[meshIndex]);
        }
        noteDropped();
        if (asset.meshes.empty() && asset.joints.empty()) {
            error = "the file holds no polygon mesh and no skeleton";
            return false;
        }
        return true;
    }

private:
    // glTF is in metres, and assimp folds COLLADA's unit into the root node (a uniform scale that turns
    // the scene into metres); FBX names its unit in the scene's metadata. The root's uniform scale is taken
    // out of the node matrices and into the unit scale, so that joints keep a scale of 1.
    void chooseUnits(const std::string& extension) {
        const aiMatrix4x4& root = scene_.mRootNode->mTransformation;
        double rootScale = uniformScaleOf(root);
        if (!(rootScale > 0.0) || std::abs(rootScale - 1.0) < 1e-9) {
            rootScale = 1.0;
        }
        rootCorrection_ = 1.0 / rootScale;
        double fileScale = 1.0;  // centimetres per (root-corrected) file unit
        isGltf_ = extension == "gltf" || extension == "glb";
        if (isGltf_) {
            fileScale = 100.0;
            unitNote_ = "glTF metres";
        } else if (extension == "dae") {
            fileScale = 100.0;
            unitNote_ = "COLLADA in metres";
        } else if (extension == "fbx") {
            double centimetresPerUnit = 1.0;
            if (scene_.mMetaData != nullptr &&
                scene_.mMetaData->Get("UnitScaleFactor", centimetresPerUnit) && centimetresPerUnit > 0.0) {
                fileScale = centimetresPerUnit;
            }
            unitNote_ = "FBX unit";
        } else {
            unitNote_ = "no unit in the file: taken as centimetres";
        }
        unitScale_ = fileScale * rootScale;
    }

    aiMatrix4x4 localOf(const aiNode& node) const {
        aiMatrix4x4 local = node.mTransformation;
        if (&node == scene_.mRootNode && rootCorrection_ != 1.0) {
            for (unsigned int row = 0; row < 3; ++row) {
                for (unsigned int column = 0; column < 4; ++column) {
                    local[row][column] *= static_cast<ai_real>(rootCorrection_);
                }
            }
        }
        return local;
    }

    aiMatrix4x4 globalOf(const aiNode& node) const {
        aiMatrix4x4 global = localOf(node);
        for (const aiNode* parent = node.mParent; parent != nullptr; parent = parent->mParent) {
            global = localOf(*parent) * global;
        }
        return global;
    }

    void collectMeshInstances(const aiNode* node) {
        for (unsigned int i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] < scene_.mNumMeshes) {
                instances_.emplace_back(node, node->mMeshes[i]);
            }
        }
        for (unsigned int i = 0; i < node->mNumChildren; ++i) {
            collectMeshInstances(node->mChildren[i]);
        }
    }

    bool findBoneNodes(std::string& error) {
        for (const auto& [node, meshIndex] : instances_) {
            const aiMesh& mesh = *scene_.mMeshes[meshIndex];
            for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
                const aiBone& bone = *mesh.mBones[b];
                const aiNode* boneNode = boneNodeOf(bone);
                if (boneNode == scene_.mRootNode) {
                    error = "bone \"" + std::string(bone.mName.C_Str()) + "\" is the file's root node";
                    return false;
                }
                if (bindWorld_.count(boneNode) == 0) {
                    // The bone's world matrix at bind: the mesh's world matrix taken out of mesh space by
                    // the offset matrix (which maps mesh space to bone space at bind).
                    aiMatrix4x4 offsetInverse = bone.mOffsetMatrix;
                    offsetInverse.Inverse();
                    bindWorld_[boneNode] = globalOf(*node) * offsetInverse;
                }
            }
        }
        return true;
    }

    // The joints: every bone's node and its ancestors below the root, except the ancestors that also hold
    // a skinned mesh (the armature or group above skeleton and meshes).
    void chooseJoints() {
        std::unordered_set<const aiNode*> meshContainers;
        for (const auto& [node, meshIndex] : instances_) {
            if (scene_.mMeshes[meshIndex]->mNumBones == 0) {
                continue;
            }
            for (const aiNode* up = node; up != nullptr; up = up->mParent) {
                meshContainers.insert(up);
            }
        }
        std::unordered_set<const aiNode*> chosen;
        for (const auto& entry : bindWorld_) {
            const aiNode* bone = entry.first;
            chosen.insert(bone);
            for (const aiNode* up = bone->mParent; up != nullptr && up != scene_.mRootNode; up = up->mParent) {
                if (meshContainers.count(up) != 0 && bindWorld_.count(up) == 0) {
                    break;
                }
                chosen.insert(up);
            }
        }
        addJoints(scene_.mRootNode, -1, chosen);
        for (const auto& standIn : standIns_) {
            addJoints(standIn.get(), -1, chosen);
        }
    }

    // The node a bone names. A bone whose node the file lacks gets a stand-in node of its name without a
    // parent: it becomes a root joint at the bind pose its offset matrix gives.
    const aiNode* boneNodeOf(const aiBone& bone) {
        if (const aiNode* node = scene_.mRootNode->FindNode(bone.mName)) {
            return node;
        }
        const std::string name = bone.mName.C_Str();
        auto found = standInByName_.find(name);
        if (found == standInByName_.end()) {
            standIns_.push_back(std::make_unique<aiNode>(name));
            found = standInByName_.emplace(name, standIns_.back().get()).first;
            asset_->problems.push_back("bone \"" + name +
                                       "\" names no node of the file: it became a root joint at its bind pose");
        }
        return found->second;
    }

    void addJoints(const aiNode* node, int parentJoint, const std::unordered_set<const aiNode*>& chosen) {
        int jointOfNode = parentJoint;
        if (chosen.count(node) != 0) {
            ScratchJoint joint;
            joint.name = nodeNameFrom(node->mName.C_Str(), "joint");
            joint.parent = parentJoint;
            const auto bind = bindWorld_.find(node);
            joint.world = rowMatrix(bind != bindWorld_.end() ? bind->second : globalOf(*node), unitScale_);
            jointOfNode = static_cast<int>(asset_->joints.size());
            jointIndex_[node] = jointOfNode;
            asset_->joints.push_back(std::move(joint));
        }
        for (unsigned int i = 0; i < node->mNumChildren; ++i) {
            addJoints(node->mChildren[i], jointOfNode, chosen);
        }
    }

    // A vertex's influences as (influence, weight) pairs in influence order.
    using VertexWeights = std::vector<std::pair<int, float>>;

    // Finds earlier points within a tolerance of a point, through a grid of cells of the tolerance's size
    // (a point's neighbours lie in its own cell or the 26 around it).
    class PointGrid {
    public:
        explicit PointGrid(double tolerance) : tolerance_(tolerance) {}

        // The first point added within the tolerance of `p` that `accepts` takes, or -1.
        template <typename Accepts>
        int find(const float* p, const std::vector<float>& points, Accepts accepts) const {
            const Cell centre = cellOf(p);
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const auto found = cells_.find(Cell{{centre[0] + dx, centre[1] + dy, centre[2] + dz}});
                        if (found == cells_.end()) {
                            continue;
                        }
                        for (const int id : found->second) {
                            const float* q = points.data() + 3 * static_cast<std::size_t>(id);
                            const double distanceSquared = (double(p[0]) - q[0]) * (double(p[0]) - q[0]) +
                                                           (double(p[1]) - q[1]) * (double(p[1]) - q[1]) +
                                                           (double(p[2]) - q[2]) * (double(p[2]) - q[2]);
                            if (distanceSquared <= tolerance_ * tolerance_ && accepts(id)) {
                                return id;
                            }
                        }
                    }
                }
            }
            return -1;
        }

        void add(const float* p, int id) { cells_[cellOf(p)].push_back(id); }

    private:
        using Cell = std::array<std::int64_t, 3>;
        struct CellHash {
            std::size_t operator()(const Cell& cell) const {
                return std::size_t(cell[0] * 73856093) ^ std::size_t(cell[1] * 19349663) ^
                       std::size_t(cell[2] * 83492791);
            }
        };
        Cell cellOf(const float* p) const {
            return {static_cast<std::int64_t>(std::floor(p[0] / tolerance_)),
                    static_cast<std::int64_t>(std::floor(p[1] / tolerance_)),
                    static_cast<std::int64_t>(std::floor(p[2] / tolerance_))};
        }

        double tolerance_;
        std::unordered_map<Cell, std::vector<int>, CellHash> cells_;
    };

    static bool sameWeights(const VertexWeights& a, const VertexWeights& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].first != b[i].first || std::abs(a[i].second - b[i].second) > 1e-4f) {
                return false;
            }
        }
        return true;
    }

    void readMesh(const aiNode& node, const aiMesh& mesh) {
        ScratchMesh result;
        result.name = nodeNameFrom(mesh.mName.length > 0 ? mesh.mName.C_Str() : node.mName.C_Str(), "mesh");
        const bool skinned = mesh.mNumBones > 0;
        const aiMatrix4x4 meshWorld = globalOf(node);

        // The influences: one per distinct bone node, weights of bones naming the same node added.
        std::vector<VertexWeights> weights(skinned ? mesh.mNumVertices : 0);
        if (skinned) {
            std::unordered_map<const aiNode*, int> influenceOf;
            for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
                const aiBone& bone = *mesh.mBones[b];
                const aiNode* boneNode = boneNodeOf(bone);
                auto found = influenceOf.find(boneNode);
                if (found == influenceOf.end()) {
                    found = influenceOf.emplace(boneNode, static_cast<int>(result.influences.size())).first;
                    result.influences.push_back(jointIndex_.at(boneNode));
                    aiMatrix4x4 bindWorld = meshWorld;
                    bindWorld = bindWorld * aiMatrix4x4(bone.mOffsetMatrix).Inverse();
                    result.bindPreMatrices.push_back(rowMatrix(bindWorld, unitScale_).inverse());
                }
                for (unsigned int w = 0; w < bone.mNumWeights; ++w) {
                    const aiVertexWeight& weight = bone.mWeights[w];
                    if (weight.mVertexId >= mesh.mNumVertices || !(weight.mWeight > 0.0f)) {
                        continue;
                    }
                    VertexWeights& row = weights[weight.mVertexId];
                    auto same = std::find_if(row.begin(), row.end(),
                                             [&](const auto& entry) { return entry.first == found->second; });
                    if (same != row.end()) {
                        same->second += weight.mWeight;
                    } else {
                        row.emplace_back(found->second, weight.mWeight);
                    }
                }
            }
            for (VertexWeights& row : weights) {
                std::sort(row.begin(), row.end());
            }
        }

        // Points, welded by position (and weights): formats that store a vertex per face corner, or split
        // vertices at UV and normal seams, come in as one connected mesh. Split copies of a point may differ
        // in the last digits (written by a tool that moved each copy on its own), so points closer than a
        // hundred-thousandth of the mesh's size are one.
        std::vector<float> filePoints(3 * static_cast<std::size_t>(mesh.mNumVertices));
        float lowest[3] = {0, 0, 0}, highest[3] = {0, 0, 0};
        for (unsigned int i = 0; i < mesh.mNumVertices; ++i) {
            aiVector3D position = mesh.mVertices[i];
            if (skinned) {
                position = meshWorld * position;
            }
            float* p = filePoints.data() + 3 * static_cast<std::size_t>(i);
            p[0] = static_cast<float>(position.x * unitScale_);
            p[1] = static_cast<float>(position.y * unitScale_);
            p[2] = static_cast<float>(position.z * unitScale_);
            for (int axis = 0; axis < 3; ++axis) {
                lowest[axis] = i == 0 ? p[axis] : std::min(lowest[axis], p[axis]);
                highest[axis] = i == 0 ? p[axis] : std::max(highest[axis], p[axis]);
            }
        }
        const double size = std::sqrt(double(highest[0] - lowest[0]) * (highest[0] - lowest[0]) +
                                      double(highest[1] - lowest[1]) * (highest[1] - lowest[1]) +
                                      double(highest[2] - lowest[2]) * (highest[2] - lowest[2]));
        PointGrid grid(std::isfinite(size) && size > 0.0 ? 1e-5 * size : 1e-9);
        std::vector<int> weldedOf(mesh.mNumVertices);
        std::vector<int> firstSource;  // the file vertex each welded vertex came from
        std::vector<float>& points = result.arrays.points;
        for (unsigned int i = 0; i < mesh.mNumVertices; ++i) {
            const float* p = filePoints.data() + 3 * static_cast<std::size_t>(i);
            int welded = grid.find(p, points, [&](int candidate) {
                return !skinned || sameWeights(weights[firstSource[candidate]], weights[i]);
            });
            if (welded < 0) {
                welded = static_cast<int>(firstSource.size());
                firstSource.push_back(static_cast<int>(i));
                points.insert(points.end(), {p[0], p[1], p[2]});
                grid.add(p, welded);
            }
            weldedOf[i] = welded;
        }

        // Polygons (points and lines are dropped), with the first UV set per face corner.
        const bool hasUVs = mesh.HasTextureCoords(0);
        unsigned int primitivesDropped = 0, degenerateFaces = 0;
        for (unsigned int f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices < 3) {
                ++primitivesDropped;
                continue;
            }
            std::vector<int> corners;
            bool valid = true;
            for (unsigned int c = 0; c < face.mNumIndices && valid; ++c) {
                const unsigned int index = face.mIndices[c];
                valid = index < mesh.mNumVertices &&
                        std::find(corners.begin(), corners.end(), weldedOf[index]) == corners.end();
                if (valid) {
                    corners.push_back(weldedOf[index]);
                }
            }
            if (!valid) {
                ++degenerateFaces;
                continue;
            }
            result.arrays.polygonCounts.push_back(static_cast<int>(corners.size()));
            result.arrays.polygonConnects.insert(result.arrays.polygonConnects.end(), corners.begin(),
                                                 corners.end());
            if (hasUVs) {
                for (unsigned int c = 0; c < face.mNumIndices; ++c) {
                    result.arrays.uvIds.push_back(static_cast<int>(face.mIndices[c]));
                }
            }
        }
        if (hasUVs) {
            result.arrays.u.reserve(mesh.mNumVertices);
            result.arrays.v.reserve(mesh.mNumVertices);
            for (unsigned int i = 0; i < mesh.mNumVertices; ++i) {
                result.arrays.u.push_back(static_cast<float>(mesh.mTextureCoords[0][i].x));
                result.arrays.v.push_back(static_cast<float>(mesh.mTextureCoords[0][i].y));
            }
        }
        primitivesDropped_ += primitivesDropped;
        if (degenerateFaces > 0) {
            asset_->problems.push_back(counted(degenerateFaces, "degenerate face", "degenerate faces") +
                                       " of mesh \"" + result.name + "\" left out");
        }
        if (result.arrays.polygonCounts.empty()) {
            return;  // nothing but points and lines
        }

        if (skinned) {
            fillWeights(result, weights, firstSource);
        } else {
            result.world = rowMatrix(meshWorld, unitScale_);
        }
        morphTargets_ += mesh.mNumAnimMeshes;
        for (unsigned int channel = 1; channel < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++channel) {
            extraUVSets_ += mesh.HasTextureCoords(channel) ? 1 : 0;
        }
        vertexColours_ += mesh.HasVertexColors(0) ? 1 : 0;
        asset_->meshes.push_back(std::move(result));
    }

    // Dense rows for the skin cluster. Rows that do not sum to 1 are normalised; a vertex without weights
    // goes to the mesh's first influence. Both are reported.
    void fillWeights(ScratchMesh& result, const std::vector<VertexWeights>& weights,
                     const std::vector<int>& firstSource) {
        const std::size_t columns = result.influences.size();
        result.weights.assign(firstSource.size() * columns, 0.0);
        unsigned int normalised = 0, unweighted = 0;
        for (std::size_t vertex = 0; vertex < firstSource.size(); ++vertex) {
            const VertexWeights& row = weights[firstSource[vertex]];
            double sum = 0.0;
            for (const auto& entry : row) {
                sum += entry.second;
            }
            double* out = result.weights.data() + vertex * columns;
            if (!(sum > 0.0)) {
                out[0] = 1.0;
                ++unweighted;
                ++result.nonZeroWeights;
                continue;
            }
            if (std::abs(sum - 1.0) > 1e-4) {
                ++normalised;
            }
            for (const auto& entry : row) {
                out[entry.first] = entry.second / sum;
                ++result.nonZeroWeights;
            }
        }
        if (normalised > 0) {
            asset_->problems.push_back(counted(normalised, "weight row", "weight rows") + " of mesh \"" +
                                       result.name + "\" normalised to sum to 1");
        }
        if (unweighted > 0) {
            asset_->problems.push_back(counted(unweighted, "vertex", "vertices") + " of mesh \"" + result.name +
                                       "\" had no weights and went to its first joint");
        }
    }

    // The materials the file defines. assimp adds its own: one named "DefaultMaterial" for meshes that
    // name none, and, reading glTF, always one more (unnamed) after the file's.
    unsigned int materialsOfTheFile() const {
        unsigned int count = scene_.mNumMaterials;
        if (isGltf_ && count > 0) {
            --count;
        }
        for (unsigned int i = 0; i < count; ++i) {
            aiString name;
            if (scene_.mMaterials[i]->Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS &&
                std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) == 0) {
                --count;
                break;
            }
        }
        return count;
    }

    void noteDropped() {
        std::vector<std::string>& dropped = asset_->dropped;
        const auto note = [&dropped](unsigned int count, const char* singular, const char* plural) {
            if (count > 0) {
                dropped.push_back(counted(count, singular, plural));
            }
        };
        note(scene_.mNumAnimations, "animation", "animations");
        note(materialsOfTheFile(), "material", "materials");
        note(scene_.mNumTextures, "embedded texture", "embedded textures");
        note(scene_.mNumCameras, "camera", "cameras");
        note(scene_.mNumLights, "light", "lights");
        note(morphTargets_, "morph target", "morph targets");
        note(extraUVSets_, "extra UV set", "extra UV sets");
        note(vertexColours_, "vertex colour set", "vertex colour sets");
        note(primitivesDropped_, "point or line primitive", "point and line primitives");
    }

    const aiScene& scene_;
    ScratchAsset* asset_ = nullptr;
    double unitScale_ = 1.0;
    double rootCorrection_ = 1.0;
    bool isGltf_ = false;
    std::string unitNote_;
    std::vector<std::pair<const aiNode*, unsigned int>> instances_;
    std::unordered_map<const aiNode*, aiMatrix4x4> bindWorld_;
    std::unordered_map<const aiNode*, int> jointIndex_;
    std::vector<std::unique_ptr<aiNode>> standIns_;
    std::unordered_map<std::string, const aiNode*> standInByName_;
    unsigned int morphTargets_ = 0, extraUVSets_ = 0, vertexColours_ = 0, primitivesDropped_ = 0;
};

MStatus failWith(const std::string& message) {
    MGlobal::displayError(MString(message));
    return MStatus(MStatus::kFailure, MString(message));
}

// ---- building the scene from the scratch structure ----

// Translation, scale and rotation (as Euler angles in degrees) of a row-vector matrix S * R * T; shear is
// lost.
struct MatrixParts {
    MVector translation;
    double scale[3] = {1.0, 1.0, 1.0};
    MVector rotationDegrees;
};

MatrixParts partsOf(const MMatrix& matrix) {
    MatrixParts parts;
    parts.translation = MVector(matrix(3, 0), matrix(3, 1), matrix(3, 2));
    MMatrix rotation = rotationOnly(matrix);
    for (unsigned int row = 0; row < 3; ++row) {
        parts.scale[row] = std::sqrt(matrix(row, 0) * matrix(row, 0) + matrix(row, 1) * matrix(row, 1) +
                                     matrix(row, 2) * matrix(row, 2));
    }
    if (rotation.det3x3() < 0.0) {
        parts.scale[0] = -parts.scale[0];
        for (unsigned int column = 0; column < 3; ++column) {
            rotation(0, column) = -rotation(0, column);
        }
    }
    const MEulerRotation euler = MEulerRotation::decompose(rotation, MEulerRotation::kXYZ);
    parts.rotationDegrees = MVector(euler.x, euler.y, euler.z) * (180.0 / kPi);
    return parts;
}

MStatus setTriple(const MObject& node, const char* attribute, const MVector& value) {
    MFnDependencyNode fn(node);
    MStatus status;
    MPlug plug = fn.findPlug(attribute, true, &status);
    for (unsigned int i = 0; status && i < 3; ++i) {
        status = plug.child(i).setValue(value[i]);
    }
    return status;
}

} // namespace

// The modifiers that built an import: the nodes first, then one bind per skinned mesh. Every change the
// import made lives in them or in the nodes they added, so undoing them in reverse takes the import out of
// the scene and doing them again puts back the same nodes with the same values.
struct AssetImportEdit::Modifiers {
    MDagModifier nodes;
    bool nodesAdded = false;
    std::vector<std::unique_ptr<MDagModifier>> binds;

    MStatus undo() {
        MStatus status;
        for (auto bind = binds.rbegin(); bind != binds.rend(); ++bind) {
            const MStatus undone = (*bind)->undoIt();
            status = status ? undone : status;
        }
        if (nodesAdded) {
            const MStatus undone = nodes.undoIt();
            status = status ? undone : status;
        }
        return status;
    }
};

AssetImportEdit::AssetImportEdit(std::unique_ptr<Modifiers> modifiers) : modifiers_(std::move(modifiers)) {}
AssetImportEdit::~AssetImportEdit() = default;

MStatus AssetImportEdit::undo() {
    return modifiers_->undo();
}

MStatus AssetImportEdit::redo() {
    MStatus status = modifiers_->nodes.doIt();
    for (auto bind = modifiers_->binds.begin(); status && bind != modifiers_->binds.end(); ++bind) {
        status = (*bind)->doIt();
    }
    return status;
}

namespace {

// Builds the scene; on failure takes back everything it built.
class SceneBuild {
public:
    explicit SceneBuild(const ScratchAsset& asset)
        : asset_(asset), modifiers_(std::make_unique<AssetImportEdit::Modifiers>()) {}

    ~SceneBuild() {
        if (modifiers_ != nullptr) {
            modifiers_->undo();
        }
    }

    // What built the scene, once build succeeded.
    std::unique_ptr<AssetImportEdit> takeEdit() {
        return std::make_unique<AssetImportEdit>(std::move(modifiers_));
    }

    MStatus build(AssetImportSummary& summary) {
        MStatus status = createNodes();
        if (!status) {
            return status;
        }
        for (std::size_t j = 0; j < asset_.joints.size(); ++j) {
            status = placeJoint(j);
            if (!status) {
                return status;
            }
        }
        for (std::size_t m = 0; m < asset_.meshes.size(); ++m) {
            status = buildMesh(m, summary);
            if (!status) {
                return status;
            }
        }
        summary.jointNodes = joints_;
        summary.meshTransforms = transforms_;
        return MStatus::kSuccess;
    }

private:
    MStatus createNodes() {
        MStatus status;
        for (const ScratchJoint& joint : asset_.joints) {
            const MObject parent = joint.parent >= 0 ? joints_[joint.parent] : MObject::kNullObj;
            joints_.push_back(nodes_.createNode("joint", parent, &status));
            if (!status || !(status = nodes_.renameNode(joints_.back(), MString(joint.name)))) {
                return status;
            }
        }
        for (const ScratchMesh& mesh : asset_.meshes) {
            transforms_.push_back(nodes_.createNode("transform", MObject::kNullObj, &status));
            if (!status || !(status = nodes_.renameNode(transforms_.back(), MString(mesh.name)))) {
                return status;
            }
            shapes_.push_back(nodes_.createNode("mesh", transforms_.back(), &status));
            if (!status || !(status = nodes_.renameNode(shapes_.back(), MString(mesh.name + "Shape")))) {
                return status;
            }
        }
        status = nodes_.doIt();
        modifiers_->nodesAdded = static_cast<bool>(status);
        return status;
    }

    MStatus placeJoint(std::size_t index) {
        const ScratchJoint& joint = asset_.joints[index];
        const MMatrix local =
            joint.parent >= 0 ? joint.world * asset_.joints[joint.parent].world.inverse() : joint.world;
        const MatrixParts parts = partsOf(local);
        MFnTransform fn(joints_[index]);
        MStatus status = fn.setTranslation(parts.translation, MSpace::kTransform);
        if (status) {
            status = fn.setScale(parts.scale);
        }
        if (status) {
            status = setTriple(joints_[index], "jointOrient", parts.rotationDegrees);
        }
        // Asset files compose a joint with its parent's whole matrix, scale included: segment scale
        // compensation (where the joint type has it) would take the parent's scale back out.
        MFnDependencyNode node(joints_[index]);
        if (status && node.hasAttribute("segmentScaleCompensate")) {
            status = node.findPlug("segmentScaleCompensate", true).setValue(false);
        }
        return status;
    }

    MStatus buildMesh(std::size_t index, AssetImportSummary& summary) {
        const ScratchMesh& mesh = asset_.meshes[index];
        std::string error;
        auto geometry = MeshGeometry::create(mesh.arrays, &error);
        if (geometry == nullptr) {
            return MStatus(MStatus::kFailure, MString("mesh \"" + mesh.name + "\": " + error));
        }
        MStatus status = nodeOf(shapes_[index])->setMeshGeometry(std::move(geometry));
        if (!status) {
            return status;
        }
        summary.meshes += 1;
        summary.vertices += static_cast<unsigned int>(mesh.vertexCount());
        if (!mesh.skinned()) {
            const MatrixParts parts = partsOf(mesh.world);
            MFnTransform fn(transforms_[index]);
            status = fn.setTranslation(parts.translation, MSpace::kTransform);
            if (status) {
                status = fn.setScale(parts.scale);
            }
            if (status) {
                status = setTriple(transforms_[index], "rotate", parts.rotationDegrees);
            }
            return status;
        }
        return bindMesh(index, summary);
    }

    MStatus bindMesh(std::size_t index, AssetImportSummary& summary) {
        const ScratchMesh& mesh = asset_.meshes[index];
        std::vector<MObject> influences;
        for (const int joint : mesh.influences) {
            influences.push_back(joints_[joint]);
        }
        SkinBindOptions options;
        options.maxInfluences = static_cast<unsigned int>(influences.size());
        binds_.push_back(std::make_unique<MDagModifier>());
        MStatus status;
        const MObject cluster = bindSkin(transforms_[index], influences, options, *binds_.back(), &status);
        if (!status) {
            return status;
        }
        // The file's bind pre-matrices replace those of the bind pose, through the bind's own modifier so
        // that a redo of the import gives them again after the bind's.
        MFnDependencyNode clusterNode(cluster);
        MPlug bindPre = clusterNode.findPlug("bindPreMatrix", true, &status);
        for (unsigned int i = 0; status && i < mesh.bindPreMatrices.size(); ++i) {
            MFnMatrixData data;
            status = binds_.back()->newPlugValue(bindPre.elementByLogicalIndex(i),
                                                 data.create(mesh.bindPreMatrices[i]));
        }
        if (status) {
            status = binds_.back()->doIt();
        }
        if (!status) {
            return status;
        }
        MIntArray columns;
        for (unsigned int i = 0; i < influences.size(); ++i) {
            columns.append(static_cast<int>(i));
        }
        MDoubleArray values(static_cast<unsigned int>(mesh.weights.size()));
        for (unsigned int i = 0; i < mesh.weights.size(); ++i) {
            values[i] = mesh.weights[i];
        }
        status = MFnSkinCluster(cluster).setWeights(MDagPath::getAPathTo(shapes_[index]), MObject::kNullObj,
                                                     columns, values, false);
        if (!status) {
            return status;
        }
        summary.skinClusters.push_back(cluster);
        summary.skinnedMeshes += 1;
        summary.influences += mesh.nonZeroWeights;
        return MStatus::kSuccess;
    }

    const ScratchAsset& asset_;
    std::unique_ptr<AssetImportEdit::Modifiers> modifiers_;
    MDagModifier& nodes_ = modifiers_->nodes;
    std::vector<std::unique_ptr<MDagModifier>>& binds_ = modifiers_->binds;
    std::vector<MObject> joints_, transforms_, shapes_;
};

bool isReadableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

} // namespace

MStatus importAsset(const std::string& path, AssetImportSummary* summaryOut,
                    std::unique_ptr<AssetImportEdit>* edit) {
    const std::string prefix = "file -import: cannot import \"" + path + "\": ";
    if (path.empty()) {
        return failWith("file -import: no file given");
    }
    if (!isReadableFile(path)) {
        return failWith(prefix + "no such file");
    }
    // Reading the file, turning it into joints and meshes, building them in the scene.
    ProgressTask progress("Importing " + fileNameOf(path), 3);
    Assimp::Importer importer;
    // FBX pivots collapse into the node matrices instead of becoming helper nodes between the joints.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    const aiScene* scene = importer.ReadFile(path, aiProcess_ValidateDataStructure);
    if (scene == nullptr || scene->mRootNode == nullptr) {
        const char* reason = importer.GetErrorString();
        return failWith(prefix + (reason != nullptr && *reason != '\0' ? reason : "not a model file assimp reads"));
    }
    if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
        // assimp marks a scene it had to pad with a placeholder mesh (a file of cameras or lights alone).
        return failWith(prefix + "the file holds no mesh");
    }
    progress.advance();
    ScratchAsset asset;
    std::string error;
    if (!SceneReader(*scene, lowerExtensionOf(path)).read(asset, error)) {
        return failWith(prefix + error);
    }
    progress.advance();

    AssetImportSummary summary;
    summary.unitScale = asset.unitScale;
    summary.dropped = asset.dropped;
    summary.joints = static_cast<unsigned int>(asset.joints.size());
    SceneBuild build(asset);
    const MStatus status = build.build(summary);
    if (!status) {
        return failWith(prefix + status.errorString().str());
    }
    std::unique_ptr<AssetImportEdit> built = build.takeEdit();
    if (edit != nullptr) {
        *edit = std::move(built);
    }
    progress.finish();

    std::ostringstream report;
    report << "Imported " << fileNameOf(path) << ": " << counted(summary.joints, "joint", "joints") << ", "
           << counted(summary.meshes, "mesh", "meshes") << " (" << summary.skinnedMeshes << " skinned), "
           << counted(summary.vertices, "vertex", "vertices") << ", "
           << counted(summary.influences, "influence weight", "influence weights") << "; " << asset.unitNote
           << ", positions scaled by " << asset.unitScale << " to centimetres";
    MGlobal::displayInfo(MString(report.str()));
    if (!asset.dropped.empty()) {
        MGlobal::displayWarning(MString("Import of " + fileNameOf(path) + " dropped " + joined(asset.dropped)));
    }
    for (const std::string& problem : asset.problems) {
        MGlobal::displayWarning(MString("Import of " + fileNameOf(path) + ": " + problem));
    }
    if (summaryOut != nullptr) {
        *summaryOut = std::move(summary);
    }
    return MStatus::kSuccess;
}

} // namespace host

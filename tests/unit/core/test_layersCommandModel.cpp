// Random sequences of edits through the layers command on a real skinned plane, with the plug-in module
// loaded as the host loads it: after every edit the whole state (the stack's JSON, every layer's
// weights, mask and dual-quaternion weights, and the skin cluster's weights) is recorded; then every
// edit is undone and redone through the host's undo queue, and the state must match what it was at
// each point, bit for bit.
#include <host/application/Application.h>
#include <host/plugins/Plugins.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 8 x 2 faces have 9 x 3 = 27 corner points. Value lists for a whole layer must have this length.
constexpr unsigned int VERTICES = 27; // a plane of 8 x 2 faces
constexpr unsigned int INFLUENCES = 3;

// One layer as the JSON list gives it. A parentId of 0 means that the layer lies directly under
// the root.
struct LayerInfo {
    int id;
    int parentId;
};

// Each test gets a new scene with the module loaded, a plane skinned to three joints and an empty
// layer stack. Edits go through the undo queue and queries stay out of it, so state() can be read
// between undo and redo steps without disturbing the queue.
class LayersCommandModel : public testing::Test {
protected:
    void SetUp() override {
        app.reset();
        app.setConsoleEcho(false);
        // The module is looked for next to the running test binary, whatever the working directory
        // is.
        const std::filesystem::path plugin = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "velmora2.so";
        ASSERT_TRUE(host::PluginManager::instance().load(plugin.string()));
        // The order matters because a new joint becomes a child of the selection. Clearing it
        // keeps the root joint from going under the plane, and selecting root again makes right a
        // sibling of left. The joints become influences 0, 1 and 2 in the order given to
        // skinCluster, so the pairs 0,0 1,2 2,1 map root to itself and swap left and right.
        for (const char* command : {
                 R"(polyPlane -w 4 -h 2 -sx 8 -sy 2 -n "plane")",
                 "select -cl",
                 R"(joint -p 0 0 0 -n "root")",
                 R"(joint -p 1.5 0 0 -n "left")",
                 "select root",
                 R"(joint -p -1.5 0 0 -n "right")",
                 R"(skinCluster -mi 3 -n "skin" root left right plane)",
                 "vlm2Layers -lda plane",
                 R"(vlm2Layers -cmm -im "0,0,1,2,2,1" plane)",
             }) {
            ASSERT_TRUE(MGlobal::executeCommand(command)) << command;
        }
        // Drops the setup from the undo queue, so undoing can go back to the empty stack but no
        // further.
        ASSERT_TRUE(MGlobal::executeCommand("flushUndo"));
    }
    void TearDown() override {
        // The scene is emptied before the module is unloaded, because a plug-in whose nodes are
        // still in the scene cannot be unloaded.
        MGlobal::executeCommand("file -f -new");
        EXPECT_TRUE(host::PluginManager::instance().unload("velmora2"));
        app.reset();
        app.setConsoleEcho(true);
    }

    // The last argument turns undo on; it is off by default, and without it the edit would not
    // reach the undo queue. Returns false when the command is refused, which callers treat as a
    // normal outcome.
    static bool edit(const std::string& command) {
        return MGlobal::executeCommand(MString((command + " plane").c_str()), false, true) == MStatus::kSuccess;
    }

    static std::string layerList() {
        MString json;
        EXPECT_TRUE(MGlobal::executeCommand("vlm2Layers -q -ll plane", json));
        return json.asChar();
    }

    // Finds each "id" and pairs it with the first "parentId" after it, so it relies on the id
    // coming first within an object. The opening quote in the pattern keeps "parentId" from
    // matching as an id. For "id": 4, "parentId": 2 the result is {4, 2}; a null parent stays 0.
    static std::vector<LayerInfo> layers() {
        // Every layer object of the list carries its id and its parent's id.
        const std::string json = layerList();
        std::vector<LayerInfo> found;
        const std::regex idPattern(R"re("id"\s*:\s*(-?\d+))re");
        const std::regex parentPattern(R"re("parentId"\s*:\s*(null|-?\d+))re");
        std::smatch match;
        std::string rest = json;
        while (std::regex_search(rest, match, idPattern)) {
            LayerInfo info{std::stoi(match[1]), 0};
            // Copied into its own string because the match points into rest, which is assigned
            // anew at the end of the pass.
            const std::string after = match.suffix();
            std::smatch parent;
            if (std::regex_search(after, parent, parentPattern) && parent[1] != "null") {
                info.parentId = std::stoi(parent[1]);
            }
            found.push_back(info);
            rest = after;
        }
        return found;
    }

    static MDoubleArray layerValues(int id, const std::string& target) {
        MDoubleArray values;
        const std::string command = "vlm2Layers -q -id " + std::to_string(id) + " -pt " + target + " -w plane";
        EXPECT_TRUE(MGlobal::executeCommand(command.c_str(), values)) << command;
        return values;
    }

    static MDoubleArray clusterWeights() {
        MSelectionList list;
        MObject cluster;
        MDagPath shape;
        // The order of adding fixes the indices used below: 0 is the cluster, 1 the shape.
        EXPECT_TRUE(list.add("skin") && list.add("planeShape"));
        EXPECT_TRUE(list.getDependNode(0, cluster) && list.getDagPath(1, shape));
        MDoubleArray weights;
        unsigned int count = 0;
        EXPECT_TRUE(MFnSkinCluster(cluster).getWeights(shape, MObject(), weights, count));
        return weights;
    }

    // Everything an edit may change, as text that compares bit for bit (floats printed in hex).
    static std::string state() {
        std::ostringstream out;
        out << layerList() << "\n";
        const auto print = [&out](const MDoubleArray& values) {
            for (unsigned int i = 0; i < values.length(); i++) {
                out << std::hexfloat << values[i] << ' ';
            }
            out << "\n";
        };
        for (const LayerInfo& layer : layers()) {
            for (unsigned int influence = 0; influence < INFLUENCES; influence++) {
                // A layer without a column for an influence weighs it 0 everywhere: the same weights.
                MDoubleArray values = layerValues(layer.id, std::to_string(influence));
                if (values.length() == 0) {
                    values = MDoubleArray(VERTICES, 0.0);
                }
                print(values);
            }
            // Unlike the influence columns, these are printed as they come, so an unset mask, an
            // empty line here, differs from a mask that is set.
            print(layerValues(layer.id, "mask"));
            print(layerValues(layer.id, "dq"));
        }
        print(clusterWeights());
        return out.str();
    }

    // Writes one value per vertex with six decimals, in quotes so that the command sees the whole
    // list as a single argument.
    std::string randomValues(std::mt19937& random) {
        std::uniform_real_distribution<double> value(0.0, 1.0);
        std::string text;
        for (unsigned int v = 0; v < VERTICES; v++) {
            text += (v ? "," : "") + std::to_string(value(random));
        }
        return "\"" + text + "\"";
    }

    // One valid edit for the stack as it is; empty when none of the chosen kind applies.
    std::string randomEdit(std::mt19937& random) {
        const std::vector<LayerInfo> all = layers();
        const auto pick = [&random](const std::vector<LayerInfo>& list) {
            // The list must not be empty, or size() - 1 would wrap around. The layers are picked
            // from only after the check for an empty stack, and the list of parents always
            // contains the root.
            return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
        };
        const int kind = std::uniform_int_distribution<int>(0, 10)(random);
        // With no layers there is nothing to edit, so whatever kind was drawn, a layer is added.
        // Kind 0 with layers present adds the new one under a random existing layer.
        if (all.empty() || kind == 0) {
            return "vlm2Layers -add -n \"layer" + std::to_string(counter++) + "\"" +
                   (all.empty() ? "" : " -p " + std::to_string(pick(all).id));
        }
        const LayerInfo layer = pick(all);
        const std::string id = " -id " + std::to_string(layer.id);
        switch (kind) {
        case 1:
            return "vlm2Layers -rm" + id;
        case 2: {
            // A new parent outside the layer's own subtree (0 is the root).
            std::set<int> subtree{layer.id};
            // Repeats until a pass adds nothing, since the list may name a child before its
            // parent. Take layer 1 with the list 3 (under 2), 2 (under 1): the first pass adds
            // only 2, the second adds 3, the third ends the loop.
            for (bool grew = true; grew;) {
                grew = false;
                for (const LayerInfo& other : all) {
                    if (subtree.count(other.parentId) != 0 && subtree.insert(other.id).second) {
                        grew = true;
                    }
                }
            }
            std::vector<LayerInfo> parents{{0, -1}};
            for (const LayerInfo& other : all) {
                if (subtree.count(other.id) == 0) {
                    parents.push_back(other);
                }
            }
            return "vlm2Layers" + id + " -p " + std::to_string(pick(parents).id);
        }
        case 3:
            return "vlm2Layers -e" + id + " -o " + std::to_string(std::uniform_real_distribution<double>(0, 1)(random));
        case 4:
            return "vlm2Layers -e" + id + " -pt " + std::to_string(random() % INFLUENCES) + " -w " + randomValues(random);
        case 5:
            return "vlm2Layers -e" + id + " -pt mask -w " + randomValues(random);
        case 6:
            return "vlm2Layers -e" + id + " -lmd";
        case 7:
            return "vlm2Layers -e" + id + " -pw -pwt 0.2";
        case 8:
            return "vlm2Layers" + id + " -mlw true -mlm true -md " + std::to_string(random() % 4);
        case 9: {
            // The copy runs at once and outside the undo queue; only the paste is returned as the
            // edit. Copies are not repeated while redoing, so a redone paste must give its old
            // result even after later copies.
            MGlobal::executeCommand(MString(("vlm2Layers" + id + " -cpb copy -pt \"1,mask\" plane").c_str()));
            return "vlm2Layers -id " + std::to_string(pick(all).id) + " -cpb pasteAdd";
        }
        // Reached by kind 10, the one drawn value without a case of its own.
        default:
            return "vlm2Layers -e" + id + " -li " + std::to_string(random() % 3);
        }
    }

    host::Application& app = host::Application::instance();
    unsigned int counter = 0;
};

} // namespace

TEST_F(LayersCommandModel, EveryEditIsUndoneAndRedoneBitForBit) {
    // Fixed seeds make a failing sequence repeatable.
    for (unsigned int seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // states[i] is the state before edits[i] and states[i + 1] the one after it, so there is
        // always one state more than there are edits.
        std::vector<std::string> states{state()};
        std::vector<std::string> edits;
        while (edits.size() < 40) {
            const std::string command = randomEdit(random);
            // Refused edits do not count towards the 40. They must not leave an undo entry either,
            // or the undo pass below would be out of step with the list of edits.
            if (!edit(command)) {
                // A refused edit (merging the bottom layer down, say) changes nothing.
                ASSERT_EQ(state(), states.back()) << "the refused edit changed the stack: " << command;
                continue;
            }
            edits.push_back(command);
            states.push_back(state());
        }
        // Steps run from 39 down to 0; the decrement inside the condition keeps the unsigned index
        // from passing below zero. One undo has to take back one whole edit, however many changes
        // it made.
        for (size_t step = edits.size(); step-- > 0;) {
            ASSERT_TRUE(MGlobal::executeCommand("undo")) << "undo of " << edits[step];
            ASSERT_EQ(state(), states[step]) << "after undoing " << edits[step];
        }
        for (size_t step = 0; step < edits.size(); step++) {
            ASSERT_TRUE(MGlobal::executeCommand("redo")) << "redo of " << edits[step];
            ASSERT_EQ(state(), states[step + 1]) << "after redoing " << edits[step];
        }
        // The next seed starts from an empty stack again.
        for (size_t step = 0; step < edits.size(); step++) {
            MGlobal::executeCommand("undo");
        }
        // Clears the redo entries left by the undos, so the next seed starts with an empty queue.
        ASSERT_TRUE(MGlobal::executeCommand("flushUndo"));
    }
}

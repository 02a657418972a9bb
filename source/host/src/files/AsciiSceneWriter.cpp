// The ASCII scene file (.ma): statements of the host command language.
//
//   //Maya ASCII 2019 scene
//   //Name: rig.ma
//   requires maya "2019";
//   requires "velmora2" "2.0.0";                     plug-ins that own node or data types used
//   currentUnit -l centimeter -a degree -t film;
//   fileInfo "application" "velmora";
//   createNode transform -n "arm";                   each node, parents before children
//       setAttr ".t" -type "double3" 0 5 0;          values of the node just created
//   createNode mesh -n "armShape" -p "arm";
//       setAttr ".o" -type "mesh" 4 ...;
//   createNode skinCluster -n "skinCluster1";
//       setAttr -s 4 ".wl";                          vertices of the weight table
//       setAttr ".wl[0].w[0:1]" 0.75 0.25;           one run of consecutive influences of a vertex
//   connectAttr "arm.wm[0]" "skinCluster1.ma[0]";    connections last
//   // End of rig.ma
//
// Writing walks the scene (SceneWalk) and prints each node, value and connection as its statement;
// AsciiSceneReader.cpp reads them back.
#include "SceneFileIO.h"

#include <host/script/ScriptArguments.h>
#include <host/script/ScriptParser.h>
#include <host/commands/ValueText.h>

#include <host/graph/DataObjects.h>
#include <host/geometry/MeshGeometry.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace host {
namespace files {

// ---- writing ----

namespace {

// Writes the text in blocks of about a megabyte with to_chars and no string per value: the file of a
// million-vertex mesh holds tens of millions of numbers, and one text grown to its size would be
// copied over and over.
class AsciiSink : public SceneSink {
public:
    void node(const Node& node, const Node* dagParent) override {
        std::string& out = text();
        out += "createNode ";
        out += node.type().name;
        out += " -n ";
        appendQuoted(out, node.name());
        if (dagParent != nullptr) {
            out += " -p ";
            appendQuoted(out, dagParent->name());
        }
        out += ";\n";
        current_ = &node;
    }

    void value(const PlugRun& plug, const Value& value) override {
        std::string& out = text();
        const std::size_t start = out.size();
        startSetAttr(out, plug);
        out += ' ';
        std::string error;
        if (!appendSetAttrValue(out, *plug.path.attribute, value, error)) {
            out.resize(start);
            errors_.push_back("cannot store '" + plugText(*current_, plug.path) + "': " + error);
            return;
        }
        out += ";\n";
    }

    void numbers(const PlugRun& plug, const double* values) override {
        std::string& out = text();
        startSetAttr(out, plug);
        for (unsigned int k = 0; k < plug.count; ++k) {
            out += ' ';
            appendNumberValue(out, *plug.path.attribute, values[k]);
        }
        out += ";\n";
    }

    void arraySize(const PlugRun& plug, unsigned int size) override {
        std::string& out = text();
        out += "\tsetAttr -s ";
        out += std::to_string(size);
        out += ' ';
        appendQuotedPlug(out, plug);
        out += ";\n";
    }

    void connection(const Node& source, const PlugPath& sourcePath, const Node& destination,
                    const PlugPath& destinationPath) override {
        std::string& out = text();
        out += "connectAttr ";
        appendQuoted(out, plugText(source, sourcePath));
        out += ' ';
        appendQuoted(out, plugText(destination, destinationPath));
        out += ";\n";
    }

    std::vector<std::string>& blocks() { return blocks_; }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

    // The block to write to: a new one once the last has grown to the block size (a large value, a
    // mesh, stays whole in one block).
    std::string& text() {
        if (blocks_.empty() || blocks_.back().size() >= kBlockSize) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlockSize + kBlockSize / 8);
        }
        return blocks_.back();
    }

    static void startSetAttr(std::string& out, const PlugRun& plug) {
        out += "\tsetAttr ";
        appendQuotedPlug(out, plug);
    }

    static void appendQuotedPlug(std::string& out, const PlugRun& plug) {
        const std::size_t start = out.size();
        appendPlugText(out, plug);
        // Attribute names rarely need escapes: quote through a copy only when one does.
        if (out.find_first_of("\"\\\n\t\r", start) != std::string::npos) {
            const std::string plain = out.substr(start);
            out.resize(start);
            appendQuoted(out, plain);
            return;
        }
        out.insert(start, 1, '"');
        out += '"';
    }

    std::vector<std::string> blocks_;
    const Node* current_ = nullptr;
    std::vector<std::string> errors_;
};

} // namespace

bool writeAscii(Scene& scene, const std::string& fileName, std::vector<std::string>& blocks,
                std::vector<std::string>& errors, std::vector<std::string>& warnings) {
    AsciiSink sink;
    const std::vector<Requirement> requirements = walkScene(scene, sink, warnings);
    errors = sink.errors();
    if (!errors.empty()) {
        return false;
    }
    std::string header;
    header += "//Maya ASCII ";
    header += kHostVersion;
    header += " scene\n//Name: " + fileName + "\n//Codeset: UTF-8\nrequires maya ";
    appendQuoted(header, kHostVersion);
    header += ";\n";
    for (const Requirement& requirement : requirements) {
        header += "requires ";
        appendQuoted(header, requirement.plugin);
        header += ' ';
        appendQuoted(header, requirement.version);
        header += ";\n";
    }
    header += "currentUnit -l centimeter -a degree -t film;\nfileInfo \"application\" ";
    appendQuoted(header, kApplicationName);
    header += ";\n";
    blocks.clear();
    blocks.reserve(sink.blocks().size() + 2);
    blocks.push_back(std::move(header));
    for (std::string& block : sink.blocks()) {
        blocks.push_back(std::move(block));
    }
    blocks.push_back("// End of " + fileName + "\n");
    return true;
}

} // namespace files
} // namespace host

// Opening a scene file written the way the host application writes them: a 1000 x 1000 plane (1M vertices)
// as an Orig shape with its points in ranges, its edges and its faces as edge lists, bound to a chain of
// 8 joints by a skin cluster whose weights come as one block of rows (4 influences per vertex), with the
// deformed shape fed by the cluster. Beside it, the baseline: reading the same bytes into memory in the
// same run. Then saving it again with its Orig shape renamed. Counters give the file size.
#include <host/application/Application.h>
#include <host/files/SceneFile.h>
#include <host/graph/Node.h>
#include <host/graph/Scene.h>

#include <maya/MStatus.h>
#include <maya/MString.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int SIDE = 1000;
constexpr int JOINTS = 8;
constexpr int PER_VERTEX = 4;

// The file's text, statement by statement in the host's style (tab-indented attribute statements, short
// attribute names, long values continued on lines that start with two tabs).
std::string hostStyleScene() {
    std::ostringstream out;
    out << "//Maya ASCII 2019 scene\n//Name: plane.ma\n//Codeset: UTF-8\n"
        << "requires maya \"2019\";\ncurrentUnit -l centimeter -a degree -t film;\n"
        << "fileInfo \"application\" \"maya\";\n";
    out << "createNode transform -n \"plane\";\n\trename -uid \"0A000000-0000-0000-0000-000000000001\";\n";
    out << "createNode mesh -n \"planeShape\" -p \"plane\";\n\tsetAttr -k off \".v\";\n";
    out << "createNode mesh -n \"planeShapeOrig\" -p \"plane\";\n\tsetAttr -k off \".v\";\n\tsetAttr \".io\" yes;\n";
    const int vertexCount = SIDE * SIDE;
    const double step = 20.0 / (SIDE - 1);
    for (int first = 0; first < vertexCount; first += 250) {
        const int last = std::min(first + 250, vertexCount) - 1;
        out << "\tsetAttr -s " << vertexCount << " \".vt[" << first << ":" << last << "]\"";
        for (int v = first; v <= last; ++v) {
            out << (v % 4 == 0 ? "\n\t\t" : " ") << (-10.0 + step * (v % SIDE)) << " 0 " << (10.0 - step * (v / SIDE));
        }
        out << ";\n";
    }
    // Edges: each face's four sides, numbered the first time a face uses them.
    std::map<std::pair<int, int>, int> edgeIds;
    std::vector<std::pair<int, int>> edges;
    std::vector<std::vector<int>> faceEdges;
    for (int row = 0; row + 1 < SIDE; ++row) {
        for (int column = 0; column + 1 < SIDE; ++column) {
            const int v = row * SIDE + column;
            const int corners[4] = {v, v + 1, v + SIDE + 1, v + SIDE};
            std::vector<int> face;
            for (int k = 0; k < 4; ++k) {
                const int a = corners[k];
                const int b = corners[(k + 1) % 4];
                const auto key = std::make_pair(std::min(a, b), std::max(a, b));
                auto found = edgeIds.find(key);
                if (found == edgeIds.end()) {
                    found = edgeIds.emplace(key, static_cast<int>(edges.size())).first;
                    edges.emplace_back(a, b);
                }
                face.push_back(edges[found->second].first == a ? found->second : -found->second - 1);
            }
            faceEdges.push_back(std::move(face));
        }
    }
    const int edgeCount = static_cast<int>(edges.size());
    for (int first = 0; first < edgeCount; first += 500) {
        const int last = std::min(first + 500, edgeCount) - 1;
        out << "\tsetAttr -s " << edgeCount << " \".ed[" << first << ":" << last << "]\"";
        for (int e = first; e <= last; ++e) {
            out << (e % 6 == 0 ? "\n\t\t" : " ") << edges[e].first << " " << edges[e].second << " 0";
        }
        out << ";\n";
    }
    const int faceCount = static_cast<int>(faceEdges.size());
    for (int first = 0; first < faceCount; first += 500) {
        const int last = std::min(first + 500, faceCount) - 1;
        out << "\tsetAttr -s " << faceCount << " -ch " << (last - first + 1) * 4 << " \".fc[" << first << ":" << last
            << "]\" -type \"polyFaces\"";
        for (int f = first; f <= last; ++f) {
            const std::vector<int>& e = faceEdges[f];
            out << "\n\t\tf 4 " << e[0] << " " << e[1] << " " << e[2] << " " << e[3];
        }
        out << ";\n";
    }
    std::string parent;
    for (int j = 0; j < JOINTS; ++j) {
        out << "createNode joint -n \"joint" << j + 1 << "\"" << parent << ";\n";
        out << "\tsetAttr \".t\" -type \"double3\" " << (j == 0 ? -10.0 : 20.0 / JOINTS) << " 0 0 ;\n";
        out << "\tsetAttr \".radi\" 0.5;\n";
        parent = " -p \"joint" + std::to_string(j + 1) + "\"";
    }
    out << "createNode skinCluster -n \"skinCluster1\";\n";
    out << "\tsetAttr -s " << vertexCount << " \".wl\";\n";
    out << "\tsetAttr \".wl[0:" << vertexCount - 1 << "].w\"";
    for (int v = 0; v < vertexCount; ++v) {
        const int firstJoint = (v % SIDE) * (JOINTS - PER_VERTEX) / SIDE;
        out << "\n\t\t" << PER_VERTEX;
        for (int k = 0; k < PER_VERTEX; ++k) {
            out << " " << firstJoint + k << " 0.25";
        }
    }
    out << ";\n";
    out << "\tsetAttr -s " << JOINTS << " \".pm\";\n";
    for (int j = 0; j < JOINTS; ++j) {
        out << "\tsetAttr \".pm[" << j << "]\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 " << (10.0 - j * 20.0 / JOINTS)
            << " 0 0 1;\n";
    }
    out << "\tsetAttr \".gm\" -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;\n";
    out << "\tsetAttr -s " << JOINTS << " \".ma\";\n\tsetAttr \".mi\" " << PER_VERTEX << ";\n";
    for (int j = 0; j < JOINTS; ++j) {
        out << "connectAttr \"joint" << j + 1 << ".wm\" \"skinCluster1.ma[" << j << "]\";\n";
    }
    out << "connectAttr \"planeShapeOrig.w\" \"skinCluster1.ip[0].ig\";\n";
    out << "connectAttr \"planeShapeOrig.o\" \"skinCluster1.orggeom[0]\";\n";
    out << "connectAttr \"skinCluster1.og[0]\" \"planeShape.i\";\n";
    out << "// End of plane.ma\n";
    return out.str();
}

struct HostStyleFile {
    HostStyleFile() : path(fs::temp_directory_path() / ("velmora-bench-host-" + std::to_string(::getpid()) + ".ma")) {
        std::ofstream(path) << hostStyleScene();
    }
    ~HostStyleFile() {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    fs::path path;
};

HostStyleFile& hostStyleFile() {
    static HostStyleFile instance;
    return instance;
}

void OpenHostStyleScene(benchmark::State& state) {
    const HostStyleFile& file = hostStyleFile();
    host::Application::instance().setConsoleEcho(false);
    for (auto _ : state) {
        // Into an empty scene, as the baseline reads into an empty string: dropping the scene the last
        // repetition opened is not part of opening this one.
        state.PauseTiming();
        host::Application::instance().reset();
        state.ResumeTiming();
        const MStatus status = host::openScene(file.path.string());
        if (!status) {
            state.SkipWithError(("could not open the host-style scene: " + std::string(status.errorString().asChar()))
                                    .c_str());
            break;
        }
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(file.path)) / 1e6;
}
BENCHMARK(OpenHostStyleScene)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saving the opened scene as .ma with the Orig shape renamed: the shape is written again, its mesh as the
// file's own statements once its faces, UVs and points are found to be those read.
void SaveHostStyleSceneRenamedShape(benchmark::State& state) {
    const HostStyleFile& file = hostStyleFile();
    host::Application& application = host::Application::instance();
    application.setConsoleEcho(false);
    application.reset();
    host::Node* shape = nullptr;
    if (host::openScene(file.path.string())) {
        shape = application.scene().findNode("planeShapeOrig");
    }
    if (shape == nullptr || !application.scene().renameNode(*shape, "planeShapeBind", nullptr)) {
        state.SkipWithError("could not open the host-style scene and rename its Orig shape");
        return;
    }
    const fs::path saved = file.path.string() + ".saved.ma";
    for (auto _ : state) {
        const MStatus status = host::saveScene(saved.string());
        if (!status) {
            state.SkipWithError(("could not save the scene: " + std::string(status.errorString().asChar())).c_str());
            break;
        }
    }
    std::error_code ignored;
    fs::remove(saved, ignored);
}
BENCHMARK(SaveHostStyleSceneRenamedShape)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadHostStyleBytesBaseline(benchmark::State& state) {
    const HostStyleFile& file = hostStyleFile();
    for (auto _ : state) {
        std::ifstream in(file.path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(ReadHostStyleBytesBaseline)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Looking up the nodes of a kept document by the names its file gives them.
#include "KeptDocument.h"

namespace host {
namespace files {

int findKeptRecord(const KeptDocument& document, const std::map<std::string, std::vector<std::size_t>>& byName,
                   const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        std::string name = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!name.empty() && name[0] == ':') {
            name.erase(0, 1);
        }
        names.push_back(std::move(name));
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    const bool fromWorld = names.size() > 1 && names.front().empty();
    if (fromWorld) {
        names.erase(names.begin());
    }
    const auto found = byName.find(names.back());
    if (found == byName.end()) {
        return -1;
    }
    for (const std::size_t candidate : found->second) {
        int record = static_cast<int>(candidate);
        std::size_t matched = 0;
        while (matched < names.size() && record >= 0 &&
               document.nodes[static_cast<std::size_t>(record)].name == names[names.size() - 1 - matched]) {
            record = document.nodes[static_cast<std::size_t>(record)].parentRecord;
            ++matched;
        }
        if (matched == names.size() && (!fromWorld || record < 0)) {
            return static_cast<int>(candidate);
        }
    }
    return -1;
}

} // namespace files
} // namespace host

// Looking up the nodes of a kept document by the names its file gives them; hashing what it keeps.
#include "KeptDocument.h"

#include <cstring>

namespace host {
namespace files {

void KeptText::start(const std::shared_ptr<const std::string>& file, const char* at, std::string_view piece) {
    file_.reset();
    own_.clear();
    if (file != nullptr && at >= file->data() && at <= file->data() + file->size()) {
        file_ = file;
        offset_ = static_cast<std::size_t>(at - file->data());
        length_ = 0;
    }
    append(piece);
}

void KeptText::append(std::string_view piece) {
    if (piece.empty()) {
        return;
    }
    if (file_ != nullptr) {
        const char* next = file_->data() + offset_ + length_;
        const std::size_t left = file_->size() - offset_ - length_;
        // A statement read straight from the file is that stretch of it: no need to compare.
        if (piece.size() <= left &&
            (piece.data() == next || std::memcmp(piece.data(), next, piece.size()) == 0)) {
            length_ += piece.size();
            return;
        }
        own_.reserve(length_ + piece.size());
        own_.assign(next - length_, length_);
        file_.reset();
    }
    own_.append(piece.data(), piece.size());
}

std::uint64_t hashBytes(std::uint64_t hash, const void* data, std::size_t size) {
    constexpr std::uint64_t prime = 1099511628211ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t k = 0;
    // Eight bytes a step (a million-vertex mesh is hashed at every load and save); the shift brings
    // the high bits, which a multiplication only carries upwards, down into the next steps.
    for (; k + 8 <= size; k += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + k, 8);
        hash = (hash ^ word) * prime;
        hash ^= hash >> 32;
    }
    for (; k < size; ++k) {
        hash = (hash ^ bytes[k]) * prime;
    }
    return hash;
}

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

#include "core/SkinLayerData.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/base64.h"
#include "core/layerDataStream.h"

#include <maya/MGlobal.h>

#include <snappy.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

const MString SkinLayerData::typeName("vlm2SkinLayerDataStorage");
const MTypeId SkinLayerData::id(0x115A85);

namespace {

constexpr long ASCII_CHUNK_SIZE = 1024;
const char* const TOO_OLD_MESSAGE = "format too old";
const char* const TOO_NEW_MESSAGE = "failed reading skin layer data: newer Velmora plugin version required";

void showError(const std::string& message) {
    MGlobal::displayError(MString(("Velmora: " + message).c_str()));
}
void showWarning(const std::string& message) {
    MGlobal::displayWarning(MString(("Velmora: " + message).c_str()));
}

std::string compressRecord(const std::string& record) {
    std::string compressed(snappy::MaxCompressedLength(record.size()), '\0');
    size_t compressedLength = 0;
    snappy::RawCompress(record.data(), record.size(), &compressed[0], &compressedLength);
    compressed.resize(compressedLength);
    return compressed;
}

// The uncompressed bytes of a compressed segment. The whole segment is validated before the
// uncompressed length it announces is allocated, so a damaged header cannot ask for gigabytes.
std::string uncompressSegment(const char* data, size_t length) {
    size_t uncompressedLength = 0;
    if (!snappy::GetUncompressedLength(data, length, &uncompressedLength)) {
        throw LayerDataFormatError("failed to uncompress skin data (1)");
    }
    if (!snappy::IsValidCompressedBuffer(data, length)) {
        throw LayerDataFormatError("failed to uncompress skin data (2)");
    }
    std::string stream(uncompressedLength, '\0');
    if (uncompressedLength != 0 && !snappy::RawUncompress(data, length, &stream[0])) {
        throw LayerDataFormatError("failed to uncompress skin data (2)");
    }
    return stream;
}

void writeU32(std::ostream& out, unsigned int value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

} // namespace

void* SkinLayerData::creator() {
    return new SkinLayerData; // the host owns what a data creator returns
}

SkinLayerData::~SkinLayerData() = default;

MTypeId SkinLayerData::typeId() const {
    return id;
}

MString SkinLayerData::name() const {
    return typeName;
}

void SkinLayerData::copy(const MPxData& other) {
    const auto* source = dynamic_cast<const SkinLayerData*>(&other);
    if (source == nullptr || source == this) {
        return;
    }
    manager = source->manager;
    pending = source->pending;
    rawDataVersion = source->rawDataVersion;
    if (source->pending) {
        rawData.set(source->rawData);
    } else {
        rawData.release();
    }
}

void SkinLayerData::setValue(SkinLayerManager& newManager) {
    manager = &newManager;
    loadRawData();
}

// ---- reading ----

MStatus SkinLayerData::readBinary(std::istream& in, unsigned int length) {
    if (length == 0) {
        return MStatus::kSuccess;
    }
    unsigned int version = 0;
    if (length < sizeof(version) || !in.read(reinterpret_cast<char*>(&version), sizeof(version))) {
        showError("stored layer data of " + std::to_string(length) +
                  " bytes is too short to hold its version");
        return MStatus::kFailure;
    }
    return readBinaryDataSegment(version, in, length - static_cast<unsigned int>(sizeof(version)));
}

MStatus SkinLayerData::readASCII(const MArgList& arguments, unsigned int& index) {
    try {
        MStatus status;
        const int version = arguments.asInt(index, &status);
        if (!status || version < 0) {
            throw StatusException("error reading input file",
                                  status ? MStatus(MStatus::kInvalidParameter) : status);
        }
        index++;
        std::ostringstream segment;
        decodeChunks(arguments, index, segment);
        const std::string bytes = segment.str();
        std::istringstream in(bytes);
        return readBinaryDataSegment(static_cast<DataVersion>(version), in,
                                     static_cast<unsigned int>(bytes.size()));
    } catch (const StatusException& error) {
        showError(error.getMessage().asChar());
        return error.getStatus();
    }
}

MStatus SkinLayerData::readBinaryDataSegment(unsigned int version, std::istream& in, unsigned int length) {
    // A version this plug-in cannot read is still kept, so that the layers survive until a plug-in that
    // reads them opens the scene; the scene itself goes on loading.
    if (version < LayerDataFormat::OldestReadableVersion) {
        showError(TOO_OLD_MESSAGE);
    } else if (version > LayerDataFormat::CurrVersion) {
        showError(TOO_NEW_MESSAGE);
    }
    SimpleBuffer<char> segment(length);
    if (length != 0 && !in.read(segment.get(), length)) {
        showError("stored layer data ends before its stated length of " + std::to_string(length) + " bytes");
        return MStatus::kFailure;
    }
    rawData = std::move(segment);
    rawDataVersion = version;
    pending = length != 0;
    return MStatus::kSuccess;
}

void SkinLayerData::loadRawData() {
    if (!pending || manager == nullptr) {
        return;
    }
    // Cleared first: a segment is decoded at most once, whatever the outcome.
    pending = false;
    try {
        if (!LayerDataFormat::isReadable(rawDataVersion)) {
            // Already reported when the segment was read.
            keepUnreadData();
            return;
        }
        std::string uncompressed;
        const char* stream = rawData.get();
        size_t streamLength = rawData.size;
        if (rawDataVersion >= LayerDataFormat::CompressedVersion) {
            uncompressed = uncompressSegment(rawData.get(), rawData.size);
            stream = uncompressed.data();
            streamLength = uncompressed.size();
        }
        const size_t trailing = loadManager(*manager, stream, streamLength, rawDataVersion);
        if (trailing != 0) {
            showWarning(std::to_string(trailing) + " bytes after the end of the stored layers were ignored");
        }
        manager->unreadLayerData = SkinLayerManager::UnreadLayerData();
        rawData.release();
    } catch (const std::exception& error) {
        showError(error.what());
        keepUnreadData();
    }
}

void SkinLayerData::keepUnreadData() {
    SkinLayerManager::UnreadLayerData& kept = manager->unreadLayerData;
    kept.version = rawDataVersion;
    kept.segment.assign(rawData.get(), rawData.get() + rawData.size);
    rawData.release();
    showWarning("the stored layers (format version " + std::to_string(rawDataVersion) +
                ") were kept unread; they are saved back unchanged until layers are added");
}

// ---- writing ----

SkinLayerData::StoredSegment SkinLayerData::segmentToWrite() {
    std::ostringstream record;
    if (manager == nullptr) {
        // A value the host made outside the data node: what it read goes back out as it was, and a
        // value that read nothing is an empty stack.
        if (!rawData.empty()) {
            return {rawDataVersion, std::string(rawData.get(), rawData.size)};
        }
        saveEmptyManager(record);
        return {CurrVersion, compressRecord(record.str())};
    }
    loadRawData();
    SkinLayerManager::UnreadLayerData& kept = manager->unreadLayerData;
    if (!kept.empty()) {
        if (manager->getRootLayer()->getChildren().empty()) {
            return {kept.version, std::string(kept.segment.begin(), kept.segment.end())};
        }
        // The user built new layers over the unread ones: those are what the scene holds now.
        kept = SkinLayerManager::UnreadLayerData();
    }
    saveManager(*manager, record);
    return {CurrVersion, compressRecord(record.str())};
}

MStatus SkinLayerData::writeBinary(std::ostream& out) {
    const StoredSegment segment = segmentToWrite();
    writeU32(out, segment.version);
    out.write(segment.bytes.data(), static_cast<std::streamsize>(segment.bytes.size()));
    return out ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus SkinLayerData::writeBinaryDataSegment(std::ostream& out) {
    const StoredSegment segment = segmentToWrite();
    out.write(segment.bytes.data(), static_cast<std::streamsize>(segment.bytes.size()));
    return out ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus SkinLayerData::writeASCII(std::ostream& out) {
    const StoredSegment segment = segmentToWrite();
    out << segment.version << ' ';
    std::istringstream in(segment.bytes);
    encodeInChunks(in, out, ASCII_CHUNK_SIZE);
    return out ? MStatus::kSuccess : MStatus::kFailure;
}

// ---- chunked base64 ----

void SkinLayerData::encodeInChunks(std::istream& in, std::ostream& out, long chunkSize) {
    VLM_ASSERT(chunkSize > 0);
    in.seekg(0, std::ios::end);
    const long length = static_cast<long>(in.tellg());
    in.seekg(0, std::ios::beg);
    out << length << " {";
    if (length <= 0) {
        out << '}';
        return;
    }
    std::vector<unsigned char> chunk(static_cast<size_t>(std::min(length, chunkSize)));
    long remaining = length;
    while (remaining > 0) {
        const long count = std::min(remaining, chunkSize);
        in.read(reinterpret_cast<char*>(chunk.data()), count);
        remaining -= count;
        out << "\n\"" << base64_encode(chunk.data(), static_cast<size_t>(count)) << '"'
            << (remaining == 0 ? '}' : ',');
    }
}

void SkinLayerData::decodeChunks(const MStringArray& chunks, std::ostream& out, long& decodedLength) {
    decodedLength = 0;
    for (unsigned int i = 0; i < chunks.length(); i++) {
        const std::string bytes = base64_decode(chunks[i].asUTF8());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        decodedLength += static_cast<long>(bytes.size());
    }
}

void SkinLayerData::decodeChunks(const MArgList& arguments, unsigned int& index, std::ostream& out) {
    MStatus status;
    const int expectedLength = arguments.asInt(index, &status);
    CHECK_STATUS("error reading input file", status);
    index++;
    const MStringArray chunks = arguments.asStringArray(index, &status);
    CHECK_STATUS("error reading input file", status);
    long decodedLength = 0;
    decodeChunks(chunks, out, decodedLength);
    if (decodedLength != expectedLength) {
        throwStatusException(MString(("Error decoding binary data: " + std::to_string(decodedLength) +
                                      " bytes decoded, " + std::to_string(expectedLength) + " stored")
                                         .c_str()),
                             MStatus::kInvalidParameter);
    }
}

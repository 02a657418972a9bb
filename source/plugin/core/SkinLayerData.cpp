#include "core/SkinLayerData.h"

#include "core/SkinLayerManager.h"
#include "core/StatusException.h"
#include "core/base64.h"
#include "core/entryPoint.h"
#include "core/layerDataStream.h"

#include <maya/MGlobal.h>

#include <snappy.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

const MString SkinLayerData::typeName("vlm2SkinLayerDataStorage");
const MTypeId SkinLayerData::id(0x115A85);

namespace {

constexpr long ASCII_CHUNK_SIZE = 1024;
// What the host asked for, in the errors of exceptions that escape it.
const char* const READING = "reading layer data";
const char* const SAVING = "saving layer data";
const char* const TOO_OLD_MESSAGE = "format too old";
const char* const TOO_NEW_MESSAGE = "failed reading skin layer data: newer Velmora plugin version required";

void showError(const std::string& message) {
    MGlobal::displayError(MString(("Velmora: " + message).c_str()));
}
void showWarning(const std::string& message) {
    MGlobal::displayWarning(MString(("Velmora: " + message).c_str()));
}

// Snappy compresses its input in blocks of 64 KiB, each on its own.
constexpr size_t SNAPPY_BLOCK_SIZE = size_t{1} << 16;
// The most bytes one byte of Snappy data can stand for: a copy element of three bytes yields at most 64.
constexpr size_t SNAPPY_MAX_EXPANSION = 22;

// Compresses a stream of announced length into exactly the bytes snappy::RawCompress makes of it whole,
// while holding only one block of it: Snappy's raw format is the uncompressed length as a varint
// followed by the compressed blocks. Each block goes through RawCompress, and the varint it puts in
// front (the block's own length) is dropped.
class SnappyBlockWriter : public ByteSink {
public:
    SnappyBlockWriter(size_t length, ByteSink& out)
        : announced(length), out(out), block(new char[SNAPPY_BLOCK_SIZE]),
          compressed(new char[snappy::MaxCompressedLength(SNAPPY_BLOCK_SIZE)]) {
        VLM_ASSERT(length <= UINT32_MAX);
        char varint[5];
        size_t size = 0;
        for (size_t rest = length; size == 0 || rest != 0; rest >>= 7) {
            varint[size++] = static_cast<char>((rest & 0x7F) | (rest >= 0x80 ? 0x80 : 0));
        }
        out.write(varint, size);
    }

    void write(const char* bytes, size_t length) override {
        if (length > announced - received) {
            throw std::logic_error("layer data grew while it was written");
        }
        received += length;
        while (length > 0) {
            const size_t count = std::min(length, SNAPPY_BLOCK_SIZE - filled);
            std::memcpy(block.get() + filled, bytes, count);
            filled += count;
            bytes += count;
            length -= count;
            if (filled == SNAPPY_BLOCK_SIZE) {
                compressBlock();
            }
        }
    }

    void finish() {
        if (received != announced) {
            throw std::logic_error("layer data shrank while it was written");
        }
        if (filled != 0) {
            compressBlock();
        }
    }

private:
    size_t announced;
    size_t received = 0;
    ByteSink& out;
    std::unique_ptr<char[]> block;
    size_t filled = 0;
    std::unique_ptr<char[]> compressed;

    void compressBlock() {
        size_t length = 0;
        snappy::RawCompress(block.get(), filled, compressed.get(), &length);
        size_t header = 1;
        while ((compressed[header - 1] & 0x80) != 0) {
            header++;
        }
        out.write(compressed.get() + header, length - header);
        filled = 0;
    }
};

void saveStack(SkinLayerManager* stack, ByteSink& out) {
    if (stack != nullptr) {
        saveManager(*stack, out);
    } else {
        saveEmptyManager(out);
    }
}

// The stack's stream is measured first, so that it can be compressed as it is made instead of being
// held whole (hundreds of megabytes for a million vertices).
size_t recordLength(SkinLayerManager* stack) {
    ByteCounter counter;
    saveStack(stack, counter);
    if (counter.count > UINT32_MAX) {
        throw LayerDataFormatError("the layers need " + std::to_string(counter.count) +
                                   " bytes, more than the 4 GiB stored layer data can hold");
    }
    return counter.count;
}

void writeCompressed(SkinLayerManager* stack, size_t length, ByteSink& out) {
    SnappyBlockWriter compressor(length, out);
    saveStack(stack, compressor);
    compressor.finish();
}

// The uncompressed bytes of a compressed segment. An uncompressed length that the segment cannot hold
// is refused before it is allocated, so a damaged header cannot ask for gigabytes; RawUncompress
// checks the rest and never writes past the length.
SimpleBuffer<char> uncompressSegment(const char* data, size_t length) {
    size_t uncompressedLength = 0;
    if (!snappy::GetUncompressedLength(data, length, &uncompressedLength)) {
        throw LayerDataFormatError("failed to uncompress skin data (1)");
    }
    if (uncompressedLength / SNAPPY_MAX_EXPANSION > length) {
        throw LayerDataFormatError("failed to uncompress skin data (2)");
    }
    SimpleBuffer<char> stream(uncompressedLength);
    char nothing = 0;
    if (!snappy::RawUncompress(data, length, uncompressedLength != 0 ? stream.get() : &nothing)) {
        throw LayerDataFormatError("failed to uncompress skin data (2)");
    }
    return stream;
}

void writeU32(ByteSink& out, unsigned int value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

// The length of a base64 text up to its padding: what it decodes from.
size_t unpaddedLength(const char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '=') {
        length--;
    }
    return length;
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
    // The host learns nothing of a failed copy but the error shown; the copy is then left unchanged.
    runEntryPoint("copying layer data", [&] {
        const auto* source = dynamic_cast<const SkinLayerData*>(&other);
        if (source == nullptr || source == this) {
            return;
        }
        if (source->pending) {
            rawData.set(source->rawData);
        } else {
            rawData.release();
        }
        manager = source->manager;
        pending = source->pending;
        rawDataVersion = source->rawDataVersion;
    });
}

void SkinLayerData::setValue(SkinLayerManager& newManager) {
    manager = &newManager;
    loadRawData();
}

// ---- reading ----

MStatus SkinLayerData::readBinary(std::istream& in, unsigned int length) {
    return runEntryPoint(READING, [&] {
        if (length == 0) {
            return MStatus(MStatus::kSuccess);
        }
        unsigned int version = 0;
        if (length < sizeof(version) || !in.read(reinterpret_cast<char*>(&version), sizeof(version))) {
            showError("stored layer data of " + std::to_string(length) +
                      " bytes is too short to hold its version");
            return MStatus(MStatus::kFailure);
        }
        return readBinaryDataSegment(version, in, length - static_cast<unsigned int>(sizeof(version)));
    });
}

MStatus SkinLayerData::readASCII(const MArgList& arguments, unsigned int& index) {
    return runEntryPoint(READING, [&] {
        MStatus status;
        // Any version the binary form's 32-bit word holds: layers kept unread under a version this
        // plug-in does not know are written back with it, and must read again from either form.
        const DataVersion version = arguments.asUnsigned(index, &status);
        if (!status) {
            throw StatusException("error reading input file", status);
        }
        index++;
        SimpleBuffer<char> segment;
        decodeChunks(arguments, index, segment);
        return acceptSegment(version, std::move(segment));
    });
}

MStatus SkinLayerData::readBinaryDataSegment(unsigned int version, std::istream& in, unsigned int length) {
    return runEntryPoint(READING, [&] {
        // The length comes from the file: one too large to allocate is reported as an error.
        SimpleBuffer<char> segment(length);
        if (length != 0 && !in.read(segment.get(), length)) {
            showError("stored layer data ends before its stated length of " + std::to_string(length) +
                      " bytes");
            return MStatus(MStatus::kFailure);
        }
        return acceptSegment(version, std::move(segment));
    });
}

MStatus SkinLayerData::acceptSegment(DataVersion version, SimpleBuffer<char>&& segment) {
    // A version this plug-in cannot read is still kept, so that the layers survive until a plug-in that
    // reads them opens the scene; the scene itself goes on loading.
    if (version < LayerDataFormat::OldestReadableVersion) {
        showError(TOO_OLD_MESSAGE);
    } else if (version > LayerDataFormat::CurrVersion) {
        showError(TOO_NEW_MESSAGE);
    }
    rawData = std::move(segment);
    rawDataVersion = version;
    pending = rawData.size != 0;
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
        SimpleBuffer<char> uncompressed;
        const char* stream = rawData.get();
        size_t streamLength = rawData.size;
        if (rawDataVersion >= LayerDataFormat::CompressedVersion) {
            uncompressed = uncompressSegment(rawData.get(), rawData.size);
            stream = uncompressed.get();
            streamLength = uncompressed.size;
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

SkinLayerData::SegmentSource SkinLayerData::segmentToWrite() {
    SegmentSource source;
    if (manager == nullptr) {
        // A value the host made outside the data node: what it read goes back out as it was, and a
        // value that read nothing is an empty stack.
        if (!rawData.empty()) {
            source.version = rawDataVersion;
            source.stored = true;
            source.bytes = rawData.get();
            source.length = rawData.size;
        }
        return source;
    }
    loadRawData();
    SkinLayerManager::UnreadLayerData& kept = manager->unreadLayerData;
    if (!kept.empty()) {
        if (manager->getRootLayer()->getChildren().empty()) {
            source.version = kept.version;
            source.stored = true;
            source.bytes = kept.segment.data();
            source.length = kept.segment.size();
            return source;
        }
        // The user built new layers over the unread ones: those are what the scene holds now.
        kept = SkinLayerManager::UnreadLayerData();
    }
    source.stack = manager;
    return source;
}

void SkinLayerData::writeSegment(const SegmentSource& source, ByteSink& out) {
    if (source.stored) {
        out.write(source.bytes, source.length);
    } else {
        writeCompressed(source.stack, recordLength(source.stack), out);
    }
}

MStatus SkinLayerData::writeBinary(std::ostream& out) {
    return runEntryPoint(SAVING, [&] {
        const SegmentSource source = segmentToWrite();
        OstreamSink sink(out);
        writeU32(sink, source.version);
        writeSegment(source, sink);
        return MStatus(out ? MStatus::kSuccess : MStatus::kFailure);
    });
}

MStatus SkinLayerData::writeBinaryDataSegment(std::ostream& out) {
    return runEntryPoint(SAVING, [&] {
        const SegmentSource source = segmentToWrite();
        OstreamSink sink(out);
        writeSegment(source, sink);
        return MStatus(out ? MStatus::kSuccess : MStatus::kFailure);
    });
}

MStatus SkinLayerData::writeASCII(std::ostream& out) {
    return runEntryPoint(SAVING, [&] {
        const SegmentSource source = segmentToWrite();
        // The text states the segment's length before the segment, so a new one is compressed whole
        // first; the stack's stream itself is never held.
        ByteBuffer compressed;
        const char* bytes = source.bytes;
        size_t length = source.length;
        if (!source.stored) {
            const size_t streamLength = recordLength(source.stack);
            compressed.reserve(snappy::MaxCompressedLength(streamLength));
            writeCompressed(source.stack, streamLength, compressed);
            bytes = compressed.data();
            length = compressed.size();
        }
        out << source.version << ' ';
        encodeInChunks(bytes, length, out, ASCII_CHUNK_SIZE);
        return MStatus(out ? MStatus::kSuccess : MStatus::kFailure);
    });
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

void SkinLayerData::encodeInChunks(const char* data, size_t length, std::ostream& out, long chunkSize) {
    VLM_ASSERT(chunkSize > 0);
    out << length << " {";
    if (length == 0) {
        out << '}';
        return;
    }
    const size_t chunk = static_cast<size_t>(chunkSize);
    std::string line;
    line.reserve((chunk + 2) / 3 * 4 + 4);
    for (size_t done = 0; done < length;) {
        const size_t count = std::min(chunk, length - done);
        line.assign("\n\"");
        base64_encode(reinterpret_cast<const unsigned char*>(data + done), count, line);
        done += count;
        line += '"';
        line += done == length ? '}' : ',';
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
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
    SimpleBuffer<char> segment;
    decodeChunks(arguments, index, segment);
    out.write(segment.get(), static_cast<std::streamsize>(segment.size));
}

void SkinLayerData::decodeChunks(const MArgList& arguments, unsigned int& index,
                                 SimpleBuffer<char>& segment) {
    MStatus status;
    const int expectedLength = arguments.asInt(index, &status);
    CHECK_STATUS("error reading input file", status);
    index++;
    const MStringArray chunks = arguments.asStringArray(index, &status);
    CHECK_STATUS("error reading input file", status);
    // Room for what the text can decode to at most, which the scene's text already outweighs, and not
    // for the stored length, which damaged data could set to anything.
    size_t room = 0;
    for (unsigned int i = 0; i < chunks.length(); i++) {
        room += base64_max_decoded_length(unpaddedLength(chunks[i].asUTF8()));
    }
    SimpleBuffer<char> decoded(room);
    size_t decodedLength = 0;
    for (unsigned int i = 0; i < chunks.length() && room != 0; i++) {
        const char* text = chunks[i].asUTF8();
        decodedLength += base64_decode(text, unpaddedLength(text), decoded.get() + decodedLength);
    }
    if (static_cast<long long>(decodedLength) != expectedLength) {
        throwStatusException(MString(("Error decoding binary data: " + std::to_string(decodedLength) +
                                      " bytes decoded, " + std::to_string(expectedLength) + " stored")
                                         .c_str()),
                             MStatus::kInvalidParameter);
    }
    if (decodedLength == decoded.size) {
        segment = std::move(decoded);
    } else {
        // Text damaged inside a chunk decodes short of its length; the bytes it did decode are kept.
        segment.resize(decodedLength);
        if (decodedLength != 0) {
            std::memcpy(segment.get(), decoded.get(), decodedLength);
        }
    }
}

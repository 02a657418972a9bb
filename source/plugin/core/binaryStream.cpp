#include "core/binaryStream.h"

#include <ostream>

static_assert(sizeof(unsigned int) == 4 && sizeof(double) == 8, "the stream's u32 and f64 sizes");

void BinaryStreamWriter::writeString(const std::string& text) {
    writeValue(static_cast<unsigned int>(text.size()));
    writeBytes(text.data(), text.size());
}

void BinaryStreamWriter::writeBytes(const void* bytes, size_t length) {
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
}

std::string BinaryStreamReader::readString() {
    const unsigned int size = readValue<unsigned int>();
    require(size, 1, "text bytes");
    std::string text(data + offset, size);
    offset += size;
    return text;
}

void BinaryStreamReader::require(uint64_t count, uint64_t elementSize, const char* what) const {
    // Divided rather than multiplied, so that a huge count cannot wrap around into a small product.
    if (elementSize != 0 && count > remaining() / elementSize) {
        throw LayerDataFormatError("layer data ends early: " + std::to_string(count) + " " + what + " of " +
                                   std::to_string(elementSize) + " bytes announced at byte " +
                                   std::to_string(offset) + ", only " + std::to_string(remaining()) +
                                   " bytes remain");
    }
}

void BinaryStreamReader::skip(size_t bytes, const char* what) {
    require(bytes, 1, what);
    offset += bytes;
}

void BinaryStreamReader::readBytes(void* destination, size_t count, const char* what) {
    if (count > remaining()) {
        throw LayerDataFormatError(std::string("layer data ends early: ") + what + " of " +
                                   std::to_string(count) + " bytes at byte " + std::to_string(offset) +
                                   ", only " + std::to_string(remaining()) + " bytes remain");
    }
    if (count != 0) {
        std::memcpy(destination, data + offset, count);
    }
    offset += count;
}

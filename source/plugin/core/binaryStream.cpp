/*
 * Moves layer data between memory and its stored form. Whatever the writer makes, text after its
 * length or floats widened to doubles, goes out through its sink. The reader compares each size
 * with remaining() before it touches data and advances offset only afterwards, so offset never
 * exceeds length and remaining() cannot wrap.
 */
#include "core/binaryStream.h"

#include <algorithm>
#include <new>
#include <ostream>

static_assert(sizeof(unsigned int) == 4 && sizeof(double) == 8, "the stream's u32 and f64 sizes");

void OstreamSink::write(const char* bytes, size_t length) {
    out.write(bytes, static_cast<std::streamsize>(length));
}

void ByteBuffer::reserve(size_t newCapacity) {
    if (newCapacity <= capacity) {
        return;
    }
    // Default-initialised on purpose: the room stays unset (and untouched) until it is written.
    std::unique_ptr<char[]> grown(new char[newCapacity]);
    // An empty buffer may still hold a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length != 0) {
        std::memcpy(grown.get(), bytes.get(), length);
    }
    bytes = std::move(grown);
    capacity = newCapacity;
}

void ByteBuffer::write(const char* source, size_t count) {
    if (count == 0) {
        return;
    }
    if (count > capacity - length) {
        // Keeps length + count from overflowing; the throw comes before any change, so the bytes
        // already written stay.
        if (count > SIZE_MAX / 2 - length) {
            throw std::bad_array_new_length();
        }
        // Doubling keeps many small writes from copying the buffer each time: a full buffer of 100
        // bytes grows to 200 for 10 more, and to 250 for 150 more.
        reserve(std::max(length + count, capacity * 2));
    }
    std::memcpy(bytes.get() + length, source, count);
    length += count;
}

void ByteBuffer::release() {
    bytes.reset();
    length = 0;
    capacity = 0;
}

void BinaryStreamWriter::writeString(const std::string& text) {
    writeValue(static_cast<unsigned int>(text.size()));
    writeBytes(text.data(), text.size());
}

void BinaryStreamWriter::writeWidened(const float* values, size_t count, size_t stride) {
    if (!sink.needsBytes()) {
        sink.write(nullptr, count * sizeof(double));
        return;
    }
    // Gathered a few thousand at a time, so that a column of a million vertices needs no scratch of
    // its size and the sink is called once per piece, not once per value.
    constexpr size_t PIECE = 2048;
    double piece[PIECE];
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(PIECE, count - done);
        // Consecutive values lie stride floats apart, so with a stride of 5 the second piece
        // starts 2048 * 5 = 10240 floats in.
        const float* value = values + done * stride;
        for (size_t i = 0; i < n; i++, value += stride) {
            piece[i] = *value;
        }
        sink.write(reinterpret_cast<const char*>(piece), n * sizeof(double));
        done += n;
    }
}

std::string BinaryStreamReader::readString() {
    const unsigned int size = readValue<unsigned int>();
    // Checked before the string is built, so that a damaged size ends in a format error and not in
    // a huge allocation.
    require(size, 1, "text bytes");
    std::string text(data + offset, size);
    offset += size;
    return text;
}

// With 20 bytes left and elements of 8, 20 / 8 gives 2, so a count of 2 passes and 3 throws. An
// elementSize of 0 passes with any count.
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

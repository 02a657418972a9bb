/*
 * Checks how a buffer that owns a plain array handles its size, pointer and contents through
 * resizing, copying and moving, and how a key-to-value map built on an array fills its gaps. An
 * empty buffer is expected to have null for both its start and its end, whether it was never
 * filled, resized to zero, released or moved from. Pointers taken before an operation are compared
 * with those after it to tell a kept array from a new one.
 */
#include "core/simpleBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

TEST(SimpleBuffer, ResizeToTheSameSizeKeepsTheArray) {
    SimpleBuffer<float> buffer(4);
    buffer.setValues(2.5f);
    float* before = buffer.get();

    // Both the address and the values must survive, so asking for the current size may neither
    // allocate again nor clear.
    buffer.resize(4);

    EXPECT_EQ(buffer.get(), before);
    EXPECT_EQ(buffer.size, 4u);
    for (size_t i = 0; i < buffer.size; i++) {
        EXPECT_EQ(*buffer.get(i), 2.5f);
    }
}

TEST(SimpleBuffer, ResizeReplacesTheArrayAndTracksTheEnd) {
    SimpleBuffer<int> buffer;
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.get(), nullptr);
    EXPECT_EQ(buffer.getEnd(), nullptr);

    buffer.resize(3);
    EXPECT_FALSE(buffer.empty());
    EXPECT_EQ(buffer.getEnd(), buffer.get() + 3);

    buffer.resize(7);
    EXPECT_EQ(buffer.size, 7u);
    EXPECT_EQ(buffer.getEnd(), buffer.get() + 7);

    buffer.resize(0);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(buffer.get(), nullptr);
    EXPECT_EQ(buffer.getEnd(), nullptr);

    buffer.resize(2);
    buffer.release();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.get(), nullptr);
}

TEST(SimpleBuffer, OverflowingElementCountThrowsAndKeepsTheBuffer) {
    SimpleBuffer<float> buffer(2);
    buffer.setValues(1.0f);
    // With a 64-bit size_t this is 2^62 elements of 4 bytes, whose byte count of 2^64 wraps round
    // to 0. The request must be refused by element count, before the old array is given up.
    const size_t tooMany = std::numeric_limits<size_t>::max() / sizeof(float) + 1;

    EXPECT_THROW(buffer.resize(tooMany), std::bad_array_new_length);
    EXPECT_THROW(SimpleBuffer<double>{std::numeric_limits<size_t>::max()}, std::bad_array_new_length);

    ASSERT_EQ(buffer.size, 2u);
    EXPECT_EQ(*buffer.get(1), 1.0f);
}

TEST(SimpleBuffer, CopiesInAndOut) {
    const std::vector<int> source{1, 2, 3, 4, 5};
    SimpleBuffer<int> buffer(6);
    buffer.setValues(0);

    // Takes 2, 3, 4 from the source and puts them at positions 2 to 4, which leaves the zeros at
    // 0, 1 and 5.
    buffer.copyFrom(source.data() + 1, 2, 3);
    buffer.copyFrom(nullptr, 6, 0); // nothing to copy: neither pointer nor offset is looked at
    buffer.set(0, 9);

    std::vector<int> out(6);
    buffer.copyTo(out.data());
    EXPECT_EQ(out, (std::vector<int>{9, 0, 2, 3, 4, 0}));

    SimpleBuffer<int> copy;
    copy.set(buffer);
    EXPECT_EQ(copy.size, 6u);
    EXPECT_NE(copy.get(), buffer.get());
    EXPECT_EQ(*copy.get(4), 4);

    copy.set(source.data(), 2);
    EXPECT_EQ(copy.size, 2u);
    EXPECT_EQ(*copy.get(1), 2);
}

TEST(SimpleBuffer, HoldsFixedSizeArrayElements) {
    // Arrays cannot be assigned in C++, so filling and setting must copy the three floats of an
    // element one by one or as bytes.
    SimpleBuffer<float[3]> points(2);
    const float origin[3] = {0, 0, 0};
    const float up[3] = {0, 1, 0};
    points.setValues(origin);
    points.set(1, up);

    EXPECT_EQ((*points.get(0))[1], 0.0f);
    EXPECT_EQ((*points.get(1))[1], 1.0f);
    EXPECT_EQ(points.getEnd(), points.get() + 2);
}

TEST(SimpleBuffer, MoveHandsOverTheArray) {
    SimpleBuffer<char> source(5);
    char* array = source.get();

    SimpleBuffer<char> target(std::move(source));
    EXPECT_EQ(target.get(), array);
    EXPECT_EQ(target.size, 5u);
    // The source is read after the move on purpose: it must be left empty, so that the array has a
    // single owner.
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.size, 0u);
    EXPECT_EQ(source.getEnd(), nullptr);

    SimpleBuffer<char> other(1);
    other = std::move(target);
    EXPECT_EQ(other.get(), array);
    EXPECT_EQ(other.size, 5u);
    EXPECT_TRUE(target.empty());
}

#ifdef VELMORA_ASSERTIONS
TEST(SimpleBufferDeathTest, RejectsAccessOutsideTheArray) {
    SimpleBuffer<float> buffer(3);
    const float values[4] = {};
    EXPECT_DEATH(buffer.get(3), "offset < size");
    // Offset 1 plus 3 values needs 4 places where the buffer has 3. The source does hold 4 values,
    // so the target is what runs out. The backslashes keep the plus sign from being read as a
    // regex operator.
    EXPECT_DEATH(buffer.copyFrom(values, 1, 3), "this->size >= offset \\+ size");
}
#endif

TEST(BufferBasedMap, PutBeyondTheEndFillsTheGapWithMissingValues) {
    BufferBasedMap map;
    map.put(5, 7);

    for (unsigned int key = 0; key < 5; key++) {
        EXPECT_EQ(map.get(key), -1) << key;
        EXPECT_FALSE(map.isDefined(key)) << key;
    }
    EXPECT_EQ(map.get(5), 7);
    EXPECT_TRUE(map.isDefined(5));
    EXPECT_EQ(map.get(6), -1);
    // Adding one to this largest key would wrap to 0, so the lookup must treat it as out of range
    // without such a sum.
    EXPECT_EQ(map.get(static_cast<unsigned int>(-1)), -1);

    map.put(6, 0); // appended
    map.put(2, 1); // overwrites a gap
    EXPECT_EQ(map.values, (std::vector<int>{-1, -1, 1, -1, -1, 7, 0}));
}

TEST(BufferBasedMap, CopyIsIndependent) {
    BufferBasedMap map;
    map.put(0, 3);
    BufferBasedMap copy;
    copy = map;
    map.put(0, 4);
    EXPECT_EQ(copy.get(0), 3);
}

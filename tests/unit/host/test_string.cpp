/*
 * Pins down the text, status and array classes that plug-in code uses. Most string tests run a
 * table of inputs and expected results and print the input on failure. The tests stand alone,
 * sharing nothing but toVector. Edge cases carry much of the weight: null and empty text, indices
 * out of range, numbers too large for their type, and arguments that alias the result.
 */
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Standard containers let gtest compare the pieces in one step and print both lists when they
// differ.
std::vector<std::string> toVector(const MStringArray& pieces) {
    std::vector<std::string> result;
    for (const MString& piece : pieces) {
        result.push_back(piece.asChar());
    }
    return result;
}

} // namespace

TEST(MString, FormatReplacesNumberedArguments) {
    struct Case {
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"^1s and ^2s", "one and two"},
        {"^2s^1s^2s", "twoonetwo"},   // repeated and out of order
        {"^9s|^3s|", "nine||"},       // arguments not given are empty
        {"100^^ ^1", "100^ ^1"},      // escaped caret, incomplete marker
        {"^0s ^1x ^s", "^0s ^1x ^s"}, // not markers
        {"pluginCallbacks.^1s(^2s)", "pluginCallbacks.one(two)"},
    };
    for (const Case& c : cases) {
        MString result;
        // Nine arguments are passed, with the third to eighth empty. That is why ^9s gives "nine"
        // while ^3s leaves nothing between the bars.
        EXPECT_EQ(result.format(c.format, "one", "two", MString(), MString(), MString(), MString(), MString(),
                                MString(), "nine"),
                  MStatus::kSuccess);
        EXPECT_EQ(result, c.expected) << c.format;
    }

    // Argument text is inserted as it is, never expanded again.
    MString nested;
    // The text put in for ^1s looks like a marker itself. A second pass over the result would turn
    // it into "x/x".
    nested.format("^1s/^2s", "^2s", "x");
    EXPECT_EQ(nested, "^2s/x");

    // The format may be the string being replaced.
    MString self("[^1s]");
    // The format has to be read in full before the result replaces it, since both are the same
    // object.
    self.format(self, "in");
    EXPECT_EQ(self, "[in]");
}

TEST(MString, NumericTestsAndConversions) {
    // isInt and isDouble judge the whole text, while asInt and asDouble read as much of a leading
    // number as they can. So "-2.5e2" is -250 as a double but -2 as an int, because the integer
    // reading stops at the dot. "1e400" overflows a double and reads as 0, not infinity.
    // 4294967297 is 2^32 + 1, which would become 1 if it wrapped to 32 bits.
    struct Case {
        const char* text;
        bool isInt;
        bool isDouble;
        int asInt;
        double asDouble;
    };
    const Case cases[] = {
        {"42", true, true, 42, 42.0},
        {" -7 ", true, true, -7, -7.0},
        {"1.5", false, true, 1, 1.5},
        {"-2.5e2", false, true, -2, -250.0},
        {".5", false, true, 0, 0.5},
        {"12abc", false, false, 12, 12.0}, // a leading number is read, but the text is not a number
        {"abc", false, false, 0, 0.0},
        {"", false, false, 0, 0.0},
        {"   ", false, false, 0, 0.0},
        // Only decimal notation counts: no hexadecimal, infinities or NaN sneaking into values.
        {"0x10", false, false, 0, 0.0},
        {"nan", false, false, 0, 0.0},
        {"inf", false, false, 0, 0.0},
        {"-infinity", false, false, 0, 0.0},
        {"1e400", false, false, 1, 0.0},
        // Integers beyond the range of int are not ints; the conversion saturates instead of wrapping.
        {"4294967297", false, true, 2147483647, 4294967297.0},
        {"-4294967297", false, true, -2147483647 - 1, -4294967297.0},
    };
    for (const Case& c : cases) {
        const MString text(c.text);
        EXPECT_EQ(text.isInt(), c.isInt) << '"' << c.text << '"';
        EXPECT_EQ(text.isDouble(), c.isDouble) << '"' << c.text << '"';
        EXPECT_EQ(text.asInt(), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(text.asDouble(), c.asDouble) << '"' << c.text << '"';
    }
    EXPECT_FLOAT_EQ(MString("0.25").asFloat(), 0.25f);
}

TEST(MString, SplitDropsEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}}, {",,a,,b,", {"a", "b"}}, {",,,", {}}, {"", {}}, {"single", {"single"}},
    };
    for (const Case& c : cases) {
        // The array starts with an entry in it to show that split replaces the contents instead of
        // appending, even when the text yields no pieces.
        MStringArray pieces{"left over"};
        EXPECT_EQ(MString(c.text).split(',', pieces), MStatus::kSuccess);
        EXPECT_EQ(toVector(pieces), c.pieces) << '"' << c.text << '"';
    }
}

// Both ends are inclusive, so (0, 2) gives three characters. A start below 0 counts as 0 and an
// end past the text stops at its last character; a range that is then empty gives an empty string.
TEST(MString, SubstringClampsToTheText) {
    const MString text("hello");
    EXPECT_EQ(text.substring(0, 2), "hel");
    EXPECT_EQ(text.substring(3, 100), "lo");
    EXPECT_EQ(text.substring(-5, 1), "he");
    EXPECT_EQ(text.substring(4, 2), "");
    EXPECT_EQ(text.substring(10, 12), "");
    EXPECT_EQ(text.substring(2, -1), "");
    EXPECT_EQ(MString().substring(0, 0), "");
}

TEST(MString, Utf8LengthsAndConstruction) {
    const MString text("h\xC3\xA9llo \xE2\x82\xAC"); // "héllo €"
    // The accented letter takes two bytes and the euro sign three: 1 + 2 + 3 + 1 + 3 = 10 bytes,
    // but 7 characters. substringW counts in characters, so index 6 is the euro sign although it
    // begins at byte 7.
    EXPECT_EQ(text.length(), 10u);
    EXPECT_EQ(text.numChars(), 7u);
    EXPECT_EQ(text.substringW(1, 1), "\xC3\xA9");
    EXPECT_EQ(text.substringW(6, 6), "\xE2\x82\xAC");

    EXPECT_EQ(MString(nullptr), "");
    EXPECT_EQ(MString("abcdef", 3), "abc");
    EXPECT_EQ(MString("abc", -1), ""); // a negative byte count is no count
    // With a null pointer the byte count must be ignored, as there is nothing to read.
    EXPECT_EQ(MString(nullptr, 4), "");
}

TEST(MString, ConcatenationAndComparison) {
    EXPECT_EQ(MString("vertex ") + 3, "vertex 3");
    EXPECT_EQ(MString("count ") + 7u, "count 7");
    EXPECT_EQ(MString("w=") + 0.1, "w=0.1"); // shortest text that reads back exactly
    // The division binds tighter than the plus, so a single number is appended.
    EXPECT_EQ(MString("w=") + 1.0 / 3.0, "w=0.3333333333333333");
    EXPECT_EQ(MString("big ") + 1.0e20, "big 1e+20");
    EXPECT_EQ("a" + MString("b") + "c", "abc");

    // Each type needs its own form of append: the integer keeps its sign, and the char is added as
    // a character, not as its numeric code.
    MString text("x");
    text += -2;
    text += 0.5f;
    text += '!';
    EXPECT_EQ(text, "x-20.5!");
    EXPECT_EQ(MString("1.5").asDouble(), 1.5); // formatted numbers read back

    EXPECT_TRUE(MString("abc") == "abc");
    EXPECT_TRUE(MString("abc") != MString("abd"));
    EXPECT_TRUE(MString("abc") < MString("abd"));
    EXPECT_TRUE(MString("b") > MString("abc"));
    // Null compares equal to an empty string, in line with construction from null above.
    EXPECT_TRUE(MString() == nullptr);
    EXPECT_EQ(MString("MiXed").toLowerCase(), "mixed");
    EXPECT_EQ(MString("a.b.c").rindex('.'), 3);
    EXPECT_EQ(MString("abc").index('z'), -1);

    MString replaced("a-b-c");
    // The replacement contains the text searched for, so the search has to resume after what was
    // inserted; otherwise it would keep finding the same dash. An empty search text has no
    // meaningful position and is refused.
    EXPECT_EQ(replaced.substitute("-", "+-"), MStatus::kSuccess);
    EXPECT_EQ(replaced, "a+-b+-c");
    EXPECT_EQ(replaced.substitute("", "x"), MStatus::kInvalidParameter);
}

// The numbers themselves are fixed, gaps included, so adding a code must not shift the others. As
// a bool a status means success, the reverse of its number: kSuccess is 0 yet converts to true.
TEST(MStatus, CodesHaveTheHostValues) {
    EXPECT_EQ(MStatus::kSuccess, 0);
    EXPECT_EQ(MStatus::kFailure, 1);
    EXPECT_EQ(MStatus::kInsufficientMemory, 2);
    EXPECT_EQ(MStatus::kInvalidParameter, 3);
    EXPECT_EQ(MStatus::kNotImplemented, 6);
    EXPECT_EQ(MStatus::kNotFound, 7);
    EXPECT_EQ(MStatus::kEndOfFile, 8);

    const MStatus fine;
    EXPECT_FALSE(fine.error());
    EXPECT_TRUE(static_cast<bool>(fine));
    const MStatus failed(MStatus::kNotFound);
    EXPECT_TRUE(failed.error());
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_EQ(failed.statusCode(), MStatus::kNotFound);
    EXPECT_NE(failed, fine);
}

TEST(MStatus, PerrorWritesMessageToStandardError) {
    MStatus status(MStatus::kInvalidParameter, "weights must not be negative");
    testing::internal::CaptureStderr();
    status.perror("setWeights");
    // Without a context string the line begins with the code's name in brackets, and without a
    // message of its own the status supplies a default text for its code.
    MStatus(MStatus::kFailure).perror();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "setWeights: weights must not be negative\n(kFailure): Unexpected Internal Failure\n");

    status.setErrorString("other");
    EXPECT_EQ(status.errorString(), "other");
    // clear must reset the code and the custom message together, or a successful status would
    // still report "other".
    status.clear();
    EXPECT_FALSE(status.error());
    EXPECT_EQ(status.errorString(), "Success");
}

TEST(MHostArray, LengthAppendInsertRemove) {
    MIntArray values;
    EXPECT_EQ(values.setLength(3), MStatus::kSuccess);
    EXPECT_EQ(values, MIntArray({0, 0, 0}));
    values.append(7);
    // insert and set take the value first and the index second, which is easy to swap when both
    // are integers: this puts 5 at index 0.
    EXPECT_EQ(values.insert(5, 0), MStatus::kSuccess);
    EXPECT_EQ(values.insert(9, values.length()), MStatus::kSuccess); // inserting at the end appends
    EXPECT_EQ(values, MIntArray({5, 0, 0, 0, 7, 9}));
    EXPECT_EQ(values.remove(1), MStatus::kSuccess);
    EXPECT_EQ(values.set(4, 0), MStatus::kSuccess);
    EXPECT_EQ(values, MIntArray({4, 0, 0, 7, 9}));
    values.setLength(2);
    EXPECT_EQ(values, MIntArray({4, 0}));

    // Out-of-range edits fail and change nothing.
    EXPECT_EQ(values.insert(1, 3), MStatus::kFailure);
    // With a length of 2, index 2 is already out of range for remove and set. For insert it would
    // still mean appending, which is why the insert above tries 3.
    EXPECT_EQ(values.remove(2), MStatus::kFailure);
    EXPECT_EQ(values.set(1, 2), MStatus::kFailure);
    EXPECT_EQ(values, MIntArray({4, 0}));

    MDoubleArray copied(3, 1.5);
    // get copies into memory the caller provides, so the buffer needs room for all three elements.
    double raw[3] = {};
    copied.get(raw);
    EXPECT_EQ(raw[2], 1.5);
    EXPECT_EQ(MDoubleArray(raw, 3), copied);
    copied.clear();
    EXPECT_EQ(copied.length(), 0u);
}

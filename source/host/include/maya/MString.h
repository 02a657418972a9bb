// The host's string: UTF-8 text with the conversions and the ^Ns formatting that plug-ins use.
#pragma once

#include <maya/MStatus.h>
#include <maya/MTypes.h>

#include <iosfwd>
#include <string>

class MStringArray;

class HOSTAPI_EXPORT MString {
public:
    MString() = default;
    MString(const char* text) : text_(text != nullptr ? text : "") {}
    // A negative byteCount counts as 0.
    MString(const char* text, int byteCount)
        : text_(text != nullptr && byteCount > 0 ? std::string(text, static_cast<size_t>(byteCount)) : "") {}
    MString(const std::string& text) : text_(text) {}

    const char* asChar() const { return text_.c_str(); }
    const char* asUTF8() const { return text_.c_str(); }
    const std::string& str() const { return text_; }

    // Length in bytes of the UTF-8 text.
    unsigned int length() const { return static_cast<unsigned int>(text_.size()); }
    // Number of Unicode code points.
    unsigned int numChars() const;
    bool isEmpty() const { return text_.empty(); }
    void clear() { text_.clear(); }
    MString& set(const char* text) { return *this = MString(text); }

    // Numeric conversions of decimal text. The "is" tests accept the whole text (surrounding spaces
    // allowed) only, and an int only within the range of int; the "as" conversions read a leading
    // number and give 0 when there is none. Hexadecimal, "inf", "nan" and numbers too large for a
    // double are not numbers here; asInt saturates at the limits of int.
    bool isInt() const;
    bool isDouble() const;
    bool isFloat() const { return isDouble(); }
    int asInt() const;
    unsigned int asUnsigned() const;
    double asDouble() const;
    float asFloat() const;

    MString toLowerCase() const;
    MString toUpperCase() const;
    // Byte index of the first/last occurrence of c, or -1.
    int index(char c) const;
    int rindex(char c) const;
    // Bytes start .. end, both inclusive; an empty string when the range is empty or out of bounds.
    MString substring(int start, int end) const;
    MString substringW(int start, int end) const;
    // Splits at every occurrence of c; empty pieces are dropped, as the host does.
    MStatus split(char c, MStringArray& pieces) const;
    MStatus substitute(const MString& from, const MString& to);
    MStatus substituteFirst(const MString& from, const MString& to);

    // Replaces this string by fmt with ^1s .. ^9s replaced by the given arguments.
    // "^^" stands for a literal caret.
    MStatus format(const MString& fmt, const MString& arg1 = MString(), const MString& arg2 = MString(),
                   const MString& arg3 = MString(), const MString& arg4 = MString(),
                   const MString& arg5 = MString(), const MString& arg6 = MString(),
                   const MString& arg7 = MString(), const MString& arg8 = MString(),
                   const MString& arg9 = MString());

    MString& operator+=(const MString& other) {
        text_ += other.text_;
        return *this;
    }
    MString& operator+=(const char* other) {
        text_ += other != nullptr ? other : "";
        return *this;
    }
    MString& operator+=(char c) {
        text_ += c;
        return *this;
    }
    MString& operator+=(int value);
    MString& operator+=(unsigned int value);
    MString& operator+=(double value);
    MString& operator+=(float value) { return *this += static_cast<double>(value); }

    bool operator==(const MString& other) const { return text_ == other.text_; }
    bool operator!=(const MString& other) const { return text_ != other.text_; }
    bool operator==(const char* other) const { return text_ == (other != nullptr ? other : ""); }
    bool operator!=(const char* other) const { return !(*this == other); }
    bool operator<(const MString& other) const { return text_ < other.text_; }
    bool operator>(const MString& other) const { return text_ > other.text_; }

private:
    std::string text_;
};

HOSTAPI_EXPORT MString operator+(const MString& a, const MString& b);
HOSTAPI_EXPORT MString operator+(const MString& a, const char* b);
HOSTAPI_EXPORT MString operator+(const char* a, const MString& b);
HOSTAPI_EXPORT MString operator+(const MString& a, int value);
HOSTAPI_EXPORT MString operator+(const MString& a, unsigned int value);
HOSTAPI_EXPORT MString operator+(const MString& a, double value);
HOSTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const MString& text);

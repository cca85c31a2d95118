// Tests of the whole-or-nothing appends of the 64-byte text buffer.
#include "machine/Buffer64.h"

#include <gtest/gtest.h>

#include <string>

TEST(Buffer64, AppendsOnlyWhatFitsWhole)
{
    Buffer64 buffer;
    EXPECT_EQ(buffer.length, 0);
    EXPECT_STREQ(buffer.text, "");
    const std::string sixty(60, 'a');
    buffer.append(sixty.c_str());
    // Appending "bcde" would bring the length to 64, one past the 63 characters the buffer keeps
    // before its NUL, so the whole string is refused instead of being cut short.
    buffer.append("bcde");  // 64 would not fit
    EXPECT_EQ(buffer.length, 60);
    buffer.append("bcd");
    EXPECT_EQ(buffer.length, 63);
    EXPECT_EQ(std::string(buffer.text), sixty + "bcd");
    // At 63 characters the buffer is full, so even a single character is refused and the length
    // stays the same.
    buffer.append('x');
    EXPECT_EQ(buffer.length, 63);
}

TEST(Buffer64, SingleCharactersStopAtSixtyThree)
{
    Buffer64 buffer;
    buffer.append(62, std::string(62, 'a').c_str());
    buffer.append('b');
    EXPECT_EQ(buffer.length, 63);
    EXPECT_EQ(buffer.text[62], 'b');
    EXPECT_EQ(buffer.text[63], '\0');
}

TEST(Buffer64, CountedAndBufferAppends)
{
    Buffer64 buffer;
    buffer.append(3, "abcdef");
    EXPECT_STREQ(buffer.text, "abc");
    // A negative count appends nothing and leaves the text as it was.
    buffer.append(-1, "x");
    EXPECT_STREQ(buffer.text, "abc");
    Buffer64 other;
    other.append("de");
    buffer.append(other);
    EXPECT_STREQ(buffer.text, "abcde");
    EXPECT_EQ(buffer.length, 5);

    Buffer64 full;
    full.append(std::string(63, 'z').c_str());
    // Adding 63 characters to the 5 already held would make 68, so the other buffer's text is
    // dropped whole.
    buffer.append(full);
    EXPECT_STREQ(buffer.text, "abcde");
    const std::string overlong(1000, 'y');
    buffer.append(overlong.c_str());
    EXPECT_STREQ(buffer.text, "abcde");
}

// A fixed 64-byte text buffer that screen and printout lines are composed in.
#pragma once

// Up to 63 characters, always NUL-terminated. An append that would not fit whole changes nothing.
struct Buffer64 {
    static constexpr int SIZE = 64;

    int length = 0;
    char text[SIZE] = {};

    void append(char c);
    void append(const char* s);
    // The first `n` bytes of `s`.
    void append(int n, const char* s);
    void append(const Buffer64& other);
};

// The first argument of a tool that takes an output name and no options but help.
#pragma once

#include <cstdio>
#include <cstring>

namespace SheetOptions {

// Answers "--help" or "-h" with `usage` on standard output (exit 0) and any other argument that
// starts with "-" with `usage` on standard error (exit 2): a mistyped option never becomes an
// output file's name. -1 when `argument` is a name to go on with; a name that starts with "-" is
// given as "./-name".
inline int answerOption(const char* tool, const char* argument, const char* usage)
{
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argument[0] == '-') {
        std::fprintf(stderr, "%s: %s: unknown option\n", tool, argument);
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}

}  // namespace SheetOptions

// Row loops that are also built for wider vectors, picked at run time.
#pragma once

// On x86-64 a loop marked with this is also built for AVX-512 and AVX2, and the processor's best
// is picked at run time: eight or four values a step instead of two. Without FMA, which the
// files using it are not built to contract into, every operation rounds as in the plain build.
// The sanitizer builds keep the plain loops only: the run-time pick happens while the program is
// loaded, before a sanitizer's run time is ready for the checks it would make there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__)
#define WIDE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define WIDE_VECTOR_CLONES
#endif

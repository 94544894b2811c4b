#pragma once
// What a fuzz target asserts of a reader's result: a broken promise ends the run as a crash, so
// that libFuzzer keeps the input.

inline void fuzzCheck(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

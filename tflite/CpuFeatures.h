// Whether this CPU runs the kernels' AVX2 + FMA paths; read once.
#pragma once

namespace tflite {

inline bool HasAvx2Fma() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

}  // namespace tflite

/*
 * True only where an x86-64 processor reports AVX2, BMI2 and PCLMUL at run time.
 */
#include "OnDemandBaseline.h"

namespace OnDemandBaseline {

bool available()
{
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul");
#else
    return false;
#endif
}

} // namespace OnDemandBaseline

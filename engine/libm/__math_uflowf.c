/*
 * Underflows on purpose: 2^-95 squared is below float's smallest subnormal.
 */
#include "libm.h"

float __math_uflowf(uint32_t sign)
{
	return __math_xflowf(sign, 0x1p-95f);
}

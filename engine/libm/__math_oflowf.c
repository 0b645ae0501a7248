/*
 * Overflows on purpose: 2^97 squared is beyond float's range.
 */
#include "libm.h"

float __math_oflowf(uint32_t sign)
{
	return __math_xflowf(sign, 0x1p97f);
}

/*
 * Multiplies y by itself, negating the result for nonzero sign.
 */
#include "libm.h"

float __math_xflowf(uint32_t sign, float y)
{
	return eval_as_float(fp_barrierf(sign ? -y : y) * y);
}

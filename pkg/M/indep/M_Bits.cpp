/*
 * Bit counts and power-of-two rounding for unsigned 32-bit values, built on Mp_LeadingZeros and
 * Mp_TrailingZeros.
 */
#include "M_Fixed.h"

#include "M/indep/Mp_Fixed.h"

int32_t M_LeadingZeros(uint32_t x)
{
	return Mp_LeadingZeros(x);
}

int32_t M_TrailingZeros(uint32_t x)
{
	return Mp_TrailingZeros(x);
}

int32_t M_BitsUsed(uint32_t x)
{
	return 32 - Mp_LeadingZeros(x);
}

uint32_t M_RoundDownToPowerOf2(uint32_t x)
{
	return x == 0 ? 0 : 0x80000000u >> Mp_LeadingZeros(x);
}

uint32_t M_RoundUpToPowerOf2(uint32_t x)
{
	if (x <= 1)
		return 1;
	if (x > 0x80000000u)
		return 0;
	// For x = 5, x-1 = 4 has 29 leading zeros, so the result is 0x80000000 >> 28 = 8.
	return 0x80000000u >> (Mp_LeadingZeros(x - 1) - 1);
}

/*
 * EMUL_Script.cpp -- the double-byte script setting and the character-byte test (Shift-JIS).
 */
#include "EMUL.h"

namespace {

bool gDoubleByteScript = false;

bool IsShiftJisLead(uint8_t byte)
{
	return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

} // namespace

int32_t EMUL_IsDoubleByteScript(void)
{
	return gDoubleByteScript ? 1 : 0;
}

void EMUL_SetDoubleByteScript(int32_t on)
{
	gDoubleByteScript = on != 0;
}

int32_t EMUL_IsLeadByte(uint8_t byte)
{
	return gDoubleByteScript && IsShiftJisLead(byte);
}

int32_t EMUL_CharByte(const char *text, int32_t offset)
{
	if (!gDoubleByteScript || !text || offset < 0)
		return EMUL_SingleByte;
	/* Whether a byte starts a pair depends on everything before it, so walk from the start. */
	int32_t i = 0;
	for (;;) {
		const bool pair = IsShiftJisLead((uint8_t)text[i]) && text[i + 1] != '\0';
		if (i == offset)
			return pair ? EMUL_FirstByte : EMUL_SingleByte;
		if (pair && i + 1 == offset)
			return EMUL_LastByte;
		if (text[i] == '\0')
			return EMUL_SingleByte;
		i += pair ? 2 : 1;
	}
}

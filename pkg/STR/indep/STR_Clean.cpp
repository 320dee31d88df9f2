/*
 * STR_Clean.cpp -- character cleaning: the symbols of the built-in texts that a double-byte script
 * would misread, and reduction to 7-bit text.
 */
#include <cstring>

#include "EMUL.h"
#include "STR.h"
#include "STR/indep/STRp_Table.h"

namespace {

/* The spelled-out form of a symbol byte, or null for any other byte. */
const char *SymbolText(uint8_t byte)
{
	// Maps the few symbol bytes listed here to ASCII text of at most three characters;
	// MakeTableDBCSafe sizes its buffer on that limit.
	switch (byte) {
	case 0x99: return "TM";
	case 0xA9: return "(C)";
	case 0xB0: return "dgr";
	case 0xB7: return "*";
	case 0xBC: return "d";
	default: return nullptr;
	}
}

ErrCode Clean(const char *src, char replacementChar, bool sevenBit, int32_t dstSize, char *dst,
              int32_t *changed)
{
	bool anyChange = false;
	size_t out = 0;
	// One byte is kept back for the terminator, which is why dstSize must be at least 1.
	const size_t room = (size_t)dstSize - 1;
	for (size_t in = 0; src[in] != '\0';) {
		const uint8_t byte = (uint8_t)src[in];
		char single[2] = {(char)byte, '\0'};
		const char *piece = single;
		size_t consumed = 1;
		bool replaced = false;
		// A lead byte followed by another byte is a double-byte pair and becomes one replacement
		// character; a lead byte at the very end falls through to the single-byte cases.
		if (sevenBit && replacementChar && EMUL_IsLeadByte(byte) && src[in + 1] != '\0') {
			single[0] = replacementChar;
			consumed = 2;
			replaced = true;
		} else if (const char *symbol = SymbolText(byte)) {
			// Symbols are spelled out in both modes, even when no replacement character is given.
			piece = symbol;
			replaced = true;
		} else if (sevenBit && replacementChar && byte >= 0x80) {
			// Other high bytes are replaced only in 7-bit mode with a nonzero replacement
			// character; otherwise they are copied as they stand.
			single[0] = replacementChar;
			replaced = true;
		}
		const size_t pieceLength = std::strlen(piece);
		// A piece that does not fit ends the copy whole rather than being cut; e.g. "A" followed
		// by byte A9 into 4 bytes gives "A", since 1 + 3 exceeds the room of 3, and changed stays
		// 0.
		if (out + pieceLength > room)
			break;
		std::memcpy(dst + out, piece, pieceLength);
		out += pieceLength;
		in += consumed;
		// changed reflects only pieces actually copied; cutting the text short is not counted as a
		// change.
		anyChange = anyChange || replaced;
	}
	dst[out] = '\0';
	if (changed)
		*changed = anyChange ? 1 : 0;
	return VT_ErrNone;
}

} // namespace

ErrCode STR_MakeDBCSSafeStr(const char *src, int32_t dstSize, char *dst, int32_t *changed)
{
	if (changed)
		*changed = 0;
	if (!src || !dst || dstSize < 1)
		return STRp_ReportBadParam(STRp_SiteClean, "STR_MakeDBCSSafeStr");
	// With no replacement character and 7-bit mode off, only the symbol bytes change.
	return Clean(src, '\0', false, dstSize, dst, changed);
}

ErrCode STR_CleanTo7BitOnly(const char *src, char replacementChar, int32_t dstSize, char *dst,
                            int32_t *changed)
{
	if (changed)
		*changed = 0;
	if (!src || !dst || dstSize < 1)
		return STRp_ReportBadParam(STRp_SiteClean, "STR_CleanTo7BitOnly");
	return Clean(src, replacementChar, true, dstSize, dst, changed);
}

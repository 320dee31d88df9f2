/*
 * Fuzz harness of the keyframe text reader: reads the input as clipboard text and, when it is
 * accepted, writes the scrap back as text and makes its streams constant, as a paste would.
 */
#include <cstring>

#include "BEE.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::StartLibrary();
	Handle text = U_AllocateHandleQuiet((uint32_t)size, 0);
	if (!text)
		return 0;
	if (size > 0)
		std::memcpy(*text, data, size);
	BEE_ScrapH scrap = nullptr;
	if (BEE_ConvertScrapFromPublic(BEE_FLAVOR_TEXT, text, &scrap) == 0 && scrap) {
		Handle written = nullptr;
		if (BEE_ConvertScrapToPublic(scrap, BEE_FLAVOR_TEXT, &written) == 0)
			U_FreeHandle(written);
		BEE_MakeScrapStreamsConstant(scrap);
		BEE_DisposeScrap(scrap);
	}
	U_FreeHandle(text);
	return 0;
}

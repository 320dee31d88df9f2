/*
 * U_SubString.cpp -- message templates: "^k" (string), "^Lk" (integer) and "^Fk" (floating)
 * arguments k = 1..9 filled in order.
 *
 * Tags are looked for only in the template's own text: an argument that happens to contain "^2"
 * (a file name, say) is never taken for a tag. Tags are matched at character boundaries only, so
 * the second byte of a double-byte character is never read as a caret.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

constexpr size_t kWorkSize = U_SUBSTRING_WORK_SIZE;
constexpr size_t kNotFound = (size_t)-1;

/* The text being filled, with a mark on every byte that came from an argument, and room to
 * join a replacement before it is cut back to size. */
struct WorkText {
	char text[kWorkSize];
	bool fromArgument[kWorkSize];
	size_t length;
	char joined[2 * kWorkSize];
	bool joinedMarks[2 * kWorkSize];
};

size_t FindTag(const WorkText &work, const char *tag)
{
	const size_t tagLength = std::strlen(tag);
	size_t i = 0;
	while (i + tagLength <= work.length) {
		if (std::memcmp(work.text + i, tag, tagLength) == 0) {
			bool fromTemplate = true;
			for (size_t j = i; j < i + tagLength; ++j)
				fromTemplate = fromTemplate && !work.fromArgument[j];
			if (fromTemplate)
				return i;
		}
		const bool pair = EMUL_IsLeadByte((uint8_t)work.text[i]) && work.text[i + 1] != '\0';
		i += pair ? 2 : 1;
	}
	return kNotFound;
}

/* Replaces tagLength bytes at pos by value; the result is cut to kWorkSize - 1 bytes without
 * splitting a double-byte character. */
void Replace(WorkText &work, size_t pos, size_t tagLength, const char *value)
{
	char *joined = work.joined;
	bool *joinedMarks = work.joinedMarks;
	const size_t valueLength = Up_SafeCut(value, kWorkSize - 1);
	const size_t tailLength = work.length - pos - tagLength;
	std::memcpy(joined, work.text, pos);
	std::memcpy(joined + pos, value, valueLength);
	std::memcpy(joined + pos + valueLength, work.text + pos + tagLength, tailLength);
	std::memcpy(joinedMarks, work.fromArgument, pos);
	std::memset(joinedMarks + pos, 1, valueLength);
	std::memcpy(joinedMarks + pos + valueLength, work.fromArgument + pos + tagLength, tailLength);
	const size_t joinedLength = pos + valueLength + tailLength;
	joined[joinedLength] = '\0';

	work.length = Up_SafeCut(joined, kWorkSize - 1);
	std::memcpy(work.text, joined, work.length);
	std::memcpy(work.fromArgument, joinedMarks, work.length);
	work.text[work.length] = '\0';
}

} // namespace

ErrCode U_SubString(char *dst, int32_t maxLen, const char *templateText, ...)
{
	if (!dst || !templateText || maxLen < 0) {
		if (dst)
			dst[0] = '\0';
		return Up_ReportBadParam(Up_SiteSubString, "U_SubString");
	}

	WorkText work;
	work.length = Up_SafeCut(templateText, kWorkSize - 1);
	std::memcpy(work.text, templateText, work.length);
	work.text[work.length] = '\0';
	std::memset(work.fromArgument, 0, work.length);

	va_list args;
	va_start(args, templateText);
	for (char k = '1'; k <= '9'; ++k) {
		const char plainTag[] = {'^', k, '\0'};
		const char integerTag[] = {'^', 'L', k, '\0'};
		const char floatTag[] = {'^', 'F', k, '\0'};
		char number[U_NUM_TEXT_SIZE];
		size_t pos;
		if ((pos = FindTag(work, plainTag)) != kNotFound) {
			const char *value = va_arg(args, const char *);
			Replace(work, pos, 2, value ? value : "");
		} else if ((pos = FindTag(work, integerTag)) != kNotFound) {
			std::snprintf(number, sizeof number, "%ld", (long)va_arg(args, int32_t));
			Replace(work, pos, 3, number);
		} else if ((pos = FindTag(work, floatTag)) != kNotFound) {
			/* Six decimals, trailing zeros trimmed, the locale's characters applied. */
			if (U_FormatNum(va_arg(args, double), U_NumTrimZeros, 0, 6, number) != VT_ErrNone)
				number[0] = '\0';
			Replace(work, pos, 3, number);
		} else {
			break;
		}
	}
	va_end(args);

	const size_t kept = maxLen == 0 ? work.length : Up_SafeCut(work.text, (size_t)maxLen - 1);
	std::memcpy(dst, work.text, kept);
	dst[kept] = '\0';
	return VT_ErrNone;
}

/*
 * STR_Replace.cpp -- replacement tags: one build of the tables can carry alternative texts
 * ("{{*NAME*}}text") and the client picks one set by its tag.
 */
#include <cstring>

#include "STR.h"
#include "STR/indep/STRp_Table.h"
#include "U.h"

namespace {

constexpr size_t kLongestTag = 31;
constexpr char kOpen[] = "{{*";
constexpr char kClose[] = "*}}";
constexpr size_t kMarkLength = 3;

char gTag[kLongestTag + 1] = "";

enum class Choice { None, Chosen, BadTag };

struct Chosen {
	const char *text;
	size_t length;
};

/* What the entry becomes under the active tag, whose part before its closing "*}}" is tagOpen. */
Choice ChooseAlternative(const char *entry, const char *tagOpen, size_t tagOpenLength, Chosen &chosen)
{
	const char *first = std::strstr(entry, kOpen);
	if (!first)
		return Choice::None;
	for (const char *marker = first; marker; marker = std::strstr(marker + kMarkLength, kOpen)) {
		if (std::strncmp(marker, tagOpen, tagOpenLength) != 0)
			continue;
		const char *afterName = marker + tagOpenLength;
		if (std::strncmp(afterName, kClose, kMarkLength) == 0) {
			const char *text = afterName + kMarkLength;
			const char *end = std::strstr(text, kOpen);
			chosen = {text, end ? (size_t)(end - text) : std::strlen(text)};
			return Choice::Chosen;
		}
		/* A longer name that merely begins like the tag is another alternative; a marker with no
		 * "*}}" before the next one is broken. */
		const char *close = std::strstr(marker + kMarkLength, kClose);
		const char *next = std::strstr(marker + kMarkLength, kOpen);
		if (!close || (next && next < close))
			return Choice::BadTag;
	}
	chosen = {entry, (size_t)(first - entry)};
	return Choice::Chosen;
}

} // namespace

ErrCode STR_UseReplacementTag(const char *tag)
{
	if (!tag) {
		gTag[0] = '\0';
		return VT_ErrNone;
	}
	const size_t length = std::strlen(tag);
	if (length > kLongestTag)
		return VT_ErrNone;
	std::memcpy(gTag, tag, length + 1);
	return VT_ErrNone;
}

ErrCode STRp_ApplyReplacementTag(const STRp_Entries &entries)
{
	if (gTag[0] == '\0')
		return VT_ErrNone;
	size_t tagOpenLength = std::strlen(gTag);
	if (tagOpenLength >= kMarkLength && std::strcmp(gTag + tagOpenLength - kMarkLength, kClose) == 0)
		tagOpenLength -= kMarkLength;

	for (int32_t i = 0; i < entries.count; ++i) {
		const char *entry = (*entries.strings)[i];
		if (!entry)
			continue;
		Chosen chosen{};
		switch (ChooseAlternative(entry, gTag, tagOpenLength, chosen)) {
		case Choice::None:
			break;
		case Choice::BadTag:
			Up_ReportErrString(VT_LOC(VT_PkgSTR, STRp_SiteBadTag), U_SevWarning,
			                   STRp_Text(STRp_MsgBadTag));
			break;
		case Choice::Chosen:
			if (ErrCode err = STRp_SetPrivateEntry(entries, i, chosen.text, chosen.length,
			                                       STRp_Untranslated(entries, i),
			                                       STRp_MsgReplacementEntry))
				return err;
			break;
		}
	}
	return VT_ErrNone;
}

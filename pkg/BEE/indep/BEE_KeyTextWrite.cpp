/*
 * BEE_KeyTextWrite.cpp -- a scrap in its public flavours: the keyframe text of a keyframes scrap,
 * the message a layers scrap gives as text.
 */
#include "BEE/indep/BEEp_Cmd.h"

#include <cstdio>
#include <cstring>

namespace {

// Lines end with CRLF, which SplitLines reads as a single line break.
const char kEol[] = "\r\n";

struct Text {
	std::string s;
	void Line(const std::string &line) { s += line + kEol; }
};

// %g keeps six significant digits, so 12345.678 is written as "12345.7".
std::string Num(double value)
{
	char buffer[64];
	std::snprintf(buffer, sizeof buffer, "%g", value);
	return buffer;
}

std::string Int(long value)
{
	char buffer[32];
	std::snprintf(buffer, sizeof buffer, "%ld", value);
	return buffer;
}

// A zero scale reads as 0 rather than dividing by zero.
double Seconds(const M_Ratio &r)
{
	return r.scale ? (double)r.value / (double)r.scale : 0.0;
}

void Header(Text &text, const BEE_ScrapHeader &h)
{
	// Units per second is the reciprocal of the frame duration: {1000, 29970} is written as 29.97.
	const double frame = Seconds(h.frameDuration);
	const std::pair<int32_t, std::string> lines[] = {
		{BEEp_StrKeyTextUnitsPerSecond, Num(frame ? 1.0 / frame : 0.0)},
		{BEEp_StrKeyTextSourceWidth, Int(h.sourceWidth)},
		{BEEp_StrKeyTextSourceHeight, Int(h.sourceHeight)},
		{BEEp_StrKeyTextSourceAspect, Num(Seconds(h.sourcePixelAspect))},
		{BEEp_StrKeyTextCompAspect, Num(Seconds(h.compPixelAspect))},
	};
	for (const auto &[label, value] : lines)
		text.Line(std::string("\t") + BEEp_Str(label) + "\t" + value);
	text.Line("");
}

// Streams made from text are always written. Otherwise, types below BEE_STREAM_TYPE_FIRST_WRITTEN
// are skipped, and so is every fourth type counting from BEE_STREAM_TYPE_FIRST_MASK within the
// mask range.
bool Written(const BEE_ScrapStream &s)
{
	if (s.flags & BEE_ScrapStreamFromText)
		return true;
	if (s.streamType < BEE_STREAM_TYPE_FIRST_WRITTEN)
		return false;
	const bool mask = s.streamType >= BEE_STREAM_TYPE_FIRST_MASK && s.streamType < BEE_STREAM_TYPE_FIRST_EFFECT;
	return !(mask && (s.streamType - BEE_STREAM_TYPE_FIRST_MASK) % 4 == 0);
}

bool IsEffectParam(const BEE_ScrapStream &s)
{
	return (s.flags & BEE_ScrapStreamFromText) ? s.effectName[0] != 0
	                                           : s.streamType >= BEE_STREAM_TYPE_FIRST_EFFECT;
}

std::string Title(const BEE_ScrapStream &s)
{
	if (IsEffectParam(s))
		return std::string(s.name) + "\t" + s.effectName + "\t" + BEEp_Str(BEEp_StrKeyTextEffectParam) +
		       Int(s.paramNumber) + "\t";
	if (s.streamType == BEE_STREAM_TYPE_POINT_OF_INTEREST && (s.flags & BEE_ScrapStreamOnLightOrCamera) &&
	    !(s.flags & BEE_ScrapStreamFromText))
		return BEEp_Str(BEEp_StrKeyTextPointOfInterest);
	return s.name;
}

std::string Columns(const BEE_ScrapStream &s, int32_t dimensions)
{
	// Each title is the label and unit joined by a blank when both are present. The line ends with
	// a tab, whose empty field ColumnFields drops.
	std::string line = std::string("\t") + BEEp_Str(BEEp_StrKeyTextFrame) + "\t";
	for (int32_t d = 0; d < dimensions; ++d) {
		const char *label = d < 4 ? s.labels[d] : "";
		std::string title = label;
		if (*label && s.unit[0])
			title += " ";
		line += title + s.unit + "\t";
	}
	return line;
}

/* The composition frame of a key time (stream scale). */
double Frame(const BEE_ScrapStream &s, const BEE_ScrapHeader &h, int32_t time, uint32_t scale)
{
	// Undoes the layer's stretch and start, then divides by the frame duration. Time 2500 at scale
	// 29970 with a {1000, 29970} frame duration gives frame 2.5.
	const double stretch = s.layerStretch.scale ? Seconds(s.layerStretch) : 1.0;
	const double comp = (double)time / (double)scale * stretch + Seconds(s.layerStart);
	const double frame = Seconds(h.frameDuration);
	return frame ? comp / frame : comp;
}

std::string KeyLine(const std::string &frame, const std::vector<double> &data, int32_t dimensions)
{
	std::string line = "\t" + frame + "\t";
	for (int32_t d = 0; d < dimensions; ++d)
		line += Num(data[(size_t)d]) + "\t";
	return line;
}

/* One stream's section; nothing when it has no value to write. */
ErrCode Section(Text &text, const BEE_ScrapStream &s, const BEE_ScrapHeader &h)
{
	TDB_StreamHandle stream = s.stream;
	// Streams with custom-size values produce no section.
	if ((**stream).desc.customSize)
		return VT_ErrNone;
	const int32_t dimensions = (**stream).dimensions;
	std::vector<double> data((size_t)dimensions * 5);
	std::vector<std::string> lines;
	if ((**stream).flags & TDB_StreamConstant) {
		// A constant stream gives one line with an empty frame field, and only if its single key
		// can be read.
		if (TDB_GetKeyF(stream, 0, data.data(), nullptr, nullptr) == VT_ErrNone)
			lines.push_back(KeyLine("", data, dimensions));
	} else {
		int32_t count = 0;
		if (ErrCode err = TDB_GetNumKeys(stream, &count))
			return err;
		for (int32_t k = 0; k < count; ++k) {
			T_Time time = {};
			if (ErrCode err = TDB_IndexToTime(stream, k, &time))
				return err;
			if (ErrCode err = TDB_GetKeyF(stream, k, data.data(), nullptr, nullptr))
				return err;
			lines.push_back(KeyLine(Num(Frame(s, h, time.value, time.scale)), data, dimensions));
		}
	}
	// A stream with no lines gets no title or column line either.
	if (lines.empty())
		return VT_ErrNone;
	text.Line(Title(s));
	text.Line(Columns(s, dimensions));
	for (const std::string &line : lines)
		text.Line(line);
	text.Line("");
	return VT_ErrNone;
}

ErrCode KeyframeText(BEE_ScrapH scrap, std::string *out)
{
	Text text;
	// The title, header and sections follow the layout Reader expects, ending with the end marker.
	text.Line(BEEp_Str(BEEp_StrKeyTextTitle5));
	text.Line("");
	const BEE_ScrapHeader header = (**scrap).header;
	Header(text, header);
	const LIST_Handle list = (**scrap).items;
	const int32_t count = list ? (**list).numItems : 0;
	for (int32_t i = 0; i < count; ++i) {
		BEE_ScrapStream s = {};
		if (ErrCode err = LIST_GetItem(list, i, &s))
			return err;
		if (Written(s))
			if (ErrCode err = Section(text, s, header))
				return err;
	}
	text.Line("");
	text.Line(BEEp_Str(BEEp_StrKeyTextEnd));
	*out = std::move(text.s);
	return VT_ErrNone;
}

} // namespace

ErrCode BEE_ConvertScrapToPublic(BEE_ScrapH scrap, uint32_t flavor, Handle *data)
{
	if (data)
		*data = nullptr;
	uint32_t flavors[BEE_MAX_FLAVORS] = {};
	int32_t count = 0;
	if (!data)
		return BEEp_BadParam(BEEp_SiteKeyTextWrite, "BEE_ConvertScrapToPublic");
	if (ErrCode err = BEE_QueryScrapPublicFlavors(scrap, flavors, &count))
		return err;
	// Converts only when the requested flavour is the scrap's first public flavour and that
	// flavour is text.
	if (count == 0 || flavors[0] != flavor || flavor != BEE_FLAVOR_TEXT)
		return VT_ErrUnimplemented;
	std::string text;
	// A layers scrap has no keyframe text, so it gives a fixed message instead.
	if ((**scrap).kind == BEE_ScrapLayers)
		text = BEEp_Str(BEEp_StrLayersAsText);
	else if (ErrCode err = KeyframeText(scrap, &text))
		return err;
	// The handle holds exactly the text's bytes, with no terminating null.
	Handle h = U_AllocateHandle(BEEp_Loc(BEEp_SiteKeyTextWrite), BEEp_Str(BEEp_StrAllocKeyText),
	                            (uint32_t)text.size(), 0);
	if (!h)
		return VT_ErrOutOfMemory;
	std::memcpy(*h, text.data(), text.size());
	*data = h;
	return VT_ErrNone;
}

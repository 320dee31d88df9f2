/*
 * BEE_KeyTextRead.cpp -- reading keyframe text back into a keyframes scrap.
 *
 * The text is read whole before anything is made: a refusal names what is wrong with its line and
 * column (1-based) and leaves nothing behind.
 */
#include "BEE/indep/BEEp_Cmd.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Caps the value columns of a section; SectionColumns refuses any more.
constexpr int32_t kMaxDimensions = 64;
/* Key times are kept in thousandths of a frame's rate, so frames given to three decimals land
 * exactly. */
constexpr double kRateUnits = 1000.0;

// column is 1-based, counted in bytes from the start of the line.
struct Token {
	std::string text;
	long column;
};

struct Line {
	std::string text;
	long number;
};

// constant marks a key line with a blank frame field; such a key stands alone in its section.
struct Key {
	bool constant;
	double frame;
	std::vector<double> values;
	long line;
	long column;    /* of the frame */
};

// name, effect and param together identify a section for the duplicate check. A title with only a
// name leaves effect empty and param 0.
struct Section {
	std::string name, effect;
	int32_t param = 0;
	std::vector<std::string> columns;
	std::vector<Key> keys;
	long line = 0;
};

/* A refusal: the message index, an optional quoted word, and where. */
struct Refusal {
	// An index handed to BEEp_Str, both for the message and to choose how Report formats it.
	int32_t what;
	std::string word;
	long line;
	long column;
};

// True for an empty string too.
bool Blank(const std::string &s)
{
	return s.find_first_not_of(" \t") == std::string::npos;
}

std::string Trimmed(const std::string &s)
{
	const size_t first = s.find_first_not_of(" \t");
	if (first == std::string::npos)
		return std::string();
	return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<Line> SplitLines(const char *data, size_t size)
{
	std::vector<Line> lines;
	std::string current;
	long number = 1;
	for (size_t i = 0; i < size; ++i) {
		const char c = data[i];
		if (c == '\r' || c == '\n') {
			lines.push_back({current, number++});
			current.clear();
			if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
				++i;
		} else {
			current += c;
		}
	}
	if (!current.empty())
		lines.push_back({current, number});
	return lines;
}

/* The fields of a line between tabs, each with its column. */
std::vector<Token> RawFields(const std::string &line)
{
	std::vector<Token> tokens;
	size_t start = 0;
	for (;;) {
		const size_t tab = line.find('\t', start);
		tokens.push_back({line.substr(start, tab == std::string::npos ? std::string::npos : tab - start),
		                  (long)start + 1});
		if (tab == std::string::npos)
			break;
		start = tab + 1;
	}
	return tokens;
}

/* The fields of a line; empty fields at the end are dropped. */
std::vector<Token> Fields(const std::string &line)
{
	std::vector<Token> tokens = RawFields(line);
	while (!tokens.empty() && Blank(tokens.back().text))
		tokens.pop_back();
	return tokens;
}

/* The fields of a column line: every dimension has a column, even one without a title; only the
 * field after the final tab is dropped. */
std::vector<Token> ColumnFields(const std::string &line)
{
	std::vector<Token> tokens = RawFields(line);
	if (tokens.size() > 2 && tokens.back().text.empty())
		tokens.pop_back();
	return tokens;
}

// Each stage consumes lines through next_ in order. The parsed header and sections are the
// results, and refusal or unparsable explain a false Read.
class Reader {
public:
	explicit Reader(std::vector<Line> lines) : lines_(std::move(lines)) {}

	BEE_ScrapHeader header = {};
	std::vector<Section> sections;

	/* Reads everything; false with the refusal in `refusal`. */
	bool Read()
	{
		// Short-circuits, so each stage starts where the previous one stopped consuming lines.
		return Title() && Header() && Sections();
	}
	Refusal refusal = {};
	// Set only by Title: the text is not keyframe text at all, so no line or column is reported.
	bool unparsable = false;

private:
	std::vector<Line> lines_;
	size_t next_ = 0;

	// Always returns false, so callers can return its result directly.
	bool Fail(int32_t what, long line, long column, const std::string &word = std::string())
	{
		refusal = {what, word, line, column};
		return false;
	}
	// Together with EndColumn, points just past the last line's text for refusals that wanted more
	// input, or 1,1 when there are no lines.
	long EndLine() const { return lines_.empty() ? 1 : lines_.back().number; }
	long EndColumn() const { return lines_.empty() ? 1 : (long)lines_.back().text.size() + 1; }
	bool FailMore() { return Fail(BEEp_StrKeyTextMore, EndLine(), EndColumn()); }

	// Skips blank lines and consumes the line it returns.
	const Line *NextNonBlank()
	{
		while (next_ < lines_.size() && Blank(lines_[next_].text))
			++next_;
		return next_ < lines_.size() ? &lines_[next_++] : nullptr;
	}

	// Either of two accepted titles passes, with surrounding spaces and tabs ignored.
	bool Title()
	{
		const Line *line = NextNonBlank();
		const std::string title = line ? Trimmed(line->text) : std::string();
		if (title != BEEp_Str(BEEp_StrKeyTextTitle5) && title != BEEp_Str(BEEp_StrKeyTextTitle4)) {
			unparsable = true;
			return false;
		}
		return true;
	}

	// The whole trimmed field must parse; "1.5x" is refused with its text quoted. errno is cleared
	// first so ERANGE can only come from this strtod call. Infinities and NaN are refused as out
	// of range.
	bool Number(const Line &line, const Token &token, double *value)
	{
		const std::string text = Trimmed(token.text);
		if (text.empty())
			return Fail(BEEp_StrKeyTextNumber, line.number, token.column);
		char *end = nullptr;
		errno = 0;
		*value = std::strtod(text.c_str(), &end);
		if (end == text.c_str() || *end != 0)
			return Fail(BEEp_StrKeyTextNonNumeric, line.number, token.column, text);
		if (!std::isfinite(*value) || errno == ERANGE)
			return Fail(BEEp_StrKeyTextRange, line.number, token.column);
		return true;
	}

	/* The value field (index 2) of a header line, alone on its line. */
	bool HeaderValue(const Line &line, const std::vector<Token> &fields, double *value)
	{
		if (fields.size() < 3)
			return Fail(BEEp_StrKeyTextNumber, line.number, (long)line.text.size() + 1);
		if (fields.size() > 3)
			return Fail(BEEp_StrKeyTextExtra, line.number, fields[3].column);
		return Number(line, fields[2], value);
	}

	// Five header lines must come in a fixed order. Each starts with a tab, so field 0 is empty
	// and field 1 holds the label.
	bool Header()
	{
		static const int32_t kLabels[] = {BEEp_StrKeyTextUnitsPerSecond, BEEp_StrKeyTextSourceWidth,
		                                  BEEp_StrKeyTextSourceHeight, BEEp_StrKeyTextSourceAspect,
		                                  BEEp_StrKeyTextCompAspect};
		double values[5] = {};
		for (int32_t k = 0; k < 5; ++k) {
			const Line *line = NextNonBlank();
			if (!line)
				return FailMore();
			const std::vector<Token> fields = Fields(line->text);
			const std::string label = fields.size() >= 2 && fields[0].text.empty() ? fields[1].text : "";
			const long column = fields.size() >= 2 ? fields[1].column : 1;
			// A known label in the wrong place is refused as out of order. Anything else is
			// refused as expecting the label wanted here.
			if (label != BEEp_Str(kLabels[k])) {
				for (int32_t other : kLabels)
					if (label == BEEp_Str(other))
						return Fail(BEEp_StrKeyTextOrder, line->number, column);
				return Fail(BEEp_StrKeyTextExpecting, line->number, column, BEEp_Str(kLabels[k]));
			}
			if (!HeaderValue(*line, fields, &values[k]))
				return false;
			const long valueColumn = fields[2].column;
			// Width and height must be whole numbers from 0 to 65535; the rate and both aspects
			// must be positive.
			if ((k == 1 || k == 2) && values[k] != std::floor(values[k]))
				return Fail(BEEp_StrKeyTextWhole, line->number, valueColumn);
			if ((k == 1 || k == 2) && (values[k] < 0 || values[k] > 65535))
				return Fail(BEEp_StrKeyTextRange, line->number, valueColumn);
			if ((k == 0 || k >= 3) && values[k] <= 0)
				return Fail(BEEp_StrKeyTextPositive, line->number, valueColumn);
			if (!Convert(k, values[k], *line, valueColumn))
				return false;
		}
		return true;
	}

	bool Convert(int32_t k, double value, const Line &line, long column)
	{
		if (k == 0) {
			// For example, 29.97 units per second gives scale 29970 and a frame duration of {1000,
			// 29970}, that is 1000/29970 of a second.
			const double scale = std::round(value * kRateUnits);
			if (scale < 1 || scale > (double)INT32_MAX)
				return Fail(BEEp_StrKeyTextRange, line.number, column);
			header.frameDuration = {(int32_t)kRateUnits, (uint32_t)scale};
		} else if (k == 1) {
			header.sourceWidth = (int32_t)value;
		} else if (k == 2) {
			header.sourceHeight = (int32_t)value;
		} else {
			uint8_t outOfRange = 0;
			M_Ratio &ratio = k == 3 ? header.sourcePixelAspect : header.compPixelAspect;
			// An aspect that M_FpLong2Ratio flags out of range, or that converts to a non-positive
			// value, is refused.
			M_FpLong2Ratio(value, &ratio, &outOfRange);
			if (outOfRange || ratio.value <= 0)
				return Fail(BEEp_StrKeyTextRange, line.number, column);
		}
		return true;
	}

	// Reads sections until the end marker. Running out of lines before it is refused as wanting
	// more.
	bool Sections()
	{
		for (;;) {
			const Line *line = NextNonBlank();
			if (!line)
				return FailMore();
			if (Trimmed(line->text) == BEEp_Str(BEEp_StrKeyTextEnd))
				return Rest();
			Section section;
			if (!SectionTitle(*line, &section) || !SectionColumns(&section) || !SectionKeys(&section))
				return false;
			for (const Section &other : sections)
				if (other.name == section.name && other.effect == section.effect && other.param == section.param)
					return Fail(BEEp_StrKeyTextDuplicated, section.line, 1);
			sections.push_back(std::move(section));
		}
	}

	bool Rest()
	{
		// Only blank lines may follow the end marker.
		const Line *extra = NextNonBlank();
		if (extra)
			return Fail(BEEp_StrKeyTextExtra, extra->number, 1);
		return true;
	}

	bool SectionTitle(const Line &line, Section *section)
	{
		const std::vector<Token> fields = Fields(line.text);
		// Indexing text[0] is sound because NextNonBlank never returns an empty line. A title that
		// starts with a tab is refused.
		if (line.text[0] == '\t' || fields.empty())
			return Fail(BEEp_StrKeyTextIncorrect, line.number, 1);
		section->line = line.number;
		section->name = fields[0].text;
		if (fields.size() == 1)
			return true;
		const std::string marker = BEEp_Str(BEEp_StrKeyTextEffectParam);
		if (fields.size() == 2 || fields[2].text.compare(0, marker.size(), marker) != 0) {
			const long column = fields.size() == 2 ? (long)line.text.size() + 1 : fields[2].column;
			return Fail(BEEp_StrKeyTextExpecting, line.number, column, marker);
		}
		if (fields.size() > 3)
			return Fail(BEEp_StrKeyTextExtra, line.number, fields[3].column);
		section->effect = fields[1].text;
		// The parameter number starts right after the marker, so its column is shifted by the
		// marker's length.
		const Token number = {fields[2].text.substr(marker.size()), fields[2].column + (long)marker.size()};
		double value = 0;
		if (!Number(line, number, &value))
			return false;
		if (value != std::floor(value))
			return Fail(BEEp_StrKeyTextWhole, line.number, number.column);
		if (value < 0 || value > INT32_MAX)
			return Fail(BEEp_StrKeyTextRange, line.number, number.column);
		section->param = (int32_t)value;
		return true;
	}

	bool SectionColumns(Section *section)
	{
		// The column line must follow the title line directly; a blank line between them is
		// refused.
		if (next_ >= lines_.size() || Blank(lines_[next_].text))
			return FailMore();
		const Line &line = lines_[next_++];
		const std::vector<Token> fields = ColumnFields(line.text);
		const std::string frame = BEEp_Str(BEEp_StrKeyTextFrame);
		if (fields.size() < 2 || !fields[0].text.empty() || fields[1].text != frame)
			return Fail(BEEp_StrKeyTextExpecting, line.number, fields.size() >= 2 ? fields[1].column : 1, frame);
		if (fields.size() < 3)
			return Fail(BEEp_StrKeyTextMore, line.number, (long)line.text.size() + 1);
		if (fields.size() - 2 > (size_t)kMaxDimensions)
			return Fail(BEEp_StrKeyTextRange, line.number, fields[2 + kMaxDimensions].column);
		for (size_t i = 2; i < fields.size(); ++i)
			section->columns.push_back(fields[i].text);
		return true;
	}

	bool SectionKeys(Section *section)
	{
		// Key lines start with a tab. The first non-blank line that does not, the next title or
		// the end marker, ends the section.
		while (next_ < lines_.size() && !Blank(lines_[next_].text) && lines_[next_].text[0] == '\t') {
			const Line &line = lines_[next_++];
			Key key = {};
			if (!KeyLine(line, *section, &key))
				return false;
			section->keys.push_back(std::move(key));
		}
		// A section needs at least one key; the refusal points at the line that ended it.
		if (section->keys.empty()) {
			const long at = next_ < lines_.size() ? lines_[next_].number : EndLine();
			return Fail(BEEp_StrKeyTextMore, at, 1);
		}
		return true;
	}

	bool KeyLine(const Line &line, const Section &section, Key *key)
	{
		const std::vector<Token> fields = Fields(line.text);
		const size_t dimensions = section.columns.size();
		key->line = line.number;
		key->constant = fields.size() < 2 || Blank(fields[1].text);
		key->column = fields.size() >= 2 ? fields[1].column : 2;
		const bool hadConstant = !section.keys.empty() && section.keys.front().constant;
		// A constant key must be the only key. Any second key is refused, whether it or the first
		// key is the constant one.
		if ((key->constant || hadConstant) && !section.keys.empty())
			return Fail(BEEp_StrKeyTextConstant, line.number, key->column);
		if (!key->constant) {
			if (!Number(line, fields[1], &key->frame))
				return false;
			// Frames must rise strictly; an equal frame and a smaller frame get different
			// refusals.
			if (!section.keys.empty() && key->frame == section.keys.back().frame)
				return Fail(BEEp_StrKeyTextDuplicated, line.number, key->column);
			if (!section.keys.empty() && key->frame < section.keys.back().frame)
				return Fail(BEEp_StrKeyTextIncorrect, line.number, key->column);
		}
		for (size_t d = 0; d < dimensions; ++d) {
			// Fields drops empty fields at the end, so a missing last value is refused just past
			// the end of the line. A blank value between tabs fails in Number instead.
			if (2 + d >= fields.size())
				return Fail(BEEp_StrKeyTextMore, line.number, (long)line.text.size() + 1);
			double value = 0;
			if (!Number(line, fields[2 + d], &value))
				return false;
			key->values.push_back(value);
		}
		if (fields.size() > 2 + dimensions)
			return Fail(BEEp_StrKeyTextExtra, line.number, fields[2 + dimensions].column);
		return true;
	}
};

// Messages that take a word are formatted with it first, then the result is placed in the error
// template with line and column. snprintf cuts both to U_BUFFER_SIZE.
ErrCode Report(const Refusal &r)
{
	std::string what = BEEp_Str(r.what);
	if (!r.word.empty() || r.what == BEEp_StrKeyTextExpecting || r.what == BEEp_StrKeyTextNonNumeric) {
		char quoted[U_BUFFER_SIZE];
		std::snprintf(quoted, sizeof quoted, BEEp_Str(r.what), r.word.c_str());
		what = quoted;
	}
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, BEEp_Str(BEEp_StrKeyTextError), what.c_str(), r.line, r.column);
	Up_ReportErrString(BEEp_Loc(BEEp_SiteKeyTextRead), U_SevError, text);
	return BEE_ErrClipboardFormat;
}

/* The stream of one section: keys at their frames in the frame rate's units. */
ErrCode MakeStream(const Section &section, const BEE_ScrapHeader &header, TDB_StreamHandle *stream,
                   Refusal *refusal)
{
	// The stream's scale is the header's frame-duration scale. Each key time is the frame times
	// the duration's value: with {1000, 29970}, frame 2.5 becomes time 2500.
	const bool constant = section.keys.front().constant;
	const int32_t dimensions = (int32_t)section.columns.size();
	const uint16_t anyInterp = 0x7;
	if (ErrCode err = TDB_NewStream(dimensions, header.frameDuration.scale, constant, 0, anyInterp, anyInterp,
	                                nullptr, stream))
		return err;
	// Starts below any time, so the first key is never taken as a duplicate.
	double previous = -HUGE_VAL;
	for (const Key &key : section.keys) {
		const double time = constant ? 0 : std::round(key.frame * header.frameDuration.value);
		if (time <= (double)INT32_MIN || time > (double)INT32_MAX) {
			*refusal = {BEEp_StrKeyTextRange, std::string(), key.line, key.column};
			return BEE_ErrClipboardFormat;
		}
		// Distinct frames can still round to the same time, for example when they differ by less
		// than a thousandth of a frame; that is refused here.
		if (time == previous) {
			*refusal = {BEEp_StrKeyTextDuplicated, std::string(), key.line, key.column};
			return BEE_ErrClipboardFormat;
		}
		previous = time;
		if (ErrCode err = TDB_InsertKeyF(*stream, nullptr, (int32_t)time, 0, key.values.data(),
		                                 TDB_InterpLinear, TDB_InterpLinear))
			return err;
	}
	return VT_ErrNone;
}

/* Splits a column title into its label (the first word) and unit (the rest). */
void LabelAndUnit(const std::string &title, char *label, char *unit, size_t unitSize)
{
	const size_t blank = title.find(' ');
	const std::string first = blank == std::string::npos ? std::string() : title.substr(0, blank);
	const std::string rest = blank == std::string::npos ? title : title.substr(blank + 1);
	if (label)
		U_CopyString(first.c_str(), 16, label);
	// Past the fourth dimension there is no label slot, so a title with a blank goes whole into
	// the unit.
	if (!label && blank != std::string::npos)
		U_CopyString(title.c_str(), (int32_t)unitSize, unit);
	else
		U_CopyString(rest.c_str(), (int32_t)unitSize, unit);
}

BEE_ScrapStream Describe(const Section &section)
{
	BEE_ScrapStream s = {};
	s.flags = BEE_ScrapStreamFromText;
	s.paramNumber = section.param;
	// A start of 0 and a stretch of 1 make the writer's Frame map each key time back to the same
	// frame.
	s.layerStart = {0, 1};
	s.layerStretch = {1, 1};
	U_CopyString(section.name.c_str(), BEE_NAME_SIZE, s.name);
	U_CopyString(section.effect.c_str(), BEE_NAME_SIZE, s.effectName);
	// Every dimension writes the single unit field, so the last column's unit is the one kept.
	for (size_t d = 0; d < section.columns.size(); ++d)
		LabelAndUnit(section.columns[d], d < 4 ? s.labels[d] : nullptr, s.unit, sizeof s.unit);
	return s;
}

// Every stream made is disposed after the scrap call, including one whose filling failed, on
// success and failure alike.
ErrCode Build(const Reader &reader, BEE_ScrapH *scrap)
{
	std::vector<BEE_ScrapSource> sources;
	std::vector<TDB_StreamHandle> made;
	ErrCode err = VT_ErrNone;
	Refusal refusal = {};
	for (const Section &section : reader.sections) {
		TDB_StreamHandle stream = nullptr;
		err = MakeStream(section, reader.header, &stream, &refusal);
		made.push_back(stream);
		if (err)
			break;
		BEE_ScrapSource source = {};
		source.info = Describe(section);
		source.info.stream = stream;
		sources.push_back(source);
	}
	if (!err)
		err = BEE_CopyKeysToNewScrap(&reader.header, sources.data(), (int32_t)sources.size(), scrap);
	for (TDB_StreamHandle stream : made)
		TDB_DisposeStream(stream);
	// Only failures from MakeStream carry a refusal to report; any other error is returned as it
	// is.
	if (err && refusal.what)
		return Report(refusal);
	return err;
}

} // namespace

ErrCode BEE_ConvertScrapFromPublic(uint32_t flavor, Handle data, BEE_ScrapH *scrap)
{
	if (scrap)
		*scrap = nullptr;
	if (!scrap || !data)
		return BEEp_BadParam(BEEp_SiteKeyTextRead, "BEE_ConvertScrapFromPublic");
	if (flavor != BEE_FLAVOR_TEXT)
		return VT_ErrUnimplemented;
	int32_t size = 0;
	if (ErrCode err = U_GetHandleSize(data, &size))
		return err;
	// Data shorter than the title cannot hold keyframe text, so the call returns without error and
	// leaves the scrap null.
	if ((size_t)size < std::strlen(BEEp_Str(BEEp_StrKeyTextTitle5)))
		return VT_ErrNone;
	Reader reader(SplitLines(*data, (size_t)size));
	if (!reader.Read()) {
		if (!reader.unparsable)
			return Report(reader.refusal);
		Up_ReportErrString(BEEp_Loc(BEEp_SiteKeyTextRead), U_SevError, BEEp_Str(BEEp_StrKeyTextUnparsable));
		return BEE_ErrClipboardFormat;
	}
	return Build(reader, scrap);
}

/*
 * U_Messages.cpp -- U's message table, the English texts of result codes and platform codes, and
 * the string callback through which a client replaces U's texts.
 *
 * The platform phrases sit in the table in the order of the platform code table:
 *   15-39   file system and system: -33..-39, -42..-49, -51, -54, -61, -108, -120, -124, -154,
 *           -155, -203, -5000 (-50, -111 and -192 use the general "bad parameter" (70), "invalid
 *           memory block" (67) and "resource not found" (71))
 *   72-88   movie toolkit -2003..-2050, then code fragments -2801..-2814
 *   89      -5551, the last system phrase
 *   90, 91  the phrases of the rest of the movie-toolkit and code-fragment ranges
 *   95-103  codecs -8961..-8972 and the rest of their range, digitizing, controller
 * The result-code texts are at 40-50 (codes 0, 2, 3, 5..12); code 4 shares "out of memory" (33).
 */
#include <array>

#include "U.h"
#include "U/indep/Up_Format.h"

namespace {

// Returned for indexes outside the table, and used by Up_MessageFormat as the built-in format for
// such indexes.
constexpr const char *kUnknownString = "unknown string";

// Indexed by message number, with its size fixed by U_MESSAGE_COUNT, so a new message needs that
// count raised as well. Entries not listed would be value-initialized to null.
constexpr std::array<const char *, U_MESSAGE_COUNT> kMessages = {
	/*   0 */ "",
	/*   1 */ " warning",
	/*   2 */ " error",
	/*   3 */ " can't continue",
	/*   4 */ "%s at line %d in file \"%s\".",
	/*   5 */ "unable to allocate %ld bytes for %s.",
	/*   6 */ "not enough memory to create %s.  (%ldK requested)",
	/*   7 */ "not enough memory to create %s.\n(%ldK requested, %ldK available)",
	/*   8 */ "unable to load resource ID %ld",
	/*   9 */ "null internal structures.",
	/*  10 */ "Error reporting error: %s",
	/*  11 */ "Internal structures damaged.",
	/*  12 */ "out of memory while trying to U_Birth",
	/*  13 */ "bad parameter passed to U_DoModalDlgP",
	/*  14 */ "loading resource",
	/*  15 */ "directory full",
	/*  16 */ "disk is full",
	/*  17 */ "no such volume",
	/*  18 */ "disk error (I/O error; bad media)",
	/*  19 */ "bad file name",
	/*  20 */ "file not open",
	/*  21 */ "unexpected end-of-file",
	/*  22 */ "too many files are open",
	/*  23 */ "file not found",
	/*  24 */ "disk is write protected",
	/*  25 */ "file is locked",
	/*  26 */ "volume is locked",
	/*  27 */ "file is busy (delete)",
	/*  28 */ "duplicate filename",
	/*  29 */ "file is already open",
	/*  30 */ "bad file reference-number",
	/*  31 */ "you do not have permission to open this file",
	/*  32 */ "write permissions problem",
	/*  33 */ "out of memory",
	/*  34 */ "no such directory",
	/*  35 */ "server volume has disconnected",
	/*  36 */ "color table entry protection has been violated",
	/*  37 */ "invalid type of graphics device",
	/*  38 */ "sound queue is full",
	/*  39 */ "AppleTalk access denied",
	/*  40 */ "no error occurred",
	/*  41 */ "internal structure damaged",
	/*  42 */ "a bad parameter was passed",
	/*  43 */ "sorry, this is unimplemented",
	/*  44 */ "resource is missing or damaged",
	/*  45 */ "header is out of date",
	/*  46 */ "unsupported in this environment",
	/*  47 */ "unsupported document version",
	/*  48 */ "internal value out of range",
	/*  49 */ "multiple or corrupted death",
	/*  50 */ "multiple births",
	/*  51 */ "invalid severity code",
	/*  52 */ "Your string is too long.",
	/*  53 */ "assertion failed\n%s\nline: %ld of file: %s.",
	/*  54 */ "bad version architecture",
	/*  55 */ "Macintosh",
	/*  56 */ "SPARC",
	/*  57 */ "PC",
	/*  58 */ "SGI",
	/*  59 */ "RS/6000",
	/*  60 */ "DEC",
	/*  61 */ "HP",
	/*  62 */ "HP/700",
	/*  63 */ "Win32",
	/*  64 */ "Power Macintosh",
	/*  65 */ "unknown",
	/*  66 */ "resizing block",
	/*  67 */ "invalid memory block",
	/*  68 */ "resizing handle",
	/*  69 */ "resizing pointer",
	/*  70 */ "bad parameter",
	/*  71 */ "resource not found",
	/*  72 */ "can't find QuickTime handler",
	/*  73 */ "can't open QuickTime handler",
	/*  74 */ "no QuickTime data handler",
	/*  75 */ "invalid QuickTime media",
	/*  76 */ "invalid QuickTime movie",
	/*  77 */ "invalid QuickTime duration",
	/*  78 */ "invalid QuickTime time",
	/*  79 */ "QuickTime not initialized",
	/*  80 */ "bad QuickTime track index",
	/*  81 */ "no QuickTime movie found",
	/*  82 */ "bad QuickTime data reference",
	/*  83 */ "code fragment connection not found",
	/*  84 */ "code fragment symbol not found",
	/*  85 */ "code fragment library not found",
	/*  86 */ "code fragment duplicate name",
	/*  87 */ "code fragment library too old",
	/*  88 */ "code fragment library too new",
	/*  89 */ "an undefined code was passed to Gestalt",
	/*  90 */ "QuickTime error",
	/*  91 */ "code fragment error",
	/*  92 */ " debug info",
	/*  93 */ "getting size of handle",
	/*  94 */ "swapping handle data",
	/*  95 */ "missing QuickTime codec",
	/*  96 */ "QuickTime codec abort error",
	/*  97 */ "QuickTime codec bad data error",
	/*  98 */ "QuickTime codec data version error",
	/*  99 */ "QuickTime codec extension not found",
	/* 100 */ "QuickTime codec condition error",
	/* 101 */ "QuickTime codec error",
	/* 102 */ "QuickTime digitizing error",
	/* 103 */ "QuickTime controller error",
	/* 104 */ "OK",
	/* 105 */ "( %d :: %d )",
	/* 106 */ " -- ",
	/* 107 */ "%s%s%s.",
	/* 108 */ "%s -- %s (%ld).",
	/* 109 */ "%s (%ld).",
	/* 110 */ "internal verification failure, sorry! {^1}",
	/* 111 */ "Verification failure: ^1 {^2}",
	/* 112 */ "unable to allocate %ld bytes",
	/* 113 */ "tracked memory global table",
	/* 114 */ "tracked memory name",
	/* 115 */ "bad tracked memory ID",
	/* 116 */ "Cannot resize a locked handle.",
};

// Evaluated at compile time; fails when kMessages lists fewer initializers than U_MESSAGE_COUNT,
// since the remaining elements would be null.
static_assert(
	[] {
		for (const char *message : kMessages)
			if (!message)
				return false;
		return true;
	}(),
	"every message of the table is present");

/* Platform codes with a phrase of their own, and its message index. */
struct SysPhrase {
	int32_t code;
	int16_t message;
};

// Searched linearly before the ranges, so a code listed here wins over any range that contains it.
// For example, -2003 gives message 72, while -2005, which has no entry, falls into -2058..-2000
// and gives 90.
constexpr SysPhrase kSysPhrases[] = {
	{-33, 15},    {-34, 16},    {-35, 17},    {-36, 18},    {-37, 19},    {-38, 20},
	{-39, 21},    {-42, 22},    {-43, 23},    {-44, 24},    {-45, 25},    {-46, 26},
	{-47, 27},    {-48, 28},    {-49, 29},    {-50, 70},    {-51, 30},    {-54, 31},
	{-61, 32},    {-108, 33},   {-111, 67},   {-120, 34},   {-124, 35},   {-154, 36},
	{-155, 37},   {-192, 71},   {-203, 38},   {-2003, 72},  {-2004, 73},  {-2007, 74},
	{-2008, 75},  {-2010, 76},  {-2014, 77},  {-2015, 78},  {-2020, 79},  {-2028, 80},
	{-2048, 81},  {-2050, 82},  {-2801, 83},  {-2802, 84},  {-2804, 85},  {-2805, 86},
	{-2813, 87},  {-2814, 88},  {-5000, 39},  {-5551, 89},  {-8961, 95},  {-8967, 96},
	{-8969, 97},  {-8970, 98},  {-8971, 99},  {-8972, 100},
};

/* Ranges whose other codes share one phrase. */
struct SysRange {
	int32_t low;
	int32_t high;
	int16_t message;
};

// Bounds are inclusive at both ends, and the first range that contains the code wins.
constexpr SysRange kSysRanges[] = {
	{-2058, -2000, 90},
	{-2899, -2800, 91},
	{-8976, -8960, 101},
	{-9408, -9400, 102},
	{-9999, -9994, 103},
};

/* Message index of each generic result code 0..12 (code 1 has no text). */
constexpr int16_t kErrMessages[] = {40, -1, 41, 42, 33, 43, 44, 45, 46, 47, 48, 49, 50};

// Set together by U_SetStringCallback and consulted by U_GetMessage before the built-in table.
U_StringCallback gStringCallback = nullptr;
void *gStringRefcon = nullptr;

} // namespace

ErrCode U_SetStringCallback(U_StringCallback fn, void *refcon)
{
	gStringCallback = fn;
	// The refcon is dropped when the callback is removed, so a stale one is never passed on later.
	gStringRefcon = fn ? refcon : nullptr;
	return VT_ErrNone;
}

// The callback sees every index, even ones outside the table, and a null answer falls back to the
// built-in text. The returned pointer is handed out directly, so a callback's string must outlive
// its use.
const char *U_GetMessage(int32_t index)
{
	if (gStringCallback) {
		if (const char *text = gStringCallback(gStringRefcon, index))
			return text;
	}
	if (index < 0 || index >= U_MESSAGE_COUNT)
		return kUnknownString;
	return kMessages[index];
}

const char *U_GetErrEnglish(ErrCode code)
{
	// Codes outside 0..12, and code 1, give an empty string, which makes Up_PkgEnglishError print
	// a hex form. For example, code 4 looks up index 33, "out of memory".
	if (code < 0 || code >= (ErrCode)std::size(kErrMessages) || kErrMessages[code] < 0)
		return "";
	return U_GetMessage(kErrMessages[code]);
}

// Returns an empty string when the code has neither its own phrase nor a range; Up_SysEnglishError
// then prints only the number.
const char *U_GetSysEnglish(int32_t platformCode)
{
	for (const SysPhrase &phrase : kSysPhrases) {
		if (phrase.code == platformCode)
			return U_GetMessage(phrase.message);
	}
	for (const SysRange &range : kSysRanges) {
		if (platformCode >= range.low && platformCode <= range.high)
			return U_GetMessage(range.message);
	}
	return "";
}

const char *Up_MessageFormat(int32_t index, std::initializer_list<const char *> conversions)
{
	// The built-in text comes straight from the table rather than through the callback.
	// Up_SafeFormat therefore gets both the text a client may have replaced and the table's own
	// text.
	const char *builtIn = index >= 0 && index < U_MESSAGE_COUNT ? kMessages[index] : kUnknownString;
	return Up_SafeFormat(U_GetMessage(index), builtIn, conversions);
}

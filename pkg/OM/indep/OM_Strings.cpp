/*
 * Holds the package's message texts and the table OMp_G_STRs that STR fills. The error helpers
 * format a message, report it with the package and call site, and return the matching code. The
 * record checks are layered: OMp_Check validates a shape handle and its vertex list,
 * OMp_CheckBezier adds a type test, and OMp_CheckVertex adds a vertex index test.
 */
#include "OM/indep/OMp.h"

#include <cstdio>

#include "EMUL.h"
#include "STR.h"
#include "U.h"

// Entry order must match the OMp_Str index constants. STR_TAB_END closes the table, and the
// static_assert below counts it as the extra entry.
const char *const OMp_G_STRtab[] = {
	"shape operation",
	"shape record",
	"cannot %s a shape that is not a Bezier path.",
	"vertex index %ld is not a multiple of 3.",
	"index %ld lies outside the path.",
	"unknown shape type %ld.",
	"invalid shape information in file (%s).",
	"overflow converting shape coordinates.",
	"shape",
	"header length",
	"magic",
	"shape type",
	"vertex list",
	"find the vertex of an index of",
	"get the points of",
	"add a vertex to",
	"remove a vertex from",
	"move a vertex of",
	"move the tangents of",
	"set default tangents of",
	"drag a segment of",
	"orient",
	"set the direction of",
	"shape stream",
	"key shapes",
	STR_TAB_END,
};
static_assert(sizeof OMp_G_STRtab / sizeof OMp_G_STRtab[0] == OMp_StrCount + 1);

// Stays empty until STR loads it. The New and Read functions test its count before doing anything.
STR_Table OMp_G_STRs = {};

const char *OMp_Str(int32_t index)
{
	return STRp_Lookup(&OMp_G_STRs, index);
}

ErrCode OMp_ReportCode(int32_t site, ErrCode code, int32_t textIndex)
{
	Up_ReportPkgErrString(VT_LOC(VT_PkgOM, site), U_SevError, code, OMp_Str(textIndex));
	return code;
}

ErrCode OMp_BadParam(int32_t site)
{
	return OMp_ReportCode(site, VT_ErrBadParam, OMp_StrShapeOperation);
}

ErrCode OMp_ReportNotBezier(int32_t site, int32_t phraseIndex)
{
	char text[U_BUFFER_SIZE];
	// The phrase is substituted into the %s of the not-Bezier message.
	std::snprintf(text, sizeof text, OMp_Str(OMp_StrNotBezier), OMp_Str(phraseIndex));
	Up_ReportErrString(VT_LOC(VT_PkgOM, site), U_SevError, text);
	return OM_ErrNotBezier;
}

ErrCode OMp_ReportBadIndex(int32_t site, int32_t textIndex, int32_t index)
{
	char text[U_BUFFER_SIZE];
	// textIndex must name a format with a single %ld.
	std::snprintf(text, sizeof text, OMp_Str(textIndex), (long)index);
	Up_ReportErrString(VT_LOC(VT_PkgOM, site), U_SevError, text);
	return OM_ErrBadIndex;
}

ErrCode OMp_ReportBadType(int32_t site, int32_t type)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, OMp_Str(OMp_StrBadType), (long)type);
	Up_ReportErrString(VT_LOC(VT_PkgOM, site), U_SevError, text);
	return OM_ErrBadType;
}

ErrCode OMp_ReportOverflow(int32_t site)
{
	Up_ReportErrString(VT_LOC(VT_PkgOM, site), U_SevError, OMp_Str(OMp_StrCoordOverflow));
	return OM_ErrCoordOverflow;
}

ErrCode OMp_ReportFileInfo(int32_t whatIndex)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, OMp_Str(OMp_StrFileInfo), OMp_Str(whatIndex));
	const LocCode loc = VT_LOC(VT_PkgOM, OMp_SiteRead);
	// A bad magic is reported as damaged data with VT_ErrInternalDamaged. Every other item gives
	// OM_ErrFileInfo.
	if (whatIndex == OMp_StrMagic) {
		Up_ReportPkgErrString(loc, U_SevError, VT_ErrInternalDamaged, text);
		return VT_ErrInternalDamaged;
	}
	Up_ReportErrString(loc, U_SevError, text);
	return OM_ErrFileInfo;
}

ErrCode OMp_Check(OM_ShapeHandle shape, int32_t site)
{
	Handle h = reinterpret_cast<Handle>(shape);
	if (!EMUL_IsValidHandle(h) || *h == nullptr)
		return OMp_BadParam(site);
	// The size is checked before any field is read, so a short block is never read past its end.
	if (GetHandleSize(h) < (Size)sizeof(OM_Shape))
		return OMp_ReportCode(site, VT_ErrInternalDamaged, OMp_StrShapeRecord);
	const OM_Shape &rec = OMp_Rec(shape);
	// A Bezier record also needs a vertex list, and other types need none.
	bool sound = rec.magic == OM_SHAPE_MAGIC && rec.type >= OM_ShapeRect && rec.type <= OM_ShapeOval;
	if (sound && rec.type == OM_ShapeBezier)
		sound = rec.vertices != nullptr;
	if (!sound)
		return OMp_ReportCode(site, VT_ErrInternalDamaged, OMp_StrShapeRecord);
	if (rec.type != OM_ShapeBezier)
		return VT_ErrNone;
	/* The list checks its own header; the points are then read as 8-byte triplets. */
	const LIST_Handle list = rec.vertices;
	int32_t count = 0;
	if (ErrCode err = LIST_GetNumItems(list, &count))
		return err;
	// Each vertex takes three items, so the count must be a multiple of 3.
	if ((**list).itemSize != OM_POINT_ITEM_SIZE || count % 3 != 0)
		return OMp_ReportCode(site, VT_ErrInternalDamaged, OMp_StrShapeRecord);
	return VT_ErrNone;
}

ErrCode OMp_CheckBezier(OM_ShapeHandle shape, int32_t site, int32_t phrase)
{
	if (ErrCode err = OMp_Check(shape, site))
		return err;
	if (OMp_Rec(shape).type != OM_ShapeBezier)
		return OMp_ReportNotBezier(site, phrase);
	return VT_ErrNone;
}

ErrCode OMp_CheckVertex(OM_ShapeHandle shape, int32_t site, int32_t phrase, int32_t index,
                        int32_t *count)
{
	if (ErrCode err = OMp_CheckBezier(shape, site, phrase))
		return err;
	const int32_t items = OMp_ItemCount(shape);
	// Only vertex items count as indices, that is 0, 3, 6 and so on. For example, with 9 items,
	// index 9 is outside the path and index 4 is not a multiple of 3.
	if (index < 0 || index >= items)
		return OMp_ReportBadIndex(site, OMp_StrOutsidePath, index);
	if (index % 3 != 0)
		return OMp_ReportBadIndex(site, OMp_StrNotMultipleOf3, index);
	if (count)
		*count = items;
	return VT_ErrNone;
}

/*
 * BEE_Query.cpp -- what an item answers about itself: names, comment, date, dimensions, duration,
 * current time, pixel aspect and the info record, per kind.
 */
#include "BEE/indep/BEEp.h"

#include <cstdio>

namespace {

// Zero time on the 1/600 s tick scale, used wherever a kind has no time of its own.
const T_Time kZeroTicks = {0, BEE_TICKS_SCALE};

/* The context word of the inconsistency report for a kind. */
int32_t ContextOf(int32_t kind)
{
	switch (kind) {
	case BEE_ItemFolder: return BEEp_StrCtxFolder;
	case BEE_ItemFootage: return BEEp_StrCtxFootage;
	case BEE_ItemComp: return BEEp_StrCtxComp;
	case BEE_ItemRender: return BEEp_StrCtxRender;
	case BEE_ItemSolid: return BEEp_StrCtxSolid;
	// Any kind not listed uses the generic type context.
	default: return BEEp_StrCtxType;
	}
}

ErrCode Strange(BEE_ItemH item, int32_t site)
{
	const int32_t kind = BEEp_Rec(item).kind;
	return BEEp_ReportStrange(site, ContextOf(kind), kind);
}

/* A time and the same in ticks of 1/600 s. */
ErrCode AnswerTime(T_Time time, T_Time *out, int32_t *ticks)
{
	int32_t converted = time.value;
	if (time.scale != BEE_TICKS_SCALE)
		if (ErrCode err = T_ShortConvTime(time.value, time.scale, BEE_TICKS_SCALE, &converted))
			return err;
	if (out)
		*out = time;
	if (ticks)
		*ticks = converted;
	return VT_ErrNone;
}

void ClearTime(T_Time *out, int32_t *ticks)
{
	if (out)
		*out = kZeroTicks;
	if (ticks)
		*ticks = 0;
}

// Rejects a null buffer or a maxLength below 1 before touching text. Otherwise text is emptied
// first, so it is empty even when the item check then fails.
ErrCode CheckedBoundedText(BEE_ItemH item, int32_t site, int32_t maxLength, char *text,
                           const char *operation)
{
	if (!text || maxLength < 1)
		return BEEp_BadParam(site, operation);
	text[0] = '\0';
	return BEEp_CheckItem(item, site);
}

/* The footage object a footage item shows: its proxy while the proxy is in use. */
Handle SourceOf(BEE_ItemH item)
{
	const BEE_Item &rec = BEEp_Rec(item);
	Handle main = rec.u.footage.footage;
	Handle proxy = rec.proxy;
	if ((rec.flags & BEE_ItemFlagUseProxy) && proxy)
		return proxy;
	return main;
}

} // namespace

// Folders and solids last zero ticks, and a composition its stored duration. Footage takes the
// described duration, but keeps zero when that has scale 0, as happens when describing fails. An
// unknown kind also gets zero before the report.
ErrCode BEEp_ItemDuration(BEE_ItemH item, int32_t site, T_Time *duration)
{
	const BEE_Item &rec = BEEp_Rec(item);
	switch (rec.kind) {
	case BEE_ItemFolder:
	case BEE_ItemSolid:
		*duration = kZeroTicks;
		return VT_ErrNone;
	case BEE_ItemComp:
		*duration = rec.u.comp.duration;
		return VT_ErrNone;
	case BEE_ItemFootage: {
		BEE_FootageDesc desc;
		BEEp_DescribeFootage(item, &desc);
		*duration = kZeroTicks;
		if (desc.duration.scale)
			*duration = desc.duration;
		return VT_ErrNone;
	}
	default:
		*duration = kZeroTicks;
		return Strange(item, site);
	}
}

// Starts from an empty description and goes back to it when the hook returns an error, so no
// partial result is left. It describes the proxy while the proxy is in use.
void BEEp_DescribeFootage(BEE_ItemH item, BEE_FootageDesc *desc)
{
	*desc = BEE_FootageDesc{};
	Handle footage = SourceOf(item);
	if (footage && BEEp_Footage().describe && BEEp_Footage().describe(footage, desc))
		*desc = BEE_FootageDesc{};
}

// path must not be null and is emptied first. It stays empty for anything but footage, when there
// is no footage object or path hook, or when the hook fails. The main footage is used here, never
// the proxy.
void BEEp_FootagePath(BEE_ItemH item, char *path, int32_t maxLength)
{
	path[0] = '\0';
	const BEE_Item &rec = BEEp_Rec(item);
	if (rec.kind != BEE_ItemFootage || !rec.u.footage.footage || !BEEp_Footage().getPath)
		return;
	if (BEEp_Footage().getPath(rec.u.footage.footage, maxLength, path))
		path[0] = '\0';
}

ErrCode BEE_GetTypeName(int32_t kind, const char **name)
{
	if (!name)
		return BEEp_BadParam(BEEp_SiteGetTypeName, "BEE_GetTypeName");
	*name = "";
	// The type strings follow BEEp_StrTypeFolder in kind order, so only kinds from folder to
	// footage have a name. Others keep "" and are reported.
	if (kind < BEE_ItemFolder || kind > BEE_ItemFootage)
		return BEEp_ReportStrange(BEEp_SiteGetTypeName, BEEp_StrCtxItemType, kind);
	*name = BEEp_Str(BEEp_StrTypeFolder + kind - BEE_ItemFolder);
	return VT_ErrNone;
}

ErrCode BEE_GetItemName(BEE_ItemH item, char *name)
{
	if (!name)
		return BEEp_BadParam(BEEp_SiteGetItemName, "BEE_GetItemName");
	name[0] = '\0';
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemName))
		return err;
	// name needs room for BEE_NAME_SIZE bytes.
	U_CopyString(BEEp_Rec(item).name, BEE_NAME_SIZE, name);
	return VT_ErrNone;
}

ErrCode BEE_GetItemPath(BEE_ItemH item, int32_t maxLength, char *text)
{
	if (ErrCode err = CheckedBoundedText(item, BEEp_SiteGetItemPath, maxLength, text, "BEE_GetItemPath"))
		return err;
	BEEp_FootagePath(item, text, maxLength);
	// Keeps at most maxLength-1 characters.
	U_TruncateString(maxLength - 1, text);
	return VT_ErrNone;
}

ErrCode BEE_GetItemComment(BEE_ItemH item, int32_t maxLength, char *text)
{
	if (ErrCode err = CheckedBoundedText(item, BEEp_SiteGetItemComment, maxLength, text,
	                                     "BEE_GetItemComment"))
		return err;
	// No comment leaves text empty, as CheckedBoundedText made it.
	if (Handle comment = BEEp_Rec(item).comment)
		U_CopyString(*comment, maxLength, text);
	return VT_ErrNone;
}

ErrCode BEE_GetItemCommentLength(BEE_ItemH item, int32_t *length)
{
	if (!length)
		return BEEp_BadParam(BEEp_SiteGetItemCommentLength, "BEE_GetItemCommentLength");
	*length = 0;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemCommentLength))
		return err;
	if (Handle comment = BEEp_Rec(item).comment)
		*length = (int32_t)std::strlen(*comment);
	return VT_ErrNone;
}

ErrCode BEE_GetItemModDate(BEE_ItemH item, uint32_t *date)
{
	if (!date)
		return BEEp_BadParam(BEEp_SiteGetItemModDate, "BEE_GetItemModDate");
	*date = 0;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemModDate))
		return err;
	*date = BEEp_Rec(item).modDate;
	return VT_ErrNone;
}

ErrCode BEE_GetItemDimensions(BEE_ItemH item, int32_t *width, int32_t *height)
{
	if (!width || !height)
		return BEEp_BadParam(BEEp_SiteGetItemDimensions, "BEE_GetItemDimensions");
	*width = *height = 0;
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemDimensions))
		return err;
	const BEE_Item &rec = BEEp_Rec(item);
	switch (rec.kind) {
	case BEE_ItemFolder:
		return VT_ErrNone;
	case BEE_ItemComp:
		*width = rec.u.comp.width;
		*height = rec.u.comp.height;
		return VT_ErrNone;
	case BEE_ItemSolid:
		*width = rec.u.solid.width;
		*height = rec.u.solid.height;
		return VT_ErrNone;
	case BEE_ItemFootage: {
		BEE_FootageDesc desc;
		BEEp_DescribeFootage(item, &desc);
		*width = desc.width;
		*height = desc.height;
		return VT_ErrNone;
	}
	default:
		return Strange(item, BEEp_SiteGetItemDimensions);
	}
}

ErrCode BEE_GetItemDuration(BEE_ItemH item, T_Time *duration, int32_t *ticks)
{
	// Outputs are cleared first so that they read zero after any error.
	ClearTime(duration, ticks);
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemDuration))
		return err;
	T_Time time;
	if (ErrCode err = BEEp_ItemDuration(item, BEEp_SiteGetItemDuration, &time))
		return err;
	return AnswerTime(time, duration, ticks);
}

ErrCode BEE_GetItemCurrentTime(BEE_ItemH item, T_Time *time, int32_t *ticks)
{
	ClearTime(time, ticks);
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemCurrentTime))
		return err;
	const BEE_Item &rec = BEEp_Rec(item);
	switch (rec.kind) {
	// Folders and solids have no current time and answer zero.
	case BEE_ItemFolder:
	case BEE_ItemSolid:
		return VT_ErrNone;
	case BEE_ItemComp:
		return AnswerTime(rec.u.comp.currentTime, time, ticks);
	case BEE_ItemFootage:
		return AnswerTime(rec.u.footage.currentTime, time, ticks);
	default:
		return Strange(item, BEEp_SiteGetItemCurrentTime);
	}
}

ErrCode BEE_GetItemHSF(BEE_ItemH item, M_Ratio *pixelAspect)
{
	if (!pixelAspect)
		return BEEp_BadParam(BEEp_SiteGetItemHSF, "BEE_GetItemHSF");
	*pixelAspect = {0, 0};
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemHSF))
		return err;
	const BEE_Item &rec = BEEp_Rec(item);
	switch (rec.kind) {
	case BEE_ItemFolder:
		return VT_ErrNone;
	case BEE_ItemComp:
		*pixelAspect = rec.u.comp.pixelAspect;
		return VT_ErrNone;
	case BEE_ItemSolid: {
		/* A solid has the pixels of the composition its layer lies in. */
		BEE_ItemH comp = nullptr;
		if (BEEp_Count(rec.users) > 0 && BEEp_Layers().getComp)
			if (ErrCode err = BEEp_Layers().getComp(BEEp_At<BEE_LayerH>(rec.users, 0), &comp))
				return err;
		if (!comp || comp == item) {
			*pixelAspect = {1, 1};
			return VT_ErrNone;
		}
		return BEE_GetItemHSF(comp, pixelAspect);
	}
	case BEE_ItemFootage: {
		*pixelAspect = {1, 1};
		Handle footage = SourceOf(item);
		if (footage && BEEp_Footage().getPixelAspect)
			return BEEp_Footage().getPixelAspect(footage, pixelAspect);
		return VT_ErrNone;
	}
	default:
		return Strange(item, BEEp_SiteGetItemHSF);
	}
}

ErrCode BEE_GetItemInfo(BEE_ItemH item, BEE_ItemInfo *info)
{
	if (!info)
		return BEEp_BadParam(BEEp_SiteGetItemInfo, "BEE_GetItemInfo");
	*info = BEE_ItemInfo{};
	if (ErrCode err = BEEp_CheckItem(item, BEEp_SiteGetItemInfo))
		return err;
	// The answer is built in a local record and copied to *info only once every step has
	// succeeded, so *info stays zeroed after an error.
	BEE_ItemInfo result = {};
	const int32_t kind = BEEp_Rec(item).kind;
	const char *typeName = nullptr;
	if (ErrCode err = BEE_GetTypeName(kind, &typeName))
		return err;
	int32_t width = 0, height = 0;
	if (ErrCode err = BEE_GetItemDimensions(item, &width, &height))
		return err;
	T_Time duration;
	if (ErrCode err = BEEp_ItemDuration(item, BEEp_SiteGetItemInfo, &duration))
		return err;
	result.duration = duration;
	const BEE_Item &rec = BEEp_Rec(item);
	result.kind = (int16_t)kind;
	U_CopyString(rec.name, BEE_NAME_SIZE, result.name);
	U_CopyString(typeName, BEE_NAME_SIZE, result.typeName);
	// Width and height are narrowed to 16 bits.
	result.width = (uint16_t)width;
	result.height = (uint16_t)height;
	// A zero duration value marks the item as a still, on top of its own flags.
	result.flags = rec.flags | (result.duration.value == 0 ? (uint32_t)BEE_ItemFlagStill : 0u);
	result.numUsers = BEEp_Count(rec.users);
	if (kind == BEE_ItemComp) {
		result.frameRate = rec.u.comp.frameRate;
		result.dsf = rec.u.comp.dsf;
		int32_t dsWidth = 0, dsHeight = 0;
		// Compositions also report their frame rate, dsf and the dimensions given by
		// BEE_GetCompDimensionsDSF.
		if (ErrCode err = BEE_GetCompDimensionsDSF(item, nullptr, &dsWidth, &dsHeight, nullptr))
			return err;
		result.dsWidth = (uint16_t)dsWidth;
		result.dsHeight = (uint16_t)dsHeight;
	} else if (kind == BEE_ItemFootage) {
		BEE_FootageDesc desc;
		BEEp_DescribeFootage(item, &desc);
		// Footage gets its whole description, which is zeroed when describing fails.
		result.footage = desc;
	}
	*info = result;
	return VT_ErrNone;
}

/*
 * Gives lists of 4-byte items an int32_t interface. Each call first checks through LISTp_Check4
 * that the list is valid and its items are 4 bytes, then passes the value's address to the generic
 * call of the same kind. Output values are reset before the check, so a failed call leaves 0, or
 * -1 for a position.
 */
#include "LIST/indep/LISTp.h"

ErrCode LIST_Insert4(int32_t item, int32_t position, LIST_Handle list)
{
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteInsert))
		return err;
	// item is a local copy, so the generic insert reads it from the stack and never from inside
	// the list.
	return LIST_Insert(&item, position, list);
}

ErrCode LIST_Remove4(int32_t index, LIST_Handle list, void *refcon, int32_t *item)
{
	if (item)
		*item = 0;
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteRemove))
		return err;
	return LIST_Remove(index, list, refcon, item);
}

ErrCode LIST_Set4Item(LIST_Handle list, int32_t index, int32_t item)
{
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteSetItem))
		return err;
	return LIST_SetItem(list, index, &item);
}

ErrCode LIST_Get4Item(LIST_Handle list, int32_t index, int32_t *item)
{
	if (item)
		*item = 0;
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteGetItem))
		return err;
	return LIST_GetItem(list, index, item);
}

ErrCode LIST_Get4ItemPos(LIST_Handle list, int32_t item, int32_t *index)
{
	if (index)
		*index = -1;
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteItemPos))
		return err;
	return LIST_GetItemPos(list, &item, index);
}

ErrCode LIST_ForEach4(LIST_Handle list, void *refcon, LIST_Visit4Func visit)
{
	if (ErrCode err = LISTp_Check4(list, LISTp_SiteForEach))
		return err;
	if (visit == nullptr)
		return LISTp_ReportCode(LISTp_SiteForEach, VT_ErrBadParam, LISTp_StrBadParameter);
	LISTp_LockScope lock(list);
	// The count is reread on each pass, so a visitor that shrinks the list ends the loop instead
	// of reading past the end.
	for (int32_t i = 0; i < LISTp_Hdr(list).numItems; ++i) {
		int32_t value;
		// memcpy reads the item without assuming the block is aligned for int32_t.
		std::memcpy(&value, LISTp_Item(list, i), sizeof value);
		if (ErrCode err = visit(refcon, list, value, i))
			return err;
	}
	return VT_ErrNone;
}

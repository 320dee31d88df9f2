/*
 * BEZp_OutputList guards a caller's list handle while output is written to it. Open either creates
 * a new list or records the item count of an existing one. Unless the list is committed, the
 * destructor undoes the work: it disposes a list it created or cuts an existing one back to its
 * former count.
 */
#include "BEZ.h"

#include <cstdint>

#include "BEZ/indep/BEZp_Core.h"

BEZp_OutputList::~BEZp_OutputList()
{
	if (committed_ || *handle_ == nullptr)
		return;
	if (created_) {
		LIST_Dispose(*handle_, nullptr);
		*handle_ = nullptr;
	} else {
		LIST_SetNumItems(formerCount_, *handle_, nullptr);
	}
}

ErrCode BEZp_OutputList::Open()
{
	// The item size is cast to int32_t below, so larger sizes are refused here.
	if (itemSize_ > INT32_MAX)
		return BEZp_Refuse(site_, BEZp_StrTooManyDimensions, VT_ErrOutOfRange);
	if (*handle_ == nullptr) {
		const ErrCode err = LIST_New(0, (int32_t)itemSize_, BEZ_ARC_BLOCK_ITEMS, 1, handle_);
		// created_ is set only on success, so the destructor never disposes a list this object did
		// not make.
		created_ = err == VT_ErrNone;
		return err;
	}
	if (const ErrCode err = LIST_GetNumItems(*handle_, &formerCount_))
		return err;
	if ((**handle_)->itemSize != itemSize_)
		return BEZp_Refuse(site_, BEZp_StrWrongItemSize);
	return VT_ErrNone;
}

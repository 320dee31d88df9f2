/*
 * Keeps an optional expression record per stream. The record holds a text handle, an error-message
 * handle, flags, two refcons and a cached value time. Two file-scope callbacks for expressions and
 * their timestamps are read back through the TDBp accessors. Setting empty text removes the
 * record, and setting new text creates it on demand. The record owns its text and message handles
 * and frees replaced ones, unless the text is handed back through previous. Changes to text, flags
 * or refcons reset valueTime to TDB_NO_TIME.
 */
#include "TDB/indep/TDBp.h"

#include "EMUL.h"

namespace {

TDB_ExpressionFunc gExpressionCallback = nullptr;
TDB_ExpressionTimestampFunc gTimestampCallback = nullptr;

bool IsEmptyText(Handle text)
{
	// A null handle, a zero-size handle and text starting with NUL all count as empty.
	return text == nullptr || GetHandleSize(text) == 0 || **text == '\0';
}

/* The checked stream's info block; 3 reported when it has no expression. */
ErrCode NeedInfo(TDB_StreamHandle stream, TDB_ExprInfoHandle *info)
{
	// The setters of message, flags and refcons come through here and fail with a bad parameter on
	// a stream without a record. The getters answer zeros instead.
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteExpression, TDBp_PhExpression))
		return err;
	*info = TDBp_Rec(stream).exprInfo;
	if (*info == nullptr)
		return TDBp_BadParam(TDBp_SiteExpression);
	return VT_ErrNone;
}

void ClearMessage(TDB_ExprInfoHandle info)
{
	// The field is cleared before the handle is freed, so the record never points at freed memory.
	if (Handle message = (**info).errorMessage) {
		(**info).errorMessage = nullptr;
		U_FreeHandle(message);
	}
}

void RemoveExpression(TDB_StreamHandle stream, Handle *previous)
{
	TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo;
	if (info == nullptr)
		return;
	// The text goes to previous when asked for and is freed otherwise. The message and the record
	// itself are always freed, and the stream's pointer is cleared.
	Handle text = (**info).text;
	if (previous)
		*previous = text;
	else if (text)
		U_FreeHandle(text);
	ClearMessage(info);
	TDBp_Rec(stream).exprInfo = nullptr;
	U_FreeHandle(reinterpret_cast<Handle>(info));
}

} // namespace

TDB_ExpressionFunc TDBp_ExpressionCallback()
{
	return gExpressionCallback;
}

TDB_ExpressionTimestampFunc TDBp_TimestampCallback()
{
	return gTimestampCallback;
}

ErrCode TDB_SetExpressionCallback(TDB_ExpressionFunc fn)
{
	gExpressionCallback = fn;
	return VT_ErrNone;
}

ErrCode TDB_SetExpressionTimestampCallback(TDB_ExpressionTimestampFunc fn)
{
	gTimestampCallback = fn;
	return VT_ErrNone;
}

ErrCode TDB_SetStreamExpression(TDB_StreamHandle stream, Handle text, Handle *previous)
{
	// Cleared first, so previous is null on every error path.
	if (previous)
		*previous = nullptr;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteExpression, TDBp_PhExpression))
		return err;
	if (text && !EMUL_IsValidHandle(text))
		return TDBp_BadParam(TDBp_SiteExpression);
	// A null or empty text is how an expression is removed.
	if (IsEmptyText(text)) {
		RemoveExpression(stream, previous);
		return VT_ErrNone;
	}
	TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo;
	// Setting the current handle again only resets the cached time. Nothing is freed, and previous
	// stays null.
	if (info && (**info).text == text) {
		(**info).valueTime = T_Time{TDB_NO_TIME, 0};
		return VT_ErrNone;
	}
	if (info == nullptr) {
		// The cleared allocation starts flags and refcons at 0 and text and message at null.
		Handle h = U_AllocateHandleClear(VT_LOC(VT_PkgTDB, TDBp_SiteExprAlloc), TDBp_Str(TDBp_StrAllocExprInfo),
		                                 (uint32_t)sizeof(TDB_ExprInfo), 0);
		if (h == nullptr)
			return VT_ErrOutOfMemory;
		info = reinterpret_cast<TDB_ExprInfoHandle>(h);
		TDBp_Rec(stream).exprInfo = info;
	}
	Handle old = (**info).text;
	(**info).text = text;
	(**info).valueTime = T_Time{TDB_NO_TIME, 0};
	// New text drops any error message set for the old one.
	ClearMessage(info);
	if (previous)
		*previous = old;
	else if (old)
		U_FreeHandle(old);
	return VT_ErrNone;
}

ErrCode TDB_GetStreamExpression(TDB_StreamHandle stream, Handle *text)
{
	if (text)
		*text = nullptr;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteExpression, TDBp_PhExpression))
		return err;
	if (text == nullptr)
		return TDBp_BadParam(TDBp_SiteExpression);
	if (TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo)
		*text = (**info).text;
	return VT_ErrNone;
}

ErrCode TDB_SetStreamExprErrorMessage(TDB_StreamHandle stream, Handle message)
{
	TDB_ExprInfoHandle info = nullptr;
	if (ErrCode err = NeedInfo(stream, &info))
		return err;
	if (message && !EMUL_IsValidHandle(message))
		return TDBp_BadParam(TDBp_SiteExpression);
	// Without this check, setting the current handle again would free it and then store the freed
	// handle.
	if ((**info).errorMessage == message)
		return VT_ErrNone;
	// The record now holds message and frees it when it is replaced or the expression is removed.
	ClearMessage(info);
	(**info).errorMessage = message;
	return VT_ErrNone;
}

ErrCode TDB_GetStreamExprErrorMessage(TDB_StreamHandle stream, Handle *message)
{
	if (message)
		*message = nullptr;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteExpression, TDBp_PhExpression))
		return err;
	if (message == nullptr)
		return TDBp_BadParam(TDBp_SiteExpression);
	if (TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo)
		*message = (**info).errorMessage;
	return VT_ErrNone;
}

ErrCode TDB_SetStreamExprFlags(TDB_StreamHandle stream, uint32_t mask, uint32_t bits)
{
	TDB_ExprInfoHandle info = nullptr;
	if (ErrCode err = NeedInfo(stream, &info))
		return err;
	const uint32_t old = (**info).flags;
	// Only the masked bits change. For example, old 0101, mask 0011 and bits 0010 give 0110.
	const uint32_t flags = (old & ~mask) | (bits & mask);
	// An unchanged value returns without resetting the cached time.
	if (flags == old)
		return VT_ErrNone;
	(**info).flags = flags;
	// Clearing TDB_ExprDisabled drops the stored error message.
	if ((old & TDB_ExprDisabled) && !(flags & TDB_ExprDisabled))
		ClearMessage(info);
	(**info).valueTime = T_Time{TDB_NO_TIME, 0};
	return VT_ErrNone;
}

ErrCode TDB_GetStreamExprFlags(TDB_StreamHandle stream, uint32_t *flags)
{
	if (flags)
		*flags = 0;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteExpression, TDBp_PhExpression))
		return err;
	if (flags == nullptr)
		return TDBp_BadParam(TDBp_SiteExpression);
	if (TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo)
		*flags = (**info).flags;
	return VT_ErrNone;
}

// The refcons are written and the cache reset even when the values are unchanged.
ErrCode TDB_SetStreamExprRefcons(TDB_StreamHandle stream, int32_t refcon1, int32_t refcon2)
{
	TDB_ExprInfoHandle info = nullptr;
	if (ErrCode err = NeedInfo(stream, &info))
		return err;
	(**info).refcon1 = refcon1;
	(**info).refcon2 = refcon2;
	(**info).valueTime = T_Time{TDB_NO_TIME, 0};
	return VT_ErrNone;
}

ErrCode TDB_GetStreamExprRefcons(TDB_StreamHandle stream, int32_t *refcon1, int32_t *refcon2)
{
	if (refcon1)
		*refcon1 = 0;
	if (refcon2)
		*refcon2 = 0;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteExpression, TDBp_PhExpression))
		return err;
	// A stream without a record answers zeros, as the other getters do.
	if (TDB_ExprInfoHandle info = TDBp_Rec(stream).exprInfo) {
		if (refcon1)
			*refcon1 = (**info).refcon1;
		if (refcon2)
			*refcon2 = (**info).refcon2;
	}
	return VT_ErrNone;
}

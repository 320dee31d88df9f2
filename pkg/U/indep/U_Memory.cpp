/*
 * U_Memory.cpp -- named allocations of handles and pointers with out-of-memory reporting, the
 * handle operations built on them, and the global byte account.
 *
 * These work before U_Birth (U_Birth itself allocates the globals here); only their reports need
 * U alive.
 */
#include "U/indep/Up_Format.h"
#include "U/indep/Up_Mem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "EMUL.h"
#include "U.h"
#include "U/indep/Up_Globals.h"

namespace {

// Allocates handles and pointers under a name, refusing sizes at or above UP_MAX_ALLOCATION and
// reporting each failure with the requested and the still-available kilobytes. Every public
// U_Allocate* entry builds an AllocRequest and passes it to Allocate. The Quiet variants turn
// reporting off and pass location 0 to U_RandErr. The handle operations check their arguments,
// call the platform memory routines and turn their MemError results into U reports. File globals
// hold the allocation callback pair, which is stored and handed back as given, and a 32-bit byte
// account kept within 0..UINT32_MAX.
struct AllocRequest {
	LocCode loc;
	const char *name;
	uint32_t sizeLow;
	uint32_t sizeHigh;
	bool clear;
	bool report;
};

// Set by U_SetAllocCallback and handed back by U_GetAllocCallback; the refcon is stored even when
// fn is null.
U_AllocCallback gAllocCallback = nullptr;
void *gAllocRefcon = nullptr;
// Changed only through U_AccountAllocation, which clamps decreases at zero and drops increases
// that would pass UINT32_MAX.
uint32_t gAccountedBytes = 0;

// Builds this package's location code from a site number, for reports raised by the handle
// operations.
LocCode Loc(int32_t site)
{
	return VT_LOC(VT_PkgU, site);
}

/* What could still be allocated: the room under the maximum limit, else what the system says. */
uint64_t AvailableBytes()
{
	// When usage limits are set, the room is the maximum minus what is already allocated, floored
	// at 0. For example, a maximum of 64 MB with 70 MB allocated gives 0 rather than a wrapped
	// value.
	uint64_t minimum = 0, maximum = 0;
	if (EMUL_GetMemUsageLimits(&minimum, &maximum)) {
		const uint64_t allocated = EMUL_GetAllocatedBytes();
		return maximum > allocated ? maximum - allocated : 0;
	}
	// Without limits, the answer is the available physical memory the system reports.
	uint64_t total = 0, available = 0;
	EMUL_GetPhysicalMemory(&total, &available);
	return available;
}

// Shared by every U_Allocate* entry. It joins the two size halves, refuses oversized requests,
// lets U_RandErr force a failure, then calls the platform allocator of the requested kind. It
// returns null on any failure and reports only when r.report is set.
void *Allocate(bool handle, const AllocRequest &r)
{
	const uint64_t size = Up_JoinSize(r.sizeLow, r.sizeHigh);
	// Oversized requests never reach the platform; the report shows UP_REFUSED_REPORT_SIZE instead
	// of the real size.
	if (size >= UP_MAX_ALLOCATION) {
		if (r.report)
			Up_ReportAllocFailure(r.loc, r.name, UP_REFUSED_REPORT_SIZE);
		return nullptr;
	}
	void *block = nullptr;
	// A nonzero U_RandErr answer skips the allocation, so block stays null and the failure path
	// below runs. Only the low half of the size is passed to it.
	if (!U_RandErr(r.report ? r.loc : 0, (int32_t)r.sizeLow)) {
		if (handle)
			block = r.clear ? NewHandleClear((Size)size) : NewHandle((Size)size);
		else
			block = r.clear ? NewPtrClear((Size)size) : NewPtr((Size)size);
	}
	// One report covers both a forced and a real failure, giving the full joined size.
	if (!block && r.report)
		Up_ReportAllocFailure(r.loc, r.name, size);
	return block;
}

Handle AllocateHandle(const AllocRequest &r)
{
	return static_cast<Handle>(Allocate(true, r));
}

Ptr AllocatePtr(const AllocRequest &r)
{
	return static_cast<Ptr>(Allocate(false, r));
}

} // namespace

// Runs three checks in order. A null handle is a bad parameter. A handle the platform does not
// recognise gets memWZErr. A handle whose master pointer is null, for example after EmptyHandle,
// gets nilHandleErr.
ErrCode Up_CheckLiveHandle(Handle h, int32_t site, const char *fnName, const char *what)
{
	if (!h)
		return Up_ReportBadParam(site, fnName);
	if (!EMUL_IsValidHandle(h))
		return Up_ReportSyserrString(Loc(site), U_SevError, memWZErr, what);
	if (!*h)
		return Up_ReportSyserrString(Loc(site), U_SevError, nilHandleErr, what);
	return VT_ErrNone;
}

// Reports at note severity with sizes in kilobytes, truncated by integer division, so a 3000-byte
// request shows as 2K. The format is requested with conversions s, ld, ld to match the three
// arguments, and a null name prints as "an unnamed block".
ErrCode Up_ReportAllocFailure(LocCode loc, const char *name, uint64_t bytes)
{
	char text[U_BUFFER_SIZE];
	std::snprintf(text, sizeof text, Up_MessageFormat(Up_MsgNotEnoughMemory, {"s", "ld", "ld"}), name ? name : "an unnamed block", (long)(bytes / 1024),
	              (long)(AvailableBytes() / 1024));
	return Up_ReportErrString(loc, U_SevNote, text);
}

/* ---- allocation ------------------------------------------------------------------------------- */

Handle U_AllocateHandle(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh)
{
	// The named variants report failures at loc, while the Quiet ones below report nothing; the
	// Clear variants ask the platform for zero-filled memory.
	return AllocateHandle({loc, name, sizeLow, sizeHigh, false, true});
}

Handle U_AllocateHandleClear(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh)
{
	return AllocateHandle({loc, name, sizeLow, sizeHigh, true, true});
}

Handle U_AllocateHandleQuiet(uint32_t sizeLow, uint32_t sizeHigh)
{
	return AllocateHandle({0, nullptr, sizeLow, sizeHigh, false, false});
}

Handle U_AllocateHandleClearQuiet(uint32_t sizeLow, uint32_t sizeHigh)
{
	return AllocateHandle({0, nullptr, sizeLow, sizeHigh, true, false});
}

Ptr U_AllocatePtr(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh)
{
	return AllocatePtr({loc, name, sizeLow, sizeHigh, false, true});
}

Ptr U_AllocatePtrClear(LocCode loc, const char *name, uint32_t sizeLow, uint32_t sizeHigh)
{
	return AllocatePtr({loc, name, sizeLow, sizeHigh, true, true});
}

Ptr U_AllocatePtrQuiet(uint32_t sizeLow, uint32_t sizeHigh)
{
	return AllocatePtr({0, nullptr, sizeLow, sizeHigh, false, false});
}

Ptr U_AllocatePtrClearQuiet(uint32_t sizeLow, uint32_t sizeHigh)
{
	return AllocatePtr({0, nullptr, sizeLow, sizeHigh, true, false});
}

ErrCode U_FreeHandle(Handle h)
{
	DisposeHandle(h);
	// The answer is MemError read right after the disposal, so it reflects the platform's result
	// for this call.
	return MemError();
}

ErrCode U_FreePtr(Ptr p)
{
	DisposePtr(p);
	return MemError();
}

/* ---- handle operations ------------------------------------------------------------------------ */

ErrCode U_GetHandleSize(Handle h, int32_t *size)
{
	// The output is zeroed right after its own null check, so every later failure leaves *size at
	// 0.
	if (!size)
		return Up_ReportBadParam(Up_SiteGetHandleSize, "U_GetHandleSize");
	*size = 0;
	const char *what = U_GetMessage(Up_MsgGettingHandleSize);
	if (!h)
		return Up_ReportPkgErrString(Loc(Up_SiteGetHandleSize), U_SevError, VT_ErrBadParam, what);
	const Size bytes = GetHandleSize(h);
	if (OSErr err = MemError())
		return Up_ReportSyserrString(Loc(Up_SiteGetHandleSize), U_SevError, err, what);
	// Sizes that do not fit in int32_t are refused with VT_ErrOutOfRange rather than truncated.
	if (bytes > INT32_MAX)
		return Up_ReportPkgErrString(Loc(Up_SiteGetHandleSize), U_SevError, VT_ErrOutOfRange, what);
	*size = (int32_t)bytes;
	return VT_ErrNone;
}

// Resizes *h in place with SetHandleSize, or allocates a new handle when *h is null. Refused sizes
// return memFullErr, while platform or forced failures return VT_ErrOutOfMemory, so out of memory
// comes back as two different codes.
ErrCode U_ResizeHandle(LocCode loc, uint32_t sizeLow, uint32_t sizeHigh, const char *name,
                       Handle *h)
{
	if (!h)
		return Up_ReportBadParam(Up_SiteResize, "U_ResizeHandle");
	const uint64_t size = Up_JoinSize(sizeLow, sizeHigh);
	if (size >= UP_MAX_ALLOCATION) {
		Up_ReportAllocFailure(loc, name, UP_REFUSED_REPORT_SIZE);
		return memFullErr;
	}
	if (!*h) {
		*h = U_AllocateHandle(loc, name, sizeLow, sizeHigh);
		return *h ? VT_ErrNone : VT_ErrOutOfMemory;
	}
	const char *what = U_GetMessage(Up_MsgResizingBlock);
	const Size oldSize = GetHandleSize(*h);
	if (OSErr err = MemError())
		return Up_ReportSyserrString(loc, U_SevNote, err, what);
	// Forced failure is tried only when growing; shrinking is never subject to U_RandErr.
	if ((Size)size > oldSize && U_RandErr(loc, (int32_t)sizeLow)) {
		Up_ReportAllocFailure(loc, name, size);
		return VT_ErrOutOfMemory;
	}
	SetHandleSize(*h, (Size)size);
	const OSErr err = MemError();
	// A memFullErr from SetHandleSize becomes an allocation report with the requested size. Any
	// other error is reported and returned as its platform code.
	if (err == memFullErr) {
		Up_ReportAllocFailure(loc, name, size);
		return VT_ErrOutOfMemory;
	}
	if (err != noErr)
		return Up_ReportSyserrString(loc, U_SevNote, err, what);
	return VT_ErrNone;
}

// Resizes by allocating a fresh block, copying min(old, new) bytes and disposing the old block, so
// *p changes on success even when the size is unchanged. On failure *p is left as it was. For
// example, old 100 bytes and new 40 copies only the first 40.
ErrCode U_ResizePtr(LocCode loc, uint32_t sizeLow, uint32_t sizeHigh, const char *name, Ptr *p)
{
	if (!p)
		return Up_ReportBadParam(Up_SiteResize, "U_ResizePtr");
	const uint64_t size = Up_JoinSize(sizeLow, sizeHigh);
	Size oldSize = 0;
	if (*p) {
		oldSize = GetPtrSize(*p);
		if (OSErr err = MemError())
			return Up_ReportSyserrString(loc, U_SevNote, err, U_GetMessage(Up_MsgResizingPointer));
	}
	Ptr fresh = U_AllocatePtr(loc, name, sizeLow, sizeHigh);
	if (!fresh)
		return size >= UP_MAX_ALLOCATION ? (ErrCode)memFullErr : (ErrCode)VT_ErrOutOfMemory;
	if (*p) {
		BlockMove(*p, fresh, std::min(oldSize, (Size)size));
		DisposePtr(*p);
	}
	*p = fresh;
	return VT_ErrNone;
}

ErrCode U_ReallocateHandle(int32_t size, const char *name, Handle h)
{
	const LocCode loc = Loc(Up_SiteReallocateHandle);
	// Any of these three conditions fails verification before the platform is called.
	if (!h || size < 0 || !EMUL_IsValidHandle(h)) {
		U_ReportFailedVerification(loc, __LINE__, nullptr, "U_ReallocateHandle: bad parameter.");
		return VT_ErrBadParam;
	}
	// err starts as memFullErr so that a forced failure from U_RandErr takes the same path as a
	// real one.
	OSErr err = memFullErr;
	if (!U_RandErr(loc, size)) {
		ReallocateHandle(h, size);
		err = MemError();
	}
	if (err == noErr)
		return VT_ErrNone;
	char text[U_BUFFER_SIZE];
	U_SubString(text, sizeof text, "Unable to reallocate ^1", name ? name : "");
	Up_ReportSyserrString(loc, U_SevNote, err, text);
	// memFullErr maps to VT_ErrOutOfMemory; other platform codes are returned unchanged.
	return err == memFullErr ? VT_ErrOutOfMemory : err;
}

ErrCode U_EmptyHandle(Handle h)
{
	const LocCode loc = Loc(Up_SiteEmptyHandle);
	if (!h) {
		U_ReportFailedVerification(loc, __LINE__, nullptr, "U_EmptyHandle: Bad parameter.");
		return VT_ErrBadParam;
	}
	EmptyHandle(h);
	if (OSErr err = MemError())
		return Up_ReportSyserrString(loc, U_SevError, err, "Failure to empty handle");
	return VT_ErrNone;
}

ErrCode U_DuplicateHandle(Handle h, const char *name, Handle *copy)
{
	// *copy is nulled first so it is null on every failure path below.
	if (!copy)
		return Up_ReportBadParam(Up_SiteDuplicateHandle, "U_DuplicateHandle");
	*copy = nullptr;
	if (ErrCode err = Up_CheckLiveHandle(h, Up_SiteDuplicateHandle, "U_DuplicateHandle",
	                                     "duplicating handle"))
		return err;
	const Size size = GetHandleSize(h);
	Handle fresh = U_AllocateHandle(Loc(Up_SiteDuplicateHandle), name, (uint32_t)size, 0);
	if (!fresh)
		return VT_ErrOutOfMemory;
	// The new block has exactly the source size, so the whole content is copied.
	BlockMove(*h, *fresh, size);
	*copy = fresh;
	return VT_ErrNone;
}

// Exchanges the contents of two equal-sized valid handles without allocating. It copies through
// memcpy four bytes at a time, which works at any alignment, then swaps the 0..3 leftover bytes
// singly; a 10-byte block takes two word steps and two byte steps.
ErrCode U_SwapHandleData(Handle a, Handle b)
{
	const char *what = U_GetMessage(Up_MsgSwappingHandleData);
	if (!EMUL_IsValidHandle(a) || !EMUL_IsValidHandle(b))
		return Up_ReportBadParam(Up_SiteSwapHandleData, "U_SwapHandleData");
	const Size size = GetHandleSize(a);
	if (size != GetHandleSize(b))
		return Up_ReportPkgErrString(Loc(Up_SiteSwapHandleData), U_SevError, VT_ErrBadParam, what);
	char *pa = *a;
	char *pb = *b;
	Size i = 0;
	for (; i + 4 <= size; i += 4) {
		uint32_t wa, wb;
		std::memcpy(&wa, pa + i, 4);
		std::memcpy(&wb, pb + i, 4);
		std::memcpy(pa + i, &wb, 4);
		std::memcpy(pb + i, &wa, 4);
	}
	for (; i < size; ++i)
		std::swap(pa[i], pb[i]);
	return VT_ErrNone;
}

ErrCode U_DetachResource(Handle h)
{
	DetachResource(h);
	// DetachResource reports through ResError, not MemError.
	if (OSErr err = ResError())
		return Up_ReportSyserrString(Loc(Up_SiteDetachResource), U_SevError, err,
		                             "detaching resource");
	return VT_ErrNone;
}

ErrCode U_SetAllocCallback(U_AllocCallback fn, void *refcon)
{
	gAllocCallback = fn;
	gAllocRefcon = refcon;
	return VT_ErrNone;
}

ErrCode U_GetAllocCallback(U_AllocCallback *fn, void **refcon)
{
	if (fn)
		*fn = gAllocCallback;
	if (refcon)
		*refcon = gAllocRefcon;
	return VT_ErrNone;
}

/* ---- the byte account ------------------------------------------------------------------------- */

ErrCode U_AccountAllocation(int32_t delta)
{
	// For example, an account of 4294967290 plus 10 is dropped and stays 4294967290, while an
	// account of 5 minus 8 becomes 0.
	if (delta >= 0) {
		/* A sum that would wrap is dropped: the account keeps its value. */
		if ((uint64_t)gAccountedBytes + (uint64_t)delta <= UINT32_MAX)
			gAccountedBytes += (uint32_t)delta;
	} else {
		// The negation goes through int64_t, so a delta of INT32_MIN gives 2147483648 without
		// overflow.
		const uint64_t decrease = (uint64_t)(-(int64_t)delta);
		gAccountedBytes = decrease > gAccountedBytes ? 0 : gAccountedBytes - (uint32_t)decrease;
	}
	return VT_ErrNone;
}

uint32_t U_GetAccountedBytes(void)
{
	return gAccountedBytes;
}

/*
 * Buffers a file's writes in one block and can treat each flush as an asynchronous write whose
 * result is saved and collected later. FILEp_BufferedWrite gathers contiguous bytes and flushes
 * through FILEp_FlushBuffer, or through StartAsynchWrite when write-through is on; both empty the
 * buffer through WriteBuffered at the offset where the run started. The asynch record holds at
 * most one uncollected result, which TakeResult reports and clears, so paths that start a write or
 * drop the record collect first. Write-through may be on only while a buffer exists and is
 * enabled, so calls that remove or disable the buffer turn it off first.
 */
#include <cerrno>
#include <cstring>

#include "FILE/posix/FILEp_Posix.h"
#include "U.h"

namespace {

// Size used when buffering is switched on without a size: 256 KiB.
constexpr int32_t kDefaultBufferSize = 256 * 1024;

// Answers VT_ErrBadParam when no buffer is attached and VT_ErrInternalDamaged when the mark does
// not match, so a freed or overwritten block is caught before use.
ErrCode CheckBuffer(const FILEp_SpecRec &rec, int32_t site)
{
	if (rec.buffer == nullptr)
		return FILEp_ReportText(site, VT_ErrBadParam, FILEp_Str(FILEp_StrBufferMissing));
	if (rec.buffer->mark != FILEp_BufferMark)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrBufferInvalid);
	return VT_ErrNone;
}

ErrCode CheckAsynch(const FILEp_SpecRec &rec, int32_t site)
{
	if (rec.asynch == nullptr)
		return FILEp_ReportText(site, VT_ErrBadParam, FILEp_Str(FILEp_StrAsynchMissing));
	if (rec.asynch->mark != FILEp_AsynchMark)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrAsynchInvalid);
	return VT_ErrNone;
}

ErrCode AllocateBuffer(FILEp_SpecRec &rec, int32_t size, int32_t site)
{
	// Header and data share one allocation: the byte area starts right after the FILEp_Buffer
	// header, and freeing the header pointer frees both.
	Ptr block = U_AllocatePtr(VT_LOC(VT_PkgFILE, site), FILEp_Str(FILEp_StrAllocBuffer),
	                          (uint32_t)(sizeof(FILEp_Buffer) + (size_t)size), 0);
	if (block == nullptr)
		return VT_ErrOutOfMemory;
	auto *buffer = reinterpret_cast<FILEp_Buffer *>(block);
	*buffer = FILEp_Buffer{FILEp_BufferMark, 1, size, 0, 0,
	                       reinterpret_cast<uint8_t *>(block) + sizeof(FILEp_Buffer)};
	rec.buffer = buffer;
	return VT_ErrNone;
}

/* Writes the buffered bytes; answers 0 or an errno value. The buffer is emptied either way: a
 * failed write is reported, not retried. */
int WriteBuffered(FILEp_SpecRec &rec)
{
	FILEp_Buffer &buffer = *rec.buffer;
	int err = 0;
	if (buffer.length > 0) {
		int64_t written;
		err = FILEp_WriteAll(rec.data.fd, buffer.bytes, buffer.length, buffer.start, &written);
	}
	buffer.length = 0;
	return err;
}

/* Writes the buffer as an asynchronous operation. It completes at once here; its result waits to
 * be collected. An earlier result not yet collected is collected (and reported) first. */
ErrCode StartAsynchWrite(FILEp_SpecRec &rec, int32_t site)
{
	// Collecting first keeps a failed earlier write from being overwritten unseen by this write's
	// result.
	if (ErrCode err = FILEp_CollectAsynch(rec, site))
		return err;
	const int err = WriteBuffered(rec);
	FILEp_Asynch &asynch = *rec.asynch;
	asynch.hasResult = 1;
	asynch.savedErrno = err;
	// The errno is kept beside the translated code so TakeResult can report the system message
	// later.
	asynch.result = err ? FILE_TranslateError(err) : VT_ErrNone;
	return VT_ErrNone;
}

ErrCode ValidSpecWithAsynch(FILE_Spec spec, FILEp_SpecRec **rec)
{
	// CheckSpec fills *rec before the asynch record is checked, so callers may use *rec only on
	// success.
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteAsynch, rec))
		return err;
	return CheckAsynch(**rec, FILEp_SiteAsynch);
}

/* Hands the collected result out, reporting a failure now. */
ErrCode TakeResult(FILEp_SpecRec &rec, int32_t site)
{
	FILEp_Asynch &asynch = *rec.asynch;
	if (!asynch.hasResult)
		return VT_ErrNone;
	// Cleared before reporting, so each result is handed out once; a second call answers
	// VT_ErrNone.
	asynch.hasResult = 0;
	if (asynch.result == VT_ErrNone)
		return VT_ErrNone;
	const ErrCode result = asynch.result;
	asynch.result = VT_ErrNone;
	FILEp_ReportErrno(site, asynch.savedErrno, FILEp_StrWritingTo, FILEp_FullPath(rec));
	return result;
}

} // namespace

ErrCode FILEp_FlushBuffer(FILEp_SpecRec &rec, int32_t site)
{
	// There is nothing to write for a missing or empty buffer or a closed file; the mark is
	// checked only when bytes are waiting.
	if (rec.buffer == nullptr || rec.buffer->length == 0 || rec.data.permission == FILE_Closed)
		return VT_ErrNone;
	if (rec.buffer->mark != FILEp_BufferMark)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrBufferInvalid);
	if (const int err = WriteBuffered(rec))
		return FILEp_ReportErrno(site, err, FILEp_StrWritingTo, FILEp_FullPath(rec));
	return VT_ErrNone;
}

ErrCode FILEp_CollectAsynch(FILEp_SpecRec &rec, int32_t site)
{
	// With no asynch record nothing can be waiting, so this answers VT_ErrNone.
	if (rec.asynch == nullptr)
		return VT_ErrNone;
	if (rec.asynch->mark != FILEp_AsynchMark)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrAsynchInvalid);
	return TakeResult(rec, site);
}

void FILEp_ReleaseAsynch(FILEp_SpecRec &rec)
{
	// Any uncollected result is dropped unreported.
	if (rec.asynch)
		U_FreePtr(reinterpret_cast<Ptr>(rec.asynch));
	rec.asynch = nullptr;
}

void FILEp_FreeWriteState(FILEp_SpecRec &rec)
{
	// Nothing is flushed or collected here; buffered bytes still waiting go with the block.
	if (rec.buffer)
		U_FreePtr(reinterpret_cast<Ptr>(rec.buffer));
	if (rec.asynch)
		U_FreePtr(reinterpret_cast<Ptr>(rec.asynch));
	rec.buffer = nullptr;
	rec.asynch = nullptr;
}

ErrCode FILEp_BufferedWrite(FILEp_SpecRec &rec, const void *bytes, int64_t count, int32_t site)
{
	// rec.buffer must be non-null: it is dereferenced before any check.
	FILEp_Buffer &buffer = *rec.buffer;
	if (buffer.mark != FILEp_BufferMark)
		return FILEp_ReportCode(site, VT_ErrInternalDamaged, FILEp_StrBufferInvalid);
	// Write-through counts only with a valid asynch record; otherwise flushes are plain
	// synchronous writes.
	const bool asynch = rec.asynch && rec.asynch->mark == FILEp_AsynchMark &&
	                    rec.asynch->writeThrough;
	auto flush = [&]() { return asynch ? StartAsynchWrite(rec, site) : FILEp_FlushBuffer(rec, site); };

	// The buffer holds one run of bytes starting at buffer.start, so a write elsewhere forces the
	// run out first. Example: a 256 KiB buffer holding 200 KiB receives a 100 KiB write; 300 KiB
	// exceeds capacity, so it flushes before copying.
	const bool contiguous = buffer.length == 0 || rec.data.position == buffer.start + buffer.length;
	if (!contiguous || buffer.length + count > buffer.capacity) {
		if (ErrCode err = flush())
			return err;
	}
	// A write larger than the whole buffer skips it and goes straight to the file at the current
	// position; the position advances by what was written even when the write fails.
	if (count > buffer.capacity) {
		int64_t written;
		const int err = FILEp_WriteAll(rec.data.fd, bytes, count, rec.data.position, &written);
		rec.data.position += written;
		if (err)
			return FILEp_ReportErrno(site, err, FILEp_StrWritingTo, FILEp_FullPath(rec));
		return VT_ErrNone;
	}
	// A new run starts where the file position now is.
	if (buffer.length == 0)
		buffer.start = rec.data.position;
	std::memcpy(buffer.bytes + buffer.length, bytes, (size_t)count);
	buffer.length += count;
	rec.data.position += count;
	// A full buffer is written out at once rather than on the next call.
	if (buffer.length == buffer.capacity)
		return flush();
	return VT_ErrNone;
}

ErrCode FILE_SetBuffer(FILE_Spec spec, int32_t size)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteBuffer, &rec))
		return err;
	// A size above zero attaches a buffer of that many bytes, and only if none exists; zero
	// flushes and removes the present one.
	if (size < 0)
		return FILEp_ReportCode(FILEp_SiteBuffer, VT_ErrBadParam, FILEp_StrBadParameter);
	if (size > 0) {
		if (rec->buffer)
			return FILEp_ReportText(FILEp_SiteBuffer, VT_ErrBadParam, FILEp_Str(FILEp_StrBufferPresent));
		return AllocateBuffer(*rec, size, FILEp_SiteBuffer);
	}
	if (ErrCode err = CheckBuffer(*rec, FILEp_SiteBuffer))
		return err;
	// Write-through is turned off before the buffer goes, so it never outlives its buffer.
	if (rec->asynch && rec->asynch->writeThrough)
		rec->asynch->writeThrough = 0;
	const ErrCode err = FILEp_FlushBuffer(*rec, FILEp_SiteBuffer);
	// The buffer is freed even when the flush failed; that error is returned.
	U_FreePtr(reinterpret_cast<Ptr>(rec->buffer));
	rec->buffer = nullptr;
	return err;
}

ErrCode FILE_SetFileBuffering(FILE_Spec spec, int32_t on)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteBuffer, &rec))
		return err;
	// With no buffer, turning buffering off does nothing and turning it on attaches one of the
	// default size.
	if (rec->buffer == nullptr) {
		if (!on)
			return VT_ErrNone;
		return AllocateBuffer(*rec, kDefaultBufferSize, FILEp_SiteBuffer);
	}
	if (ErrCode err = CheckBuffer(*rec, FILEp_SiteBuffer))
		return err;
	if (on) {
		rec->buffer->enabled = 1;
		return VT_ErrNone;
	}
	if (rec->asynch && rec->asynch->writeThrough)
		rec->asynch->writeThrough = 0;
	const ErrCode err = FILEp_FlushBuffer(*rec, FILEp_SiteBuffer);
	// The block stays attached while disabled, so turning buffering back on reuses it at its
	// capacity.
	rec->buffer->enabled = 0;
	return err;
}

ErrCode FILE_SetFileAsynch(FILE_Spec spec, int32_t on)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteAsynch, &rec))
		return err;
	if (on) {
		// Asynch mode needs an open file that was opened for it, and allows one record per file.
		if (rec->data.permission == FILE_Closed || !rec->asynchOpen)
			return FILEp_ReportText(FILEp_SiteAsynch, VT_ErrBadParam, FILEp_Str(FILEp_StrNotAsynch));
		if (rec->asynch)
			return FILEp_ReportText(FILEp_SiteAsynch, VT_ErrBadParam, FILEp_Str(FILEp_StrAsynchPresent));
		// The cleared block starts with no result and write-through off.
		Ptr block = U_AllocatePtrClear(VT_LOC(VT_PkgFILE, FILEp_SiteAsynch),
		                               FILEp_Str(FILEp_StrAllocAsynch), (uint32_t)sizeof(FILEp_Asynch), 0);
		if (block == nullptr)
			return VT_ErrOutOfMemory;
		rec->asynch = reinterpret_cast<FILEp_Asynch *>(block);
		rec->asynch->mark = FILEp_AsynchMark;
		return VT_ErrNone;
	}
	if (ErrCode err = CheckAsynch(*rec, FILEp_SiteAsynch))
		return err;
	// A result not yet collected is reported before the record is freed; the record goes even when
	// that result is a failure.
	const ErrCode result = TakeResult(*rec, FILEp_SiteAsynch);
	U_FreePtr(reinterpret_cast<Ptr>(rec->asynch));
	rec->asynch = nullptr;
	return result;
}

ErrCode FILE_GetFileAsynch(FILE_Spec spec, int32_t *on)
{
	// The output is zeroed first so it reads 0 on every failure.
	if (on)
		*on = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteAsynch, &rec))
		return err;
	if (on == nullptr)
		return FILEp_ReportCode(FILEp_SiteAsynch, VT_ErrBadParam, FILEp_StrBadParameter);
	*on = rec->asynch != nullptr;
	return VT_ErrNone;
}

ErrCode FILE_SetAsynchWrite(FILE_Spec spec, int32_t on)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = ValidSpecWithAsynch(spec, &rec))
		return err;
	if (on) {
		// Write-through needs an enabled buffer to send; turning it off needs none.
		if (rec->buffer == nullptr || !rec->buffer->enabled)
			return FILEp_ReportText(FILEp_SiteAsynch, VT_ErrBadParam, FILEp_Str(FILEp_StrBufferingOff));
		if (ErrCode err = CheckBuffer(*rec, FILEp_SiteAsynch))
			return err;
	}
	rec->asynch->writeThrough = on != 0;
	return VT_ErrNone;
}

ErrCode FILE_FlushAsync(FILE_Spec spec)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = ValidSpecWithAsynch(spec, &rec))
		return err;
	if (rec->buffer == nullptr || !rec->buffer->enabled)
		return FILEp_ReportText(FILEp_SiteAsynch, VT_ErrBadParam, FILEp_Str(FILEp_StrBufferingOff));
	if (ErrCode err = CheckBuffer(*rec, FILEp_SiteAsynch))
		return err;
	if (rec->data.permission == FILE_Closed)
		return FILEp_ReportState(FILEp_SiteAsynch, fnOpnErr, FILEp_StrCannotClosedFile, FILEp_StrFlush);
	return StartAsynchWrite(*rec, FILEp_SiteAsynch);
}

ErrCode FILE_WaitOnPendingOperation(FILE_Spec spec)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = ValidSpecWithAsynch(spec, &rec))
		return err;
	// Writes complete when started, so waiting only collects the saved result.
	return TakeResult(*rec, FILEp_SiteAsynch);
}

ErrCode FILE_IsOperationPending(FILE_Spec spec, int32_t *pending)
{
	if (pending)
		*pending = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = ValidSpecWithAsynch(spec, &rec))
		return err;
	if (pending == nullptr)
		return FILEp_ReportCode(FILEp_SiteAsynch, VT_ErrBadParam, FILEp_StrBadParameter);
	// *pending stays 0: writes complete when started, so nothing is ever left pending.
	return VT_ErrNone;
}

ErrCode FILE_GetPendingOperationResult(FILE_Spec spec, ErrCode *result)
{
	if (result)
		*result = VT_ErrNone;
	FILEp_SpecRec *rec;
	if (ErrCode err = ValidSpecWithAsynch(spec, &rec))
		return err;
	if (result == nullptr)
		return FILEp_ReportCode(FILEp_SiteAsynch, VT_ErrBadParam, FILEp_StrBadParameter);
	*result = TakeResult(*rec, FILEp_SiteAsynch);
	return *result;
}

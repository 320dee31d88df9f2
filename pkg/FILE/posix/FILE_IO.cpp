/*
 * Opens, closes, reads, writes, positions, sizes and syncs a spec's data and resource forks over
 * POSIX file descriptors. Each public call first validates the spec through FILEp_CheckSpec, and
 * the fork through OpenForkOf or FILEp_CheckFork. It then works on the FILEp_Fork record, which
 * holds the descriptor, the permission, the logical position and the size last seen. Reads and
 * writes go through pread and pwrite at that position, so the descriptor's own offset is not used.
 * The data fork's write buffer and asynchronous work are collected or flushed before reads,
 * resizes, syncs and closes. Records with a fork open sit on a list headed by gFirstOpen, which
 * FILE_SynchFiles walks.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "FILE/posix/FILEp_Posix.h"

namespace {

// Head of the doubly linked list of records with at least one open fork, linked through prevOpen
// and nextOpen; nullptr when the list is empty.
FILEp_SpecRec *gFirstOpen = nullptr;

// Any option bit outside this mask makes OpenFork reject the call as a bad parameter.
constexpr int32_t kKnownOptions = FILE_OpenCreate | FILE_OpenTruncate | FILE_OpenAsynch;

// Only these three exact values pass; a value combining them with other bits is rejected.
bool ValidPermission(int32_t permission)
{
	return permission == FILE_PermRead || permission == FILE_PermWrite ||
	       permission == FILE_PermReadWrite;
}

// Called only after ValidPermission has passed, so the default branch stands for
// FILE_PermReadWrite.
int OpenFlags(int32_t permission)
{
	switch (permission) {
	case FILE_PermRead:
		return O_RDONLY;
	case FILE_PermWrite:
		return O_WRONLY;
	default:
		return O_RDWR;
	}
}

// The data fork uses the spec's full path; the resource fork's path is derived from that path.
std::string ForkPath(const FILEp_SpecRec &rec, int32_t fork)
{
	const std::string path = FILEp_FullPath(rec);
	return fork == FILE_DataFork ? path : FILEp_ResourceForkPath(path);
}

// Checks run in a fixed order: parameters, name, already-open, then file state, so the first
// failing one is reported. Create or truncate without write permission counts as a bad parameter.
ErrCode OpenFork(FILEp_SpecRec &rec, int32_t fork, int32_t permission, int32_t options, int32_t site)
{
	if (!ValidPermission(permission) || (options & ~kKnownOptions) != 0 ||
	    ((options & (FILE_OpenCreate | FILE_OpenTruncate)) && !(permission & FILE_PermWrite)))
		return FILEp_ReportCode(site, VT_ErrBadParam, FILEp_StrBadParameter);
	if (!FILEp_HasName(rec))
		return FILEp_ReportNoName(site);
	FILEp_Fork &target = FILEp_ForkOf(rec, fork);
	// The resource fork also refuses to open while rec.resFileOpen is set.
	if (target.permission != FILE_Closed || (fork == FILE_ResourceFork && rec.resFileOpen))
		return FILEp_ReportState(site, opWrErr, FILEp_StrCannotOpenFile, FILEp_StrOpen);

	const std::string path = FILEp_FullPath(rec);
	struct stat st;
	// The data path is stat'ed for both forks. A missing file is accepted only for the data fork
	// with FILE_OpenCreate; otherwise errno from the failed stat is reported.
	const bool exists = FILEp_Stat(path, &st);
	if (exists && S_ISDIR(st.st_mode))
		return FILEp_ReportState(site, FILE_ErrIsDirectory, FILEp_StrCannotDirectory, FILEp_StrOpen);
	if (!exists && !(fork == FILE_DataFork && (options & FILE_OpenCreate)))
		return FILEp_ReportErrno(site, errno, FILEp_StrOpening, path);

	int flags = OpenFlags(permission) | O_CLOEXEC;
	if (options & FILE_OpenCreate)
		flags |= O_CREAT;
	if (options & FILE_OpenTruncate)
		flags |= O_TRUNC;
	// A writable resource fork is created when absent even without FILE_OpenCreate, as long as the
	// data file exists.
	if (fork == FILE_ResourceFork && (permission & FILE_PermWrite))
		flags |= O_CREAT;
	const std::string openPath = ForkPath(rec, fork);
	const int fd = open(openPath.c_str(), flags, 0666);
	if (fd < 0)
		return FILEp_ReportErrno(site, errno, fork == FILE_DataFork ? FILEp_StrOpening
		                                                             : FILEp_StrOpeningResources,
		                         openPath);
	// open can succeed on a directory with a read-only mode, and the path may have changed since
	// the stat, so the opened descriptor is checked again.
	if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
		close(fd);
		return FILEp_ReportState(site, FILE_ErrIsDirectory, FILEp_StrCannotDirectory, FILEp_StrOpen);
	}
	// Stores the new descriptor and permission, with the position and cached size reset.
	target = FILEp_Fork{fd, permission, 0, -1};
	if (fork == FILE_DataFork)
		rec.asynchOpen = (options & FILE_OpenAsynch) != 0;
	// Does nothing if rec is already on the open list, for example when the other fork is open.
	FILEp_NoteOpened(rec);
	return VT_ErrNone;
}

// For the data fork, pending async work is collected and the write buffer flushed before the
// descriptor closes. Every step runs even after a failure, the first error is returned, and the
// fork ends up closed regardless.
ErrCode CloseFork(FILEp_SpecRec &rec, int32_t fork, int32_t site)
{
	ErrCode result = VT_ErrNone;
	FILEp_Fork &target = FILEp_ForkOf(rec, fork);
	if (fork == FILE_DataFork) {
		result = FILEp_CollectAsynch(rec, site);
		if (ErrCode err = FILEp_FlushBuffer(rec, site); err && !result)
			result = err;
		FILEp_ReleaseAsynch(rec);
		rec.asynchOpen = 0;
	}
	if (close(target.fd) != 0 && !result)
		result = FILEp_ReportErrno(site, errno, FILEp_StrClosing, ForkPath(rec, fork));
	// Reset whatever close returned, so the same descriptor is never closed twice.
	target = FILEp_Fork{-1, FILE_Closed, 0, -1};
	// Unlinks rec only if no fork remains open.
	FILEp_NoteClosed(rec);
	return result;
}

/* Validates spec and fork and finds the fork open; reports a closed one with verbIndex. */
ErrCode OpenForkOf(FILE_Spec spec, int32_t fork, int32_t site, int32_t verbIndex,
                   FILEp_SpecRec **rec, FILEp_Fork **target)
{
	if (ErrCode err = FILEp_CheckSpec(spec, site, rec))
		return err;
	if (ErrCode err = FILEp_CheckFork(fork, site))
		return err;
	*target = &FILEp_ForkOf(**rec, fork);
	// verbIndex names the attempted operation in the report.
	if ((*target)->permission == FILE_Closed)
		return FILEp_ReportState(site, fnOpnErr, FILEp_StrCannotClosedFile, verbIndex);
	return VT_ErrNone;
}

/* Size of an open fork, the bytes still in the write buffer included. */
ErrCode ForkSize(FILEp_SpecRec &rec, int32_t fork, int32_t site, int64_t *size)
{
	*size = 0;
	struct stat st;
	FILEp_Fork &target = FILEp_ForkOf(rec, fork);
	if (fstat(target.fd, &st) != 0)
		return FILEp_ReportErrno(site, errno, FILEp_StrFindingSizeOf, ForkPath(rec, fork));
	*size = st.st_size;
	// Buffered bytes may reach past the on-disk end. With a 100-byte file and a buffer at start 90
	// of length 20, the size is 110.
	if (fork == FILE_DataFork && rec.buffer && rec.buffer->length > 0 &&
	    rec.buffer->start + rec.buffer->length > *size)
		*size = rec.buffer->start + rec.buffer->length;
	return VT_ErrNone;
}

// Loops pread until count bytes arrive or end of file, retrying on EINTR. Returns 0 or an errno
// value; *done keeps the bytes read either way, and a short *done with a zero return means end of
// file.
int ReadAll(int fd, void *bytes, int64_t count, int64_t offset, int64_t *done)
{
	*done = 0;
	auto *out = static_cast<uint8_t *>(bytes);
	while (*done < count) {
		const ssize_t n = pread(fd, out + *done, (size_t)(count - *done), offset + *done);
		if (n < 0) {
			if (errno == EINTR)
				continue;
			return errno;
		}
		if (n == 0)
			break;
		*done += n;
	}
	return 0;
}

} // namespace

FILEp_Fork &FILEp_ForkOf(FILEp_SpecRec &rec, int32_t fork)
{
	// Any value other than FILE_ResourceFork selects the data fork, so callers validate with
	// FILEp_CheckFork first.
	return fork == FILE_ResourceFork ? rec.resource : rec.data;
}

ErrCode FILEp_CheckFork(int32_t fork, int32_t site)
{
	if (fork != FILE_DataFork && fork != FILE_ResourceFork)
		return FILEp_ReportCode(site, VT_ErrBadParam, FILEp_StrBadParameter);
	return VT_ErrNone;
}

void FILEp_NoteOpened(FILEp_SpecRec &rec)
{
	// A record counts as listed when prevOpen is set or it is the head; this keeps a second fork's
	// open from inserting it twice. New records go at the head.
	if (rec.prevOpen || gFirstOpen == &rec)
		return;
	rec.nextOpen = gFirstOpen;
	if (gFirstOpen)
		gFirstOpen->prevOpen = &rec;
	gFirstOpen = &rec;
}

void FILEp_NoteClosed(FILEp_SpecRec &rec)
{
	// Stays listed while either fork is open; a record not on the list is left alone.
	if (FILEp_IsAnyForkOpen(rec) || !(rec.prevOpen || gFirstOpen == &rec))
		return;
	if (rec.prevOpen)
		rec.prevOpen->nextOpen = rec.nextOpen;
	else
		gFirstOpen = rec.nextOpen;
	if (rec.nextOpen)
		rec.nextOpen->prevOpen = rec.prevOpen;
	// Clearing the links makes the listed test in FILEp_NoteOpened see rec as off the list.
	rec.prevOpen = rec.nextOpen = nullptr;
}

FILEp_SpecRec *FILEp_FirstOpen()
{
	return gFirstOpen;
}

ErrCode FILEp_CloseForks(FILEp_SpecRec &rec, int32_t site)
{
	ErrCode result = VT_ErrNone;
	// Closes the data fork before the resource fork, skips closed ones and keeps the first error.
	for (int32_t fork : {FILE_DataFork, FILE_ResourceFork}) {
		if (FILEp_ForkOf(rec, fork).permission == FILE_Closed)
			continue;
		if (ErrCode err = CloseFork(rec, fork, site); err && !result)
			result = err;
	}
	return result;
}

// Same loop as ReadAll, but a zero-byte pwrite is returned as ENOSPC so the loop cannot spin.
// *written holds the partial count on failure.
int FILEp_WriteAll(int fd, const void *bytes, int64_t count, int64_t offset, int64_t *written)
{
	*written = 0;
	const auto *in = static_cast<const uint8_t *>(bytes);
	while (*written < count) {
		const ssize_t n = pwrite(fd, in + *written, (size_t)(count - *written), offset + *written);
		if (n < 0) {
			if (errno == EINTR)
				continue;
			return errno;
		}
		if (n == 0)
			return ENOSPC;
		*written += n;
	}
	return 0;
}

ErrCode FILE_Open(FILE_Spec spec, int32_t permission)
{
	return FILE_OpenPlus(spec, permission, 0);
}

ErrCode FILE_OpenPlus(FILE_Spec spec, int32_t permission, int32_t options)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteOpen, &rec))
		return err;
	return OpenFork(*rec, FILE_DataFork, permission, options, FILEp_SiteOpen);
}

ErrCode FILE_OpenForkWithPermissions(FILE_Spec spec, int32_t fork, int32_t permission)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteOpen, &rec))
		return err;
	if (ErrCode err = FILEp_CheckFork(fork, FILEp_SiteOpen))
		return err;
	return OpenFork(*rec, fork, permission, 0, FILEp_SiteOpen);
}

ErrCode FILE_Close(FILE_Spec spec)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteClose, &rec))
		return err;
	// Closing a record with neither fork open reports fnOpnErr instead of succeeding.
	if (!FILEp_IsAnyForkOpen(*rec))
		return FILEp_ReportState(FILEp_SiteClose, fnOpnErr, FILEp_StrCannotClosedFile, FILEp_StrClose);
	return FILEp_CloseForks(*rec, FILEp_SiteClose);
}

ErrCode FILE_CloseFork(FILE_Spec spec, int32_t fork)
{
	FILEp_SpecRec *rec;
	FILEp_Fork *target;
	if (ErrCode err = OpenForkOf(spec, fork, FILEp_SiteClose, FILEp_StrClose, &rec, &target))
		return err;
	return CloseFork(*rec, fork, FILEp_SiteClose);
}

// With actual null the read must be satisfied in full, or eofErr results. With actual given, short
// reads succeed and *actual receives the count.
ErrCode FILE_ReadFork(FILE_Spec spec, int32_t fork, int64_t count, void *buffer, int64_t *actual)
{
	if (actual)
		*actual = 0;
	FILEp_SpecRec *rec;
	FILEp_Fork *target;
	if (ErrCode err = OpenForkOf(spec, fork, FILEp_SiteRead, FILEp_StrRead, &rec, &target))
		return err;
	if (count < 0 || (buffer == nullptr && count > 0))
		return FILEp_ReportCode(FILEp_SiteRead, VT_ErrBadParam, FILEp_StrBadParameter);
	/* The path only names the file in a report; reads are hot, so it is built on failure only. */
	const auto path = [rec, fork] { return ForkPath(*rec, fork); };
	if (!(target->permission & FILE_PermRead))
		return FILEp_ReportFailure(FILEp_SiteRead, permErr, FILEp_StrReadingFrom, path());
	if (fork == FILE_DataFork) {
		// Flushes the write buffer first so that the pread sees bytes that are still only
		// buffered.
		if (ErrCode err = FILEp_FlushBuffer(*rec, FILEp_SiteRead))
			return err;
	}
	/* An exact read past the end reads nothing. The size is asked only when the read reaches
	 * beyond the size last seen, so that a run of small reads does not query it each time. */
	if (actual == nullptr && (target->position > target->sizeSeen || count > target->sizeSeen - target->position)) {
		int64_t size;
		if (ErrCode err = ForkSize(*rec, fork, FILEp_SiteRead, &size))
			return err;
		// Caches the size so later small reads within it skip the query.
		target->sizeSeen = size;
		// With size 100, position 90 and count 20, the test gives 20 > 10, so eofErr is reported
		// before any byte is read and the position is unchanged.
		if (target->position > size || count > size - target->position)
			return FILEp_ReportFailure(FILEp_SiteRead, eofErr, FILEp_StrReadingFrom, path());
	}
	int64_t done;
	if (int err = ReadAll(target->fd, buffer, count, target->position, &done))
		return FILEp_ReportErrno(FILEp_SiteRead, err, FILEp_StrReadingFrom, path());
	// The position advances by the bytes actually read, even when the read is short.
	target->position += done;
	if (actual) {
		*actual = done;
		return VT_ErrNone;
	}
	// The cached sizeSeen can be stale and let a read skip the size check, so a short exact read
	// still ends in eofErr, with the position already advanced.
	if (done < count)
		return FILEp_ReportFailure(FILEp_SiteRead, eofErr, FILEp_StrReadingFrom, path());
	return VT_ErrNone;
}

ErrCode FILE_Read(FILE_Spec spec, int64_t count, void *buffer)
{
	return FILE_ReadFork(spec, FILE_DataFork, count, buffer, nullptr);
}

ErrCode FILE_NRead(FILE_Spec spec, int64_t *count, void *buffer)
{
	if (count == nullptr)
		return FILEp_ReportCode(FILEp_SiteRead, VT_ErrBadParam, FILEp_StrBadParameter);
	// *count is both the request and, on return, the number of bytes read.
	const int64_t wanted = *count;
	return FILE_ReadFork(spec, FILE_DataFork, wanted, buffer, count);
}

ErrCode FILE_WriteFork(FILE_Spec spec, int32_t fork, int64_t count, const void *buffer,
                       int64_t *actual)
{
	if (actual)
		*actual = 0;
	FILEp_SpecRec *rec;
	FILEp_Fork *target;
	if (ErrCode err = OpenForkOf(spec, fork, FILEp_SiteWrite, FILEp_StrWrite, &rec, &target))
		return err;
	// Rejects counts that would overflow the position: at position INT64_MAX - 5, a count of 10 is
	// a bad parameter.
	if (count < 0 || (buffer == nullptr && count > 0) || count > INT64_MAX - target->position)
		return FILEp_ReportCode(FILEp_SiteWrite, VT_ErrBadParam, FILEp_StrBadParameter);
	if (!(target->permission & FILE_PermWrite))
		return FILEp_ReportFailure(FILEp_SiteWrite, wrPermErr, FILEp_StrWritingTo,
		                           ForkPath(*rec, fork));
	// With the data fork's buffer enabled, the bytes go to FILEp_BufferedWrite, and *actual
	// reports the full count on success.
	if (fork == FILE_DataFork && rec->buffer && rec->buffer->enabled) {
		const ErrCode err = FILEp_BufferedWrite(*rec, buffer, count, FILEp_SiteWrite);
		if (!err && actual)
			*actual = count;
		return err;
	}
	int64_t written;
	const int err = FILEp_WriteAll(target->fd, buffer, count, target->position, &written);
	// Partial progress moves the position and is reported in *actual even when an error follows.
	target->position += written;
	if (actual)
		*actual = written;
	if (err)
		return FILEp_ReportErrno(FILEp_SiteWrite, err, FILEp_StrWritingTo, ForkPath(*rec, fork));
	return VT_ErrNone;
}

ErrCode FILE_Write(FILE_Spec spec, int64_t count, const void *buffer)
{
	return FILE_WriteFork(spec, FILE_DataFork, count, buffer, nullptr);
}

ErrCode FILE_NWrite(FILE_Spec spec, int64_t *count, const void *buffer)
{
	if (count == nullptr)
		return FILEp_ReportCode(FILEp_SiteWrite, VT_ErrBadParam, FILEp_StrBadParameter);
	const int64_t wanted = *count;
	return FILE_WriteFork(spec, FILE_DataFork, wanted, buffer, count);
}

ErrCode FILE_InqForkPos(FILE_Spec spec, int32_t fork, int64_t *position)
{
	if (position)
		*position = 0;
	FILEp_SpecRec *rec;
	FILEp_Fork *target;
	if (ErrCode err = OpenForkOf(spec, fork, FILEp_SitePosition, FILEp_StrPosition, &rec, &target))
		return err;
	if (position == nullptr)
		return FILEp_ReportCode(FILEp_SitePosition, VT_ErrBadParam, FILEp_StrBadParameter);
	*position = target->position;
	return VT_ErrNone;
}

// Positions past the end are allowed; only negative or overflowing results are rejected. With size
// 100 and FILE_FromEnd, offset -30 gives 70, while -130 gives -30 and paramErr.
ErrCode FILE_SetForkPos(FILE_Spec spec, int32_t fork, int32_t origin, int64_t offset)
{
	FILEp_SpecRec *rec;
	FILEp_Fork *target;
	if (ErrCode err = OpenForkOf(spec, fork, FILEp_SitePosition, FILEp_StrPosition, &rec, &target))
		return err;
	int64_t base = 0;
	switch (origin) {
	case FILE_FromStart:
		break;
	case FILE_FromEnd:
		// The end includes bytes still in the write buffer, through ForkSize.
		if (ErrCode err = ForkSize(*rec, fork, FILEp_SitePosition, &base))
			return err;
		break;
	case FILE_FromMark:
		base = target->position;
		break;
	default:
		return FILEp_ReportCode(FILEp_SitePosition, VT_ErrBadParam, FILEp_StrBadParameter);
	}
	int64_t position;
	if (__builtin_add_overflow(base, offset, &position) || position < 0)
		return FILEp_ReportFailure(FILEp_SitePosition, paramErr, FILEp_StrSettingPositionIn,
		                           ForkPath(*rec, fork));
	target->position = position;
	return VT_ErrNone;
}

ErrCode FILE_InqPos(FILE_Spec spec, int64_t *position)
{
	return FILE_InqForkPos(spec, FILE_DataFork, position);
}

ErrCode FILE_SetPos(FILE_Spec spec, int32_t origin, int64_t offset)
{
	return FILE_SetForkPos(spec, FILE_DataFork, origin, offset);
}

ErrCode FILE_InqLargeSize(FILE_Spec spec, int64_t *size)
{
	if (size)
		*size = 0;
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteSize, &rec))
		return err;
	if (size == nullptr)
		return FILEp_ReportCode(FILEp_SiteSize, VT_ErrBadParam, FILEp_StrBadParameter);
	// An open data fork is sized through ForkSize, which counts buffered bytes. Otherwise the path
	// is stat'ed, and directories are refused.
	if (rec->data.permission != FILE_Closed)
		return ForkSize(*rec, FILE_DataFork, FILEp_SiteSize, size);
	const std::string path = FILEp_FullPath(*rec);
	struct stat st;
	if (!FILEp_Stat(path, &st))
		return FILEp_ReportErrno(FILEp_SiteSize, errno, FILEp_StrFindingSizeOf, path);
	if (S_ISDIR(st.st_mode))
		return FILEp_ReportState(FILEp_SiteSize, FILE_ErrIsDirectory, FILEp_StrCannotDirectory,
		                         FILEp_StrSize);
	*size = st.st_size;
	return VT_ErrNone;
}

ErrCode FILE_InqSize(FILE_Spec spec, int32_t *size)
{
	if (size)
		*size = 0;
	if (size == nullptr)
		return FILEp_ReportCode(FILEp_SiteSize, VT_ErrBadParam, FILEp_StrBadParameter);
	int64_t large;
	if (ErrCode err = FILE_InqLargeSize(spec, &large))
		return err;
	// Sizes above INT32_MAX, such as a 3 GiB file, fail with VT_ErrOutOfRange instead of being
	// truncated.
	if (large > INT32_MAX)
		return FILEp_ReportCode(FILEp_SiteSize, VT_ErrOutOfRange, FILEp_StrFindingSizeOf);
	*size = (int32_t)large;
	return VT_ErrNone;
}

ErrCode FILE_InqSizePlus(FILE_Spec spec, uint32_t *sizeLow, uint32_t *sizeHigh)
{
	if (sizeLow)
		*sizeLow = 0;
	if (sizeHigh)
		*sizeHigh = 0;
	if (sizeLow == nullptr || sizeHigh == nullptr)
		return FILEp_ReportCode(FILEp_SiteSize, VT_ErrBadParam, FILEp_StrBadParameter);
	int64_t large;
	if (ErrCode err = FILE_InqLargeSize(spec, &large))
		return err;
	*sizeLow = (uint32_t)((uint64_t)large & 0xFFFFFFFFu);
	*sizeHigh = (uint32_t)((uint64_t)large >> 32);
	return VT_ErrNone;
}

ErrCode FILE_SetForkSize(FILE_Spec spec, int32_t fork, int64_t size)
{
	FILEp_SpecRec *rec;
	FILEp_Fork *target;
	if (ErrCode err = OpenForkOf(spec, fork, FILEp_SiteSize, FILEp_StrSize, &rec, &target))
		return err;
	if (size < 0)
		return FILEp_ReportCode(FILEp_SiteSize, VT_ErrBadParam, FILEp_StrBadParameter);
	const std::string path = ForkPath(*rec, fork);
	if (!(target->permission & FILE_PermWrite))
		return FILEp_ReportFailure(FILEp_SiteSize, wrPermErr, FILEp_StrSettingSizeOf, path);
	// Buffered data-fork bytes are flushed before ftruncate cuts the file.
	if (fork == FILE_DataFork) {
		if (ErrCode err = FILEp_FlushBuffer(*rec, FILEp_SiteSize))
			return err;
	}
	// Invalidating the cache before ftruncate forces the next read to query the size, even if the
	// truncate fails.
	target->sizeSeen = -1;
	if (ftruncate(target->fd, size) != 0)
		return FILEp_ReportErrno(FILEp_SiteSize, errno, FILEp_StrSettingSizeOf, path);
	// ftruncate may shrink or extend; only a position beyond the new size is clamped.
	if (target->position > size)
		target->position = size;
	return VT_ErrNone;
}

ErrCode FILE_SetSize(FILE_Spec spec, int64_t size)
{
	return FILE_SetForkSize(spec, FILE_DataFork, size);
}

/* Puts the open forks of rec on disk. */
static ErrCode SyncForks(FILEp_SpecRec &rec, int32_t site)
{
	// Async work and the write buffer are put on disk before fdatasync, and only writable forks
	// are synced.
	if (ErrCode err = FILEp_CollectAsynch(rec, site))
		return err;
	if (ErrCode err = FILEp_FlushBuffer(rec, site))
		return err;
	for (int32_t fork : {FILE_DataFork, FILE_ResourceFork}) {
		const FILEp_Fork &target = FILEp_ForkOf(rec, fork);
		if (!(target.permission & FILE_PermWrite))
			continue;
		// fdatasync's EINVAL and EROFS, which it returns for descriptors that do not support
		// syncing, are ignored.
		if (fdatasync(target.fd) != 0 && errno != EINVAL && errno != EROFS)
			return FILEp_ReportErrno(site, errno, FILEp_StrFlushing, ForkPath(rec, fork));
	}
	return VT_ErrNone;
}

ErrCode FILE_Flush(FILE_Spec spec)
{
	FILEp_SpecRec *rec;
	if (ErrCode err = FILEp_CheckSpec(spec, FILEp_SiteFlush, &rec))
		return err;
	if (!FILEp_IsAnyForkOpen(*rec))
		return FILEp_ReportState(FILEp_SiteFlush, fnOpnErr, FILEp_StrCannotClosedFile, FILEp_StrFlush);
	return SyncForks(*rec, FILEp_SiteFlush);
}

ErrCode FILE_SynchFiles(void)
{
	ErrCode result = VT_ErrNone;
	// Syncing keeps every fork open, so the list does not change during the walk. The walk goes on
	// after failures and returns the first error.
	for (FILEp_SpecRec *rec = FILEp_FirstOpen(); rec; rec = rec->nextOpen) {
		if (ErrCode err = SyncForks(*rec, FILEp_SiteFlush); err && !result)
			result = err;
	}
	return result;
}

// Copies from the current offsets of from into to until end of file, returning 0 or an errno
// value. It tries copy_file_range in 1 GiB requests first. Because null offset pointers advance
// both descriptors, the read/write fallback resumes where the kernel copy stopped.
int FILEp_CopyContent(int from, int to)
{
	for (;;) {
		const ssize_t n = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
		if (n > 0)
			continue;
		if (n == 0)
			return 0;
		if (errno == EINTR)
			continue;
		// Only these errnos mean that kernel copying is unavailable and move on to the fallback;
		// any other is returned.
		if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
			return errno;
		break;
	}
	/* The system could not copy in the kernel: copy through memory from where it stopped. */
	std::vector<uint8_t> chunk(1 << 20);
	for (;;) {
		const ssize_t n = read(from, chunk.data(), chunk.size());
		if (n < 0) {
			if (errno == EINTR)
				continue;
			return errno;
		}
		if (n == 0)
			return 0;
		// write may accept fewer bytes than asked, so the rest of the chunk is written in a loop,
		// retrying on EINTR.
		for (ssize_t done = 0; done < n;) {
			const ssize_t w = write(to, chunk.data() + done, (size_t)(n - done));
			if (w < 0) {
				if (errno == EINTR)
					continue;
				return errno;
			}
			done += w;
		}
	}
}

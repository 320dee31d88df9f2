/*
 * FILEp_Posix.h -- what the POSIX sources of FILE share among themselves (private).
 */
#ifndef FILEP_POSIX_H
#define FILEP_POSIX_H

#include <sys/stat.h>

#include "FILE/indep/FILEp.h"

/* Extended attribute keeping a file's type and creator (8 bytes, big-endian). */
#define FILEp_TYPE_ATTRIBUTE "user.vantor.type"
/* Extended attribute keeping a creation date set by FILE_SetCreatDate (8 bytes, big-endian). */
#define FILEp_CREATED_ATTRIBUTE "user.vantor.created"

FILEp_Fork &FILEp_ForkOf(FILEp_SpecRec &rec, int32_t fork);
/* Validates a fork number (3 otherwise). */
ErrCode FILEp_CheckFork(int32_t fork, int32_t site);

/* Adds a specification that just opened a fork to the open list / removes one whose forks are all
 * closed. */
void FILEp_NoteOpened(FILEp_SpecRec &rec);
void FILEp_NoteClosed(FILEp_SpecRec &rec);
FILEp_SpecRec *FILEp_FirstOpen();

/* Writes the buffered bytes of the data fork (reporting a failure at site). */
ErrCode FILEp_FlushBuffer(FILEp_SpecRec &rec, int32_t site);
/* Collects the result of an asynchronous operation not yet collected, reporting a failure. */
ErrCode FILEp_CollectAsynch(FILEp_SpecRec &rec, int32_t site);
/* Closes every open fork (flushing first); answers the first failure. */
ErrCode FILEp_CloseForks(FILEp_SpecRec &rec, int32_t site);
/* Frees the asynchronous data (its result must have been collected). */
void FILEp_ReleaseAsynch(FILEp_SpecRec &rec);
/* Writes count bytes through the write buffer at the data fork's position. */
ErrCode FILEp_BufferedWrite(FILEp_SpecRec &rec, const void *bytes, int64_t count, int32_t site);
/* Frees the buffer and the asynchronous data. */
void FILEp_FreeWriteState(FILEp_SpecRec &rec);
void FILEp_FreeDirCache(FILEp_SpecRec &rec);
/* Closes the resource file of FILE_OpenResFile when it is open. */
ErrCode FILEp_CloseResFile(FILEp_SpecRec &rec, int32_t site);

/* stat of path; false with errno set when it fails. */
bool FILEp_Stat(const std::string &path, struct stat *st);
/* Writes all of count bytes at offset; answers 0 or an errno value, *written the bytes written. */
int FILEp_WriteAll(int fd, const void *bytes, int64_t count, int64_t offset, int64_t *written);
/* Copies the whole content of one descriptor to another; answers 0 or an errno value. */
int FILEp_CopyContent(int from, int to);
/* Copies the type attribute of one file to another, where there is one. */
void FILEp_CopyTypeAttribute(int from, int to);

/* Whether the specification is open in any way that keeps its name in use. */
bool FILEp_IsBusy(const FILEp_SpecRec &rec);

#endif

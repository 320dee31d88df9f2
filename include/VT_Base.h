/*
 * VT_Base.h -- the few types and macros that every package of the engine shares.
 *
 * Result codes: every exported operation returns an ErrCode. 0 is success, 1..12 are the generic
 * codes below, (package id << 8) | n are package codes, and negative values are platform codes
 * passed through unchanged.
 *
 * Location codes: (package id << 16) | site. Every report and every named allocation carries one so
 * that a message can name the place that detected the problem. 0 means "no location".
 */
#ifndef VT_BASE_H
#define VT_BASE_H

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
#define VT_EXTERN_C_BEGIN extern "C" {
#define VT_EXTERN_C_END }
#else
#define VT_EXTERN_C_BEGIN
#define VT_EXTERN_C_END
#endif

/* Marks an operation (or data symbol) that leaves libvantor.so; everything else is hidden. */
#define VT_EXPORT __attribute__((visibility("default")))

typedef int32_t ErrCode;
typedef int32_t LocCode;

typedef char *Ptr;
typedef char **Handle;

/* Generic result codes. */
enum {
	VT_ErrNone = 0,
	VT_ErrGeneric = 1,
	VT_ErrInternalDamaged = 2,  /* "internal structure damaged" (also: wrong validity mark) */
	VT_ErrBadParam = 3,
	VT_ErrOutOfMemory = 4,
	VT_ErrUnimplemented = 5,
	VT_ErrResource = 6,
	VT_ErrVersion = 7,          /* every failed version check */
	VT_ErrUnsupportedEnv = 8,
	VT_ErrDocVersion = 9,
	VT_ErrOutOfRange = 10,
	VT_ErrDeath = 11,           /* multiple or corrupted death */
	VT_ErrBirth = 12            /* multiple births */
};

/* Package ids: the high byte of package result codes and the high half of location codes. */
enum {
	VT_PkgFILE = 3,
	VT_PkgBM = 7,
	VT_PkgRI = 9,
	VT_PkgSND = 10,
	VT_PkgM = 17,
	VT_PkgPREF = 21,
	VT_PkgU = 23,
	VT_PkgFLT = 25,
	VT_PkgBEE = 26,
	VT_PkgLIST = 27,
	VT_PkgSTR = 28,
	VT_PkgTDB = 29,
	VT_PkgOM = 32,
	VT_PkgSLU = 33,
	VT_PkgPF = 37,
	VT_PkgMSK = 38,
	VT_PkgPIN = 39,
	VT_PkgOTLN = 40,
	VT_PkgBEZ = 41,
	VT_PkgPLUG = 48,
	VT_PkgRND = 56,
	VT_PkgVAL = 57,
	VT_PkgMC = 58,
	VT_PkgT = 63,
	VT_PkgPNL = 64,
	VT_PkgFLO = 65,
	VT_PkgVTFX = 68,
	VT_PkgPR = 71
};

#define VT_LOC(pkg, site) ((LocCode)(((int32_t)(pkg) << 16) | (int32_t)(site)))
#define VT_PKG_ERR(pkg, n) ((ErrCode)(((int32_t)(pkg) << 8) | (int32_t)(n)))

/* A package version record: major in the high 16 bits, minor in the low 16 bits. */
#define VT_VERSION(major, minor) ((int32_t)(((uint32_t)(major) << 16) | (uint32_t)(minor)))
#define VT_VERSION_MAJOR(v) ((int32_t)((uint32_t)(v) >> 16))

/* Severities: a report carries exactly one of these bits. */
enum {
	U_SevPlain = 1,
	U_SevNote = 2,
	U_SevWarning = 4,
	U_SevError = 8,
	U_SevFatal = 16,
	U_SevIndented = 32,
	U_SevDebug = 64
};

#endif

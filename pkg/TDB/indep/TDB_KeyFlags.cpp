/*
 * Reads and changes a key's temporal flags and the flags in its spatial block. Neighbours are
 * marked dirty only when a bit that affects automatic tangents or roving changes. The on/off
 * setters are one-bit wrappers over the mask-and-bits forms, and spatial access goes through
 * SpatialKey, which lets constant streams use the built-in key.
 */
#include "TDB/indep/TDBp.h"

/* Changes of these temporal flags change automatic tangents or roving times around the key. */
static constexpr uint16_t kTangentFlags = TDB_KeyContinuous | TDB_KeyModifiable | TDB_KeyFloat;
static constexpr uint32_t kSpatialTangentFlags = TDB_SpKeyContinuous | TDB_SpKeyModifiable;

ErrCode TDB_GetKeyFlags(TDB_StreamHandle stream, int32_t index, uint16_t *flags)
{
	if (flags)
		*flags = 0;
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteKeyFlags, TDBp_PhGetKey, index))
		return err;
	if (flags == nullptr)
		return TDBp_BadParam(TDBp_SiteKeyFlags);
	*flags = TDBp_Key(TDBp_Rec(stream), index)->flags;
	return VT_ErrNone;
}

ErrCode TDB_SetKeyFlags(TDB_StreamHandle stream, int32_t index, uint16_t mask, uint16_t bits)
{
	if (ErrCode err = TDBp_CheckKey(stream, TDBp_SiteKeyFlags, TDBp_PhAlterKey, index))
		return err;
	// The spatial bit is removed from the mask, so callers can never change it.
	mask &= (uint16_t)~TDB_KeySpatial;
	const TDB_Stream &s = TDBp_Rec(stream);
	const uint16_t old = TDBp_Key(s, index)->flags;
	// Bits inside mask come from bits and the rest stay. Example: old 0101, mask 0011, bits 0010
	// give 0110.
	uint16_t flags = (uint16_t)((old & ~mask) | (bits & mask));
	if (TDBp_IsSpatial(s)) {
		/* The first and the last key hold the path's ends in time: they never rove. */
		const bool end = index == 0 || index == TDBp_NumKeys(s) - 1;
		// An end key cannot start roving, but one that already roves keeps the flag.
		if (end && !(old & TDB_KeyFloat))
			flags &= (uint16_t)~TDB_KeyFloat;
		/* A key that stops roving keeps the time it roved to. */
		if ((old & TDB_KeyFloat) && !(flags & TDB_KeyFloat)) {
			// The update runs before the flag clears, while the key still roves.
			if (ErrCode err = TDB_UpdateStream(stream))
				return err;
		}
	}
	TDBp_Key(TDBp_Rec(stream), index)->flags = flags;
	// XOR picks out the changed bits; only tangent-related changes mark the neighbours dirty.
	if ((old ^ flags) & kTangentFlags)
		TDBp_MarkDirty(stream, index + 1, 2, TDBp_DirtyBoth);
	return VT_ErrNone;
}

ErrCode TDB_SetKeyContinuous(TDB_StreamHandle stream, int32_t on, int32_t index)
{
	return TDB_SetKeyFlags(stream, index, TDB_KeyContinuous, on ? TDB_KeyContinuous : 0);
}

ErrCode TDB_SetKeyModifiable(TDB_StreamHandle stream, int32_t on, int32_t index)
{
	return TDB_SetKeyFlags(stream, index, TDB_KeyModifiable, on ? TDB_KeyModifiable : 0);
}

ErrCode TDB_SetKeyFloat(TDB_StreamHandle stream, int32_t on, int32_t index)
{
	return TDB_SetKeyFlags(stream, index, TDB_KeyFloat, on ? TDB_KeyFloat : 0);
}

/* The spatial block of key index, or of the built-in key of a constant stream; null after a
 * reported failure (*err). */
static TDB_SpatialBlock *SpatialKey(TDB_StreamHandle stream, int32_t index, int32_t phrase, ErrCode *err)
{
	// For a constant stream the index is ignored and the built-in key's block is returned.
	if ((*err = TDBp_CheckSpatial(stream, TDBp_SiteKeySpFlags, phrase)))
		return nullptr;
	TDB_Stream &s = TDBp_Rec(stream);
	if (TDBp_IsConstant(s))
		return TDBp_SpatialOf(TDBp_BuiltIn(s));
	if ((*err = TDBp_CheckKey(stream, TDBp_SiteKeySpFlags, phrase, index)))
		return nullptr;
	return TDBp_SpatialOf(TDBp_Key(TDBp_Rec(stream), index));
}

ErrCode TDB_GetKeySpFlags(TDB_StreamHandle stream, int32_t index, uint32_t *flags)
{
	if (flags)
		*flags = 0;
	ErrCode err = VT_ErrNone;
	TDB_SpatialBlock *sp = SpatialKey(stream, index, TDBp_PhGetKey, &err);
	if (sp == nullptr)
		return err;
	if (flags == nullptr)
		return TDBp_BadParam(TDBp_SiteKeySpFlags);
	*flags = sp->spFlags;
	return VT_ErrNone;
}

ErrCode TDB_SetKeySpFlags(TDB_StreamHandle stream, int32_t index, uint32_t mask, uint32_t bits)
{
	ErrCode err = VT_ErrNone;
	TDB_SpatialBlock *sp = SpatialKey(stream, index, TDBp_PhAlterKey, &err);
	if (sp == nullptr)
		return err;
	const uint32_t old = sp->spFlags;
	sp->spFlags = (old & ~mask) | (bits & mask);
	// Constant streams have no neighbours, so they mark nothing dirty.
	if (((old ^ sp->spFlags) & kSpatialTangentFlags) && !TDBp_IsConstant(TDBp_Rec(stream)))
		TDBp_MarkDirty(stream, index + 1, 2, TDBp_DirtySpatial);
	return VT_ErrNone;
}

ErrCode TDB_SetKeySpContinuous(TDB_StreamHandle stream, int32_t on, int32_t index)
{
	return TDB_SetKeySpFlags(stream, index, TDB_SpKeyContinuous, on ? TDB_SpKeyContinuous : 0);
}

ErrCode TDB_SetKeySpModifiable(TDB_StreamHandle stream, int32_t on, int32_t index)
{
	return TDB_SetKeySpFlags(stream, index, TDB_SpKeyModifiable, on ? TDB_SpKeyModifiable : 0);
}

/*
 * Reads and writes the easing of keys in numeric streams: the speed and influence of each side of
 * a key, the same data as handle points (x in seconds, y in value change), speeds clamped so the
 * handles stay within the neighbours' values, and the in and out space tangents of spatial keys.
 * Non-spatial streams keep one speed and influence per dimension in key arrays, spatial streams
 * one pair per side in the spatial block; PerSide and EaseOf hide that difference. Setters
 * validate, write, clear the key's automatic flag and mark the touched segments dirty, and getters
 * bring dirty segments up to date through TDBp_UpdateIfDirty before reading. TDB_ChooseInterps
 * picks interpolations for a new key from the keys around its time.
 */
#include "TDB/indep/TDBp_Interp.h"

#include <algorithm>
#include <cmath>
#include <vector>

TDBP_NO_CONTRACTION

namespace {

/* Checks key index of a numeric keyed stream. */
ErrCode CheckNumericKey(TDB_StreamHandle stream, int32_t site, int32_t phrase, int32_t index)
{
	if (ErrCode err = TDBp_CheckKey(stream, site, phrase, index))
		return err;
	// Custom streams have no speed, influence or tangent arrays, so they are rejected after the
	// key index check.
	if (TDBp_IsCustom(TDBp_Rec(stream)))
		return TDBp_Report(site, TDB_ErrCustom, phrase);
	return VT_ErrNone;
}

/* Scalars per side: one per dimension, or one for the whole key of a spatial stream. */
int32_t PerSide(const TDB_Stream &s)
{
	return TDBp_IsSpatial(s) ? 1 : s.dimensions;
}

/* Pointers to the speeds and influences of a key's sides. */
struct Ease {
	double *inSpeed;
	double *inInfluence;
	double *outSpeed;
	double *outInfluence;
};
// The pointers lead into the key itself; for a spatial stream each points at a single field.
Ease EaseOf(const TDB_Stream &s, int32_t index)
{
	TDB_KeyHead *key = TDBp_Key(s, index);
	if (TDBp_IsSpatial(s)) {
		TDB_SpatialBlock *sp = TDBp_SpatialOf(key);
		return {&sp->inSpeed, &sp->inInfluence, &sp->outSpeed, &sp->outInfluence};
	}
	return {TDBp_Array(s, key, TDB_ArrayInSpeeds), TDBp_Array(s, key, TDB_ArrayInInfluences),
	        TDBp_Array(s, key, TDB_ArrayOutSpeeds), TDBp_Array(s, key, TDB_ArrayOutInfluences)};
}

/* The seconds to the previous (in side) and the next key (out side); 0 without one. */
double SideSeconds(const TDB_Stream &s, int32_t index, bool out)
{
	// With keys at 0 s, 2 s and 5 s, index 1 gives 2 s on the in side and 3 s on the out side; the
	// first key's in side and the last key's out side give 0.
	if (out)
		return index + 1 < TDBp_NumKeys(s) ? TDBp_Seconds(s, index, index + 1) : 0.0;
	return index > 0 ? TDBp_Seconds(s, index - 1, index) : 0.0;
}

/* After the ease of a key changed by hand: automatic tangents leave it alone, and the segments on
 * the changed sides are evaluated again. */
void EaseChanged(TDB_StreamHandle stream, int32_t index, bool in, bool out)
{
	// Clearing TDB_KeyModifiable stops automatic tangent computation from overwriting the hand-set
	// ease.
	TDBp_Key(TDBp_Rec(stream), index)->flags &= (uint16_t)~TDB_KeyModifiable;
	if (in)
		TDBp_MarkDirty(stream, index, 0, TDBp_DirtyTemporal);
	// The out side shapes the segment ending at the next key, so index+1 is marked; for the last
	// key that range is empty and only the cache is dropped.
	if (out)
		TDBp_MarkDirty(stream, index + 1, 0, TDBp_DirtyTemporal);
}

// A null array counts as having no NaN, so an absent side passes.
bool AnyNaN(const double *values, int32_t count)
{
	return values && std::any_of(values, values + count, [](double v) { return std::isnan(v); });
}

} // namespace

/* ---- speeds ------------------------------------------------------------------------------------- */

ErrCode TDB_SetKeyVelocity(TDB_StreamHandle stream, int32_t index, const void *inSpeeds, const void *outSpeeds)
{
	// Indexes past the last key, constant and custom streams are rejected before anything is read.
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteVelocity, TDBp_PhAlterKey, index))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = PerSide(s);
	std::vector<double> in((size_t)n), out((size_t)n);
	// Spatial speeds are read as raw doubles; the others are converted from the stream's value
	// type, one per dimension.
	if (TDBp_IsSpatial(s)) {
		/* one double per side whatever the value type */
		if (inSpeeds)
			in[0] = *static_cast<const double *>(inSpeeds);
		if (outSpeeds)
			out[0] = *static_cast<const double *>(outSpeeds);
	} else {
		if (inSpeeds)
			TDBp_ToDoubles(s, inSpeeds, n, in.data());
		if (outSpeeds)
			TDBp_ToDoubles(s, outSpeeds, n, out.data());
	}
	// NaN is rejected before anything is written, so a failed call leaves the key as it was.
	if (AnyNaN(inSpeeds ? in.data() : nullptr, n) || AnyNaN(outSpeeds ? out.data() : nullptr, n))
		return TDBp_BadParam(TDBp_SiteVelocity);
	// On a spatial stream flagged TDB_StreamNonDecreasing negative speeds become 0.
	if (TDBp_IsSpatial(s) && (s.flags & TDB_StreamNonDecreasing)) {
		in[0] = std::max(in[0], 0.0);
		out[0] = std::max(out[0], 0.0);
	}
	// A continuous key copies a lone given side to the other: with only outSpeeds 3.0, both sides
	// become 3.0.
	const bool continuous = (TDBp_Key(s, index)->flags & TDB_KeyContinuous) != 0;
	if (continuous && !inSpeeds && outSpeeds)
		in = out;
	if (continuous && inSpeeds && !outSpeeds)
		out = in;
	// A side is written when it was given or when it received a copy from the other side of a
	// continuous key.
	const bool setIn = inSpeeds || (continuous && outSpeeds);
	const bool setOut = outSpeeds || (continuous && inSpeeds);
	const Ease ease = EaseOf(s, index);
	if (setIn)
		std::copy(in.begin(), in.end(), ease.inSpeed);
	if (setOut)
		std::copy(out.begin(), out.end(), ease.outSpeed);
	EaseChanged(stream, index, setIn, setOut);
	return VT_ErrNone;
}

ErrCode TDB_SetKeyVelocityF(TDB_StreamHandle stream, int32_t index, const double *inSpeeds,
                            const double *outSpeeds)
{
	return TDBp_WithFloats(stream, TDBp_SiteVelocity, TDBp_PhAlterKey, [&] {
		return TDB_SetKeyVelocity(stream, index, inSpeeds, outSpeeds);
	});
}

ErrCode TDB_GetKeyVelocity(TDB_StreamHandle stream, int32_t index, void *inSpeeds, void *outSpeeds)
{
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteVelocity, TDBp_PhGetKey, index))
		return err;
	// Dirty segments are brought up to date first, so the speeds read include any recomputed
	// automatic tangents.
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const Ease ease = EaseOf(s, index);
	// Spatial speeds are written out as one raw double each, matching how the setter reads them.
	if (TDBp_IsSpatial(s)) {
		if (inSpeeds)
			*static_cast<double *>(inSpeeds) = *ease.inSpeed;
		if (outSpeeds)
			*static_cast<double *>(outSpeeds) = *ease.outSpeed;
		return VT_ErrNone;
	}
	if (inSpeeds)
		TDBp_FromDoubles(s, ease.inSpeed, s.dimensions, inSpeeds);
	if (outSpeeds)
		TDBp_FromDoubles(s, ease.outSpeed, s.dimensions, outSpeeds);
	return VT_ErrNone;
}

ErrCode TDB_GetKeyVelocityF(TDB_StreamHandle stream, int32_t index, double *inSpeeds, double *outSpeeds)
{
	return TDBp_WithFloats(stream, TDBp_SiteVelocity, TDBp_PhGetKey, [&] {
		return TDB_GetKeyVelocity(stream, index, inSpeeds, outSpeeds);
	});
}

/* ---- influences --------------------------------------------------------------------------------- */

ErrCode TDB_SetKeyInfluence(TDB_StreamHandle stream, int32_t index, const double *inInfluences,
                            const double *outInfluences)
{
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteInfluence, TDBp_PhAlterKey, index))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = PerSide(s);
	// NaN is checked before clamping since clamping would not catch it; 1.4 is then stored as 1.0
	// and -0.2 as 0.0.
	if (AnyNaN(inInfluences, n) || AnyNaN(outInfluences, n))
		return TDBp_BadParam(TDBp_SiteInfluence);
	const Ease ease = EaseOf(s, index);
	for (int32_t d = 0; d < n; ++d) {
		if (inInfluences)
			ease.inInfluence[d] = std::clamp(inInfluences[d], 0.0, 1.0);
		if (outInfluences)
			ease.outInfluence[d] = std::clamp(outInfluences[d], 0.0, 1.0);
	}
	EaseChanged(stream, index, inInfluences != nullptr, outInfluences != nullptr);
	return VT_ErrNone;
}

ErrCode TDB_GetKeyInfluence(TDB_StreamHandle stream, int32_t index, double *inInfluences, double *outInfluences)
{
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteInfluence, TDBp_PhGetKey, index))
		return err;
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = PerSide(s);
	const Ease ease = EaseOf(s, index);
	if (inInfluences)
		std::copy(ease.inInfluence, ease.inInfluence + n, inInfluences);
	if (outInfluences)
		std::copy(ease.outInfluence, ease.outInfluence + n, outInfluences);
	return VT_ErrNone;
}

/* ---- handles ------------------------------------------------------------------------------------ */

ErrCode TDB_SetKeyTangentsF(TDB_StreamHandle stream, int32_t index, const double *inX, const double *inY,
                            const double *outX, const double *outY)
{
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteTangents, TDBp_PhAlterKey, index))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = PerSide(s);
	/* a side changes when both its coordinates are given */
	if ((!inX != !inY) || (!outX != !outY) || AnyNaN(inX, n) || AnyNaN(inY, n) || AnyNaN(outX, n) ||
	    AnyNaN(outY, n))
		return TDBp_BadParam(TDBp_SiteTangents);
	// The checks above leave each side either absent or with both coordinates present.
	const Ease ease = EaseOf(s, index);
	// Turns one side's handle into speed and influence, using the seconds to the neighbour on that
	// side.
	const auto set = [&](const double *xs, const double *ys, bool out, double *speed, double *influence) {
		const double seconds = SideSeconds(s, index, out);
		for (int32_t d = 0; d < n; ++d) {
			// In handles point backward and out handles forward, so an x on the wrong side becomes
			// 0.
			const double x = out ? std::max(xs[d], 0.0) : std::min(xs[d], 0.0);
			// A zero x gives speed 0 instead of dividing by zero.
			speed[d] = x != 0.0 ? ys[d] / x : 0.0;
			// Worked example: out handle x 0.5, y 2 with the next key 2 s away gives speed 4 and
			// influence 0.25; with no neighbour the influence falls to TDB_MIN_HANDLE_INFLUENCE.
			const double fraction = seconds > 0.0 ? std::fabs(x) / seconds : 0.0;
			influence[d] = std::clamp(fraction, TDB_MIN_HANDLE_INFLUENCE, 1.0);
		}
	};
	if (inX)
		set(inX, inY, false, ease.inSpeed, ease.inInfluence);
	if (outX)
		set(outX, outY, true, ease.outSpeed, ease.outInfluence);
	EaseChanged(stream, index, inX != nullptr, outX != nullptr);
	return VT_ErrNone;
}

ErrCode TDB_GetKeyTangentsF(TDB_StreamHandle stream, int32_t index, double *inX, double *inY, double *outX,
                            double *outY)
{
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteTangents, TDBp_PhGetKey, index))
		return err;
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = PerSide(s);
	const Ease ease = EaseOf(s, index);
	// The inverse of the setter: influence 0.25 with 2 s to the next key and speed 4 gives outX
	// 0.5 and outY 2. Sides with no neighbour have handles of length 0.
	const double before = SideSeconds(s, index, false), after = SideSeconds(s, index, true);
	for (int32_t d = 0; d < n; ++d) {
		const double x0 = -ease.inInfluence[d] * before, x1 = ease.outInfluence[d] * after;
		if (inX)
			inX[d] = x0;
		if (inY)
			inY[d] = ease.inSpeed[d] * x0;
		if (outX)
			outX[d] = x1;
		if (outY)
			outY[d] = ease.outSpeed[d] * x1;
	}
	return VT_ErrNone;
}

/* The speed that keeps a handle reach = speed * influence * seconds within [0, span] (span the
 * value change toward the neighbour, either sign); *clamped set when it had to change. */
static double ClampSpeed(double speed, double influence, double seconds, double span, int32_t *clamped)
{
	const double scale = influence * seconds;
	if (scale <= 0.0)
		return speed;
	const double reach = speed * scale;
	// Worked example: speed 10, influence 0.5 and 2 s give scale 1 and reach 10; with span 4 the
	// reach is limited to 4, the speed becomes 4 and clamped is set. A negative span such as -3
	// limits reach to -3 through 0.
	const double limited = span >= 0.0 ? std::clamp(reach, 0.0, span) : std::clamp(reach, span, 0.0);
	if (limited == reach)
		return speed;
	*clamped = 1;
	return limited / scale;
}

// clamped is zeroed before the checks, so it reads 0 after any error. Influences come back
// unchanged; only speeds can be limited.
ErrCode TDB_GetClampedVelInflF(TDB_StreamHandle stream, int32_t index, double *inSpeeds, double *inInfluences,
                               double *outSpeeds, double *outInfluences, int32_t *clamped)
{
	if (clamped)
		*clamped = 0;
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteClamped, TDBp_PhGetKey, index))
		return err;
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t count = TDBp_NumKeys(s);
	const int32_t n = PerSide(s);
	const Ease ease = EaseOf(s, index);
	const double before = SideSeconds(s, index, false), after = SideSeconds(s, index, true);
	int32_t any = 0;
	for (int32_t d = 0; d < n; ++d) {
		/* the handles move toward the neighbours' values: back to the previous value on the in
		 * side (speed * reach = K - handle), on to the next on the out side */
		double inSpan = 0.0, outSpan = 0.0;
		if (TDBp_IsSpatial(s)) {
			// A spatial span is the arc length of the neighbouring segment and so is never
			// negative.
			inSpan = index > 0 ? TDBp_SegmentLength(s, index - 1) : 0.0;
			outSpan = index + 1 < count ? TDBp_SegmentLength(s, index) : 0.0;
		} else {
			const double kv = TDBp_Array(s, TDBp_Key(s, index), TDB_ArrayValues)[d];
			inSpan = index > 0 ? kv - TDBp_Array(s, TDBp_Key(s, index - 1), TDB_ArrayValues)[d] : 0.0;
			outSpan = index + 1 < count ? TDBp_Array(s, TDBp_Key(s, index + 1), TDB_ArrayValues)[d] - kv : 0.0;
		}
		// The first key's in side and the last key's out side have no neighbour and keep their
		// stored speed.
		const double in = index > 0 ? ClampSpeed(ease.inSpeed[d], ease.inInfluence[d], before, inSpan, &any)
		                            : ease.inSpeed[d];
		const double out = index + 1 < count
		                       ? ClampSpeed(ease.outSpeed[d], ease.outInfluence[d], after, outSpan, &any)
		                       : ease.outSpeed[d];
		if (inSpeeds)
			inSpeeds[d] = in;
		if (inInfluences)
			inInfluences[d] = ease.inInfluence[d];
		if (outSpeeds)
			outSpeeds[d] = out;
		if (outInfluences)
			outInfluences[d] = ease.outInfluence[d];
	}
	if (clamped)
		*clamped = any;
	return VT_ErrNone;
}

/* ---- spatial tangents --------------------------------------------------------------------------- */

namespace {

double Length(const double *v, int32_t n)
{
	double sum = 0.0;
	for (int32_t d = 0; d < n; ++d)
		sum += v[d] * v[d];
	return std::sqrt(sum);
}

/* other turned to point against given, keeping its own length. */
void PointAgainst(const double *given, double *other, int32_t n)
{
	// Worked example: given (1, 0) and other (0, 2) make other (-2, 0). A zero-length given leaves
	// other unchanged.
	const double g = Length(given, n), o = Length(other, n);
	for (int32_t d = 0; d < n; ++d)
		other[d] = g > 0.0 ? -given[d] * (o / g) : other[d];
}

} // namespace

// The tangents are written in doubles, already converted from the stream's value type.
void TDBp_SpaceTangentsChanged(TDB_StreamHandle stream, int32_t index, const double *in, const double *out)
{
	TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = s.dimensions;
	TDB_KeyHead *key = TDBp_Key(s, index);
	double *kin = TDBp_Array(s, key, TDB_ARRAY_IN_TANGENTS), *kout = TDBp_Array(s, key, TDB_ARRAY_OUT_TANGENTS);
	if (in)
		std::copy(in, in + n, kin);
	if (out)
		std::copy(out, out + n, kout);
	// A continuous key keeps its tangents opposed: the side not given turns to point against the
	// given one, keeping its own length.
	if (TDBp_SpatialOf(key)->spFlags & TDB_SpKeyContinuous) {
		if (in && !out)
			PointAgainst(kin, kout, n);
		else if (out && !in)
			PointAgainst(kout, kin, n);
	}
	/* the tangents are the user's now: no automatic tangents for this key */
	TDBp_SpatialOf(key)->spFlags &= ~(uint32_t)TDB_SpKeyModifiable;
	key->flags |= TDB_KeyUserSpatial2;
	// Index index+1 with reach 2 covers keys index-1 through index+1 in both ranges, the segments
	// on either side of this key: index 4 marks 3 through 5.
	TDBp_MarkDirty(stream, index + 1, 2, TDBp_DirtyBoth);
}

ErrCode TDB_SetKeySpaceTangents(TDB_StreamHandle stream, int32_t index, const void *inTangent,
                                const void *outTangent)
{
	// The spatial check comes first, so a non-spatial stream reports that before any key index
	// error.
	if (ErrCode err = TDBp_CheckSpatial(stream, TDBp_SiteSpaceTangents, TDBp_PhAlterKey))
		return err;
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteSpaceTangents, TDBp_PhAlterKey, index))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	const int32_t n = s.dimensions;
	std::vector<double> in((size_t)n), out((size_t)n);
	if (inTangent)
		TDBp_ToDoubles(s, inTangent, n, in.data());
	if (outTangent)
		TDBp_ToDoubles(s, outTangent, n, out.data());
	if (AnyNaN(inTangent ? in.data() : nullptr, n) || AnyNaN(outTangent ? out.data() : nullptr, n))
		return TDBp_BadParam(TDBp_SiteSpaceTangents);
	// With neither tangent given the call only validates and changes nothing, leaving the flags
	// and dirty ranges as they were.
	if (!inTangent && !outTangent)
		return VT_ErrNone;
	TDBp_SpaceTangentsChanged(stream, index, inTangent ? in.data() : nullptr, outTangent ? out.data() : nullptr);
	return VT_ErrNone;
}

ErrCode TDB_SetKeySpaceTangentsF(TDB_StreamHandle stream, int32_t index, const double *inTangent,
                                 const double *outTangent)
{
	return TDBp_WithFloats(stream, TDBp_SiteSpaceTangents, TDBp_PhAlterKey, [&] {
		return TDB_SetKeySpaceTangents(stream, index, inTangent, outTangent);
	});
}

ErrCode TDB_GetKeySpaceTangents(TDB_StreamHandle stream, int32_t index, void *inTangent, void *outTangent)
{
	if (ErrCode err = TDBp_CheckSpatial(stream, TDBp_SiteSpaceTangents, TDBp_PhGetKey))
		return err;
	if (ErrCode err = CheckNumericKey(stream, TDBp_SiteSpaceTangents, TDBp_PhGetKey, index))
		return err;
	if (ErrCode err = TDBp_UpdateIfDirty(stream))
		return err;
	const TDB_Stream &s = TDBp_Rec(stream);
	TDB_KeyHead *key = TDBp_Key(s, index);
	if (inTangent)
		TDBp_FromDoubles(s, TDBp_Array(s, key, TDB_ARRAY_IN_TANGENTS), s.dimensions, inTangent);
	if (outTangent)
		TDBp_FromDoubles(s, TDBp_Array(s, key, TDB_ARRAY_OUT_TANGENTS), s.dimensions, outTangent);
	return VT_ErrNone;
}

ErrCode TDB_GetKeySpaceTangentsF(TDB_StreamHandle stream, int32_t index, double *inTangent, double *outTangent)
{
	return TDBp_WithFloats(stream, TDBp_SiteSpaceTangents, TDBp_PhGetKey, [&] {
		return TDB_GetKeySpaceTangents(stream, index, inTangent, outTangent);
	});
}

/* ---- interpolations of a new key ---------------------------------------------------------------- */

ErrCode TDB_ChooseInterps(TDB_StreamHandle stream, const T_Time *time, int32_t streamTime, int32_t *inInterp,
                          int32_t *outInterp)
{
	// Both outputs are zeroed first, so they read 0 after any error.
	if (inInterp)
		*inInterp = 0;
	if (outInterp)
		*outInterp = 0;
	if (ErrCode err = TDBp_Check(stream, TDBp_SiteChooseInterps, TDBp_PhInquire))
		return err;
	if (!inInterp || !outInterp)
		return TDBp_BadParam(TDBp_SiteChooseInterps);
	int32_t t = TDB_NO_TIME;
	if (ErrCode err = TDBp_StreamTime(stream, time, streamTime, TDBp_SiteChooseInterps, TDBp_PhInquire, &t))
		return err;
	TDB_Stream &s = TDBp_Rec(stream);
	int32_t in = 0, out = 0;
	// A constant stream answers with its built-in key's interpolations, or 0 when it holds no
	// value.
	if (TDBp_IsConstant(s)) {
		if (TDBp_BuiltIn(s)->time != TDB_NO_TIME) {
			in = TDBp_BuiltIn(s)->inInterp;
			out = TDBp_BuiltIn(s)->outInterp;
		}
	} else if (const int32_t count = TDBp_NumKeys(s); count > 0) {
		bool exact = false;
		// Exact time: that key's own pair. Before the first key: the first key's in for both.
		// After the last key: the last key's out for both. Between keys: the earlier key's out and
		// the later key's in, so keys at 0 and 10 and time 5 give key 0's out and key 1's in.
		const int32_t index = TDBp_FindIndex(s, t, &exact);
		if (exact) {
			in = TDBp_Key(s, index)->inInterp;
			out = TDBp_Key(s, index)->outInterp;
		} else if (index < 0) {
			in = out = TDBp_Key(s, 0)->inInterp;
		} else if (index == count - 1) {
			in = out = TDBp_Key(s, index)->outInterp;
		} else {
			in = TDBp_Key(s, index)->outInterp;
			out = TDBp_Key(s, index + 1)->inInterp;
		}
	}
	// A hold coming in also forces hold going out.
	if (in == TDB_InterpHold)
		out = TDB_InterpHold;
	*inInterp = in;
	*outInterp = out;
	return VT_ErrNone;
}

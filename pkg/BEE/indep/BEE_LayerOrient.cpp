/*
 * BEE_LayerOrient.cpp -- the evaluator of "Orientation" streams.
 *
 * An orientation key holds three angles in degrees, applied about x, then y, then z. Between two
 * keys the layer turns the shortest way from one orientation to the other at a steady angular
 * rate: both keys become unit quaternions and the value is their spherical interpolation. Custom
 * streams carry no temporal speeds, so the ease comes from the interpolation types alone: a
 * Bezier side starts or arrives at rest, a linear side at the steady rate (a cubic Hermite curve
 * over the segment's fraction of time). The angles answered are those of the interpolated
 * rotation, each shifted by whole turns to lie nearest the straight blend of the key angles, so
 * that values read along a segment do not jump by 360 degrees.
 */
#include "BEE/indep/BEEp_Layer.h"

#include <cmath>

#include "EMUL.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

struct Quat {
	double w, x, y, z;
};

Quat Mul(const Quat &a, const Quat &b)
{
	return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
	        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

/* The rotation about x, then y, then z (as column operators: Rz * Ry * Rx). */
Quat FromAngles(const double degrees[3])
{
	const double hx = degrees[0] * kRadiansPerDegree / 2;
	const double hy = degrees[1] * kRadiansPerDegree / 2;
	const double hz = degrees[2] * kRadiansPerDegree / 2;
	const Quat qx = {std::cos(hx), std::sin(hx), 0, 0};
	const Quat qy = {std::cos(hy), 0, std::sin(hy), 0};
	const Quat qz = {std::cos(hz), 0, 0, std::sin(hz)};
	return Mul(qz, Mul(qy, qx));
}

void ToAngles(const Quat &q, double degrees[3])
{
	/* the rotation matrix's entries that determine the three angles */
	const double m20 = 2 * (q.x * q.z - q.w * q.y);
	const double m21 = 2 * (q.y * q.z + q.w * q.x);
	const double m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
	const double m10 = 2 * (q.x * q.y + q.w * q.z);
	const double m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
	const double sinY = std::fmax(-1.0, std::fmin(1.0, -m20));
	degrees[1] = std::asin(sinY) * kDegreesPerRadian;
	if (std::fabs(sinY) > 0.9999999) {
		/* gimbal lock: x and z turn about the same axis; give it all to x */
		const double m01 = 2 * (q.x * q.y - q.w * q.z);
		const double m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
		degrees[0] = std::atan2(m01 * sinY, m11) * kDegreesPerRadian;
		degrees[2] = 0;
	} else {
		degrees[0] = std::atan2(m21, m22) * kDegreesPerRadian;
		degrees[2] = std::atan2(m10, m00) * kDegreesPerRadian;
	}
}

Quat Slerp(Quat a, const Quat &b, double f)
{
	double dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
	if (dot < 0) {
		a = {-a.w, -a.x, -a.y, -a.z};
		dot = -dot;
	}
	double wa = 1 - f, wb = f;
	if (dot < 0.9999999) {
		const double theta = std::acos(dot);
		const double s = std::sin(theta);
		wa = std::sin((1 - f) * theta) / s;
		wb = std::sin(f * theta) / s;
	}
	Quat q = {wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
	const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
	return {q.w / n, q.x / n, q.y / n, q.z / n};
}

/* The eased fraction of time u: Hermite with unit slope at a linear side, zero at a Bezier one. */
double Ease(double u, bool outLinear, bool inLinear)
{
	const double u2 = u * u, u3 = u2 * u;
	const double m0 = outLinear ? 1 : 0, m1 = inLinear ? 1 : 0;
	return (-2 * u3 + 3 * u2) + m0 * (u3 - 2 * u2 + u) + m1 * (u3 - u2);
}

double NearestTurn(double angle, double target)
{
	return angle + 360.0 * std::round((target - angle) / 360.0);
}

/* Holds the stream's key list locked, as reading key addresses requires. */
class KeyListLock {
public:
	explicit KeyListLock(TDB_StreamHandle stream) : keys((**stream).keys)
	{
		locked = keys && LIST_Lock(LIST_LockNormal, keys) == VT_ErrNone;
	}
	~KeyListLock()
	{
		if (locked)
			LIST_Unlock(keys);
	}
	KeyListLock(const KeyListLock &) = delete;
	KeyListLock &operator=(const KeyListLock &) = delete;

	const TDB_KeyHead *KeyAt(int32_t index) const
	{
		void *address = nullptr;
		if (!locked || LIST_GetAddress(keys, index, 0, &address) != VT_ErrNone)
			return nullptr;
		return static_cast<const TDB_KeyHead *>(address);
	}

private:
	LIST_Handle keys;
	bool locked = false;
};

const BEE_OrientationValue &ValueOf(const TDB_KeyHead *key)
{
	return *reinterpret_cast<const BEE_OrientationValue *>(key + 1);
}

} // namespace

ErrCode BEEp_InterpOrientation(TDB_StreamHandle stream, int32_t time, int32_t indexA)
{
	const KeyListLock keys(stream);
	const TDB_KeyHead *a = keys.KeyAt(indexA);
	const TDB_KeyHead *b = keys.KeyAt(indexA + 1);
	if (!a || !b || b->time <= a->time)
		return BEEp_BadParam(BEEp_SiteOrientation, "BEEp_InterpOrientation");
	BEE_OrientationValue from, to;
	std::memcpy(&from, &ValueOf(a), sizeof from);
	std::memcpy(&to, &ValueOf(b), sizeof to);
	const double u = std::fmax(0.0, std::fmin(1.0, ((double)time - a->time) / ((double)b->time - a->time)));
	const double f = Ease(u, a->outInterp == TDB_InterpLinear, b->inInterp == TDB_InterpLinear);
	BEE_OrientationValue result;
	ToAngles(Slerp(FromAngles(from.angles), FromAngles(to.angles), f), result.angles);
	for (int32_t i = 0; i < 3; ++i)
		result.angles[i] = NearestTurn(result.angles[i], from.angles[i] + (to.angles[i] - from.angles[i]) * f);
	char *builtIn = reinterpret_cast<char *>(*stream) + sizeof(TDB_Stream) + sizeof(TDB_KeyHead);
	std::memcpy(builtIn, &result, sizeof result);
	return VT_ErrNone;
}

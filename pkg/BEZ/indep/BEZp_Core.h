/*
 * BEZp_Core.h -- what the sources of BEZ share (private to the library): message indices, report
 * sites, argument checks, the evaluation kernels and the guards of the lists BEZ fills.
 */
#ifndef BEZP_CORE_H
#define BEZP_CORE_H

#include <cfloat>

#include "BEZ.h"
#include "LIST.h"

/* Curves drive keyframe values that must come out the same in every build: doubles are evaluated
 * in double precision and each BEZ source turns off the fusing of a multiply and an add, which
 * would round once instead of twice. */
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not be carried out in extended precision");
#if defined(__FAST_MATH__)
#error "BEZ needs IEEE double arithmetic; do not build it with -ffast-math"
#endif
#define BEZP_NO_CONTRACTION _Pragma("GCC optimize(\"fp-contract=off\")")

BEZP_NO_CONTRACTION

/* Indices into BEZp_G_STRtab. */
enum {
	BEZp_StrCurveName = 0, /* allocation name of a curve record */
	BEZp_StrNullArgument,
	BEZp_StrNoControlPoints,
	BEZp_StrTooFewDimensions,
	BEZp_StrBadCount,
	BEZp_StrNotANumber,
	BEZp_StrBadParameter,
	BEZp_StrBadSpacing,
	BEZp_StrBadTolerance,
	BEZp_StrWrongItemSize,
	BEZp_StrTooManyPoints,
	BEZp_StrNoCallback,
	BEZp_StrTooManyDimensions,
	BEZp_StrCount
};

/* Site numbers of BEZ's location codes, (41 << 16) | site. */
enum {
	BEZp_SiteNewCurve = 1,
	BEZp_SiteCurve = 2,
	BEZp_SiteEvaluate = 3,
	BEZp_SiteSolve = 4,
	BEZp_SiteArc = 5,
	BEZp_SiteSpline = 6,
	BEZp_SiteDistance = 7,
	BEZp_SiteSubdivide = 8,
	BEZp_SiteAdaptive = 9,
	BEZp_SiteDirectManip = 10,
	BEZp_SiteLinear = 11,
	BEZp_SiteFit = 12
};

/* End-point tolerance of the parameter solvers and the arc-length searches. */
constexpr double BEZp_EndTolerance = 1e-10;

/* Denominators of the fitting's normal equations and Newton steps below this count as zero. */
constexpr double BEZp_FitEpsilon = 1e-11;

/* Reports phrase messageIndex with code's English text at (41 << 16) | site; answers code. */
ErrCode BEZp_Refuse(int32_t site, int32_t messageIndex, ErrCode code = VT_ErrBadParam);

/* Checks a curve that is read: present, and with its control points when it has dimensions.
 * needed is the least dimension count the operation reads (0: none). Reports and answers 3. */
ErrCode BEZp_CheckCurve(int32_t site, const BEZ_Curve *curve, int32_t needed);

/* The control points of a curve, or of a fitted curve stored as 4n doubles, for the kernels. */
struct BEZp_Ctpts {
	int32_t n;
	const double *p[4];
};

inline BEZp_Ctpts BEZp_FromCurve(const BEZ_Curve &curve)
{
	return {curve.dimensionCount, {curve.ctpts[0], curve.ctpts[1], curve.ctpts[2], curve.ctpts[3]}};
}

inline BEZp_Ctpts BEZp_FromArray(int32_t n, const double *ctpts)
{
	return {n, {ctpts, ctpts + n, ctpts + 2 * n, ctpts + 3 * n}};
}

/* The weights of one parameter in the point formula ((3 t P1 + u P0) u + 3 t^2 P2) u + t^3 P3.
 * Hoisting 3 t, 3 t t and t t t out of the components changes no bit: the products associate from
 * the left as written. */
struct BEZp_PointWeights {
	double u, t3, tt3, ttt;
	explicit BEZp_PointWeights(double t) : u(1.0 - t), t3(3.0 * t), tt3(3.0 * t * t), ttt(t * t * t) {}
	double Component(double p0, double p1, double p2, double p3) const
	{
		return ((t3 * p1 + u * p0) * u + tt3 * p2) * u + ttt * p3;
	}
};

inline double BEZp_PointComponent(const BEZp_Ctpts &c, int32_t k, double t)
{
	return BEZp_PointWeights(t).Component(c.p[0][k], c.p[1][k], c.p[2][k], c.p[3][k]);
}

inline void BEZp_Point(const BEZp_Ctpts &c, double t, double *point)
{
	const BEZp_PointWeights w(t);
	for (int32_t k = 0; k < c.n; ++k)
		point[k] = w.Component(c.p[0][k], c.p[1][k], c.p[2][k], c.p[3][k]);
}

/* a = P0 - 2 P1 + P2 and b = 3 (P1 - P2) - P0 + P3 of the derivative formulas. */
struct BEZp_DerivCoefficients {
	double p0, p1, a, b;
	BEZp_DerivCoefficients(double q0, double q1, double q2, double q3)
		: p0(q0), p1(q1), a(q0 - 2.0 * q1 + q2), b(3.0 * (q1 - q2) - q0 + q3)
	{
	}
	double First(double t) const { return 3.0 * ((2.0 * a + b * t) * t - p0 + p1); }
	double Second(double t) const { return 6.0 * (a + b * t); }
	double Third() const { return 6.0 * b; }
};

inline BEZp_DerivCoefficients BEZp_Coefficients(const BEZp_Ctpts &c, int32_t k)
{
	return BEZp_DerivCoefficients(c.p[0][k], c.p[1][k], c.p[2][k], c.p[3][k]);
}

inline void BEZp_Deriv(const BEZp_Ctpts &c, double t, double *deriv)
{
	for (int32_t k = 0; k < c.n; ++k)
		deriv[k] = BEZp_Coefficients(c, k).First(t);
}

inline void BEZp_Deriv2(const BEZp_Ctpts &c, double t, double *deriv2)
{
	for (int32_t k = 0; k < c.n; ++k)
		deriv2[k] = BEZp_Coefficients(c, k).Second(t);
}

/* The t in 0..1 at which component k equals value (see BEZ_TFromX); component k exists. */
double BEZp_SolveT(const BEZp_Ctpts &c, int32_t k, double value);

/* Squared distance between the point at t and q (n doubles). */
double BEZp_SquaredDistance(const BEZp_Ctpts &c, double t, const double *q);

/* One Newton step from t toward the parameter of the point of the curve nearest to q, kept in
 * 0..1; t itself when the step's denominator vanishes. */
double BEZp_NewtonStep(const BEZp_Ctpts &c, const double *q, double t);

/* The parameter of the point of the curve nearest to q: Newton steps (each kept only while it
 * brings the point nearer) from startT when it is in 0..1, else from the nearest of 65 samples. */
double BEZp_NearestT(const BEZp_Ctpts &c, const double *q, double startT);

/* A list BEZ fills: the caller's list (checked for its item size) or a new one. Until Commit, the
 * destructor undoes the call's changes: a list it created is disposed of and the handle nulled, a
 * caller's list is set back to the item count it had. */
class BEZp_OutputList {
public:
	BEZp_OutputList(LIST_Handle *handle, int64_t itemSize, int32_t site)
		: handle_(handle), itemSize_(itemSize), site_(site)
	{
	}
	~BEZp_OutputList();
	BEZp_OutputList(const BEZp_OutputList &) = delete;
	BEZp_OutputList &operator=(const BEZp_OutputList &) = delete;

	/* Creates the list or checks the caller's (items of itemSize bytes, else 3 reported). Items
	 * larger than a list allows answer 10. */
	ErrCode Open();
	LIST_Handle List() const { return *handle_; }
	void Commit() { committed_ = true; }

private:
	LIST_Handle *handle_;
	int64_t itemSize_;
	int32_t site_;
	bool created_ = false;
	bool committed_ = false;
	int32_t formerCount_ = 0;
};

/* Holds a lock on a list for a scope. */
class BEZp_ListLock {
public:
	BEZp_ListLock() = default;
	~BEZp_ListLock()
	{
		if (list_ != nullptr)
			LIST_Unlock(list_);
	}
	BEZp_ListLock(const BEZp_ListLock &) = delete;
	BEZp_ListLock &operator=(const BEZp_ListLock &) = delete;

	/* Locks list (which holds at least one item) and answers the address of its first item; the
	 * items are contiguous. */
	ErrCode Items(LIST_Handle list, void **first)
	{
		const ErrCode err = LIST_GetAddress(list, 0, LIST_LockNormal, first);
		if (err == VT_ErrNone)
			list_ = list;
		return err;
	}

private:
	LIST_Handle list_ = nullptr;
};

#endif

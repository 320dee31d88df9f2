/*
 * Finds the parameter t of the point on a cubic curve nearest to a point q, in any number of
 * dimensions. One function gives the squared distance at t. Another takes one Newton step toward a
 * zero of (P(t) - q) . P'(t). BEZp_NearestT combines these: it samples for a starting point when
 * none is given, then refines it with Newton steps that are kept only while they bring the curve
 * closer.
 */
#include "BEZ.h"

#include <algorithm>
#include <cmath>

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

namespace {

// 64 intervals give 65 samples at t = 0, 1/64, ..., 1.
constexpr int32_t kSampleIntervals = 64;
constexpr int kNewtonSteps = 8;

} // namespace

double BEZp_SquaredDistance(const BEZp_Ctpts &c, double t, const double *q)
{
	const BEZp_PointWeights w(t);
	double sum = 0.0;
	for (int32_t k = 0; k < c.n; ++k) {
		const double d = w.Component(c.p[0][k], c.p[1][k], c.p[2][k], c.p[3][k]) - q[k];
		sum += d * d;
	}
	return sum;
}

double BEZp_NewtonStep(const BEZp_Ctpts &c, const double *q, double t)
{
	/* Root of f(t) = (P(t) - q) . P'(t), the condition for the nearest point. */
	const BEZp_PointWeights w(t);
	double f = 0.0, slope = 0.0;
	for (int32_t k = 0; k < c.n; ++k) {
		const BEZp_DerivCoefficients d = BEZp_Coefficients(c, k);
		const double offset = w.Component(c.p[0][k], c.p[1][k], c.p[2][k], c.p[3][k]) - q[k];
		const double d1 = d.First(t);
		f += offset * d1;
		slope += d1 * d1 + offset * d.Second(t);
	}
	// A nearly flat f would make the step huge, so t is kept as it is.
	if (std::fabs(slope) < BEZp_FitEpsilon)
		return t;
	return std::clamp(t - f / slope, 0.0, 1.0);
}

double BEZp_NearestT(const BEZp_Ctpts &c, const double *q, double startT)
{
	double t = startT;
	// Any start outside 0..1, NaN included, falls back to sampling.
	if (!(startT >= 0.0 && startT <= 1.0)) {
		double best = HUGE_VAL;
		t = 0.0;
		for (int32_t i = 0; i <= kSampleIntervals; ++i) {
			const double sample = (double)i / kSampleIntervals;
			const double d = BEZp_SquaredDistance(c, sample, q);
			if (d < best) {
				best = d;
				t = sample;
			}
		}
	}
	double distance = BEZp_SquaredDistance(c, t, q);
	for (int i = 0; i < kNewtonSteps; ++i) {
		const double next = BEZp_NewtonStep(c, q, t);
		const double nextDistance = BEZp_SquaredDistance(c, next, q);
		// Stops at the first step that does not strictly lower the distance, NaN included, so the
		// result is never farther from q than the start.
		if (!(nextDistance < distance))
			break;
		t = next;
		distance = nextDistance;
	}
	return t;
}

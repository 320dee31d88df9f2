#include "BEZ.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "BEZ/indep/BEZp_Core.h"

BEZP_NO_CONTRACTION

namespace {

/* How a handle is placed: anywhere, along its end's tangent, or at a given distance along it. */
enum class HandleMode { Free, Along, Fixed };

double Norm(const double *v, int32_t n)
{
	double sum = 0.0;
	for (int32_t k = 0; k < n; ++k)
		sum += v[k] * v[k];
	return std::sqrt(sum);
}

/* Solves the m x m system a x = b in place by Gaussian elimination with partial pivoting; false
 * when a pivot vanishes. */
bool SolveLinear(std::vector<double> &a, std::vector<double> &b, int32_t m)
{
	for (int32_t col = 0; col < m; ++col) {
		int32_t pivot = col;
		for (int32_t row = col + 1; row < m; ++row) {
			if (std::fabs(a[(size_t)row * m + col]) > std::fabs(a[(size_t)pivot * m + col]))
				pivot = row;
		}
		if (!(std::fabs(a[(size_t)pivot * m + col]) > 0.0))
			return false;
		if (pivot != col) {
			for (int32_t k = 0; k < m; ++k)
				std::swap(a[(size_t)col * m + k], a[(size_t)pivot * m + k]);
			std::swap(b[col], b[pivot]);
		}
		for (int32_t row = col + 1; row < m; ++row) {
			const double f = a[(size_t)row * m + col] / a[(size_t)col * m + col];
			for (int32_t k = col; k < m; ++k)
				a[(size_t)row * m + k] -= f * a[(size_t)col * m + k];
			b[row] -= f * b[col];
		}
	}
	for (int32_t row = m - 1; row >= 0; --row) {
		double sum = b[row];
		for (int32_t k = row + 1; k < m; ++k)
			sum -= a[(size_t)row * m + k] * b[k];
		b[row] = sum / a[(size_t)row * m + row];
	}
	return true;
}

/* How the handles of a fit were placed: their modes and, along a tangent, their distances. */
struct HandleState {
	HandleMode modes[2];
	double alphas[2];
};

/* One cubic fitted to count points, with its parameters. */
class Fitter {
public:
	Fitter(int32_t n, int32_t count, const double *points, const double *startTangent,
	       const double *endTangent)
		: n_(n), count_(count), points_(points), params_((size_t)count)
	{
		const double *tangents[2] = {startTangent, endTangent};
		for (int h = 0; h < 2; ++h) {
			constrained_[h] = tangents[h] != nullptr;
			unit_[h].assign((size_t)n, 0.0);
			if (constrained_[h]) {
				const double length = Norm(tangents[h], n);
				for (int32_t k = 0; k < n && length > 0.0; ++k)
					unit_[h][(size_t)k] = tangents[h][k] / length;
			}
		}
		chord_ = Distance(Point(0), Point(count - 1));
		ChordLengthParameters();
	}

	std::vector<double> &Params() { return params_; }

	/* The handles by least squares at the current parameters; ctpts receives 4 n doubles. */
	HandleState FitHandles(double *ctpts) const
	{
		HandleState state;
		for (int h = 0; h < 2; ++h) {
			state.modes[h] = constrained_[h] ? HandleMode::Along : HandleMode::Free;
			state.alphas[h] = 0.0;
		}
		Solve(state, ctpts);
		/* A handle behind its end point would make a cusp or a loop: use the default length. */
		bool refit = false;
		for (int h = 0; h < 2; ++h) {
			if (state.modes[h] == HandleMode::Along && !(state.alphas[h] > BEZp_FitEpsilon * chord_)) {
				state.modes[h] = HandleMode::Fixed;
				state.alphas[h] = chord_ / 3.0;
				refit = true;
			}
		}
		if (refit)
			Solve(state, ctpts);
		return state;
	}

	/* Largest squared distance of a point from the curve at its parameter, and its index; sum
	 * (may be null) receives the sum of the squared distances, which the refinement lowers. */
	double Error(const double *ctpts, int32_t *worst, double *sum = nullptr) const
	{
		const BEZp_Ctpts c = BEZp_FromArray(n_, ctpts);
		double largest = 0.0, total = 0.0;
		*worst = 0;
		for (int32_t i = 0; i < count_; ++i) {
			const double d = BEZp_SquaredDistance(c, params_[(size_t)i], Point(i));
			total += d;
			if (d > largest) {
				largest = d;
				*worst = i;
			}
		}
		if (sum != nullptr)
			*sum = total;
		return largest;
	}

	/* One Newton step of every inner parameter toward its point's nearest point on the curve. */
	void NewtonParameters(const double *ctpts)
	{
		const BEZp_Ctpts c = BEZp_FromArray(n_, ctpts);
		for (int32_t i = 1; i < count_ - 1; ++i)
			params_[(size_t)i] = BEZp_NewtonStep(c, Point(i), params_[(size_t)i]);
	}

	/* The Gauss-Newton step of the inner parameters when they and the handles move together
	 * (Newton steps of the parameters alone, with the handles refitted after each, crawl: each
	 * undoes much of the other). The handle unknowns are eliminated through the Schur complement
	 * of the parameters' diagonal block. step receives count changes (0 at the ends and where the
	 * curve does not move with the parameter); false when the system is singular. */
	bool JointParameterStep(const double *ctpts, const HandleState &state, std::vector<double> &step) const
	{
		const Layout layout = LayoutOf(state);
		const int32_t m = layout.m;
		const BEZp_Ctpts c = BEZp_FromArray(n_, ctpts);
		/* Per inner point: b (m doubles), then the parameter's gradient and curvature. */
		std::vector<double> perPoint((size_t)count_ * (size_t)(m + 2), 0.0);
		std::vector<double> schur((size_t)m * m, 0.0), rhs((size_t)m, 0.0), row((size_t)m);
		std::vector<double> speed((size_t)n_), offset((size_t)n_);
		for (int32_t i = 0; i < count_; ++i) {
			const double u = params_[(size_t)i];
			const BEZp_PointWeights w(u);
			const double weights[2] = {3.0 * u * (1.0 - u) * (1.0 - u), 3.0 * u * u * (1.0 - u)};
			double *b = perPoint.data() + (size_t)i * (size_t)(m + 2);
			double gradient = 0.0, curvature = 0.0;
			for (int32_t k = 0; k < n_; ++k) {
				const double r = w.Component(c.p[0][k], c.p[1][k], c.p[2][k], c.p[3][k]) - Point(i)[k];
				const double d1 = BEZp_Coefficients(c, k).First(u);
				Row(layout, state, weights, k, row.data());
				for (int32_t a = 0; a < m; ++a) {
					rhs[(size_t)a] -= row[(size_t)a] * r;
					b[a] += row[(size_t)a] * d1;
					for (int32_t e = 0; e < m; ++e)
						schur[(size_t)a * m + e] += row[(size_t)a] * row[(size_t)e];
				}
				gradient += d1 * r;
				curvature += d1 * d1;
			}
			const bool inner = i > 0 && i < count_ - 1;
			b[m] = gradient;
			b[m + 1] = inner && curvature > BEZp_FitEpsilon ? curvature : 0.0;
			if (b[m + 1] == 0.0)
				continue;
			for (int32_t a = 0; a < m; ++a) {
				rhs[(size_t)a] += b[a] * gradient / curvature;
				for (int32_t e = 0; e < m; ++e)
					schur[(size_t)a * m + e] -= b[a] * b[e] / curvature;
			}
		}
		double trace = 0.0;
		for (int32_t a = 0; a < m; ++a)
			trace += std::fabs(schur[(size_t)a * m + a]);
		for (int32_t a = 0; a < m; ++a)
			schur[(size_t)a * m + a] += trace > 0.0 ? BEZp_FitEpsilon * trace / m : 1.0;
		if (m > 0 && !SolveLinear(schur, rhs, m))
			return false;
		step.assign((size_t)count_, 0.0);
		for (int32_t i = 1; i < count_ - 1; ++i) {
			const double *b = perPoint.data() + (size_t)i * (size_t)(m + 2);
			if (b[m + 1] == 0.0)
				continue;
			double coupled = b[m];
			for (int32_t a = 0; a < m; ++a)
				coupled += b[a] * rhs[(size_t)a];
			step[(size_t)i] = -coupled / b[m + 1];
		}
		return true;
	}

	/* Each parameter moved to its point's nearest point on the curve. */
	void ProjectParameters(const double *ctpts)
	{
		const BEZp_Ctpts c = BEZp_FromArray(n_, ctpts);
		for (int32_t i = 0; i < count_; ++i)
			params_[(size_t)i] = BEZp_NearestT(c, Point(i), params_[(size_t)i]);
	}

	void SetParameters(const double *params) { std::copy(params, params + count_, params_.begin()); }

private:
	/* Where each handle's unknowns start among the m unknowns of a solve. */
	struct Layout {
		int32_t offsets[2];
		int32_t m;
	};

	Layout LayoutOf(const HandleState &state) const
	{
		Layout layout{{0, 0}, 0};
		for (int h = 0; h < 2; ++h) {
			layout.offsets[h] = layout.m;
			layout.m += state.modes[h] == HandleMode::Free ? n_ : state.modes[h] == HandleMode::Along ? 1 : 0;
		}
		return layout;
	}

	const double *Point(int32_t i) const { return points_ + (size_t)i * (size_t)n_; }

	double Distance(const double *a, const double *b) const
	{
		double sum = 0.0;
		for (int32_t k = 0; k < n_; ++k)
			sum += (b[k] - a[k]) * (b[k] - a[k]);
		return std::sqrt(sum);
	}

	void ChordLengthParameters()
	{
		params_[0] = 0.0;
		for (int32_t i = 1; i < count_; ++i)
			params_[(size_t)i] = params_[(size_t)i - 1] + Distance(Point(i - 1), Point(i));
		const double total = params_[(size_t)count_ - 1];
		for (int32_t i = 1; i < count_; ++i)
			params_[(size_t)i] = total > 0.0 ? params_[(size_t)i] / total : (double)i / (double)(count_ - 1);
		params_[(size_t)count_ - 1] = 1.0;
	}

	/* The derivatives of component k of a point with Bernstein handle weights w1, w2 with respect
	 * to the unknowns: a free handle's own coordinate, or the distance along a tangent. */
	void Row(const Layout &layout, const HandleState &state, const double weights[2], int32_t k,
	         double *row) const
	{
		std::fill(row, row + layout.m, 0.0);
		for (int h = 0; h < 2; ++h) {
			if (state.modes[h] == HandleMode::Free)
				row[layout.offsets[h] + k] = weights[h];
			else if (state.modes[h] == HandleMode::Along)
				row[layout.offsets[h]] = weights[h] * unit_[h][(size_t)k];
		}
	}

	/* Least squares for the unknowns of the handles in state's modes (Free: n coordinates, Along:
	 * the distance along the tangent, answered in state.alphas; Fixed: none). A tiny pull toward
	 * the default handles settles the unknowns the points do not determine. */
	void Solve(HandleState &state, double *ctpts) const
	{
		const double *ends[2] = {Point(0), Point(count_ - 1)};
		const Layout layout = LayoutOf(state);
		const int32_t m = layout.m;
		/* base[h] is the handle's known part: the end point, moved along the tangent when Fixed. */
		std::vector<double> base((size_t)2 * n_, 0.0), defaults((size_t)m);
		for (int h = 0; h < 2; ++h) {
			for (int32_t k = 0; k < n_; ++k) {
				const double toOther = ends[1 - h][k] - ends[h][k];
				if (state.modes[h] == HandleMode::Free)
					defaults[(size_t)layout.offsets[h] + k] = ends[h][k] + toOther / 3.0;
				else
					base[(size_t)h * n_ + k] =
						ends[h][k] +
						(state.modes[h] == HandleMode::Fixed ? state.alphas[h] * unit_[h][(size_t)k] : 0.0);
			}
			if (state.modes[h] == HandleMode::Along)
				defaults[(size_t)layout.offsets[h]] = chord_ / 3.0;
		}

		std::vector<double> normal((size_t)m * m, 0.0), rhs((size_t)m, 0.0), row((size_t)m);
		for (int32_t i = 0; i < count_; ++i) {
			const double u = params_[(size_t)i], v = 1.0 - u;
			const double b0 = v * v * v, b3 = u * u * u;
			const double weights[2] = {3.0 * u * v * v, 3.0 * u * u * v};
			const double *q = Point(i);
			for (int32_t k = 0; k < n_; ++k) {
				double r = q[k] - b0 * ends[0][k] - b3 * ends[1][k];
				for (int h = 0; h < 2; ++h)
					r -= weights[h] * base[(size_t)h * n_ + k];
				Row(layout, state, weights, k, row.data());
				for (int32_t a = 0; a < m; ++a) {
					if (row[(size_t)a] == 0.0)
						continue;
					rhs[(size_t)a] += row[(size_t)a] * r;
					for (int32_t e = 0; e < m; ++e)
						normal[(size_t)a * m + e] += row[(size_t)a] * row[(size_t)e];
				}
			}
		}
		double trace = 0.0;
		for (int32_t a = 0; a < m; ++a)
			trace += normal[(size_t)a * m + a];
		const double pull = trace > 0.0 ? BEZp_FitEpsilon * trace / m : 1.0;
		for (int32_t a = 0; a < m; ++a) {
			normal[(size_t)a * m + a] += pull;
			rhs[(size_t)a] += pull * defaults[(size_t)a];
		}
		if (m > 0 && !SolveLinear(normal, rhs, m))
			rhs = defaults;

		for (int32_t k = 0; k < n_; ++k) {
			ctpts[k] = ends[0][k];
			ctpts[3 * n_ + k] = ends[1][k];
		}
		for (int h = 0; h < 2; ++h) {
			double *handle = ctpts + (size_t)(1 + h) * n_;
			if (state.modes[h] == HandleMode::Along)
				state.alphas[h] = rhs[(size_t)layout.offsets[h]];
			for (int32_t k = 0; k < n_; ++k) {
				if (state.modes[h] == HandleMode::Free)
					handle[k] = rhs[(size_t)layout.offsets[h] + k];
				else
					handle[k] = ends[h][k] + state.alphas[h] * unit_[h][(size_t)k];
			}
		}
	}

	int32_t n_, count_;
	const double *points_;
	std::vector<double> params_;
	bool constrained_[2];
	std::vector<double> unit_[2];
	double chord_;
};

struct FitResult {
	double error;
	int32_t worst;
};

/* A fit refined by at most iterations rounds; ctpts receives the one with the smallest error.
 * A round moves the parameters by the joint Gauss-Newton step (halved up to three times while the
 * sum of squared distances does not fall), else by plain Newton steps, and refits the handles;
 * the rounds stop when neither lowers the sum. */
FitResult FitIterated(int32_t n, int32_t count, const double *points, const double *startTangent,
                      const double *endTangent, double tolerance, int32_t iterations, double *ctpts)
{
	Fitter fitter(n, count, points, startTangent, endTangent);
	HandleState state = fitter.FitHandles(ctpts);
	FitResult best;
	double sum = 0.0;
	best.error = fitter.Error(ctpts, &best.worst, &sum);
	const double limit = tolerance * tolerance;
	std::vector<double> current(ctpts, ctpts + (size_t)4 * n), trial((size_t)4 * n);
	std::vector<double> base, step;
	for (int32_t i = 0; i < iterations && !(best.error <= limit); ++i) {
		base = fitter.Params();
		FitResult next{};
		double nextSum = HUGE_VAL;
		HandleState nextState{};
		const auto attempt = [&] {
			nextState = fitter.FitHandles(trial.data());
			next.error = fitter.Error(trial.data(), &next.worst, &nextSum);
			return nextSum < sum;
		};
		bool improved = false;
		if (fitter.JointParameterStep(current.data(), state, step)) {
			for (double scale = 1.0; scale >= 0.125 && !improved; scale /= 2.0) {
				for (int32_t j = 0; j < count; ++j)
					fitter.Params()[(size_t)j] = std::clamp(base[(size_t)j] + scale * step[(size_t)j], 0.0, 1.0);
				improved = attempt();
			}
		}
		if (!improved) {
			fitter.SetParameters(base.data());
			fitter.NewtonParameters(current.data());
			improved = attempt();
		}
		if (!improved)
			break;
		sum = nextSum;
		state = nextState;
		current.swap(trial);
		if (next.error < best.error) {
			best = next;
			std::copy(current.begin(), current.end(), ctpts);
		}
	}
	return best;
}

/* The direction at point split of a sequence, pointing back toward the earlier points. */
std::vector<double> SplitTangent(int32_t n, const double *points, int32_t split)
{
	const double *before = points + (size_t)(split - 1) * n, *at = points + (size_t)split * n;
	const double *after = points + (size_t)(split + 1) * n;
	const double *pairs[3][2] = {{before, after}, {before, at}, {at, after}};
	std::vector<double> tangent((size_t)n, 0.0);
	for (const auto &pair : pairs) {
		for (int32_t k = 0; k < n; ++k)
			tangent[(size_t)k] = pair[0][k] - pair[1][k];
		if (Norm(tangent.data(), n) > 0.0)
			break;
	}
	return tangent;
}

/* The chain through the points, curve after curve (4 n doubles each), appended to chain. */
void FitChain(int32_t n, int32_t count, const double *points, const double *startTangent,
              const double *endTangent, double tolerance, std::vector<double> &chain)
{
	struct Piece {
		int32_t first, last;
		std::vector<double> start, end; /* empty: free */
	};
	const auto copyOf = [n](const double *v) {
		return v != nullptr ? std::vector<double>(v, v + n) : std::vector<double>();
	};
	std::vector<Piece> pending;
	pending.push_back({0, count - 1, copyOf(startTangent), copyOf(endTangent)});
	std::vector<double> ctpts((size_t)4 * n);
	const double limit = tolerance * tolerance;
	while (!pending.empty()) {
		Piece piece = std::move(pending.back());
		pending.pop_back();
		const int32_t pieceCount = piece.last - piece.first + 1;
		const FitResult fit = FitIterated(n, pieceCount, points + (size_t)piece.first * n,
		                                  piece.start.empty() ? nullptr : piece.start.data(),
		                                  piece.end.empty() ? nullptr : piece.end.data(), tolerance,
		                                  BEZ_FIT_ITERATIONS, ctpts.data());
		if (fit.error <= limit || pieceCount <= 2) {
			chain.insert(chain.end(), ctpts.begin(), ctpts.end());
			continue;
		}
		const int32_t split = piece.first + std::clamp(fit.worst, 1, pieceCount - 2);
		std::vector<double> back = SplitTangent(n, points, split);
		std::vector<double> forward(back.size());
		std::transform(back.begin(), back.end(), forward.begin(), [](double v) { return -v; });
		/* The later piece goes on the stack first so that the earlier one is fitted first. */
		pending.push_back({split, piece.last, std::move(forward), std::move(piece.end)});
		pending.push_back({piece.first, split, std::move(piece.start), std::move(back)});
	}
}

ErrCode CheckPoints(int32_t n, int32_t count, const double *points)
{
	if (n < 1)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrTooFewDimensions);
	if (count < 2)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrBadCount);
	if (points == nullptr)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrNullArgument);
	return VT_ErrNone;
}

ErrCode CheckTolerance(double tolerance)
{
	return tolerance >= 0.0 ? VT_ErrNone : BEZp_Refuse(BEZp_SiteFit, BEZp_StrBadTolerance);
}

/* Appends the chain's curves to list, which keeps its former items if that fails. */
ErrCode AppendChain(LIST_Handle list, int32_t firstIndex, const std::vector<double> &chain, int32_t n)
{
	const size_t itemDoubles = (size_t)4 * n;
	const size_t curves = chain.size() / itemDoubles;
	if ((int64_t)firstIndex + (int64_t)curves > LIST_MAX_ITEMS)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrTooManyPoints, VT_ErrOutOfRange);
	if (const ErrCode err = LIST_SetNumItems(firstIndex + (int32_t)curves, list, nullptr))
		return err;
	if (curves == 0)
		return VT_ErrNone;
	BEZp_ListLock lock;
	void *first = nullptr;
	if (const ErrCode err = lock.Items(list, &first))
		return err;
	std::memcpy(static_cast<double *>(first) + (size_t)firstIndex * itemDoubles, chain.data(),
	            chain.size() * sizeof(double));
	return VT_ErrNone;
}

template <typename Body>
ErrCode Guarded(Body body)
{
	try {
		return body();
	} catch (const std::bad_alloc &) {
		return VT_ErrOutOfMemory;
	}
}

} // namespace

ErrCode BEZ_FitOneCurve(int32_t dimensionCount, int32_t count, const double *points, const double *startTangent,
                        const double *endTangent, double *ctpts, double *error)
{
	if (error != nullptr)
		*error = 0.0;
	if (const ErrCode err = CheckPoints(dimensionCount, count, points))
		return err;
	if (ctpts == nullptr)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrNullArgument);
	return Guarded([&]() -> ErrCode {
		const FitResult fit = FitIterated(dimensionCount, count, points, startTangent, endTangent, 0.0, 0, ctpts);
		if (error != nullptr)
			*error = fit.error;
		return VT_ErrNone;
	});
}

ErrCode BEZ_FitOneCurveIter(int32_t dimensionCount, int32_t count, const double *points,
                            const double *startTangent, const double *endTangent, double tolerance,
                            int32_t maxIterations, double *ctpts, double *error, int32_t *worstIndex)
{
	if (error != nullptr)
		*error = 0.0;
	if (worstIndex != nullptr)
		*worstIndex = 0;
	if (const ErrCode err = CheckPoints(dimensionCount, count, points))
		return err;
	if (ctpts == nullptr)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrNullArgument);
	if (const ErrCode err = CheckTolerance(tolerance))
		return err;
	if (maxIterations < 0)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrBadCount);
	return Guarded([&]() -> ErrCode {
		const FitResult fit = FitIterated(dimensionCount, count, points, startTangent, endTangent, tolerance,
		                                  maxIterations, ctpts);
		if (error != nullptr)
			*error = fit.error;
		if (worstIndex != nullptr)
			*worstIndex = fit.worst;
		return VT_ErrNone;
	});
}

ErrCode BEZ_FitOneCurveError(int32_t dimensionCount, int32_t count, const double *points, const double *ctpts,
                             const double *params, double *error, int32_t *worstIndex)
{
	if (error != nullptr)
		*error = 0.0;
	if (worstIndex != nullptr)
		*worstIndex = 0;
	if (const ErrCode err = CheckPoints(dimensionCount, count, points))
		return err;
	if (ctpts == nullptr || error == nullptr)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrNullArgument);
	return Guarded([&]() -> ErrCode {
		Fitter fitter(dimensionCount, count, points, nullptr, nullptr);
		if (params != nullptr)
			fitter.SetParameters(params);
		else
			fitter.ProjectParameters(ctpts);
		int32_t worst = 0;
		*error = fitter.Error(ctpts, &worst);
		if (worstIndex != nullptr)
			*worstIndex = worst;
		return VT_ErrNone;
	});
}

ErrCode BEZ_FitMultipleCurves(int32_t dimensionCount, int32_t count, const double *points, double tolerance,
                              LIST_Handle *curves)
{
	if (const ErrCode err = CheckPoints(dimensionCount, count, points))
		return err;
	if (curves == nullptr)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrNullArgument);
	if (const ErrCode err = CheckTolerance(tolerance))
		return err;
	return Guarded([&]() -> ErrCode {
		std::vector<double> chain;
		FitChain(dimensionCount, count, points, nullptr, nullptr, tolerance, chain);
		BEZp_OutputList out(curves, (int64_t)dimensionCount * 4 * (int64_t)sizeof(double), BEZp_SiteFit);
		if (const ErrCode err = out.Open())
			return err;
		if (const ErrCode err = AppendChain(out.List(), 0, chain, dimensionCount))
			return err;
		out.Commit();
		return VT_ErrNone;
	});
}

ErrCode BEZ_FitMultipleCurvesIterate(int32_t dimensionCount, int32_t count, const double *points,
                                     const double *startTangent, const double *endTangent, double tolerance,
                                     LIST_Handle curves)
{
	if (const ErrCode err = CheckPoints(dimensionCount, count, points))
		return err;
	if (curves == nullptr)
		return BEZp_Refuse(BEZp_SiteFit, BEZp_StrNullArgument);
	if (const ErrCode err = CheckTolerance(tolerance))
		return err;
	return Guarded([&]() -> ErrCode {
		std::vector<double> chain;
		FitChain(dimensionCount, count, points, startTangent, endTangent, tolerance, chain);
		LIST_Handle list = curves;
		BEZp_OutputList out(&list, (int64_t)dimensionCount * 4 * (int64_t)sizeof(double), BEZp_SiteFit);
		if (const ErrCode err = out.Open())
			return err;
		int32_t former = 0;
		if (const ErrCode err = LIST_GetNumItems(list, &former))
			return err;
		if (const ErrCode err = AppendChain(list, former, chain, dimensionCount))
			return err;
		out.Commit();
		return VT_ErrNone;
	});
}

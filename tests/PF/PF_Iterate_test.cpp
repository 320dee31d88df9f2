/*
 * Tests the per-pixel iteration calls. PF_Iterate clips an area to the worlds and visits it row by
 * row. It hands the callback a copy of the source pixel, or of the destination pixel when there is
 * no source, and lets the callback write the destination. A nonzero callback answer ends the walk.
 * The progress callback in PF_InData is told after each row, and its cancel answer stops the work.
 * Recorder and Progress log every call so the cases can check order, inputs and results. Further
 * cases cover origin-shifted, lookup-table, 16-bit and plain counted iteration.
 */
#include "PF_TestSupport.h"

#include <array>
#include <utility>

#include "PF_Iterate.h"

namespace {

using pf_test::PFTest;
using pf_test::TestWorld;

// One callback call: its coordinates and the input pixel as it was handed over.
struct Visit {
	int32_t x, y;
	PF_Pixel8 in;
};

/* Records each call and writes (255, x, y, 7) to the output; answers stopAt's code at that call. */
struct Recorder {
	std::vector<Visit> visits;
	// SIZE_MAX never equals a call index, so by default no call stops the iteration.
	size_t stopAt = SIZE_MAX;
	ErrCode stopCode = 0;

	static ErrCode Call(void *refcon, int32_t x, int32_t y, PF_Pixel8 *in, PF_Pixel8 *out)
	{
		auto *self = static_cast<Recorder *>(refcon);
		self->visits.push_back({x, y, *in});
		// size() - 1 is the zero-based index of this call. Returning here skips the write, so the
		// stopping call leaves its output pixel as it was.
		if (self->visits.size() - 1 == self->stopAt)
			return self->stopCode;
		*out = PF_Pixel8{255, static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7};
		return 0;
	}
};

/* A progress callback that records its calls and answers `answer` from call `from` on. */
struct Progress {
	std::vector<std::pair<int32_t, int32_t>> calls;
	ErrCode answer = 0;
	size_t from = 0;
	PF_ProgPtr seenRef = nullptr;

	// The progress callback gets no refcon of the test's own, so it reaches the fixture's object
	// through this pointer, which SetUp sets.
	static Progress *current;
	static ErrCode Call(PF_ProgPtr ref, int32_t done, int32_t total)
	{
		current->seenRef = ref;
		current->calls.emplace_back(done, total);
		// With from = 1 the first report answers 0 and the second and later ones answer `answer`.
		return current->calls.size() > current->from ? current->answer : 0;
	}
};
Progress *Progress::current = nullptr;

class IterateTest : public PFTest {
protected:
	void SetUp() override
	{
		PFTest::SetUp();
		// Must point at this fixture's progress before any iteration reports.
		Progress::current = &progress;
		inData = PF_InData{};
		inData.progress = &Progress::Call;
		// Any non-null value would do; the ProgressAfterEachRow test checks that the callback
		// receives this same pointer.
		inData.effect_ref = &inData;
	}

	Progress progress;
	PF_InData inData;
};

// Gives each coordinate its own colour, e.g. (2, 1) gives red 20 and green 10, so a visit's input
// shows which source pixel it came from.
PF_Pixel8 Source(int32_t x, int32_t y)
{
	return PF_Pixel8{200, static_cast<uint8_t>(10 * x), static_cast<uint8_t>(10 * y), 1};
}

TEST_F(IterateTest, VisitsTheAreaRowByRowWithTheSourcePixels)
{
	// dst starts as 0xEE everywhere, so each pixel the iteration writes stands out; Pad(y) checks
	// that nothing spills past the end of a row.
	TestWorld<PF_Pixel8> src(4, 3), dst(4, 3, 1, 0xEE);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 4; ++x)
			src.At(x, y) = Source(x, y);
	// Bottom and right are exclusive: columns 1 and 2 of rows 1 and 2, four pixels.
	const M_Rect area{1, 1, 3, 3}; /* top, left, bottom, right */
	Recorder rec;
	ASSERT_EQ(PF_Iterate(&inData, 0, 0, &src.world, &area, &rec, &Recorder::Call, &dst.world), 0);
	const std::pair<int32_t, int32_t> expected[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
	ASSERT_EQ(rec.visits.size(), 4u);
	for (size_t i = 0; i < 4; ++i) {
		EXPECT_EQ(rec.visits[i].x, expected[i].first);
		EXPECT_EQ(rec.visits[i].y, expected[i].second);
		EXPECT_EQ(rec.visits[i].in, Source(expected[i].first, expected[i].second));
	}
	for (int32_t y = 0; y < 3; ++y) {
		for (int32_t x = 0; x < 4; ++x) {
			// No upper bound on y is needed because the world has only rows 0 to 2.
			const bool inside = x >= 1 && x < 3 && y >= 1;
			const PF_Pixel8 untouched{0xEE, 0xEE, 0xEE, 0xEE};
			EXPECT_EQ(dst.At(x, y), (inside ? PF_Pixel8{255, uint8_t(x), uint8_t(y), 7} : untouched)) << x << ", " << y;
		}
		EXPECT_EQ(dst.Pad(y), (PF_Pixel8{0xEE, 0xEE, 0xEE, 0xEE}));
	}
	EXPECT_TRUE(progress.calls.empty()) << "progress final 0 never reports";
}

TEST_F(IterateTest, AreasOutsideTheWorldsDoNothingAndOthersAreClipped)
{
	TestWorld<PF_Pixel8> src(2, 2), dst(4, 3);
	const struct {
		// Rectangles are top, left, bottom, right with exclusive bottom and right; with a source,
		// clipping also honours the smaller 2 x 2 source.
		M_Rect area;
		bool withSource;
		size_t visits;
	} cases[] = {
		{{0, 4, 3, 9}, false, 0},     /* starts at the right edge: clipped to nothing */
		{{0, 5, 3, 9}, false, 0},     /* beyond the right edge */
		{{4, 0, 9, 4}, false, 0},     /* beyond the bottom */
		{{-3, -3, 0, 4}, false, 0},   /* bottom 0 */
		{{0, -3, 3, 0}, false, 0},    /* right 0 */
		{{0, 3, 3, 4}, true, 0},      /* left beyond the smaller source */
		{{-5, -5, 2, 1}, false, 2},   /* clipped to 0..1 x 0..2 */
		{{1, 2, 30, 30}, false, 4},   /* clipped to 2..4 x 1..3 */
		{{2, 2, 1, 3}, false, 0},     /* inverted */
	};
	for (const auto &c : cases) {
		Recorder rec;
		EXPECT_EQ(PF_Iterate(nullptr, 0, 0, c.withSource ? &src.world : nullptr, &c.area, &rec, &Recorder::Call,
		                     &dst.world),
		          0);
		EXPECT_EQ(rec.visits.size(), c.visits) << c.area.top << " " << c.area.left << " " << c.area.bottom << " "
		                                       << c.area.right;
	}
}

TEST_F(IterateTest, InputWithoutSourceIsTheDestinationAndOutsideASmallerSourceTransparent)
{
	TestWorld<PF_Pixel8> src(2, 1), dst(3, 2);
	src.FillAll(PF_Pixel8{9, 9, 9, 9});
	dst.FillAll(PF_Pixel8{1, 2, 3, 4});
	Recorder rec;
	ASSERT_EQ(PF_Iterate(nullptr, 0, 0, nullptr, nullptr, &rec, &Recorder::Call, &dst.world), 0);
	ASSERT_EQ(rec.visits.size(), 6u);
	// Visit 4 is (1, 1) in row-major order over the 3-wide world; with no source it reads the
	// destination's own pixel.
	EXPECT_EQ(rec.visits[4].in, (PF_Pixel8{1, 2, 3, 4}));

	Recorder rec2;
	ASSERT_EQ(PF_Iterate(nullptr, 0, 0, &src.world, nullptr, &rec2, &Recorder::Call, &dst.world), 0);
	ASSERT_EQ(rec2.visits.size(), 6u);
	EXPECT_EQ(rec2.visits[1].in, (PF_Pixel8{9, 9, 9, 9}));
	EXPECT_EQ(rec2.visits[2].in, (PF_Pixel8{0, 0, 0, 0})) << "x 2 lies outside the source";
	EXPECT_EQ(rec2.visits[3].in, (PF_Pixel8{0, 0, 0, 0})) << "row 1 lies outside the source";
}

TEST_F(IterateTest, CallbackCanChangeItsInputWithoutTouchingTheSource)
{
	TestWorld<PF_Pixel8> world(2, 1);
	world.FillAll(PF_Pixel8{50, 50, 50, 50});
	// Writes to its input: the checks below show whether that reaches the source world.
	auto scribble = [](void *, int32_t, int32_t, PF_Pixel8 *in, PF_Pixel8 *out) -> ErrCode {
		in->red = 0;
		out->green = static_cast<uint8_t>(in->green + 1);
		return 0;
	};
	TestWorld<PF_Pixel8> dst(2, 1);
	ASSERT_EQ(PF_Iterate(nullptr, 0, 0, &world.world, nullptr, nullptr, scribble, &dst.world), 0);
	// The source keeps red 50, so the callback's input was a copy.
	EXPECT_EQ(world.At(1, 0), (PF_Pixel8{50, 50, 50, 50}));
	EXPECT_EQ(dst.At(1, 0).green, 51);
	/* in place: the source is the destination, the input a copy made before the call */
	ASSERT_EQ(PF_Iterate(nullptr, 0, 0, &world.world, nullptr, nullptr, scribble, &world.world), 0);
	// In place, red stays 50 because the write to the input hit only the copy, while green becomes
	// 51 through the output.
	EXPECT_EQ(world.At(0, 0), (PF_Pixel8{50, 50, 51, 50}));
}

TEST_F(IterateTest, ANonzeroCallbackAnswerStopsAtOnce)
{
	TestWorld<PF_Pixel8> dst(3, 2);
	Recorder rec;
	rec.stopAt = 0;
	rec.stopCode = 42;
	// The stopping call is the first, so no row ends, no progress is reported and no pixel is
	// written, leaving dst all zero.
	EXPECT_EQ(PF_Iterate(&inData, 0, 10, nullptr, nullptr, &rec, &Recorder::Call, &dst.world), 42);
	EXPECT_EQ(rec.visits.size(), 1u);
	EXPECT_TRUE(progress.calls.empty());
	for (int32_t y = 0; y < 2; ++y)
		for (int32_t x = 0; x < 3; ++x)
			EXPECT_EQ(dst.At(x, y), (PF_Pixel8{0, 0, 0, 0}));
}

TEST_F(IterateTest, ProgressAfterEachRowAndCancelKeepsDoneRows)
{
	TestWorld<PF_Pixel8> dst(2, 4);
	Recorder rec;
	ASSERT_EQ(PF_Iterate(&inData, 5, 100, nullptr, nullptr, &rec, &Recorder::Call, &dst.world), 0);
	// Each report is the start value 5 plus the rows done so far, over the given total: four rows
	// give 6 through 9.
	const std::vector<std::pair<int32_t, int32_t>> all = {{6, 100}, {7, 100}, {8, 100}, {9, 100}};
	EXPECT_EQ(progress.calls, all);
	EXPECT_EQ(progress.seenRef, &inData);

	/* answers other than 517 let it go on */
	progress = Progress{};
	// An answer other than PF_Interrupt_Cancel does not stop the iteration; all four rows still
	// report.
	progress.answer = 3;
	ASSERT_EQ(PF_Iterate(&inData, 0, 4, nullptr, nullptr, &rec, &Recorder::Call, &dst.world), 0);
	EXPECT_EQ(progress.calls.size(), 4u);

	/* 517 after the second row */
	TestWorld<PF_Pixel8> fresh(2, 4);
	progress = Progress{};
	progress.answer = PF_Interrupt_Cancel;
	progress.from = 1;
	Recorder rec2;
	// The second report cancels, so both pixels of rows 0 and 1 are visited (4 visits), row 1 is
	// written and row 2 stays zero.
	EXPECT_EQ(PF_Iterate(&inData, 0, 4, nullptr, nullptr, &rec2, &Recorder::Call, &fresh.world), PF_Interrupt_Cancel);
	EXPECT_EQ(progress.calls.size(), 2u);
	EXPECT_EQ(rec2.visits.size(), 4u);
	EXPECT_EQ(fresh.At(1, 1), (PF_Pixel8{255, 1, 1, 7}));
	EXPECT_EQ(fresh.At(0, 2), (PF_Pixel8{0, 0, 0, 0}));

	/* no context, or a context without a progress callback: no reports */
	PF_InData quiet{};
	EXPECT_EQ(PF_Iterate(&quiet, 0, 4, nullptr, nullptr, &rec2, &Recorder::Call, &fresh.world), 0);
	EXPECT_EQ(PF_Iterate(nullptr, 0, 4, nullptr, nullptr, &rec2, &Recorder::Call, &fresh.world), 0);
}

TEST_F(IterateTest, DeepWorldsGetSixteenBitPixels)
{
	TestWorld<PF_Pixel16> src(2, 1), dst(2, 1);
	src.At(1, 0) = PF_Pixel16{32768, 1000, 2000, 3000};
	auto swap = [](void *, int32_t, int32_t, PF_Pixel8 *in, PF_Pixel8 *out) -> ErrCode {
		// For 16-bit worlds PF_Iterate passes PF_Pixel16 pointers under the 8-bit type, so the
		// callback casts them back.
		const auto *p = reinterpret_cast<const PF_Pixel16 *>(in);
		*reinterpret_cast<PF_Pixel16 *>(out) = PF_Pixel16{p->alpha, p->blue, p->green, p->red};
		return 0;
	};
	ASSERT_EQ(PF_Iterate(nullptr, 0, 0, &src.world, nullptr, nullptr, swap, &dst.world), 0);
	EXPECT_EQ(dst.At(1, 0), (PF_Pixel16{32768, 3000, 2000, 1000}));

	auto typed = [](void *, int32_t x, int32_t, PF_Pixel16 *in, PF_Pixel16 *out) -> ErrCode {
		*out = *in;
		out->red = static_cast<uint16_t>(32000 + x);
		return 0;
	};
	ASSERT_EQ(PF_Iterate16(nullptr, 0, 0, &src.world, nullptr, nullptr, typed, &dst.world), 0);
	EXPECT_EQ(dst.At(1, 0), (PF_Pixel16{32768, 32001, 2000, 3000}));

	TestWorld<PF_Pixel8> eight(2, 1);
	// PF_Iterate16 refuses an 8-bit destination.
	EXPECT_EQ(PF_Iterate16(nullptr, 0, 0, nullptr, nullptr, nullptr, typed, &eight.world), PF_Err_InvalidParam);
}

TEST_F(IterateTest, BadArgumentsMakeNoCall)
{
	TestWorld<PF_Pixel8> dst(2, 2);
	TestWorld<PF_Pixel16> deep(2, 2);
	PF_LayerDef noPixels = dst.world;
	noPixels.data = nullptr;
	Recorder rec;
	// Null destination, null callback and a world without pixels (as destination or as source) are
	// all refused before any call.
	EXPECT_EQ(PF_Iterate(nullptr, 0, 0, nullptr, nullptr, &rec, &Recorder::Call, nullptr), PF_Err_InvalidParam);
	EXPECT_EQ(PF_Iterate(nullptr, 0, 0, nullptr, nullptr, &rec, nullptr, &dst.world), PF_Err_InvalidParam);
	EXPECT_EQ(PF_Iterate(nullptr, 0, 0, nullptr, nullptr, &rec, &Recorder::Call, &noPixels), PF_Err_InvalidParam);
	EXPECT_EQ(PF_Iterate(nullptr, 0, 0, &noPixels, nullptr, &rec, &Recorder::Call, &dst.world), PF_Err_InvalidParam);
	EXPECT_NE(messages.LastLogged().find("invalid parameter"), std::string::npos);
	// Clearing the log makes the next check see only the depth-mismatch message.
	messages.Clear();
	// Mixing depths returns a different code from the other refusals, and so do the origin and
	// lookup-table forms.
	EXPECT_EQ(PF_Iterate(nullptr, 0, 0, &deep.world, nullptr, &rec, &Recorder::Call, &dst.world), VT_ErrBadParam);
	EXPECT_NE(messages.LastLogged().find("PF_Iterate requires source and dst worlds to be same depth"),
	          std::string::npos);
	EXPECT_EQ(PF_IterateOrigin(nullptr, 0, 0, &deep.world, nullptr, 0, 0, &rec, &Recorder::Call, &dst.world),
	          VT_ErrBadParam);
	EXPECT_EQ(PF_IterateLUT(nullptr, 0, 0, &deep.world, nullptr, nullptr, nullptr, nullptr, nullptr, &dst.world),
	          VT_ErrBadParam);
	EXPECT_EQ(PF_IterateLUT(nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
	          PF_Err_InvalidParam);
	EXPECT_TRUE(rec.visits.empty());
}

TEST_F(IterateTest, OriginShiftsTheSource)
{
	TestWorld<PF_Pixel8> src(3, 3), dst(2, 2);
	for (int32_t y = 0; y < 3; ++y)
		for (int32_t x = 0; x < 3; ++x)
			src.At(x, y) = Source(x, y);
	Recorder rec;
	// Origin (2, 1) makes destination (x, y) read source (x + 2, y + 1); visit 1 reads (3, 1),
	// past the 3-wide source, and gets transparent black.
	ASSERT_EQ(PF_IterateOrigin(nullptr, 0, 0, &src.world, nullptr, 2, 1, &rec, &Recorder::Call, &dst.world), 0);
	ASSERT_EQ(rec.visits.size(), 4u);
	EXPECT_EQ(rec.visits[0].in, Source(2, 1));
	EXPECT_EQ(rec.visits[1].in, (PF_Pixel8{0, 0, 0, 0})) << "(3, 1) lies outside the source";
	EXPECT_EQ(rec.visits[2].in, Source(2, 2));
	EXPECT_EQ(rec.visits[2].x, 0);
	EXPECT_EQ(rec.visits[2].y, 1);
	Recorder negative;
	ASSERT_EQ(PF_IterateOrigin(nullptr, 0, 0, &src.world, nullptr, -1, -1, &negative, &Recorder::Call, &dst.world),
	          0);
	// With origin (-1, -1), destination (0, 0) reads (-1, -1), outside the source, and destination
	// (1, 1) reads source (0, 0).
	EXPECT_EQ(negative.visits[0].in, (PF_Pixel8{0, 0, 0, 0}));
	EXPECT_EQ(negative.visits[3].in, Source(0, 0));
}

TEST_F(IterateTest, LookupTablesMapEachChannel)
{
	uint8_t invert[256], half[256];
	for (int v = 0; v < 256; ++v) {
		invert[v] = static_cast<uint8_t>(255 - v);
		half[v] = static_cast<uint8_t>(v / 2);
	}
	TestWorld<PF_Pixel8> src(2, 1), dst(2, 1);
	src.At(0, 0) = PF_Pixel8{255, 10, 20, 30};
	src.At(1, 0) = PF_Pixel8{100, 0, 255, 1};
	// Tables are alpha, red, green, blue; a null table leaves its channel as it is: red 10 inverts
	// to 245, green 20 halves to 10, blue 30 stays.
	ASSERT_EQ(PF_IterateLUT(&inData, 0, 1, &src.world, nullptr, nullptr, invert, half, nullptr, &dst.world), 0);
	EXPECT_EQ(dst.At(0, 0), (PF_Pixel8{255, 245, 10, 30}));
	EXPECT_EQ(dst.At(1, 0), (PF_Pixel8{100, 255, 127, 1}));
	EXPECT_EQ(progress.calls.size(), 1u);
	/* without a source the destination maps in place */
	ASSERT_EQ(PF_IterateLUT(nullptr, 0, 0, nullptr, nullptr, invert, nullptr, nullptr, nullptr, &dst.world), 0);
	// Only alpha is mapped this time, so alpha 100 inverts to 155 and the colours stay as the
	// first run left them.
	EXPECT_EQ(dst.At(1, 0), (PF_Pixel8{155, 255, 127, 1}));
}

TEST_F(IterateTest, DeepLookupInterpolatesBetweenEntries)
{
	uint8_t identity[256], invert[256];
	for (int v = 0; v < 256; ++v) {
		identity[v] = static_cast<uint8_t>(v);
		invert[v] = static_cast<uint8_t>(255 - v);
	}
	TestWorld<PF_Pixel16> world(5, 1);
	// 16-bit values run from 0 to 32768; these test both ends and the points on either side of the
	// middle.
	const uint16_t values[5] = {0, 1, 16384, 32767, 32768};
	for (int32_t x = 0; x < 5; ++x)
		world.At(x, 0) = PF_Pixel16{values[x], values[x], values[x], values[x]};
	ASSERT_EQ(PF_IterateLUT(nullptr, 0, 0, nullptr, nullptr, identity, identity, identity, identity, &world.world), 0);
	for (int32_t x = 0; x < 5; ++x)
		EXPECT_EQ(world.At(x, 0).red, values[x]) << "the identity is exact";
	ASSERT_EQ(PF_IterateLUT(nullptr, 0, 0, nullptr, nullptr, nullptr, invert, nullptr, nullptr, &world.world), 0);
	for (int32_t x = 0; x < 5; ++x)
		EXPECT_EQ(world.At(x, 0).red, 32768 - values[x]);
}

TEST_F(IterateTest, GenericIterationCountsInOrder)
{
	struct Calls {
		std::vector<std::array<int32_t, 3>> seen;
		int32_t stopAt = -1;
		// Receives the worker number, the index and the count; the cases below expect worker 0 for
		// every call.
		static ErrCode Call(void *refcon, int32_t worker, int32_t i, int32_t count)
		{
			auto *self = static_cast<Calls *>(refcon);
			self->seen.push_back({worker, i, count});
			return i == self->stopAt ? 9 : 0;
		}
	};
	const struct {
		int32_t count;
		std::vector<std::array<int32_t, 3>> expected;
	} cases[] = {
		{-1, {{0, 0, 1}}},
		{3, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}},
		{0, {}},
		{-2, {}},
		{INT32_MIN, {}},
	};
	for (const auto &c : cases) {
		Calls calls;
		EXPECT_EQ(PF_IterateGeneric(c.count, &calls, &Calls::Call), 0);
		EXPECT_EQ(calls.seen, c.expected) << c.count;
	}
	Calls stopping;
	stopping.stopAt = 1;
	// The callback answers 9 at index 1, so iteration ends after two calls and returns that
	// answer.
	EXPECT_EQ(PF_IterateGeneric(5, &stopping, &Calls::Call), 9);
	EXPECT_EQ(stopping.seen.size(), 2u);
	EXPECT_EQ(PF_IterateGeneric(5, nullptr, nullptr), PF_Err_InvalidParam);
}

} // namespace

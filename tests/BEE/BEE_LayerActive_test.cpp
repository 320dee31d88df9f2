/*
 * Whether a layer is seen or heard: in and out points with their 1/600 s slack, video and audio
 * switches against the composition's solos, sources without video, and track mattes.
 */
#include "BEE_LayerTestSupport.h"

using namespace bee_test;

namespace {

// Fixture helpers that run a layer query, expect a zero error code and return its yes/no answer.
// The answer starts at -1, so a query that never writes it fails the caller's expectation instead
// of passing as 0 or 1.
class LayerActiveTest : public LayerTest {
protected:
	int32_t Ask(ErrCode (*query)(BEE_LayerH, int32_t *), BEE_LayerH layer)
	{
		int32_t yes = -1;
		EXPECT_EQ(query(layer, &yes), 0);
		return yes;
	}
	// Passes null for the layer time output, so only the yes/no answer is checked here.
	int32_t AskAt(ErrCode (*query)(BEE_LayerH, const T_Time *, int32_t *, T_Time *), BEE_LayerH layer,
	              const T_Time &time)
	{
		int32_t yes = -1;
		EXPECT_EQ(query(layer, &time, &yes, nullptr), 0);
		return yes;
	}
	/* An audio-only footage item (no video flag) and a layer of it. */
	BEE_LayerH AudioLayer()
	{
		// The footage gets only the audio flag and no video flag, so the layer has a source with
		// sound but nothing to show.
		BEE_ItemH footage = Add(BEE_ItemFootage, "Sound");
		(**footage).flags |= BEE_ItemFlagHasAudio;
		return NewLayer(BEE_LayerAV, footage);
	}
};

// The layer runs from an in point of 2 s to an out point of 4 s, and the cases are in 1/1200 s
// steps. Both edges sit 1/600 s early. For example, 4798/1200 is 1/600 s before the out point and
// is already out, while 4797/1200 is still in. Likewise 2398/1200 is in and 2397/1200 is out.
TEST_F(LayerActiveTest, InRangeAtTheEdges)
{
	BEE_LayerH layer = NewSolidLayer();
	(**layer).inPoint = {2, 1};
	(**layer).outPoint = {4, 1};
	const struct {
		T_Time comp;
		int32_t inRange;
	} cases[] = {
		{{4, 1}, 0},                 /* the out point itself is out */
		{{4 * 1200 - 3, 1200}, 1},   /* 1/400 s before it is in */
		{{4 * 1200 - 2, 1200}, 0},   /* 1/600 s before it is already out */
		{{2 * 1200 - 1, 1200}, 1},   /* 1/1200 s before the in point is in */
		{{2 * 1200 - 2, 1200}, 1},   /* so is 1/600 s before it */
		{{2 * 1200 - 3, 1200}, 0},
		{{3, 1}, 1},
	};
	for (const auto &c : cases) {
		T_Time layerTime;
		int32_t yes = -1;
		ASSERT_EQ(BEE_LayerInRange(layer, &c.comp, &yes, &layerTime), 0);
		EXPECT_EQ(yes, c.inRange) << c.comp.value << "/" << c.comp.scale;
		// Besides the yes/no answer, the reported layer time must equal the composition time given
		// for this layer.
		EXPECT_TRUE(SameTime(layerTime, c.comp));
	}
}

TEST_F(LayerActiveTest, AReversedLayerMovesTheSlackTheOtherWay)
{
	BEE_LayerH layer = NewSolidLayer();
	(**layer).stretchNum = -1;
	(**layer).startTime = {4, 1};
	(**layer).inPoint = {-4, 1};
	(**layer).outPoint = {0, 1};
	/* composition time t is layer time 4 - t - 1/300 s; the layer shows from 4 s to 8 s */
	const struct {
		T_Time comp;
		int32_t inRange;
	} cases[] = {
		{{4, 1}, 1},  /* layer time -1/300 s: below the out point + 1/600 s */
		{{6, 1}, 1},
		{{8, 1}, 0},  /* layer time -4 - 1/300 s: below the in point + 1/600 s */
		{{0, 1}, 0},
	};
	// AskAt drops the layer time, so this loop checks only which side of each shifted edge the
	// mapped time lands on.
	for (const auto &c : cases)
		EXPECT_EQ(AskAt(BEE_LayerInRange, layer, c.comp), c.inRange) << c.comp.value;
}

TEST_F(LayerActiveTest, OneSoloSilencesTheOthers)
{
	BEE_LayerH a = NewSolidLayer("A");
	BEE_LayerH b = NewSolidLayer("B");
	BEE_LayerH c = NewLayer(BEE_LayerCamera);
	EXPECT_EQ(Ask(BEE_LayerVideoReallyOn, a), 1);
	(**b).switches |= BEE_SwitchSolo;
	// The count is read through layer a, which sits in the same composition as the soloed b.
	int32_t solos = 0;
	ASSERT_EQ(BEE_CompGetNumVideoSolos(a, &solos), 0);
	EXPECT_EQ(solos, 1);
	EXPECT_EQ(Ask(BEE_LayerVideoReallyOn, a), 0);
	// The camera c has no solo either, so b's solo turns it off too, not only the other solid.
	EXPECT_EQ(Ask(BEE_LayerVideoReallyOn, c), 0);
	EXPECT_EQ(Ask(BEE_LayerVideoReallyOn, b), 1);
	EXPECT_EQ(AskAt(BEE_LayerActive, a, {1, 1}), 0);
	EXPECT_EQ(AskAt(BEE_LayerActive, b, {1, 1}), 1);

	(**b).switches &= ~(uint32_t)BEE_SwitchVideo;
	EXPECT_EQ(Ask(BEE_LayerVideoReallyOn, b), 0) << "soloed with its video off shows nothing";
	ASSERT_EQ(BEE_CompGetNumVideoSolos(a, &solos), 0);
	EXPECT_EQ(solos, 0) << "a solo without video does not count";
	EXPECT_EQ(Ask(BEE_LayerVideoReallyOn, a), 1);
}

TEST_F(LayerActiveTest, SolosOfLayersThatCannotShowVideo)
{
	BEE_LayerH picture = NewSolidLayer();
	BEE_LayerH sound = AudioLayer();
	(**sound).switches |= BEE_SwitchVideo | BEE_SwitchSolo;
	int32_t solos = -1;
	ASSERT_EQ(BEE_CompGetNumVideoSolos(picture, &solos), 0);
	EXPECT_EQ(solos, 0);
	EXPECT_EQ(Ask(BEE_LayerVideoReallyOn, picture), 1);
	EXPECT_EQ(AskAt(BEE_LayerActive, sound, {1, 1}), 0) << "no video to show";

	// The same switches do count as an audio solo, because this source has sound.
	ASSERT_EQ(BEE_CompGetNumAudioSolos(picture, &solos), 0);
	EXPECT_EQ(solos, 1);
	EXPECT_EQ(Ask(BEE_LayerAudioReallyOn, sound), 1);
	EXPECT_EQ(Ask(BEE_LayerHasAudio, sound), 1);
	EXPECT_EQ(Ask(BEE_LayerHasAudio, picture), 0);
	EXPECT_EQ(Ask(BEE_LayerAudioReallyOn, picture), 0) << "a solid has no audio";
}

// A layer of a composition reports audio only once a layer with sound footage sits inside that
// composition. The fourth argument of NewLayer places the new layer in inner.
TEST_F(LayerActiveTest, ACompositionSoundsThroughItsLayers)
{
	BEE_ItemH inner = Add(BEE_ItemComp, "Inner");
	BEE_LayerH nested = NewLayer(BEE_LayerAV, inner);
	EXPECT_EQ(Ask(BEE_LayerHasAudio, nested), 0);
	BEE_ItemH footage = Add(BEE_ItemFootage, "Sound");
	(**footage).flags |= BEE_ItemFlagHasAudio;
	NewLayer(BEE_LayerAV, footage, nullptr, inner);
	EXPECT_EQ(Ask(BEE_LayerHasAudio, nested), 1);
}

// The matte is created first, which makes it the layer directly above the filled one. The first
// BEE_LayerIsUsedAsTrackMatte call shows that turning off the matte's video alone does not make it
// a track matte.
TEST_F(LayerActiveTest, TrackMattes)
{
	BEE_LayerH matte = NewSolidLayer("Matte");
	BEE_LayerH filled = NewSolidLayer("Filled");
	(**matte).switches &= ~(uint32_t)BEE_SwitchVideo;
	EXPECT_EQ(Ask([](BEE_LayerH l, int32_t *y) { return BEE_LayerIsUsedAsTrackMatte(l, 0, y); }, matte), 0);
	EXPECT_EQ(AskAt(BEE_LayerActiveOrTrackMatte, matte, {1, 1}), 0);

	(**filled).trackMatte = BEE_MatteAlpha;
	// Once filled takes an alpha matte, the layer above it counts as its matte. It still is not
	// active itself, but it is active or a track matte.
	EXPECT_EQ(Ask([](BEE_LayerH l, int32_t *y) { return BEE_LayerIsUsedAsTrackMatte(l, 1, y); }, matte), 1);
	EXPECT_EQ(Ask([](BEE_LayerH l, int32_t *y) { return BEE_LayerIsUsedAsTrackMatte(l, 0, y); }, filled), 0)
		<< "the bottom layer has nothing below";
	EXPECT_EQ(AskAt(BEE_LayerActive, matte, {1, 1}), 0);
	EXPECT_EQ(AskAt(BEE_LayerActiveOrTrackMatte, matte, {1, 1}), 1);
	(**filled).outPoint = {1, 2};
	EXPECT_EQ(AskAt(BEE_LayerActiveOrTrackMatte, matte, {1, 1}), 0) << "the filled layer is out";

	(**filled).switches &= ~(uint32_t)BEE_SwitchVideo;
	// With the filled layer's video off, the query with argument 1 says no, while argument 0 still
	// says yes.
	EXPECT_EQ(Ask([](BEE_LayerH l, int32_t *y) { return BEE_LayerIsUsedAsTrackMatte(l, 1, y); }, matte), 0);
	EXPECT_EQ(Ask([](BEE_LayerH l, int32_t *y) { return BEE_LayerIsUsedAsTrackMatte(l, 0, y); }, matte), 1);
}

TEST_F(LayerActiveTest, AdjustmentLayersAndBadArguments)
{
	BEE_LayerH layer = NewSolidLayer();
	EXPECT_EQ(Ask(BEE_IsFXLayer, layer), 0);
	(**layer).switches |= BEE_SwitchAdjustment;
	EXPECT_EQ(Ask(BEE_IsFXLayer, layer), 1);
	int32_t yes = -1;
	// A null time is rejected, and the answer is still set to 0 rather than left at -1.
	EXPECT_EQ(BEE_LayerActive(layer, nullptr, &yes, nullptr), VT_ErrBadParam);
	EXPECT_EQ(yes, 0);
	// A null layer is reported as damage, and a null output pointer as a bad parameter.
	EXPECT_EQ(BEE_LayerVideoReallyOn(nullptr, &yes), VT_ErrInternalDamaged);
	EXPECT_EQ(BEE_CompGetNumAudioSolos(layer, nullptr), VT_ErrBadParam);
}

} // namespace

/*
 * make_title -- builds the example project: a three-second 1920x1080 title animation, and saves
 * it as a project file.
 *
 *   make_title OUTPUT.vtp
 *
 * Everything goes through the library's public interface, the way a shell would: the library is
 * started, the project made with undoable commands, saved, and the library stopped.
 *
 * The project holds two compositions:
 *   "Title"  1520x320: the word VANTOR in block letters, each run of a letter's cells one solid;
 *   "Main"   1920x1080, 30 fps, motion blur with a 180-degree shutter, its layers from the top:
 *     Title Matte  a copy of the Title layer, its video off: the track matte of the shine;
 *     Shine        a white bar sweeping across, shown only through the title (alpha matte), Add;
 *     Title        the Title composition flying in along a curved motion path, scaled and turned,
 *                  with eased keyframes and motion blur;
 *     Bar Top, Bar Bottom  orange bars sliding in from either side, eased, motion-blurred;
 *     Warmth       a warm solid over the background in Multiply;
 *     Glow         a turning blue diamond in Screen;
 *     Background   a dark blue solid.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "BEE.h"
#include "BEE_Layer.h"
#include "BEE_LayerCmd.h"
#include "BEE_ProjectFile.h"
#include "FILE.h"
#include "M.h"
#include "PF_Xfer.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "VAL.h"
#include "VT.h"

namespace {

/* Stops at the first failure, naming the step; the library has reported the cause. */
struct Failure {
	std::string step;
	ErrCode err;
};

void Check(ErrCode err, const std::string &step)
{
	if (err != VT_ErrNone)
		throw Failure{step, err};
}

T_Time Seconds(double s) { return {(int32_t)(s * 600.0 + 0.5), 600}; }

BEE_ItemH NewComp(const char *name, int32_t width, int32_t height, uint32_t flags)
{
	BEE_CompSettings settings = {};
	std::snprintf(settings.name, sizeof settings.name, "%s", name);
	settings.duration = {3, 1};
	settings.furtherTime = {0, 1};
	settings.width = (uint16_t)width;
	settings.height = (uint16_t)height;
	settings.frameRate = 30 << 16;
	settings.pixelAspect = {1, 1};
	settings.dsf = BEE_MAKE_DSF(1, 1);
	settings.flags = flags;
	settings.shutterAngle = {1, 2};   /* 180 degrees */
	settings.shutterPhase = {-1, 4};  /* centred on the frame */
	BEE_ItemH comp = nullptr;
	Check(BEE_CmdNewComp(nullptr, &settings, &comp), std::string("new composition ") + name);
	return comp;
}

BEE_LayerH Solid(BEE_ItemH comp, const char *name, int32_t width, int32_t height, uint32_t color)
{
	BEE_LayerH layer = nullptr;
	Check(BEE_CmdNewSolidLayer(comp, name, width, height, color, -1, &layer), std::string("solid ") + name);
	return layer;
}

TDB_StreamHandle Stream(BEE_LayerH layer, int32_t type)
{
	TDB_StreamHandle stream = nullptr;
	Check(BEE_GetStream(layer, type, &stream), "stream");
	if (!stream)
		throw Failure{"the layer has no such stream", 1};
	return stream;
}

void SetValue(BEE_LayerH layer, int32_t type, double a, double b = 0.0)
{
	const double values[3] = {a, b, 0.0};
	Check(BEE_CmdSetStreamValue(Stream(layer, type), nullptr, values), "value");
}

/* A key at each time with the values; the keys are eased: Bezier interpolation, the motion
 * leaving and arriving at rest with a long influence. */
void EasedKeys(BEE_LayerH layer, int32_t type, double t0, const double *v0, double t1, const double *v1)
{
	TDB_StreamHandle stream = Stream(layer, type);
	Check(TDB_SetConstant(stream, 0, 0), "animate");  /* the stream becomes one of keys */
	const T_Time times[2] = {Seconds(t0), Seconds(t1)};
	Check(BEE_CmdSetStreamValue(stream, &times[0], v0), "first key");
	Check(BEE_CmdSetStreamValue(stream, &times[1], v1), "second key");
	const double still[3] = {0.0, 0.0, 0.0};
	const double outInfluence[3] = {0.45, 0.45, 0.45};
	const double inInfluence[3] = {0.85, 0.85, 0.85};
	for (int32_t key = 0; key < 2; ++key)
		Check(BEE_CmdSetKeyInterp(stream, key, TDB_InterpBezier, TDB_InterpBezier), "key interpolation");
	Check(BEE_CmdSetKeyEase(stream, 0, nullptr, nullptr, still, outInfluence), "ease out");
	Check(BEE_CmdSetKeyEase(stream, 1, still, inInfluence, nullptr, nullptr), "ease in");
}

void Eased2(BEE_LayerH layer, int32_t type, double t0, double a0, double b0, double t1, double a1, double b1)
{
	const double v0[3] = {a0, b0, 0.0}, v1[3] = {a1, b1, 0.0};
	EasedKeys(layer, type, t0, v0, t1, v1);
}

void Eased1(BEE_LayerH layer, int32_t type, double t0, double a0, double t1, double a1)
{
	const double v0[3] = {a0, 0.0, 0.0}, v1[3] = {a1, 0.0, 0.0};
	EasedKeys(layer, type, t0, v0, t1, v1);
}

void TransferMode(BEE_LayerH layer, int32_t mode) { Check(BEE_CmdSetLayerTransferMode(layer, mode, 0), "transfer mode"); }

/* Block letters, 5 cells wide and 7 high ('#' lit). */
const char *const kLetters[6][7] = {
	{"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."},  /* V */
	{".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},  /* A */
	{"#...#", "##..#", "#.#.#", "#.#.#", "#..##", "#...#", "#...#"},  /* N */
	{"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},  /* T */
	{".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},  /* O */
	{"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"},  /* R */
};

/* The word in one composition: every horizontal run of lit cells is one solid. */
BEE_ItemH BuildTitle()
{
	constexpr int32_t kCell = 40, kGap = 4, kLetterStep = 6 * kCell + 2 * kGap;
	constexpr int32_t kWidth = 1520, kHeight = 320;
	const int32_t left = (kWidth - (6 * kLetterStep - kCell - 2 * kGap)) / 2;
	const int32_t top = (kHeight - 7 * kCell) / 2;
	BEE_ItemH title = NewComp("Title", kWidth, kHeight, 0);
	const uint32_t colors[2] = {0xF4F1E8, 0xFFD27A};
	for (int32_t letter = 0; letter < 6; ++letter) {
		for (int32_t row = 0; row < 7; ++row) {
			const char *cells = kLetters[letter][row];
			for (int32_t col = 0; col < 5;) {
				if (cells[col] != '#') {
					++col;
					continue;
				}
				int32_t end = col;
				while (end < 5 && cells[end] == '#')
					++end;
				const int32_t w = (end - col) * kCell - kGap, h = kCell - kGap;
				char name[32];
				std::snprintf(name, sizeof name, "%c%d.%d", "VANTOR"[letter], row, col);
				BEE_LayerH run = Solid(title, name, w, h, colors[row < 3 ? 0 : 1]);
				SetValue(run, BEE_StreamPosition, left + letter * kLetterStep + col * kCell + w / 2.0,
				         top + row * kCell + h / 2.0);
				col = end;
			}
		}
	}
	return title;
}

void BuildMain(BEE_ItemH title)
{
	BEE_ItemH main = NewComp("Main", 1920, 1080, BEE_CompFlagMotionBlur);

	Solid(main, "Background", 1920, 1080, 0x0E1630);

	BEE_LayerH glow = Solid(main, "Glow", 900, 900, 0x2A5DB0);
	TransferMode(glow, PF_XferMode_Screen);
	SetValue(glow, BEE_StreamOpacity, 55.0);
	Eased1(glow, BEE_StreamZRotation, 0.0, 45.0, 3.0, 135.0);
	Eased2(glow, BEE_StreamScale, 0.0, 40.0, 40.0, 2.0, 110.0, 110.0);

	BEE_LayerH warmth = Solid(main, "Warmth", 1920, 1080, 0xFFD8B0);
	TransferMode(warmth, PF_XferMode_Multiply);
	SetValue(warmth, BEE_StreamOpacity, 60.0);

	const struct {
		const char *name;
		double y, fromX;
	} bars[2] = {{"Bar Bottom", 760.0, 2900.0}, {"Bar Top", 320.0, -980.0}};
	for (const auto &bar : bars) {
		BEE_LayerH layer = Solid(main, bar.name, 1500, 14, 0xF0A030);
		Check(BEE_CmdSetLayerSwitch(layer, BEE_SwitchMotionBlur, 1), "motion blur");
		Eased2(layer, BEE_StreamPosition, 0.2, bar.fromX, bar.y, 1.1, 960.0, bar.y);
	}

	/* The title flies in along a curve: the path leaves its first key towards the lower left and
	 * swings up into place. */
	BEE_LayerH titleLayer = nullptr;
	Check(BEE_CmdNewLayer(main, title, -1, &titleLayer), "title layer");
	Check(BEE_CmdSetLayerSwitch(titleLayer, BEE_SwitchMotionBlur, 1), "motion blur");
	Eased2(titleLayer, BEE_StreamPosition, 0.0, 1500.0, 1350.0, 1.2, 960.0, 540.0);
	const double leave[3] = {-700.0, -150.0, 0.0}, arrive[3] = {250.0, 250.0, 0.0};
	Check(BEE_CmdSetKeySpaceTangents(Stream(titleLayer, BEE_StreamPosition), 0, nullptr, leave), "path out");
	Check(BEE_CmdSetKeySpaceTangents(Stream(titleLayer, BEE_StreamPosition), 1, arrive, nullptr), "path in");
	Eased2(titleLayer, BEE_StreamScale, 0.0, 55.0, 55.0, 1.2, 100.0, 100.0);
	Eased1(titleLayer, BEE_StreamZRotation, 0.0, -12.0, 1.2, 0.0);

	/* The shine sweeps over the title, seen only where the title is: the layer above it, a copy
	 * of the title with its video off, is its alpha matte. */
	BEE_LayerH shine = Solid(main, "Shine", 140, 700, 0xFFFFFF);
	TransferMode(shine, PF_XferMode_Add);
	SetValue(shine, BEE_StreamOpacity, 70.0);
	SetValue(shine, BEE_StreamZRotation, 20.0);
	Eased2(shine, BEE_StreamPosition, 1.3, 150.0, 540.0, 2.4, 1770.0, 540.0);
	Check(BEE_CmdSetLayerTrackMatte(shine, BEE_MatteAlpha), "track matte");

	BEE_LayerH matte = nullptr;
	Check(BEE_CmdDuplicateLayer(titleLayer, &matte), "matte layer");
	Check(BEE_CmdMoveLayer(matte, 0), "matte order");
	Check(BEE_CmdSetLayerName(matte, "Title Matte"), "matte name");
	Check(BEE_CmdSetLayerSwitch(matte, BEE_SwitchVideo, 0), "matte video");
}

ErrCode BirthM()
{
	int32_t started = 0;
	return M_Birth(M_ServiceBasic, &started);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: make_title OUTPUT.vtp\n");
		return 2;
	}
	struct Package {
		ErrCode (*birth)();
		ErrCode (*death)();
	};
	const Package packages[] = {{FILE_Birth, FILE_Death}, {BirthM, M_Death}, {VAL_Birth, VAL_Death}};
	int32_t born = 0;
	int status = 0;
	try {
		Check(U_Birth("make_title", 0), "start");
		Check(STRp_BirthStrTab(VT_GetStrTabDescriptors()), "messages");
		for (const Package &p : packages) {
			Check(p.birth(), "start");
			++born;
		}
		Check(BEEp_NewProject(), "new project");
		BuildMain(BuildTitle());
		Check(BEE_SaveProject(argv[1], 0, 0), std::string("save ") + argv[1]);
		std::printf("example project written to %s\n", argv[1]);
	} catch (const Failure &failure) {
		std::fprintf(stderr, "make_title: %s failed (%ld)\n", failure.step.c_str(), (long)failure.err);
		status = 1;
	}
	BEEp_DisposeProject();
	BEEp_ResetCommands();
	while (born > 0)
		packages[--born].death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return status;
}

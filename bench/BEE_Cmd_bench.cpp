/*
 * BEE_Cmd_bench -- 10,000 value changes of one stream given to the dispatcher (command 23, which
 * collapses them into one undo entry) followed by one undo, against the same 10,000 values stored
 * directly with TDB_InsertKeyF, in the same run; for a constant stream and for a key of a keyed
 * stream. At the end the ratios are printed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BEE.h"
#include "STR.h"
#include "TDB.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

constexpr int32_t kChanges = 10000;
constexpr int32_t kKeys = 10;

/* A stream of doubles: constant, or with kKeys keys one second apart (scale 100). */
TDB_StreamHandle MakeStream(bool constant)
{
	TDB_StreamHandle stream = nullptr;
	if (TDB_NewStream(1, 100, constant, 0, 0x7, 0x7, nullptr, &stream))
		return nullptr;
	const double zero = 0;
	for (int32_t k = 0; k < (constant ? 1 : kKeys); ++k)
		TDB_InsertKeyF(stream, nullptr, k * 100, 0, &zero, 1, 1);
	return stream;
}

void DispatchedThenUndone(benchmark::State &state, bool constant)
{
	TDB_StreamHandle stream = MakeStream(constant);
	for (auto _ : state) {
		for (int32_t i = 0; i < kChanges; ++i) {
			const double value = i;
			BEE_CmdArgs args = {{0, 0, (intptr_t)stream, 0, 0, (intptr_t)&value}};
			if (BEE_DoCommand(BEE_CmdIdChangeValue, &args)) {
				state.SkipWithError("command failed");
				break;
			}
		}
		BEE_Undo();
		state.PauseTiming();
		BEE_ClearUndoRedo();
		state.ResumeTiming();
	}
	TDB_DisposeStream(stream);
}

void Direct(benchmark::State &state, bool constant)
{
	TDB_StreamHandle stream = MakeStream(constant);
	for (auto _ : state) {
		for (int32_t i = 0; i < kChanges; ++i) {
			const double value = i;
			if (TDB_InsertKeyF(stream, nullptr, 0, 1, &value, 1, 1)) {
				state.SkipWithError("insert failed");
				break;
			}
		}
	}
	TDB_DisposeStream(stream);
}

void ConstantDispatched(benchmark::State &state) { DispatchedThenUndone(state, true); }
void ConstantDirect(benchmark::State &state) { Direct(state, true); }
void KeyDispatched(benchmark::State &state) { DispatchedThenUndone(state, false); }
void KeyDirect(benchmark::State &state) { Direct(state, false); }

BENCHMARK(ConstantDispatched)->Unit(benchmark::kMillisecond);
BENCHMARK(ConstantDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyDispatched)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyDirect)->Unit(benchmark::kMillisecond);

/* The console report, followed by each dispatched run's time relative to the direct one. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMillisecond) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		PrintRatio("ConstantDispatched", "ConstantDirect");
		PrintRatio("KeyDispatched", "KeyDirect");
	}
};

} // namespace

int main(int argc, char **argv)
{
	if (U_Birth("BEE_Cmd_bench", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()))
		return 1;
	Up_SetInteract(0);
	RatioReporter reporter;
	const int result = vt_bench::RunBenchmarks(argc, argv, reporter);
	BEEp_ResetCommands();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}

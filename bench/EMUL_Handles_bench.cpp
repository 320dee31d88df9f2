/*
 * The cost of the handle layer against the allocator underneath it: allocation and disposal of a
 * handle against malloc/free, a lock/unlock pair against nothing but the pointer read, and growing
 * an unlocked block step by step (which moves it on every step) against realloc.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "EMUL.h"

namespace {

void BM_MallocFree(benchmark::State &state)
{
	const size_t size = (size_t)state.range(0);
	for (auto _ : state) {
		void *p = std::malloc(size);
		benchmark::DoNotOptimize(p);
		std::free(p);
	}
}
BENCHMARK(BM_MallocFree)->Arg(64)->Arg(4096);

void BM_NewDisposeHandle(benchmark::State &state)
{
	const Size size = state.range(0);
	for (auto _ : state) {
		Handle h = NewHandle(size);
		benchmark::DoNotOptimize(h);
		DisposeHandle(h);
	}
}
BENCHMARK(BM_NewDisposeHandle)->Arg(64)->Arg(4096);

void BM_LockUnlock(benchmark::State &state)
{
	Handle h = NewHandle(64);
	for (auto _ : state) {
		HLock(h);
		benchmark::DoNotOptimize(*h);
		HUnlock(h);
	}
	DisposeHandle(h);
}
BENCHMARK(BM_LockUnlock);

void BM_ReallocGrowth(benchmark::State &state)
{
	const size_t steps = (size_t)state.range(0);
	for (auto _ : state) {
		void *p = nullptr;
		for (size_t i = 1; i <= steps; ++i)
			p = std::realloc(p, i * 16);
		benchmark::DoNotOptimize(p);
		std::free(p);
	}
}
BENCHMARK(BM_ReallocGrowth)->Arg(64)->Arg(1024);

void BM_SetHandleSizeGrowth(benchmark::State &state)
{
	const Size steps = state.range(0);
	for (auto _ : state) {
		Handle h = NewHandle(0);
		for (Size i = 1; i <= steps; ++i)
			SetHandleSize(h, i * 16);
		benchmark::DoNotOptimize(*h);
		DisposeHandle(h);
	}
}
BENCHMARK(BM_SetHandleSizeGrowth)->Arg(64)->Arg(1024);

} // namespace

BENCHMARK_MAIN();

/*
 * bench_chunks -- writing and reading back a chunk file of 10,000 atoms of 64 bytes in nested
 * lists (RIFX { 100 x LIST 'Grup' { 100 x 'atom' } }), against writing and reading the same bytes
 * with plain write and read calls, in the same run: once with one call per header and per atom's
 * data (what the chunk layer does), once with a single call for the whole file. The chunk file is
 * written both unbuffered and through FILE's write buffer. At the end the ratios are printed.
 */
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FILE.h"
#include "SLU.h"
#include "STR.h"
#include "U.h"
#include "VT.h"
#include "bench_support.h"

namespace {

// One hundred groups of one hundred atoms make the 10,000 atoms of 64 bytes that every benchmark
// here writes or reads.
constexpr int kGroups = 100;
constexpr int kAtomsPerGroup = 100;
constexpr int kAtomSize = 64;
// The root is a RIFX chunk of form type kRoot, each group a LIST of type kGroup, and each atom a
// chunk with id kAtom.
constexpr ResType kRoot = SLU_FOURCC('B', 'n', 'c', 'h');
constexpr ResType kGroup = SLU_FOURCC('G', 'r', 'u', 'p');
constexpr ResType kAtom = SLU_FOURCC('a', 't', 'o', 'm');

// Uses /dev/shm when this process may write there, else /tmp. The pid in the name keeps benchmark
// processes that run at the same time off each other's files.
std::string FilePath(const char *name)
{
	return std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/vt-bench-" +
	       std::to_string(getpid()) + "-" + name;
}

// Byte i is (i * 37 + 11) mod 256. For example, byte 0 is 11, byte 1 is 48 and byte 7 is 270 mod
// 256 = 14.
const std::vector<uint8_t> &Payload()
{
	static const std::vector<uint8_t> payload = [] {
		std::vector<uint8_t> p(kAtomSize);
		for (int i = 0; i < kAtomSize; ++i)
			p[(size_t)i] = (uint8_t)(i * 37 + 11);
		return p;
	}();
	return payload;
}

// Stores the value big-endian, so 0x01020304 becomes the bytes 01 02 03 04.
void PutU32(uint8_t *out, uint32_t value)
{
	out[0] = (uint8_t)(value >> 24);
	out[1] = (uint8_t)(value >> 16);
	out[2] = (uint8_t)(value >> 8);
	out[3] = (uint8_t)value;
}

/* The pieces the chunk layer writes, in order: headers (12 bytes for lists, 8 for atoms) and data. */
std::vector<std::vector<uint8_t>> Pieces()
{
	// A group's size is its 4-byte list type plus 100 atoms of 8 header and 64 data bytes: 4 + 100
	// * 72 = 7,204. The root's size is 4 + 100 * (8 + 7,204) = 721,204, so the whole file is 8
	// bytes more, 721,212.
	constexpr uint32_t groupSize = 4 + kAtomsPerGroup * (8 + kAtomSize);
	constexpr uint32_t rootSize = 4 + kGroups * (8 + groupSize);
	std::vector<std::vector<uint8_t>> pieces;
	auto header = [&](ResType id, uint32_t size, ResType type) {
		// A nonzero type adds a third word, giving a 12-byte list header. A type of 0 gives the
		// 8-byte atom header.
		std::vector<uint8_t> h(type ? 12 : 8);
		PutU32(h.data(), id);
		PutU32(h.data() + 4, size);
		if (type)
			PutU32(h.data() + 8, type);
		pieces.push_back(h);
	};
	// Gives 1 + 100 * (1 + 2 * 100) = 20,101 pieces, so PlainWrite makes as many write calls as
	// this list has entries.
	header(SLU_ID_RIFX, rootSize, kRoot);
	for (int g = 0; g < kGroups; ++g) {
		header(SLU_ID_LIST, groupSize, kGroup);
		for (int a = 0; a < kAtomsPerGroup; ++a) {
			header(kAtom, kAtomSize, 0);
			pieces.push_back(Payload());
		}
	}
	return pieces;
}

// Owns one FILE_Spec for the span of a single write or read pass. A read opens the file as it is;
// any other permission creates or truncates it. A failure at any step aborts.
class ChunkFile {
public:
	ChunkFile(const std::string &path, int32_t permission)
	{
		if (FILE_New(path.c_str(), &spec_) ||
		    FILE_OpenPlus(spec_, permission,
		                  permission == FILE_PermRead ? 0 : FILE_OpenCreate | FILE_OpenTruncate) ||
		    SLU_InitFile(spec_, &state))
			std::abort();
	}
	~ChunkFile() { FILE_Dispose(spec_); }
	FILE_Spec spec() const { return spec_; }
	// Public because the SLU calls take this state by pointer.
	SLU_File state{};

private:
	FILE_Spec spec_ = nullptr;
};

// Each call reopens and truncates the file, so every timed iteration includes the open.
void WriteChunks(const std::string &path, bool buffered)
{
	ChunkFile file(path, FILE_PermReadWrite);
	// Asks for FILE's write buffer; a nonzero return counts as failure.
	if (buffered && FILE_SetFileBuffering(file.spec(), 1))
		std::abort();
	SLU_Cursor root;
	SLU_Cursor group;
	// After the first failure, the group loop stops at the next group boundary. The root's end is
	// still written, and the accumulated failure then aborts.
	bool failed = SLU_BeginChunkWrite(&file.state, SLU_ID_RIFX, 0, kRoot, &root) != 0;
	for (int g = 0; g < kGroups && !failed; ++g) {
		failed |= SLU_BeginChunkWrite(&file.state, SLU_ID_LIST, 0, kGroup, &group) != 0;
		for (int a = 0; a < kAtomsPerGroup; ++a)
			failed |= SLU_WriteAtom(&file.state, kAtom, kAtomSize, Payload().data()) != 0;
		failed |= SLU_EndChunkWrite(&file.state, &group) != 0;
	}
	failed |= SLU_EndChunkWrite(&file.state, &root) != 0;
	if (failed)
		std::abort();
}

void ChunkWrite(benchmark::State &state)
{
	const std::string path = FilePath("chunks");
	for (auto _ : state)
		WriteChunks(path, false);
	std::remove(path.c_str());
}

void ChunkWriteBuffered(benchmark::State &state)
{
	const std::string path = FilePath("chunks");
	for (auto _ : state)
		WriteChunks(path, true);
	std::remove(path.c_str());
}

// The pieces are built before the timed loop, so only open, 20,101 writes and close are timed.
void PlainWrite(benchmark::State &state)
{
	const std::string path = FilePath("plain");
	const auto pieces = Pieces();
	for (auto _ : state) {
		const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		for (const auto &piece : pieces)
			if (write(fd, piece.data(), piece.size()) != (ssize_t)piece.size())
				std::abort();
		close(fd);
	}
	std::remove(path.c_str());
}

// A single write of all 721,212 bytes gives the floor for writing this file.
void PlainWriteOneCall(benchmark::State &state)
{
	const std::string path = FilePath("plain");
	std::vector<uint8_t> whole;
	for (const auto &piece : Pieces())
		whole.insert(whole.end(), piece.begin(), piece.end());
	for (auto _ : state) {
		const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (write(fd, whole.data(), whole.size()) != (ssize_t)whole.size())
			std::abort();
		close(fd);
	}
	std::remove(path.c_str());
}

// The file is written once, with the buffered chunk writer, before timing starts. All three read
// benchmarks therefore read bytes that SLU itself produced.
void ChunkRead(benchmark::State &state)
{
	const std::string path = FilePath("chunks-read");
	WriteChunks(path, true);
	// Every atom is read into this same 64-byte buffer.
	std::vector<uint8_t> data(kAtomSize);
	for (auto _ : state) {
		ChunkFile file(path, FILE_PermRead);
		SLU_Cursor root;
		SLU_Cursor group;
		bool failed = SLU_Descend(&file.state, SLU_ID_RIFX, kRoot, nullptr, &root, nullptr) != 0;
		for (int g = 0; g < kGroups && !failed; ++g) {
			failed |= SLU_Descend(&file.state, SLU_ID_LIST, kGroup, &root, &group, nullptr) != 0;
			for (int a = 0; a < kAtomsPerGroup && !failed; ++a)
				failed |= SLU_ReadAtom(&file.state, kAtom, &group, kAtomSize, data.data(), nullptr) != 0;
			failed |= SLU_Ascend(&file.state, &group) != 0;
		}
		if (failed)
			std::abort();
		benchmark::DoNotOptimize(data.data());
	}
	std::remove(path.c_str());
}

// Undoes PutU32 by reading four bytes big-endian.
uint32_t GetU32(const uint8_t *in)
{
	return ((uint32_t)in[0] << 24) | ((uint32_t)in[1] << 16) | ((uint32_t)in[2] << 8) | in[3];
}

// Follows the layout from Pieces: a 12-byte root header, then 12 bytes per group, then per atom an
// 8-byte header and its data. It checks each atom's size word, at offset 4, against 64. That makes
// 20,101 read calls, matching PlainWrite.
void PlainRead(benchmark::State &state)
{
	const std::string path = FilePath("plain-read");
	WriteChunks(path, true);
	std::vector<uint8_t> data(kAtomSize);
	for (auto _ : state) {
		const int fd = open(path.c_str(), O_RDONLY);
		uint8_t header[12];
		bool failed = read(fd, header, 12) != 12;
		for (int g = 0; g < kGroups && !failed; ++g) {
			failed |= read(fd, header, 12) != 12;
			for (int a = 0; a < kAtomsPerGroup && !failed; ++a) {
				failed |= read(fd, header, 8) != 8;
				const uint32_t size = GetU32(header + 4);
				failed |= size != kAtomSize || read(fd, data.data(), size) != (ssize_t)size;
			}
		}
		close(fd);
		if (failed)
			std::abort();
		benchmark::DoNotOptimize(data.data());
	}
	std::remove(path.c_str());
}

void PlainReadOneCall(benchmark::State &state)
{
	const std::string path = FilePath("plain-read");
	WriteChunks(path, true);
	// The size is 12 + 100 * (12 + 100 * 72) = 721,212 bytes. A single short read aborts.
	std::vector<uint8_t> whole(12 + kGroups * (12 + kAtomsPerGroup * (8 + kAtomSize)));
	for (auto _ : state) {
		const int fd = open(path.c_str(), O_RDONLY);
		if (read(fd, whole.data(), whole.size()) != (ssize_t)whole.size())
			std::abort();
		close(fd);
		benchmark::DoNotOptimize(whole.data());
	}
	std::remove(path.c_str());
}

// Every file benchmark is timed by wall clock, which matches the Clock::Real reporter below.
BENCHMARK(PlainWriteOneCall)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ChunkWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ChunkWriteBuffered)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainReadOneCall)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainRead)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ChunkRead)->UseRealTime()->Unit(benchmark::kMicrosecond);

/* The console report, followed by each chunk operation's time relative to its baselines. */
class RatioReporter : public vt_bench::RatioReporter {
public:
	RatioReporter() : vt_bench::RatioReporter(benchmark::kMicrosecond, Clock::Real) {}
	void Finalize() override
	{
		vt_bench::RatioReporter::Finalize();
		// Compares both the unbuffered and the buffered chunk writer with each plain baseline,
		// giving four write ratios.
		for (const char *measured : {"ChunkWrite", "ChunkWriteBuffered"}) {
			PrintRatio(measured, "PlainWrite");
			PrintRatio(measured, "PlainWriteOneCall");
		}
		PrintRatio("ChunkRead", "PlainRead");
		PrintRatio("ChunkRead", "PlainReadOneCall");
	}
};

} // namespace

int main(int argc, char **argv)
{
	// FILE_Birth comes after the string tables, and shutdown runs in the reverse order.
	if (U_Birth("bench_chunks", 0) || STRp_BirthStrTab(VT_GetStrTabDescriptors()) || FILE_Birth())
		return 1;
	RatioReporter reporter;
	const int result = vt_bench::RunBenchmarks(argc, argv, reporter);
	FILE_Death();
	STRp_DeathStrTab(VT_GetStrTabDescriptors());
	U_Death();
	return result;
}

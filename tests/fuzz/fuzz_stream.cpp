/*
 * Fuzz harness of the stream reader: reads a stream chunk from the input and, when it is accepted,
 * uses the stream as a client would: its keys and values, a copy, and writing it out again.
 */
#include "FuzzSupport.h"
#include "TDB.h"

#include <vector>

namespace {

/* Streams wider than this are read but not evaluated key by key (their keys are megabytes). */
constexpr int32_t kWidestExercised = 64;

void Exercise(TDB_StreamHandle stream)
{
	const int32_t dimensions = (**stream).dimensions;
	const bool custom = (**stream).desc.customSize != 0;
	int32_t count = 0;
	TDB_GetNumKeys(stream, &count);
	if (!custom && dimensions <= kWidestExercised) {
		std::vector<double> value(5 * (size_t)dimensions);
		for (int32_t i = 0; i < count && i < 8; ++i) {
			TDB_GetKeyF(stream, i, value.data(), nullptr, nullptr);
			T_Time time{};
			if (TDB_IndexToTime(stream, i, &time) == 0) {
				TDB_GetValueF(stream, nullptr, time.value, value.data(), nullptr);
				TDB_GetValueF(stream, nullptr, time.value + 1, value.data(), nullptr);
			}
		}
		TDB_GetValueF(stream, nullptr, 0, value.data(), nullptr);
	}
	TDB_StreamHandle copy = nullptr;
	if (TDB_DuplicateStream(stream, &copy) == 0) {
		if (count > 1)
			TDB_RemoveKey(copy, count / 2);
		TDB_RescaleStream(copy, 7, TDB_RescaleRound);
		TDB_DisposeStream(copy);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::StartLibrary();
	fuzz::InputFile input(data, size);
	TDB_StreamHandle stream = nullptr;
	if (TDB_ReadStream(input.state(), nullptr, &stream) == 0) {
		Exercise(stream);
		TDB_DisposeStream(stream);
	}
	return 0;
}

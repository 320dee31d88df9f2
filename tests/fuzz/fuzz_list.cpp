/*
 * Fuzz harness of the list reader: reads a list chunk from the input and, when it is accepted,
 * uses the list as a client would.
 */
#include "FuzzSupport.h"
#include "LIST.h"

namespace {

/* Insertion sort is quadratic: sort stably only lists a client would sort so. */
constexpr int32_t kLargestStableSort = 2000;

void Exercise(LIST_Handle list)
{
	int32_t count = 0;
	LIST_GetNumItems(list, &count);
	LIST_QuickSort(nullptr, nullptr, list);
	if (count <= kLargestStableSort) {
		LIST_Reverse(list);
		LIST_StableSort(nullptr, nullptr, list);
	}
	if (count > 0) {
		void *first = nullptr;
		if (LIST_GetAddress(list, 0, LIST_LockNormal, &first) == 0) {
			int32_t found = 0;
			int32_t index = 0;
			LIST_GetSortedItem(list, nullptr, nullptr, first, &found, nullptr, &index);
			LIST_Insert(first, -1, list);
			LIST_Unlock(list);
		}
	}
	LIST_Handle copy = nullptr;
	if (LIST_Duplicate(list, &copy) == 0) {
		LIST_SetNumItems(count / 2, copy, nullptr);
		LIST_Compact(copy);
		LIST_Dispose(copy, nullptr);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::StartLibrary();
	fuzz::InputFile input(data, size);
	LIST_Handle list = nullptr;
	if (LIST_Read(input.state(), nullptr, &list) == 0) {
		Exercise(list);
		LIST_Dispose(list, nullptr);
	}
	return 0;
}

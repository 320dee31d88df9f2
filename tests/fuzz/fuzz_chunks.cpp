/*
 * Fuzz harness of the chunk reader: walks every chunk of the input, descending into lists and
 * reading atoms, then tries the reads that look for particular chunks.
 */
#include <vector>

#include "EMUL.h"
#include "FuzzSupport.h"

namespace {

// Depth and sibling caps bound the recursion and the loop on inputs with deep nesting or endless
// chunks.
constexpr int kMaxDepth = 32;
constexpr int kMaxSiblings = 256;
constexpr uint32_t kLargestRead = 1 << 16;

void Walk(SLU_File *file, const SLU_Cursor *parent, int depth)
{
	for (int n = 0; n < kMaxSiblings; ++n) {
		SLU_Cursor chunk;
		int32_t found = 0;
		if (SLU_Descend(file, 0, 0, parent, &chunk, &found) != 0 || !found)
			return;
		// Lists nested deeper than kMaxDepth are read as atoms instead of being entered.
		if (chunk.listType != 0 && depth < kMaxDepth) {
			Walk(file, &chunk, depth + 1);
		} else {
			std::vector<uint8_t> data(chunk.size < kLargestRead ? chunk.size : kLargestRead);
			SLU_Read(file, &chunk, kLargestRead, data.data());
		}
		// If Ascend fails, the walk stops, since the position among the siblings is no longer
		// known.
		if (SLU_Ascend(file, &chunk) != 0)
			return;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz::StartLibrary();
	fuzz::InputFile input(data, size);
	SLU_File *file = input.state();
	Walk(file, nullptr, 0);

	// The walk left the file part read, so the targeted reads below start again from the
	// beginning.
	input.Rewind();
	SLU_Cursor root;
	int32_t found = 0;
	const SLU_Cursor *parent = nullptr;
	// Without a RIFX root, the reads below search with a null parent.
	if (SLU_DescendStable(file, SLU_ID_RIFX, 0, nullptr, &root, &found) == 0 && found)
		parent = &root;
	Handle h = nullptr;
	if (SLU_ReadHandle(file, parent, SLU_FOURCC('h', 'e', 'a', 'd'), &h) == 0 && h != nullptr)
		DisposeHandle(h);
	char record[40];
	SLU_ReadAtom(file, SLU_FOURCC('n', 'h', 'e', 'd'), parent, sizeof record, record, nullptr);
	FILE_Alias alias = nullptr;
	if (SLU_ReadAliasRec(file, parent, 0, &alias) == 0)
		FILE_DisposeAliasRec(alias);
	return 0;
}

/*
 * Saves a list to a chunked file and loads it back through the SLU calls. The list goes in one
 * list chunk holding a fixed-size big-endian header atom and, when there are items, one data atom
 * with the raw item bytes. Writing encodes the header, runs an optional before callback over the
 * items, writes the chunk, then runs an optional after callback over the items that before
 * reached. Reading checks the header, in either form, and the data length before it builds the
 * list, then copies the bytes in and may run an after callback; on any failure the partial list is
 * disposed and the output stays null.
 */
#include "LIST/indep/LISTp.h"

namespace {

// Stores the value most significant byte first, so a file reads the same on any host.
void PutU32(uint8_t *out, uint32_t value)
{
	out[0] = (uint8_t)(value >> 24);
	out[1] = (uint8_t)(value >> 16);
	out[2] = (uint8_t)(value >> 8);
	out[3] = (uint8_t)value;
}

void PutU16(uint8_t *out, uint16_t value)
{
	out[0] = (uint8_t)(value >> 8);
	out[1] = (uint8_t)value;
}

// The value is built in unsigned arithmetic and cast at the end, so a high top byte gives a
// negative result without shifting into the sign bit.
int32_t GetI32(const uint8_t *in)
{
	return (int32_t)(((uint32_t)in[0] << 24) | ((uint32_t)in[1] << 16) | ((uint32_t)in[2] << 8) |
	                 in[3]);
}

uint16_t GetU16(const uint8_t *in)
{
	return (uint16_t)((in[0] << 8) | in[1]);
}

/* The 'lhd3' form of the header: the function fields are written as 0 (pointers mean nothing in a
 * file; the flags tell which were set), the in-memory form bits are left out. */
void EncodeHeader(const LIST_Header &h, uint8_t out[LIST_FILE_HEADER_SIZE])
{
	// Zeroing first leaves as 0 any header byte that no field below fills.
	std::memset(out, 0, LIST_FILE_HEADER_SIZE);
	PutU32(out + 0, h.magic);
	PutU32(out + 4, (uint32_t)h.userLong);
	PutU32(out + 8, (uint32_t)h.numItems);
	PutU32(out + 12, (uint32_t)h.numBlocks);
	PutU32(out + 16, (uint32_t)h.itemSize);
	PutU32(out + 20, (uint32_t)h.blockSize);
	PutU32(out + 24, (uint32_t)h.minBlocks);
	PutU32(out + 28, (uint32_t)h.capacity);
	// The flags field is 16 bits wide, and the cast drops any higher bits.
	PutU16(out + 32, (uint16_t)(h.flags & ~(LIST_FlagDispose4 | LIST_FlagCompare4)));
	PutU16(out + 34, (uint16_t)h.lockCount);
	PutU16(out + 36, (uint16_t)h.readOnlyCount);
	PutU16(out + 38, (uint16_t)h.reserved);
}

// Calls fn on items 0 to count-1 and stops at the first error. *done ends as the number of items
// fn succeeded on, so a failure on item 3 leaves 3 and the caller can undo exactly those.
ErrCode CallOnItems(LIST_Handle list, LIST_ItemFunc fn, void *refcon, int32_t count, int32_t *done)
{
	*done = 0;
	for (int32_t i = 0; i < count; ++i) {
		if (ErrCode err = fn(refcon, list, LISTp_Item(list, i)))
			return err;
		*done = i + 1;
	}
	return VT_ErrNone;
}

// Writes the list chunk: the header atom, then a data atom of numItems * itemSize bytes taken
// straight from item 0 on. An empty list gets no data atom, and the reader does not look for one.
ErrCode WriteChunk(LIST_Handle list, const uint8_t *header, SLU_File *file)
{
	const LIST_Header &h = LISTp_Hdr(list);
	SLU_Cursor chunk;
	if (ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, LIST_ID_LIST, &chunk))
		return err;
	if (ErrCode err = SLU_WriteAtom(file, LIST_ID_HEADER, LIST_FILE_HEADER_SIZE, header))
		return err;
	if (h.numItems > 0) {
		// The product is taken in 64 bits so it cannot overflow for a large list.
		if (ErrCode err = SLU_WriteAtom(file, LIST_ID_DATA, (int64_t)h.numItems * h.itemSize,
		                                LISTp_Item(list, 0)))
			return err;
	}
	return SLU_EndChunkWrite(file, &chunk);
}

/* The fields read from a header atom of either form. */
struct FileHeader {
	uint32_t magic;
	int32_t userLong, numItems, numBlocks, itemSize, blockSize, minBlocks, capacity;
	uint16_t flags;
};

// Reads the fields at the offsets EncodeHeader writes them. The lock count, read-only count and
// reserved field are not needed to rebuild a list and are skipped.
FileHeader DecodeHeader(const uint8_t *in)
{
	FileHeader f;
	f.magic = (uint32_t)GetI32(in);
	f.userLong = GetI32(in + 4);
	f.numItems = GetI32(in + 8);
	f.numBlocks = GetI32(in + 12);
	f.itemSize = GetI32(in + 16);
	f.blockSize = GetI32(in + 20);
	f.minBlocks = GetI32(in + 24);
	f.capacity = GetI32(in + 28);
	f.flags = GetU16(in + 32);
	return f;
}

/* Whether the numbers describe a list that a writer could have had in memory. */
bool DescribesList(const FileHeader &f)
{
	// Rejects a wrong magic, an item or block size under 1, a negative minimum or count, or fewer
	// blocks than the minimum.
	if (f.magic != LIST_MAGIC || f.itemSize < 1 || f.blockSize < 1 || f.minBlocks < 0 ||
	    f.numBlocks < f.minBlocks || f.numItems < 0)
		return false;
	// Capacity must equal blocks times block size exactly, stay within LIST_MAX_ITEMS and hold
	// numItems. For example, 3 blocks of 8 need a capacity of 24 and at most 24 items. The product
	// is taken in 64 bits so huge fields cannot wrap into a plausible number.
	const int64_t capacity = (int64_t)f.numBlocks * f.blockSize;
	return capacity == f.capacity && capacity <= LIST_MAX_ITEMS && f.numItems <= capacity;
}

/* Reads the header atom, the first chunk of the list chunk. */
ErrCode ReadHeader(SLU_File *file, const SLU_Cursor *chunk, FileHeader *header)
{
	SLU_Cursor atom;
	if (ErrCode err = SLU_Descend(file, 0, 0, chunk, &atom, nullptr))
		return err;
	int32_t expected;
	int32_t lengthPhrase;
	int32_t infoPhrase;
	// The id found decides the expected length and which phrases the error messages use.
	if (atom.id == LIST_ID_HEADER) {
		expected = LIST_FILE_HEADER_SIZE;
		lengthPhrase = LISTp_StrHeaderLength;
		infoPhrase = LISTp_StrHeaderInfo;
	} else if (atom.id == LIST_ID_OLD_HEADER) {
		expected = LIST_OLD_HEADER_SIZE;
		lengthPhrase = LISTp_StrOldHeaderLength;
		infoPhrase = LISTp_StrOldHeaderInfo;
	} else {
		return LISTp_Report(LISTp_SiteRead, LIST_ErrFileInfo, LISTp_StrUnrecognizedId);
	}
	if (atom.size != (uint32_t)expected)
		return LISTp_Report(LISTp_SiteRead, LIST_ErrFileInfo, lengthPhrase);
	uint8_t bytes[LIST_FILE_HEADER_SIZE];
	if (ErrCode err = SLU_Read(file, &atom, (uint32_t)expected, bytes))
		return err;
	// Leaving the atom puts the cursor back at the list chunk for the next descend.
	if (ErrCode err = SLU_Ascend(file, &atom))
		return err;
	*header = DecodeHeader(bytes);
	if (!DescribesList(*header))
		return LISTp_Report(LISTp_SiteRead, LIST_ErrFileInfo, infoPhrase);
	return VT_ErrNone;
}

/* Finds the item data of a list of count items of itemSize bytes and checks its length. */
ErrCode FindItems(SLU_File *file, const SLU_Cursor *chunk, const FileHeader &f, SLU_Cursor *atom)
{
	if (ErrCode err = SLU_Descend(file, LIST_ID_DATA, 0, chunk, atom, nullptr))
		return err;
	// Compared in 64 bits: 1000 items of 16 bytes need an atom of exactly 16000 bytes, and any
	// other size is refused.
	if ((int64_t)atom->size != (int64_t)f.numItems * f.itemSize)
		return LISTp_Report(LISTp_SiteRead, LIST_ErrFileInfo, LISTp_StrDataLength);
	return VT_ErrNone;
}

/* Reads the list chunk into a new list; the caller disposes of it on failure. The item data is
 * found and measured before anything is allocated, so the items a damaged header claims cannot
 * make the reader allocate more than the file holds. */
ErrCode ReadList(SLU_File *file, const SLU_Cursor *parent, LIST_Handle *list)
{
	SLU_Cursor chunk;
	if (ErrCode err = SLU_Descend(file, SLU_ID_LIST, LIST_ID_LIST, parent, &chunk, nullptr))
		return err;
	FileHeader f{};
	if (ErrCode err = ReadHeader(file, &chunk, &f))
		return err;
	SLU_Cursor data{};
	// A list with no items was written without a data atom, so none is looked for.
	if (f.numItems > 0) {
		if (ErrCode err = FindItems(file, &chunk, f, &data))
			return err;
	}
	// Only the low byte of the stored flags is passed to LIST_New.
	if (ErrCode err = LIST_New(f.flags & 0xFF, f.itemSize, f.blockSize, f.minBlocks, list))
		return err;
	// Reserving room for every item at once means setting numItems next leaves all counted items
	// inside the block.
	if (ErrCode err = LIST_ReserveSpace(f.numItems, *list))
		return err;
	LIST_Header &h = LISTp_Hdr(*list);
	h.numItems = f.numItems;
	h.userLong = f.userLong;
	if (f.numItems > 0) {
		{
			// The block is locked while SLU_Read writes into it, so its address cannot change
			// during the read.
			LISTp_LockScope lock(*list);
			if (ErrCode err = SLU_Read(file, &data, 0, LISTp_Item(*list, 0)))
				return err;
		}
		if (ErrCode err = SLU_Ascend(file, &data))
			return err;
	}
	return SLU_Ascend(file, &chunk);
}

} // namespace

ErrCode LIST_Write(LIST_Handle list, SLU_File *file)
{
	return LIST_WritePlus(list, nullptr, nullptr, nullptr, file);
}

// before runs on every item first. after runs on the items that before succeeded on, even when the
// write failed, so those items can be put back. The first error among before, the write and after
// is returned.
ErrCode LIST_WritePlus(LIST_Handle list, LIST_ItemFunc before, LIST_ItemFunc after, void *refcon,
                       SLU_File *file)
{
	if (ErrCode err = LISTp_Check(list, LISTp_SiteWrite))
		return err;
	if (file == nullptr)
		return LISTp_ReportCode(LISTp_SiteWrite, VT_ErrBadParam, LISTp_StrBadParameter);
	uint8_t header[LIST_FILE_HEADER_SIZE];
	// The header is encoded before the lock is taken, so the lock count written is the caller's
	// and not one raised by this call.
	EncodeHeader(LISTp_Hdr(list), header);
	LISTp_LockScope lock(list);
	const int32_t count = LISTp_Hdr(list).numItems;
	// With no before callback every item counts as converted, so after sees the whole list.
	int32_t converted = count;
	ErrCode err = before ? CallOnItems(list, before, refcon, count, &converted) : VT_ErrNone;
	if (!err)
		err = WriteChunk(list, header, file);
	if (after) {
		int32_t restored = 0;
		const ErrCode afterErr = CallOnItems(list, after, refcon, converted, &restored);
		if (!err)
			err = afterErr;
	}
	return err;
}

ErrCode LIST_Read(SLU_File *file, const SLU_Cursor *parent, LIST_Handle *list)
{
	return LIST_ReadPlus(file, parent, nullptr, nullptr, list);
}

ErrCode LIST_ReadPlus(SLU_File *file, const SLU_Cursor *parent, LIST_ItemFunc after, void *refcon,
                      LIST_Handle *list)
{
	// Cleared first so the caller holds null on every failure path.
	if (list)
		*list = nullptr;
	if (file == nullptr || list == nullptr)
		return LISTp_ReportCode(LISTp_SiteRead, VT_ErrBadParam, LISTp_StrBadParameter);
	LIST_Handle made = nullptr;
	ErrCode err = ReadList(file, parent, &made);
	// after runs only on a fully read list, with the block locked because the callback receives
	// item addresses.
	if (!err && after) {
		LISTp_LockScope lock(made);
		int32_t done = 0;
		err = CallOnItems(made, after, refcon, LISTp_Hdr(made).numItems, &done);
	}
	// A failure in reading or in after disposes the partly built list; the handle is given out
	// only on success.
	if (err) {
		LIST_Dispose(made, nullptr);
		return err;
	}
	*list = made;
	return VT_ErrNone;
}

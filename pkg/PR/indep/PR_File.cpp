/*
 * PR_File.cpp -- an instance in a project file: LIST 'PRin' { 'prin' (104 bytes), 'prda' } (the
 * layout is in PR.h). The record is converted to and from big-endian here, in one place.
 */
#include "PR/indep/PRp.h"

#include <cstring>
#include <vector>

#include "EMUL.h"
#include "U.h"

namespace {

/* Offsets in 'prin'. */
enum {
	kLayout = 0,
	kMatchName = 4,
	kDisplayName = 36,
	kVersion = 68,
	kFlags = 72,
	kDataSize = 76,
	// Eighty bytes is the end of the data-size field, so a shorter 'prin' lacks a field the reader
	// needs.
	kMinimumSize = 80
};

// Stores value most significant byte first; 0x01020304 becomes the bytes 01 02 03 04.
void PutU32(uint8_t *out, uint32_t value)
{
	out[0] = (uint8_t)(value >> 24);
	out[1] = (uint8_t)(value >> 16);
	out[2] = (uint8_t)(value >> 8);
	out[3] = (uint8_t)value;
}

// This is the inverse of PutU32: the bytes 01 02 03 04 read back as 0x01020304.
uint32_t GetU32(const uint8_t *in)
{
	return (uint32_t)in[0] << 24 | (uint32_t)in[1] << 16 | (uint32_t)in[2] << 8 | in[3];
}

/* A name field read from the file: terminated within its bytes. */
bool GetName(const uint8_t *in, char *name)
{
	// A field with no zero byte within PR_NAME_SIZE is refused, so a name copied out is always
	// terminated.
	if (!std::memchr(in, 0, PR_NAME_SIZE))
		return false;
	std::memcpy(name, in, PR_NAME_SIZE);
	return true;
}

ErrCode BadRecord(int32_t whatIndex)
{
	return PRp_ReportNamed(PRp_SiteRead, PR_ErrFileInfo, PRp_StrFileInfo, PRp_Str(whatIndex));
}

/* The renderer's flattened data of an instance (null: none). */
ErrCode Flatten(const PRp_Renderer &renderer, Handle data, Handle *flat)
{
	*flat = nullptr;
	// With no data, or a renderer without a flatten entry point, *flat stays null and the write
	// has no 'prda' chunk.
	if (!data || !renderer.procs.flattenInstance)
		return VT_ErrNone;
	return renderer.procs.flattenInstance(renderer.refcon, data, flat);
}

ErrCode WriteChunks(SLU_File *file, const PR_Instance &rec, const PRp_Renderer &renderer, Handle flat)
{
	const uint32_t dataSize = flat ? (uint32_t)GetHandleSize(flat) : 0;
	// The record starts zeroed, so any bytes past the fields set below are written as zeros.
	uint8_t record[PR_INSTANCE_RECORD_SIZE] = {};
	PutU32(record + kLayout, PR_INSTANCE_LAYOUT);
	std::memcpy(record + kMatchName, renderer.info.matchName, PR_NAME_SIZE);
	std::memcpy(record + kDisplayName, renderer.info.displayName, PR_NAME_SIZE);
	PutU32(record + kVersion, renderer.info.version);
	PutU32(record + kFlags, rec.flags);
	PutU32(record + kDataSize, dataSize);
	SLU_Cursor list;
	if (ErrCode err = SLU_BeginChunkWrite(file, SLU_ID_LIST, 0, PR_ID_INSTANCE_LIST, &list))
		return err;
	if (ErrCode err = SLU_WriteAtom(file, PR_ID_INSTANCE, sizeof record, record))
		return err;
	// The data chunk is written only for a nonzero size, matching ReadData, which looks for none
	// when the size is 0.
	if (dataSize)
		if (ErrCode err = SLU_WriteHandle(file, PR_ID_INSTANCE_DATA, flat))
			return err;
	return SLU_EndChunkWrite(file, &list);
}

/* The 'prda' bytes (size bytes; none when size is 0). */
ErrCode ReadData(SLU_File *file, const SLU_Cursor *list, uint32_t size, std::vector<uint8_t> *bytes)
{
	if (!size)
		return VT_ErrNone;
	SLU_Cursor data;
	int32_t found = 0;
	if (ErrCode err = SLU_Descend(file, PR_ID_INSTANCE_DATA, 0, list, &data, &found))
		return err;
	// A missing chunk, or one whose size differs from the size in 'prin', counts as a damaged
	// record.
	if (!found || data.size != size)
		return BadRecord(PRp_StrInstanceData);
	bytes->resize(size);
	if (ErrCode err = SLU_Read(file, &data, size, bytes->data()))
		return err;
	return SLU_Ascend(file, &data);
}

/* An instance of the renderer from its flattened bytes. */
ErrCode Unflatten(PRp_Renderer &renderer, const std::vector<uint8_t> &bytes, uint32_t flags,
                  PR_InstanceH *instance)
{
	Handle data = nullptr;
	// A renderer without an unflatten entry point gets null data, whatever bytes were stored.
	// Empty bytes are passed as a null pointer with size 0.
	if (renderer.procs.unflattenInstance)
		if (ErrCode err = renderer.procs.unflattenInstance(renderer.refcon,
		                                                   bytes.empty() ? nullptr : bytes.data(),
		                                                   (uint32_t)bytes.size(), &data))
			return err;
	return PRp_MakeInstance(renderer, data, flags, instance);
}

} // namespace

ErrCode PR_WriteInstance(SLU_File *file, PR_InstanceH instance)
{
	if (!file)
		return PRp_BadParam(PRp_SiteWrite, "PR_WriteInstance");
	if (ErrCode err = PRp_CheckInstance(instance, PRp_SiteWrite))
		return err;
	const PRp_Renderer *renderer = PRp_InstanceRenderer(instance, PRp_SiteWrite);
	if (!renderer)
		return PR_ErrUnknownRenderer;
	const PR_Instance rec = **instance;
	Handle flat = nullptr;
	if (ErrCode err = Flatten(*renderer, rec.data, &flat))
		return err;
	// The flattened handle is locked while it is written. It is freed after WriteChunks whether or
	// not the write failed.
	if (flat)
		HLock(flat);
	const ErrCode err = WriteChunks(file, rec, *renderer, flat);
	U_FreeHandle(flat);
	return err;
}

ErrCode PR_ReadInstance(SLU_File *file, const SLU_Cursor *parent, PR_InstanceH *instance,
                        PR_RendererInfo *missing)
{
	// The missing output is cleared first, so it holds renderer info only when an unknown
	// renderer's instance is actually returned.
	if (missing)
		*missing = {};
	if (!instance)
		return PRp_BadParam(PRp_SiteRead, "PR_ReadInstance");
	*instance = nullptr;
	if (!file)
		return PRp_BadParam(PRp_SiteRead, "PR_ReadInstance");
	SLU_Cursor list;
	if (ErrCode err = SLU_Descend(file, SLU_ID_LIST, PR_ID_INSTANCE_LIST, parent, &list, nullptr))
		return err;
	uint8_t record[PR_INSTANCE_RECORD_SIZE] = {};
	uint32_t sizeRead = 0;
	if (ErrCode err = SLU_ReadAtom(file, PR_ID_INSTANCE, &list, sizeof record, record, &sizeRead))
		return err;
	PR_RendererInfo stored = {};
	// The record must be long enough, carry the expected layout tag, have a terminated, non-empty
	// match name and a terminated display name.
	if (sizeRead < kMinimumSize || GetU32(record + kLayout) != PR_INSTANCE_LAYOUT ||
	    !GetName(record + kMatchName, stored.matchName) || !stored.matchName[0] ||
	    !GetName(record + kDisplayName, stored.displayName))
		return BadRecord(PRp_StrInstanceHeader);
	stored.version = GetU32(record + kVersion);
	const uint32_t flags = GetU32(record + kFlags);
	std::vector<uint8_t> bytes;
	// The data chunk is read before the renderer is looked up, so a record with an unknown
	// renderer still has its data chunk checked.
	if (ErrCode err = ReadData(file, &list, GetU32(record + kDataSize), &bytes))
		return err;
	PRp_Renderer *renderer = PRp_FindRenderer(stored.matchName);
	PR_InstanceH made = nullptr;
	ErrCode err;
	// For an unknown renderer, the stored data bytes are dropped. An instance of the default
	// renderer is made instead, and the stored renderer info is reported through missing.
	if (renderer) {
		err = Unflatten(*renderer, bytes, flags, &made);
	} else {
		err = PR_NewInstance(nullptr, &made);
		if (!err && missing)
			*missing = stored;
	}
	// The list is ascended only when making the instance succeeded.
	if (!err)
		err = SLU_Ascend(file, &list);
	// On any failure the instance made so far is disposed and missing is cleared, and *instance
	// stays null.
	if (err) {
		PR_DisposeInstance(made);
		if (missing)
			*missing = {};
		return err;
	}
	*instance = made;
	return VT_ErrNone;
}

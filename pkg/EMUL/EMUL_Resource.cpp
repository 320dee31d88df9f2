/*
 * EMUL_Resource.cpp -- resource files: a chain of open files, each read whole into memory at open
 * and written whole when something changed. The format is described in EMUL.h.
 */
#include "EMUL/EMULp_Memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Checked at parse and written by Serialize as the first header word; a file whose first four
// bytes differ is rejected as damaged.
constexpr uint32_t kMagic = 0x56525346;  /* "VRSF" */
// Only this version is accepted when reading; any other value makes the file damaged.
constexpr uint32_t kFormatVersion = 1;
// Magic, version and entry count, four bytes each.
constexpr size_t kHeaderSize = 12;
/* type, id, name length and data length: the least an entry takes. */
constexpr size_t kMinEntrySize = 4 + 2 + 1 + 4;
// The name length is stored in one byte, so AddResource refuses longer names and the byte cast in
// Serialize keeps the full length.
constexpr size_t kMaxNameLength = 255;

struct ResFile;

// One resource in a file. data is what gets written to disk; handle, once loaded, is the copy
// callers see, and its contents replace data only through CaptureChange while changed is set.
struct ResEntry {
	// Back pointer used by RemoveResource, ChangedResource and the read-only checks to reach the
	// owning file.
	ResFile *file;
	ResType type;
	int16_t id;
	std::string name;
	std::vector<uint8_t> data;  /* the contents as last read or written */
	Handle handle = nullptr;    /* loaded contents, owned by the file while attached */
	bool changed = false;       /* the handle's contents are to be written back */
};

// One open resource file with all its entries held in memory; nothing is read from disk after
// OpenFile.
struct ResFile {
	// Allocated by NextRefNum, always in 1..INT16_MAX, so 0 can mean no file.
	int16_t refNum;
	std::string path;
	// Device and inode identify the file, so opening the same file again, even by another path,
	// returns the existing refNum.
	dev_t device;
	ino_t inode;
	// Read-only files are never written, and AddResource, RemoveResource and ChangedResource leave
	// them unmarked.
	bool readOnly;
	// Set by AddResource, RemoveResource and ChangedResource; cleared only after a successful
	// WriteFile.
	bool dirty = false;
	std::vector<std::unique_ptr<ResEntry>> entries;
};

struct ResourceState {
	/* Bottom (searched last) to top: the application's file, if any, stays at index 0. */
	std::vector<std::unique_ptr<ResFile>> chain;
	// Maps each attached handle to its entry: LoadEntry and AddResource add keys and ForgetHandle
	// removes them, so a handle is a key exactly while some entry's handle field points to it.
	std::unordered_map<Handle, ResEntry *> byHandle;
	// The refNum that searches start from; 0 when no file is open.
	int16_t current = 0;
	// refNum of the file kept at the bottom of the chain, or 0 when there is none.
	int16_t application = 0;
	// NextRefNum continues from here, so a closed file's number is not handed out again right
	// away.
	int16_t lastRefNum = 0;
	// Each public call stores its outcome here for ResError to return.
	OSErr lastError = noErr;
};

ResourceState &State()
{
	// Allocated once and never deleted, so the state stays reachable for as long as the process
	// runs.
	static ResourceState *state = new ResourceState;
	return *state;
}

void SetErr(OSErr err)
{
	State().lastError = err;
}

// Maps POSIX errno values to the OSErr codes this file reports; any value not listed becomes
// ioErr.
OSErr ErrFromErrno(int err)
{
	switch (err) {
	case ENOENT:
		return fnfErr;
	case EACCES:
	case EPERM:
		return permErr;
	case EROFS:
		return wPrErr;
	case ENOSPC:
		return dskFulErr;
	case EMFILE:
	case ENFILE:
		return tmfoErr;
	case ENOMEM:
		return memFullErr;
	default:
		return ioErr;
	}
}

ResFile *FindFile(int16_t refNum)
{
	for (auto &file : State().chain)
		if (file->refNum == refNum)
			return file.get();
	return nullptr;
}

// Returns chain.size() when refNum is not open, which callers test as the not-found value.
size_t ChainIndex(int16_t refNum)
{
	const auto &chain = State().chain;
	for (size_t i = 0; i < chain.size(); ++i)
		if (chain[i]->refNum == refNum)
			return i;
	return chain.size();
}

ResEntry *EntryOf(Handle h)
{
	auto &map = State().byHandle;
	// A null handle is never looked up and yields no entry.
	auto it = h ? map.find(h) : map.end();
	return it == map.end() ? nullptr : it->second;
}

/* ---- reading ---------------------------------------------------------------------------------- */

/* Reads big-endian fields from a byte range; every read is checked against its end. */
class Reader {
public:
	Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
	bool U32(uint32_t *v)
	{
		// pos_ never exceeds size_, so comparing the remaining count instead of adding to pos_
		// keeps the test free of overflow.
		if (size_ - pos_ < 4)
			return false;
		const uint8_t *p = data_ + pos_;
		*v = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
		pos_ += 4;
		return true;
	}
	bool I16(int16_t *v)
	{
		if (size_ - pos_ < 2)
			return false;
		*v = (int16_t)(uint16_t)(data_[pos_] << 8 | data_[pos_ + 1]);
		pos_ += 2;
		return true;
	}
	bool U8(uint8_t *v)
	{
		if (size_ - pos_ < 1)
			return false;
		*v = data_[pos_++];
		return true;
	}
	// Hands back a pointer into the caller's buffer, not a copy, so it is valid only while that
	// buffer lives.
	bool Bytes(size_t n, const uint8_t **p)
	{
		if (size_ - pos_ < n)
			return false;
		*p = data_ + pos_;
		pos_ += n;
		return true;
	}
	size_t Remaining() const { return size_ - pos_; }

private:
	const uint8_t *data_;
	size_t size_;
	size_t pos_ = 0;
};

// Reads exactly st_size bytes, retrying reads interrupted by signals; a file that ends early, with
// read returning 0, is reported as mapReadErr.
bool ReadWholeFile(int fd, std::vector<uint8_t> *bytes, OSErr *err)
{
	struct stat st;
	if (fstat(fd, &st) != 0) {
		*err = ErrFromErrno(errno);
		return false;
	}
	try {
		// A huge size can throw bad_alloc here; it becomes memFullErr instead of escaping.
		bytes->resize((size_t)st.st_size);
	} catch (const std::bad_alloc &) {
		*err = memFullErr;
		return false;
	}
	size_t done = 0;
	while (done < bytes->size()) {
		const ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			*err = n < 0 ? ErrFromErrno(errno) : mapReadErr;
			return false;
		}
		done += (size_t)n;
	}
	return true;
}

// Linear scan that keeps (type, id) unique within one file, both at parse and in AddResource.
bool HasEntry(const ResFile &file, ResType type, int16_t id)
{
	for (const auto &entry : file.entries)
		if (entry->type == type && entry->id == id)
			return true;
	return false;
}

/* Parses the whole file; any length that runs past the end, a wrong header, trailing bytes or a
 * repeated (type, id) makes it damaged. */
OSErr ParseFile(const std::vector<uint8_t> &bytes, ResFile *file)
{
	// The count must fit in the bytes left at 11 bytes per entry, so a corrupt count cannot force
	// a huge reserve: with 22 bytes after the header, at most 2 entries are accepted.
	Reader in(bytes.data(), bytes.size());
	uint32_t magic = 0, version = 0, count = 0;
	if (!in.U32(&magic) || !in.U32(&version) || !in.U32(&count) || magic != kMagic ||
	    version != kFormatVersion || count > in.Remaining() / kMinEntrySize)
		return mapReadErr;
	try {
		file->entries.reserve(count);
		for (uint32_t i = 0; i < count; ++i) {
			auto entry = std::make_unique<ResEntry>();
			uint8_t nameLength = 0;
			uint32_t dataLength = 0;
			const uint8_t *name = nullptr;
			const uint8_t *data = nullptr;
			// Each entry is type (4), id (2), name length (1), name, data length (4) and data, all
			// big-endian.
			if (!in.U32(&entry->type) || !in.I16(&entry->id) || !in.U8(&nameLength) ||
			    !in.Bytes(nameLength, &name) || !in.U32(&dataLength) || !in.Bytes(dataLength, &data))
				return mapReadErr;
			if (HasEntry(*file, entry->type, entry->id))
				return mapReadErr;
			entry->file = file;
			// Name bytes are copied as they are; nothing checks them for NUL bytes or encoding.
			entry->name.assign(reinterpret_cast<const char *>(name), nameLength);
			entry->data.assign(data, data + dataLength);
			file->entries.push_back(std::move(entry));
		}
	} catch (const std::bad_alloc &) {
		return memFullErr;
	}
	return in.Remaining() == 0 ? noErr : mapReadErr;
}

/* ---- writing ---------------------------------------------------------------------------------- */

void PutU32(std::vector<uint8_t> &out, uint32_t v)
{
	const uint8_t b[4] = {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v};
	out.insert(out.end(), b, b + 4);
}

void PutI16(std::vector<uint8_t> &out, int16_t v)
{
	out.push_back((uint8_t)((uint16_t)v >> 8));
	out.push_back((uint8_t)v);
}

// Lays out exactly what ParseFile expects, header first and then each entry in list order, so a
// file read back yields the same entries in the same order.
OSErr Serialize(const ResFile &file, std::vector<uint8_t> *out)
{
	try {
		PutU32(*out, kMagic);
		PutU32(*out, kFormatVersion);
		PutU32(*out, (uint32_t)file.entries.size());
		for (const auto &entry : file.entries) {
			// A data length must fit the four-byte length field; a larger entry fails the whole
			// write with paramErr.
			if (entry->data.size() > UINT32_MAX)
				return paramErr;
			PutU32(*out, entry->type);
			PutI16(*out, entry->id);
			out->push_back((uint8_t)entry->name.size());
			out->insert(out->end(), entry->name.begin(), entry->name.end());
			PutU32(*out, (uint32_t)entry->data.size());
			out->insert(out->end(), entry->data.begin(), entry->data.end());
		}
	} catch (const std::bad_alloc &) {
		return memFullErr;
	}
	return noErr;
}

// Loops because write may accept fewer bytes than asked; EINTR is retried.
OSErr WriteAll(int fd, const std::vector<uint8_t> &bytes)
{
	size_t done = 0;
	while (done < bytes.size()) {
		const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			return ErrFromErrno(errno);
		done += (size_t)n;
	}
	return noErr;
}

/* Writes the bytes to a temporary file beside path and renames it over path, so that a failed
 * write never leaves a half-written resource file. */
OSErr ReplaceFile(const std::string &path, const std::vector<uint8_t> &bytes, mode_t mode)
{
	// The temporary file sits in the same directory as path, so the rename below stays on one file
	// system and swaps the file in one step.
	std::string temp = path + ".XXXXXX";
	const int fd = mkstemp(temp.data());
	if (fd < 0)
		return ErrFromErrno(errno);
	OSErr err = WriteAll(fd, bytes);
	// mkstemp creates the file readable only by its owner, so the old file's mode is applied
	// before the file takes its place.
	if (err == noErr && fchmod(fd, mode) != 0)
		err = ErrFromErrno(errno);
	// The contents reach storage before the rename makes them visible under path.
	if (err == noErr && fsync(fd) != 0)
		err = ErrFromErrno(errno);
	if (close(fd) != 0 && err == noErr)
		err = ErrFromErrno(errno);
	if (err == noErr && rename(temp.c_str(), path.c_str()) != 0)
		err = ErrFromErrno(errno);
	// On any failure the original file is left as it was and the temporary one is removed.
	if (err != noErr)
		unlink(temp.c_str());
	return err;
}

/* Takes the contents of a changed resource's handle as what is to be written. */
OSErr CaptureChange(ResEntry *entry)
{
	// Unchanged entries, entries with no handle and purged handles (master pointer null) keep
	// their current data.
	if (!entry->changed || !entry->handle || !*entry->handle)
		return noErr;
	const Size size = GetHandleSize(entry->handle);
	try {
		const uint8_t *contents = reinterpret_cast<const uint8_t *>(*entry->handle);
		entry->data.assign(contents, contents + size);
	} catch (const std::bad_alloc &) {
		return memFullErr;
	}
	// Cleared only after the copy succeeds, so a failed capture is tried again on the next write.
	entry->changed = false;
	return noErr;
}

// Writes nothing for a clean or read-only file; otherwise it pulls every changed handle into its
// entry's data, serialises the whole file and replaces it on disk.
OSErr WriteFile(ResFile *file)
{
	if (!file->dirty || file->readOnly)
		return noErr;
	for (auto &entry : file->entries)
		if (OSErr err = CaptureChange(entry.get()))
			return err;
	std::vector<uint8_t> bytes;
	OSErr err = Serialize(*file, &bytes);
	struct stat st;
	// Keeps the existing file's permission bits; 0644 is used when the file cannot be stat'ed.
	const mode_t mode = stat(file->path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
	if (err == noErr)
		err = ReplaceFile(file->path, bytes, mode);
	// dirty stays set on failure, so a later UpdateResFile or CloseResFile tries again.
	if (err == noErr)
		file->dirty = false;
	return err;
}

/* ---- handles ---------------------------------------------------------------------------------- */

/* Hands the entry's handle back to its caller as an ordinary handle. */
void ForgetHandle(ResEntry *entry)
{
	if (!entry->handle)
		return;
	// Clearing the resource flag lets AddResource accept the handle again.
	EMULp_SetResourceFlag(entry->handle, false);
	State().byHandle.erase(entry->handle);
	entry->handle = nullptr;
}

// The handle is detached before it is freed, so the map never holds a disposed handle.
void DisposeEntryHandle(ResEntry *entry)
{
	Handle h = entry->handle;
	ForgetHandle(entry);
	if (h)
		DisposeHandle(h);
}

/* The entry's handle, loaded (or reloaded after a purge) from its data. */
Handle LoadEntry(ResEntry *entry)
{
	const Size size = (Size)entry->data.size();
	// Already loaded and not purged: the same handle is returned, so repeated gets share one copy.
	if (entry->handle && *entry->handle) {
		SetErr(noErr);
		return entry->handle;
	}
	// A purged handle is refilled in place, keeping the handle value callers may still hold.
	if (entry->handle) {
		ReallocateHandle(entry->handle, size);
		if (MemError() != noErr) {
			SetErr(memFullErr);
			return nullptr;
		}
		BlockMove(entry->data.data(), *entry->handle, size);
		SetErr(noErr);
		return entry->handle;
	}
	Handle h = NewHandle(size);
	if (!h) {
		SetErr(memFullErr);
		return nullptr;
	}
	try {
		// Registered before the copy so a failed insert leaves nothing behind once the new handle
		// is freed.
		State().byHandle.emplace(h, entry);
	} catch (const std::bad_alloc &) {
		DisposeHandle(h);
		SetErr(memFullErr);
		return nullptr;
	}
	BlockMove(entry->data.data(), *h, size);
	EMULp_SetResourceFlag(h, true);
	entry->handle = h;
	SetErr(noErr);
	return h;
}

// Searches files from index top down to bottom, both inclusive, and loads the first match. The
// loop counts down without unsigned underflow: with top 2 and bottom 0 it visits 2, 1 and 0, then
// stops.
template <typename Match>
Handle SearchChain(size_t top, size_t bottom, Match match)
{
	const auto &chain = State().chain;
	for (size_t i = top + 1; i-- > bottom;)
		for (auto &entry : chain[i]->entries)
			if (match(*entry))
				return LoadEntry(entry.get());
	SetErr(resNotFound);
	return nullptr;
}

template <typename Match>
Handle SearchFromCurrent(Match match)
{
	// The current file is the top of the search; files above it in the chain are never looked at.
	const size_t top = ChainIndex(State().current);
	if (top == State().chain.size()) {
		SetErr(resNotFound);
		return nullptr;
	}
	return SearchChain(top, 0, match);
}

// Wraps from INT16_MAX back to 1, skipping 0 and negatives, and skips any number still in use.
int16_t NextRefNum()
{
	ResourceState &s = State();
	do
		s.lastRefNum = s.lastRefNum == INT16_MAX ? 1 : (int16_t)(s.lastRefNum + 1);
	while (FindFile(s.lastRefNum));
	return s.lastRefNum;
}

int16_t OpenFile(const char *path, bool readOnly, bool application)
{
	ResourceState &s = State();
	if (!path || !*path) {
		SetErr(bdNamErr);
		return -1;
	}
	// Checks write access up front for a writable open; a missing file passes here, so the open
	// below reports fnfErr.
	if (!readOnly && access(path, W_OK) != 0 && errno != ENOENT) {
		SetErr(ErrFromErrno(errno));
		return -1;
	}
	const int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		SetErr(ErrFromErrno(errno));
		return -1;
	}
	struct stat st;
	// Only regular files are accepted; a directory or a device gives ioErr.
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		close(fd);
		SetErr(ioErr);
		return -1;
	}
	// A file already open, found by device and inode, is not read again: it becomes current and
	// its refNum is returned, keeping its existing read-only setting.
	for (auto &open : s.chain) {
		if (open->device == st.st_dev && open->inode == st.st_ino) {
			close(fd);
			s.current = open->refNum;
			SetErr(noErr);
			return open->refNum;
		}
	}
	std::vector<uint8_t> bytes;
	OSErr err = noErr;
	const bool read = ReadWholeFile(fd, &bytes, &err);
	close(fd);
	if (!read) {
		SetErr(err);
		return -1;
	}
	auto file = std::make_unique<ResFile>();
	file->path = path;
	file->device = st.st_dev;
	file->inode = st.st_ino;
	file->readOnly = readOnly;
	if ((err = ParseFile(bytes, file.get())) != noErr) {
		SetErr(err);
		return -1;
	}
	file->refNum = NextRefNum();
	const int16_t refNum = file->refNum;
	// Only the first application file goes to the bottom; asking for a second while one is open
	// places it at the top like an ordinary file.
	const bool isApplication = application && s.application == 0;
	s.chain.insert(isApplication ? s.chain.begin() : s.chain.end(), std::move(file));
	if (isApplication)
		s.application = refNum;
	/* The application's file sits under the others: it becomes current only when alone. */
	if (!isApplication || s.current == 0)
		s.current = refNum;
	SetErr(noErr);
	return refNum;
}

} // namespace

int16_t EMUL_OpenApplicationResFile(const char *path)
{
	return OpenFile(path, true, true);
}

int16_t EMUL_OpenResFile(const char *path, int32_t readOnly)
{
	return OpenFile(path, readOnly != 0, false);
}

OSErr EMUL_CreateResFile(const char *path)
{
	OSErr err = noErr;
	if (!path || !*path) {
		err = bdNamErr;
	} else {
		// O_EXCL makes creation fail with dupFNErr when the path exists, so an existing file is
		// never overwritten.
		const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
		if (fd < 0) {
			err = errno == EEXIST ? dupFNErr : errno == ENOENT ? dirNFErr : ErrFromErrno(errno);
		} else {
			// An empty file is written as a header whose count is zero.
			ResFile empty;
			std::vector<uint8_t> bytes;
			err = Serialize(empty, &bytes);
			if (err == noErr)
				err = WriteAll(fd, bytes);
			if (close(fd) != 0 && err == noErr)
				err = ErrFromErrno(errno);
			// A partly written new file is removed, so no damaged resource file is left behind.
			if (err != noErr)
				unlink(path);
		}
	}
	SetErr(err);
	return err;
}

void CloseResFile(int16_t refNum)
{
	ResourceState &s = State();
	const size_t index = ChainIndex(refNum);
	if (index == s.chain.size()) {
		SetErr(resFNotFound);
		return;
	}
	ResFile *file = s.chain[index].get();
	// The write error is reported, but the file is closed and its handles disposed either way.
	const OSErr err = WriteFile(file);
	for (auto &entry : file->entries)
		DisposeEntryHandle(entry.get());
	s.chain.erase(s.chain.begin() + (std::ptrdiff_t)index);
	if (s.application == refNum)
		s.application = 0;
	if (s.current == refNum)
		s.current = s.chain.empty() ? 0 : s.chain.back()->refNum;
	SetErr(err);
}

void UseResFile(int16_t refNum)
{
	if (!FindFile(refNum)) {
		SetErr(resFNotFound);
		return;
	}
	State().current = refNum;
	SetErr(noErr);
}

int16_t CurResFile(void)
{
	SetErr(noErr);
	return State().current;
}

void UpdateResFile(int16_t refNum)
{
	ResFile *file = FindFile(refNum);
	SetErr(file ? WriteFile(file) : resFNotFound);
}

Handle GetResource(ResType type, int16_t id)
{
	// Searches from the current file down to the bottom, so a resource in a later-opened file
	// hides one with the same type and id in the application's file.
	return SearchFromCurrent([&](const ResEntry &e) { return e.type == type && e.id == id; });
}

Handle GetNamedResource(ResType type, const char *name)
{
	if (!name) {
		SetErr(paramErr);
		return nullptr;
	}
	// Names are compared exactly, byte for byte.
	return SearchFromCurrent([&](const ResEntry &e) { return e.type == type && e.name == name; });
}

Handle Get1Resource(ResType type, int16_t id)
{
	const size_t index = ChainIndex(State().current);
	if (index == State().chain.size()) {
		SetErr(resNotFound);
		return nullptr;
	}
	// Top and bottom are the same index, so only the current file is searched.
	return SearchChain(index, index, [&](const ResEntry &e) { return e.type == type && e.id == id; });
}

// name must hold up to 256 bytes: a name of at most 255 bytes plus the terminator. A handle that
// is not a resource yields id 0, type 0 and an empty name.
void GetResInfo(Handle h, int16_t *id, ResType *type, char *name)
{
	const ResEntry *entry = EntryOf(h);
	if (id)
		*id = entry ? entry->id : 0;
	if (type)
		*type = entry ? entry->type : 0;
	if (name) {
		const size_t n = entry ? entry->name.size() : 0;
		if (n)
			std::memcpy(name, entry->name.data(), n);
		name[n] = '\0';
	}
	SetErr(entry ? noErr : resNotFound);
}

void AddResource(Handle h, ResType type, int16_t id, const char *name)
{
	ResFile *file = FindFile(State().current);
	const size_t nameLength = name ? std::strlen(name) : 0;
	// The handle must be valid and not already a resource, the current file must be writable, the
	// name must fit in 255 bytes and the type and id must be new in that file.
	if (!EMUL_IsValidHandle(h) || EMULp_IsResourceHandle(h) || !file || file->readOnly ||
	    nameLength > kMaxNameLength || HasEntry(*file, type, id)) {
		SetErr(addResFailed);
		return;
	}
	try {
		auto entry = std::make_unique<ResEntry>();
		entry->file = file;
		entry->type = type;
		entry->id = id;
		entry->name.assign(name ? name : "", nameLength);
		// The map key goes in before the push so a throw from either can be undone by erasing h;
		// the handle stays with the caller on failure.
		State().byHandle.emplace(h, entry.get());
		entry->handle = h;
		// The new entry has no data yet; changed makes WriteFile take the handle's contents.
		entry->changed = true;
		file->entries.push_back(std::move(entry));
	} catch (const std::bad_alloc &) {
		State().byHandle.erase(h);
		SetErr(memFullErr);
		return;
	}
	EMULp_SetResourceFlag(h, true);
	file->dirty = true;
	SetErr(noErr);
}

void RemoveResource(Handle h)
{
	ResEntry *entry = EntryOf(h);
	if (!entry || entry->file->readOnly) {
		SetErr(rmvResFailed);
		return;
	}
	ResFile *file = entry->file;
	// The handle is not disposed: it goes back to the caller as an ordinary handle, while the
	// entry and its data are destroyed.
	ForgetHandle(entry);
	for (auto it = file->entries.begin(); it != file->entries.end(); ++it) {
		if (it->get() == entry) {
			file->entries.erase(it);
			break;
		}
	}
	file->dirty = true;
	SetErr(noErr);
}

void ChangedResource(Handle h)
{
	ResEntry *entry = EntryOf(h);
	if (!entry) {
		SetErr(resNotFound);
		return;
	}
	// For a read-only file the call succeeds but nothing is marked, so the change is never
	// written.
	if (!entry->file->readOnly) {
		entry->changed = true;
		entry->file->dirty = true;
	}
	SetErr(noErr);
}

void DetachResource(Handle h)
{
	ResEntry *entry = EntryOf(h);
	if (!entry) {
		SetErr(resNotFound);
		return;
	}
	// Pending changes are copied into the entry first, so they are still written after the caller
	// takes the handle away.
	OSErr err = CaptureChange(entry);
	if (err == noErr)
		ForgetHandle(entry);
	SetErr(err);
}

void ReleaseResource(Handle h)
{
	ResEntry *entry = EntryOf(h);
	if (!entry) {
		SetErr(resNotFound);
		return;
	}
	// Captured like DetachResource, then freed; a later GetResource loads a fresh handle from
	// data.
	OSErr err = CaptureChange(entry);
	if (err == noErr)
		DisposeEntryHandle(entry);
	SetErr(err);
}

OSErr ResError(void)
{
	return State().lastError;
}

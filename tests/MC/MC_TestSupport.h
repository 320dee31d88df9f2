/*
 * MC_TestSupport.h -- a cache started for one test, and payloads: memory blocks that stand for
 * cached frames, looked after by purge and reload callbacks that log what they were asked and do
 * as the test says (delete, spill to a file, keep).
 */
#ifndef MC_TEST_SUPPORT_H
#define MC_TEST_SUPPORT_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "FILE.h"
#include "MC.h"
#include "VT_TestSupport.h"

namespace mc_test {

inline MC_Key Key(uint32_t n)
{
	return MC_Key{{n, 0, 0, 0}};
}

enum class Answer { Delete, Spill, Keep };

struct PurgeCall {
	uint32_t key;
	int32_t mode;
	bool operator==(const PurgeCall &other) const = default;
};

/* One cached item's data: a handle of the platform layer (so the memory figures see it). */
struct Payload {
	class Payloads *owner = nullptr;
	uint32_t key = 0;
	Handle data = nullptr;
	Answer answer = Answer::Delete;
	std::string spillPath;
};

class Payloads {
public:
	std::vector<PurgeCall> calls;
	std::vector<uint32_t> reloads;
	std::string spillFolder;
	ErrCode reloadResult = 0;

	/* A payload of bytes bytes filled with its key's low byte. */
	Payload &Make(uint32_t key, size_t bytes, Answer answer = Answer::Delete)
	{
		Payload &p = items_.emplace_back();
		p.owner = this;
		p.key = key;
		p.answer = answer;
		p.data = NewHandle((Size)bytes);
		std::memset(*p.data, (int)(key & 0xFF), bytes);
		return p;
	}
	/* Keys of the purges asked in mode. */
	std::vector<uint32_t> Purged(int32_t mode = MC_PurgeMayKeep) const
	{
		std::vector<uint32_t> keys;
		for (const PurgeCall &call : calls) {
			if (call.mode == mode)
				keys.push_back(call.key);
		}
		return keys;
	}
	/* Frees what the cache did not (payloads of stuffs a test never added). */
	void FreeLeftovers()
	{
		for (Payload &p : items_) {
			if (p.data)
				DisposeHandle(p.data);
			p.data = nullptr;
		}
	}

	static ErrCode Purge(void *refcon, MC_BagH, int32_t, const MC_Stuff *stuff, int32_t mode,
	                     FILE_Spec *diskFile, int32_t *answer)
	{
		Payload &p = *static_cast<Payload *>(refcon);
		p.owner->calls.push_back({stuff->key.words[0], mode});
		if (mode == MC_PurgeDispose || p.answer == Answer::Delete) {
			if (p.data)
				DisposeHandle(p.data);
			p.data = nullptr;
			*answer = MC_PurgeDelete;
			return 0;
		}
		if (p.answer == Answer::Keep) {
			*answer = 0;
			return 0;
		}
		return Spill(p, diskFile, answer);
	}

	static ErrCode Reload(void *refcon, MC_BagH, int32_t, const MC_Stuff *stuff, FILE_Spec file)
	{
		Payload &p = *static_cast<Payload *>(stuff->spillWord);
		EXPECT_EQ(refcon, &p);
		p.owner->reloads.push_back(p.key);
		if (p.owner->reloadResult)
			return p.owner->reloadResult;
		int64_t size = 0;
		if (ErrCode err = FILE_InqLargeSize(file, &size))
			return err;
		p.data = NewHandle((Size)size);
		if (ErrCode err = FILE_Open(file, FILE_PermRead))
			return err;
		const ErrCode err = FILE_Read(file, size, *p.data);
		FILE_Close(file);
		return err;
	}

private:
	static ErrCode Spill(Payload &p, FILE_Spec *diskFile, int32_t *answer)
	{
		p.spillPath = p.owner->spillFolder + "/spill-" + std::to_string(p.key);
		FILE_Spec spec = nullptr;
		if (ErrCode err = FILE_New(p.spillPath.c_str(), &spec))
			return err;
		ErrCode err = FILE_OpenPlus(spec, FILE_PermWrite, FILE_OpenCreate | FILE_OpenTruncate);
		if (err == 0)
			err = FILE_Write(spec, GetHandleSize(p.data), *p.data);
		FILE_Close(spec);
		if (err) {
			FILE_Dispose(spec);
			return err;
		}
		DisposeHandle(p.data);
		p.data = nullptr;
		*diskFile = spec;
		*answer = MC_PurgeSpilled;
		return 0;
	}

	std::deque<Payload> items_;
};

/* U, the string tables, M, FILE and the cache started for one test; a folder for spill files. */
class CacheTest : public vt_test::LibraryTest {
protected:
	void SetUp() override
	{
		vt_test::LibraryTest::SetUp();
		ASSERT_EQ(FILE_Birth(), 0);
		ASSERT_EQ(MC_Birth(7, 9), 0);
		ASSERT_EQ(MC_GetGlobalBag(&bag), 0);
		char folder[] = "/tmp/mc_test_XXXXXX";
		ASSERT_NE(mkdtemp(folder), nullptr);
		payloads.spillFolder = folder;
		messages.Clear();
	}
	void TearDown() override
	{
		EMUL_ClearMemUsageLimits();
		if (born) {
			EXPECT_EQ(MC_Death(), 0);
		}
		payloads.FreeLeftovers();
		EXPECT_EQ(FILE_Death(), 0);
		std::filesystem::remove_all(payloads.spillFolder);
		vt_test::LibraryTest::TearDown();
	}

	/* Adds a stuff whose data is a payload of bytes bytes. */
	int32_t Add(uint32_t key, uint32_t cost, size_t bytes = 1024, uint32_t flags = 0,
	            Answer answer = Answer::Delete, MC_BagH into = nullptr)
	{
		Payload &p = payloads.Make(key, bytes, answer);
		const MC_Key k = Key(key);
		int32_t index = MC_NO_STUFF;
		const bool spill = (flags & MC_StuffSpillable) != 0;
		EXPECT_EQ(MC_AddStuff(into ? into : bag, flags, &k, cost, Payloads::Purge, &p,
		                      spill ? &p : nullptr, spill ? Payloads::Reload : nullptr,
		                      spill ? &p : nullptr, &index),
		          0);
		return index;
	}
	/* Checks out and straight back in. */
	void Use(int32_t index, uint32_t checkinFlags = 0)
	{
		MC_ReceiptH receipt = nullptr;
		ASSERT_EQ(MC_CheckoutByID(bag, index, 0, &receipt), 0);
		ASSERT_EQ(MC_CheckinStuff(checkinFlags, receipt), 0);
	}
	MC_Stuff Info(int32_t index, MC_BagH of = nullptr)
	{
		MC_Stuff stuff = {};
		EXPECT_EQ(MC_GetStuffInfo(of ? of : bag, index, &stuff), 0);
		return stuff;
	}
	/* Keys of a directory's stuffs in its order. */
	std::vector<uint32_t> KeysOf(MC_SortDirH dir)
	{
		std::vector<uint32_t> keys;
		EXPECT_EQ(MC_IterateStuffSortDir(dir, CollectKey, &keys), 0);
		return keys;
	}
	static ErrCode CollectKey(void *refcon, MC_BagH, int32_t, const MC_Stuff *stuff)
	{
		static_cast<std::vector<uint32_t> *>(refcon)->push_back(stuff->key.words[0]);
		return 0;
	}
	bool Logged(const std::string &text) const
	{
		for (const vt_test::LoggedMessage &m : messages.logged) {
			if (m.text.find(text) != std::string::npos)
				return true;
		}
		return false;
	}

	MC_BagH bag = nullptr;
	Payloads payloads;
	bool born = true;
};

} // namespace mc_test

#endif

/*
 * The renderer table, instances, their chunks and queries.
 */
#include "../SLU/SLU_TestFixture.h"

#include <cstring>

#include "EMUL.h"
#include "PR.h"
#include "U.h"

namespace {

using slu_test::Bytes;
using slu_test::Chunk;
using slu_test::ChunkFileTest;
using slu_test::List;

/* A renderer whose data is a handle holding one 32-bit number; it counts its live data and
 * answers queries by writing the number into the refcon. */
struct FakeRenderer {
	// New and Unflatten add one to live and Dispose subtracts one. TearDown expects 0, so leaked
	// or doubly disposed renderer data shows up.
	static int32_t live;
	// New stores whatever this holds, so each test sets it before creating the instances it
	// checks.
	static uint32_t nextValue;
	static ErrCode New(void *, Handle *data)
	{
		*data = NewHandle(4);
		// *data[0] is the new handle's block, which gets the 4 bytes of nextValue.
		std::memcpy(*data[0], &nextValue, 4);
		++live;
		return 0;
	}
	static ErrCode Dispose(void *, Handle data)
	{
		DisposeHandle(data);
		--live;
		return 0;
	}
	static ErrCode Flatten(void *, Handle data, Handle *flat)
	{
		*flat = NewHandle(4);
		// The flattened copy is not renderer data, so live is not changed.
		std::memcpy(*flat[0], *data, 4);
		return 0;
	}
	static ErrCode Unflatten(void *, const void *bytes, uint32_t size, Handle *data)
	{
		// Any size other than 4 is refused. The damaged-chunk cases rely on this to see the
		// renderer's own error passed through.
		if (size != 4)
			return VT_ErrBadParam;
		*data = NewHandle(4);
		std::memcpy(*data[0], bytes, 4);
		++live;
		return 0;
	}
	static ErrCode Query(void *, Handle data, void *refcon)
	{
		// refcon must point at 4 writable bytes, and it receives the stored number.
		std::memcpy(refcon, *data, 4);
		return 0;
	}
};
int32_t FakeRenderer::live = 0;
uint32_t FakeRenderer::nextValue = 0;

PR_RendererInfo Info(const char *name, uint32_t version = 0x00020001)
{
	PR_RendererInfo info = {};
	// Copying at most PR_NAME_SIZE - 1 bytes into the zeroed struct keeps both names terminated.
	std::strncpy(info.matchName, name, PR_NAME_SIZE - 1);
	std::strncpy(info.displayName, "Fake Renderer", PR_NAME_SIZE - 1);
	info.version = version;
	return info;
}

// The procedures are in the order New, Dispose, Flatten, Unflatten, Query.
const PR_RendererProcs kFakeProcs = {FakeRenderer::New, FakeRenderer::Dispose, FakeRenderer::Flatten,
                                     FakeRenderer::Unflatten, FakeRenderer::Query};

class PR_Test : public ChunkFileTest {
protected:
	void SetUp() override
	{
		ChunkFileTest::SetUp();
		// Every test starts with Fake registered after the default renderer.
		ASSERT_EQ(PR_RegisterRenderer(&fake_, &kFakeProcs, nullptr), 0);
	}
	void TearDown() override
	{
		// The result is ignored because ARendererInUseStaysRegistered has already unregistered
		// Fake by the time it ends. The default query procedure is cleared so that one test's
		// procedure cannot answer another's queries.
		PR_UnregisterRenderer(fake_.matchName);
		PR_SetDefaultQueryProc(nullptr);
		EXPECT_EQ(FakeRenderer::live, 0);
		ChunkFileTest::TearDown();
	}
	uint32_t ValueOf(PR_InstanceH instance)
	{
		Handle data = nullptr;
		EXPECT_EQ(PR_GetInstanceData(instance, &data), 0);
		uint32_t value = 0;
		// Instances of the default renderer have no data, so they read as 0.
		if (data)
			std::memcpy(&value, *data, 4);
		return value;
	}
	const PR_RendererInfo fake_ = Info("Fake");
};

TEST_F(PR_Test, TheDefaultRendererIsAlwaysFirstAndCannotBeRemoved)
{
	int32_t count = 0;
	ASSERT_EQ(PR_CountRenderers(&count), 0);
	// There are two renderers, the default and Fake, and index 2 is out of range. An unknown name
	// is not an error: found comes back as 0, the default's index.
	EXPECT_EQ(count, 2);
	PR_RendererInfo info;
	ASSERT_EQ(PR_GetIndRenderer(0, &info), 0);
	EXPECT_STREQ(info.matchName, PR_DEFAULT_RENDERER);
	ASSERT_EQ(PR_GetIndRenderer(1, &info), 0);
	EXPECT_STREQ(info.matchName, "Fake");
	EXPECT_EQ(PR_GetIndRenderer(2, &info), VT_ErrBadParam);
	EXPECT_EQ(PR_UnregisterRenderer(PR_DEFAULT_RENDERER), VT_ErrBadParam);
	int32_t found = -1;
	ASSERT_EQ(PR_FindRenderer("Fake", &found, &info), 0);
	EXPECT_EQ(found, 1);
	EXPECT_EQ(info.version, 0x00020001u);
	ASSERT_EQ(PR_FindRenderer("Nobody", &found, &info), 0);
	EXPECT_EQ(found, 0);
}

TEST_F(PR_Test, RegistrationRefusesDuplicatesAndBadNames)
{
	// A duplicate registration, an empty name, a name filling all PR_NAME_SIZE bytes without a
	// terminator, and a null info are each refused.
	EXPECT_EQ(PR_RegisterRenderer(&fake_, &kFakeProcs, nullptr), PR_ErrRegistered);
	EXPECT_NE(messages.LastShown().find("\"Fake\" is already registered"), std::string::npos);
	PR_RendererInfo empty = Info("");
	EXPECT_EQ(PR_RegisterRenderer(&empty, &kFakeProcs, nullptr), VT_ErrBadParam);
	PR_RendererInfo unterminated = Info("x");
	std::memset(unterminated.matchName, 'x', PR_NAME_SIZE);
	EXPECT_EQ(PR_RegisterRenderer(&unterminated, &kFakeProcs, nullptr), VT_ErrBadParam);
	EXPECT_EQ(PR_RegisterRenderer(nullptr, &kFakeProcs, nullptr), VT_ErrBadParam);
	EXPECT_EQ(PR_UnregisterRenderer("Nobody"), PR_ErrUnknownRenderer);
}

TEST_F(PR_Test, ARendererInUseStaysRegistered)
{
	PR_InstanceH instance = nullptr;
	ASSERT_EQ(PR_NewInstance("Fake", &instance), 0);
	// A live instance keeps its renderer registered. After the instance is disposed, Fake can be
	// removed, and a later PR_NewInstance fails and nulls its output.
	EXPECT_EQ(PR_UnregisterRenderer("Fake"), PR_ErrInUse);
	ASSERT_EQ(PR_DisposeInstance(instance), 0);
	EXPECT_EQ(PR_UnregisterRenderer("Fake"), 0);
	EXPECT_EQ(PR_NewInstance("Fake", &instance), PR_ErrUnknownRenderer);
	EXPECT_EQ(instance, nullptr);
}

TEST_F(PR_Test, InstancesAndCopiesOwnTheirData)
{
	FakeRenderer::nextValue = 77;
	PR_InstanceH instance = nullptr, copy = nullptr;
	ASSERT_EQ(PR_NewInstance("Fake", &instance), 0);
	ASSERT_EQ(PR_SetInstanceFlags(instance, 5), 0);
	// The duplicate copies the flags and gets its own data through the renderer, so live reaches
	// 2. Disposing null is accepted.
	ASSERT_EQ(PR_DuplicateInstance(instance, &copy), 0);
	EXPECT_EQ(FakeRenderer::live, 2);
	EXPECT_EQ(ValueOf(copy), 77u);
	uint32_t flags = 0;
	ASSERT_EQ(PR_GetInstanceFlags(copy, &flags), 0);
	EXPECT_EQ(flags, 5u);
	PR_RendererInfo info;
	ASSERT_EQ(PR_GetInstanceRenderer(copy, &info), 0);
	EXPECT_STREQ(info.matchName, "Fake");
	EXPECT_EQ(PR_DisposeInstance(instance), 0);
	EXPECT_EQ(PR_DisposeInstance(copy), 0);
	EXPECT_EQ(PR_DisposeInstance(nullptr), 0);

	PR_InstanceH standard = nullptr;
	// A null name gives an instance of the default renderer, whose data handle is null.
	ASSERT_EQ(PR_NewInstance(nullptr, &standard), 0);
	Handle data = reinterpret_cast<Handle>(1);
	ASSERT_EQ(PR_GetInstanceData(standard, &data), 0);
	EXPECT_EQ(data, nullptr);
	EXPECT_EQ(PR_DisposeInstance(standard), 0);
}

TEST_F(PR_Test, DamagedHandlesAreRefused)
{
	// A zeroed 64-byte handle posing as an instance is detected by every call, which returns
	// VT_ErrInternalDamaged and does not use it. The test frees it itself.
	Handle fake = NewHandleClear(64);
	PR_InstanceH instance = reinterpret_cast<PR_InstanceH>(fake);
	PR_RendererInfo info;
	EXPECT_EQ(PR_GetInstanceRenderer(instance, &info), VT_ErrInternalDamaged);
	EXPECT_NE(messages.LastLogged().find("damaged rendering plug-in instance."), std::string::npos);
	EXPECT_EQ(PR_DisposeInstance(instance), VT_ErrInternalDamaged);
	PR_QueryH query = nullptr;
	EXPECT_EQ(PR_NewQuery(instance, &query), VT_ErrInternalDamaged);
	EXPECT_EQ(query, nullptr);
	EXPECT_EQ(PR_Query(reinterpret_cast<PR_QueryH>(fake)), VT_ErrInternalDamaged);
	DisposeHandle(fake);
}

TEST_F(PR_Test, QueriesReachTheInstancesRenderer)
{
	FakeRenderer::nextValue = 1234;
	PR_InstanceH instance = nullptr;
	ASSERT_EQ(PR_NewInstance("Fake", &instance), 0);
	PR_QueryH query = nullptr;
	ASSERT_EQ(PR_NewQuery(instance, &query), 0);
	uint32_t answer = 0;
	// The refcon is the address of answer, which FakeRenderer::Query fills with the instance's
	// number.
	ASSERT_EQ(PR_StuffQueryRefcon(query, &answer), 0);
	ASSERT_EQ(PR_Query(query), 0);
	EXPECT_EQ(answer, 1234u);
	EXPECT_EQ(PR_DisposeQuery(query), 0);
	EXPECT_EQ(PR_DisposeInstance(instance), 0);
}

TEST_F(PR_Test, TheDefaultRendererAnswersThroughTheInstalledProcedure)
{
	PR_InstanceH instance = nullptr;
	ASSERT_EQ(PR_NewInstance(nullptr, &instance), 0);
	PR_QueryH query = nullptr;
	ASSERT_EQ(PR_NewQuery(instance, &query), 0);
	int32_t answer = 0;
	ASSERT_EQ(PR_StuffQueryRefcon(query, &answer), 0);
	ASSERT_EQ(PR_Query(query), 0);
	// With no procedure installed, the query succeeds but leaves the refcon alone. Installing a
	// procedure makes the same query answer, and TearDown uninstalls it.
	EXPECT_EQ(answer, 0);   /* nothing installed: unanswered */
	PR_SetDefaultQueryProc([](void *refcon) -> ErrCode {
		*static_cast<int32_t *>(refcon) = 9;
		return 0;
	});
	ASSERT_EQ(PR_Query(query), 0);
	EXPECT_EQ(answer, 9);
	EXPECT_EQ(PR_DisposeQuery(query), 0);
	EXPECT_EQ(PR_DisposeInstance(instance), 0);
}

/* The 'prin' record of a renderer as written. */
Bytes Record(const char *match, const char *display, uint32_t version, uint32_t flags, uint32_t dataSize,
             size_t size = PR_INSTANCE_RECORD_SIZE)
{
	// Fields are big-endian: layout at 0, match name at 4, display name at 36, then version, flags
	// and data size at 68, 72 and 76. The zeroed buffer terminates shorter names, and the final
	// resize cuts the record for the short-record case.
	Bytes r(PR_INSTANCE_RECORD_SIZE, 0);
	auto put = [&](size_t at, uint32_t v) {
		for (int i = 0; i < 4; ++i)
			r[at + i] = (uint8_t)(v >> (24 - 8 * i));
	};
	put(0, PR_INSTANCE_LAYOUT);
	std::memcpy(&r[4], match, std::strlen(match));
	std::memcpy(&r[36], display, std::strlen(display));
	put(68, version);
	put(72, flags);
	put(76, dataSize);
	r.resize(size);
	return r;
}

TEST_F(PR_Test, InstancesRoundTripThroughChunks)
{
	FakeRenderer::nextValue = 0x01020304;
	PR_InstanceH fake = nullptr, standard = nullptr;
	ASSERT_EQ(PR_NewInstance("Fake", &fake), 0);
	ASSERT_EQ(PR_SetInstanceFlags(fake, 0x11), 0);
	ASSERT_EQ(PR_NewInstance(nullptr, &standard), 0);
	OpenNew();
	ASSERT_EQ(PR_WriteInstance(&state, fake), 0);
	ASSERT_EQ(PR_WriteInstance(&state, standard), 0);
	// The prda bytes are the flattened value as it lies in memory, so 0x01020304 is expected as 04
	// 03 02 01, the order on a little-endian host. The default instance has data size 0 and gets
	// no prda chunk.
	const Bytes expected = slu_test::Concat(
		{List("PRin", {Chunk("prin", Record("Fake", "Fake Renderer", 0x00020001, 0x11, 4)),
		               Chunk("prda", {0x04, 0x03, 0x02, 0x01})}),
		 List("PRin", {Chunk("prin", Record(PR_DEFAULT_RENDERER, PR_DEFAULT_RENDERER, 0x00010000, 0, 0))})});
	EXPECT_EQ(FileBytes(), expected);

	Seek(0);
	PR_InstanceH readFake = nullptr, readStandard = nullptr;
	PR_RendererInfo missing;
	// An empty missing name means the record's renderer was found.
	ASSERT_EQ(PR_ReadInstance(&state, nullptr, &readFake, &missing), 0);
	EXPECT_STREQ(missing.matchName, "");
	ASSERT_EQ(PR_ReadInstance(&state, nullptr, &readStandard, &missing), 0);
	EXPECT_EQ(ValueOf(readFake), 0x01020304u);
	uint32_t flags = 0;
	ASSERT_EQ(PR_GetInstanceFlags(readFake, &flags), 0);
	EXPECT_EQ(flags, 0x11u);
	PR_RendererInfo info;
	ASSERT_EQ(PR_GetInstanceRenderer(readStandard, &info), 0);
	EXPECT_STREQ(info.matchName, PR_DEFAULT_RENDERER);
	for (PR_InstanceH i : {fake, standard, readFake, readStandard})
		EXPECT_EQ(PR_DisposeInstance(i), 0);
}

TEST_F(PR_Test, AMissingRendererIsReplacedByTheDefault)
{
	// "Gone" is not registered, so the reader reports its record in missing and gives back a
	// default-renderer instance.
	OpenBytes(slu_test::Concat({List("PRin", {Chunk("prin", Record("Gone", "Gone Renderer", 7, 0, 2)),
	                                          Chunk("prda", {9, 9})}),
	                            Chunk("next", {1, 2})}));
	PR_InstanceH instance = nullptr;
	PR_RendererInfo missing;
	ASSERT_EQ(PR_ReadInstance(&state, nullptr, &instance, &missing), 0);
	EXPECT_STREQ(missing.matchName, "Gone");
	EXPECT_STREQ(missing.displayName, "Gone Renderer");
	EXPECT_EQ(missing.version, 7u);
	PR_RendererInfo info;
	ASSERT_EQ(PR_GetInstanceRenderer(instance, &info), 0);
	EXPECT_STREQ(info.matchName, PR_DEFAULT_RENDERER);
	// Reading stops right after the list: its 8-byte header and 4-byte type, prin's header and
	// record, and prda's header and two bytes. The following "next" chunk is left unread.
	EXPECT_EQ(Position(), 8 + 4 + 8 + PR_INSTANCE_RECORD_SIZE + 8 + 2);
	EXPECT_EQ(PR_DisposeInstance(instance), 0);
}

TEST_F(PR_Test, DamagedInstanceChunksAreRefused)
{
	struct Case {
		const char *what;
		Bytes file;
		ErrCode expected;
	};
	Bytes otherLayout = Record("Fake", "", 0, 0, 0);
	// Byte 3 is the low byte of the big-endian layout field.
	otherLayout[3] = 2;
	Bytes unterminated = Record("Fake", "", 0, 0, 0);
	std::memset(&unterminated[4], 'x', 32);
	const Case cases[] = {
		{"no list", Chunk("prin", Record("Fake", "", 0, 0, 0)), SLU_ErrMissingData},
		{"no record", List("PRin", {}), SLU_ErrMissingData},
		{"short record", List("PRin", {Chunk("prin", Record("Fake", "", 0, 0, 0, 60))}), PR_ErrFileInfo},
		{"record too big", List("PRin", {Chunk("prin", Bytes(120, 0))}), VT_ErrOutOfRange},
		{"other layout", List("PRin", {Chunk("prin", otherLayout)}), PR_ErrFileInfo},
		{"name without end", List("PRin", {Chunk("prin", unterminated)}), PR_ErrFileInfo},
		{"empty name", List("PRin", {Chunk("prin", Record("", "", 0, 0, 0))}), PR_ErrFileInfo},
		{"data missing", List("PRin", {Chunk("prin", Record("Fake", "", 0, 0, 4))}), PR_ErrFileInfo},
		{"data of another size",
		 List("PRin", {Chunk("prin", Record("Fake", "", 0, 0, 4)), Chunk("prda", {1, 2})}), PR_ErrFileInfo},
		{"data the renderer refuses",
		 List("PRin", {Chunk("prin", Record("Fake", "", 0, 0, 2)), Chunk("prda", {1, 2})}), VT_ErrBadParam},
	};
	int n = 0;
	for (const Case &c : cases) {
		// The previous case's file is disposed before each case opens a new one under its own
		// name.
		if (spec_)
			FILE_Dispose(spec_);
		spec_ = nullptr;
		OpenBytes(c.file, "damaged" + std::to_string(n++));
		// instance and missing are preset to junk, so each failure must null the instance and
		// clear the missing name. live being 0 afterwards shows that no failure leaves renderer
		// data behind.
		PR_InstanceH instance = reinterpret_cast<PR_InstanceH>(1);
		PR_RendererInfo missing = Info("junk");
		EXPECT_EQ(PR_ReadInstance(&state, nullptr, &instance, &missing), c.expected) << c.what;
		EXPECT_EQ(instance, nullptr) << c.what;
		EXPECT_STREQ(missing.matchName, "") << c.what;
	}
	EXPECT_EQ(FakeRenderer::live, 0);
}

} // namespace

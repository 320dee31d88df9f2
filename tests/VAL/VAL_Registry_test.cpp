/*
 * Tests the type registry that VAL_Birth fills and VAL_Death clears. Built-in types sit at fixed
 * ids below VAL_FirstClientType, and unused low ids hold "none!" placeholders. VAL_RegisterType
 * hands out ids from VAL_FirstClientType upward and, in the shown cases, does not reuse a freed
 * id. VAL_LookupType gives id 0 for any name it does not know, and unregistering a type leaves a
 * placeholder so later ids stay put. Failures set output ids to 0 and are checked through the
 * fixture's reports.
 */
#include <cstring>

#include "VAL_TestSupport.h"

using ::testing::HasSubstr;

namespace {

class ValRegistry : public val_test::ValTest {};

// Only the name is set; value-initialization leaves every slot null.
VAL_TypeDescriptor NamedType(const char *name)
{
	VAL_TypeDescriptor type{};
	type.name = name;
	return type;
}

TEST_F(ValRegistry, BirthRegistersTheBuiltinTypesAndPlaceholdersAtTheirIds)
{
	// Entries past the listed names are null by aggregate initialization and stand for placeholder
	// ids.
	static const char *const kNames[VAL_FirstClientType] = {
		"none!", "none!", "NRVL bit", "NRVL char", "NRVL u_char", "NRVL short", "NRVL u_short",
		"NRVL long", "NRVL u_long", "NRVL M_Fixed", "NRVL M_UFixed", "NRVL FpShort", "NRVL FpLong",
		"NRVL ptr", "NRVL Handle"};
	for (int32_t id = 0; id < VAL_FirstClientType; ++id) {
		const char *expected = kNames[id] != nullptr ? kNames[id] : "none!";
		const VAL_TypeDescriptor *type = nullptr;
		ASSERT_EQ(VAL_GetTypeDescriptor(id, &type), VT_ErrNone);
		EXPECT_STREQ(type->name, expected) << id;
		int32_t found = -1;
		EXPECT_EQ(VAL_LookupType(expected, &found), VT_ErrNone);
		// Looking up "none!" gives 0 whichever placeholder id it came from, the same 0 an unknown
		// name gets.
		EXPECT_EQ(found, std::strcmp(expected, "none!") == 0 ? 0 : id) << expected;
	}
	const VAL_TypeDescriptor *type = nullptr;
	// No client type is registered yet, so the first client id is out of range and the output
	// pointer stays null.
	EXPECT_EQ(VAL_GetTypeDescriptor(VAL_FirstClientType, &type), VT_ErrBadParam);
	EXPECT_EQ(type, nullptr);
	ExpectOneReport(4, "type id outside the registry");
}

TEST_F(ValRegistry, TheBuiltinTypesProvideTheirSlots)
{
	struct Slots {
		int32_t id;
		bool create, copy, flatten, convert, print, compare;
	};
	// Each flag covers a pair of slots that must appear together: create with dispose, copy with
	// deepSize, and flatten with unflatten. Among these types, only Handle has create and copy,
	// only ptr lacks flatten, only Handle lacks convert, and only FpLong has compare.
	static const Slots kSlots[] = {
		{VAL_TypeBit, false, false, true, true, false, false},
		{VAL_TypeChar, false, false, true, true, false, false},
		{VAL_TypeShort, false, false, true, true, true, false},
		{VAL_TypeULong, false, false, true, true, true, false},
		{VAL_TypeUFixed, false, false, true, true, false, false},
		{VAL_TypeFpShort, false, false, true, true, true, false},
		{VAL_TypeFpLong, false, false, true, true, true, true},
		{VAL_TypePtr, false, false, false, true, false, false},
		{VAL_TypeHandle, true, true, true, false, false, false},
	};
	for (const Slots &slots : kSlots) {
		const VAL_TypeDescriptor *type = nullptr;
		ASSERT_EQ(VAL_GetTypeDescriptor(slots.id, &type), VT_ErrNone);
		EXPECT_EQ(type->create != nullptr, slots.create) << type->name;
		EXPECT_EQ(type->dispose != nullptr, slots.create) << type->name;
		EXPECT_EQ(type->copy != nullptr, slots.copy) << type->name;
		EXPECT_EQ(type->deepSize != nullptr, slots.copy) << type->name;
		EXPECT_EQ(type->flatten != nullptr, slots.flatten) << type->name;
		EXPECT_EQ(type->unflatten != nullptr, slots.flatten) << type->name;
		EXPECT_EQ(type->convert != nullptr, slots.convert) << type->name;
		EXPECT_EQ(type->print != nullptr, slots.print) << type->name;
		EXPECT_EQ(type->compare != nullptr, slots.compare) << type->name;
	}
}

TEST_F(ValRegistry, ANewTypeGetsId32AndItsNameOnlyOnce)
{
	static const VAL_TypeDescriptor kColor = NamedType("test color");
	// A second descriptor with the same name shows that a duplicate is found by name, not by
	// pointer.
	static const VAL_TypeDescriptor kColorAgain = NamedType("test color");
	int32_t id = -1;
	ASSERT_EQ(VAL_RegisterType(&kColor, &id), VT_ErrNone);
	EXPECT_EQ(id, VAL_FirstClientType);
	ExpectNoReport();

	EXPECT_EQ(VAL_RegisterType(&kColorAgain, &id), VAL_ErrAlreadyRegistered);
	// A refused registration sets the id to 0.
	EXPECT_EQ(id, 0);
	ExpectOneReport(2, "VAL type \"test color\" already registered.");

	int32_t found = 0;
	EXPECT_EQ(VAL_LookupType("test color", &found), VT_ErrNone);
	EXPECT_EQ(found, VAL_FirstClientType);
	const VAL_TypeDescriptor *type = nullptr;
	EXPECT_EQ(VAL_GetTypeDescriptor(found, &type), VT_ErrNone);
	// The registry returns the very descriptor passed in, so it must outlive its registration;
	// that is why the descriptors here are static.
	EXPECT_EQ(type, &kColor);
}

TEST_F(ValRegistry, LookupIsByExactName)
{
	static const VAL_TypeDescriptor kBrush = NamedType("test brush");
	int32_t id = 0;
	ASSERT_EQ(VAL_RegisterType(&kBrush, &id), VT_ErrNone);
	struct Case {
		const char *name;
		int32_t id;
	};
	// Only an exact match counts. A prefix, a trailing space, a different case, the empty name and
	// an over-long name all give 0, with no error and no report.
	const Case kCases[] = {
		{"NRVL FpLong", VAL_TypeFpLong},
		{"NRVL Handle", VAL_TypeHandle},
		{"test brush", id},
		{"test brus", 0},
		{"test brush ", 0},
		{"nrvl fplong", 0},
		{"", 0},
		{"a name far longer than any type name can be", 0},
	};
	for (const Case &c : kCases) {
		int32_t found = -1;
		EXPECT_EQ(VAL_LookupType(c.name, &found), VT_ErrNone) << c.name;
		EXPECT_EQ(found, c.id) << c.name;
	}
	ExpectNoReport();
}

TEST_F(ValRegistry, BadRegistrationsAreRefusedAndChangeNothing)
{
	static const VAL_TypeDescriptor kEmpty = NamedType("");
	static const VAL_TypeDescriptor kNull = NamedType(nullptr);
	static const VAL_TypeDescriptor kLong = NamedType("a type name of thirty-six characters");
	static const VAL_TypeDescriptor kLongest = NamedType("thirty-five characters is the limit");
	static const VAL_TypeDescriptor kPlaceholder = NamedType("none!");
	struct Case {
		const VAL_TypeDescriptor *type;
		bool withId;
		ErrCode err;
		const char *text;
	};
	// With a null id output, the output check comes before the name check, so kEmpty then reports
	// "null value, type or output". A 36-character name is refused while the 35-character kLongest
	// passes, and "none!" counts as already registered.
	const Case kCases[] = {
		{nullptr, true, VT_ErrBadParam, "null value, type or output"},
		{&kEmpty, false, VT_ErrBadParam, "null value, type or output"},
		{&kEmpty, true, VT_ErrBadParam, "type name null, empty or longer than 35 characters"},
		{&kNull, true, VT_ErrBadParam, "type name null, empty or longer than 35 characters"},
		{&kLong, true, VT_ErrBadParam, "type name null, empty or longer than 35 characters"},
		{&kPlaceholder, true, VAL_ErrAlreadyRegistered, "VAL type \"none!\" already registered."},
	};
	for (const Case &c : kCases) {
		int32_t id = -1;
		EXPECT_EQ(VAL_RegisterType(c.type, c.withId ? &id : nullptr), c.err) << c.text;
		if (c.withId) {
			EXPECT_EQ(id, 0);
		}
		ExpectOneReport(2, c.text);
	}
	int32_t id = 0;
	ASSERT_EQ(VAL_RegisterType(&kLongest, &id), VT_ErrNone);
	// After all these refusals the first client id is still free, which shows the failed calls
	// registered nothing.
	EXPECT_EQ(id, VAL_FirstClientType);
}

TEST_F(ValRegistry, UnregisteringLeavesAPlaceholderSoLaterIdsKeepTheirPlace)
{
	static const VAL_TypeDescriptor kFirst = NamedType("test first");
	static const VAL_TypeDescriptor kSecond = NamedType("test second");
	int32_t first = 0, second = 0;
	ASSERT_EQ(VAL_RegisterType(&kFirst, &first), VT_ErrNone);
	ASSERT_EQ(VAL_RegisterType(&kSecond, &second), VT_ErrNone);

	ASSERT_EQ(VAL_UnregisterType(first), VT_ErrNone);
	int32_t found = -1;
	EXPECT_EQ(VAL_LookupType("test first", &found), VT_ErrNone);
	// The unregistered name is now unknown, while the second type keeps its id.
	EXPECT_EQ(found, 0);
	EXPECT_EQ(VAL_LookupType("test second", &found), VT_ErrNone);
	EXPECT_EQ(found, second);
	const VAL_TypeDescriptor *type = nullptr;
	ASSERT_EQ(VAL_GetTypeDescriptor(first, &type), VT_ErrNone);
	EXPECT_STREQ(type->name, "none!");

	/* The name is free again, under a new id. */
	int32_t again = 0;
	ASSERT_EQ(VAL_RegisterType(&kFirst, &again), VT_ErrNone);
	// The freed id is not reused: the name comes back one past the last id handed out.
	EXPECT_EQ(again, second + 1);
	ExpectNoReport();

	// The refused ids are one already unregistered, a built-in, the none id, 31, one past the last
	// id handed out, and a negative one.
	for (int32_t id : {first, (int32_t)VAL_TypeLong, (int32_t)VAL_TypeNone, 31, again + 1, -1}) {
		EXPECT_EQ(VAL_UnregisterType(id), VT_ErrBadParam) << id;
		ExpectOneReport(3, "only a type registered after birth can be unregistered");
	}
}

TEST_F(ValRegistry, ValuesOfAnUnregisteredTypeCanStillBeDisposedOf)
{
	static int disposed = 0;
	static VAL_TypeDescriptor type = NamedType("test counted");
	type.dispose = [](VAL_Value *) -> ErrCode {
		++disposed;
		return VT_ErrNone;
	};
	int32_t id = 0;
	ASSERT_EQ(VAL_RegisterType(&type, &id), VT_ErrNone);
	VAL_Value value{};
	ASSERT_EQ(VAL_NewValue(id, nullptr, &value), VT_ErrNone);
	ASSERT_EQ(VAL_UnregisterType(id), VT_ErrNone);
	EXPECT_EQ(VAL_DisposeValue(&value), VT_ErrNone);
	// disposed reaching 1 shows that the type's dispose slot still ran after the type was
	// unregistered.
	EXPECT_EQ(disposed, 1);
}

TEST_F(ValRegistry, NameLookupHooksAreNotAvailable)
{
	auto hook = [](void *, const char *, int32_t *) -> ErrCode { return VT_ErrNone; };
	EXPECT_EQ(VAL_RegisterNameLookup(hook, nullptr), VT_ErrBadParam);
	ExpectOneReport(14, "unimplemented");
	EXPECT_EQ(VAL_UnregisterNameLookup(hook, nullptr), VT_ErrBadParam);
	ExpectOneReport(14, "unimplemented");
}

TEST_F(ValRegistry, BirthAndDeathPairUp)
{
	// The fixture has already called VAL_Birth, so a second birth is refused.
	EXPECT_EQ(VAL_Birth(), VT_ErrBirth);
	ExpectOneReport(1, "multiple births");

	ASSERT_EQ(VAL_Death(), VT_ErrNone);
	EXPECT_EQ(VAL_Death(), VT_ErrDeath);
	ExpectOneReport(15, "multiple or corrupted death");

	/* Without the registry, operations that need it are refused. */
	int32_t id = -1;
	EXPECT_EQ(VAL_LookupType("NRVL long", &id), VT_ErrBadParam);
	// A lookup refused for want of a birth still sets the output id to 0.
	EXPECT_EQ(id, 0);
	ExpectOneReport(4, "typed values used before VAL_Birth");
	VAL_Value value{};
	EXPECT_EQ(VAL_NewValue(VAL_TypeLong, nullptr, &value), VT_ErrBadParam);
	ExpectOneReport(5, "typed values used before VAL_Birth");

	ASSERT_EQ(VAL_Birth(), VT_ErrNone);
	static const VAL_TypeDescriptor kFresh = NamedType("test fresh");
	ASSERT_EQ(VAL_RegisterType(&kFresh, &id), VT_ErrNone);
	// A fresh birth starts client ids again at VAL_FirstClientType.
	EXPECT_EQ(id, VAL_FirstClientType);
}

TEST_F(ValRegistry, BirthNeedsTheStrings)
{
	ASSERT_EQ(VAL_Death(), VT_ErrNone);
	// The list ends with a null entry, and only VAL's own string table is torn down, so VAL_Birth
	// finds its strings missing.
	const STR_TabDescriptor valOnly[] = {{0, &VALp_G_STRs, VALp_G_STRtab}, {0, nullptr, nullptr}};
	ASSERT_EQ(STRp_DeathStrTab(valOnly), VT_ErrNone);
	EXPECT_EQ(VAL_Birth(), STR_ErrNoStrings);
	ASSERT_FALSE(messages.logged.empty());
	EXPECT_THAT(messages.logged.back().text, HasSubstr("no strings for pkg #57!"));
	// Clearing the captured messages keeps this expected log out of later report checks.
	messages.Clear();
	ASSERT_EQ(STRp_BirthStrTab(valOnly), VT_ErrNone);
	ASSERT_EQ(VAL_Birth(), VT_ErrNone);
}

} // namespace

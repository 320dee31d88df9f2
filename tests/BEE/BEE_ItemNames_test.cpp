/*
 * Exercises BEE_MakeUniqueName in three scopes: the project's items, a composition's layers, and
 * one layer's masks. It covers appended numbers, "Copy" suffixes and their numbers, trimming long
 * bases, including double-byte text, and refused arguments. The layer and mask cases run against
 * fake layer procs and fake layers from BEE_ItemFakes.h, added to a real composition.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BEE_ItemFakes.h"
#include "BEE_TestSupport.h"

namespace {

using bee_test::ProjectTest;

// Copies name into a BEE_NAME_SIZE buffer, rewrites it in place and returns the result. A nonzero
// error is reported against the input name.
std::string Unique(int32_t scope, BEE_ItemH container, BEE_LayerH layer, bool asCopy,
                   const std::string &name)
{
	char text[BEE_NAME_SIZE];
	std::snprintf(text, sizeof text, "%s", name.c_str());
	EXPECT_EQ(BEE_MakeUniqueName(scope, container, layer, asCopy, text), 0) << name;
	return text;
}

TEST_F(ProjectTest, UniqueNamesAmongTheProjectsItems)
{
	for (const char *taken : {"Comp 1", "Solid Copy", "Solid Copy 1", "Shot Copy 4", "Folder"})
		Add(BEE_ItemSolid, taken);
	struct Case {
		const char *name;
		bool asCopy;
		const char *expected;
	};
	const Case cases[] = {
		{"Comp", false, "Comp 2"},
		{"Solid", false, "Solid 1"},
		{"Solid", true, "Solid Copy 2"},      /* "Solid Copy" and "Solid Copy 1" are taken */
		{"Solid Copy", true, "Solid Copy 2"},
		{"Shot", true, "Shot Copy"},
		{"Shot Copy 4", true, "Shot Copy 5"},
		{"Copy", true, "Copy 1"},
		{"Copyist", true, "Copyist Copy"},     /* letters follow "Copy": not a copy number */
		{"Copy of Copy 9x", true, "Copy of Copy 9x Copy"},
		{"Root", false, "Root 1"},
	};
	// A plain name always gets a number ("Solid" becomes "Solid 1"). A name already ending in
	// "Copy" or "Copy n" only has its number raised.
	for (const Case &c : cases)
		EXPECT_EQ(Unique(BEE_NameScopeProject, nullptr, nullptr, c.asCopy, c.name), c.expected)
			<< c.name << (c.asCopy ? " as copy" : "");
	EXPECT_EQ(Unique(BEE_NameScopeNone, nullptr, nullptr, false, "Comp"), "Comp 1")
		<< "no scope: the first candidate";
	// An unknown scope checks nothing, so the taken "Solid Copy" comes back.
	EXPECT_EQ(Unique(99, nullptr, nullptr, true, "Solid"), "Solid Copy");
}

TEST_F(ProjectTest, LongNamesMakeRoomForTheirNumber)
{
	/* A base of 31 characters: cutting only the finished candidate would give the same taken name
	 * for every counter, and never end. */
	const std::string longName = "An extremely long composition n";
	ASSERT_EQ(longName.size(), 31u);
	Add(BEE_ItemComp, "An extremely long composition 1");
	Add(BEE_ItemComp, "An extremely long compositio 10");
	// Counters 1 to 9 and the cut form of 10 are all taken, so the first free one is 11. The base
	// is cut to 28 characters to fit " 11" in 31.
	for (int n = 2; n <= 9; ++n)
		Add(BEE_ItemComp, ("An extremely long composition " + std::to_string(n)).c_str());
	EXPECT_EQ(Unique(BEE_NameScopeProject, nullptr, nullptr, false, longName),
	          "An extremely long compositio 11");
	// Here the cut removes the space as well, leaving 27 characters plus "Copy".
	EXPECT_EQ(Unique(BEE_NameScopeProject, nullptr, nullptr, true, longName),
	          "An extremely long compositiCopy");
	EXPECT_EQ(Unique(BEE_NameScopeProject, nullptr, nullptr, true, "An extremely long comp Copy 99"),
	          "An extremely long comp Copy 100");

	// In double-byte mode a cut must not split a character. "ab" plus 28 bytes plus "z" is 31
	// bytes, and fitting " 1" needs a cut at 29, inside the 14th character. The cut therefore
	// backs up to 28.
	EMUL_SetDoubleByteScript(1);
	/* "ab", 14 double-byte characters and "z": the cut for " 1" falls inside a character. */
	std::string wide = "ab";
	for (int i = 0; i < 14; ++i)
		wide += "\x82\xA0";
	wide += "z";
	const std::string unique = Unique(BEE_NameScopeProject, nullptr, nullptr, false, wide);
	// The mode is turned off straight after the call so no other code runs in double-byte mode.
	EMUL_SetDoubleByteScript(0);
	EXPECT_EQ(unique, wide.substr(0, 28) + " 1");
}

TEST_F(ProjectTest, UniqueNamesAmongLayersAndMasks)
{
	bee_test::InstallFakeLayers();
	bee_test::FakeLayers layers;
	BEE_ItemH comp = Add(BEE_ItemComp, "C");
	std::vector<std::string> masks = {"Mask 1", "Mask 2"};
	BEE_LayerH layer = layers.Add(comp, "Camera 1", nullptr, &masks);
	layers.Add(comp, "Camera 2");
	Add(BEE_ItemSolid, "Mask 3");  /* an item's name does not count among masks */
	// The layers scope reads only the composition's layer names. The project scope ignores layers,
	// so the same base gives "Camera 1".
	EXPECT_EQ(Unique(BEE_NameScopeLayers, comp, nullptr, false, "Camera"), "Camera 3");
	EXPECT_EQ(Unique(BEE_NameScopeProject, nullptr, nullptr, false, "Camera"), "Camera 1");
	EXPECT_EQ(Unique(BEE_NameScopeMasks, nullptr, layer, false, "Mask"), "Mask 3");

	char name[BEE_NAME_SIZE] = "Mask";
	BEE_ItemH folder = Add(BEE_ItemFolder, "F");
	// A folder holds no layers, so the layers scope fails. A masks scope without a layer is a bad
	// parameter.
	EXPECT_EQ(BEE_MakeUniqueName(BEE_NameScopeLayers, folder, nullptr, false, name), VT_ErrGeneric);
	EXPECT_EQ(BEE_MakeUniqueName(BEE_NameScopeMasks, nullptr, nullptr, false, name), VT_ErrBadParam);
	EXPECT_EQ(BEE_MakeUniqueName(BEE_NameScopeProject, nullptr, nullptr, false, nullptr), VT_ErrBadParam);
	EXPECT_STREQ(name, "Mask") << "a failure leaves the name";
}

} // namespace

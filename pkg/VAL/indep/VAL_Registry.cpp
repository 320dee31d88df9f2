/*
 * VAL_Registry.cpp -- the package's birth and death, and the registry of types: a list whose item
 * index is the type id.
 */
#include <cstring>

#include "LIST.h"
#include "STR.h"
#include "U.h"
#include "VAL.h"
#include "VAL/indep/VALp_Core.h"

namespace {

/* One registered type (44 bytes in a 32-bit build). */
struct Entry {
	// Filled by MakeEntry with strncpy of at most VAL_TYPE_NAME_SIZE - 1 bytes into a zeroed
	// entry, so the stored name always ends in a terminator even when the descriptor's name is
	// longer.
	char name[VAL_TYPE_NAME_SIZE];
	// Points at the caller's descriptor rather than holding a copy, so a registered descriptor
	// must stay alive until it is unregistered or the package dies.
	const VAL_TypeDescriptor *type;
	int32_t id;
};
#if INTPTR_MAX == INT32_MAX
// The list stores entries by value at sizeof(Entry) bytes each, so this pins the record layout in
// 32-bit builds.
static_assert(sizeof(Entry) == 44, "registry entry");
#endif

constexpr int32_t kBlockSize = 16;
constexpr int32_t kMinimumBlocks = 1;
// Ids below this are reserved: built-ins and placeholders fill them at birth, and none of them can
// be unregistered.
constexpr int32_t kBuiltinCount = VAL_FirstClientType;

// Null means the package is not born; every public entry point checks this before touching the
// list.
LIST_Handle gRegistry = nullptr;

// Only the name is set and every function is null, so a record typed by the placeholder does
// nothing when it is disposed of, copied, printed or compared.
constexpr VAL_TypeDescriptor Placeholder()
{
	VAL_TypeDescriptor type{};
	type.name = VAL_PLACEHOLDER_NAME;
	return type;
}

/* The descriptor registered at each id from birth; null for the placeholders. */
const VAL_TypeDescriptor *BuiltinAt(int32_t id)
{
	// Scalar ids map onto VALp_G_scalarTypes by their offset from VAL_TypeBit; for example, id
	// VAL_TypeBit + 3 reads element 3.
	if (id >= VAL_TypeBit && id <= VAL_TypePtr)
		return &VALp_G_scalarTypes[id - VAL_TypeBit];
	if (id == VAL_TypeHandle)
		return &VALp_G_handleType;
	return nullptr;
}

int32_t EntryCount()
{
	int32_t count = 0;
	LIST_GetNumItems(gRegistry, &count);
	return count;
}

Entry EntryAt(int32_t id)
{
	Entry entry{};
	LIST_GetItem(gRegistry, id, &entry);
	return entry;
}

Entry MakeEntry(const VAL_TypeDescriptor &type, int32_t id)
{
	Entry entry{};
	std::strncpy(entry.name, type.name, VAL_TYPE_NAME_SIZE - 1);
	entry.type = &type;
	entry.id = id;
	return entry;
}

// The id is the count before the insert, and the entry goes at the end (index -1), so each list
// index equals its id; on failure *id falls back to 0.
ErrCode Append(const VAL_TypeDescriptor &type, int32_t *id)
{
	*id = EntryCount();
	const Entry entry = MakeEntry(type, *id);
	const ErrCode err = LIST_Insert(&entry, -1, gRegistry);
	if (err != VT_ErrNone)
		*id = 0;
	return err;
}

/* The id of the first entry named name; 0 when none is. */
int32_t Find(const char *name)
{
	// A stored name holds at most VAL_TYPE_NAME_SIZE - 1 characters, so a longer name cannot match
	// and the scan is skipped.
	if (std::strlen(name) >= VAL_TYPE_NAME_SIZE)
		return 0;
	const int32_t count = EntryCount();
	// Scans from id 0, so the first of equal names wins; a match at id 0 cannot be told apart from
	// no match.
	for (int32_t id = 0; id < count; ++id)
		if (std::strcmp(EntryAt(id).name, name) == 0)
			return id;
	return 0;
}

ErrCode RefuseUnborn(int32_t site)
{
	return VALp_Refuse(site, VALp_StrNotBorn);
}

bool ValidName(const char *name)
{
	return name != nullptr && name[0] != '\0' && std::strlen(name) < VAL_TYPE_NAME_SIZE;
}

// Registers ids 0 through kBuiltinCount - 1 in order, putting a placeholder wherever BuiltinAt has
// no descriptor, so the indices stay contiguous.
ErrCode RegisterBuiltins()
{
	for (int32_t id = 0; id < kBuiltinCount; ++id) {
		const VAL_TypeDescriptor *type = BuiltinAt(id);
		int32_t registered = 0;
		if (ErrCode err = Append(type != nullptr ? *type : VALp_G_placeholderType, &registered))
			return err;
	}
	return VT_ErrNone;
}

} // namespace

constinit const VAL_TypeDescriptor VALp_G_placeholderType = Placeholder();

// A reset record has id VAL_TypeNone and the placeholder type, so the hooks it reaches are all
// null.
constinit const VAL_Value VALp_G_null_value = {{{0, 0}}, VAL_TypeNone, &VALp_G_placeholderType};

const VAL_TypeDescriptor *VALp_FindDescriptor(int32_t site, int32_t typeId, ErrCode *err)
{
	*err = VT_ErrNone;
	if (gRegistry == nullptr) {
		*err = RefuseUnborn(site);
		return nullptr;
	}
	if (typeId < 0 || typeId >= EntryCount()) {
		*err = VALp_Refuse(site, VALp_StrBadTypeId);
		return nullptr;
	}
	// For an unregistered id this is the placeholder descriptor, not null.
	return EntryAt(typeId).type;
}

ErrCode VALp_FindTypeId(int32_t site, const char *name, int32_t *typeId)
{
	*typeId = 0;
	if (gRegistry == nullptr)
		return RefuseUnborn(site);
	*typeId = Find(name);
	return VT_ErrNone;
}

ErrCode VAL_Birth(void)
{
	// The message table must be filled before birth, because refusals read their texts from it.
	if (VALp_G_STRs.count == 0)
		return STRp_ForgotInit(VT_PkgVAL);
	if (gRegistry != nullptr)
		return Up_ReportPkgErrString(VALp_Loc(VALp_SiteBirth), U_SevError, VT_ErrBirth, nullptr);
	if (ErrCode err = LIST_New(0, (int32_t)sizeof(Entry), kBlockSize, kMinimumBlocks, &gRegistry))
		return err;
	// The partial list is dropped and the handle is reset, because birth refuses while gRegistry
	// is set; this lets a later VAL_Birth retry.
	if (ErrCode err = RegisterBuiltins()) {
		LIST_Dispose(gRegistry, nullptr);
		gRegistry = nullptr;
		return err;
	}
	return VT_ErrNone;
}

ErrCode VAL_Death(void)
{
	if (gRegistry == nullptr)
		return Up_ReportPkgErrString(VALp_Loc(VALp_SiteDeath), U_SevError, VT_ErrDeath, nullptr);
	const ErrCode err = LIST_Dispose(gRegistry, nullptr);
	gRegistry = nullptr;
	return err;
}

ErrCode VAL_RegisterType(const VAL_TypeDescriptor *type, int32_t *typeId)
{
	if (typeId != nullptr)
		*typeId = 0;
	if (type == nullptr || typeId == nullptr)
		return VALp_Refuse(VALp_SiteRegister, VALp_StrNullArgument);
	if (!ValidName(type->name))
		return VALp_Refuse(VALp_SiteRegister, VALp_StrBadTypeName);
	if (gRegistry == nullptr)
		return RefuseUnborn(VALp_SiteRegister);
	// The placeholder name is reserved so that no client type can pass for an unregistered slot.
	if (Find(type->name) != 0 || std::strcmp(type->name, VAL_PLACEHOLDER_NAME) == 0)
		return VALp_ReportNamed(VALp_SiteRegister, VAL_ErrAlreadyRegistered, type->name);
	return Append(*type, typeId);
}

ErrCode VAL_UnregisterType(int32_t typeId)
{
	if (gRegistry == nullptr)
		return RefuseUnborn(VALp_SiteUnregister);
	// Built-in ids and ids past the end are refused.
	if (typeId < kBuiltinCount || typeId >= EntryCount())
		return VALp_Refuse(VALp_SiteUnregister, VALp_StrNotUnregistrable);
	// Refuses an id that is already unregistered, so unregistering twice fails.
	if (EntryAt(typeId).type == &VALp_G_placeholderType)
		return VALp_Refuse(VALp_SiteUnregister, VALp_StrNotUnregistrable);
	const Entry placeholder = MakeEntry(VALp_G_placeholderType, typeId);
	// The slot is overwritten rather than removed, so later ids keep their indices; Append numbers
	// by count, so the id is never handed out again.
	return LIST_SetItem(gRegistry, typeId, &placeholder);
}

ErrCode VAL_LookupType(const char *name, int32_t *typeId)
{
	if (typeId != nullptr)
		*typeId = 0;
	if (name == nullptr || typeId == nullptr)
		return VALp_Refuse(VALp_SiteLookup, VALp_StrNullArgument);
	return VALp_FindTypeId(VALp_SiteLookup, name, typeId);
}

ErrCode VAL_GetTypeDescriptor(int32_t typeId, const VAL_TypeDescriptor **type)
{
	if (type == nullptr)
		return VALp_Refuse(VALp_SiteLookup, VALp_StrNullArgument);
	ErrCode err = VT_ErrNone;
	*type = VALp_FindDescriptor(VALp_SiteLookup, typeId, &err);
	return err;
}

// Both name-lookup hooks always refuse with a verification failure.
ErrCode VAL_RegisterNameLookup(VAL_NameLookupFunc, void *)
{
	return VALp_Refuse(VALp_SiteNameLookup, VALp_StrUnimplemented);
}

ErrCode VAL_UnregisterNameLookup(VAL_NameLookupFunc, void *)
{
	return VALp_Refuse(VALp_SiteNameLookup, VALp_StrUnimplemented);
}

/*
 * Runs open and save dialogs through hook functions that the caller installs, kept in one
 * file-static FILE_DialogHooks. Each path the user chooses becomes a FILE_Spec by normalising the
 * path and making a new specification. When a hook is missing, its call reports an unsupported
 * environment instead. Multiple-open hands the hook VisitChosenPath as a sink, with a
 * MultipleVisit as its refcon. FILE_CreateLocSaveInteractive builds on the save dialog and
 * replaces any file already at the chosen path.
 */
#include "FILE/indep/FILEp.h"

namespace {

// All zero means no hooks. FILE_SetDialogHooks copies hooks in, and FILEp_ForgetDialogHooks clears
// them from FILE_Death.
FILE_DialogHooks gHooks = {};

ErrCode ReportNoDialog()
{
	return FILEp_ReportCode(FILEp_SiteInteractive, VT_ErrUnsupportedEnv, FILEp_StrNoDialog);
}

ErrCode SpecFromChosenPath(const char *path, FILE_Spec *spec)
{
	std::string normalized;
	if (ErrCode err = FILEp_NormalizePath(path, FILEp_SiteInteractive, &normalized))
		return err;
	return FILEp_NewSpec(normalized, FILEp_SiteInteractive, spec);
}

// Carries the caller's visitor and refcon through the hook's single sink refcon, and keeps the
// last conversion error for FILE_DoOpenInteractiveMultiple to return.
struct MultipleVisit {
	FILE_SpecVisitor visit;
	void *refcon;
	ErrCode failure;
};

// Sink for the openMultiple hook, called with each chosen path. It answers 1 after recording a
// failed conversion and 0 after handing the spec to the visitor.
int32_t VisitChosenPath(void *sinkRefcon, const char *path)
{
	auto *state = static_cast<MultipleVisit *>(sinkRefcon);
	FILE_Spec spec;
	if (ErrCode err = SpecFromChosenPath(path, &spec)) {
		state->failure = err;
		return 1;
	}
	state->visit(state->refcon, spec);
	return 0;
}

// typeCount 0 allows a null types array; a negative count, or a positive count with a null array,
// is refused.
bool BadTypes(const ResType *types, int32_t typeCount)
{
	return typeCount < 0 || (typeCount > 0 && types == nullptr);
}

} // namespace

void FILEp_ForgetDialogHooks()
{
	gHooks = FILE_DialogHooks{};
}

ErrCode FILE_SetDialogHooks(const FILE_DialogHooks *hooks)
{
	// A null argument clears every hook instead of keeping the old ones.
	gHooks = hooks ? *hooks : FILE_DialogHooks{};
	return VT_ErrNone;
}

ErrCode FILE_DoOpenInteractiveSingle(const char *prompt, const ResType *types, int32_t typeCount,
                                     FILE_Spec *spec)
{
	// The output is cleared first, so the caller sees null after any failure.
	if (spec)
		*spec = nullptr;
	if (spec == nullptr || BadTypes(types, typeCount))
		return FILEp_ReportCode(FILEp_SiteInteractive, VT_ErrBadParam, FILEp_StrBadParameter);
	if (gHooks.openSingle == nullptr)
		return ReportNoDialog();
	char path[FILE_PATH_MAX] = {};
	// A null prompt is passed as "", so hooks never receive null.
	if (ErrCode err = gHooks.openSingle(gHooks.refcon, prompt ? prompt : "", types, typeCount, path,
	                                    (int32_t)sizeof path))
		return err;
	// Forces a terminator in case the hook filled the whole buffer without one.
	path[sizeof path - 1] = '\0';
	return SpecFromChosenPath(path, spec);
}

ErrCode FILE_DoOpenInteractiveMultiple(const char *prompt, const ResType *types, int32_t typeCount,
                                       FILE_SpecVisitor visit, void *refcon)
{
	if (visit == nullptr || BadTypes(types, typeCount))
		return FILEp_ReportCode(FILEp_SiteInteractive, VT_ErrBadParam, FILEp_StrBadParameter);
	if (gHooks.openMultiple == nullptr)
		return ReportNoDialog();
	MultipleVisit state{visit, refcon, VT_ErrNone};
	if (ErrCode err = gHooks.openMultiple(gHooks.refcon, prompt ? prompt : "", types, typeCount,
	                                      VisitChosenPath, &state))
		return err;
	// The hook itself succeeded, but a path may have failed conversion in VisitChosenPath; that
	// recorded error is returned.
	return state.failure;
}

ErrCode FILE_DoSaveInteractive(const char *prompt, const char *defaultName, FILE_Spec *spec)
{
	if (spec)
		*spec = nullptr;
	if (spec == nullptr)
		return FILEp_ReportCode(FILEp_SiteInteractive, VT_ErrBadParam, FILEp_StrBadParameter);
	if (gHooks.save == nullptr)
		return ReportNoDialog();
	char path[FILE_PATH_MAX] = {};
	if (ErrCode err = gHooks.save(gHooks.refcon, prompt ? prompt : "", defaultName ? defaultName : "",
	                              path, (int32_t)sizeof path))
		return err;
	path[sizeof path - 1] = '\0';
	return SpecFromChosenPath(path, spec);
}

ErrCode FILE_CreateLocSaveInteractive(const char *prompt, const char *defaultName, ResType type,
                                      ResType creator, FILE_Spec *spec)
{
	if (spec)
		*spec = nullptr;
	FILE_Spec chosen;
	if (ErrCode err = FILE_DoSaveInteractive(prompt, defaultName, &chosen))
		return err;
	// An existing file is deleted and a new one is created with the given type and creator. If any
	// step fails, the chosen spec is disposed and *spec stays null.
	int32_t exists = 0;
	ErrCode err = FILE_InqExist(chosen, &exists);
	if (!err && exists)
		err = FILE_Delete(chosen);
	if (!err)
		err = FILE_Create(chosen, type, creator);
	if (err) {
		FILE_Dispose(chosen);
		return err;
	}
	*spec = chosen;
	return VT_ErrNone;
}

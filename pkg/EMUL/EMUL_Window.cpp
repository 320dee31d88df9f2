/*
 * EMUL_Window.cpp -- the modal owner window, the message box presenter and the system beep.
 */
#include "EMUL.h"

#include <cstdio>

namespace {

const char *IconName(int32_t iconClass)
{
	switch (iconClass) {
	case EMUL_IconNone:
		return "none";
	case EMUL_IconInformation:
		return "information";
	case EMUL_IconWarning:
		return "warning";
	case EMUL_IconError:
		return "error";
	default:
		return "unknown";
	}
}

int32_t PresentOnStderr(void *, void *, const char *title, const char *text, int32_t iconClass)
{
	std::fprintf(stderr, "[%s] (%s) %s\n", title ? title : "", IconName(iconClass), text ? text : "");
	return 0;
}

void *gModalOwner = nullptr;
EMUL_MessageBoxPresenter gPresenter = PresentOnStderr;
void *gPresenterRefcon = nullptr;

} // namespace

void *EMUL_GetModalOwnerWindow(void)
{
	return gModalOwner;
}

void EMUL_SetModalOwnerWindow(void *window)
{
	gModalOwner = window;
}

void EMUL_SetMessageBoxPresenter(EMUL_MessageBoxPresenter presenter, void *refcon)
{
	/* Null puts the default back, so there is always somewhere for a message to go. */
	gPresenter = presenter ? presenter : PresentOnStderr;
	gPresenterRefcon = presenter ? refcon : nullptr;
}

void EMUL_GetMessageBoxPresenter(EMUL_MessageBoxPresenter *presenter, void **refcon)
{
	if (presenter)
		*presenter = gPresenter;
	if (refcon)
		*refcon = gPresenterRefcon;
}

int32_t EMUL_MessageBox(void *ownerWindow, const char *title, const char *text, int32_t iconClass)
{
	return gPresenter(gPresenterRefcon, ownerWindow, title, text, iconClass);
}

void SysBeep(int16_t duration)
{
	std::fputs("\a", stderr);
}

/*
 * BEEp_LayerCmd.h -- what the layer and mask command handlers share (private to the library):
 * their messages and report sites.
 */
#ifndef BEEP_LAYERCMD_H
#define BEEP_LAYERCMD_H

#include "BEE/indep/BEEp_Layer.h"

/* The layer commands' messages, appended after the layers' block (X(index name, text)). New ones
 * go at the end. */
#define BEEp_LAYERCMD_STRINGS(X)

#define BEEp_LAYERCMD_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrLayerCmdBefore = BEEp_StrLayerAfter - 1,
	BEEp_LAYERCMD_STRINGS(BEEp_LAYERCMD_STRING_INDEX)
	BEEp_StrLayerCmdAfter
};

/* Report sites of the layer commands: 1100..1199. */
enum {
	BEEp_SiteLayerCmdFirst = 1100
};

#endif

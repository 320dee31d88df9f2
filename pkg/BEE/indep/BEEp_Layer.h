/*
 * BEEp_Layer.h -- what the layer sources share (private to the library): the layers' messages,
 * their report sites and the checks every layer operation starts with.
 */
#ifndef BEEP_LAYER_H
#define BEEP_LAYER_H

#include "BEE/indep/BEEp_Cmd.h"
#include "BEE_Layer.h"

/* The layers' messages, appended to BEE's string table after the commands' block, in this order
 * (X(index name, text)). New ones go at the end. */
#define BEEp_LAYER_STRINGS(X) \
	X(DamagedLayer, "damaged layer.")

#define BEEp_LAYER_STRING_INDEX(name, text) BEEp_Str##name,
enum {
	BEEp_StrLayerBefore = BEEp_StrCmdEnd - 1,
	BEEp_LAYER_STRINGS(BEEp_LAYER_STRING_INDEX)
	BEEp_StrLayerAfter
};

/* Report sites of the layer model: 1000..1099. */
enum {
	BEEp_SiteLayerFirst = 1000,
	BEEp_SiteLayerCheck = BEEp_SiteLayerFirst
};

/* Whether layer is a live handle to a record carrying BEE_LAYER_MAGIC (nothing reported). */
bool BEEp_IsLayer(BEE_LayerH layer);
/* BEEp_IsLayer, else "damaged layer." at site (severity 16), answer 2. */
ErrCode BEEp_CheckLayer(BEE_LayerH layer, int32_t site);

inline BEE_Layer &BEEp_LayerRec(BEE_LayerH layer)
{
	return **layer;
}

#endif
